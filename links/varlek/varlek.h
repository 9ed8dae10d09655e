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

// Opens serial port COM<port> ("COM<n>_DEVICE" may name its device) at `baud`.
// 0 open; 1 no such port or it cannot be opened; 2 in use by someone else; 3 baud rate not
// supported.
VARLEK_API int32_t VarlekOpenPort(uint8_t port, int32_t baud);
// Closes the port; a modem line on it is hung up first.
VARLEK_API void VarlekCloseLine(void);
// Dials `phone` on the modem at the open port. 0 connected; 2 port not opened; 3 the number
// holds characters other than dial characters; 4 the modem refused (busy, no carrier, ...);
// 5 aborted; 6 no answer from the modem in time.
VARLEK_API int32_t VarlekDial(const char* phone);
// The running job (or dial, or init) ends at its next poll with status 2.
VARLEK_API void VarlekAbort(void);
// Greets the register. 0 ok; 1 the register number is refused; 2 the model code is refused;
// 3 port not open; 4 no answer; 5 aborted; 6 the register refused for another reason (not
// ready).
VARLEK_API int32_t InitEcrEx(int32_t ecrNumber, uint16_t modelCode, int32_t variant);

// Start calls: 0 started; 1 a job is already running; 2 port not open; 4 bad arguments;
// 7 the register was not greeted (InitEcrEx) since the port opened.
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
// Advances the running job: 1 while it runs (progress 0-100 in *progress when given), then
// its final status: 0 done, 2 aborted, 3 no answer, 4 answers damaged, 5 refused by the
// register, 6 answer too large, 7 port or file error, 8 done with a device status, 9 register
// busy, 10 line lost. Without a job it returns the last final status.
VARLEK_API int32_t VarlekPoll(int32_t* progress);
// "LastErrorCode" (0 none; see docs/varlek.md), "ReceivedBytes" (of the last read job),
// "Timeout" (ms). Unknown names give -1.
VARLEK_API int32_t VarlekQueryValue(const char* name, int32_t reserved1, int32_t reserved2);
// The register's status (acknowledge) number of the last job.
VARLEK_API int32_t VarlekGetDeviceStatus(void);
// "timeout=<ms>" sets the answer time-out (100 to 120000); "modem+" allows for a modem on the
// line: while a dialled line is up every answer may take 2000 ms longer. Anything else is
// ignored.
VARLEK_API void VarlekSetOption(const char* option);
// The next line of the downloaded journal into `buffer` (always zero-terminated): its length;
// 0 no more lines; -1 no journal was downloaded; -2 the line does not fit the buffer; -3 the
// raw file cannot be read.
VARLEK_API int32_t VarlekReadJournalLine(char* buffer, int32_t capacity);
// Searches ports COM1 to COM<maxPort> (4 when 0 or less) at the usual rates for register
// `ecrNumber`. 0 found (outputs set, port closed again); 1 none answered; 2 a port of this
// library is open; 5 aborted.
VARLEK_API int32_t VarlekAutoDetect(int32_t ecrNumber, int32_t* port, int32_t* baud, int32_t* modelCode,
                                    int32_t variant, int32_t maxPort);

#ifdef __cplusplus
}
#endif
