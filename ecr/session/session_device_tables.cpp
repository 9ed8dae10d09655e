/*
 * Holds the fixed tables that describe the register's records, and the lookups over them. Each
 * field array gives names, item types and value widths in device order, and kTables ties such an
 * array to a device number and a library table id. A caller finds a table by number and then a
 * field by name; the index it gets back is the device field number, so the order of the entries
 * carries meaning. The data is constexpr with static storage, so returned pointers and spans stay
 * valid for the whole run and need no set-up.
 */
#include "ecr/session/session_device_tables.h"

#include <algorithm>
#include <iterator>

namespace ecr::session {

namespace {

// Device table 0: PLU (table id 0), 31 fields.
constexpr DeviceField kPluFields[] = {
    {"PLU_id", 5, 4}, {"Barcode", 8, 8}, {"Name", 6, 20}, {"Price", 0, 8}, {"Price2", 0, 8}, {"Stock", 1, 8},
    {"Promo_id", 3, 1}, {"DPT_id", 3, 1}, {"TAX_id", 3, 1}, {"Unit_id", 3, 1}, {"Sale", 3, 1},
    {"Refund", 3, 1}, {"Pack", 3, 1}, {"RegPrice", 3, 1}, {"Print_Stock", 3, 1}, {"Frac", 3, 1},
    {"Neg", 3, 1}, {"Scale", 3, 1}, {"Message", 3, 1}, {"Ext_Print", 3, 1}, {"HappyHour1", 3, 1},
    {"HappyHour2", 3, 1}, {"HappyHour3", 3, 1}, {"HappyHour4", 3, 1}, {"Discount", 3, 1}, {"IsInLPLU", 3, 1},
    {"IsInDLTXT", 3, 1}, {"Reserved1", 3, 1}, {"Reserved2", 3, 1}, {"Number", 1, 8}, {"Amount", 0, 8},
};
// The check catches a lost or doubled entry but not two swapped ones, which would silently
// renumber fields. Number and Amount have to stay at positions 29 and 30. A full record takes 95
// value bytes: 56 for the first six fields, 23 single bytes and 16 for the last two.
static_assert(std::size(kPluFields) == 31);

// Device table 1: DPT (table id 1), 15 fields.
constexpr DeviceField kDptFields[] = {
    {"DPT_id", 3, 1}, {"Join_Dpt_Id", 3, 1}, {"Name", 6, 20}, {"DNumber", 1, 8}, {"DAmountNeg", 0, 8},
    {"DAmount", 0, 8}, {"PNumber", 1, 8}, {"PAmountNeg", 0, 8}, {"PAmount", 0, 8}, {"DTNumber", 1, 8},
    {"DTAmountNeg", 0, 8}, {"DTAmount", 0, 8}, {"PTNumber", 1, 8}, {"PTAmountNeg", 0, 8}, {"PTAmount", 0, 8},
};
// Two single bytes, a 20-byte name and twelve 8-byte values make 118 value bytes per record.
static_assert(std::size(kDptFields) == 15);

// Device table 2: ADDON (table id 2), 14 fields.
constexpr DeviceField kAddonFields[] = {
    {"Add_on_id", 3, 1}, {"Name", 6, 20}, {"Limit", 3, 1}, {"Disc_Add_on", 3, 1}, {"Type_Add_on", 3, 1},
    {"Sole", 3, 1}, {"Subtotal", 3, 1}, {"Res1", 3, 1}, {"Res2", 3, 1}, {"Value", 0, 8}, {"DNumber", 1, 8},
    {"DAmount", 0, 8}, {"PNumber", 1, 8}, {"PAmount", 0, 8},
};
// The session driver spells field 4 of this table Type_Add_On; FindDeviceField treats both
// spellings as the same name.
static_assert(std::size(kAddonFields) == 14);

// Device table 3: PAY (table id 105), 35 fields.
constexpr DeviceField kPayFields[] = {
    {"Payment_id", 3, 1}, {"Name", 6, 20}, {"Name_Curr", 6, 3}, {"Value_2", 3, 1}, {"Value", 0, 8},
    {"Round", 3, 1}, {"Print_Round", 3, 1}, {"Round_Type", 3, 1}, {"Set_Value", 3, 1}, {"Open_Drawer", 3, 1},
    {"DOC_Number", 3, 1}, {"Type", 3, 1}, {"HALO", 3, 1}, {"Text", 3, 1}, {"Use_Terminal", 3, 1},
    {"Main", 3, 1}, {"ABB", 3, 1}, {"Reserved1", 3, 1}, {"Reserved2", 3, 1}, {"RA_DNumber", 1, 8},
    {"RA_DAmount", 0, 8}, {"PO_DNumber", 1, 8}, {"PO_DAmount", 0, 8}, {"DNumber", 1, 8}, {"DAmount", 0, 8},
    {"Drawer1_DAmount", 0, 8}, {"Drawer2_DAmount", 0, 8}, {"RA_PNumber", 1, 8}, {"RA_PAmount", 0, 8},
    {"PO_PNumber", 1, 8}, {"PO_PAmount", 0, 8}, {"PNumber", 1, 8}, {"PAmount", 0, 8},
    {"Drawer1_PAmount", 0, 8}, {"Drawer2_PAmount", 0, 8},
};
// The library's table id and the device number are separate keys: id 105 is served by device table
// 3. The first five fields take 33 bytes, then come 14 single bytes and 16 values of 8 bytes, 175
// in all.
static_assert(std::size(kPayFields) == 35);

// Device table 4: CASHIER (table id 4), 81 fields.
constexpr DeviceField kCashierFields[] = {
    {"Cashier_id", 3, 1}, {"Name", 6, 20}, {"Password", 5, 4}, {"Password_RF", 5, 4}, {"Rights_r", 3, 1},
    {"Rights_x", 3, 1}, {"Rights_z", 3, 1}, {"Rights_p", 3, 1}, {"Rights_t", 3, 1}, {"Reserved1", 3, 1},
    {"Rights_st_item", 3, 1}, {"Rights_st_st", 3, 1}, {"Rights_Refund", 3, 1}, {"Rights_repair", 3, 1},
    {"Rights_Discount", 3, 1}, {"Rights_addon", 3, 1}, {"Rights_VIP", 3, 1}, {"Rights_ra", 3, 1},
    {"Rights_po", 3, 1}, {"Rights_Drawer1", 3, 1}, {"Rights_Drawer2", 3, 1}, {"RightsB_Open", 3, 1},
    {"RightsB_close", 3, 1}, {"Rights_iPrice", 3, 1}, {"Rights_2Price", 3, 1}, {"RightsB_move", 3, 1},
    {"RightsB_div", 3, 1}, {"Rights_StockOut", 3, 1}, {"Rights_Client", 3, 1}, {"Rights_dupl", 3, 1},
    {"Reserved2", 3, 1}, {"Rights_iPLU", 3, 1}, {"Rights_Client_n", 3, 1}, {"Reserved3", 3, 1},
    {"Reserved4", 3, 1}, {"Reserved5", 3, 1}, {"Reserved6", 3, 1}, {"Reserved7", 3, 1}, {"Reserved8", 3, 1},
    {"Reserved9", 3, 1}, {"Reserved10", 3, 1}, {"DNumber", 1, 8}, {"DAmount", 0, 8},
    {"Payment_DNumber", 1, 8}, {"Payment_DAmount", 0, 8}, {"Void_DNumber", 1, 8}, {"Void_DAmount", 0, 8},
    {"Clear_DNumber", 1, 8}, {"Clear_DAmount", 0, 8}, {"Subt_Void_DNumber", 1, 8},
    {"Subt_Void_DAmount", 0, 8}, {"Subt_Clear_DNumber", 1, 8}, {"Subt_Clear_DAmount", 0, 8},
    {"Refund_DNumber", 1, 8}, {"Refund_DAmount", 0, 8}, {"Corr_DNumber", 1, 8}, {"Corr_DAmount", 0, 8},
    {"Addon_DNumber", 1, 8}, {"Addon_DAmount", 0, 8}, {"Disc_DNumber", 1, 8}, {"Disc_DAmount", 0, 8},
    {"VIP_DNumber", 1, 8}, {"VIP_DAmount", 0, 8}, {"Pack_DNumber", 1, 8}, {"Pack_DAmount", 0, 8},
    {"Ref_Pack_DNumber", 1, 8}, {"Ref_Pack_DAmount", 0, 8}, {"Drw1_DNumber", 1, 8}, {"Drw2_DNumber", 1, 8},
    {"PNumber", 1, 8}, {"PAmount", 0, 8}, {"Payment_PNumber", 1, 8}, {"Payment_PAmount", 0, 8},
    {"Void_PNumber", 1, 8}, {"Void_PAmount", 0, 8}, {"Clear_PNumber", 1, 8}, {"Clear_PAmount", 0, 8},
    {"Subt_Void_PNumber", 1, 8}, {"Subt_Void_PAmount", 0, 8}, {"Subt_Clear_PNumber", 1, 8},
    {"Subt_Clear_PAmount", 0, 8},
};
// This is the widest record: 29 bytes for id, name and the two passwords, 37 single bytes and 40
// values of 8 bytes, 386 in all. A record length therefore does not fit into one byte.
static_assert(std::size(kCashierFields) == 81);

// Device table 5: TABLE (table id 106), 5 fields.
constexpr DeviceField kTableFields[] = {
    {"Table_id", 3, 1}, {"DNumber", 1, 8}, {"DAmount", 0, 8}, {"PNumber", 1, 8}, {"PAmount", 0, 8},
};
static_assert(std::size(kTableFields) == 5);

// Device table 6: CLIENT (table id 107), 13 fields.
constexpr DeviceField kClientFields[] = {
    {"Client_id", 5, 4}, {"Name", 6, 24}, {"Discount", 3, 1}, {"Credit", 3, 1}, {"Disc", 3, 1},
    {"Disc_Extern", 3, 1}, {"Credit_Print", 3, 1}, {"Reserved1", 3, 1}, {"Reserved2", 3, 1},
    {"Credit_Limit", 0, 8}, {"Credit_Value", 0, 8}, {"Number", 1, 8}, {"Amount", 0, 8},
};
// The reserved entries hold their places in the numbering. Without Reserved1 and Reserved2,
// Credit_Limit would move from field 9 to field 7 and each later field with it.
static_assert(std::size(kClientFields) == 13);

// Device table 9: GDPT (table id 108), 2 fields.
constexpr DeviceField kGdptFields[] = {
    {"DPT_GRP_ID", 3, 1}, {"Name", 6, 20},
};
// The device numbers jump from 6 to 9 at this table, so from here on a table's number is no longer
// its index in kTables.
static_assert(std::size(kGdptFields) == 2);

// Device table 10: LPLU (table id 109), 8 fields.
constexpr DeviceField kLpluFields[] = {
    {"LPLU_ID", 4, 2}, {"PLU_ID", 5, 4}, {"LPLU1", 5, 4}, {"LPLU2", 5, 4}, {"LPLU3", 5, 4}, {"LPLU4", 5, 4},
    {"LPLU5", 5, 4}, {"LPLU6", 5, 4},
};
// The second field is PLU_ID here and PLU_id in device table 0; since names compare without case,
// either spelling is found in both tables.
static_assert(std::size(kLpluFields) == 8);

// Device table 11: PROMO (table id 154), 5 fields.
constexpr DeviceField kPromoFields[] = {
    {"Promo_ID", 3, 1}, {"Type", 3, 1}, {"Quantity_1", 1, 8}, {"Prom_QTY_1", 1, 8}, {"Amount", 0, 8},
};
static_assert(std::size(kPromoFields) == 5);

// Device table 12: UNITS (table id 5), 2 fields.
constexpr DeviceField kUnitsFields[] = {
    {"Unit_id", 3, 1}, {"Name", 6, 3},
};
// Name is 3 bytes wide here but 20 or 24 in other tables, so a width has to be taken from the
// field of the table at hand and not from the name.
static_assert(std::size(kUnitsFields) == 2);

// Device table 13: DPLU (table id 140), 2 fields.
constexpr DeviceField kDpluFields[] = {
    {"PLU_Desc_id", 4, 2}, {"Desc_Text", 6, 24},
};
static_assert(std::size(kDpluFields) == 2);

// Device table 14: DLPLU (table id 141), 8 fields.
constexpr DeviceField kDlpluFields[] = {
    {"LNK_DSCR_TXT_ID", 4, 2}, {"LNK_DSCR_TXT_PLU_ID", 5, 4}, {"LNK_DSCR_TXT_ID_1", 4, 2},
    {"LNK_DSCR_TXT_ID_2", 4, 2}, {"LNK_DSCR_TXT_ID_3", 4, 2}, {"LNK_DSCR_TXT_ID_4", 4, 2},
    {"LNK_DSCR_TXT_ID_5", 4, 2}, {"LNK_DSCR_TXT_ID_6", 4, 2},
};
// Only the PLU link is a 4-byte field of type 5, like PLU_id in device table 0; the other seven
// are 2-byte fields of type 4. A record takes 4 + 7 x 2 = 18 bytes.
static_assert(std::size(kDlpluFields) == 8);

// Device table 15: KEY (table id 113), 3 fields.
constexpr DeviceField kKeyFields[] = {
    {"Key_id", 4, 2}, {"Type", 3, 1}, {"Link_id", 5, 4},
};
static_assert(std::size(kKeyFields) == 3);

// Device table 16: ADDTEXT (table id 142), 2 fields.
constexpr DeviceField kAddtextFields[] = {
    {"ADD_TXT_ID", 3, 1}, {"Text", 6, 20},
};
static_assert(std::size(kAddtextFields) == 2);

// Device table 17: CLIENT_TXT (table id 115), 6 fields.
constexpr DeviceField kClientTxtFields[] = {
    {"Client_DESC_ID", 5, 4}, {"Text1", 6, 24}, {"Text2", 6, 24}, {"Text3", 6, 24}, {"Text4", 6, 24},
    {"Text5", 6, 24},
};
// A 4-byte id and five texts of 24 bytes make 124 value bytes.
static_assert(std::size(kClientTxtFields) == 6);

// Device table 22: HAPPY_HOUR (table id 116), 11 fields.
constexpr DeviceField kHappyHourFields[] = {
    {"HappyHour_id", 3, 1}, {"Start_Time", 3, 1}, {"End_Time", 3, 1}, {"Monday", 3, 1}, {"Tuesday", 3, 1},
    {"Wednesday", 3, 1}, {"Thursday", 3, 1}, {"Friday", 3, 1}, {"Saturday", 3, 1}, {"Sunday", 3, 1},
    {"Activity", 3, 1},
};
static_assert(std::size(kHappyHourFields) == 11);

// Device table 24: PAY_CASH (table id 145), 14 fields.
constexpr DeviceField kPayCashFields[] = {
    {"PAY_Cash_ID", 4, 2}, {"Drawer", 3, 1}, {"RA_DNumber", 1, 8}, {"RA_DAmount", 0, 8}, {"PO_DNumber", 1, 8},
    {"PO_DAmount", 0, 8}, {"DNumber", 1, 8}, {"DAmount", 0, 8}, {"RA_PNumber", 1, 8}, {"RA_PAmount", 0, 8},
    {"PO_PNumber", 1, 8}, {"PO_PAmount", 0, 8}, {"PNumber", 1, 8}, {"PAmount", 0, 8},
};
// Names repeat between tables at other positions: RA_DNumber is field 2 here and field 19 in PAY.
// A field number is valid only together with the table it was looked up in.
static_assert(std::size(kPayCashFields) == 14);

// Device table 25: HOURLY (table id 118), 5 fields.
constexpr DeviceField kHourlyFields[] = {
    {"Hour", 3, 1}, {"Hour_Num", 1, 8}, {"Hour_Value", 0, 8}, {"PHour_Num", 1, 8}, {"PHour_Value", 0, 8},
};
static_assert(std::size(kHourlyFields) == 5);

// Device table 27: TIMES (table id 120), 6 fields.
constexpr DeviceField kTimesFields[] = {
    {"Times_id", 3, 1}, {"Set_id", 3, 1}, {"ZDaily_Date", 6, 6}, {"ZDaily_Time", 6, 6},
    {"ZMonthly_Date", 6, 6}, {"ZMonthly_Time", 6, 6},
};
// Type 6 is the one type whose width varies over these tables, from 3 to 24 bytes. The others keep
// one width: 8 bytes for types 0, 1 and 8, one for type 3, two for type 4 and four for type 5.
static_assert(std::size(kTimesFields) == 6);

// Numbers 7, 8, 18 to 21, 23 and 26 have no row, so a row has to be found by its number and not by
// its index: the row at index 7 is device table 9. Each span takes its length from the array it is
// built on, so a longer field array needs no change here.
constexpr DeviceTable kTables[] = {
    {0, 0, "PLU", kPluFields},
    {1, 1, "DPT", kDptFields},
    {2, 2, "ADDON", kAddonFields},
    {3, 105, "PAY", kPayFields},
    {4, 4, "CASHIER", kCashierFields},
    {5, 106, "TABLE", kTableFields},
    {6, 107, "CLIENT", kClientFields},
    {9, 108, "GDPT", kGdptFields},
    {10, 109, "LPLU", kLpluFields},
    {11, 154, "PROMO", kPromoFields},
    {12, 5, "UNITS", kUnitsFields},
    {13, 140, "DPLU", kDpluFields},
    {14, 141, "DLPLU", kDlpluFields},
    {15, 113, "KEY", kKeyFields},
    {16, 142, "ADDTEXT", kAddtextFields},
    {17, 115, "CLIENT_TXT", kClientTxtFields},
    {22, 116, "HAPPY_HOUR", kHappyHourFields},
    {24, 145, "PAY_CASH", kPayCashFields},
    {25, 118, "HOURLY", kHourlyFields},
    {27, 120, "TIMES", kTimesFields},
};
// The header promises twenty tables, so a new row needs both this count and that comment changed.
static_assert(std::size(kTables) == 20);

// The report values in the register's order; the two last names follow.
constexpr const char* kReportNamesCzech[] = {
    "GT1", "GT2", "GT3", "Num_Total", "Num_Period", "Num_MReset", "Num_Bill_Fiscal", "Num_Bill", "Brutto0",
    "Brutto1", "Brutto2", "Brutto3", "Brutto4", "Brutto5", "Brutto6", "Netto0", "Netto1", "Netto2",
    "Netto3", "Netto4", "Netto5", "Netto6", "TAX0", "TAX1", "TAX2", "TAX3", "TAX4", "TAX5", "TAX6",
    "Brutto", "Difference", "Num_Purchase", "Num_Void", "RVoid", "Num_Refund", "Refund", "Num_Add-on",
    "Add-on", "Num_Discount", "Discount", "Pack_Num", "Pack", "Pack_Ref_Num", "Pack_Ref", "Refund_Bill_All",
    "Num_Refund_Bill", "Refund_Bill", "Num_Annul_Bill", "Annul_Bill", "Num_Cash", "Cash", "Euro_Num_Cash",
    "Euro_Cash", "Num_Check", "Check", "Euro_Num_Check", "Euro_Check", "Num_Credit", "Credit",
    "Euro_Num_Credit", "Euro_Credit", "Num_Cust_Credit", "Cust_Credit", "Euro_Num_Cust_Credit",
    "Euro_Cust_Credit", "Other_Num_CashX", "Other_CashX", "Cash_Drawer", "Euro_Cash_Drawer", "Cash_DrawerX",
    "Check_Drawer", "Euro_Check_Drawer", "Credit_Drawer", "Euro_Credit_Drawer", "TotalTurnOverNeg",
    "Reserved2", "Num_RA_Cash", "RA_Cash", "Euro_Num_RA_Cash", "Euro_RA_Cash", "Num_RA_Check", "RA_Check",
    "Euro_Num_RA_Check", "Euro_RA_Check", "Num_RA_Credit", "RA_Credit", "Euro_Num_RA_Credit",
    "Euro_RA_Credit", "Num_PO_Cash", "PO_Cash", "Euro_Num_PO_Cash", "Euro_PO_Cash", "Num_PO_Check",
    "PO_Check", "Euro_Num_PO_Check", "Euro_PO_Check", "Num_PO_Credit", "PO_Credit", "Euro_Num_PO_Credit",
    "Euro_PO_Credit", "ZDate", "ZTime", "invoice_count",
    "Neg_Items_Count", "Neg_Items_Value",
};
// Equal to the Czech list up to invoice_count; only positions 103 and 104 differ. A change to a
// shared position has to be made in both lists, or the same value would get another name depending
// on the language.
constexpr const char* kReportNamesOther[] = {
    "GT1", "GT2", "GT3", "Num_Total", "Num_Period", "Num_MReset", "Num_Bill_Fiscal", "Num_Bill", "Brutto0",
    "Brutto1", "Brutto2", "Brutto3", "Brutto4", "Brutto5", "Brutto6", "Netto0", "Netto1", "Netto2",
    "Netto3", "Netto4", "Netto5", "Netto6", "TAX0", "TAX1", "TAX2", "TAX3", "TAX4", "TAX5", "TAX6",
    "Brutto", "Difference", "Num_Purchase", "Num_Void", "RVoid", "Num_Refund", "Refund", "Num_Add-on",
    "Add-on", "Num_Discount", "Discount", "Pack_Num", "Pack", "Pack_Ref_Num", "Pack_Ref", "Refund_Bill_All",
    "Num_Refund_Bill", "Refund_Bill", "Num_Annul_Bill", "Annul_Bill", "Num_Cash", "Cash", "Euro_Num_Cash",
    "Euro_Cash", "Num_Check", "Check", "Euro_Num_Check", "Euro_Check", "Num_Credit", "Credit",
    "Euro_Num_Credit", "Euro_Credit", "Num_Cust_Credit", "Cust_Credit", "Euro_Num_Cust_Credit",
    "Euro_Cust_Credit", "Other_Num_CashX", "Other_CashX", "Cash_Drawer", "Euro_Cash_Drawer", "Cash_DrawerX",
    "Check_Drawer", "Euro_Check_Drawer", "Credit_Drawer", "Euro_Credit_Drawer", "TotalTurnOverNeg",
    "Reserved2", "Num_RA_Cash", "RA_Cash", "Euro_Num_RA_Cash", "Euro_RA_Cash", "Num_RA_Check", "RA_Check",
    "Euro_Num_RA_Check", "Euro_RA_Check", "Num_RA_Credit", "RA_Credit", "Euro_Num_RA_Credit",
    "Euro_RA_Credit", "Num_PO_Cash", "PO_Cash", "Euro_Num_PO_Cash", "Euro_PO_Cash", "Num_PO_Check",
    "PO_Check", "Euro_Num_PO_Check", "Euro_PO_Check", "Num_PO_Credit", "PO_Credit", "Euro_Num_PO_Credit",
    "Euro_PO_Credit", "ZDate", "ZTime", "invoice_count",
    "Invalid_Rcp_Count", "Invalid_Rcp_Amount",
};
// Values and names are matched by position. A comma lost between two names would make the compiler
// join them into one, leaving 104 entries and shifting all that follow; this check turns that into
// a build error.
static_assert(std::size(kReportNamesCzech) == kReportValueCount);
static_assert(std::size(kReportNamesOther) == kReportValueCount);

// The sizes are compared first because this form of std::equal reads b for the full length of a
// and would run past the end of a shorter b.
bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Only a to z are folded, by subtracting 32: 'd' (100) becomes 'D' (68). Other
               // bytes have to match exactly, and the locale has no influence.
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}

}  // namespace

std::span<const DeviceTable> DeviceTables() { return kTables; }

// Walks the rows until the number matches: 9 gives the row at index 7, while 7 gives null, so the
// result has to be tested before use. The pointer leads into the static table and must not be
// freed.
const DeviceTable* FindDeviceTable(int number) {
    for (const auto& table : kTables)
        if (table.number == number) return &table;
    return nullptr;
}

// The first match wins and its index is the device field number: "price" in device table 0 gives
// 3. An unknown or empty name gives -1, which has to be tested before it is used as an index.
int FindDeviceField(const DeviceTable& table, std::string_view name) {
    for (size_t i = 0; i < table.fields.size(); ++i)
        if (SameNoCase(table.fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Adds up the declared widths, with text at full width: UNITS gives 1 + 3 = 4 and TIMES gives 2 +
// 4 x 6 = 26. Whatever the message coding puts around the values is not part of the sum.
uint32_t RecordValueBytes(const DeviceTable& table) {
    uint32_t bytes = 0;
    for (const auto& field : table.fields) bytes += field.length;
    return bytes;
}

// Either array turns into a span that carries its length of 105, so a caller can pair names and
// values by index without a separate count.
std::span<const char* const> ReportNames(bool czech) {
    if (czech) return kReportNamesCzech;
    return kReportNamesOther;
}

}  // namespace ecr::session
