#include "devices/serial_register/register_model.h"

namespace emu {

namespace {

// One row per model code (the same code never names two different models). Capacities of the
// models that report their own memory are this emulator's choice.
constexpr RegisterModel kModels[] = {
    // model, group, name length, PLU write, PLU read, PLU capacity, cashiers, logo width, height
    {0, 4, 14, 34, 44, 2400, 6, 168, 180},
    {1, 4, 14, 34, 44, 2400, 6, 168, 180},
    {2, 1, 14, 30, 44, 1000, 6, 168, 180},
    {3, 1, 14, 30, 44, 1000, 6, 168, 180},
    {4, 4, 14, 34, 44, 10000, 6, 168, 180},
    {5, 4, 14, 34, 44, 10000, 6, 168, 180},
    {6, 5, 14, 34, 44, 2400, 6, 360, 240},
    {7, 5, 14, 34, 44, 6000, 6, 360, 240},
    {9, 3, 20, 42, 52, 9000, 6, 360, 240},
    {10, 7, 14, 36, 46, 2100, 6, 168, 180},
    {11, 7, 14, 36, 46, 10000, 6, 168, 180},
    {12, 3, 20, 42, 52, 18000, 6, 360, 240},
    {13, 7, 14, 36, 46, 2100, 6, 240, 160},
    {14, 7, 14, 36, 46, 10000, 6, 240, 160},
    {20, 8, 14, 38, 48, 2400, 6, 360, 240},
    {21, 8, 14, 38, 48, 5400, 6, 360, 240},
    {22, 9, 20, 44, 54, 8000, 6, 240, 160},
    {23, 9, 20, 44, 54, 27000, 6, 240, 160},
    {24, 6, 14, 36, 46, 2400, 6, 360, 240},
    {25, 6, 14, 36, 46, 6000, 6, 360, 240},
    {26, 13, 18, 38, 48, 1500, 6, 160, 180},
    {27, 14, 18, 42, 52, 10000, 6, 160, 180},
    {28, 15, 24, 48, 58, 10000, 6, 360, 240},
    {29, 10, 20, 44, 54, 18000, 6, 360, 240},
    {30, 14, 24, 48, 58, 10000, 6, 240, 160},
    {64, 8, 22, 38, 48, 10, 6, 360, 240},
    {65, 11, 20, 44, 54, 27000, 6, 240, 160},
    {66, 12, 20, 44, 54, 18000, 6, 360, 240},
    {67, 13, 18, 38, 48, 1500, 6, 160, 180},
    {69, 14, 18, 42, 52, 10000, 6, 160, 180},
    {70, 15, 24, 48, 58, 10000, 6, 360, 240},
    {71, 14, 24, 48, 58, 10000, 6, 240, 160},
    {72, 12, 24, 48, 58, 21500, 8, 360, 240},
    {73, 11, 24, 48, 58, 21500, 8, 240, 160},
    {74, 1, 14, 24, 34, 1000, 6, 168, 180},
    {75, 4, 14, 36, 46, 7000, 6, 168, 180},
    {76, 6, 24, 48, 58, 7000, 6, 360, 240},
    {77, 7, 14, 36, 46, 7000, 6, 168, 180},
    {78, 8, 24, 48, 58, 7000, 6, 360, 240},
    {79, 7, 24, 46, 56, 7000, 6, 240, 160},
    {80, 8, 24, 40, 50, 10, 6, 360, 240},
};

constexpr RegisterModel kFallback = {0, 4, 14, 34, 44, 2400, 6, 168, 180};

constexpr uint8_t kVariantCzech = 2, kVariantCzechFiscal = 18, kVariantFiscal = 27;

// A model whose graphic logo has another size in the Czech modes.
struct CzechLogo {
    uint16_t model;
    int dotsWide, dotsHigh;
};
constexpr CzechLogo kCzechLogos[] = {{29, 240, 160}};

// The second graphic logo: 120 rows on model groups 11 to 15 in fiscal mode outside Czech.
constexpr int kSecondLogoRows = 120;
constexpr int kFirstGroupWithSecondLogo = 11, kLastGroupWithSecondLogo = 15;

}  // namespace

std::span<const RegisterModel> RegisterModels() { return kModels; }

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

RegisterMeasures MeasuresOf(const RegisterModel& model, RegisterMode mode) {
    const int g = model.group;
    const bool fiscal = mode == RegisterMode::FiscalOther;
    const bool noBarcode = model.model == 64 || model.model == 80;
    RegisterMeasures m;
    m.stockKept = g != 1 && g != 13;
    m.pluNoStock = model.pluWrite - (m.stockKept ? 4 : 0);
    m.departments = (g >= 7 && g <= 12) || g == 14 || g == 15 ? 30 : g == 13 ? 10 : 8;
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
    int wide = model.logoDotsWide, high = model.logoDotsHigh;
    if (mode == RegisterMode::Czech || mode == RegisterMode::CzechFiscal)
        for (const CzechLogo& c : kCzechLogos)
            if (c.model == model.model) {
                wide = c.dotsWide;
                high = c.dotsHigh;
            }
    m.graphicRowBytes = wide / 8;
    m.graphicRows = high;
    m.secondGraphicRows = fiscal && g >= kFirstGroupWithSecondLogo && g <= kLastGroupWithSecondLogo ? kSecondLogoRows : 0;
    return m;
}

}  // namespace emu
