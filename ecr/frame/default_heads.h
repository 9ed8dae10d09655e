#pragma once
// Default head lists of the catalogue: the field names in which the serial, session and
// terminal families deliver and expect a table's values. The record takes one of them when a
// table is selected (catalogue.h's DefaultHeadList, by the family's column); encoders and
// decoders look fields up by these names.
#include <cstdint>

namespace ecr {

// The lists, named after the first table that uses them and the family (1, 2, 4).
namespace heads {
extern const char kPlu1[];
extern const char kPlu2[];
extern const char kPlu4[];
extern const char kDpt1[];
extern const char kDpt2[];
extern const char kDpt4[];
extern const char kAddon1[];
extern const char kAddon2[];
extern const char kAddon4[];
extern const char kTax1[];
extern const char kTax2[];
extern const char kTax4[];
extern const char kCashier1[];
extern const char kCashier2[];
extern const char kCashier4[];
extern const char kUnits1[];
extern const char kUnits2[];
extern const char kUnits4[];
extern const char kLogo1[];
extern const char kLogo2[];
extern const char kLogo4[];
extern const char kDaily1[];
extern const char kDaily2[];
extern const char kDaily4[];
extern const char kMonthly4[];
extern const char kGt1[];
extern const char kPluClr1[];
extern const char kCurrency1[];
extern const char kCurrency2[];
extern const char kCurrency4[];
extern const char kFunctext1[];
extern const char kFunctext2[];
extern const char kFunctext4[];
extern const char kService1[];
extern const char kService2[];
extern const char kService4[];
extern const char kGrlogo4[];
extern const char kPay2[];
extern const char kTable2[];
extern const char kClient2[];
extern const char kClient4[];
extern const char kGdpt2[];
extern const char kLplu1[];
extern const char kLplu2[];
extern const char kLplu4[];
extern const char kLimit2[];
extern const char kAppltext2[];
extern const char kIdent2[];
extern const char kKey2[];
extern const char kClientDesc2[];
extern const char kClientTxt2[];
extern const char kHappyHour2[];
extern const char kHourly1[];
extern const char kHourly4[];
extern const char kPluAdd2[];
extern const char kPluAdd4[];
extern const char kTimes2[];
extern const char kPinpad4[];
extern const char kInline2[];
extern const char kKeyboard4[];
extern const char kInfo2[];
extern const char kInfo4[];
extern const char kRegister4[];
extern const char kDtime1[];
extern const char kDtime2[];
extern const char kDtime4[];
extern const char kRound1[];
extern const char kRound2[];
extern const char kRound4[];
extern const char kPrint1[];
extern const char kPrint2[];
extern const char kPrint4[];
extern const char kCompc1[];
extern const char kCompc2[];
extern const char kCompc4[];
extern const char kComsc1[];
extern const char kScales1[];
extern const char kKplu4[];
extern const char kKaddon4[];
extern const char kDplu2[];
extern const char kDlplu2[];
extern const char kAddtext2[];
extern const char kPayCash2[];
extern const char kPrinter2[];
extern const char kPromo2[];
extern const char kFlags2[];
extern const char kLock2[];
extern const char kOnline1[];
extern const char kOnlineInfo1[];
extern const char kOnlineTax1[];
extern const char kReceiptSet1[];
extern const char kReceiptSet2[];
extern const char kReceiptSet4[];
extern const char kJournalLen1[];
extern const char kJournal1[];
extern const char kReceipt1[];
extern const char kReceipt2[];
extern const char kReceipt4[];
extern const char kPluCount1[];
extern const char kProgKeys1[];
extern const char kBasicKeys1[];
extern const char kReports1[];
}  // namespace heads

}  // namespace ecr
