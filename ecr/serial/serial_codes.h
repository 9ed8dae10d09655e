#pragma once
// Numbers of the first-family driver: where a failure happened (the value of its exceptions),
// the register's command codes and device statuses (the online line types: online_lines.h).
#include <cstdint>

#include "ecr/frame/error_codes.h"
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

// The error numbers are the library's (ecr/frame/error_codes.h). Composed numbers: a refused
// start is 500 + the link's answer; a job that ended with a warning the maps do not know is
// 1000000 + 1000 x its status + the device status; a link error the map does not know is
// 1500000 + its code.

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

// The most a journal or receipt read may hold, in bytes: a register that announces more (its
// count times the record size, taken in 64 bits) sent damaged data (error 240).
inline constexpr uint64_t kMostJournalBytes = 16u * 1024u * 1024u;

// ONLINE_TAX: a row of amounts, each an 8-byte double.
inline constexpr int kOnlineTaxAmounts = 15;
inline constexpr int kAmountSize = 8;

}  // namespace ecr
