/*
 * Keeps the configuration variables behind a name-and-text interface driven by one table. Each row
 * of Variables() ties a name to a kind, to a field or a pair of connection functions, and to a
 * value at load; the constructor fills the fields from it, Set parses a text by kind and stores
 * it, and Get turns the value back into text. Type row, family and group are looked up afresh on
 * each call, so a change of language, fiscal flag or type index shows at once. ConfigSetChain puts
 * a component driver before Set and a terminal link after it, and MapConfigSetResult reduces their
 * codes to one outcome.
 */
#include "ecr/frame/config.h"

#include <type_traits>
#include <variant>

#include "ecr/frame/connection.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/family_driver.h"

namespace ecr {

namespace {

// A configuration parser's result as Set reports it.
int FromParse(int parseResult) {
    // Any parse result other than the three named ones becomes kSetBadModemSwitch, which
    // MapConfigSetResult reports as kErrConfigNotSet.
    switch (parseResult) {
        case kConfigParseOk: return kSetStored;
        case kConfigParseRange: return kSetOutOfRange;
        case kConfigParseBad: return kSetRefused;
        default: return kSetBadModemSwitch;
    }
}

// The modem switch: a text that is not a flag is reported as a bad switch, not as a bad value.
int SetModemSwitch(CEcrConnection& connection, std::string_view value, const CEcrConfig&) {
    // What the connection returns is passed on unchanged as the result of Set, so its switch
    // functions have to answer in the same kSet codes.
    bool on = false;
    if (ParseBool(value, on) != kConfigParseOk) return kSetBadModemSwitch;
    return on ? connection.SetModemOn() : connection.SetModemOff();
}

// MODEM_ECR_YN: the same modem switch, with the modem on the register's side of the line.
int SetRegisterModemSwitch(CEcrConnection& connection, std::string_view value, const CEcrConfig&) {
    // Only switching on differs from MODEM_YN. Off goes to the same SetModemOff, and both names
    // read back the same ModemText, so turning either one off turns off the modem the other one
    // switched on.
    bool on = false;
    if (ParseBool(value, on) != kConfigParseOk) return kSetBadModemSwitch;
    return on ? connection.SetRegisterModemOn() : connection.SetModemOff();
}

// A name that reads as "0" and cannot be set: the library never speaks TCP/IP itself.
constexpr const char* kTcpIpName = "TCP_IP_YN";

using K = ConfigKind;
using C = CEcrConfig;
// Target of rows that have no field of their own. Store ignores it and Load gives 0 for it, so the
// constructor can run over such rows without a special case.
constexpr std::monostate kNone{};

}  // namespace

// Two pairs of names share a field: ECR_NUMBER with POS_NUMBER, and CLEAR_BEFORE with
// POS_CLEAR_BEFORE. The constructor writes such a field once per row, so both rows need the same
// value at load or the later one wins. The "maximum / selector" column is an upper limit for
// SmallNumber rows but a DecimalPlaces selector for DecimalCount rows.
std::span<const ConfigVarRow> CEcrConfig::Variables() {
    // Decimal counts read back the effective count of their DecimalPlaces selector.
    static constexpr ConfigVarRow kRows[] = {
        // name, kind, target, value at load, text at load, maximum / selector, connection set, get
        {"ECR_TYPE", K::TypeRow, &C::typeIndex_, 0, nullptr, 0, nullptr, nullptr},
        {"JOB", K::Refused, kNone, 0, nullptr, 0, nullptr, nullptr},
        {"COM_YN", K::Flag, &C::comYn_, 1, nullptr, 0, nullptr, nullptr},
        {"COM_PORT", K::Connection, kNone, 0, nullptr, 0,
         [](CEcrConnection& c, std::string_view v, const CEcrConfig&) { return c.SetPort(v); },
         [](const CEcrConnection& c) { return c.PortText(); }},
        {"COM_BAUD", K::Connection, kNone, 0, nullptr, 0,
         [](CEcrConnection& c, std::string_view v, const CEcrConfig& config) {
             // The rates come from the driver of the family in force at this moment, and the last
             // argument from the current FISCAL and LANGUAGE. Those variables and ECR_TYPE should
             // therefore be set before COM_BAUD.
             return c.SetBaudText(v, config.FamilyDriver().BaudRates(),
                                  config.Fiscal() && !config.IsLanguage(kLanguageCzech));
         },
         [](const CEcrConnection& c) { return c.BaudText(); }},
        {"DELETE_LOG_FILE", K::Flag, &C::deleteLogFile_, 1, nullptr, 0, nullptr, nullptr},
        {"LOG_TO_FILE", K::Flag, &C::logToFile_, 1, nullptr, 0, nullptr, nullptr},
        {"LOG_TO_FILE_BYTE", K::Flag, &C::logToFileByte_, 0, nullptr, 0, nullptr, nullptr},
        {"LOG_TO_FILE_PACKET", K::Flag, &C::logToFilePacket_, 0, nullptr, 0, nullptr, nullptr},
        {"APP_NUMBER", K::Number, &C::appNumber_, 999, nullptr, 0, nullptr, nullptr},
        {"ECR_NUMBER", K::Number, &C::ecrNumber_, 1, nullptr, 0, nullptr, nullptr},
        {"POS_NUMBER", K::Number, &C::ecrNumber_, 1, nullptr, 0, nullptr, nullptr},
        {"ECR_NAME", K::Text, &C::ecrName_, 0, "", 0, nullptr, nullptr},
        {"STORE_RAW", K::PathTemplate, &C::storeRaw_, 0, "", 0, nullptr, nullptr},
        {"CLEAR_ONLINE", K::Flag, &C::clearOnline_, 0, nullptr, 0, nullptr, nullptr},
        {"RETRY", K::SmallNumber, &C::retry_, 3, nullptr, 255, nullptr, nullptr},
        {"SEPARATOR", K::Character, &C::separator_, ';', nullptr, 0, nullptr, nullptr},
        {"DECIMAL", K::Character, &C::decimal_, '.', nullptr, 0, nullptr, nullptr},
        {"UNKNOWN_CHARACTER", K::Character, &C::unknownCharacter_, ' ', nullptr, 0, nullptr, nullptr},
        {"INDEX", K::SignedNumber, &C::index_, -1, nullptr, 0, nullptr, nullptr},
        {"PRINT_REPORT", K::Flag, &C::printReport_, 1, nullptr, 0, nullptr, nullptr},
        {"PRINT_REPORT_JOURNAL", K::Flag, &C::printReportJournal_, 1, nullptr, 0, nullptr, nullptr},
        {"SELL_REPORT", K::Flag, &C::sellReport_, 0, nullptr, 0, nullptr, nullptr},
        {"AHEAD_TEST", K::Flag, &C::aheadTest_, 0, nullptr, 0, nullptr, nullptr},
        {"LANGUAGE", K::Number, &C::language_, 1051, nullptr, 0, nullptr, nullptr},
        {"FISCAL", K::Flag, &C::fiscal_, 0, nullptr, 0, nullptr, nullptr},
        {"SORT_INDEX", K::Flag, &C::sortIndex_, 1, nullptr, 0, nullptr, nullptr},
        {"AUTO_CUT_LONG_NAME", K::Flag, &C::autoCutLongName_, 0, nullptr, 0, nullptr, nullptr},
        {"POS_CLEAR_BEFORE", K::Flag, &C::clearBefore_, 0, nullptr, 0, nullptr, nullptr},
        {"CLEAR_BEFORE", K::Flag, &C::clearBefore_, 0, nullptr, 0, nullptr, nullptr},
        {"VEXA_REPEAT_COUNT", K::SmallNumber, &C::repeatCount_, 1, nullptr, 3, nullptr, nullptr},
        {"ENABLE_FAST_ONLINE", K::Flag, &C::fastOnline_, 0, nullptr, 0, nullptr, nullptr},
        {"MODEM_INIT", K::Connection, kNone, 0, nullptr, 0,
         [](CEcrConnection& c, std::string_view v, const CEcrConfig&) { return c.SetModemInit(v); },
         [](const CEcrConnection& c) { return c.ModemInit(); }},
        {"PHONE_NUMBER", K::Connection, kNone, 0, nullptr, 0,
         [](CEcrConnection& c, std::string_view v, const CEcrConfig&) { return c.SetPhoneNumber(v); },
         [](const CEcrConnection& c) { return c.PhoneNumber(); }},
        {"MODEM_WAIT", K::Connection, kNone, 0, nullptr, 0,
         [](CEcrConnection& c, std::string_view v, const CEcrConfig&) { return c.SetModemWait(v); },
         [](const CEcrConnection& c) { return c.ModemWaitText(); }},
        {"MODEM_YN", K::Connection, kNone, 0, nullptr, 0, SetModemSwitch,
         [](const CEcrConnection& c) { return c.ModemText(); }},
        {"MODEM_ECR_YN", K::Connection, kNone, 0, nullptr, 0, SetRegisterModemSwitch,
         [](const CEcrConnection& c) { return c.ModemText(); }},
        {"DECIMAL_COUNT", K::DecimalCount, &C::decimalCount_, 2, nullptr, kPlacesOfDecimalCount, nullptr, nullptr},
        {"ONLINE_QUANT_DEC_CNT", K::DecimalCount, &C::onlineQuantDecCount_, 3, nullptr, kPlacesOfOnlineQuantity, nullptr, nullptr},
        {"SECOND_CURR_DEC_CNT", K::DecimalCount, &C::secondCurrDecCount_, -1, nullptr, kPlacesOfSecondCurrency, nullptr, nullptr},
        {"UNIT_PRICE_DEC_CNT", K::DecimalCount, &C::unitPriceDecCount_, -1, nullptr, kPlacesOfUnitPrice, nullptr, nullptr},
    };
    // The rows have static storage, so the span and the row pointers FindRow takes from it remain
    // valid after the return.
    return kRows;
}

namespace {

// Compares exactly, so the caller must have upper-cased the name already, and a new row whose name
// held a lower-case letter would never be found.
const ConfigVarRow* FindRow(const std::string& upper) {
    for (const ConfigVarRow& row : CEcrConfig::Variables())
        if (upper == row.name) return &row;
    return nullptr;
}

// Stores a number, flag or character in whichever member type the row's target has.
void Store(CEcrConfig& config, const ConfigVarRow::Target& target, int64_t value) {
    // The visitor is compiled once for each member type the target can hold, so the branches must
    // be "if constexpr": applying .* to std::monostate would not compile.
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                using Field = std::remove_reference_t<decltype(config.*member)>;
                // Text fields are skipped without an error; StoreText is their counterpart. The
                // cast narrows to the field's type, so range checks have to be done before the
                // call, as SetRow does.
                if constexpr (!std::is_same_v<Field, std::string>) config.*member = static_cast<Field>(value);
            }
        },
        target);
}

// Does nothing when the target is not a text field, the mirror image of Store.
void StoreText(CEcrConfig& config, const ConfigVarRow::Target& target, std::string_view value) {
    if (const auto* member = std::get_if<std::string CEcrConfig::*>(&target)) config.**member = std::string(value);
}

// The value of a numeric, flag or character target.
int64_t Load(const CEcrConfig& config, const ConfigVarRow::Target& target) {
    // A character is widened with its sign and comes back unchanged when GetRow casts it to char
    // again, so bytes above 127 survive the trip.
    return std::visit(
        [&](auto member) -> int64_t {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                return 0;
            } else {
                using Field = std::remove_cvref_t<decltype(config.*member)>;
                if constexpr (std::is_same_v<Field, std::string>) return 0;
                else return static_cast<int64_t>(config.*member);
            }
        },
        target);
}

const std::string& LoadText(const CEcrConfig& config, const ConfigVarRow::Target& target) {
    // A reference is returned, so the empty fallback has to outlive the call; a local string would
    // leave the caller with a dangling reference.
    static const std::string kEmpty;
    if (const auto* member = std::get_if<std::string CEcrConfig::*>(&target)) return config.**member;
    return kEmpty;
}

}  // namespace

// Load values go straight to Store and StoreText, past the checks in SetRow. That is how
// SECOND_CURR_DEC_CNT and UNIT_PRICE_DEC_CNT get their -1, "not set", which Set would refuse. A
// non-null text at load selects the text path. Connection rows store nothing, so the connection is
// left as it was passed in.
CEcrConfig::CEcrConfig(CEcrConnection& connection, FamilyDriverLookup driverOf)
    : connection_(connection), driverOf_(driverOf) {
    for (const ConfigVarRow& row : Variables()) {
        if (row.initialText) StoreText(*this, row.target, row.initialText);
        else Store(*this, row.target, row.initial);
    }
}

CEcrConfig::~CEcrConfig() = default;

// A negative `typeCount_` means that no count was given; the size of the Plain table then stands
// in, whatever the language and fiscal flag are.
int CEcrConfig::TypeCount() const {
    return typeCount_ >= 0 ? typeCount_ : TypeRowCount(EcrTypeTable::Plain);
}

// The stored index has a meaning only together with language and fiscal flag, so setting LANGUAGE
// or FISCAL alone can make the same index name a different type.
const EcrTypeRow* CEcrConfig::CurrentTypeRow() const {
    return TypeRowAt(language_, fiscal_, typeIndex_);
}

// A missing row and a family of zero or below both come out as kFamilyHidden, so callers have one
// value to test for "no usable family".
int32_t CEcrConfig::CurrentFamily() const {
    const EcrTypeRow* row = CurrentTypeRow();
    return row && row->family > 0 ? row->family : kFamilyHidden;
}

// Without a look-up function a plain IFamilyDriver stands in, static so that the returned
// reference stays valid.
const IFamilyDriver& CEcrConfig::FamilyDriver() const {
    static const IFamilyDriver none;
    return driverOf_ ? driverOf_(CurrentFamily()) : none;
}

int32_t CEcrConfig::CurrentGroup() const {
    const EcrTypeRow* row = CurrentTypeRow();
    return row ? row->group : -1;
}

// LOG_TO_FILE is the master switch: packet and byte logging need their own flag as well as this
// one, and modem lines follow the packet flag. With the values at load only kLogDay is on.
bool CEcrConfig::IsLogLevelOn(int level) const {
    switch (level) {
        case kLogDay: return logToFile_;
        case kLogPacket:
        case kLogModem: return logToFile_ && logToFilePacket_;
        case kLogByte: return logToFile_ && logToFileByte_;
        default: return false;
    }
}

// Selectors 0 to 6 are literal counts; the named ones stand for a setting. A negative currency or
// unit price count falls back to DECIMAL_COUNT: at load kPlacesOfSecondCurrency gives 2, and after
// DECIMAL_COUNT is set to 0 it gives 0. An explicit 0 is a real value and stops the fallback. The
// online quantity count has no fallback.
int CEcrConfig::DecimalPlaces(int selector) const {
    if (selector >= 0 && selector <= 6) return selector;
    switch (selector) {
        case kPlacesOfDecimalCount: return decimalCount_;
        case kPlacesOfSecondCurrency: return secondCurrDecCount_ >= 0 ? secondCurrDecCount_ : decimalCount_;
        case kPlacesOfUnitPrice: return unitPriceDecCount_ >= 0 ? unitPriceDecCount_ : decimalCount_;
        case kPlacesOfOnlineQuantity: return onlineQuantDecCount_;
        default: return 0;
    }
}

// Port 1 at 9600 baud gives "COM1:9600,n,8,1". The text is empty while COM_YN is off.
std::string CEcrConfig::PortSettingsText() const {
    if (!comYn_) return "";
    return "COM" + std::to_string(connection_.Port()) + ":" + std::to_string(connection_.Baud()) +
           ",n,8,1";
}

int CEcrConfig::Set(std::string_view name, std::string_view value) {
    const std::string upper = UpperCp1250(name);
    // An empty name is refused outright and not reported as unknown, so ConfigSetChain does not
    // offer it to the terminal link.
    if (upper.empty()) return kSetRefused;
    const ConfigVarRow* row = FindRow(upper);
    return row ? SetRow(*row, value) : kSetUnknownName;
}

// Each parsed kind reads into a local and stores it only on success, so a rejected text leaves the
// previous value in force.
int CEcrConfig::SetRow(const ConfigVarRow& row, std::string_view value) {
    switch (row.kind) {
        case ConfigKind::Flag: {
            bool v = false;
            const int r = ParseBool(value, v);
            if (r == kConfigParseOk) Store(*this, row.target, v);
            return FromParse(r);
        }
        case ConfigKind::Number: {
            uint32_t v = 0;
            const int r = ParseUInt(value, v);
            if (r == kConfigParseOk) Store(*this, row.target, static_cast<int>(v));
            return FromParse(r);
        }
        case ConfigKind::SmallNumber: {
            uint8_t v = 0;
            // The limit comes from the row: 255 for RETRY, 3 for VEXA_REPEAT_COUNT. It is cast to
            // a byte, so a larger maximum in the table would wrap.
            const int r = ParseU8Range(value, v, 0, static_cast<uint8_t>(row.maximum));
            if (r == kConfigParseOk) Store(*this, row.target, v);
            return FromParse(r);
        }
        case ConfigKind::SignedNumber: {
            int32_t v = 0;
            const int r = ParseSignedInt(value, v);
            if (r == kConfigParseOk) Store(*this, row.target, v);
            return FromParse(r);
        }
        case ConfigKind::DecimalCount: {
            // Only 0 to 3, so a count can never be set back to "not set".
            int32_t v = 0;
            int r = ParseSignedInt(value, v);
            // The range test applies only to a text that parsed, so a parse error keeps its own
            // code. "3" is stored; "4" and "-1" give kSetOutOfRange.
            if (r == kConfigParseOk && (v < 0 || v > 3)) r = kConfigParseRange;
            if (r == kConfigParseOk) Store(*this, row.target, v);
            return FromParse(r);
        }
        case ConfigKind::Character: {
            char c = 0;
            const int r = ParseChar(value, c);
            if (r == kConfigParseOk) Store(*this, row.target, c);
            return FromParse(r);
        }
        case ConfigKind::Text:
        case ConfigKind::PathTemplate:
            // Text is taken as it comes, empty text included, so these kinds cannot fail.
            StoreText(*this, row.target, value);
            return kSetStored;
        case ConfigKind::TypeRow: {
            // The text is judged against the language and fiscal flag in force, so LANGUAGE and
            // FISCAL belong before ECR_TYPE in a series of settings.
            const int index = ParseEcrType(value, language_, fiscal_, TypeCount());
            if (index >= 0 && IsTypeSelectable(language_, fiscal_, TypeCount(), index)) {
                Store(*this, row.target, index);
                return kSetStored;
            }
            if (index == kTypeEmpty) return kSetRefused;
            if (index == kTypeTooLarge) return kSetOutOfRange;
            // Also reached by a type that was recognised but is not selectable.
            return kSetNotNumber;
        }
        case ConfigKind::Refused: return kSetRefused;
        // Called without a null test, so every Connection row must supply its set function, and
        // likewise its get function for GetRow.
        case ConfigKind::Connection: return row.connectionSet(connection_, value, *this);
    }
    return kSetUnknownName;
}

std::string CEcrConfig::Get(std::string_view name) const {
    const std::string upper = UpperCp1250(name);
    // Answered before the table is searched, because the name has no row; Set therefore treats it
    // as unknown.
    if (upper == kTcpIpName) return "0";
    const ConfigVarRow* row = FindRow(upper);
    // An unknown name reads as empty text, just like a refused variable or a path template, so the
    // caller cannot tell these apart from the result.
    return row ? GetRow(*row) : "";
}

std::string CEcrConfig::GetRow(const ConfigVarRow& row) const {
    switch (row.kind) {
        case ConfigKind::Flag: return Load(*this, row.target) ? "1" : "0";
        case ConfigKind::Number:
        case ConfigKind::SmallNumber:
        case ConfigKind::SignedNumber:
        case ConfigKind::TypeRow: return std::to_string(Load(*this, row.target));
        // Gives the count in effect, not the stored one: an unset SECOND_CURR_DEC_CNT reads "2" at
        // load, not "-1".
        case ConfigKind::DecimalCount: return std::to_string(DecimalPlaces(row.maximum));
        case ConfigKind::Character: {
            const char c = static_cast<char>(Load(*this, row.target));
            // A zero character reads as empty text, not as a string holding one null byte.
            return c ? std::string(1, c) : "";
        }
        case ConfigKind::Text: return LoadText(*this, row.target);
        case ConfigKind::PathTemplate:  // a path template is only ever read by the drivers
        case ConfigKind::Refused: return "";
        case ConfigKind::Connection: return row.connectionGet(connection_);
    }
    return "";
}

// Here `r` is the result from the component driver or Set, and `p` the terminal link's. Acceptance
// by the terminal turns an unknown name or an unsupported setting into success. Otherwise `p`
// matters only for an unknown name, so a value stored here still counts as success when the
// terminal rejects it.
ConfigSetOutcome MapConfigSetResult(int r, int p) {
    if (p == kTerminalAccepted && r != kDriverSetAccepted &&
        (r == kSetUnknownName || r == kSetStored || r == kDriverSetUnsupported))
        return {1, 0, false};
    switch (r) {
        case kDriverHandled:
        case kSetStored:
        case kDriverSetAccepted: return {1, 0, false};
        case kSetUnknownName:
            if (p == kTerminalOutOfRange) return {0, kErrConfigOutOfRange, false};
            // Any terminal answer other than "not accepted" shows that the setting failed there,
            // hence kErrConfigNotSet; only when neither side took the name is it reported as
            // unknown.
            return {0, p != kTerminalNotAccepted ? kErrConfigNotSet : kErrConfigUnknown, false};
        case kSetBadModemSwitch: return {0, kErrConfigNotSet, false};
        case kSetOutOfRange: return {0, kErrConfigOutOfRange, false};
        case kDriverSetUnsupported: return {0, kErrConfigUnsupported, false};
        case kSetNotNumber: return {0, kErrConfigInvalid, false};
        case kSetRefused: return {0, kErrConfigCannotSet, false};
        default: return {0, kErrConfigUnexpected, false};
    }
}

// Runs up to three stages: component driver, this configuration, terminal link. A name that only
// the terminal knows passes the first two as kSetUnknownName and ends as {1, 0, false} once the
// terminal accepts it; if the terminal does not accept it either, the outcome is {0,
// kErrConfigUnknown, false}.
ConfigSetOutcome ConfigSetChain(CEcrConfig& config, std::string_view name, std::string_view value,
                                const ConfigSetFn& componentDriver, const ConfigSetFn& terminalLink) {
    int r = 0;
    if (componentDriver) {
        const int s = componentDriver(name, value);
        switch (s) {
            case kSetUnknownName:
            case kSetStored:
            case kDriverSetAccepted:
            // After these four answers the variable is set here too, and the result of Set
            // replaces the driver's, so even a setting the driver accepted can still fail on this
            // side.
            case kDriverSetUnsupported: r = config.Set(name, value); break;
            case kSetBadModemSwitch:
            case kDriverHandled:
            case kSetOutOfRange:
            // These answers are final: the configuration stays untouched, and the test further
            // down keeps the terminal from being asked.
            case kSetRefused: r = s; break;
            // Ends the chain at once with neither success nor an error code; the third field is
            // what tells the caller to stop.
            case kDriverStop: return {0, 0, true};
            default: return {0, kErrConfigUnexpected, false};
        }
    } else {
        r = config.Set(name, value);
    }
    // The terminal link library keeps its own settings under the same names, whatever the
    // current family; without it a name unknown here counts as unknown to both.
    int p = kTerminalNotAccepted;
    // A value refused or out of range on this side never reaches the terminal. One stored here
    // does, so both sides can hold the same setting.
    if (r == kSetUnknownName || r == kSetStored || r == kDriverSetAccepted || r == kDriverSetUnsupported)
        p = terminalLink ? terminalLink(name, value) : kTerminalNotAccepted;
    return MapConfigSetResult(r, p);
}

}  // namespace ecr
