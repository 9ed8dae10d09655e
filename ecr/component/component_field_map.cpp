/*
 * Pairs the library's own field names with those of the communication component, and so settles
 * which tables the component family serves. All of it sits in one constant table, where a row
 * holds two semicolon-separated lists for one table number and either one model group or all of
 * them. One function hands out the whole table, one searches it for a table and group, and the
 * last turns that search into a yes or no. A table therefore counts as supported exactly when a
 * row for it is found. Nothing here changes at run time, and no call depends on an earlier one.
 */
#include "ecr/component/component_field_map.h"

#include <iterator>

namespace ecr {

namespace {

// The two lists pair up by position: in the PLU row Price stands second in the upper list and
// plu_price second in the lower one. An empty first place in the lower list means that the key,
// there PLU_id, has no component field of its own. Where the upper list starts with a semicolon as
// well, as in DAILY, the row names no key column at all. A name added, removed or moved in one
// list only would shift the names after it onto wrong partners, so both lists must change
// together. ONLINE pairs each name with itself.
constexpr FieldMapRow kFieldMap[] = {
    {0, -1,  // PLU
     "PLU_id;Price;Name;Barcode;TAX_id;DPT_id;Unit_id;LPLU1;Sale;Desc;Pack;Stock;Number;Amount",
     ";plu_price;plu_name;plu_barcode;plu_taxrate;plu_dpt;plu_unit;plu_link;plu_otherprice;"
     "plu_descriptor;plu_container;plu_stock;plu_quantity;plu_amount"},
    {1, -1,  // DPT
     "DPT_id;Name;DNumber;DAmount;PNumber;PAmount",
     ";dpt_name;dpt_dquantity;dpt_damount;dpt_mquantity;dpt_mamount"},
    {2, -1,  // ADDON
     "Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit",
     ";_DiscSur;_type;_value;_limit"},
    {3, -1,  // TAX
     "TAX_id;TValue;Type",
     ";taxgroup_rate;taxgroup_type"},
    {4, -1,  // CASHIER
     "Cashier_id;Name;Password;Rights_X;Rights_Z;Rights_P;Rights_T;Rights_Refund;Rights_Void;"
     "Rights_DisAdd;DNumber;DAmount;PNumber;PAmount",
     ";operator_name;operator_pswd;operator_xmode;operator_zmode;operator_pmode;operator_tmode;"
     "operator_refund;operator_void;operator_surdisc;operator_dquantity;operator_damount;"
     "operator_mquantity;operator_mamount"},
    {5, -1,  // UNITS
     "Unit_id;Name",
     ";measureunit_name"},
    {6, 16,  // LOGO
     ";UP1;UP2;UP3;UP4;UP5;UP6;UP7;UP8;UP9;UP10;UP11",
     ";logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;logoline8;logoline9;"
     "logoline10;logoline11"},
    {6, 18,  // LOGO
     ";UP1;UP2;UP3;UP4;UP5;UP6;UP7;UP8;UP9;UP10;UP11",
     ";logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;logoline8;logoline9;"
     "logoline10;logoline11"},
    {6, 19,  // LOGO
     ";UP1;UP2;UP3;UP4;UP5;UP6;UP7;UP8;UP9;UP10;UP11;Down1;Down2;Down3;Down4;Down5;Down6;Down7;"
     "Down8;Down9",
     ";logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;logoline8;logoline9;"
     "logoline10;logoline11;\001logoline1;\001logoline2;\001logoline3;\001logoline4;\001logoline5;\001logoline6;"
     "\001logoline7;\001logoline8;\001logoline9"},
    {10, 16,  // DAILY
     ";GT1;GT2;GT3;Num_Total;Num_Period;vat_rate_0;vat_rate_1;vat_rate_2;vat_rate_3;vat_rate_4;"
     "vat_rate_5;vat_rate_6;Brutto0;Brutto1;Brutto2;Brutto3;Brutto4;Brutto5;Brutto6;Netto0;Netto1;"
     "Netto2;Netto3;Netto4;Netto5;Netto6;TAX0;TAX1;TAX2;TAX3;TAX4;TAX5;TAX6;Num_Bill;Brutto;Netto;"
     "TAX;Num_Void;rVoid;Num_Void_Ms;Void_Ms;Num_Discount;Discount;Num_Discount_Void;"
     "Discount_Void;Num_Add-on;Add-on;Num_Add-on_Void;Add-on_Void;Num_Refund;Refund;"
     "Num_Refund_Void;Refund_Void;Num_Sbtl_Discount;Sbtl_Discount;Num_Sbtl_Discount_Void;"
     "Sbtl_Discount_Void;Num_Sbtl_Add-on;Sbtl_Add-on;Num_Sbtl_Add-on_Void;Sbtl_Add-on_Void;"
     "Num_RA_All;RA_All;Num_PO_All;PO_All;Num_Cash;Cash;Num_Check;Check;Num_Credit;Credit;"
     "Difference_count;Difference;Nat_Cash_Payment_Count;Nat_Cash_Payment_Amount;"
     "Nat_Cash_Disburs_Count;Nat_Cash_Disburs_Amount;Nat_Cash_Refund_Count;Nat_Cash_Refund_Amount;"
     "Euro_Num_Cash;Euro_Cash;Nat_Cash_Check_Count;Nat_Cash_Check_Amount;Nat_Cash_Credit_Count;"
     "Nat_Cash_Credit_Amount;Num_RA_Cash;RA_Cash;Num_PO_Cash;PO_Cash;Num_PO_Check;PO_Check;"
     "Euro_Num_PO_Cash;Euro_PO_Cash;Cash_Drawer;Check_Drawer;Credit_Drawer;Euro_Cash_Drawer",
     ";finrep_gt1;finrep_gt2;finrep_gt3;finrep_dailycount;finrep_monthlycount;finrep_vatrate7;"
     "finrep_vatrate1;finrep_vatrate2;finrep_vatrate3;finrep_vatrate4;finrep_vatrate5;"
     "finrep_vatrate6;finrep_gross7;finrep_gross1;finrep_gross2;finrep_gross3;finrep_gross4;"
     "finrep_gross5;finrep_gross6;finrep_netto7;finrep_netto1;finrep_netto2;finrep_netto3;"
     "finrep_netto4;finrep_netto5;finrep_netto6;finrep_tax7;finrep_tax1;finrep_tax2;finrep_tax3;"
     "finrep_tax4;finrep_tax5;finrep_tax6;finrep_totalquantity;finrep_totalgross;"
     "finrep_totalnetto;finrep_totaltax;finrep_itemvoid_count;finrep_itemvoid_amount;"
     "finrep_voidedreceipt_count;finrep_voidedreceipt_amount;finrep_discount_count;"
     "finrep_discount_amount;finrep_discountvoid_count;finrep_discountvoid_amount;"
     "finrep_surcharge_count;finrep_surcharge_amount;finrep_surchargevoid_count;"
     "finrep_surchargevoid_amount;finrep_refund_count;finrep_refund_amount;"
     "finrep_refundvoid_count;finrep_refundvoid_amount;finrep_subtotaldiscount_count;"
     "finrep_subtotaldiscount_amount;finrep_subtotaldiscountvoid_count;"
     "finrep_subtotaldiscountvoid_amount;finrep_subtotalsurcharge_count;"
     "finrep_subtotalsurcharge_amount;finrep_subtotalsurchargevoid_count;"
     "finrep_subtotalsurchargevoid_amount;finrep_cashin_count;finrep_cashin_amount;"
     "finrep_cashout_count;finrep_cashout_amount;finrep_cash_count;finrep_cash_amount;"
     "finrep_check_count;finrep_check_amount;finrep_credit_count;finrep_credit_amount;"
     "finrep_rounding_count;finrep_rounding_amount;drwrep_natcashpayment_count;"
     "drwrep_natcashpayment_amount;drwrep_natcashdisburs_count;drwrep_natcashdisburs_amount;"
     "drwrep_natcashrefund_count;drwrep_natcashrefund_amount;drwrep_forcashpayment_count;"
     "drwrep_forcashpayment_amount;drwrep_natcheckpayment_count;drwrep_natcheckpayment_amount;"
     "drwrep_natcreditpayment_count;drwrep_natcreditpayment_amount;drwrep_natcashloan_count;"
     "drwrep_natcashloan_amount;drwrep_natcashpickup_count;drwrep_natcashpickup_amount;"
     "drwrep_natcheckpickup_count;drwrep_natcheckpickup_amount;drwrep_forcashpickup_count;"
     "drwrep_forcashpickup_amount;drwrep_natcashindrawer_amount;drwrep_natcheckindrawer_amount;"
     "drwrep_natcreditindrawer_amount;drwrep_forcashindrawer_amount"},
    {10, 18,  // DAILY
     ";GT2;Num_Total;vat_rate_0;vat_rate_1;vat_rate_2;vat_rate_3;Brutto0;Brutto1;Brutto2;Brutto3;"
     "Netto0;Netto1;Netto2;Netto3;TAX0;TAX1;TAX2;TAX3;Num_Bill;Brutto;Netto;TAX;Num_Void;rVoid;"
     "Num_Void_Ms;Void_Ms;Num_Discount;Discount;Num_Discount_Void;Discount_Void;Num_Add-on;Add-on;"
     "Num_Add-on_Void;Add-on_Void;Num_Refund;Refund;Num_Refund_Void;Refund_Void;Num_Sbtl_Discount;"
     "Sbtl_Discount;Num_Sbtl_Discount_Void;Sbtl_Discount_Void;Num_Sbtl_Add-on;Sbtl_Add-on;"
     "Num_Sbtl_Add-on_Void;Sbtl_Add-on_Void;Num_RA_All;RA_All;Num_PO_All;PO_All;Num_Cash;Cash;"
     "Num_Check;Check;Num_Credit;Credit;Difference_count;Difference;Invalid_Rcp_Count;"
     "Invalid_Rcp_Amount;Pack_Ref_Num;Pack_Ref;Pack_Ref_Void_Num;Pack_Ref_Void;"
     "Nat_Cash_Payment_Count;Nat_Cash_Payment_Amount;Nat_Cash_Disburs_Count;"
     "Nat_Cash_Disburs_Amount;Euro_Num_Cash;Euro_Cash;Nat_Cash_Check_Count;Nat_Cash_Check_Amount;"
     "Nat_Cash_Credit_Count;Nat_Cash_Credit_Amount;Num_RA_Cash;RA_Cash;Num_PO_Cash;PO_Cash;"
     "Num_PO_Check;PO_Check;Euro_Num_PO_Cash;Euro_PO_Cash;Cash_Drawer;Check_Drawer;Credit_Drawer;"
     "Euro_Cash_Drawer",
     ";finrep_gt;finrep_dailycount;finrep_vatrate4;finrep_vatrate1;finrep_vatrate2;"
     "finrep_vatrate3;finrep_gross4;finrep_gross1;finrep_gross2;finrep_gross3;finrep_netto4;"
     "finrep_netto1;finrep_netto2;finrep_netto3;finrep_tax4;finrep_tax1;finrep_tax2;finrep_tax3;"
     "finrep_totalquantity;finrep_totalgross;finrep_totalnetto;finrep_totaltax;"
     "finrep_itemvoid_count;finrep_itemvoid_amount;finrep_voidedreceipt_count;"
     "finrep_voidedreceipt_amount;finrep_discount_count;finrep_discount_amount;"
     "finrep_discountvoid_count;finrep_discountvoid_amount;finrep_surcharge_count;"
     "finrep_surcharge_amount;finrep_surchargevoid_count;finrep_surchargevoid_amount;"
     "finrep_refund_count;finrep_refund_amount;finrep_refundvoid_count;finrep_refundvoid_amount;"
     "finrep_subtotaldiscount_count;finrep_subtotaldiscount_amount;"
     "finrep_subtotaldiscountvoid_count;finrep_subtotaldiscountvoid_amount;"
     "finrep_subtotalsurcharge_count;finrep_subtotalsurcharge_amount;"
     "finrep_subtotalsurchargevoid_count;finrep_subtotalsurchargevoid_amount;finrep_cashin_count;"
     "finrep_cashin_amount;finrep_cashout_count;finrep_cashout_amount;finrep_cash_count;"
     "finrep_cash_amount;finrep_check_count;finrep_check_amount;finrep_credit_count;"
     "finrep_credit_amount;finrep_rounding_count;finrep_rounding_amount;finrep_invrcpt_count;"
     "finrep_invrcpt_amount;finrep_redemp_count;finrep_redemp_amount;finrep_redempvoid_count;"
     "finrep_redempvoid_amount;drwrep_natcashpayment_count;drwrep_natcashpayment_amount;"
     "drwrep_natcashdisburs_count;drwrep_natcashdisburs_amount;drwrep_forcashpayment_count;"
     "drwrep_forcashpayment_amount;drwrep_natcheckpayment_count;drwrep_natcheckpayment_amount;"
     "drwrep_natcreditpayment_count;drwrep_natcreditpayment_amount;drwrep_natcashloan_count;"
     "drwrep_natcashloan_amount;drwrep_natcashpickup_count;drwrep_natcashpickup_amount;"
     "drwrep_natcheckpickup_count;drwrep_natcheckpickup_amount;drwrep_forcashpickup_count;"
     "drwrep_forcashpickup_amount;drwrep_natcashindrawer_amount;drwrep_natcheckindrawer_amount;"
     "drwrep_natcreditindrawer_amount;drwrep_forcashindrawer_amount"},
    {10, 19,  // DAILY
     ";GT2;Num_Total;vat_rate_0;vat_rate_1;vat_rate_2;vat_rate_3;vat_rate_4;vat_rate_5;vat_rate_6;"
     "Brutto0;Brutto1;Brutto2;Brutto3;Brutto4;Brutto5;Brutto6;Netto0;Netto1;Netto2;Netto3;Netto4;"
     "Netto5;Netto6;TAX0;TAX1;TAX2;TAX3;TAX4;TAX5;TAX6;Num_Bill;Brutto;Netto;TAX;Num_Void;rVoid;"
     "Num_Void_Ms;Void_Ms;Num_Discount;Discount;Num_Discount_Void;Discount_Void;Num_Add-on;Add-on;"
     "Num_Add-on_Void;Add-on_Void;Num_Refund;Refund;Num_Refund_Void;Refund_Void;Num_Sbtl_Discount;"
     "Sbtl_Discount;Num_Sbtl_Discount_Void;Sbtl_Discount_Void;Num_Sbtl_Add-on;Sbtl_Add-on;"
     "Num_Sbtl_Add-on_Void;Sbtl_Add-on_Void;Num_RA_All;RA_All;Num_PO_All;PO_All;Num_Cash;Cash;"
     "Num_Check;Check;Num_Credit;Credit;Difference_count;Difference;Invalid_Rcp_Count;"
     "Invalid_Rcp_Amount;Pack_Ref_Num;Pack_Ref;Pack_Ref_Void_Num;Pack_Ref_Void;"
     "Nat_Cash_Payment_Count;Nat_Cash_Payment_Amount;Nat_Cash_Disburs_Count;"
     "Nat_Cash_Disburs_Amount;Euro_Num_Cash;Euro_Cash;Nat_Cash_Check_Count;Nat_Cash_Check_Amount;"
     "Nat_Cash_Credit_Count;Nat_Cash_Credit_Amount;Num_RA_Cash;RA_Cash;Num_PO_Cash;PO_Cash;"
     "Num_PO_Check;PO_Check;Euro_Num_PO_Cash;Euro_PO_Cash;Cash_Drawer;Check_Drawer;Credit_Drawer;"
     "Euro_Cash_Drawer",
     ";finrep_gt;finrep_dailycount;finrep_vatrate7;finrep_vatrate1;finrep_vatrate2;"
     "finrep_vatrate3;finrep_vatrate4;finrep_vatrate5;finrep_vatrate6;finrep_gross7;finrep_gross1;"
     "finrep_gross2;finrep_gross3;finrep_gross4;finrep_gross5;finrep_gross6;finrep_netto7;"
     "finrep_netto1;finrep_netto2;finrep_netto3;finrep_netto4;finrep_netto5;finrep_netto6;"
     "finrep_tax7;finrep_tax1;finrep_tax2;finrep_tax3;finrep_tax4;finrep_tax5;finrep_tax6;"
     "finrep_totalquantity;finrep_totalgross;finrep_totalnetto;finrep_totaltax;"
     "finrep_itemvoid_count;finrep_itemvoid_amount;finrep_voidedreceipt_count;"
     "finrep_voidedreceipt_amount;finrep_discount_count;finrep_discount_amount;"
     "finrep_discountvoid_count;finrep_discountvoid_amount;finrep_surcharge_count;"
     "finrep_surcharge_amount;finrep_surchargevoid_count;finrep_surchargevoid_amount;"
     "finrep_refund_count;finrep_refund_amount;finrep_refundvoid_count;finrep_refundvoid_amount;"
     "finrep_subtotaldiscount_count;finrep_subtotaldiscount_amount;"
     "finrep_subtotaldiscountvoid_count;finrep_subtotaldiscountvoid_amount;"
     "finrep_subtotalsurcharge_count;finrep_subtotalsurcharge_amount;"
     "finrep_subtotalsurchargevoid_count;finrep_subtotalsurchargevoid_amount;finrep_cashin_count;"
     "finrep_cashin_amount;finrep_cashout_count;finrep_cashout_amount;finrep_cash_count;"
     "finrep_cash_amount;finrep_check_count;finrep_check_amount;finrep_credit_count;"
     "finrep_credit_amount;finrep_rounding_count;finrep_rounding_amount;finrep_invrcpt_count;"
     "finrep_invrcpt_amount;finrep_redemp_count;finrep_redemp_amount;finrep_redempvoid_count;"
     "finrep_redempvoid_amount;drwrep_natcashpayment_count;drwrep_natcashpayment_amount;"
     "drwrep_natcashdisburs_count;drwrep_natcashdisburs_amount;drwrep_forcashpayment_count;"
     "drwrep_forcashpayment_amount;drwrep_natcheckpayment_count;drwrep_natcheckpayment_amount;"
     "drwrep_natcreditpayment_count;drwrep_natcreditpayment_amount;drwrep_natcashloan_count;"
     "drwrep_natcashloan_amount;drwrep_natcashpickup_count;drwrep_natcashpickup_amount;"
     "drwrep_natcheckpickup_count;drwrep_natcheckpickup_amount;drwrep_forcashpickup_count;"
     "drwrep_forcashpickup_amount;drwrep_natcashindrawer_amount;drwrep_natcheckindrawer_amount;"
     "drwrep_natcreditindrawer_amount;drwrep_forcashindrawer_amount"},
    {11, 16,  // MONTHLY
     ";GT1;GT2;GT3;Num_Total;Num_Period;vat_rate_0;vat_rate_1;vat_rate_2;vat_rate_3;vat_rate_4;"
     "vat_rate_5;vat_rate_6;Brutto0;Brutto1;Brutto2;Brutto3;Brutto4;Brutto5;Brutto6;Netto0;Netto1;"
     "Netto2;Netto3;Netto4;Netto5;Netto6;TAX0;TAX1;TAX2;TAX3;TAX4;TAX5;TAX6;Num_Bill;Brutto;Netto;"
     "TAX;Num_Void;rVoid;Num_Void_Ms;Void_Ms;Num_Discount;Discount;Num_Discount_Void;"
     "Discount_Void;Num_Add-on;Add-on;Num_Add-on_Void;Add-on_Void;Num_Refund;Refund;"
     "Num_Refund_Void;Refund_Void;Num_Sbtl_Discount;Sbtl_Discount;Num_Sbtl_Discount_Void;"
     "Sbtl_Discount_Void;Num_Sbtl_Add-on;Sbtl_Add-on;Num_Sbtl_Add-on_Void;Sbtl_Add-on_Void;"
     "Num_RA_All;RA_All;Num_PO_All;PO_All;Num_Cash;Cash;Num_Check;Check;Num_Credit;Credit;"
     "Difference_count;Difference",
     ";finrep_gt1;finrep_gt2;finrep_gt3;finrep_dailycount;finrep_monthlycount;finrep_vatrate7;"
     "finrep_vatrate1;finrep_vatrate2;finrep_vatrate3;finrep_vatrate4;finrep_vatrate5;"
     "finrep_vatrate6;finrep_gross7;finrep_gross1;finrep_gross2;finrep_gross3;finrep_gross4;"
     "finrep_gross5;finrep_gross6;finrep_netto7;finrep_netto1;finrep_netto2;finrep_netto3;"
     "finrep_netto4;finrep_netto5;finrep_netto6;finrep_tax7;finrep_tax1;finrep_tax2;finrep_tax3;"
     "finrep_tax4;finrep_tax5;finrep_tax6;finrep_totalquantity;finrep_totalgross;"
     "finrep_totalnetto;finrep_totaltax;finrep_itemvoid_count;finrep_itemvoid_amount;"
     "finrep_voidedreceipt_count;finrep_voidedreceipt_amount;finrep_discount_count;"
     "finrep_discount_amount;finrep_discountvoid_count;finrep_discountvoid_amount;"
     "finrep_surcharge_count;finrep_surcharge_amount;finrep_surchargevoid_count;"
     "finrep_surchargevoid_amount;finrep_refund_count;finrep_refund_amount;"
     "finrep_refundvoid_count;finrep_refundvoid_amount;finrep_subtotaldiscount_count;"
     "finrep_subtotaldiscount_amount;finrep_subtotaldiscountvoid_count;"
     "finrep_subtotaldiscountvoid_amount;finrep_subtotalsurcharge_count;"
     "finrep_subtotalsurcharge_amount;finrep_subtotalsurchargevoid_count;"
     "finrep_subtotalsurchargevoid_amount;finrep_cashin_count;finrep_cashin_amount;"
     "finrep_cashout_count;finrep_cashout_amount;finrep_cash_count;finrep_cash_amount;"
     "finrep_check_count;finrep_check_amount;finrep_credit_count;finrep_credit_amount;"
     "finrep_rounding_count;finrep_rounding_amount"},
    {12, 16,  // GT
     ";GT1;GT2;GT3",
     ";finrep_gt1;finrep_gt2;finrep_gt3"},
    {12, 18,  // GT
     ";GT2",
     ";finrep_gt"},
    {12, 19,  // GT
     ";GT2",
     ";finrep_gt"},
    {20, -1,  // PLU_CLR
     ";Print",
     ";_print"},
    {21, -1,  // DAILY_CLR
     ";Print",
     ";_print"},
    {22, -1,  // MONTHLY_CLR
     ";Print",
     ";_print"},
    {100, -1,  // CURRENCY
     "Curr_id;Base;Name;Value;Place;Value_2;Round;Type",
     ";_base;currency_name;currency_rate;currency_scale;_exp;cash_roundplace;cash_roundtype"},
    {109, -1,  // LPLU
     "PLU_id;LPLU1",
     ";plu_link"},
    {103, -1,  // GRLOGO
     ";name",
     ";name"},
    {129, -1,  // DTIME
     ";DateFormat;TimeFormat;Day;Month;Year;Hour;Minute;GRLogo;GRLogoX;GRLogoY",
     ";_DateFormat;_TimeFormat;_day;_month;_year;_hour;_minute;graphlogo_print;_resX;_resY1"},
    {133, -1,  // COMSC
     ";Use;EOL;Port",
     ";_Use;dev_type;dev_port"},
    {134, -1,  // SCALES
     ";Use;Type;Port",
     ";_Use;dev_type;dev_port"},
    {135, -1,  // CREDIT
     ";Use;Type;Port",
     ";_Use;dev_type;dev_port"},
    {200, 16,  // RECEIPT_SET
     ";Auto_Export_Journal;SaveStockJournal;Auto_Export_Receipt",
     ";journal_autoexport;translog_store;translog_autoexport"},
    {200, 18,  // RECEIPT_SET
     ";Auto_Export_Journal;Auto_Export_Receipt",
     ";journal_autoexport;translog_autoexport"},
    {200, 19,  // RECEIPT_SET
     ";Auto_Export_Journal;Auto_Export_Receipt",
     ";journal_autoexport;translog_autoexport"},
    {202, -1,  // JOURNAL
     ";Line",
     ";journal_line"},
    {203, -1,  // RECEIPT
     ";Line",
     ";translog_line"},
    {204, -1,  // JOURNAL_CLR
     "",
     ";"},
    {205, -1,  // RECEIPT_CLR
     "",
     ";"},
    {208, -1,  // BASIC_KEYS
     "Key_ID;Def_funct;shift_funct",
     ";prgkey_key;prgkey_keyshift"},
    {214, -1,  // ADVERT_TEXT
     "Line_ID;Text;Type;LookUp",
     ";advertisement_text;advertisement_type;advertisement_lookup"},
    {170, -1,  // ONLINE
     "Type;PLU_id;Ret_pack;Name;Price;TAX_id;Number;NumOper;Number2;UnitName;Unit_id;DPT_id",
     "Type;PLU_id;Ret_pack;Name;Price;TAX_id;Number;NumOper;Number2;UnitName;Unit_id;DPT_id"},
    {213, 18,  // FISC_INFO
     ";last_z_rep_num;current_rcp_num",
     ";reportnum;receiptnum"},
    {217, 18,  // FM_HEADER
     "Record_ID;DATE;TIME;FISLOGO;CURRENCY1;CURRENCY2;VERSION;SERNUM;UID1;UID2;UID3;UID4;UID5;"
     "UID6;UID7;TPN",
     ";fm_header_date;fm_header_time;fm_header_fislogo;fm_header_currency1;fm_header_currency2;"
     "fm_header_version;fm_header_sernum;fm_header_uid1;fm_header_uid2;fm_header_uid3;"
     "fm_header_uid4;fm_header_uid5;fm_header_uid6;fm_header_uid7;fm_header_tpn"},
    {218, 18,  // FM_UNIQUENUM
     "Record_ID;DATE;TIME;UNIQUE_NUM",
     ";fm_uniquenum_date;fm_uniquenum_time;fm_uniquenum_num"},
    {219, 18,  // FM_TAXRATE
     "Record_ID;DATE;TIME;NEXT_REP_NUM;TAXRATE1;TAXRATE2;TAXRATE3;TAXRATE4;TAXSTATUS1;TAXSTATUS2;"
     "TAXSTATUS3;TAXSTATUS4",
     ";fm_taxrate_date;fm_taxrate_time;fm_taxrate_nextrepnum;fm_taxrate_taxrate1;"
     "fm_taxrate_taxrate2;fm_taxrate_taxrate3;fm_taxrate_taxrate4;fm_taxrate_taxstatus1;"
     "fm_taxrate_taxstatus2;fm_taxrate_taxstatus3;fm_taxrate_taxstatus4"},
    {220, 18,  // FM_REPORT
     "Record_ID;DATE;TIME;SALE_DATE;GROSS;GROSS_NEG;GT;TAXABLE1;TAXABLE2;TAXABLE3;TAXABLE4;TAX1;"
     "TAX2;TAX3;TAX4;RCP_COUNT;DISC_COUNT;DISC_AMOUNT;REF_COUNT;REF_AMOUNT;Inv_Rcp_count;"
     "Inv_Rcp_amount;Neg_items_count;Neg_items_amount;MRS_NUM;Taxrates_Rec_num",
     ";fm_rp_date;fm_rp_time;fm_rp_saledate;fm_rp_gross;fm_rp_grossneg;fm_rp_gt;fm_rp_taxable1;"
     "fm_rp_taxable2;fm_rp_taxable3;fm_rp_taxable4;fm_rp_tax1;fm_rp_tax2;fm_rp_tax3;fm_rp_tax4;"
     "fm_rp_rcpt_count;fm_rp_disc_count;fm_rp_disc_amount;fm_rp_ref_count;fm_rp_ref_amount;"
     "fm_rp_invrcpt_count;fm_rp_invrcpt_amount;fm_rp_negitems_count;fm_rp_negitems_amount;"
     "fm_rp_mrs_num;fm_rp_taxratesrec_num"},
    {221, 18,  // FM_MRS
     "Record_ID;DATE;TIME;Next_Rep_num",
     ";fm_mrs_date;fm_mrs_time;fm_mrs_nextrepnum"},
    {222, 18,  // FM_DIGEST
     "Record_ID;DATE;TIME;SALE_DATE;Text_Jrn_Code;Data_Jrn_Code",
     ";fm_digest_date;fm_digest_time;fm_digest_saledate;fm_digest_ecode;fm_digest_bcode"},
    {223, 18,  // FM_DSPDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_dspdisc_date;fm_dspdisc_time;fm_dspdisc_nextrepnum;fm_dspdisc_unplgdate;"
     "fm_dspdisc_unplgtime"},
    {224, 18,  // FM_PRNDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_prndisc_date;fm_prndisc_time;fm_prndisc_nextrepnum;fm_prndisc_unplgdate;"
     "fm_prndisc_unplgtime"},
    {225, 18,  // FM_FMDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_fmdisc_date;fm_fmdisc_time;fm_fmdisc_nextrepnum;fm_fmdisc_unplgdate;fm_fmdisc_unplgtime"},
    {226, 18,  // FM_SRVCMSG
     "Record_ID;DATE;TIME;Next_Rep_num",
     ";fm_srvcmsg_date;fm_srvcmsg_time;fm_srvcmsg_nextrepnum"},
    {217, 19,  // FM_HEADER
     "Record_ID;DATE;TIME;FISLOGO;CURRENCY1;CURRENCY2;VERSION;SERNUM;UID1;UID2;UID3;UID4;UID5;"
     "UID6;UID7;UID8;UID9;TPN",
     ";fm_header_date;fm_header_time;fm_header_fislogo;fm_header_currency1;fm_header_currency2;"
     "fm_header_version;fm_header_sernum;fm_header_uid1;fm_header_uid2;fm_header_uid3;"
     "fm_header_uid4;fm_header_uid5;fm_header_uid6;fm_header_uid7;fm_header_uid8;fm_header_uid9;"
     "fm_header_tpn"},
    {218, 19,  // FM_UNIQUENUM
     "Record_ID;DATE;TIME;UNIQUE_NUM",
     ";fm_uniquenum_date;fm_uniquenum_time;fm_uniquenum_num"},
    {219, 19,  // FM_TAXRATE
     "Record_ID;DATE;TIME;NEXT_REP_NUM;TAXRATE1;TAXRATE2;TAXRATE3;TAXRATE4;TAXRATE5;TAXRATE6;"
     "TAXRATE7;TAXSTATUS1;TAXSTATUS2;TAXSTATUS3;TAXSTATUS4;TAXSTATUS5;TAXSTATUS6;TAXSTATUS7",
     ";fm_taxrate_date;fm_taxrate_time;fm_taxrate_nextrepnum;fm_taxrate_taxrate1;"
     "fm_taxrate_taxrate2;fm_taxrate_taxrate3;fm_taxrate_taxrate4;fm_taxrate_taxrate5;"
     "fm_taxrate_taxrate6;fm_taxrate_taxrate7;fm_taxrate_taxstatus1;fm_taxrate_taxstatus2;"
     "fm_taxrate_taxstatus3;fm_taxrate_taxstatus4;fm_taxrate_taxstatus5;fm_taxrate_taxstatus6;"
     "fm_taxrate_taxstatus7"},
    {220, 19,  // FM_REPORT
     "Record_ID;DATE;TIME;SALE_DATE;GROSS;GROSS_NEG;GT;TAXABLE1;TAXABLE2;TAXABLE3;TAXABLE4;"
     "TAXABLE5;TAXABLE6;TAXABLE7;TAX1;TAX2;TAX3;TAX4;TAX5;TAX6;TAX7;RCP_COUNT;DISC_COUNT;"
     "DISC_AMOUNT;REF_COUNT;REF_AMOUNT;Inv_Rcp_count;Inv_Rcp_amount;Neg_items_count;"
     "Neg_items_amount;MRS_NUM;Taxrates_Rec_num",
     ";fm_rp_date;fm_rp_time;fm_rp_saledate;fm_rp_gross;fm_rp_grossneg;fm_rp_gt;fm_rp_taxable1;"
     "fm_rp_taxable2;fm_rp_taxable3;fm_rp_taxable4;fm_rp_taxable5;fm_rp_taxable6;fm_rp_taxable7;"
     "fm_rp_tax1;fm_rp_tax2;fm_rp_tax3;fm_rp_tax4;fm_rp_tax5;fm_rp_tax6;fm_rp_tax7;"
     "fm_rp_rcpt_count;fm_rp_disc_count;fm_rp_disc_amount;fm_rp_ref_count;fm_rp_ref_amount;"
     "fm_rp_invrcpt_count;fm_rp_invrcpt_amount;fm_rp_negitems_count;fm_rp_negitems_amount;"
     "fm_rp_mrs_num;fm_rp_taxratesrec_num"},
    {221, 19,  // FM_MRS
     "Record_ID;DATE;TIME;Next_Rep_num",
     ";fm_mrs_date;fm_mrs_time;fm_mrs_nextrepnum"},
    {222, 19,  // FM_DIGEST
     "Record_ID;DATE;TIME;SALE_DATE;Text_Jrn_Code;Data_Jrn_Code",
     ";fm_digest_date;fm_digest_time;fm_digest_saledate;fm_digest_ecode;fm_digest_bcode"},
    {223, 19,  // FM_DSPDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_dspdisc_date;fm_dspdisc_time;fm_dspdisc_nextrepnum;fm_dspdisc_unplgdate;"
     "fm_dspdisc_unplgtime"},
    {224, 19,  // FM_PRNDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_prndisc_date;fm_prndisc_time;fm_prndisc_nextrepnum;fm_prndisc_unplgdate;"
     "fm_prndisc_unplgtime"},
    {225, 19,  // FM_FMDISC
     "Record_ID;DATE;TIME;Next_Rep_num;UNPLUG_DATE;UNPLUG_TIME",
     ";fm_fmdisc_date;fm_fmdisc_time;fm_fmdisc_nextrepnum;fm_fmdisc_unplgdate;fm_fmdisc_unplgtime"},
    {226, 19,  // FM_SRVCMSG
     "Record_ID;DATE;TIME;Next_Rep_num",
     ";fm_srvcmsg_date;fm_srvcmsg_time;fm_srvcmsg_nextrepnum"},
    {-1, 0, nullptr, nullptr},
};
// Stops the build when a row is lost or added without this count being changed. The 57 rows are 23
// that hold for all model groups, 5 for group 16, 15 for group 18 and 14 for group 19; the end row
// makes 58. Only the number of rows is checked. Lists of different length, a repeated pair of
// table number and group, or an end row that is not the last one would still compile, so these
// need a look by hand whenever the table is edited.
static_assert(std::size(kFieldMap) == 58, "57 rows and the end row");

}  // namespace

// The span covers all 58 rows, the end row included. A loop over it must stop at table number -1
// before it touches the lists, because both are null there. One table can turn up several times,
// DAILY for instance once each for groups 16, 18 and 19, so a walk has to look at the group too.
// In the LOGO row of group 19 the partners of Down1 to Down9 carry a leading byte 1, which keeps
// them apart from the same logoline names used for UP1 to UP9. The rows are constant static data,
// so the span stays valid.
std::span<const FieldMapRow> FieldMapRows() { return kFieldMap; }

// Gives the first row that fits both the table number and the model group, or null. For table 10
// and group 18 it passes the nine rows of tables 0 to 6, then the row of table 10 for group 16,
// which fails on the group, and returns the next one. The pointer leads into the constant table,
// so it stays valid, must not be freed, and is the same for equal arguments. Callers have to test
// it for null before they read the lists.
const FieldMapRow* FindFieldMap(int32_t tableId, int32_t modelGroup) {
    // The rows are tried in table order, since they are not sorted by number: 100, 109 and 103
    // follow each other, and 214 comes before 170. A binary search would therefore miss rows. The
    // first fit wins, which matters only if a table has both a row for all groups and one for a
    // single group. No table has both today; if one ever does, the single-group row must stand
    // first or it will not be reached. The loop variable is a reference because its address is
    // returned, and a copy would be gone after the loop.
    for (const auto& row : kFieldMap) {
        // The end row must never be given out, as its lists are null. Without this stop a search
        // for table -1 with group 0 would match it. Table number -1 does occur as a value:
        // CComponentDriver starts with it before a table is chosen. Stopping here makes such a
        // search end in null like one for an unknown table. Rows placed after the end row would
        // not be found.
        if (row.tableId == -1) break;
        // A group of -1 in the row fits whatever group is asked for, even one that no row
        // mentions. It is no wildcard in the argument: with group -1, the value CComponentDriver
        // starts with, PLU is found but DAILY is not. The group has to be right because the same
        // library field can have another partner: vat_rate_0 goes with finrep_vatrate7 in groups
        // 16 and 19 but with finrep_vatrate4 in group 18, and GT2 goes with finrep_gt2 in group 16
        // but with finrep_gt in the other two.
        if (row.tableId == tableId && (row.modelGroup == -1 || row.modelGroup == modelGroup)) return &row;
    }
    // Reached for an unknown table number and also for a known table without a row for the group.
    // MONTHLY exists only for group 16, FISC_INFO only for group 18, and tables 217 to 226 only
    // for groups 18 and 19, so table 11 with group 19 runs through all rows and ends here. No
    // error is set or thrown; what a missing row means is left to the caller.
    return nullptr;
}

// True as soon as the map has a fitting row, so adding a row is enough to make SupportsTable of
// the family driver report the table as served. The answer can differ between related tables: for
// group 18, MONTHLY (11) gives false while MONTHLY_CLR (22) gives true, because its row holds for
// all groups. It says nothing about the direction of a transfer, nor whether the component could
// be created.
bool IsComTableSupported(int32_t tableId, int32_t modelGroup) { return FindFieldMap(tableId, modelGroup) != nullptr; }

}  // namespace ecr
