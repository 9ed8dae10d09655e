#pragma once
// Error numbers the second-family driver sets by name (texts in the frame's error table).
#include <cstdint>

namespace ecr {

inline constexpr int32_t kErrJobOpen = 60;            // a job is already open
inline constexpr int32_t kErrOutOfRange = 82;         // TAX_ID outside 1 to 6
inline constexpr int32_t kErrNoStoreRaw = 109;        // a fiscal journal needs STORE_RAW
inline constexpr int32_t kErrObjectForm = 258;        // a date, time or format object in another form
inline constexpr int32_t kErrDamagedAnswer = 259;     // an answer of the register that cannot be decoded
inline constexpr int32_t kErrPluRange = 391;          // PLU number above 999999
inline constexpr int32_t kErrLinkRange = 393;         // a linked PLU number out of range
inline constexpr int32_t kErrLinkFull = 394;          // no room left in the PLU link table
inline constexpr int32_t kErrTooManyRecords = 395;
inline constexpr int32_t kErrBadRecordIndex = 396;
inline constexpr int32_t kErrBadValue = 397;          // a value that cannot be encoded
inline constexpr int32_t kErrIrrelevant = 398;        // a field this record type does not take
inline constexpr int32_t kErrRawJournal = 700;        // the raw journal file cannot be made
inline constexpr int32_t kDeviceCannotRead = 12309;   // a settings object that cannot be read
inline constexpr int32_t kDeviceCannotErase = 12320;  // records that may not be deleted

}  // namespace ecr
