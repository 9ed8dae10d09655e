/*
 * Holds constant tables that answer two questions about a numeric table id: which step a receive
 * or a send leads to, and which object ids and field names its settings consist of.
 * FindSessionDispatch yields the row with both steps, their arguments and the flags. Where a step
 * is Objects, Tax or Printers, ObjectListOf holds a list under the same id, and ObjectEntries
 * turns that bare pointer into a span with a length. The rows only describe work and run none of
 * it. Everything is constexpr with static storage, so returned pointers and spans stay valid for
 * the whole run and reads need no locking or set-up call.
 */
#include "ecr/session/session_tables_data.h"

#include <iterator>

namespace ecr {

namespace {

// LOGO (table id 6), 16 entries.
constexpr ObjectEntry kLogoObjects[] = {
    {251, "Up1"}, {252, "Up2"}, {253, "Up3"}, {254, "Up4"}, {255, "Up5"}, {256, "Up6"}, {257, "UpLines"},
    {258, "Down1"}, {259, "Down2"}, {260, "Down3"}, {261, "Down4"}, {262, "Down5"}, {263, "Down6"},
    {264, "DownLines"}, {265, "Print_Up"}, {266, "Print_Down"}, {0, nullptr},
};
// The extra 1 is the closing {0, nullptr} entry. ObjectEntries has only a pointer and stops at the
// first null name, so a lost terminator would send it past the array; here it breaks the build
// instead, since 16 rows are not 17. The check counts rows and does not look at names, so after
// adding a row, raise the number and keep the nameless entry last.
static_assert(std::size(kLogoObjects) == 16 + 1);

// IDENT (table id 112), 18 entries.
constexpr ObjectEntry kIdentObjects[] = {
    {201, "Id1"}, {202, "Id2"}, {203, "Id3"}, {204, "Id4"}, {205, "Id5"}, {206, "Id6"}, {207, "Id7"},
    {208, "Id8"}, {209, "Id9"}, {210, "Print_Id1"}, {211, "Print_Id2"}, {212, "Print_Id3"},
    {213, "Print_Id4"}, {214, "Print_Id5"}, {215, "Print_Id6"}, {216, "Print_Id7"}, {217, "Print_Id8"},
    {218, "Print_Id9"}, {0, nullptr},
};
// Each name has its partner nine ids higher: Id3 is 203 and Print_Id3 is 212. The list closes with
// 218 for Print_Id9, which gives 9 + 9 = 18 rows before the terminator.
static_assert(std::size(kIdentObjects) == 18 + 1);

// FUNCTEXT (table id 101), 27 entries.
constexpr ObjectEntry kFunctextObjects[] = {
    {301, "Cashier_Name"}, {302, "Cash"}, {303, "Check"}, {304, "Credit"}, {305, "Change"},
    {306, "Change_It"}, {307, "Pay_Off"}, {308, "Total"}, {309, "Subtotal"}, {310, "Subtotal_Void"},
    {311, "Receipt_Void"}, {312, "Void"}, {313, "Refund"}, {314, "RA"}, {315, "PO"}, {316, "Repair"},
    {317, "Pack"}, {318, "Pack_Refund"}, {319, "Invoice"}, {320, "Duplicate"}, {321, "VIP"},
    {322, "Client_Credit"}, {323, "Pack_Abb"}, {324, "Invalid"}, {325, "Interrupt_Print"},
    {326, "Interrupt_Purchase"}, {327, "Interrupt_Report"}, {0, nullptr},
};
// A field name has a meaning only together with its list. Total is 308 here but 555 in LIMIT, so a
// name must be looked up in the list of the table at hand and not across all lists. Ids can recur
// as well: 301 is Cashier_Name both here and in FLAGS.
static_assert(std::size(kFunctextObjects) == 27 + 1);

// SERVICE (table id 102), 5 entries.
constexpr ObjectEntry kServiceObjects[] = {
    {351, "ECR_Number"}, {401, "ECR_Date"}, {402, "ECR_Time"}, {1409, "ECR_ExtPrn_Name"},
    {1501, "Journal_Memory_Warning"}, {0, nullptr},
};
// The ids are not consecutive, so an entry's position cannot be worked out from its id. 351, 1409
// and 1501 also stand in FLAGS under the same names; a rename in one list has to be repeated in
// the other if the two are to stay alike.
static_assert(std::size(kServiceObjects) == 5 + 1);

// LIMIT (table id 110), 6 entries.
constexpr ObjectEntry kLimitObjects[] = {
    {551, "Count"}, {552, "Price"}, {553, "Price_all"}, {554, "Purchase"}, {555, "Total"}, {556, "GT"}, {0, nullptr},
};
// The ids run from 551 to 556 without a gap, one for each of the six rows before the terminator.
static_assert(std::size(kLimitObjects) == 6 + 1);

// COMPC (table id 132), 6 entries.
constexpr ObjectEntry kCompcObjects[] = {
    {850, "Use"}, {851, "Type"}, {852, "Baud"}, {853, "Parity"}, {854, "StopBit"}, {855, "ParitBit"}, {0, nullptr},
};
// This is the first of six lists with the same six field names in the same order. Their first ids
// lie 7 apart: 850 here, then 857 COMSC, 864 CREDIT, 871 SCALES, 878 SCALES2 and 885 ECM. Six ids
// are used in each block and the seventh has no entry, for example 856.
static_assert(std::size(kCompcObjects) == 6 + 1);

// COMSC (table id 133), 6 entries.
constexpr ObjectEntry kComscObjects[] = {
    {857, "Use"}, {858, "Type"}, {859, "Baud"}, {860, "Parity"}, {861, "StopBit"}, {862, "ParitBit"}, {0, nullptr},
};
// Each id is the COMPC id plus 7, so Baud is 852 + 7 = 859.
static_assert(std::size(kComscObjects) == 6 + 1);

// CREDIT (table id 135), 6 entries.
constexpr ObjectEntry kCreditObjects[] = {
    {864, "Use"}, {865, "Type"}, {866, "Baud"}, {867, "Parity"}, {868, "StopBit"}, {869, "ParitBit"}, {0, nullptr},
};
// CREDIT takes the block before SCALES although its table id, 135, is the higher one. Object ids
// therefore do not follow the order of table ids, and each list has to be given its own numbers.
static_assert(std::size(kCreditObjects) == 6 + 1);

// SCALES (table id 134), 6 entries.
constexpr ObjectEntry kScalesObjects[] = {
    {871, "Use"}, {872, "Type"}, {873, "Baud"}, {874, "Parity"}, {875, "StopBit"}, {876, "ParitBit"}, {0, nullptr},
};
// The block starts at 850 + 3 * 7 = 871, which puts Parity, the fourth field, at 874.
static_assert(std::size(kScalesObjects) == 6 + 1);

// SCALES2 (table id 165), 6 entries.
constexpr ObjectEntry kScales2Objects[] = {
    {878, "Use"}, {879, "Type"}, {880, "Baud"}, {881, "Parity"}, {882, "StopBit"}, {883, "ParitBit"}, {0, nullptr},
};
// SCALES2 has its own ids, 7 above those of SCALES, so the two can be set independently although
// their field names are identical. Only the table id tells which Baud is meant: 873 under 134, 880
// under 165.
static_assert(std::size(kScales2Objects) == 6 + 1);

// ECM (table id 164), 6 entries.
constexpr ObjectEntry kEcmObjects[] = {
    {885, "Use"}, {886, "Type"}, {887, "Baud"}, {888, "Parity"}, {889, "StopBit"}, {890, "ParitBit"}, {0, nullptr},
};
// The last of the six like-shaped blocks, 850 + 5 * 7 = 885 up to 890.
static_assert(std::size(kEcmObjects) == 6 + 1);

// INLINE (table id 122), 3 entries.
constexpr ObjectEntry kInlineObjects[] = {
    {1100, "Active"}, {1101, "Name"}, {1102, "Address"}, {0, nullptr},
};
// Name is 1101 here and 950 in PRINTER, another case where the list decides what a field name
// refers to.
static_assert(std::size(kInlineObjects) == 3 + 1);

// APPLTEXT (table id 111), 16 entries.
constexpr ObjectEntry kAppltextObjects[] = {
    {1650, "Bill"}, {1651, "Bill_New"}, {1652, "Bill_Number"}, {1653, "Bill_Awayed"}, {1654, "Bill_Away"},
    {1655, "Bill_Storno"}, {1656, "Bill_Hand_in"}, {1657, "RNumber"}, {1658, "Get_RNumber"},
    {1659, "RNumber_Abb"}, {1660, "Subtotal_New"}, {1661, "Subtotal_Old"}, {1662, "Welcome"},
    {1663, "Promo"}, {1664, "Table_Number"}, {1665, "Tables"}, {0, nullptr},
};
// The ids run without a gap from 1650 to 1665, which is 16 rows.
static_assert(std::size(kAppltextObjects) == 16 + 1);

// CLIENT_DESC (table id 114), 6 entries.
constexpr ObjectEntry kClientDescObjects[] = {
    {1700, "Desc1"}, {1701, "Desc2"}, {1702, "Desc3"}, {1703, "Desc4"}, {1704, "Desc5"}, {1705, "Desc6"}, {0, nullptr},
};
// DescN has the id 1699 + N, so Desc6 is 1705. That is the highest object id in these lists and
// well within the uint16_t of ObjectEntry::id.
static_assert(std::size(kClientDescObjects) == 6 + 1);

// PRINTER (table id 147), 12 entries.
constexpr ObjectEntry kPrinterObjects[] = {
    {950, "Name"}, {951, "Use"}, {952, "Port"}, {953, "Device"}, {954, "SLIP"}, {955, "Feeds"},
    {956, "Space"}, {957, "Baud"}, {958, "Parity"}, {959, "StopBit"}, {960, "ParitBit"}, {961, "END_Seq"}, {0, nullptr},
};
// The names from Baud to ParitBit match those of the COMPC family, but here they start at 957 and
// follow seven other fields. Code that relies on a field's position in the COMPC lists cannot be
// reused on this one.
static_assert(std::size(kPrinterObjects) == 12 + 1);

// FLAGS (table id 163), 197 entries.
constexpr ObjectEntry kFlagsObjects[] = {
    {301, "Cashier_Name"}, {351, "ECR_Number"}, {352, "ZeroFiscBillNum"}, {353, "ZeroFiscBillNumTrMode"},
    {354, "CountFiscBillNum"}, {451, "HW_NonFiscChar"}, {452, "HW_BillFont"}, {453, "HW_JournalFont"},
    {454, "HW_BillFontHight"}, {455, "HW_JournalFontHight"}, {456, "FiscCore_HW_6_Reserved"},
    {457, "HW_Head_Resistance"}, {458, "HW_Paper_Type"}, {459, "HW_CharsPerLineMode"},
    {460, "HW_CustDisplayTypeInt"}, {461, "HW_CustDisplayTypeExt"}, {462, "HW_Cutter"},
    {501, "Report_Breaked_Print"}, {502, "Report_Print"}, {503, "Report_DispDecimal"},
    {601, "Fomat_PrintTax"}, {602, "Fomat_Reserved1"}, {603, "Fomat_DecSepType"},
    {604, "Fomat_1000SepPrint"}, {605, "Fomat_1000SepDisp"}, {606, "Fomat_DateTimePrnMode"},
    {607, "Fomat_PrnTime"}, {608, "Fomat_DateMode"}, {609, "Fomat_TaxMode"}, {610, "Fomat_Prn1Amound"},
    {611, "Fomat_Reserved2"}, {612, "Fomat_PrnDupl"}, {613, "Fomat_PrnItemsMode"},
    {614, "Fomat_PrnPLUdesc"}, {615, "Fomat_Print="}, {616, "Fomat_TaxPrnMode"}, {617, "Fomat_PrnBruto"},
    {618, "Fomat_PrnNetto"}, {619, "Fomat_PrnTax"}, {620, "Fomat_EchangeRate"}, {620, "Fomat_ExchangeRate"},
    {621, "ExchangeRateFormat"}, {1250, "TABLE_PLU_ID"}, {1251, "TABLE_PLU_Range"}, {1252, "TABLE_DPT_ID"},
    {1253, "TABLE_DPT_Range"}, {1254, "TABLE_AddDisc_ID"}, {1255, "TABLE_AddDisc_Range"},
    {1256, "TABLE_Pay_ID"}, {1257, "TABLE_Pay_Range"}, {1258, "TABLE_Cashiers_ID"},
    {1259, "TABLE_Cashiers_Range"}, {1260, "TABLE_Tables_ID"}, {1261, "TABLE_Tables_Range"},
    {1262, "TABLE_Customers_ID"}, {1263, "TABLE_Customers_Range"}, {1264, "TABLE_BillItems_ID"},
    {1265, "TABLE_BillItems_Range"}, {1266, "TABLE_Bills_ID"}, {1267, "TABLE_Bills_Range"},
    {1268, "TABLE_GDPT_ID"}, {1269, "TABLE_GDPT_Range"}, {1270, "TABLE_LPLU_ID"},
    {1271, "TABLE_LPLU_Range"}, {1272, "TABLE_Promo_ID"}, {1273, "TABLE_Promo_Range"},
    {1274, "TABLE_Units_ID"}, {1275, "TABLE_Units_Range"}, {1276, "TABLE_DPLU_ID"},
    {1277, "TABLE_DPLU_Range"}, {1278, "TABLE_DLPLU_ID"}, {1279, "TABLE_DLPLU_Range"},
    {1280, "TABLE_Key_ID"}, {1281, "TABLE_Key_Range"}, {1282, "TABLE_AddText_ID"},
    {1283, "TABLE_AddText_Range"}, {1284, "TABLE_Clienttext_ID"}, {1285, "TABLE_Clienttext_Range"},
    {1286, "TABLE_ActPromo_ID"}, {1287, "TABLE_ActPromo_Range"}, {1400, "ProgModeParam_1"},
    {1401, "ProgModeParam_2"}, {1402, "ProgModeParam_3"}, {1403, "ProgModeParam_4"},
    {1404, "ProgModeParam_5"}, {1405, "ProgModeParam_6"}, {1406, "ProgModeParam_7"},
    {1407, "ProgModeParam_8"}, {1408, "ProgModeParam_9"}, {1409, "ECR_ExtPrn_Name"},
    {1409, "ProgModeParam_10"}, {1410, "ProgModeParam_11"}, {1411, "ProgModeParam_12"},
    {1412, "ProgModeParam_13"}, {1412, "JoDoDownloadCfg"}, {1450, "Application_Mode"},
    {1450, "ServiceModeParam_1"}, {1451, "ServiceModeParam_2"}, {1452, "ServiceModeParam_3"},
    {1453, "ServiceModeParam_4"}, {1454, "ServiceModeParam_5"}, {1455, "ServiceModeParam_6"},
    {1456, "ServiceModeParam_7"}, {1457, "ServiceModeParam_8"}, {1458, "ServiceModeParam_9"},
    {1459, "ServiceModeParam_10"}, {1460, "ServiceModeParam_11"}, {1461, "ServiceModeParam_12"},
    {1462, "ServiceModeParam_13"}, {1463, "ServiceModeParam_14"}, {1464, "ServiceModeParam_15"},
    {1465, "ServiceModeParam_16"}, {1466, "ServiceModeParam_17"}, {1467, "ServiceModeParam_18"},
    {1468, "ServiceModeParam_19"}, {1469, "ServiceModeParam_20"}, {1470, "ServiceModeParam_21"},
    {1471, "ServiceModeParam_22"}, {1472, "ServiceModeParam_23"}, {1473, "ServiceModeParam_24"},
    {1474, "ServiceModeParam_25"}, {1475, "ServiceModeParam_26"}, {1500, "Journal_LineLength"},
    {1501, "Journal_Memory_Warning"}, {1502, "Journal_StorageReceipt"}, {1503, "Journal_StorageTxtJournal"},
    {1504, "Journal_StorageTrMode"}, {1505, "Journal_StorageBills"}, {1506, "Journal_StorageRA"},
    {1507, "Journal_StoragePO"}, {1508, "Journal_StorageDaylyZ"}, {1509, "Journal_StorageMonthlyZ"},
    {1510, "Journal_StorageYearlyZ"}, {1511, "Journal_StrBillItems"}, {1512, "Journal_StrBillPay"},
    {1513, "Journal_StorageBillTax"}, {1514, "Journal_StorageBillCst"}, {1515, "Journal_StrBillFin"},
    {1516, "Journal_StrBillItems_1"}, {1517, "Journal_StrBillItems_2"}, {1518, "Journal_StrBillItems_3"},
    {1519, "Journal_StrBillItems_4"}, {1520, "Journal_StrBillItems_5"}, {1521, "Journal_StrBillItems_6"},
    {1522, "Journal_StrBillItems_7"}, {1523, "Journal_StrBillItems_8"}, {1524, "Journal_StrBillItems_9"},
    {1525, "Journal_StrBillItems_10"}, {1526, "Journal_StrBillItems_11"}, {1527, "Journal_StrBillItems_12"},
    {1528, "Journal_StrBillPay_1"}, {1529, "Journal_StrBillPay_2"}, {1530, "Journal_StrBillPay_3"},
    {1531, "Journal_StrBillPay_4"}, {1532, "Journal_StrBillPay_5"}, {1533, "Journal_StrBillTax_1"},
    {1534, "Journal_StrBillTax_2"}, {1535, "Journal_StrBillTax_3"}, {1536, "Journal_StrBillTax_4"},
    {1537, "Journal_StrBillTax_5"}, {1538, "Journal_StrBillCust_1"}, {1539, "Journal_StrBillCust_2"},
    {1540, "Journal_StrBillCust_3"}, {1541, "Journal_StrBillCust_4"}, {1542, "Journal_StrBillFin_1"},
    {1543, "Journal_StrBillFin_2"}, {1544, "Journal_StrBillFin_3"}, {1545, "Journal_StrBillFin_4"},
    {1546, "Journal_StrBillFin_5"}, {1547, "Journal_StrBillFin_6"}, {1548, "Journal_StrBillFin_7"},
    {1549, "Journal_StrBillFin_8"}, {1550, "Journal_StrBillFin_9"}, {1551, "Journal_StrBillFin_10"},
    {1552, "Journal_StrBillFin_11"}, {1553, "Journal_StrBillFin_12"}, {1554, "Journal_StrBillFin_13"},
    {1600, "Log_StoreLog"}, {1601, "Log_StoreLog_1"}, {1602, "Log_StoreLog_2"}, {1603, "Log_StoreLog_3"},
    {1604, "Log_StoreLog_4"}, {1605, "Log_StoreLog_5"}, {1606, "Log_StoreLog_6"}, {1607, "Log_StoreLog_7"},
    {1608, "Log_StoreLog_8"}, {1609, "Log_StoreLog_9"}, {1610, "Log_StoreLog_10"},
    {1611, "Log_StoreLog_11"}, {1612, "Log_StoreLog_12"}, {1613, "Log_StoreLog_13"},
    {1614, "Log_StoreLog_14"}, {1615, "Log_StoreLog_15"}, {1616, "Log_StoreLog_16"},
    {1617, "Log_StoreLog_17"}, {1618, "Log_StoreLog_18"}, {1619, "Log_StoreLog_19"}, {0, nullptr},
};
// The count is of rows, not of distinct ids. Four ids appear twice under different names: 620,
// 1409, 1412 and 1450, so 197 rows cover 193 ids. A name leads to one id, but an id can lead to
// two names, and a search by id that stops at the first match finds ECR_ExtPrn_Name for 1409 and
// not ProgModeParam_10. Numbered names follow their ids: ProgModeParam_N is 1399 + N and
// ServiceModeParam_N is 1449 + N.
static_assert(std::size(kFlagsObjects) == 197 + 1);

// RECEIPT_SET (table id 200), 76 entries.
constexpr ObjectEntry kReceiptSetObjects[] = {
    {1500, "LineLength"}, {1501, "WarningLimit"}, {1501, "Journal_Memory_Warning"},
    {1502, "StorageReceipt"}, {1503, "StorageJournal"}, {1504, "StorageTrMode"}, {1505, "StorageBills"},
    {1506, "StorageRA"}, {1507, "StoragePO"}, {1508, "StorageDaylyZ"}, {1509, "StorageMonthlyZ"},
    {1510, "StorageYearlyZ"}, {1511, "StorageBillItems"}, {1512, "StorageBillPay"},
    {1513, "StorageBillTax"}, {1514, "StorageBillCst"}, {1515, "StorageBillFin"},
    {1516, "StorageBillItems_1"}, {1517, "StorageBillItems_2"}, {1518, "StorageBillItems_3"},
    {1519, "StorageBillItems_4"}, {1520, "StorageBillItems_5"}, {1521, "StorageBillItems_6"},
    {1522, "StorageBillItems_7"}, {1523, "StorageBillItems_8"}, {1524, "StorageBillItems_9"},
    {1525, "StorageBillItems_10"}, {1526, "StorageBillItems_11"}, {1527, "StorageBillItems_12"},
    {1528, "StorageBillPay_1"}, {1529, "StorageBillPay_2"}, {1530, "StorageBillPay_3"},
    {1531, "StorageBillPay_4"}, {1532, "StorageBillPay_5"}, {1533, "StorageBillTax_1"},
    {1534, "StorageBillTax_2"}, {1535, "StorageBillTax_3"}, {1536, "StorageBillTax_4"},
    {1537, "StorageBillTax_5"}, {1538, "StorageBillCust_1"}, {1539, "StorageBillCust_2"},
    {1540, "StorageBillCust_3"}, {1541, "StorageBillCust_4"}, {1542, "StorageBillFin_1"},
    {1543, "StorageBillFin_2"}, {1544, "StorageBillFin_3"}, {1545, "StorageBillFin_4"},
    {1546, "StorageBillFin_5"}, {1547, "StorageBillFin_6"}, {1548, "StorageBillFin_7"},
    {1549, "StorageBillFin_8"}, {1550, "StorageBillFin_9"}, {1551, "StorageBillFin_10"},
    {1552, "StorageBillFin_11"}, {1553, "StorageBillFin_12"}, {1554, "StorageBillFin_13"},
    {1600, "StorageLog"}, {1601, "StorageLog_1"}, {1602, "StorageLog_2"}, {1603, "StorageLog_3"},
    {1604, "StorageLog_4"}, {1605, "StorageLog_5"}, {1606, "StorageLog_6"}, {1607, "StorageLog_7"},
    {1608, "StorageLog_8"}, {1609, "StorageLog_9"}, {1610, "StorageLog_10"}, {1611, "StorageLog_11"},
    {1612, "StorageLog_12"}, {1613, "StorageLog_13"}, {1614, "StorageLog_14"}, {1615, "StorageLog_15"},
    {1616, "StorageLog_16"}, {1617, "StorageLog_17"}, {1618, "StorageLog_18"}, {1619, "StorageLog_19"}, {0, nullptr},
};
// These are the FLAGS ids 1500 to 1554 and 1600 to 1619 again, mostly under other names: 1502 is
// StorageReceipt here and Journal_StorageReceipt there. 1501 has two rows, WarningLimit and
// Journal_Memory_Warning, the second being the name FLAGS and SERVICE use. That makes 55 + 20 ids
// and one repeat, 76 rows.
static_assert(std::size(kReceiptSetObjects) == 76 + 1);

// TAX (table id 3), 5 entries.
constexpr ObjectEntry kTaxObjects[] = {
    {0, "TAX_ID"}, {151, "tValue"}, {152, "Type_TAX"}, {153, "Calc"}, {154, "Type"}, {0, nullptr},
};
// TAX_ID has id 0 just like the terminator, so only the null name marks the end. A loop that
// stopped at id 0 would take this list for empty, whereas ObjectEntries counts five entries,
// TAX_ID to Type.
static_assert(std::size(kTaxObjects) == 5 + 1);

using S = SessionStep;

// Columns are id, receive step and argument, send step and argument, flags. The argument's meaning
// depends on its step, and for DeviceTable it is a number separate from the table id: UNITS is id
// 5 but device table 12, PAY is id 105 but device table 3. A one-way table still has a row, with
// Unsupported on the other side. Some rows differ in nothing but the id, such as JOURNAL and
// RECEIPT, so whoever acts on a row needs the id as well as the step. Flags are single bits and
// can be combined with |. Ids ascend for the reader; the lookup does not need it.
constexpr SessionDispatch kDispatch[] = {
    {0, S::DeviceTable, 0, S::DeviceTable, 0, 0},                 // PLU
    {1, S::DeviceTable, 1, S::DeviceTable, 1, 0},                 // DPT
    {2, S::DeviceTable, 2, S::DeviceTable, 2, kInvertAddOnType},  // ADDON
    {3, S::Tax, 0, S::Tax, 0, 0},                                 // TAX
    {4, S::DeviceTable, 4, S::DeviceTable, 4, 0},                 // CASHIER
    {5, S::DeviceTable, 12, S::DeviceTable, 12, 0},               // UNITS
    {6, S::Objects, 0, S::Objects, 0, 0},                         // LOGO
    {10, S::Report, 0, S::Unsupported, 0, 0},                     // DAILY
    {11, S::Report, 1, S::Unsupported, 0, kRefuseFiscalReceive},  // MONTHLY
    {12, S::GrandTotals, 0, S::Unsupported, 0, 0},                // GT
    {20, S::Unsupported, 0, S::PluReportClear, 0, 0},             // PLU_CLR
    {21, S::Unsupported, 0, S::PeriodClear, 0, 0},                // DAILY_CLR
    {22, S::Unsupported, 0, S::PeriodClear, 1, 0},                // MONTHLY_CLR
    {100, S::Currency, 0, S::Currency, 0, 0},                     // CURRENCY
    {101, S::Objects, 0, S::Objects, 0, kRefuseFiscalSend},       // FUNCTEXT
    {102, S::Objects, 0, S::Objects, 0, 0},                       // SERVICE
    {103, S::Logo, 0, S::Logo, 0, 0},                             // GRLOGO
    {104, S::Logo, 0, S::Logo, 0, 0},                             // GRLOGOD
    {105, S::DeviceTable, 3, S::DeviceTable, 3, 0},               // PAY
    {106, S::DeviceTable, 5, S::Unsupported, 0, 0},               // TABLE
    {107, S::DeviceTable, 6, S::DeviceTable, 6, 0},               // CLIENT
    {108, S::DeviceTable, 9, S::DeviceTable, 9, 0},               // GDPT
    {109, S::DeviceTable, 10, S::DeviceTable, 10, 0},             // LPLU
    {110, S::Objects, 0, S::Objects, 0, 0},                       // LIMIT
    {111, S::Objects, 0, S::Objects, 0, 0},                       // APPLTEXT
    {112, S::Objects, 0, S::Objects, 0, 0},                       // IDENT
    {113, S::DeviceTable, 15, S::DeviceTable, 15, 0},             // KEY
    {114, S::Objects, 0, S::Objects, 0, 0},                       // CLIENT_DESC
    {115, S::DeviceTable, 17, S::DeviceTable, 17, 0},             // CLIENT_TXT
    {116, S::DeviceTable, 22, S::DeviceTable, 22, 0},             // HAPPY_HOUR
    {118, S::DeviceTable, 25, S::Unsupported, 0, 0},              // HOURLY
    {119, S::Unsupported, 0, S::StockAddition, 0, 0},             // PLU_ADD
    {120, S::DeviceTable, 27, S::Unsupported, 0, 0},              // TIMES
    {122, S::Objects, 0, S::Objects, 0, 0},                       // INLINE
    {124, S::MemoryImage, 0, S::Unsupported, 0, 0},               // RAM
    {126, S::Objects, 0, S::Objects, 0, 0},                       // INFO
    {129, S::DateTime, 0, S::DateTime, 0, 0},                     // DTIME
    {130, S::Rounding, 0, S::Rounding, 0, 0},                     // ROUND
    {131, S::Print, 0, S::Print, 0, 0},                           // PRINT
    {132, S::Objects, 0, S::Objects, 0, 0},                       // COMPC
    {133, S::Objects, 0, S::Objects, 0, 0},                       // COMSC
    {134, S::Objects, 0, S::Objects, 0, 0},                       // SCALES
    {135, S::Objects, 0, S::Objects, 0, 0},                       // CREDIT
    {140, S::DeviceTable, 13, S::DeviceTable, 13, 0},             // DPLU
    {141, S::DeviceTable, 14, S::DeviceTable, 14, 0},             // DLPLU
    {142, S::DeviceTable, 16, S::DeviceTable, 16, 0},             // ADDTEXT
    {145, S::DeviceTable, 24, S::Unsupported, 0, 0},              // PAY_CASH
    {147, S::Printers, 0, S::Printers, 0, 0},                     // PRINTER
    {154, S::DeviceTable, 11, S::DeviceTable, 11, 0},             // PROMO
    {163, S::Objects, 0, S::Objects, 0, 0},                       // FLAGS
    {164, S::Objects, 0, S::Objects, 0, 0},                       // ECM
    {165, S::Objects, 0, S::Objects, 0, 0},                       // SCALES2
    {167, S::Unsupported, 0, S::Lock, 0, 0},                      // LOCK
    {168, S::Unsupported, 0, S::Unlock, 0, 0},                    // UNLOCK
    {169, S::Report, 2, S::Unsupported, 0, kRefuseFiscalReceive}, // YEARLY
    {200, S::Objects, 0, S::Objects, 0, kRefuseFiscalNotCzech},   // RECEIPT_SET
    {202, S::Journal, 0, S::Unsupported, 0, 0},                   // JOURNAL
    {203, S::Journal, 0, S::Unsupported, 0, 0},                   // RECEIPT
    {204, S::Unsupported, 0, S::JournalClear, 1, 0},              // JOURNAL_CLR
    {205, S::Unsupported, 0, S::JournalClear, 0, 0},              // RECEIPT_CLR
    {209, S::Unsupported, 0, S::ReportByName, 0, 0},              // REPORTS
};
// No + 1 here, because the table has no terminator: its length travels in the span or comes from
// the array itself. Adding or removing a table means changing this number too. The last id, 209,
// equals kHighestSessionTable, so a row with a higher id needs that constant raised as well.
static_assert(std::size(kDispatch) == 61);

// Ties a table id to its list. The arrays have different lengths and are stored as plain pointers,
// which drops the size; this is why each list has to carry its own end mark.
struct ListOfTable {
    int32_t id;
    const ObjectEntry* list;
};
// Each id whose dispatch row uses Objects needs an entry here, or ObjectListOf returns null for
// it. TAX and PRINTER are listed too, although their steps are Tax and Printers. 126 and 163 point
// to the same array, so a change to kFlagsObjects affects both tables. The order of rows is free
// as long as no id occurs twice.
constexpr ListOfTable kLists[] = {
    {6, kLogoObjects},        {101, kFunctextObjects}, {102, kServiceObjects},    {110, kLimitObjects},
    {111, kAppltextObjects},  {112, kIdentObjects},    {114, kClientDescObjects}, {122, kInlineObjects},
    {126, kFlagsObjects},     {132, kCompcObjects},    {133, kComscObjects},      {134, kScalesObjects},
    {135, kCreditObjects},    {147, kPrinterObjects},  {163, kFlagsObjects},      {164, kEcmObjects},
    {165, kScales2Objects},   {200, kReceiptSetObjects}, {3, kTaxObjects},
};

}  // namespace

// Walks kLists from the front and returns the list of the first row with this id. The result has
// no length, so pass it to ObjectEntries or read up to the null name.
const ObjectEntry* ObjectListOf(int32_t tableId) {
    // A linear search is enough for 19 rows and lets TAX stand last, out of numeric order. With a
    // duplicate id the later row would never be reached.
    for (const auto& row : kLists)
        if (row.id == tableId) return row.list;
    // Null covers two cases alike: a known table without settings objects, such as PLU with id 0,
    // and an id that is not in the catalogue. FindSessionDispatch tells them apart.
    return nullptr;
}

// Measures the list on each call, in time proportional to its length. The span refers to the
// caller's array and copies nothing. The list must end with a nameless entry, as that is the only
// stop condition.
std::span<const ObjectEntry> ObjectEntries(const ObjectEntry* list) {
    // Lets the result of ObjectListOf be passed straight in: for id 0 it is null, and the caller
    // gets an empty span to loop over without a check of its own.
    if (!list) return {};
    // Counts up to the first null name and ignores the id. A list with nothing but its terminator
    // gives 0.
    size_t n = 0;
    while (list[n].name) ++n;
    // The terminator stays outside the span: LOGO has 17 array elements, n ends at 16, and the
    // last entry seen is Print_Down.
    return {list, n};
}

// Gives the same pointer as ObjectListOf(3), without the search and with no null case to handle.
// The first entry is the index field with id 0, so a caller has to treat it apart from the objects
// 151 to 154.
const ObjectEntry* TaxObjects() { return kTaxObjects; }
// The same array that ObjectListOf(147) finds. Unlike the tax list it has no entry with id 0
// before the end; it starts directly with Name, 950.
const ObjectEntry* PrinterObjects() { return kPrinterObjects; }

// The array converts to a span of all 61 rows, one-way tables included, so a caller that lists
// what can be sent has to skip rows whose send step is Unsupported.
std::span<const SessionDispatch> SessionDispatchTable() { return kDispatch; }

// Finds the row for a table id in either direction; the caller then picks receive or send. A row
// does not mean that both work: 106 gives DeviceTable 5 for a receive and Unsupported for a send.
// The flags have to be examined as well, since they can refuse a direction whose step is set, as
// for MONTHLY.
const SessionDispatch* FindSessionDispatch(int32_t tableId) {
    // The row must be bound by reference, because its address is returned. With a copy, the
    // pointer would refer to a loop variable that is gone after the return.
    for (const auto& row : kDispatch)
        if (row.id == tableId) return &row;
    // Ids in the gaps, such as 7 or 117, end here just like negative ids or ids above 209. Callers
    // must check for null before reading a step; being at most kHighestSessionTable does not prove
    // that a row exists.
    return nullptr;
}

}  // namespace ecr
