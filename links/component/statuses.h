#pragma once
// The statuses our component and the registers behind it answer, beyond the few the driver
// relies on by number (comm_lib.h). Their texts are the component's (status_texts.cpp). The
// numbers keep the component's convention: below 0x40000000 a warning or a state, from
// 0x40000000 on an error; the register library turns them into its own error numbers.
#include <cstdint>

namespace kelvox {

// States and warnings.
inline constexpr int32_t kStatusUnknownModel = 0x30000001;     // SetEcr: a model we do not drive
inline constexpr int32_t kStatusOtherModel = 0x30000002;       // Connect: the register is another model

// Refusals of the component or the register.
inline constexpr int32_t kStatusUnknownTable = 0x40001001;     // no such table, or no table open
inline constexpr int32_t kStatusReadOnly = 0x40301003;         // the table or record cannot be written
inline constexpr int32_t kStatusBadValue = 0x41140003;         // a value, name or parameter is not valid
inline constexpr int32_t kStatusPortNotOpen = 0x42000002;      // the port cannot be opened
inline constexpr int32_t kStatusNoAnswer = 0x42000005;         // the register does not answer
inline constexpr int32_t kStatusDamaged = 0x42000006;          // the answers keep arriving damaged
inline constexpr int32_t kStatusBusy = 0x42000007;             // a call is already waiting for the register
inline constexpr int32_t kStatusAborted = 0x42000008;          // Abort ended the wait
inline constexpr int32_t kStatusFiscalised = 0x44000002;       // not possible after fiscalisation
inline constexpr int32_t kStatusJournalFull = 0x44070002;      // the electronic journal is full

// Refusals of the online receipt.
inline constexpr int32_t kStatusNoSuchPlu = 0x44142001;
inline constexpr int32_t kStatusQuantityRange = 0x44142007;
inline constexpr int32_t kStatusPriceRange = 0x4414200A;
inline constexpr int32_t kStatusPaymentType = 0x4414200D;
inline constexpr int32_t kStatusCurrency = 0x4414200F;
inline constexpr int32_t kStatusPaidRange = 0x44142013;
inline constexpr int32_t kStatusNoReceipt = 0x44142016;        // a sale command with no receipt open
inline constexpr int32_t kStatusReceiptOpen = 0x44142017;      // a receipt is open: finish it first
inline constexpr int32_t kStatusUnknownCommand = 0x44362001;

}  // namespace kelvox
