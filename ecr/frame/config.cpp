#include "ecr/frame/config.h"

#include <array>
#include <type_traits>

#include "ecr/frame/connection.h"
#include "ecr/frame/conversions.h"

namespace ecr {

namespace {

// The names Set knows, in the order they are compared (the first match decides).
enum class Var {
    EcrType, Job, ComYn, ComPort, ComBaud, DeleteLogFile, LogToFile, LogToFileByte,
    LogToFilePacket, AppNumber, EcrNumber, PosNumber, EcrName, StoreRaw, ClearOnline, Retry,
    Separator, Decimal, UnknownCharacter, Index, PrintReport, PrintReportJournal, SellReport,
    AheadTest, Language, Fiscal, SortIndex, AutoCutLongName, PosClearBefore, ClearBefore,
    RepeatCount, FastOnline, ModemInit, PhoneNumber, ModemWait, ModemYn, ModemEcrYn,
    DecimalCount, OnlineQuantDecCnt, SecondCurrDecCnt, UnitPriceDecCnt, TcpIpYn, Unknown,
};

struct VarName {
    const char* name;
    Var var;
};

constexpr VarName kVarNames[] = {
    {"ECR_TYPE", Var::EcrType},
    {"JOB", Var::Job},
    {"COM_YN", Var::ComYn},
    {"COM_PORT", Var::ComPort},
    {"COM_BAUD", Var::ComBaud},
    {"DELETE_LOG_FILE", Var::DeleteLogFile},
    {"LOG_TO_FILE", Var::LogToFile},
    {"LOG_TO_FILE_BYTE", Var::LogToFileByte},
    {"LOG_TO_FILE_PACKET", Var::LogToFilePacket},
    {"APP_NUMBER", Var::AppNumber},
    {"ECR_NUMBER", Var::EcrNumber},
    {"POS_NUMBER", Var::PosNumber},
    {"ECR_NAME", Var::EcrName},
    {"STORE_RAW", Var::StoreRaw},
    {"CLEAR_ONLINE", Var::ClearOnline},
    {"RETRY", Var::Retry},
    {"SEPARATOR", Var::Separator},
    {"DECIMAL", Var::Decimal},
    {"UNKNOWN_CHARACTER", Var::UnknownCharacter},
    {"INDEX", Var::Index},
    {"PRINT_REPORT", Var::PrintReport},
    {"PRINT_REPORT_JOURNAL", Var::PrintReportJournal},
    {"SELL_REPORT", Var::SellReport},
    {"AHEAD_TEST", Var::AheadTest},
    {"LANGUAGE", Var::Language},
    {"FISCAL", Var::Fiscal},
    {"SORT_INDEX", Var::SortIndex},
    {"AUTO_CUT_LONG_NAME", Var::AutoCutLongName},
    {"POS_CLEAR_BEFORE", Var::PosClearBefore},
    {"CLEAR_BEFORE", Var::ClearBefore},
    {"VEXA_REPEAT_COUNT", Var::RepeatCount},
    {"ENABLE_FAST_ONLINE", Var::FastOnline},
    {"MODEM_INIT", Var::ModemInit},
    {"PHONE_NUMBER", Var::PhoneNumber},
    {"MODEM_WAIT", Var::ModemWait},
    {"MODEM_YN", Var::ModemYn},
    {"MODEM_ECR_YN", Var::ModemEcrYn},
    {"DECIMAL_COUNT", Var::DecimalCount},
    {"ONLINE_QUANT_DEC_CNT", Var::OnlineQuantDecCnt},
    {"SECOND_CURR_DEC_CNT", Var::SecondCurrDecCnt},
    {"UNIT_PRICE_DEC_CNT", Var::UnitPriceDecCnt},
};

Var FindVar(const std::string& upper) {
    for (const auto& v : kVarNames)
        if (upper == v.name) return v.var;
    return Var::Unknown;
}

// A configuration parser's result as Set reports it.
int FromParse(int parseResult) {
    switch (parseResult) {
        case kConfigParseOk: return kSetStored;
        case kConfigParseRange: return kSetOutOfRange;
        case kConfigParseBad: return kSetRefused;
        default: return kSetBadModemSwitch;
    }
}

}  // namespace

CEcrConfig::CEcrConfig(CEcrConnection& connection) : connection_(connection) {}

CEcrConfig::~CEcrConfig() = default;

int CEcrConfig::TypeCount() const {
    return typeCount_ >= 0 ? typeCount_ : TypeRowCount(EcrTypeTable::Plain);
}

const EcrTypeRow* CEcrConfig::CurrentTypeRow() const {
    return TypeRowAt(language_, fiscal_, typeIndex_);
}

int32_t CEcrConfig::CurrentFamily() const {
    const EcrTypeRow* row = CurrentTypeRow();
    return row && row->family > 0 ? row->family : kFamilyHidden;
}

int32_t CEcrConfig::CurrentGroup() const {
    const EcrTypeRow* row = CurrentTypeRow();
    return row ? row->group : -1;
}

bool CEcrConfig::IsLogLevelOn(int level) const {
    switch (level) {
        case 0: return logToFile_;
        case 1:
        case 3: return logToFile_ && logToFilePacket_;
        case 2: return logToFile_ && logToFileByte_;
        default: return false;
    }
}

int CEcrConfig::DecimalPlaces(int selector) const {
    if (selector >= 0 && selector <= 6) return selector;
    switch (selector) {
        case -1: return decimalCount_;
        case -2: return secondCurrDecCount_ >= 0 ? secondCurrDecCount_ : decimalCount_;
        case -3: return unitPriceDecCount_ >= 0 ? unitPriceDecCount_ : decimalCount_;
        case -4: return onlineQuantDecCount_;
        default: return 0;
    }
}

std::string CEcrConfig::PortSettingsText() const {
    if (!comYn_) return "";
    return "COM" + std::to_string(connection_.Port()) + ":" + std::to_string(connection_.Baud()) +
           ",n,8,1";
}

int CEcrConfig::Set(std::string_view name, std::string_view value) {
    const std::string upper = UpperCp1250(name);
    if (upper.empty()) return kSetRefused;
    const Var var = FindVar(upper);

    auto setBool = [&](bool& field) {
        bool v = false;
        const int r = ParseBool(value, v);
        if (r == kConfigParseOk) field = v;
        return FromParse(r);
    };
    auto setUInt = [&](int& field) {
        uint32_t v = 0;
        const int r = ParseUInt(value, v);
        if (r == kConfigParseOk) field = static_cast<int>(v);
        return FromParse(r);
    };
    auto setU8 = [&](uint8_t& field, uint8_t maximum) {
        uint8_t v = 0;
        const int r = ParseU8Range(value, v, 0, maximum);
        if (r == kConfigParseOk) field = v;
        return FromParse(r);
    };
    auto setChar = [&](char& field) {
        char c = 0;
        const int r = ParseChar(value, c);
        if (r == kConfigParseOk) field = c;
        return FromParse(r);
    };
    // A decimal count takes only 0..3, so it can never be set back to "not set".
    auto setCount = [&](auto& field) {
        int32_t v = 0;
        int r = ParseSignedInt(value, v);
        if (r == kConfigParseOk && (v < 0 || v > 3)) r = kConfigParseRange;
        if (r == kConfigParseOk) field = static_cast<std::remove_reference_t<decltype(field)>>(v);
        return FromParse(r);
    };

    switch (var) {
        case Var::EcrType: {
            const int row = ParseEcrType(value, language_, fiscal_, TypeCount());
            if (row >= 0 && IsTypeSelectable(language_, fiscal_, TypeCount(), row)) {
                typeIndex_ = row;
                return kSetStored;
            }
            if (row == kTypeEmpty) return kSetRefused;
            if (row == kTypeTooLarge) return kSetOutOfRange;
            return kSetNotNumber;
        }
        case Var::Job: return kSetRefused;
        case Var::ComPort: return connection_.SetPort(value);
        case Var::ComBaud: return connection_.SetBaudText(value, *this);
        case Var::ModemInit: return connection_.SetModemInit(value);
        case Var::PhoneNumber: return connection_.SetPhoneNumber(value);
        case Var::ModemWait: return connection_.SetModemWait(value);
        case Var::ModemYn:
        case Var::ModemEcrYn: {
            bool on = false;
            if (ParseBool(value, on) != kConfigParseOk) return kSetBadModemSwitch;
            return on ? connection_.SetModemOn() : connection_.SetModemOff();
        }
        case Var::EcrName: ecrName_ = std::string(value); return kSetStored;
        case Var::StoreRaw: storeRaw_ = std::string(value); return kSetStored;
        case Var::ComYn: return setBool(comYn_);
        case Var::DeleteLogFile: return setBool(deleteLogFile_);
        case Var::LogToFile: return setBool(logToFile_);
        case Var::LogToFileByte: return setBool(logToFileByte_);
        case Var::LogToFilePacket: return setBool(logToFilePacket_);
        case Var::ClearOnline: return setBool(clearOnline_);
        case Var::PrintReport: return setBool(printReport_);
        case Var::PrintReportJournal: return setBool(printReportJournal_);
        case Var::SellReport: return setBool(sellReport_);
        case Var::AheadTest: return setBool(aheadTest_);
        case Var::Fiscal: return setBool(fiscal_);
        case Var::SortIndex: return setBool(sortIndex_);
        case Var::AutoCutLongName: return setBool(autoCutLongName_);
        case Var::PosClearBefore:
        case Var::ClearBefore: return setBool(clearBefore_);
        case Var::FastOnline: return setBool(fastOnline_);
        case Var::AppNumber: return setUInt(appNumber_);
        case Var::EcrNumber:
        case Var::PosNumber: return setUInt(ecrNumber_);
        case Var::Language: return setUInt(language_);
        case Var::Retry: return setU8(retry_, 255);
        case Var::RepeatCount: return setU8(repeatCount_, 3);
        case Var::Separator: return setChar(separator_);
        case Var::Decimal: return setChar(decimal_);
        case Var::UnknownCharacter: return setChar(unknownCharacter_);
        case Var::Index: {
            int32_t v = 0;
            const int r = ParseSignedInt(value, v);
            if (r == kConfigParseOk) index_ = v;
            return FromParse(r);
        }
        case Var::DecimalCount: return setCount(decimalCount_);
        case Var::OnlineQuantDecCnt: return setCount(onlineQuantDecCount_);
        case Var::SecondCurrDecCnt: return setCount(secondCurrDecCount_);
        case Var::UnitPriceDecCnt: return setCount(unitPriceDecCount_);
        case Var::TcpIpYn:
        case Var::Unknown: break;
    }
    return kSetUnknownName;
}

std::string CEcrConfig::Get(std::string_view name) const {
    const std::string upper = UpperCp1250(name);
    if (upper == "TCP_IP_YN") return "0";
    auto number = [](int v) { return std::to_string(v); };
    auto flag = [](bool v) { return std::string(v ? "1" : "0"); };
    switch (FindVar(upper)) {
        case Var::EcrType: return number(typeIndex_);
        case Var::Index: return number(index_);
        case Var::Retry: return number(retry_);
        case Var::RepeatCount: return number(repeatCount_);
        case Var::DecimalCount: return number(decimalCount_);
        case Var::OnlineQuantDecCnt: return number(onlineQuantDecCount_);
        case Var::AppNumber: return number(appNumber_);
        case Var::EcrNumber:
        case Var::PosNumber: return number(ecrNumber_);
        case Var::Language: return number(language_);
        case Var::ModemWait: return connection_.ModemWaitText();
        case Var::SecondCurrDecCnt: return number(DecimalPlaces(-2));
        case Var::UnitPriceDecCnt: return number(DecimalPlaces(-3));
        case Var::ComYn: return flag(comYn_);
        case Var::DeleteLogFile: return flag(deleteLogFile_);
        case Var::LogToFile: return flag(logToFile_);
        case Var::LogToFileByte: return flag(logToFileByte_);
        case Var::LogToFilePacket: return flag(logToFilePacket_);
        case Var::ClearOnline: return flag(clearOnline_);
        case Var::PrintReport: return flag(printReport_);
        case Var::PrintReportJournal: return flag(printReportJournal_);
        case Var::SellReport: return flag(sellReport_);
        case Var::AheadTest: return flag(aheadTest_);
        case Var::Fiscal: return flag(fiscal_);
        case Var::SortIndex: return flag(sortIndex_);
        case Var::AutoCutLongName: return flag(autoCutLongName_);
        case Var::PosClearBefore:
        case Var::ClearBefore: return flag(clearBefore_);
        case Var::FastOnline: return flag(fastOnline_);
        case Var::ModemYn:
        case Var::ModemEcrYn: return connection_.ModemText();
        case Var::Separator: return std::string(1, separator_);
        case Var::Decimal: return std::string(1, decimal_);
        case Var::UnknownCharacter: return unknownCharacter_ ? std::string(1, unknownCharacter_) : "";
        case Var::EcrName: return ecrName_;
        case Var::ModemInit: return connection_.ModemInit();
        case Var::PhoneNumber: return connection_.PhoneNumber();
        case Var::ComPort: return connection_.PortText();
        case Var::ComBaud: return connection_.BaudText();
        case Var::StoreRaw:  // a path template is only ever read by the drivers
        case Var::Job:
        case Var::TcpIpYn:
        case Var::Unknown: break;
    }
    return "";
}

ConfigSetOutcome MapConfigSetResult(int r, int p) {
    if (p == kTerminalAccepted && r != 34001 &&
        (r == kSetUnknownName || r == kSetStored || r == 34003))
        return {1, 0, false};
    switch (r) {
        case 2:
        case kSetStored:
        case 34001: return {1, 0, false};
        case kSetUnknownName:
            return {0, p != kTerminalNotAccepted ? kErrConfigNotSet : kErrConfigUnknown, false};
        case kSetBadModemSwitch: return {0, kErrConfigNotSet, false};
        case kSetOutOfRange: return {0, kErrConfigOutOfRange, false};
        case 34003: return {0, kErrConfigUnsupported, false};
        case kSetNotNumber: return {0, kErrConfigInvalid, false};
        case kSetRefused: return {0, kErrConfigCannotSet, false};
        default: return {0, kErrConfigUnexpected, false};
    }
}

ConfigSetOutcome ConfigSetChain(CEcrConfig& config, std::string_view name, std::string_view value,
                                const ConfigSetFn& componentDriver, const ConfigSetFn& terminalLink) {
    int r = 0;
    if (componentDriver) {
        const int s = componentDriver(name, value);
        switch (s) {
            case 0:
            case kSetStored:
            case 34001:
            case 34003: r = config.Set(name, value); break;
            case 1:
            case 2:
            case kSetOutOfRange:
            case kSetRefused: r = s; break;
            case 3: return {0, 0, true};
            default: return {0, kErrConfigUnexpected, false};
        }
    } else {
        r = config.Set(name, value);
    }
    // The terminal link library keeps its own settings under the same names, whatever the
    // current family; without it a name unknown here counts as unknown to both.
    int p = kTerminalNotAccepted;
    if (r == kSetUnknownName || r == kSetStored || r == 34001 || r == 34003)
        p = terminalLink ? terminalLink(name, value) : kTerminalNotAccepted;
    return MapConfigSetResult(r, p);
}

}  // namespace ecr
