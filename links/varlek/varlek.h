#pragma once
// Our serial-link library for first-family registers (build/lib/libvarlek.so). Calls run on
// the caller's thread; a job is started by one call and advanced by VarlekPoll, so the
// caller keeps its window alive and may call VarlekAbort between two polls. Integers are
// 32-bit signed, texts zero-terminated 8-bit. Where a call hands over or receives bytes it
// also carries their length or the buffer's capacity, so an answer never overruns a buffer.
#include <stdint.h>

#define VARLEK_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Results of VarlekOpenPort.
enum VarlekOpenResult {
    kVarlekOpenDone = 0,
    kVarlekOpenNoPort = 1,     // no such port, or it cannot be opened
    kVarlekOpenInUse = 2,      // another user holds the port
    kVarlekOpenBadBaud = 3,    // baud rate not supported
};

// Results of VarlekDial.
enum VarlekDialResult {
    kVarlekDialConnected = 0,
    kVarlekDialNoPort = 2,        // port not opened
    kVarlekDialBadNumber = 3,     // characters other than dial characters
    kVarlekDialRefused = 4,       // the modem refused (busy, no carrier, ...) or the line failed
    kVarlekDialAborted = 5,
    kVarlekDialNoAnswer = 6,      // no answer from the modem in time
};

// Results of InitEcrEx.
enum VarlekInitResult {
    kVarlekInitDone = 0,
    kVarlekInitNumberRefused = 1,  // the register number is not this register's
    kVarlekInitModelRefused = 2,   // the model code is not this register's
    kVarlekInitNoPort = 3,         // port not open
    kVarlekInitNoAnswer = 4,
    kVarlekInitAborted = 5,
    kVarlekInitNotReady = 6,       // the register refused for another reason
};

// Results of the start calls (VarlekWriteRecords, VarlekReadRecords, VarlekStartJournalRead).
enum VarlekStartResult {
    kVarlekStartDone = 0,
    kVarlekStartJobRunning = 1,    // a job is already running
    kVarlekStartNoPort = 2,        // port not open
    kVarlekStartBadArguments = 4,
    kVarlekStartNotGreeted = 7,    // InitEcrEx has not succeeded since the port opened
};

// Statuses of VarlekPoll: 1 while the job runs, then its final status.
enum VarlekStatus {
    kVarlekStatusDone = 0,
    kVarlekStatusRunning = 1,
    kVarlekStatusAborted = 2,
    kVarlekStatusNoAnswer = 3,
    kVarlekStatusDamaged = 4,      // answers kept arriving damaged or out of order
    kVarlekStatusRefused = 5,      // the register refused the job or a record
    kVarlekStatusTooLarge = 6,     // the answer does not fit the caller's buffer
    kVarlekStatusPort = 7,         // port or file error
    kVarlekStatusWarning = 8,      // done, with a device status worth reading
    kVarlekStatusBusy = 9,         // the register is busy with something else
    kVarlekStatusLineLost = 10,    // the line dropped during the job
};

// "LastErrorCode" values of VarlekQueryValue; the register puts the same numbers into its
// open and close answers.
enum VarlekError {
    kVarlekErrorNone = 0,
    kVarlekErrorNoAnswer = 1,          // no answer after every resending
    kVarlekErrorLineLost = 2,          // the port failed or the line dropped during a job
    kVarlekErrorRecordRefused = 3,
    kVarlekErrorBadRecordSize = 4,     // records of that size do not exist under that code
    kVarlekErrorBadCommand = 5,        // unknown command code
    kVarlekErrorNoData = 6,            // nothing to read under that code
    kVarlekErrorWrongCharacters = 7,   // text the register cannot print
    kVarlekErrorNumberRefused = 100,   // register number not this register's
    kVarlekErrorModelRefused = 101,    // model code not this register's
    kVarlekErrorAborted = 200,
    kVarlekErrorDoesNotFit = 300,      // the answer is larger than the caller's buffer
    kVarlekErrorFile = 301,            // the journal's raw file cannot be written
};

// Results of VarlekReadJournalLine that are not a line's length.
enum VarlekJournalLineResult {
    kVarlekJournalEnd = 0,           // no more lines
    kVarlekJournalNone = -1,         // no journal was downloaded
    kVarlekJournalLineTooLong = -2,  // the line does not fit the buffer
    kVarlekJournalUnreadable = -3,   // the raw file cannot be read
};

// Results of VarlekAutoDetect.
enum VarlekDetectResult {
    kVarlekDetectFound = 0,
    kVarlekDetectNothing = 1,        // no register answered
    kVarlekDetectPortOpen = 2,       // a port of this library is open
    kVarlekDetectAborted = 5,
};

// Opens serial port COM<port> ("COM<n>_DEVICE" may name its device) at `baud`: a
// VarlekOpenResult. A dialled line on that port stays up.
VARLEK_API int32_t VarlekOpenPort(uint8_t port, int32_t baud);
// Closes the port; a modem line on it is hung up first.
VARLEK_API void VarlekCloseLine(void);
// Dials `phone` on the modem at the open port: a VarlekDialResult.
VARLEK_API int32_t VarlekDial(const char* phone);
// The running job (or dial, or init) ends at its next poll with status 2.
VARLEK_API void VarlekAbort(void);
// Greets the register: a VarlekInitResult.
VARLEK_API int32_t InitEcrEx(int32_t ecrNumber, uint16_t modelCode, int32_t variant);

// Start calls answer a VarlekStartResult.
// Writes `count` records of `length / count` bytes each. One status character per record is
// written into `statusText` (capacity `statusCapacity`, always zero-terminated): '.' taken,
// '?' refused (the job stops there), 'W' taken with wrong characters, '@' online line
// accepted.
VARLEK_API int32_t VarlekWriteRecords(int32_t code, int32_t first, int32_t count, const uint8_t* data,
                                      int32_t length, char* statusText, int32_t statusCapacity);
// Reads `count` records from `first` into `buffer` (capacity bytes). An answer larger than
// the buffer ends the job with status 6. `code` is the command code + 128.
VARLEK_API int32_t VarlekReadRecords(int32_t code, int32_t first, int32_t count, uint8_t* buffer,
                                     int32_t capacity);
// Downloads the journal under `code` (command code + 128) into the raw file named by
// `rawFilePath`; its lines then come from VarlekReadJournalLine.
VARLEK_API int32_t VarlekStartJournalRead(int32_t code, const char* rawFilePath);
// Advances the running job: kVarlekStatusRunning while it runs (progress 0-100 in *progress
// when given), then its final VarlekStatus. Without a job it returns the last final status.
VARLEK_API int32_t VarlekPoll(int32_t* progress);
// "LastErrorCode" (a VarlekError), "ReceivedBytes" (of the last read job), "Timeout" (ms).
// Unknown names give -1.
VARLEK_API int32_t VarlekQueryValue(const char* name, int32_t reserved1, int32_t reserved2);
// The register's status (acknowledge) number of the last job.
VARLEK_API int32_t VarlekGetDeviceStatus(void);
// "timeout=<ms>" sets the answer time-out (100 to 120000); "modem+" allows for a modem on the
// line: while a dialled line is up every answer may take 2000 ms longer; "detect-rates=<r,...>"
// names the rates VarlekAutoDetect tries in place of the protocol variant's (an empty or bad
// list restores those). Anything else is ignored.
VARLEK_API void VarlekSetOption(const char* option);
// The next line of the downloaded journal into `buffer` (always zero-terminated): its length,
// or a VarlekJournalLineResult.
VARLEK_API int32_t VarlekReadJournalLine(char* buffer, int32_t capacity);
// Searches ports COM1 to COM<maxPort> (4 when 0 or less), each at the rates registers of the
// protocol variant use (9600 and 38400; with variant 27 also 57600), for register
// `ecrNumber`: a VarlekDetectResult; when found the outputs are set and the port is closed
// again.
VARLEK_API int32_t VarlekAutoDetect(int32_t ecrNumber, int32_t* port, int32_t* baud, int32_t* modelCode,
                                    int32_t variant, int32_t maxPort);

#ifdef __cplusplus
}
#endif
