#include "ecr/frame/value_checks.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
// Short names of the rule kinds, so the rule tables below read as columns.
constexpr uint32_t I = static_cast<uint32_t>(RuleKind::Integer);
constexpr uint32_t B = static_cast<uint32_t>(RuleKind::Boolean);
constexpr uint32_t L = static_cast<uint32_t>(RuleKind::Integer64);
constexpr uint32_t T = static_cast<uint32_t>(RuleKind::TextLength);
constexpr uint32_t N = static_cast<uint32_t>(RuleKind::Number);

constexpr ValueRule kSerialRules[] = {
    {"PLU", L, "PLU_id", 1, 65535},
    {"PLU", L, "Barcode", 0, kMax64},
    {"PLU", T, "Name", 0, 20},
    {"PLU", B, "Desc", 0, 0},
    {"PLU", B, "Print_Stock", 0, 0},
    {"PLU", B, "Frac", 0, 0},
    {"PLU", I, "Unit_id", 1, 8},
    {"PLU", I, "DPT_id", 1, 8},
    {"PLU", I, "TAX_id", 1, 7},
    {"PLU", I, "Sale", 0, 3},
    {"PLU", B, "Sole", 0, 0},
    {"PLU", B, "Neg", 0, 0},
    {"PLU", I, "Halo", 1, 8},
    {"PLU", N, "Price", -21474836, 21474836},
    {"PLU", N, "Stock", -21474836, 21474836},
    {"DPT", I, "DPT_id", 1, 8},
    {"DPT", T, "Name", 0, 14},
    {"DPT", I, "TAX_id", 1, 8},
    {"DPT", I, "Sale", 0, 3},
    {"DPT", B, "Sole", 0, 0},
    {"DPT", B, "Neg", 0, 0},
    {"DPT", I, "Halo", 1, 8},
    {"DPT", N, "Price", -21474836, 21474836},
    {"ADDON", N, "RateAdd", 0, 9999},
    {"ADDON", N, "MaxRateAdd", 0, 99},
    {"ADDON", N, "RateDisc", 0, 9999},
    {"ADDON", N, "MaxRateDisc", 0, 99},
    {"ADDON", N, "Add", 0, 655},
    {"ADDON", N, "MaxAdd", 0, 655},
    {"ADDON", N, "Disc", 0, 655},
    {"ADDON", N, "MaxDisc", 0, 655},
    {"TAX", I, "TAX_id", 1, 7},
    {"TAX", T, "Name", 0, 10},
    {"TAX", N, "TValue", 0, 100},
    {"CASHIER", T, "Login", 0, 10},
    {"UNITS", I, "Unit_id", 1, 8},
    {"UNITS", T, "Name", 0, 3},
    {"CURRENCY", N, "Value", 0, 21474836},
    {"LPLU", L, "PLU_id", 1, 65535},
    {"LPLU", L, "LPLU1", 1000, 1015},
    {"ONLINE", I, "Type", 1, 6},
    {"ONLINE", L, "PLU_id", 0, 65535},
    {"ONLINE", T, "Name", 0, 19},
    {"ONLINE", I, "Unit_id", 1, 8},
    {"ONLINE", I, "DPT_id", 1, 30},
    {"ONLINE", I, "TAX_id", 1, 9},
    {"ONLINE", N, "Price", 0, 21474836},
    {"ONLINE", N, "Number", 0, 21474836},
};

constexpr ValueRule kSessionRules[] = {
    {"PLU", L, "PLU_id", 1, 999999},
    {"PLU", L, "Barcode", 1, kMax64},
    {"PLU", T, "Name", 0, 20},
    {"PLU", N, "Price", -214748, 214748},
    {"PLU", N, "Price2", -214748, 214748},
    {"PLU", N, "Stock", -214748, 214748},
    {"PLU", I, "Promo_id", 0, 255},
    {"PLU", I, "DPT_id", 1, 64},
    {"PLU", I, "TAX_id", 0, 6},
    {"PLU", I, "Unit_id", 0, 15},
    {"PLU", I, "Sale", 0, 3},
    {"PLU", B, "Refund", 0, 0},
    {"PLU", B, "Pack", 0, 0},
    {"PLU", I, "Halo", 1, 9},
    {"PLU", I, "RegPrice", 1, 9},
    {"PLU", B, "Print_Stock", 0, 0},
    {"PLU", B, "Frac", 0, 0},
    {"PLU", B, "Neg", 0, 0},
    {"PLU", B, "Scale", 0, 0},
    {"PLU", B, "Msg", 0, 0},
    {"PLU", I, "ExtPLU", 0, 7},
    {"PLU", B, "HappyHour1", 0, 0},
    {"PLU", B, "HappyHour2", 0, 0},
    {"PLU", B, "HappyHour3", 0, 0},
    {"PLU", B, "HappyHour4", 0, 0},
    {"PLU", B, "Discount", 0, 0},
    {"PLU", B, "LPLU", 0, 0},
    {"PLU", B, "DLTXT", 0, 0},
    {"DPT", I, "DPT_id", 1, 64},
    {"DPT", I, "DPTid", 1, 16},
    {"DPT", T, "Name", 0, 20},
    {"ADDON", I, "Add_on_id", 1, 64},
    {"ADDON", T, "Name", 0, 20},
    {"ADDON", I, "Limit", 0, 100},
    {"ADDON", I, "Disc_Add_on", 0, 1},
    {"ADDON", I, "Type_Add_on", 0, 1},
    {"ADDON", B, "Sole", 0, 0},
    {"ADDON", B, "Subtotal", 0, 0},
    {"ADDON", N, "Value", 0, 1000000000},
    {"PAY", I, "Payment_id", 1, 64},
    {"PAY", T, "Name", 0, 20},
    {"PAY", T, "Name_Curr", 0, 3},
    {"PAY", N, "Value_2", -10, 10},
    {"PAY", N, "Value", 0, 1000000000},
    {"PAY", I, "Round", 0, 3},
    {"PAY", I, "Print_Round", 0, 3},
    {"PAY", I, "Round_Type", 0, 3},
    {"PAY", I, "Set_Value", 0, 1},
    {"PAY", I, "Open_Drawer", 0, 1},
    {"PAY", I, "DOC_Number", 0, 1},
    {"PAY", I, "Type", 0, 3},
    {"PAY", I, "HALO", 1, 9},
    {"PAY", I, "Text", 0, 1},
    {"PAY", I, "Use_Terminal", 0, 1},
    {"PAY", I, "Main", 0, 2},
    {"PAY", I, "ABB", 0, 1},
    {"TAX", I, "TAX_id", 1, 7},
    {"TAX", N, "tValue", 0, 100},
    {"TAX", I, "Type_TAX", 0, 1},
    {"TAX", I, "Calc", 0, 1},
    {"TAX", I, "Type", 0, 1},
    {"CASHIER", I, "Cashier_id", 1, 255},
    {"CASHIER", T, "Login", 0, 20},
    {"CASHIER", L, "Password", 0, 2147483647},
    {"CASHIER", L, "Password_RF", 0, 2147483647},
    {"CASHIER", B, "Rights_r", 0, 0},
    {"CASHIER", B, "Rights_x", 0, 0},
    {"CASHIER", B, "Rights_z", 0, 0},
    {"CASHIER", B, "Rights_p", 0, 0},
    {"CASHIER", B, "Rights_t", 0, 0},
    {"CASHIER", B, "Rights_st_item", 0, 0},
    {"CASHIER", B, "Rights_st_st", 0, 0},
    {"CASHIER", B, "Rights_Refund", 0, 0},
    {"CASHIER", B, "Rights_repair", 0, 0},
    {"CASHIER", B, "Rights_Discount", 0, 0},
    {"CASHIER", B, "Rights_addon", 0, 0},
    {"CASHIER", B, "Rights_VIP", 0, 0},
    {"CASHIER", B, "Rights_ra", 0, 0},
    {"CASHIER", B, "Rights_po", 0, 0},
    {"CASHIER", B, "Rights_Drawer1", 0, 0},
    {"CASHIER", B, "Rights_Drawer2", 0, 0},
    {"CASHIER", B, "RightsB_Open", 0, 0},
    {"CASHIER", B, "RightsB_close", 0, 0},
    {"CASHIER", B, "Rights_iPrice", 0, 0},
    {"CASHIER", B, "Rights_2Price", 0, 0},
    {"CASHIER", B, "RightsB_move", 0, 0},
    {"CASHIER", B, "RightsB_div", 0, 0},
    {"CASHIER", B, "Rights_StockOut", 0, 0},
    {"CASHIER", B, "Rights_Client", 0, 0},
    {"CASHIER", B, "Rights_dupl", 0, 0},
    {"CASHIER", B, "Rights_iPLU", 0, 0},
    {"CASHIER", B, "Rights_Client_n", 0, 0},
    {"TABLE", I, "Table_id", 1, 99},
    {"CLIENT", L, "Client_id", 1, 999999999},
    {"CLIENT", T, "Name", 0, 24},
    {"CLIENT", I, "Discount", 0, 100},
    {"CLIENT", B, "Credit", 0, 0},
    {"CLIENT", B, "Disc", 0, 0},
    {"CLIENT", B, "Disc_Extern", 0, 0},
    {"CLIENT", I, "Credit_Print", 0, 2},
    {"CLIENT", N, "Credit_Limit", -214748, 214748},
    {"CLIENT", N, "Credit_Value", -214748, 214748},
    {"GDPT", I, "DPT_Grp_id", 1, 16},
    {"GDPT", T, "Name", 0, 20},
    {"LPLU", L, "LPLUU_id", 1, 1000},
    {"LPLU", L, "PLU_id", 1, 999999},
    {"LPLU", L, "LPLU1", 1000, 999999},
    {"LPLU", L, "LPLU2", 1000, 999999},
    {"LPLU", L, "LPLU3", 1000, 999999},
    {"LPLU", L, "LPLU4", 1000, 999999},
    {"LPLU", L, "LPLU5", 1000, 999999},
    {"LPLU", L, "LPLU6", 1000, 999999},
    {"PROMO", I, "Promo_id", 1, 255},
    {"PROMO", B, "Type", 0, 0},
    {"PROMO", T, "Amount", 0, 214748},
    {"PROMO", T, "Quantity_1", 0, 214748},
    {"PROMO", T, "Prom_QTY_1", 0, 2147483},
    {"UNITS", I, "Unit_id", 1, 15},
    {"UNITS", T, "Name", 0, 3},
    {"ADDTEXT", I, "Add_Txt_id", 1, 65535},
    {"ADDTEXT", T, "Name", 0, 24},
    {"KEY", I, "Key_id", 1, 560},
    {"KEY", I, "Type", 1, 3},
    {"KEY", L, "Link_id", 1, 999999},
    {"DPLU", I, "PLU_Desc_id", 1, 255},
    {"DPLU", T, "Desc_Text", 0, 20},
    {"DLPLU", I, "LNK_DSCR_TXT_ID", 1, 65535},
    {"DLPLU", L, "LNK_DSCR_TXT_PLU_ID", 1, 999999},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_1", 1, 65535},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_2", 1, 65535},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_3", 1, 65535},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_4", 1, 65535},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_5", 1, 65535},
    {"DLPLU", I, "LNK_DSCR_TXT_ID_6", 1, 65535},
    {"CLIENT_TXT", I, "Client_Desc_id", 1, 999999999},
    {"CLIENT_TXT", T, "Text1", 0, 24},
    {"CLIENT_TXT", T, "Text2", 0, 24},
    {"CLIENT_TXT", T, "Text3", 0, 24},
    {"CLIENT_TXT", T, "Text4", 0, 24},
    {"CLIENT_TXT", T, "Text5", 0, 24},
    {"HAPPY_HOUR", I, "HappyHour_id", 1, 4},
    {"HAPPY_HOUR", T, "Start_Time", 0, 235},
    {"HAPPY_HOUR", T, "End_Time", 0, 235},
    {"HAPPY_HOUR", B, "Monday", 0, 0},
    {"HAPPY_HOUR", B, "Tuesday", 0, 0},
    {"HAPPY_HOUR", B, "Wednesday", 0, 0},
    {"HAPPY_HOUR", B, "Thursday", 0, 0},
    {"HAPPY_HOUR", B, "Friday", 0, 0},
    {"HAPPY_HOUR", B, "Saturday", 0, 0},
    {"HAPPY_HOUR", B, "Sunday", 0, 0},
    {"HAPPY_HOUR", B, "Activity", 0, 0},
    {"PAY_CASH", L, "HappyHour_id", 1, 999999999},
    {"PAY_CASH", I, "Start_Time", 0, 1},
    {"HOURLY", I, "Hour", 1, 24},
    {"TIMES", I, "Times_id", 1, 24},
    {"TIMES", I, "Set_id", 0, 255},
};

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

constexpr ValueRule kTerminalRules[] = {
    {"PLU", L, "PLU_id", 1, kMax64},
    {"PLU", T, "Name", 0, 18},
    {"PLU", N, "Price", kMin32, kMax32},
    {"PLU", I, "Unit_id", 1, 255},
    {"PLU", I, "DPT_id", 1, 255},
    {"PLU", I, "TAX_id", 1, 255},
    {"PLU", B, "Desc", 0, 0},
    {"PLU", B, "Neg", 0, 0},
    {"PLU", B, "Sole", 0, 0},
    {"PLU", B, "Frac", 0, 0},
    {"PLU", B, "Pack", 0, 0},
    {"PLU", B, "Valid", 0, 0},
    {"PLU", I, "Sale", 0, 3},
    {"PLU", I, "Halo", 1, 8},
    {"PLU", N, "Stock", kMin32, kMax32},
    {"PLU", L, "LPLU1", 0, kMax64},
    {"PLU", L, "LPLU2", 0, kMax64},
    {"PLU", L, "LPLU3", 0, kMax64},
    {"PLU", L, "LPLU4", 0, kMax64},
    {"PLU", N, "BuyXFree", 0, kMax32},
    {"DPT", I, "DPT_id", 1, 255},
    {"DPT", T, "Name", 0, 18},
    {"DPT", B, "Valid", 0, 0},
    {"UNITS", I, "Unit_id", 1, 255},
    {"UNITS", T, "Name", 0, 18},
    {"UNITS", B, "Valid", 0, 0},
    {"CASHIER", T, "Name", 0, 25},
    {"CASHIER", T, "Login", 0, 15},
    {"CASHIER", T, "Password", 0, 10},
    {"CASHIER", B, "Drawer", 0, 0},
    {"CASHIER", B, "Rights_p", 0, 0},
    {"CASHIER", B, "Rights_r", 0, 0},
    {"CASHIER", B, "Rights_t", 0, 0},
    {"CASHIER", B, "Rights_x", 0, 0},
    {"CASHIER", B, "Rights_z", 0, 0},
    {"CASHIER", B, "Rights_st_item", 0, 0},
    {"CASHIER", B, "Rights_st_st", 0, 0},
    {"CASHIER", B, "Rights_Refund", 0, 0},
    {"CASHIER", B, "Rights_Disadd", 0, 0},
    {"CASHIER", B, "Rights_ra", 0, 0},
    {"CASHIER", B, "Rights_po", 0, 0},
    {"CASHIER", B, "Rights_StockOut", 0, 0},
    {"CASHIER", B, "Valid", 0, 0},
    {"TAX", I, "TAX_id", 1, 255},
    {"TAX", N, "tValue", 0, kMax32},
    {"TAX", I, "Type_TAX", 0, 1},
    {"TAX", B, "Valid", 0, 0},
    {"ADDON", I, "Add_on_id", 1, 255},
    {"ADDON", T, "Name", 0, 25},
    {"ADDON", N, "Value", kMin32, kMax32},
    {"ADDON", I, "Type_Add_on", 0, 1},
    {"ADDON", B, "Valid", 0, 0},
    {"CURRENCY", I, "Curr_id", 0, 255},
    {"CURRENCY", T, "Name", 0, 4},
    {"CURRENCY", N, "Value", 0, kMax32},
    {"CURRENCY", N, "Value_2", -10, 10},
    {"CURRENCY", I, "Place", 0, 255},
    {"CURRENCY", I, "Round", 0, 255},
    {"CURRENCY", I, "Type", 0, 255},
    {"CURRENCY", B, "Valid", 0, 0},
    {"CLIENT", L, "Barcode", 1, kMax64},
    {"CLIENT", I, "Disc_id", 0, 255},
    {"CLIENT", N, "Disc_Value", kMin32, kMax32},
    {"CLIENT", I, "Disc_Type", 0, 2},
    {"LPLU", L, "PLU_id", 1, kMax64},
    {"LPLU", L, "LPLU1", 0, kMax64},
    {"LPLU", L, "LPLU2", 0, kMax64},
    {"LPLU", L, "LPLU3", 0, kMax64},
    {"LPLU", L, "LPLU4", 0, kMax64},
};

}  // namespace

std::span<const ValueRule> ValueRules(int32_t family) {
    switch (family) {
        case kFamilySerial: return kSerialRules;
        case kFamilySession: return kSessionRules;
        case kFamilyTerminal: return kTerminalRules;
        default: return {};
    }
}

int CheckValue(const ValueRule& rule, const char* value) {
    const std::string_view text = value ? value : "";
    switch (static_cast<RuleKind>(rule.kind)) {
        case RuleKind::Integer:
        case RuleKind::Integer5:
        case RuleKind::Integer6: {
            const int64_t v = ToInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeInteger;
        }
        case RuleKind::Boolean: return text == "0" || text == "1" ? 0 : kErrRangeBoolean;
        case RuleKind::Integer64: {
            const int64_t v = ToBigInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeInteger64;
        }
        case RuleKind::TextLength: return static_cast<int64_t>(text.size()) <= rule.maximum ? 0 : kErrRangeText;
        case RuleKind::Number: {
            const int64_t v = ToBigInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeNumber;
        }
        default: return 0;
    }
}

int CheckRecordValues(CEcrRecord& record, const CEcrConfig& config,
                      const std::function<void(int code)>& writeError) {
    const auto rules = ValueRules(config.CurrentFamily());
    if (rules.empty()) return 0;
    const auto catalog = TableCatalog();
    const int entry = FindTableIndex(config.TableId());
    const char* table = entry >= 0 && static_cast<size_t>(entry) < catalog.size() ? catalog[entry].name : "";
    if (!table) table = "";

    int last = 0;
    // The heads are copied: a failing field's name becomes the key text while we go on.
    const auto heads = record.Heads();
    for (size_t i = 0; i < heads.size(); ++i) {
        const ValueRule* rule = nullptr;
        for (const auto& r : rules) {
            if (std::strcmp(r.table, table) == 0 && EqualsNoCase(r.field, heads[i])) {
                rule = &r;
                break;
            }
        }
        if (!rule) continue;
        const std::string value = record.GetValue(static_cast<int>(i));
        const int code = CheckValue(*rule, value.c_str());
        if (code == 0) continue;
        record.SetKeyText(heads[i]);
        if (writeError) writeError(code);
        last = code;
    }
    return last;
}

}  // namespace ecr
