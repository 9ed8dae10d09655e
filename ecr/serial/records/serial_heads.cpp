/*
 * Holds semicolon-separated head lists keyed by table id, and looks one up for registers in fiscal
 * other-language mode. The lists must stay in step with the code that handles the records: the
 * heads under 211 and 212 are those EncodePrintFmReport and EncodeMakeRaPo read, and those under
 * 213 are set by DecodeFiscalInfo. The data is constant, so the functions need no set-up and may
 * be called in any order.
 */
#include "ecr/serial/records/serial_heads.h"

namespace ecr {

namespace {

// Long lists are split into adjacent literals that the language joins without a separator, so a
// piece followed by another must end in a semicolon; otherwise the last head of one line and the
// first of the next become a single name. An id should occur once, as the lookup stops at the
// first match.
constexpr SerialHeadList kFiscalOther[] = {
    {0, "PLU_id;Barcode;Name;Desc;Sole;Print_Stock;Neg;Pack;Unit_id;DPT_id;Sale;TAX_id;LPLU1;Price;Stock;Number;Amount"},
    {1, "DPT_id;Name;TAX_id;Sole;Sale;Neg;Price;DNumber;DAmount;PNumber;PAmount"},
    {3, "TAX_id;TValue;DAmount;DTAX;PAmount;PTAX"},
    {6, "UpLines;Up1;Up2;Up3;Up4;Up5;Up6;Up7;Up8;Up9;DownLines;Down1;Down2;Down3;Down4;Down5"},
    {10, "GT2;Num_Purchase;rVoid;num_Void;Void_ms;Num_void_ms;Refund;Num_Refund;RA_Cash;Num_RA_Cash;Euro_RA_cash;"
         "Euro_Num_RA_Cash;PO_cash;Num_PO_cash;Euro_PO_cash;Euro_Num_PO_cash;RA_check;Num_RA_check;Euro_RA_check;"
         "Euro_Num_RA_check;PO_check;Num_PO_check;Euro_PO_check;Euro_Num_PO_check;Discount;Num_Discount;Add-on;"
         "Num_Add-on;Cash;Num_Cash;Euro_Cash;Euro_Num_Cash;Check;Num_Check;Euro_Check;Euro_Num_Check;Credit;"
         "Num_Credit;Cash_drawer;Euro_Cash_drawer;Check_drawer;Euro_Check_drawer;Credit_drawer;Pack;Pack_Num;"
         "Pack_ref;Pack_ref_Num;Pack_void;Pack_void_Num;Num_Bill;Num_Bill_Fiscal;Num_TAX_Change;Num_RA_All;"
         "Invalid_Rcp_Amount;Invalid_Rcp_Count"},
    {12, "GT2"},
    {100, "Name;Base;Value;Value_2;Place;Round;Type;Disabled"},
    {101, "RNumber"},
    {102, "Sys11;Sys12;Sys13;Sys14;Sys15;Sys16;Sys21;Sys22;Sys23;Sys26;Sys27;Sys41;Sys42;Sys43;Sys44;Port_PC;Baud_PC;"
          "Online_PC;Port_PT;Type_PT;Port_Scan;Baud_Scan;EOL_Scan;Port_Scales1;Type_Scales1;Port_Scales2;"
          "Type_Scales2;JODO_enabled;JODO_PC_PORT;Use_RS485;RS485_Loge_Level;RS485_Delay;Sys63;Sys65;Sys66;"
          "ECR_Number;RateAdd;MaxRateAdd;RateDisc;MaxRateDisc;ECR_Time;ECR_Date"},
    {129, "DateFormat;TimeFormat;Day;Month;Year;Hour;Minute;Second;TextLogo;GRLogo;GRLogoD;GRLogoX;GRLogoY;GRLogoYD"},
    {130, "DSubtotal;DPrice;DTAX;PPrice;PTAX;PAmount;PSubtotal;TSubtotal;TPrice;TTAX;TAmount;PROGPrice"},
    {172, "Total;Netto0;Netto1;TAX1;Netto2;TAX2;Netto3;TAX3"},
    {200, "JODO_Export_Receipt;JODO_Export_Report;JODO_Export_Memory;FAStock;ClientInput;IssueActual;Decimal;"
          "PriceToCode;PrintBarcode;PrefixBarcode;CountPriceToCode;PrintCodeNumber;PrintLine;Search18;Print13_5;"
          "Print13_2;Print18;Print_PLU_ID;PLU_Search_Mode"},
    {203, "0_ECRType;0_ReceiptType;0_Contract_id;0_DateStart;0_Cash_num;0_Receipt_num;0_Cashier;0_Purchase_value;"
          "0_tax_total;0_Difference;1_item_id;1_Name;1_Prg_price;1_Total_Price;1_first_quantity;1_quantity_operator;"
          "1_second_quantity;1_Quantity;1_tax_rate;1_TAX_id;1_Pack;1_linked_item;1_SaleType;2_TAX_id;2_tValue;"
          "2_Brutto;2_TAX;3_CurrencyType;3_PayType;3_Value;3_NationalValue;3_Rate;4_item_id;4_adjustment_type;"
          "4_percent_modification;4_modification_value;4_void_item;4_sbtl_value;4_adjustment_mode"},
    {211, "Print_Type;Range_Type;First_report;Last_report"},
    {212, "Type;Name;Reason;Currency;Value;Tender"},
    {213, "last_z_rep_num;current_rcp_num"},
};

}  // namespace

// The span views the static array and stays valid for the whole program.
std::span<const SerialHeadList> FiscalOtherLanguageHeadLists() { return kFiscalOther; }

// Id 0 is a real entry, not a sign for no table. The returned pointer is to a literal with static
// lifetime and must not be freed.
const char* SerialDefaultHeadList(int32_t tableId, bool fiscalOtherLanguage) {
    if (!fiscalOtherLanguage) return nullptr;
    for (const SerialHeadList& list : kFiscalOther)
        if (list.tableId == tableId) return list.heads;
    return nullptr;
}

}  // namespace ecr
