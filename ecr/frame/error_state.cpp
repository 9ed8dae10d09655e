/*
 * Holds one current error number and composes the message for it on demand. SetError leaves no
 * text behind, while SetErrorText and SetErrorDetail store a finished message that GetFullText
 * hands back unchanged for that number. For other numbers GetFullText puts the number in front and
 * chooses among base text, the family's or session's wording and the range rules, which end in
 * GetExceptionText. Language and family are read from the context at each call, so a composed
 * message follows the current type row.
 */
#include "ecr/frame/error_state.h"

#include <cstdio>

#include "ecr/frame/exceptions.h"

namespace ecr {
namespace {

std::string Num(int64_t n) { return std::to_string(n); }

// Upper-case hexadecimal, padded with "0" to four digits.
std::string Hex4(int64_t n) {
    // Four digits is a minimum width: 12294 gives "3006", while a value above FFFF prints longer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04llX", static_cast<unsigned long long>(n));
    return buf;
}

bool InRange(int32_t code, int32_t lo, int32_t hi) { return code >= lo && code <= hi; }

// Codes whose full text is always the number and the base text, whatever the family. The
// value checks' 82 and 84 are among them: their texts are the library's own, and a refused
// value must not read as an unknown error or as a terminal's message.
bool IsPlainCode(int32_t code) {
    switch (code) {
        case kErrNone: case kErrBadEcrType: case kErrModem: case kErrUserAbort: case kErrBadParameter:
        case kErrForbiddenCall: case kErrTextFile: case kErrActionUnsupported: case kErrRangeNumber:
        case kErrRangeText: case kErrRangeBoolean:
        case kErrNoMemory:
        case kErrDriverLoad:
            return true;
        default:
            return InRange(code, kErrConfigNotSet, kErrConfigUnexpected);
    }
}

// Codes that every first- and second-family message takes from the base table.
bool IsCommonFamilyCode(int32_t code) {
    switch (code) {
        case kErrLinkTimeout: case kErrNotConnected: case kErrForbiddenCall: case kErrActionUnsupported:
        case kErrUpdateWithoutIndex: case kErrPortNotOpen: case kErrDataNotAdded: case kErrNoStoreRaw:
        case kErrModemInUse:
            return true;
        default:
            return InRange(code, kErrNone, kErrPortOpen) ||
                   InRange(code, kErrIndexCorrected, kErrInvalidValue) ||
                   InRange(code, kErrWrongData, kErrSendFailedUnknown) ||
                   InRange(code, kErrPluCount, kErrIrrelevant);
    }
}

// The gaps matter: a number from 401 to 500 missing here, such as 402, is worded by GetSerialText
// as an ACK value instead.
bool IsSerialListed(int32_t code) {
    static constexpr int32_t kRanges[][2] = {
        {5, 8},     {101, 105}, {107, 107}, {201, 201}, {203, 211}, {301, 324}, {326, 351},
        {356, 364}, {366, 372}, {400, 401}, {403, 403}, {405, 406}, {408, 409}, {411, 414},
        {417, 420}, {422, 422}, {424, 425}, {427, 428}, {430, 432}, {435, 439}, {442, 444},
        {456, 458}, {490, 490}, {493, 497}, {499, 499},
    };
    for (const auto& r : kRanges)
        if (InRange(code, r[0], r[1])) return true;
    return false;
}

bool IsSessionListed(int32_t code) {
    static constexpr int32_t kRanges[][2] = {
        {12289, 12293}, {12295, 12306}, {12308, 12325}, {20505, 20508}, {20523, 20523},
        {20534, 20534}, {20540, 20540}, {20608, 20609}, {25109, 25109},
    };
    for (const auto& r : kRanges)
        if (InRange(code, r[0], r[1])) return true;
    return false;
}

// What an error state built without a context reads: ErrorContext's own answers.
constinit const ErrorContext kNoContext;

}  // namespace

// kNoContext is initialised before any global constructor runs, so an error state that is itself a
// global can bind to it.
CEcrError::CEcrError() : context_(kNoContext) {}

void CEcrError::SetError(int32_t code) {
    code_ = code;
    // -1 marks that no text is stored. Calling SetError before SetErrorDetail therefore starts
    // again from the bare message, even when the number stays the same.
    textCode_ = -1;
    fullText_.clear();
}

void CEcrError::SetErrorText(int32_t code, const std::string& text) {
    code_ = code;
    textCode_ = code;
    fullText_ = text;
}

void CEcrError::SetErrorDetail(int32_t code, const std::string& detail, bool parenthesised) {
    // The text is taken before the state changes, so a second detail for the same code is
    // appended to the first.
    std::string text = GetFullText(code);
    code_ = code;
    textCode_ = code;
    fullText_ = parenthesised ? text + " ( " + detail + " )" : text + " " + detail;
}

void CEcrError::Clear() {
    DeleteLogs(false);
    SetError(0);
}

int32_t CEcrError::GetLevel() const {
    if (code_ == 0) return 0;
    return LevelIn(context_.ErrorLevels(), code_);
}

int32_t CEcrError::WriteError(int32_t code) {
    // Setting the same number again would drop a detail stored with it, and the log line would
    // lose it. A different number replaces the current error.
    if (code != code_) SetError(code);
    char head[64];
    std::snprintf(head, sizeof head, "%3d;%d;", static_cast<int>(code), 0);
    AppendLogLine(std::string(head) + GetLogStamp() + ";\"\";\"" + GetFullText(code) + "\"", "");
    return 0;
}

std::string CEcrError::GetBaseText(int32_t code, int32_t language) const {
    if (language == -1) language = context_.Language();
    const uint32_t u = static_cast<uint32_t>(code);
    // 251 reads the text of 254, and 256 that of 259.
    if (u >= 250 && u <= 253) code = 254;
    else if (u >= 255 && u <= 258) code = 259;
    const bool slovak = language == kLanguageCzech || language == kLanguageSlovak;
    // Here -1 asks for the unknown-error text, whereas GetFullText takes it as the current error.
    if (code == -1) code = kErrUnknownError;
    if (const char* text = LookupBaseText(code, slovak)) return text;
    return context_.SessionErrorText(code, language);
}

std::string CEcrError::GetFullText(int32_t code) const {
    if (code == -1) code = code_;
    // Checked before the prefix is built, since a text stored by SetErrorDetail already begins
    // with its number.
    if (code == textCode_) return fullText_;
    const std::string n = Num(code) + ": ";
    if (IsPlainCode(code)) return n + GetBaseText(code);
    const FamilyTexts kind = context_.ErrorTextKind();
    // These four skip the serial and session range rules: a Device family may word them itself,
    // and otherwise the base text is used.
    if (code == 700 || code == 701 || code == 702 || code == 710) {
        if (kind == FamilyTexts::Device) {
            std::string own = context_.FamilyErrorText(code);
            if (!own.empty()) return n + own;
        }
        return n + GetBaseText(code);
    }
    if (code == kErrUnsupportedInType) return n + GetBaseText(code) + context_.TypeName();
    // An empty answer from a Device family is not final: the session's text is tried next, then
    // GetExceptionText.
    if (kind == FamilyTexts::Device) {
        std::string own = context_.FamilyErrorText(code);
        if (!own.empty()) return n + own;
    }
    if (kind == FamilyTexts::Serial || kind == FamilyTexts::Session) return n + GetFamilyText(code);
    if (std::string own = context_.SessionErrorText(code, -1); !own.empty()) return n + own;
    return n + GetExceptionText(code);
}

std::string CEcrError::GetFamilyText(int32_t code) const {
    if (IsCommonFamilyCode(code)) return GetBaseText(code);
    if (InRange(code, 250, 254)) return GetBaseText(254);
    if (InRange(code, 255, 259)) return GetBaseText(259);
    switch (context_.ErrorTextKind()) {
        case FamilyTexts::Session: return GetSessionText(code);
        case FamilyTexts::Serial: return GetSerialText(code);
        default: return GetExceptionText(code);
    }
}

std::string CEcrError::GetSerialText(int32_t code) const {
    if (IsSerialListed(code)) return GetBaseText(code);
    // Reached only by numbers the list leaves out: 402 becomes the text of 400 with "ACK = 102".
    if (InRange(code, 401, 500)) return GetBaseText(400) + " ( ACK = " + Num(code - 300) + ")";
    return GetExceptionText(code);
}

std::string CEcrError::GetSessionText(int32_t code) const {
    // The list has to come first because its numbers also lie inside the ranges below; 12289 would
    // otherwise get the generic text with its hexadecimal value.
    if (IsSessionListed(code)) return GetBaseText(code);
    // Only this range is shifted before printing: 65537 shows as 0001 and 69632 as 1000.
    if (InRange(code, 65537, 69632))
        return GetBaseText(16385) + " " + GetBaseText(16389) + Hex4(code - 65536);
    if (InRange(code, 8193, 12288))
        return GetBaseText(16386) + " " + GetBaseText(16389) + Hex4(code);
    if (InRange(code, 12289, 16383))
        return GetBaseText(16387) + " " + GetBaseText(16390) + Hex4(code);
    if (InRange(code, 16384, 28671))
        return GetBaseText(16388) + " " + GetBaseText(16389) + Hex4(code);
    return GetExceptionText(code);
}

std::string CEcrError::GetExceptionText(int32_t code) const {
    // Reverses ExceptErrorNumber: 32801 is 801 above the base, so category 4 and value 1. A value
    // of 200 or more would carry into the next category.
    if (InRange(code, kErrExceptionBase, kErrComError)) {
        const int32_t category = (code - kErrExceptionBase) / kExceptCategoryStep;
        const int32_t value = (code - kErrExceptionBase) % kExceptCategoryStep;
        std::string text = GetBaseText(kErrExceptionBase) + " >>> ";
        // Categories 1 and 2 read as link failures, 3 and 4 as bad input, higher ones as internal
        // errors.
        if (category == 0) text += GetBaseText(kErrUnknownError);
        else if (category <= kCategoryDeviceIo) text += GetBaseText(kErrRegisterLink) + " (" + Num(category) + ")";
        else if (category <= kCategoryArgument) text += GetBaseText(kErrExceptionBadInput) + " (" + Num(category) + ")";
        else text += GetBaseText(kErrInternalError) + " " + Num(category);
        if (value != 0) text += ", " + GetBaseText(kErrErrorNumber) + ": " + Num(value);
        return text;
    }
    if (code == kErrUnknownException) return GetBaseText(kErrUnknownException);
    return GetBaseText(-1);
}

}  // namespace ecr
