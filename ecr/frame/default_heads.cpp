/*
 * Constant tables of column names: one zero-terminated character array per list, with the names
 * separated by semicolons. No code runs here; the arrays are fixed at compile time, so they can be
 * read during start-up in any order. The digit that ends an array's name tells apart variants of a
 * list that differ in columns, in column order or only in letter case. A variant is a separate
 * literal, so a column added to one does not appear in its siblings. The explicit extern is needed
 * because a const object at namespace scope otherwise has internal linkage and could not be
 * reached from other source files.
 */
#include "ecr/frame/default_heads.h"

namespace ecr {
namespace heads {

// Lists that are equal for several tables or families are kept once.
extern const char kPlu1[] =
    "PLU_id;Barcode;Name;Desc;Sole;Print_Stock;Neg;Frac;Unit_id;DPT_id;Sale;Halo;TAX_id;"
    "LPLU1;Price;Stock;Number;Amount";
// Adjacent literals are joined with nothing in between, so a piece that is continued must end with
// its own semicolon. Here "Refund;" followed by "Pack" gives two names; without the semicolon they
// would become the single name RefundPack. This variant also ends with Amount;Number, while kPlu1
// and kPlu4 end with Number;Amount, so a position taken from one list is wrong for another.
extern const char kPlu2[] =
    "PLU_id;Barcode;Name;Price;Price2;Stock;Promo_id;DPT_id;TAX_id;Unit_id;Sale;Refund;"
    "Pack;RegPrice;Print_Stock;Frac;Neg;Scale;Message;Ext_Print;HappyHour1;HappyHour2;"
    "HappyHour3;HappyHour4;Discount;IsInLPLU;IsInDLTXT;Amount;Number";
// Dpt_id and Tax_id are spelled DPT_id and TAX_id in the two lists above. Field names are compared
// without regard to case, so these match; an exact comparison would treat them as different
// columns.
extern const char kPlu4[] =
    "PLU_id;Name;Price;Unit_id;Dpt_id;Tax_id;Link;Desc;Neg;Sole;Frac;Pack;CustDisc;Valid;"
    "Sale;Halo;Stock;LPLU1;LPLU2;LPLU3;LPLU4;Number;Amount";
extern const char kDpt1[] =
    "DPT_id;Name;TAX_id;Sole;Sale;Neg;Halo;Price;DNumber;DAmount;PNumber;PAmount";
// After the three leading columns come four groups of three, DNumber;DAmount;DAmountNeg and the
// same with the prefixes P, DT and PT, which makes 15 columns. A new total has to be added to all
// four groups to keep that pattern.
extern const char kDpt2[] =
    "DPT_id;Join_Dpt_Id;Name;DNumber;DAmount;DAmountNeg;PNumber;PAmount;PAmountNeg;"
    "DTNumber;DTAmount;DTAmountNeg;PTNumber;PTAmount;PTAmountNeg";
extern const char kDpt4[] =
    "DPT_id;Name;Valid;DNumber;DAmount;PNumber;PAmount";
extern const char kAddon1[] =
    "Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit";
// Price-like totals come last here as they do in kAddon4: DNumber, DAmount, PNumber, PAmount.
// kAddon1 has the definition columns only, so code that expects totals must not assume them for
// that variant.
extern const char kAddon2[] =
    "Add_on_id;Name;Limit;Disc_Add_on;Type_Add_on;Sole;Subtotal;Value;DNumber;DAmount;"
    "PNumber;PAmount";
extern const char kAddon4[] =
    "Add_on_id;Name;Value;Type_Add_on;Valid;DNumber;DAmount;PNumber;PAmount";
extern const char kTax1[] =
    "TAX_id;Name;TValue;DAmount;DTAX;PAmount;PTAX";
// Carries no totals, unlike kTax1 and kTax4, which both end with DAmount;DTAX;PAmount;PTAX.
extern const char kTax2[] =
    "TAX_ID;tValue;Type_TAX;Calc;Type";
extern const char kTax4[] =
    "TAX_id;tValue;Type_Tax;Valid;DAmount;DTAX;PAmount;PTAX";
// There is no Cashier_id in this variant or in kCashier4; both begin with Name. Only kCashier2
// begins with an id.
extern const char kCashier1[] =
    "Name;DNumber;DAmount;PNumber;PAmount";
// The totals come as a D block followed by a P block, but the two are not in the same order: the D
// block has Addon before Disc, the P block has Disc before Addon. The P column therefore cannot be
// found by adding a fixed offset to the D column. Drw1 and Drw2 have a number but no amount, which
// also breaks the pairing of number and amount at the end of the blocks.
extern const char kCashier2[] =
    "Cashier_id;Name;Password;Password_RF;Rights_r;Rights_x;Rights_z;Rights_p;Rights_t;"
    "Rights_st_item;Rights_st_st;Rights_Refund;Rights_repair;Rights_Discount;"
    "Rights_addon;Rights_VIP;Rights_ra;Rights_po;Rights_Drawer1;Rights_Drawer2;"
    "RightsB_Open;RightsB_close;Rights_iPrice;Rights_2Price;RightsB_move;RightsB_div;"
    "Rights_StockOut;Rights_Client;Rights_dupl;Rights_iPLU;Rights_Client_n;DNumber;"
    "DAmount;Payment_DNumber;Payment_DAmount;Void_DNumber;Void_DAmount;Clear_DNumber;"
    "Clear_DAmount;Subt_Void_DNumber;Subt_Void_DAmount;Subt_Clear_DNumber;"
    "Subt_Clear_DAmount;Refund_DNumber;Refund_DAmount;Corr_DNumber;Corr_DAmount;"
    "Addon_DNumber;Addon_DAmount;Disc_DNumber;Disc_DAmount;VIP_DNumber;VIP_DAmount;"
    "Pack_DNumber;Pack_DAmount;Ref_Pack_DNumber;Ref_Pack_DAmount;Drw1_DNumber;"
    "Drw2_DNumber;PNumber;PAmount;Payment_PNumber;Payment_PAmount;Void_PNumber;"
    "Void_PAmount;Clear_PNumber;Clear_PAmount;Subt_Void_PNumber;Subt_Void_PAmount;"
    "Subt_Clear_PNumber;Subt_Clear_PAmount;Refund_PNumber;Refund_PAmount;Corr_PNumber;"
    "Corr_PAmount;Disc_PNumber;Disc_PAmount;Addon_PNumber;Addon_PAmount;VIP_PNumber;"
    "VIP_PAmount;Pack_PNumber;Pack_PAmount;Ref_Pack_PNumber;Ref_Pack_PAmount;"
    "Drw1_PNumber;Drw2_PNumber";
// The rights begin in the order p, r, z, x, t, where kCashier2 has r, x, z, p, t. Values lined up
// by position for one list would give a cashier the wrong rights under the other, so the name has
// to decide.
extern const char kCashier4[] =
    "Name;Login;Password;Drawer;Rights_p;Rights_r;Rights_z;Rights_x;Rights_t;"
    "Rights_st_item;Rights_st_st;Rights_Refund;Rights_disadd;Rights_ra;Rights_po;"
    "Rights_StockOut;Valid;DNumber;DAmount;PNumber;PAmount";
// The same two columns as kUnits2 in the opposite order: "Name;Unit_id" here, "Unit_id;Name"
// there. The array takes its size from the text, so sizeof gives 13 here, 12 characters and the
// terminating zero.
extern const char kUnits1[] =
    "Name;Unit_id";
extern const char kUnits2[] =
    "Unit_id;Name";
extern const char kUnits4[] =
    "Name;Unit_id;Valid";
// The line count UpLines follows the six lines, as in kLogo2. kLogo4 puts UpLines and DownLines in
// front of their lines instead.
extern const char kLogo1[] =
    "UP1;UP2;UP3;UP4;UP5;UP6;UpLines";
extern const char kLogo2[] =
    "Up1;Up2;Up3;Up4;Up5;Up6;UpLines;Down1;Down2;Down3;Down4;Down5;Down6;DownLines;"
    "Print_Up;Print_Down";
// Ten upper and five lower lines, against six and six in kLogo2. A loop over the numbered names
// needs its limit from the variant in use.
extern const char kLogo4[] =
    "UpLines;UP1;UP2;UP3;UP4;UP5;UP6;UP7;UP8;UP9;UP10;DownLines;DOWN1;DOWN2;DOWN3;DOWN4;"
    "DOWN5";
// An amount comes before its count, and the Euro pair follows:
// Cash;Num_Cash;Euro_Cash;Euro_Num_Cash. Credit has no Euro pair, so the groups do not all have
// four columns. The hyphen in Add-on belongs to the name; only the semicolon separates.
extern const char kDaily1[] =
    "GT1;GT2;GT3;Num_Purchase;rVoid;num_Void;Void_ms;Num_void_ms;Refund;Num_Refund;"
    "RA_Cash;Num_RA_Cash;Euro_RA_cash;Euro_Num_RA_Cash;PO_cash;Num_PO_cash;Euro_PO_cash;"
    "Euro_Num_PO_cash;RA_check;Num_RA_check;Euro_RA_check;Euro_Num_RA_check;PO_check;"
    "Num_PO_check;Euro_PO_check;Euro_Num_PO_check;Discount;Num_Discount;Add-on;"
    "Num_Add-on;Cash;Num_Cash;Euro_Cash;Euro_Num_Cash;Check;Num_Check;Euro_Check;"
    "Euro_Num_Check;Credit;Num_Credit;Cash_drawer;Euro_Cash_drawer;Check_drawer;"
    "Euro_Check_drawer;Credit_drawer;Pack;Pack_Num;Pack_ref;Pack_ref_Num;Pack_void;"
    "Pack_void_Num;Num_Bill;Num_Bill_Fiscal;Num_TAX_Change";
// Counts come before amounts, the reverse of kDaily1: Num_Cash;Cash;Euro_Num_Cash;Euro_Cash.
// Brutto, Netto and TAX each run from 0 to 6, which gives 21 consecutive columns, and the plain
// Brutto after them is a column of its own.
extern const char kDaily2[] =
    "GT1;GT2;GT3;Num_Total;Num_Period;Num_MReset;Num_Bill_Fiscal;Num_Bill;Brutto0;"
    "Brutto1;Brutto2;Brutto3;Brutto4;Brutto5;Brutto6;Netto0;Netto1;Netto2;Netto3;Netto4;"
    "Netto5;Netto6;TAX0;TAX1;TAX2;TAX3;TAX4;TAX5;TAX6;Brutto;Difference;Num_Purchase;"
    "Num_Void;RVoid;Num_Refund;Refund;Num_Add-on;Add-on;Num_Discount;Discount;Pack_Num;"
    "Pack;Pack_Ref_Num;Pack_Ref;Refund_Bill_All;Num_Refund_Bill;Refund_Bill;"
    "Num_Annul_Bill;Annul_Bill;Num_Cash;Cash;Euro_Num_Cash;Euro_Cash;Num_Check;Check;"
    "Euro_Num_Check;Euro_Check;Num_Credit;Credit;Euro_Num_Credit;Euro_Credit;"
    "Num_Cust_Credit;Cust_Credit;Euro_Num_Cust_Credit;Euro_Cust_Credit;Other_Num_CashX;"
    "Other_CashX;Cash_Drawer;Euro_Cash_Drawer;Cash_DrawerX;Check_Drawer;"
    "Euro_Check_Drawer;Credit_Drawer;Euro_Credit_Drawer;Num_RA_Cash;RA_Cash;"
    "Euro_Num_RA_Cash;Euro_RA_Cash;Num_RA_Check;RA_Check;Euro_Num_RA_Check;Euro_RA_Check;"
    "Num_RA_Credit;RA_Credit;Euro_Num_RA_Credit;Euro_RA_Credit;Num_PO_Cash;PO_Cash;"
    "Euro_Num_PO_Cash;Euro_PO_Cash;Num_PO_Check;PO_Check;Euro_Num_PO_Check;Euro_PO_Check;"
    "Num_PO_Credit;PO_Credit;Euro_Num_PO_Credit;Euro_PO_Credit;ZDate;ZTime";
// Mostly amounts first and the matching Num_ columns later, rather than in pairs; the Pack columns
// are the exception, with each count directly after its amount. There are no Euro columns in this
// variant.
extern const char kDaily4[] =
    "GT1;GT2;GT3;NETTO;TAX;Refund;RVoid;Void_MS;Cash;Credit;Check;RA_Cash;RA_Check;"
    "PO_Cash;PO_Check;Cash_Drawer;Check_Drawer;Num_Refund;Num_Void;Num_Void_MS;Num_Cash;"
    "Num_Credit;Num_Check;Num_RA_Cash;Num_RA_Check;Num_PO_Cash;Num_PO_Check;Brutto;Pack;"
    "Pack_Num;Pack_Ref;Pack_Ref_Num;Discount;Add-on;Num_Discount;Num_Add-on;Num_Total;"
    "Num_Purchase;StockOut;Num_StockOut";
// The first 36 names, up to Num_Add-on, are those of kDaily4 in the same order, apart from letter
// case (Netto for NETTO, Void_ms for Void_MS). Then this list has Num_Period alone, where kDaily4
// goes on with Num_Total, Num_Purchase, StockOut and Num_StockOut. A change to the common part has
// to be made in both.
extern const char kMonthly4[] =
    "GT1;GT2;GT3;Netto;TAX;Refund;RVoid;Void_ms;Cash;Credit;Check;RA_Cash;RA_Check;"
    "PO_Cash;PO_Check;Cash_Drawer;Check_Drawer;Num_Refund;Num_Void;Num_Void_MS;Num_Cash;"
    "Num_Credit;Num_Check;Num_RA_Cash;Num_RA_Check;Num_PO_Cash;Num_PO_Check;Brutto;Pack;"
    "Pack_Num;Pack_Ref;Pack_Ref_Num;Discount;Add-on;Num_Discount;Num_Add-on;Num_Period";
// The same three names open kDaily1, kDaily2, kDaily4 and kMonthly4.
extern const char kGt1[] =
    "GT1;GT2;GT3";
// A list of one column contains no separator, so a reader has to accept the end of the text as the
// end of a name. The same holds for kGrlogo4, kLock2 and kJournal1.
extern const char kPluClr1[] =
    "Print";
extern const char kCurrency1[] =
    "Base;Value;Value_2";
extern const char kCurrency2[] =
    "Base;Name;Value;Value_2;Place;Round;Type;LOC;Neg;TAX_System";
// Counts precede amounts, as in Num_RA_Cash;RA_Cash, but the two drawer columns at the end have no
// count. Base is the fifth column here and the first in the other two currency lists.
extern const char kCurrency4[] =
    "Name;Curr_id;Value;Value_2;Base;Valid;Place;Round;Type;Num_RA_Cash;RA_Cash;"
    "Num_PO_Cash;PO_Cash;Num_RA_Check;RA_Check;Num_PO_Check;PO_Check;Num_Cash;Cash;"
    "Num_Check;Check;Num_Credit;Credit;Cash_Drawer;Check_Drawer";
extern const char kFunctext1[] =
    "Cash;Check;Credit;Change;Refund;Void;RA;PO;Total;RNumber";
extern const char kFunctext2[] =
    "Cash;Check;Credit;Change;Change_It;Pay_Off;Total;Subtotal;Subtotal_Void;"
    "Receipt_Void;Void;Refund;RA;PO;Repair;Pack;Pack_Refund;Invoice;Duplicate;VIP;"
    "Client_Credit;Pack_Abb;Invalid;Interrupt_Print;Interrupt_Purchase;Interrupt_Report";
extern const char kFunctext4[] =
    "RNumber;Cash;Check;Credit;Change;RA;Void;Refund;Subtotal;Total;PO;Custom";
// The numbers after Sys are not continuous: 11 to 16, 21 to 26, 31, 41 to 44, 51 to 56 and 61 to
// 65, 28 names in all. They cannot be generated by a plain count from the first to the last.
// ECR_Time comes before ECR_Date here; kService2 has the date first.
extern const char kService1[] =
    "Sys11;Sys12;Sys13;Sys14;Sys15;Sys16;Sys21;Sys22;Sys23;Sys24;Sys25;Sys26;Sys31;Sys41;"
    "Sys42;Sys43;Sys44;Sys51;Sys52;Sys53;Sys54;Sys55;Sys56;Sys61;Sys62;Sys63;Sys64;Sys65;"
    "ReceiptNumber;ECR_Number;RateAdd;MaxRateAdd;RateDisc;MaxRateDisc;ECR_Time;ECR_Date";
extern const char kService2[] =
    "ECR_Number;ECR_Date;ECR_Time;ECR_ExtPrn_Name;Journal_Memory_Warning";
extern const char kService4[] =
    "UseTCPIP;IPAdress;IPPort;TCPIPDownload;ACKRepeat;TimeTerminal;PrintJournal;"
    "GraphMode;PLUSize;Scale_Type;Display_Type;CheckPCData;ReceiptNumber;HyperTerminal;"
    "PayTerm_Type;Contract_id;AcceptAll";
extern const char kGrlogo4[] =
    "Name";
// The totals are two blocks of eight in the same order, first D and then P: RA, PO, the plain
// pair, then the two drawer amounts. RA_DNumber and RA_PNumber are thus eight columns apart, and
// so are the other pairs. Value_2 stands before Value, the opposite of the currency lists.
extern const char kPay2[] =
    "Payment_id;Name;Name_Curr;Value_2;Value;Round;Print_Round;Round_Type;Set_Value;"
    "Open_Drawer;DOC_Number;Type;HALO;Text;Use_Terminal;Main;ABB;RA_DNumber;RA_DAmount;"
    "PO_DNumber;PO_DAmount;DNumber;DAmount;Drawer1_DAmount;Drawer2_DAmount;RA_PNumber;"
    "RA_PAmount;PO_PNumber;PO_PAmount;PNumber;PAmount;Drawer1_PAmount;Drawer2_PAmount";
extern const char kTable2[] =
    "Table_id;DNumber;DAmount;PNumber;PAmount";
// Several names are the beginning of others, such as Disc, Discount and Disc_Extern, or Credit and
// Credit_Limit. They can only be told apart by comparing whole names, not by a prefix.
extern const char kClient2[] =
    "Client_id;Name;Discount;Credit;Disc;Disc_Extern;Credit_Print;Credit_Limit;"
    "Credit_Value;Number;Amount";
extern const char kClient4[] =
    "Barcode;Descript;Number;Amount;Disc_id;Cust_Disc;Disc_Type;Disc_Value";
extern const char kGdpt2[] =
    "DPT_GRP_ID;Name";
extern const char kLplu1[] =
    "PLU_ID;LPLU1";
// The first column is LPLU_ID, with PLU_ID second; kLplu1 and kLplu4 begin with the PLU id. This
// variant has six LPLU columns, kLplu4 has four and kLplu1 has one.
extern const char kLplu2[] =
    "LPLU_ID;PLU_ID;LPLU1;LPLU2;LPLU3;LPLU4;LPLU5;LPLU6";
extern const char kLplu4[] =
    "PLU_id;LPLU1;LPLU2;LPLU3;LPLU4";
extern const char kLimit2[] =
    "Count;Price;Price_all;Purchase;Total;GT";
extern const char kAppltext2[] =
    "Bill;Bill_New;Bill_Number;Bill_Awayed;Bill_Away;Bill_Storno;Bill_Hand_in;RNumber;"
    "Get_RNumber;RNumber_Abb;Subtotal_New;Subtotal_Old;Welcome;Promo;Table_Number;Tables";
// Nine Id columns followed by nine Print_Id columns, so Print_Id1 is nine columns after Id1 and
// the same distance holds up to 9.
extern const char kIdent2[] =
    "Id1;Id2;Id3;Id4;Id5;Id6;Id7;Id8;Id9;Print_Id1;Print_Id2;Print_Id3;Print_Id4;"
    "Print_Id5;Print_Id6;Print_Id7;Print_Id8;Print_Id9";
extern const char kKey2[] =
    "Key_id;Type;Link_id";
extern const char kClientDesc2[] =
    "Desc1;Desc2;Desc3;Desc4;Desc5;Desc6";
extern const char kClientTxt2[] =
    "Client_DESC_ID;Text1;Text2;Text3;Text4;Text5";
// The days are separate columns, Monday first and Sunday last, between the two times and Activity.
extern const char kHappyHour2[] =
    "HappyHour_id;Start_Time;End_Time;Monday;Tuesday;Wednesday;Thursday;Friday;Saturday;"
    "Sunday;Activity";
// kHourly4 consists of the first three columns of this list and has neither of the PHour columns.
extern const char kHourly1[] =
    "Hour;Hour_Num;Hour_Value;PHour_Num;PHour_Value";
extern const char kHourly4[] =
    "Hour;Hour_Num;Hour_Value";
extern const char kPluAdd2[] =
    "PLU_id;AddType;Add_Stock";
extern const char kPluAdd4[] =
    "PLU_id;Price;Add_Stock;Recount";
extern const char kTimes2[] =
    "Times_id;Set_id;ZDaily_Date;ZDaily_Time;ZMonthly_Date;ZMonthly_Time";
// Eight columns made from three choices, the last changing fastest: T or A, Pay or Ref, Count or
// Amount. TRefAmount is the fourth, ARefAmount the eighth.
extern const char kPinpad4[] =
    "TPayCount;TPayAmount;TRefCount;TRefAmount;APayCount;APayAmount;ARefCount;ARefAmount";
extern const char kInline2[] =
    "Active;Name;Address";
// Some names contain a blank, such as Const Discount, Receipt up and PLU list. Splitting or
// cutting at blanks would break them; only the semicolon ends a name.
extern const char kKeyboard4[] =
    "RA;PO;IPLU;Subtotal;Discount;Add-on_K;Const Discount;Const Add-on;Predefined;"
    "Customer;Explorer;PLU_K;Total;Abort;Void;Refund;Credit;Check;Drawer;Scales;"
    "Duplicate;Help;Receipt up;Receipt down;PLU list";
// The session family reads Cashier_Name and HW_NonFiscChar as two fields; run together
// they would match neither and both values would be dropped.
extern const char kInfo2[] =
    "Cashier_Name;HW_NonFiscChar;HW_BillFont;HW_JournalFont;HW_BillFontHight;"
    "HW_JournalFontHight;HW_Head_Resistance;HW_Paper_Type;HW_CharsPerLineMode;"
    "HW_CustDisplayTypeInt;HW_CustDisplayTypeExt;HW_Cutter;Fomat_PrintTax;"
    "Fomat_DecSepType;Fomat_1000SepPrint;Fomat_1000SepDisp;Fomat_DateTimePrnMode;"
    "Fomat_PrnTime;Fomat_DateMode;Fomat_TaxMode;Fomat_Prn1Amound;Fomat_PrnDupl;"
    "Fomat_PrnItemsMode;Fomat_PrnPLUdesc;Fomat_Print=;Fomat_TaxPrnMode;Fomat_PrnBruto;"
    "Fomat_PrnNetto;Fomat_PrnTax;Fomat_EchangeRate;TABLE_PLU_ID;TABLE_PLU_Range;"
    "TABLE_DPT_ID;TABLE_DPT_Range;TABLE_AddDisc_ID;TABLE_AddDisc_Range;TABLE_Pay_ID;"
    "TABLE_Pay_Range;TABLE_Cashiers_ID;TABLE_Cashiers_Range;TABLE_Tables_ID;"
    "TABLE_Tables_Range;TABLE_Customers_ID;TABLE_Customers_Range;TABLE_BillItems_ID;"
    "TABLE_BillItems_Range;TABLE_Bills_ID;TABLE_Bills_Range;TABLE_GDPT_ID;"
    "TABLE_GDPT_Range;TABLE_LPLU_ID;TABLE_LPLU_Range;TABLE_Promo_ID;TABLE_Promo_Range;"
    "TABLE_Units_ID;TABLE_Units_Range;TABLE_DPLU_ID;TABLE_DPLU_Range;TABLE_DLPLU_ID;"
    "TABLE_DLPLU_Range;TABLE_Key_ID;TABLE_Key_Range;TABLE_AddText_ID;TABLE_AddText_Range;"
    "TABLE_Clienttext_ID;TABLE_Clienttext_Range;TABLE_ActPromo_ID;TABLE_ActPromo_Range;"
    "Application_Mode;Journal_LineLength";
// Most of the _COUNT columns are followed by their _MAX column, but ADDON_KEYB_MAX and Goods_Max
// have no count. Reading this part strictly in pairs would slip by one at ADDON_KEYB_MAX, so the
// columns have to be found by name.
extern const char kInfo4[] =
    "POS_VERSION;LOGIN;DATE_POS;TIME_POS;TOTAL_REPORT_YN;PERIOD_REPORT_YN;TOUCH_SCREEN;"
    "NET_CARD;DISPLAY;SCALES;SCANER;GR_LOGO_YN;LOGO_X;LOGO_Y;PLU_COUNT;PLU_MAX;DPT_COUNT;"
    "DPT_MAX;TAX_COUNT;TAX_MAX;UNITS_COUNT;UNITS_MAX;CASHIER_COUNT;CASHIER_MAX;"
    "CURRENCY_COUNT;CURRENCY_MAX;ADDON_COUNT;ADDON_MAX;CLIENT_COUNT;CLIENT_MAX;"
    "PLU_LINK_COUNT;PLU_LINK_MAX;PLU_KEYB_COUNT;PLU_KEYB_MAX;ADDON_KEYB_MAX;Goods_Max;"
    "Promotion_Count;Promotion_Max;JOURNAL_MAX;JOURNAL_SIZE;";
extern const char kRegister4[] =
    "NegStock;Single;OpenPrice;DASubtotal;OpenDA;MaxRateDisc;MaxRateADD;MaxDisc;MaxADD;"
    "ReqSubtotal;Refund;NegPLU;NegCash;REQCash;MaxTotal;MaxAmount;MaxItems;TAXType;"
    "SubtotalTAX;VoidLink;DALink;PrintTypeTAX;PrnPLUID;CompQuant;AllowStockOut";
// The first eight columns, DateFormat to Second, are the same in all three variants. Only the logo
// columns after them differ: TextLogo comes first here and in kDtime2 but last in kDtime4.
extern const char kDtime1[] =
    "DateFormat;TimeFormat;Day;Month;Year;Hour;Minute;Second;TextLogo;GRLogo;GRLogoX;"
    "GRLogoY";
// Has no GRLogo column, unlike the other two variants, and has GRLogoYD in addition.
extern const char kDtime2[] =
    "DateFormat;TimeFormat;Day;Month;Year;Hour;Minute;Second;TextLogo;GRLogoX;GRLogoY;"
    "GRLogoYD";
extern const char kDtime4[] =
    "DateFormat;TimeFormat;Day;Month;Year;Hour;Minute;Second;GRLogo;GRLogoX;GRLogoY;"
    "TextLogo";
// The same eleven names as kRound2, but TSubtotal is eighth here and last there. The columns from
// the eighth on therefore hold different fields in the two lists, although the lists have the same
// length.
extern const char kRound1[] =
    "DSubtotal;DPrice;DTAX;PPrice;PTAX;PAmount;PSubtotal;TSubtotal;TPrice;TTAX;TAmount";
extern const char kRound2[] =
    "DSubtotal;DPrice;DTAX;PPrice;PTAX;PAmount;PSubtotal;TPrice;TTAX;TAmount;TSubtotal";
// Three groups of five with the prefixes D, P and T, each in the order DA, Price, TAX, Amount,
// Subtotal, and then four PROG columns without a subtotal: 19 in all. kRound1 and kRound2 have no
// DA columns and no DAmount.
extern const char kRound4[] =
    "DDA;DPrice;DTAX;DAmount;DSubtotal;PDA;PPrice;PTAX;PAmount;PSubtotal;TDA;TPrice;TTAX;"
    "TAmount;TSubtotal;PROGPrice;PROGTAX;PROGRate;ProgDA";
extern const char kPrint1[] =
    "FreeLines;Logo_ON_Journal;BreakPrint";
// kPrint1 without FreeLines, so the two shared columns are one place further forward.
extern const char kPrint2[] =
    "Logo_ON_Journal;BreakPrint";
extern const char kPrint4[] =
    "ReceiptTrain;Duplicate;BreakPrint;FreeLines;Message;LogON;VNamePLU;VRMode;VSubtotal;"
    "VError;VInstr;Logo_ON_Journal";
extern const char kCompc1[] =
    "Port;Baud;Online";
// Parity and ParitBit are two separate columns. Here the order is Parity;StopBit;ParitBit, as in
// kPrinter2, while kCompc4 has ParitBit;StopBit;Parity; the outer two are exchanged if values are
// carried over by position.
extern const char kCompc2[] =
    "Use;Type;Baud;Parity;StopBit;ParitBit";
extern const char kCompc4[] =
    "Port;Baud;ParitBit;StopBit;Parity;Use;TimeIn;TimeOut;WriteRepeat;ReadRepeat;"
    "CheckParity";
extern const char kComsc1[] =
    "Port;Baud;EOL";
extern const char kScales1[] =
    "Port;Type";
extern const char kKplu4[] =
    "PLU_ID;Keyb_PLU";
extern const char kKaddon4[] =
    "Add_on_id;Keyb_Add_on";
extern const char kDplu2[] =
    "PLU_Desc_id;Desc_Text";
// Two ids, then the six numbered columns _1 to _6. LNK_DSCR_TXT_ID is itself the beginning of
// those six names, so a prefix comparison would confuse them.
extern const char kDlplu2[] =
    "LNK_DSCR_TXT_ID;LNK_DSCR_TXT_PLU_ID;LNK_DSCR_TXT_ID_1;LNK_DSCR_TXT_ID_2;"
    "LNK_DSCR_TXT_ID_3;LNK_DSCR_TXT_ID_4;LNK_DSCR_TXT_ID_5;LNK_DSCR_TXT_ID_6";
extern const char kAddtext2[] =
    "ADD_TXT_ID;Text";
// RA, PO and the plain pair appear once for D and once for P in the same order, six columns each.
// Unlike kPay2, there are no drawer amounts between the two blocks.
extern const char kPayCash2[] =
    "PAY_Cash_ID;Drawer;RA_DNumber;RA_DAmount;PO_DNumber;PO_DAmount;DNumber;DAmount;"
    "RA_PNumber;RA_PAmount;PO_PNumber;PO_PAmount;PNumber;PAmount";
extern const char kPrinter2[] =
    "Name;Use;Port;Device;SLIP;Feeds;Space;Baud;Parity;StopBit;ParitBit;END_Seq";
extern const char kPromo2[] =
    "Promo_ID;Type;Amount;Quantity_1;Prom_QTY_1";
// The HW_ names from HW_NonFiscChar to HW_Cutter and the Fomat_ names are the same, in the same
// order, as in kInfo2, but here three Report_ columns stand between the two groups.
// ECR_ExtPrn_Name takes the place between ProgModeParam_9 and ProgModeParam_11, so there is no
// ProgModeParam_10 and a loop that builds these names from 1 to 12 would ask for a column that
// does not exist. The equals sign in Fomat_Print= is part of the name.
extern const char kFlags2[] =
    "ECR_Number;ZeroFiscBillNum;ZeroFiscBillNumTrMode;CountFiscBillNum;HW_NonFiscChar;"
    "HW_BillFont;HW_JournalFont;HW_BillFontHight;HW_JournalFontHight;HW_Head_Resistance;"
    "HW_Paper_Type;HW_CharsPerLineMode;HW_CustDisplayTypeInt;HW_CustDisplayTypeExt;"
    "HW_Cutter;Report_Breaked_Print;Report_Print;Report_DispDecimal;Fomat_PrintTax;"
    "Fomat_DecSepType;Fomat_1000SepPrint;Fomat_1000SepDisp;Fomat_DateTimePrnMode;"
    "Fomat_PrnTime;Fomat_DateMode;Fomat_TaxMode;Fomat_Prn1Amound;Fomat_PrnDupl;"
    "Fomat_PrnItemsMode;Fomat_PrnPLUdesc;Fomat_Print=;Fomat_TaxPrnMode;Fomat_PrnBruto;"
    "Fomat_PrnNetto;Fomat_PrnTax;Fomat_EchangeRate;ProgModeParam_1;ProgModeParam_2;"
    "ProgModeParam_3;ProgModeParam_4;ProgModeParam_5;ProgModeParam_6;ProgModeParam_7;"
    "ProgModeParam_8;ProgModeParam_9;ECR_ExtPrn_Name;ProgModeParam_11;ProgModeParam_12;"
    "ServiceModeParam_1;ServiceModeParam_2;ServiceModeParam_3;ServiceModeParam_4;"
    "ServiceModeParam_5;ServiceModeParam_6;ServiceModeParam_7;ServiceModeParam_8;"
    "ServiceModeParam_9;ServiceModeParam_10;ServiceModeParam_11;ServiceModeParam_12;"
    "ServiceModeParam_13;ServiceModeParam_14;ServiceModeParam_15;ServiceModeParam_16;"
    "ServiceModeParam_17;ServiceModeParam_18;ServiceModeParam_19;ServiceModeParam_20;"
    "ServiceModeParam_21;ServiceModeParam_22;ServiceModeParam_23;ServiceModeParam_24;"
    "ServiceModeParam_25;ServiceModeParam_26;Journal_LineLength;Journal_Memory_Warning;"
    "Journal_StorageReceipt;Journal_StorageTxtJournal;Journal_StorageTrMode;"
    "Journal_StorageBills;Journal_StorageRA;Journal_StoragePO;Journal_StorageDaylyZ;"
    "Journal_StorageMonthlyZ;Journal_StorageYearlyZ;Journal_StrBillItems;"
    "Journal_StrBillPay;Journal_StorageBillTax;Journal_StorageBillCst;Journal_StrBillFin;"
    "Journal_StrBillItems_1;Journal_StrBillItems_2;Journal_StrBillItems_3;"
    "Journal_StrBillItems_4;Journal_StrBillItems_5;Journal_StrBillItems_6;"
    "Journal_StrBillItems_7;Journal_StrBillItems_8;Journal_StrBillItems_9;"
    "Journal_StrBillItems_10;Journal_StrBillItems_11;Journal_StrBillItems_12;"
    "Journal_StrBillPay_1;Journal_StrBillPay_2;Journal_StrBillPay_3;Journal_StrBillPay_4;"
    "Journal_StrBillPay_5;Journal_StrBillTax_1;Journal_StrBillTax_2;Journal_StrBillTax_3;"
    "Journal_StrBillTax_4;Journal_StrBillTax_5;Journal_StrBillCust_1;"
    "Journal_StrBillCust_2;Journal_StrBillCust_3;Journal_StrBillCust_4;"
    "Journal_StrBillFin_1;Journal_StrBillFin_2;Journal_StrBillFin_3;Journal_StrBillFin_4;"
    "Journal_StrBillFin_5;Journal_StrBillFin_6;Journal_StrBillFin_7;Journal_StrBillFin_8;"
    "Journal_StrBillFin_9;Journal_StrBillFin_10;Journal_StrBillFin_11;"
    "Journal_StrBillFin_12;Journal_StrBillFin_13;Log_StoreLog;Log_StoreLog_1;"
    "Log_StoreLog_2;Log_StoreLog_3;Log_StoreLog_4;Log_StoreLog_5;Log_StoreLog_6;"
    "Log_StoreLog_7;Log_StoreLog_8;Log_StoreLog_9;Log_StoreLog_10;Log_StoreLog_11;"
    "Log_StoreLog_12;Log_StoreLog_13;Log_StoreLog_14;Log_StoreLog_15;Log_StoreLog_16;"
    "Log_StoreLog_17;Log_StoreLog_18;Log_StoreLog_19";
extern const char kLock2[] =
    "Status";
extern const char kOnline1[] =
    "Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number";
// Count, then the eight columns of kOnline1 in their order, then four more. A column of kOnline1
// is found one place later here: Price is the seventh there and the eighth here.
extern const char kOnlineInfo1[] =
    "Count;Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number;Amount;Receipt_id;"
    "TotalAmount;TotalAmountEuro";
// Netto0 stands without a TAX0; from 1 to 6 a Netto is followed by its TAX. For n from 1 to 6,
// Netto n is column 2n + 1 counted from one, so Netto3 is the seventh and TAX3 the eighth.
extern const char kOnlineTax1[] =
    "Total;Netto0;Netto1;TAX1;Netto2;TAX2;Netto3;TAX3;Netto4;TAX4;Netto5;TAX5;Netto6;TAX6";
extern const char kReceiptSet1[] =
    "PrintReceipt;SaveTxtLogo;PrintJournal;SaveStockJournal;FAStock;ClientInput;SaveTax;"
    "ClearStock;SaveStockPC;IssueActual;Decimal;PriceToCode;PrintBarcode;PrefixBarcode;"
    "CountPriceToCode;Refund;PrintCodeNumber;PrintLine;Search18;Search15;Print13_5;"
    "Print13_2;Print18";
// The 75 columns line up one for one with the end of kFlags2 from Journal_LineLength on, under
// other names: WarningLimit stands where Journal_Memory_Warning does, StorageLog_19 where
// Log_StoreLog_19 does. A plain name such as StorageBillItems comes before its numbered ones, here
// _1 to _12. Since _1 is also the beginning of _10, _11 and _12, names have to be compared in
// full.
extern const char kReceiptSet2[] =
    "LineLength;WarningLimit;StorageReceipt;StorageJournal;StorageTrMode;StorageBills;"
    "StorageRA;StoragePO;StorageDaylyZ;StorageMonthlyZ;StorageYearlyZ;StorageBillItems;"
    "StorageBillPay;StorageBillTax;StorageBillCst;StorageBillFin;StorageBillItems_1;"
    "StorageBillItems_2;StorageBillItems_3;StorageBillItems_4;StorageBillItems_5;"
    "StorageBillItems_6;StorageBillItems_7;StorageBillItems_8;StorageBillItems_9;"
    "StorageBillItems_10;StorageBillItems_11;StorageBillItems_12;StorageBillPay_1;"
    "StorageBillPay_2;StorageBillPay_3;StorageBillPay_4;StorageBillPay_5;"
    "StorageBillTax_1;StorageBillTax_2;StorageBillTax_3;StorageBillTax_4;"
    "StorageBillTax_5;StorageBillCust_1;StorageBillCust_2;StorageBillCust_3;"
    "StorageBillCust_4;StorageBillFin_1;StorageBillFin_2;StorageBillFin_3;"
    "StorageBillFin_4;StorageBillFin_5;StorageBillFin_6;StorageBillFin_7;"
    "StorageBillFin_8;StorageBillFin_9;StorageBillFin_10;StorageBillFin_11;"
    "StorageBillFin_12;StorageBillFin_13;StorageLog;StorageLog_1;StorageLog_2;"
    "StorageLog_3;StorageLog_4;StorageLog_5;StorageLog_6;StorageLog_7;StorageLog_8;"
    "StorageLog_9;StorageLog_10;StorageLog_11;StorageLog_12;StorageLog_13;StorageLog_14;"
    "StorageLog_15;StorageLog_16;StorageLog_17;StorageLog_18;StorageLog_19";
extern const char kReceiptSet4[] =
    "NetTransfer;PCTransfer;StorageJournal;JournalPath;StorageReceipt;ReceiptPath;"
    "StorageLimit;WarningLimit;PrintReport;AutomaticSend;AutomaticWarning;ReceiptRAMUsed;"
    "StoragePLUName;SeparateFiles;HostName;TestNET;StorageCard";
extern const char kJournalLen1[] =
    "ReceiptLen;JournalLen";
extern const char kJournal1[] =
    "Line";
// The digit and underscore in front are part of the name and sort the columns into groups: 0_, 1_,
// 2_ and a closing 9_Finish. This variant has no 3_ group; kReceipt2 and kReceipt4 do.
extern const char kReceipt1[] =
    "0_ECRType;0_ReceiptType;0_Receipt_num;0_Fiscal_num;0_DateStart;0_Purchase_value;"
    "0_Contract_id;0_Cash_num;0_Cashier;0_Sale_count;0_TAX_count;0_Voids_value;"
    "0_Adds_value;0_Dis_value;1_SaleType;1_PLU_id;1_Quantity;1_Sell_Price;1_Price;"
    "1_EAN_type;1_EAN;1_EAN_ext;2_TAX_id;2_TAX;2_Netto;2_Brutto;2_tValue;9_Finish";
// The group prefix is what keeps equal names apart: 0_Discount and 1_Discount, 1_TAX_id and
// 2_TAX_id, 1_tValue and 2_tValue. Removing it would leave several columns with the same name.
extern const char kReceipt2[] =
    "0_ECRType;0_ReceiptType;0_Receipt_num;0_Fiscal_num;0_DateStart;0_DateFinish;"
    "0_Purchase_value;0_Difference;0_Contract_id;0_Cash_num;0_Cashier_id;0_Cashier;"
    "0_Customer_id;0_Sale_count;0_Action_count;0_TAX_count;0_Pay_count;0_Cash_YN;"
    "0_Bill_id;0_Credit;0_Limit;0_Discount;0_DiscountType;0_DiscAdd_Subt_num;0_Voids_num;"
    "0_Voids_value;0_Refund_num;0_Refund_value;0_Adds_num;0_Adds_value;0_Dis_num;"
    "0_Dis_value;0_Pack_num;0_Pack_value;0_Pack_Ref_num;0_Pack_Ref_value;1_SaleType;"
    "1_PLU_id;1_Quantity;1_Sell_Price;1_Price;1_Pack;1_TAX_id;1_DPT_id;1_Void;"
    "1_Prg_price;1_Discount;1_Discount_Action;1_Discount_Subtotal;1_tValue;2_TAX_id;"
    "2_TAXType;2_TAX;2_Netto;2_Brutto;2_tValue;3_PayType;3_Pay_id;3_CurrencyType;3_Value;"
    "3_Desc1;3_Desc2;9_Finish";
// There is no 0_Fiscal_num here, so 0_DateStart is the fourth column, where kReceipt1 and
// kReceipt2 have it as the fifth. The 3_ group also differs from that of kReceipt2: only 3_PayType
// and 3_Value occur in both.
extern const char kReceipt4[] =
    "0_ECRType;0_ReceiptType;0_Receipt_num;0_DateStart;0_Contract_id;0_Cash_num;"
    "0_Cashier;0_Customer_id;0_Refer_id;0_Sale_count;0_TAX_count;0_Pay_count;0_Voids_num;"
    "0_Voids_value;0_Adds_num;0_Adds_value;0_Dis_num;0_Dis_value;0_Rnd_Diff;1_SaleType;"
    "1_PLU_id;1_Quantity;1_Sell_Price;1_Price;1_Pack;1_TAX_id;1_DPT_id;1_Name;1_Discount;"
    "2_TAX_id;2_TAX;2_Netto;2_Brutto;2_tValue;3_PayType;3_Value;3_Currency_id;"
    "3_Currency_name;3_Rate;3_Rate2;3_PAN;3_Author;9_Finish";
extern const char kPluCount1[] =
    "PLUCount";
// Two leading columns and Scan1 to Scan16, 18 columns in all; Scan n is column n + 2 counted from
// one.
extern const char kProgKeys1[] =
    "Key_ID;Name;Scan1;Scan2;Scan3;Scan4;Scan5;Scan6;Scan7;Scan8;Scan9;Scan10;Scan11;"
    "Scan12;Scan13;Scan14;Scan15;Scan16";
extern const char kBasicKeys1[] =
    "Key_ID;Def_funct;shift_funct";
extern const char kReports1[] =
    "Report;Type;Monthly";

}  // namespace heads

}  // namespace ecr
