/*
 * Names table ids as signed 32-bit constants that can be used in comparisons and switch labels.
 * They are listed in ascending order and no two share a value. The numbering has gaps, for example
 * 7 to 9 and 13 to 19, so an id cannot serve as a position in a dense array.
 */
#pragma once
// The table ids of the register library, each named once: the numbers the catalogue gives the
// tables by name (catalogue.cpp), which the exports and every family driver compare.
#include <cstdint>

namespace ecr {

inline constexpr int32_t kTablePlu = 0;
inline constexpr int32_t kTableDpt = 1;
inline constexpr int32_t kTableAddon = 2;
inline constexpr int32_t kTableTax = 3;
inline constexpr int32_t kTableCashier = 4;
inline constexpr int32_t kTableUnits = 5;
inline constexpr int32_t kTableLogo = 6;
inline constexpr int32_t kTableDaily = 10;
inline constexpr int32_t kTableMonthly = 11;
inline constexpr int32_t kTableGt = 12;
// The clearing ids follow no common offset from the plain ones: 0 goes with 20, but 10 with 21 and
// 11 with 22. Use the names and do not calculate one id from the other.
inline constexpr int32_t kTablePluClr = 20;
inline constexpr int32_t kTableDailyClr = 21;
inline constexpr int32_t kTableMonthlyClr = 22;
inline constexpr int32_t kTableCurrency = 100;
inline constexpr int32_t kTableFunctext = 101;
inline constexpr int32_t kTableService = 102;
inline constexpr int32_t kTableGrLogo = 103;
inline constexpr int32_t kTableGrLogoD = 104;
inline constexpr int32_t kTablePay = 105;
inline constexpr int32_t kTableClient = 107;
inline constexpr int32_t kTableLplu = 109;
inline constexpr int32_t kTableAppltext = 111;
inline constexpr int32_t kTableHourly = 118;
inline constexpr int32_t kTablePluAdd = 119;
inline constexpr int32_t kTableRam = 124;
inline constexpr int32_t kTableReceiptSet2 = 125;  // internal: second record of the receipt settings
inline constexpr int32_t kTableMsg = 127;
inline constexpr int32_t kTableDtime = 129;
inline constexpr int32_t kTableRound = 130;
inline constexpr int32_t kTablePrint = 131;
inline constexpr int32_t kTableCompc = 132;
inline constexpr int32_t kTableComsc = 133;
inline constexpr int32_t kTableScales = 134;
inline constexpr int32_t kTableCredit = 135;
inline constexpr int32_t kTableExtern = 136;
inline constexpr int32_t kTablePrinter = 147;
inline constexpr int32_t kTableEcm = 164;
inline constexpr int32_t kTableScales2 = 165;
inline constexpr int32_t kTableYearly = 169;
inline constexpr int32_t kTableOnline = 170;
inline constexpr int32_t kTableOnlineInfo = 171;
inline constexpr int32_t kTableOnlineTax = 172;
// The second record of these settings has its own id far from this one, 125.
inline constexpr int32_t kTableReceiptSet = 200;
inline constexpr int32_t kTableJournalLen = 201;
inline constexpr int32_t kTableJournal = 202;
inline constexpr int32_t kTableReceipt = 203;
// Here both clearing ids lie two above their plain ids: 202 and 204, 203 and 205.
inline constexpr int32_t kTableJournalClr = 204;
inline constexpr int32_t kTableReceiptClr = 205;
inline constexpr int32_t kTablePluCount = 206;
inline constexpr int32_t kTableProgKeys = 207;
inline constexpr int32_t kTableBasicKeys = 208;
inline constexpr int32_t kTableReports = 209;
inline constexpr int32_t kTableOpenDrawer = 210;
inline constexpr int32_t kTablePrintFmReport = 211;
inline constexpr int32_t kTableMakeRaPo = 212;
inline constexpr int32_t kTableFiscInfo = 213;
inline constexpr int32_t kTableDrawer = 215;  // used inside the driver only: the drawer report of a daily clearing
// The eight values between 217 and 226 have no constant of their own here, so a search for names
// will not find uses of them.
inline constexpr int32_t kTableFirstFiscal = 217;
inline constexpr int32_t kTableLastFiscal = 226;

}  // namespace ecr
