#pragma once
// What an emulated first-family register knows about itself: its model group, name length,
// PLU record sizes and memory, and from these (and the mode the host greets it in) the sizes
// of every table record it keeps. The register keeps records by size and by a few key bytes
// (a PLU's number); it never interprets the host's bit fields.
#include <cstdint>
#include <span>

namespace emu {

struct RegisterModel {
    uint16_t model;
    int group;
    int nameLength;
    int pluWrite;          // PLU write record, with the stock where the model keeps it
    int pluRead;           // PLU read record
    uint32_t pluCapacity;
    uint32_t cashiers;     // cashiers the model reports in its parameter block
};

// The models this emulator can be; the fallback (group 4, name length 14) for any other code.
std::span<const RegisterModel> RegisterModels();
const RegisterModel& FindRegisterModel(uint16_t model);

// The mode a greeting names (its protocol variant): plain, Czech, Czech fiscal, and fiscal
// outside Czech, where the register knows other records.
enum class RegisterMode { Plain, Czech, CzechFiscal, FiscalOther };
RegisterMode ModeOfVariant(uint8_t variant);

// Record sizes of a model in a mode.
struct RegisterMeasures {
    bool stockKept = false;       // the PLU records carry a stock
    int pluNoStock = 0;           // the PLU write record without its stock
    int departments = 0;
    int departmentWrite = 0;      // one department entry as written (name + 6)
    int departmentRead = 0;       // ... as read (name + 38: with its counters)
    int taxSlots = 0;
    int cashiers = 0;
    int cashierRead = 0;          // one cashier with its counters
    int currency = 0;
    int functionTexts = 0;
    int progKeys = 0;             // programmable keys (26 bytes each)
    int logoLines = 0;
    int logoWidth = 0;
    int messageWidth = 0;
};
RegisterMeasures MeasuresOf(const RegisterModel& model, RegisterMode mode);

// Fixed record sizes.
inline constexpr int kTaxWriteSlotSize = 12;
inline constexpr int kTaxReadSlotSize = 68;
inline constexpr int kCashierNameSize = 10;
inline constexpr int kUnitsSize = 24;
inline constexpr int kServiceBlockSize = 100;
inline constexpr int kReceiptSetSize = 20;
inline constexpr int kAddonSize = 24;
inline constexpr int kProgKeySize = 26;
inline constexpr int kBasicKeysSize = 66;
inline constexpr int kCounterSize = 388;
inline constexpr int kGrandTotalSize = 24;
inline constexpr int kModelBlockSize = 100;
inline constexpr int kFiscalInfoSize = 4;
inline constexpr int kPluCountSize = 2;

}  // namespace emu
