/*
 * Describes a register by its model code and derives the record sizes of every table from that. A
 * lookup yields a model row, a greeting's variant byte yields a mode, and the two together go into
 * MeasuresOf, which computes the sizes by rules on the model group. Nothing here holds changing
 * state, so the results depend on the arguments alone.
 */
#include "devices/serial_register/register_model.h"

namespace emu {

namespace {

// One row per model code (the same code never names two different models). Capacities of the
// models that report their own memory are this emulator's choice.
constexpr RegisterModel kModels[] = {
    // model, group, name length, PLU write, PLU read, PLU capacity, cashiers
    {0, 4, 14, 34, 44, 2400, 6},    {1, 4, 14, 34, 44, 2400, 6},    {2, 1, 14, 30, 44, 1000, 6},
    {3, 1, 14, 30, 44, 1000, 6},    {4, 4, 14, 34, 44, 10000, 6},   {5, 4, 14, 34, 44, 10000, 6},
    {6, 5, 14, 34, 44, 2400, 6},    {7, 5, 14, 34, 44, 6000, 6},    {9, 3, 20, 42, 52, 9000, 6},
    {10, 7, 14, 36, 46, 2100, 6},   {11, 7, 14, 36, 46, 10000, 6},  {12, 3, 20, 42, 52, 18000, 6},
    {13, 7, 14, 36, 46, 2100, 6},   {14, 7, 14, 36, 46, 10000, 6},  {20, 8, 14, 38, 48, 2400, 6},
    {21, 8, 14, 38, 48, 5400, 6},   {22, 9, 20, 44, 54, 8000, 6},   {23, 9, 20, 44, 54, 27000, 6},
    {24, 6, 14, 36, 46, 2400, 6},   {25, 6, 14, 36, 46, 6000, 6},   {26, 13, 18, 38, 48, 1500, 6},
    {27, 14, 18, 42, 52, 10000, 6}, {28, 15, 24, 48, 58, 10000, 6}, {29, 10, 20, 44, 54, 18000, 6},
    {30, 14, 24, 48, 58, 10000, 6}, {64, 8, 22, 38, 48, 10, 6},     {65, 11, 20, 44, 54, 27000, 6},
    {66, 12, 20, 44, 54, 18000, 6}, {67, 13, 18, 38, 48, 1500, 6},  {69, 14, 18, 42, 52, 10000, 6},
    {70, 15, 24, 48, 58, 10000, 6}, {71, 14, 24, 48, 58, 10000, 6}, {72, 12, 24, 48, 58, 21500, 8},
    {73, 11, 24, 48, 58, 21500, 8}, {74, 1, 14, 24, 34, 1000, 6},   {75, 4, 14, 36, 46, 7000, 6},
    {76, 6, 24, 48, 58, 7000, 6},   {77, 7, 14, 36, 46, 7000, 6},   {78, 8, 24, 48, 58, 7000, 6},
    {79, 7, 24, 46, 56, 7000, 6},   {80, 8, 24, 40, 50, 10, 6},
};

// Carries the same values as the row for code 0, so a caller who asked for an unlisted code gets
// back a row whose model field is 0, not the code asked for.
constexpr RegisterModel kFallback = {0, 4, 14, 34, 44, 2400, 6};

constexpr uint8_t kVariantCzech = 2, kVariantCzechFiscal = 18, kVariantFiscal = 27;

}  // namespace

std::span<const RegisterModel> RegisterModels() { return kModels; }

// The reference points into static data and stays valid; a caller that wants to change a field
// must copy the row first.
const RegisterModel& FindRegisterModel(uint16_t model) {
    for (const RegisterModel& m : kModels)
        if (m.model == model) return m;
    return kFallback;
}

RegisterMode ModeOfVariant(uint8_t variant) {
    switch (variant) {
        case kVariantCzech: return RegisterMode::Czech;
        case kVariantCzechFiscal: return RegisterMode::CzechFiscal;
        case kVariantFiscal: return RegisterMode::FiscalOther;
        default: return RegisterMode::Plain;
    }
}

// Model 75 in plain mode: group 4 keeps stock, so pluNoStock is 36 - 4 = 32; it has 8 departments,
// written as 14 + 6 = 20 bytes and read as 14 + 38 = 52.
RegisterMeasures MeasuresOf(const RegisterModel& model, RegisterMode mode) {
    const int g = model.group;
    // Czech fiscal mode does not count as fiscal here; it differs from the plain mode only in its
    // 6 tax slots.
    const bool fiscal = mode == RegisterMode::FiscalOther;
    const bool noBarcode = model.model == 64 || model.model == 80;
    RegisterMeasures m;
    m.stockKept = g != 1 && g != 13;
    m.pluNoStock = model.pluWrite - (m.stockKept ? 4 : 0);
    m.departments = (g >= 7 && g <= 12) || g == 14 || g == 15 ? 30 : g == 13 ? 10 : 8;
    // Group 3 has article names of 20 but department names of 14, so its department entry is
    // written as 20 bytes, not 26.
    const int dptName = g == 3 ? 14 : model.nameLength;
    m.departmentWrite = dptName + 6;
    m.departmentRead = dptName + 38;
    m.taxSlots = fiscal ? 4 : mode == RegisterMode::CzechFiscal ? 6 : 7;
    m.cashiers = (model.model == 72 || model.model == 73) && fiscal ? static_cast<int>(model.cashiers) : 6;
    if (g == 6 || g == 10) m.cashierRead = 242;
    else if (g == 8) m.cashierRead = noBarcode ? 146 : 242;
    else if (g == 11 || g == 13 || g == 14) m.cashierRead = fiscal ? 242 : 218;
    else if (g == 12 || g == 15) m.cashierRead = fiscal ? 338 : 314;
    else m.cashierRead = 34;
    m.currency = fiscal ? 12 : 8;
    m.functionTexts = fiscal ? 24 : 240;
    m.progKeys = g >= 9 && g <= 12 ? 72 : g >= 13 && g <= 15 ? 20 : 0;
    m.logoLines = g >= 9 && g <= 15 ? 9 : 6;
    m.logoWidth = g == 3 ? 29 : 24;
    m.messageWidth = fiscal ? 22 : 23;
    return m;
}

}  // namespace emu
