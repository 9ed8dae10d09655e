/*
 * Holds the constant table catalogue and answers two kinds of question from it: which default
 * heads a table has for a family, and whether a type row supports a table for an operation. A
 * support question finds the entry by id or by name and then runs through one shared check: the
 * row must be selectable and not hidden, the row's family may answer for itself, and otherwise the
 * letter at the row's position in the entry's mask is tested against the operation. Nothing here
 * keeps state between calls, so the functions can be called in any order.
 */
#include "ecr/frame/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "ecr/frame/default_heads.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

// Head lists come from default_heads.cpp; the masks hold one letter per type row. Id 213 has
// two names, and ids 217 to 226 have no mask: only the component family serves them.
constexpr EcrTableDef kTableCatalog[] = {
    {0, heads::kPlu1, heads::kPlu2, heads::kPlu4,
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.x", "PLU"},
    {1, heads::kDpt1, heads::kDpt2, heads::kDpt4,
     "XXXXXXXXXXXXXXXXXXXXXXxXXXXXXXX.x", "DPT"},
    {2, heads::kAddon1, heads::kAddon2, heads::kAddon4,
     "WWWWWWWWWWWWWWWWWWWWWWXXWWWWWWW.x", "ADDON"},
    {3, heads::kTax1, heads::kTax2, heads::kTax4,
     "XXXXXXXXXXXXXXXXXXXXXXWXXXXXXXX..", "TAX"},
    {4, heads::kCashier1, heads::kCashier2, heads::kCashier4,
     "XXXXXXXXXXXXXXXXXXXXXXxXXXXXXXX.x", "CASHIER"},
    {5, heads::kUnits1, heads::kUnits2, heads::kUnits4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.W", "UNITS"},
    {6, heads::kLogo1, heads::kLogo2, heads::kLogo4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.W", "LOGO"},
    {10, heads::kDaily1, heads::kDaily2, heads::kDaily4,
     "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ.Z", "DAILY"},
    {11, heads::kDaily1, heads::kDaily2, heads::kMonthly4,
     "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ.Z", "MONTHLY"},
    {12, heads::kGt1, heads::kGt1, heads::kGt1,
     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.r", "GT"},
    {20, heads::kPluClr1, nullptr, nullptr,
     "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE..", "PLU_CLR"},
    {21, nullptr, nullptr, nullptr,
     "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE..", "DAILY_CLR"},
    {22, nullptr, nullptr, nullptr,
     "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE..", "MONTHLY_CLR"},
    {100, heads::kCurrency1, heads::kCurrency2, heads::kCurrency4,
     "WWWWWWWWWWWWWWWWWWWWWWxWWWWWWWW.W", "CURRENCY"},
    {101, heads::kFunctext1, heads::kFunctext2, heads::kFunctext4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.W", "FUNCTEXT"},
    {102, heads::kService1, heads::kService2, heads::kService4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.W", "SERVICE"},
    {103, heads::kService1, nullptr, heads::kGrlogo4,
     ".W.W.WWWWWWWWWWWWWWWWWWWWWWWWWW.W", "GRLOGO"},
    {104, nullptr, nullptr, heads::kGrlogo4,
     "......................W.WWWWWWW.W", "GRLOGOD"},
    {105, nullptr, heads::kPay2, nullptr,
     "......................W.........W", "PAY"},
    {106, nullptr, heads::kTable2, nullptr,
     "......................R.........R", "TABLE"},
    {107, nullptr, heads::kClient2, heads::kClient4,
     "......................xx........*", "CLIENT"},
    {108, nullptr, heads::kGdpt2, nullptr,
     "......................W.........*", "GDPT"},
    {109, heads::kLplu1, heads::kLplu2, heads::kLplu4,
     "WW..WWWWWWWWWWWWWWWWWWW.WWWW.WW.W", "LPLU"},
    {110, nullptr, heads::kLimit2, nullptr,
     "......................W..........", "LIMIT"},
    {111, nullptr, heads::kAppltext2, nullptr,
     "......................W..........", "APPLTEXT"},
    {112, nullptr, heads::kIdent2, nullptr,
     "......................W..........", "IDENT"},
    {113, nullptr, heads::kKey2, nullptr,
     "......................W.........W", "KEY"},
    {114, nullptr, heads::kClientDesc2, nullptr,
     "......................W..........", "CLIENT_DESC"},
    {115, nullptr, heads::kClientTxt2, nullptr,
     "......................W.........W", "CLIENT_TXT"},
    {116, nullptr, heads::kHappyHour2, nullptr,
     "......................W.........W", "HAPPY_HOUR"},
    {118, heads::kHourly1, heads::kHourly1, heads::kHourly4,
     ".................rrr..rZrrrr.rr.R", "HOURLY"},
    {119, nullptr, heads::kPluAdd2, heads::kPluAdd4,
     "......................SS.........", "PLU_ADD"},
    {120, nullptr, heads::kTimes2, nullptr,
     "......................R..........", "TIMES"},
    {121, nullptr, nullptr, heads::kPinpad4,
     ".......................R.........", "PINPAD"},
    {122, nullptr, heads::kInline2, nullptr,
     "......................W..........", "INLINE"},
    {123, nullptr, nullptr, heads::kKeyboard4,
     ".......................W.........", "KEYBOARD"},
    {124, nullptr, nullptr, nullptr,
     "......................R..........", "RAM"},
    {126, nullptr, heads::kInfo2, heads::kInfo4,
     "......................RR.........", "INFO"},
    {127, nullptr, nullptr, nullptr,
     "......SS.......SSSSSSS.SSSSSSSSS.", "MSG"},
    {128, nullptr, nullptr, heads::kRegister4,
     ".......................W.........", "REGISTER"},
    {129, heads::kDtime1, heads::kDtime2, heads::kDtime4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..", "DTIME"},
    {130, heads::kRound1, heads::kRound2, heads::kRound4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..", "ROUND"},
    {131, heads::kPrint1, heads::kPrint2, heads::kPrint4,
     "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..", "PRINT"},
    {132, heads::kCompc1, heads::kCompc2, heads::kCompc4,
     "......................WWWWWW.WW..", "COMPC"},
    {133, heads::kComsc1, heads::kCompc2, heads::kCompc4,
     "......................WWWWWW.WW..", "COMSC"},
    {134, heads::kScales1, heads::kCompc2, heads::kCompc4,
     "......................WWWWWW.WW..", "SCALES"},
    {135, heads::kScales1, heads::kCompc2, heads::kCompc4,
     "......................WWWWWW.WW..", "CREDIT"},
    {136, nullptr, nullptr, heads::kCompc4,
     ".......................W.........", "EXTERN"},
    {137, nullptr, nullptr, heads::kKplu4,
     ".......................W.........", "KPLU"},
    {138, nullptr, nullptr, heads::kKaddon4,
     ".......................W.........", "KADDON"},
    {139, nullptr, nullptr, nullptr,
     "................................*", "SPLU"},
    {140, nullptr, heads::kDplu2, nullptr,
     "......................W.........*", "DPLU"},
    {141, nullptr, heads::kDlplu2, nullptr,
     "......................W.........*", "DLPLU"},
    {142, nullptr, heads::kAddtext2, nullptr,
     "......................W.........*", "ADDTEXT"},
    {143, nullptr, nullptr, nullptr,
     "................................*", "STOCK"},
    {144, nullptr, nullptr, nullptr,
     "................................*", "PAY_CURR"},
    {145, nullptr, heads::kPayCash2, nullptr,
     "......................R.........*", "PAY_CASH"},
    {146, nullptr, nullptr, nullptr,
     "................................*", "GCLIENT"},
    {147, nullptr, heads::kPrinter2, nullptr,
     "......................W.........*", "PRINTER"},
    {148, nullptr, nullptr, nullptr,
     "................................*", "S_COM"},
    {149, nullptr, nullptr, nullptr,
     "................................*", "DEVICE"},
    {150, nullptr, nullptr, nullptr,
     "................................*", "NETWORK"},
    {151, nullptr, nullptr, nullptr,
     "................................*", "LREPORT"},
    {152, nullptr, nullptr, nullptr,
     "................................*", "BILL"},
    {153, nullptr, nullptr, nullptr,
     "................................*", "BILLITEM"},
    {154, nullptr, heads::kPromo2, nullptr,
     "......................W.........*", "PROMO"},
    {155, nullptr, nullptr, nullptr,
     "................................*", "TPROMO"},
    {156, nullptr, nullptr, nullptr,
     "................................*", "QUALIF1"},
    {157, nullptr, nullptr, nullptr,
     "................................*", "QUALIF2"},
    {158, nullptr, nullptr, nullptr,
     "................................*", "OFFER1"},
    {159, nullptr, nullptr, nullptr,
     "................................*", "OFFER2"},
    {161, nullptr, nullptr, nullptr,
     "................................*", "BPLU"},
    {162, nullptr, nullptr, nullptr,
     "................................*", "GBPLU"},
    {163, nullptr, heads::kFlags2, nullptr,
     "......................W.........W", "FLAGS"},
    {164, nullptr, heads::kCompc2, nullptr,
     "......................W..........", "ECM"},
    {165, heads::kScales1, heads::kCompc2, nullptr,
     "......................W.WWWW.WW..", "SCALES2"},
    {167, nullptr, heads::kLock2, nullptr,
     "......................S..........", "LOCK"},
    {168, nullptr, heads::kLock2, nullptr,
     "......................S..........", "UNLOCK"},
    {169, nullptr, heads::kDaily2, nullptr,
     "......................Z..........", "YEARLY"},
    {170, heads::kOnline1, nullptr, nullptr,
     "SS..SSSSSSSSSSSSSSSSSS..SSSSSSS..", "ONLINE"},
    {171, heads::kOnlineInfo1, nullptr, nullptr,
     "RR..RRRRRRRRRRRRRRRRRR..RRRRRRR..", "ONLINE_INFO"},
    {172, heads::kOnlineTax1, nullptr, nullptr,
     "RR..RRRRRRRRRRRRRRRRRR..RRRRRRR..", "ONLINE_TAX"},
    {200, heads::kReceiptSet1, heads::kReceiptSet2, heads::kReceiptSet4,
     ".W.W..WW..W..W.WWWWWWWWWWWWWWWW..", "RECEIPT_SET"},
    {201, heads::kJournalLen1, nullptr, nullptr,
     ".R.R..RR..R..R.RRR..RR..RRRRRRR..", "JOURNAL_LEN"},
    {202, heads::kJournal1, heads::kJournal1, heads::kJournal1,
     ".Z.Z..ZZ..Z..Z.ZZZ..ZZZzZZZZZZZ.Z", "JOURNAL"},
    {203, heads::kReceipt1, heads::kReceipt2, heads::kReceipt4,
     ".Z.Z..ZZ..Z..Z.ZZZ..ZZZzZZZZZZZ.Z", "RECEIPT"},
    {204, nullptr, nullptr, nullptr,
     ".E.E..EE..E..E.EEE..EEE.EEEEEEE..", "JOURNAL_CLR"},
    {205, nullptr, nullptr, nullptr,
     ".E.E..EE..E..E.EEE..EEE.EEEEEEE..", "RECEIPT_CLR"},
    {206, heads::kPluCount1, nullptr, nullptr,
     "RR.RRRRRRRRRRRRRRRRRRR..RRRRRRR..", "PLU_COUNT"},
    {207, heads::kProgKeys1, nullptr, nullptr,
     ".................WWW.....WWW.WW..", "PROG_KEYS"},
    {208, heads::kBasicKeys1, nullptr, nullptr,
     ".........................WWW.WW..", "BASIC_KEYS"},
    {209, heads::kReports1, heads::kReports1, nullptr,
     ".................SSS..S.SSSS.SS..", "REPORTS"},
    {210, nullptr, nullptr, nullptr,
     ".S....S...S..S......S...S SSSS...", "OPEN_DRAWER"},
    {211, nullptr, nullptr, nullptr,
     "............................S....", "PRINT_FM_REPORT"},
    {212, nullptr, nullptr, nullptr,
     "............................S....", "MAKE_RA_PO"},
    {213, nullptr, nullptr, nullptr,
     ".R....R...R..R......R...R RRRR...", "FISC_INFO"},
    {213, nullptr, nullptr, nullptr,
     ".R....R...R..R......R...R RRRR...", "FISCAL_INFO"},
    {214, nullptr, nullptr, nullptr,
     ".................................", "ADVERT_TEXT"},
    {217, nullptr, nullptr, nullptr,
     nullptr, "FM_HEADER"},
    {218, nullptr, nullptr, nullptr,
     nullptr, "FM_UNIQUENUM"},
    {219, nullptr, nullptr, nullptr,
     nullptr, "FM_TAXRATE"},
    {220, nullptr, nullptr, nullptr,
     nullptr, "FM_REPORT"},
    {221, nullptr, nullptr, nullptr,
     nullptr, "FM_MRS"},
    {222, nullptr, nullptr, nullptr,
     nullptr, "FM_DIGEST"},
    {223, nullptr, nullptr, nullptr,
     nullptr, "FM_DSPDISC"},
    {224, nullptr, nullptr, nullptr,
     nullptr, "FM_PRNDISC"},
    {225, nullptr, nullptr, nullptr,
     nullptr, "FM_FMDISC"},
    {226, nullptr, nullptr, nullptr,
     nullptr, "FM_SRVCMSG"},
    {-1, nullptr, nullptr, nullptr, nullptr, ""},  // end entry
};
// The look-ups walk exactly kCatalogEntryCount entries and do not test for the end entry, so an
// entry added without raising the count would leave the last real one unsearched. This check turns
// such a mismatch into a build error: 108 entries plus the end entry make 109.
static_assert(std::size(kTableCatalog) == kCatalogEntryCount + 1);

// The four-iterator form of std::equal also demands equal lengths, so "plu" matches "PLU" but not
// "PLU_ADD". Letters are folded by std::toupper, which follows the current C locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Where char is signed, bytes above 127 would reach std::toupper as negative values, for
        // which its behaviour is undefined; the cast keeps them in range.
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// Points at the end entry itself, one past the last searchable entry. It serves both as the search
// limit and as the "not found" mark, so the end entry is never handed out as a match.
const EcrTableDef* EntriesEnd() { return kTableCatalog + kCatalogEntryCount; }

}  // namespace

// The span covers the whole array, end entry included, so a caller that walks it has to stop at id
// -1 or after kCatalogEntryCount elements.
std::span<const EcrTableDef> TableCatalog() { return kTableCatalog; }

// Linear search that stops at the first match. The result points into static data, so it stays
// valid for the whole run and is not the caller's to free.
const EcrTableDef* FindTableDefByName(std::string_view name) {
    const auto* it = std::find_if(kTableCatalog, EntriesEnd(),
                                  [&](const EcrTableDef& e) { return EqualNoCase(e.name, name); });
    return it == EntriesEnd() ? nullptr : it;
}

// -1 cannot be mistaken for a real table, since only the end entry carries it. Both names of id
// 213, "FISC_INFO" and "FISCAL_INFO", give 213 here, so the way back from id to name is not
// unique.
int32_t FindTableId(std::string_view name) {
    const EcrTableDef* entry = FindTableDefByName(name);
    return entry ? entry->id : -1;
}

// The first match wins, so id 213 always resolves to the FISC_INFO entry and never to the
// FISCAL_INFO one behind it. The two have the same mask and no heads, so the choice only affects
// the name.
int FindTableIndex(int32_t id, bool noDefault) {
    for (int i = 0; i < kCatalogEntryCount; ++i)
        if (kTableCatalog[i].id == id) return i;
    // The fallback 0 is a valid index and can be used to subscript the catalogue at once, but it
    // cannot be told apart from a real hit on PLU; callers that need the difference pass
    // `noDefault` and must test for -1 before indexing.
    return noDefault ? -1 : 0;
}

// Asks with `noDefault` set: with the fallback, an unknown id would come back as the PLU entry,
// and the support check would then read PLU's letters for a table that does not exist.
const EcrTableDef* FindTableDef(int32_t id) {
    const int index = FindTableIndex(id, true);
    return index < 0 ? nullptr : &kTableCatalog[index];
}

// Each operation has its own list of allowing letters, and case changes the meaning. 'X' allows
// update, read action, receive and send, and 'x' adds write action. 'R' allows receive, and 'r'
// adds read action. 'E' allows only send, apart from kOpAnySupport, which accepts them all.
bool CapabilityAllows(int operation, char letter) {
    const char* allowing = nullptr;
    switch (operation) {
    case kOpUpdate: allowing = "*xXSWw"; break;
    case kOpReadAction: allowing = "*xXrZ"; break;
    case kOpWriteAction: allowing = "*xZz"; break;
    case kOpReceive: allowing = "*xXrRZWwz"; break;
    case kOpSend: allowing = "*xXESWw"; break;
    // Tests for the absence of a refusal, not for a listed letter, so a blank passes. The
    // OPEN_DRAWER mask has a blank at row 25: that row gets true here and false for every other
    // operation.
    case kOpAnySupport: return letter != '.' && letter != '\0';
    // Leaving here also guarantees that `allowing` is set by the time it is searched below.
    default: return false;
    }
    // std::strchr treats the terminating null as part of the string, so without the first test
    // '\0', the "no letter" answer of CapabilityLetter, would be found in every list and allow
    // everything.
    return letter != '\0' && std::strchr(allowing, letter) != nullptr;
}

// Two fallbacks meet here. An unknown id such as 999 reads the PLU entry's list, while a known
// table without a list in the column, such as 21, gives an empty text. The result is therefore
// never null.
const char* DefaultHeadList(int32_t tableId, HeadsColumn column) {
    // A null member pointer has to be caught before it is applied with .*, which would be
    // undefined behaviour.
    if (!column) return "";
    const char* list = TableCatalog()[FindTableIndex(tableId)].*column;
    return list ? list : "";
}

// A mask of 33 letters has 31 that count, rows 0 to 30. PLU gives 'x' for row 30, but '\0' for row
// 32 although its mask holds an 'x' there too.
char CapabilityLetter(const EcrTableDef& entry, int row) {
    if (!entry.mask || row < 0) return '\0';
    // The last two letters of every mask belong to rows that no mask ever serves.
    const int consulted = static_cast<int>(std::strlen(entry.mask)) - 2;
    // The length became an int before 2 was taken off, so a mask shorter than two letters would
    // give a negative limit that no row passes, not a huge unsigned one.
    return row < consulted ? entry.mask[row] : '\0';
}

namespace {

// Shared by both public checks, which differ only in how they find the entry; `entry` may be null
// when the look-up failed. The row is judged before the family is asked, so a family's answer
// cannot bring back a hidden or unselectable row.
bool RowSupports(int32_t language, bool fiscal, int typeCount, int row, const EcrTableDef* entry,
                 int operation, FamilyTableQuery familyQuery) {
    if (!IsTypeSelectable(language, fiscal, typeCount, row)) return false;
    // The same row number picks the type row here and the mask letter below, so the order of the
    // type rows and the order of the letters must be kept in step.
    const EcrTypeRow* type = TypeRowAt(language, fiscal, row);
    if (!type || type->family == kFamilyHidden) return false;
    // Has to come before the family query, which already reads the entry's id.
    if (!entry) return false;
    // An answer from the family is final, whether true or false; only nullopt goes on to the
    // letters. For ids 217 to 226 this is the only way to get true, because without a mask their
    // letter is '\0'.
    if (familyQuery)
        if (const std::optional<bool> own = familyQuery(type->family, entry->id, type->group)) return *own;
    // For example, PLU_CLR has 'E' at row 5, so that row gets true for kOpSend and false for
    // kOpReceive.
    return CapabilityAllows(operation, CapabilityLetter(*entry, row));
}

}  // namespace

// An id the catalogue lacks reaches RowSupports as null and gives false.
bool IsTableSupported(int32_t language, bool fiscal, int typeCount, int row, int32_t tableId,
                      int operation, FamilyTableQuery familyQuery) {
    return RowSupports(language, fiscal, typeCount, row, FindTableDef(tableId), operation,
                       familyQuery);
}

// The family query still receives the entry's id, not the name, so both names of id 213 put the
// same question to it.
bool IsTableSupportedByName(int32_t language, bool fiscal, int typeCount, int row,
                            std::string_view tableName, int operation, FamilyTableQuery familyQuery) {
    return RowSupports(language, fiscal, typeCount, row, FindTableDefByName(tableName),
                       operation, familyQuery);
}

}  // namespace ecr
