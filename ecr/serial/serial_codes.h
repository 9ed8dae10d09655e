#pragma once
// Numbers of the first-family driver: where a failure happened (the value of its exceptions),
// the error numbers it reports, the register's command codes and the online line types.
#include <cstdint>

#include "ecr/frame/error_state.h"

namespace ecr {

// Values of CVexaIOExcept and CVexaDataExcept: where in an exchange the failure happened
// (an export reports 32000 + 200 x category + value).
inline constexpr int kAtGreeting = 100;      // port not open, or the register refused the greeting
inline constexpr int kAtWriteStart = 102;    // the link refused to start a write job
inline constexpr int kAtReadStart = 103;     // the link refused to start a read job
inline constexpr int kAtJob = 104;           // a job ended with an error, or a wait was aborted
inline constexpr int kAtTable = 106;         // a table or model the driver does not serve
inline constexpr int kAtData = 107;          // record data that cannot be converted

// Error numbers the driver reports.
inline constexpr int32_t kErrWrongRegisterNumber = 7;  // also a port the link could not use
inline constexpr int32_t kErrWrongRegisterType = kErrBadEcrType;
inline constexpr int32_t kErrLinkTimeout = 10;
inline constexpr int32_t kErrTextTooLong = 83;           // a journal line the link could not hand out
inline constexpr int32_t kErrUndefinedOperation = 101;  // e.g. the link still runs a job
inline constexpr int32_t kErrNoDataPointer = 104;       // the link refused the job's arguments
inline constexpr int32_t kErrPortNotOpen = 106;
inline constexpr int32_t kErrNotInitialised = 107;    // greeting failed, or the link wants one
inline constexpr int32_t kErrNoFunction = 60;          // a count asked of a table without one
inline constexpr int32_t kErrNoStoreRaw = 109;        // a signed journal read without STORE_RAW
inline constexpr int32_t kErrNoClosingJob = 120;      // no clearing job for the table read
inline constexpr int32_t kErrNoAnswer = 203;
inline constexpr int32_t kErrWrongTypeOrCommand = 204;   // answers kept arriving damaged
inline constexpr int32_t kErrWriteRefused = 205;
inline constexpr int32_t kErrReadRefused = 206;
inline constexpr int32_t kErrNoEndPacket = 207;          // the answer does not fit
inline constexpr int32_t kErrSaleInProgress = 209;       // the register is busy with a sale
inline constexpr int32_t kErrLineTimeout = 210;
inline constexpr int32_t kErrBadIndex = 220;          // an index that is corrected, the value still taken
inline constexpr int32_t kErrBadLineType = 221;       // an index out of range: the record is skipped
inline constexpr int32_t kErrCannotSend = 222;
inline constexpr int32_t kErrInvalidData = 224;
inline constexpr int32_t kErrIgnored = 225;           // a setting out of range: not sent
inline constexpr int32_t kErrBadValue = 226;           // a name that is not in its list
inline constexpr int32_t kErrBadData = 240;
inline constexpr int32_t kErrSendFailed = 241;           // the register refused number or model
inline constexpr int32_t kErrSendFailedUnknown = 242;
inline constexpr int32_t kErrWrongParameters = 371;
inline constexpr int32_t kErrQuantity = 307;
inline constexpr int32_t kErrPrice = 308;
inline constexpr int32_t kErrNoReceipt = 316;
inline constexpr int32_t kErrWrongCharacters = 317;
inline constexpr int32_t kErrPluCount = 390;          // more PLUs than the memory, or a misfit record
inline constexpr int32_t kErrPluIndex = 391;          // PLU number outside 1 .. capacity
inline constexpr int32_t kErrPluNotSendable = 392;
inline constexpr int32_t kErrLineBufferFull = 395;    // also: more records than the table holds
inline constexpr int32_t kErrBadInput = 397;
inline constexpr int32_t kErrNoMessage = 440;          // a message without lines
inline constexpr int32_t kErrNoMemory = 998;
inline constexpr int32_t kErrDeviceStatus = 400;      // a device status without a text of its own
inline constexpr int32_t kErrRawJournal = 700;        // the raw journal file cannot be written
inline constexpr int32_t kErrNotServed = kErrUnsupportedInType;
// Composed numbers: a refused start is 500 + the link's answer; a job that ended with a
// warning the maps do not know is 1000000 + 1000 x its status + the device status; a link
// error the map does not know is 1500000 + its code.
inline constexpr int32_t kErrStartRefusedBase = 500;
inline constexpr int32_t kErrWarningBase = 1000000;
inline constexpr int32_t kErrWarningStatusStep = 1000;
inline constexpr int32_t kErrLinkErrorBase = 1500000;

// Texts of the error table that describe a failed online line.
inline constexpr int32_t kTextLine = 35000;
inline constexpr int32_t kTextCount = 35001;
inline constexpr int32_t kTextTransferred = 35002;
inline constexpr int32_t kTextCommand = 35003;

// Register command codes. A read job goes out under the code + kReadCommand.
inline constexpr uint8_t kReadCommand = 128;
inline constexpr uint8_t kCmdPluGroup1Read = 3;        // PLU of model group 1 (plain tables)
inline constexpr uint8_t kCmdPluGroup1Write = 10;
inline constexpr uint8_t kCmdOnline = 18;              // ONLINE, one line per job
inline constexpr uint8_t kCmdOnlineInfo = 19;
inline constexpr uint8_t kCmdOnlineTax = 20;
inline constexpr uint8_t kCmdPluWrite = 29;
inline constexpr uint8_t kCmdPluWriteWithStock = 30;   // also the PLU read
inline constexpr uint8_t kCmdPluRead = 30;
inline constexpr uint8_t kCmdPluSellRead = 31;         // PLU read with the sales counters
inline constexpr uint8_t kCmdStockClear = 41;
inline constexpr uint8_t kCmdReceiptRead = 62;         // receipts, read into a raw file
inline constexpr uint8_t kCmdJournalRead = 63;         // journal, read into a raw file
inline constexpr uint8_t kCmdOnlineReceipt = 81;       // ONLINE, a receipt of lines per job
inline constexpr uint8_t kCmdOnlinePluClear = 151;     // clears the PLUs sold online
inline constexpr uint8_t kCmdModelParameters = 127;    // the model's own counts (read only)

// Record sizes of the count records.
inline constexpr int kPluCountSize = 2;

// Device statuses the job engine treats on their own.
inline constexpr int32_t kDeviceStatusPluWarning = 2;        // with a warning on PLU: no error
inline constexpr int32_t kDeviceStatusWrongCharacters = 17;  // a message with unprintable text
inline constexpr int32_t kDeviceStatusLastListed = 100;      // above: no text of its own

// Online line types the driver acts on by themselves (the others differ only in layout).
inline constexpr int kLineFlush = 0;         // no line: sends what was collected
inline constexpr int kLineEnd = 3;           // ends the receipt
inline constexpr int kLineCancel = 9;        // cancels the receipt (the blank line of CLEAR_ONLINE)
inline constexpr int kLineUnused = 10;       // not a line type
inline constexpr int kLineLast = 14;

// The most a journal or receipt read may hold, in bytes: a register that announces more (its
// count times the record size, taken in 64 bits) sent damaged data (error 240).
inline constexpr uint64_t kMostJournalBytes = 16u * 1024u * 1024u;

// ONLINE_TAX: a row of amounts, each an 8-byte double.
inline constexpr int kOnlineTaxAmounts = 15;
inline constexpr int kAmountSize = 8;

}  // namespace ecr
