#pragma once
// Configuration variables of the register library. There is no settings file: a host sets and
// reads each variable by name (ECR_ConfigSet / ECR_ConfigGet). One object per process,
// `theConfig`, holds them together with the current table id of the exchange.
//
// Globals: the frame defines the library's global objects in one translation unit of the
// static library ecr_frame, in this order (constructors take their peers by reference, none
// touches a peer while being built):
//     CEcrConnection theConnection;
//     CEcrConfig     theConfig{theConnection, &FamilyDriverOf};
//     CEcrError      theError{kSessionErrorContext};  (error_state.h; the frame's ErrorContext)
//     CEcrRecord     theRecord{theConfig};
//     CReceiptLines  theReceiptLines{theConfig};
// and the family drivers after them (driver_registry.h).
// Nothing in this module reads a global: every class takes what it needs by reference, so
// unit tests build their own objects.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ecr/frame/error_codes.h"
#include "ecr/frame/set_results.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

class CEcrConnection;
class IFamilyDriver;

class CEcrConfig;

// The logs CEcrConfig::IsLogLevelOn switches; every other level (4 among them) is off.
inline constexpr int kLogDay = 0;     // the day log: LOG_TO_FILE
inline constexpr int kLogPacket = 1;  // the packet log: LOG_TO_FILE with LOG_TO_FILE_PACKET
inline constexpr int kLogByte = 2;    // the byte log: LOG_TO_FILE with LOG_TO_FILE_BYTE
inline constexpr int kLogModem = 3;   // the modem dialogue (Modem.dat): as the packet log

// Decimal-places selectors (CEcrConfig::DecimalPlaces): 0 to 6 select themselves; these
// select the count a variable holds.
inline constexpr int kPlacesOfDecimalCount = -1;    // DECIMAL_COUNT
inline constexpr int kPlacesOfSecondCurrency = -2;  // SECOND_CURR_DEC_CNT, else DECIMAL_COUNT
inline constexpr int kPlacesOfUnitPrice = -3;       // UNIT_PRICE_DEC_CNT, else DECIMAL_COUNT
inline constexpr int kPlacesOfOnlineQuantity = -4;  // ONLINE_QUANT_DEC_CNT

// How a configuration variable's text is read and written back.
enum class ConfigKind : uint8_t {
    Flag,          // "1"/"0"/"true"/"false" without regard to case; reads "1" or "0"
    Number,        // unsigned decimal up to 999999
    SmallNumber,   // unsigned decimal up to the row's maximum (8 bits)
    SignedNumber,  // signed decimal within +-999999
    DecimalCount,  // 0 to 3 only; reads back the effective count of the row's selector
    Character,     // exactly one character; reads "" while there is none
    Text,          // stored as given
    PathTemplate,  // stored as given, read back as "" (only drivers read it)
    TypeRow,       // ECR_TYPE: a selectable row of the type table, by number or name
    Refused,       // cannot be set (JOB); reads ""
    Connection,    // kept by CEcrConnection through the row's functions
};

// One configuration variable. Several names may share a target (ECR_NUMBER and POS_NUMBER).
struct ConfigVarRow {
    using Target = std::variant<std::monostate, bool CEcrConfig::*, int CEcrConfig::*, uint8_t CEcrConfig::*,
                                int8_t CEcrConfig::*, char CEcrConfig::*, std::string CEcrConfig::*>;
    using ConnectionSet = int (*)(CEcrConnection&, std::string_view value, const CEcrConfig&);
    using ConnectionGet = std::string (*)(const CEcrConnection&);

    const char* name;       // upper case
    ConfigKind kind;
    Target target;          // the member that holds the value (none for Connection, Refused)
    int32_t initial;        // value at load of a numeric, flag or character target
    const char* initialText;  // value at load of a text target
    int32_t maximum;        // SmallNumber: the largest value; DecimalCount: the selector read back
    ConnectionSet connectionSet;
    ConnectionGet connectionGet;
};

class CEcrConfig {
public:
    // The variables Set and Get know, in the order their names are compared.
    static std::span<const ConfigVarRow> Variables();

    // `connection` keeps COM_PORT, COM_BAUD and the modem variables; it may be built before
    // this object and is only used from Set and Get.
    // `driverOf` finds the driver of a family (the registry's FamilyDriverOf for the library's
    // theConfig); without one every row gets the frame's defaults.
    using FamilyDriverLookup = IFamilyDriver& (*)(int32_t family);
    explicit CEcrConfig(CEcrConnection& connection, FamilyDriverLookup driverOf = nullptr);
    virtual ~CEcrConfig();
    CEcrConfig(const CEcrConfig&) = delete;
    CEcrConfig& operator=(const CEcrConfig&) = delete;

    // Set (name, value): one of the internal results above; nothing is stored unless the
    // result is kSetStored. Get (name): the value text, "" for an unknown name ("0" for
    // TCP_IP_YN, which cannot be set). Both are generic over the rows of Variables().
    int Set(std::string_view name, std::string_view value);
    std::string Get(std::string_view name) const;

    // Number of rows of the type table counted at the first export call (35 with the defaults,
    // which is what the first call always sees). The frame sets it once; until then it is the
    // row count of the default table.
    int TypeCount() const;
    void SetTypeCount(int count) { typeCount_ = count; }

    // The current type row of the table in force (chosen anew at every call from LANGUAGE and
    // FISCAL); null when ECR_TYPE names no row of that table.
    const EcrTypeRow* CurrentTypeRow() const;
    // Family of the current row; 0 (hidden) when there is no row.
    int32_t CurrentFamily() const;
    // The driver of the current row's family: the frame's objects read the family's tables
    // (family_driver.h) through it.
    const IFamilyDriver& FamilyDriver() const;
    // Model group of the current row; -1 when there is no row.
    int32_t CurrentGroup() const;

    int TableId() const { return tableId_; }  // -1: no table selected
    void SetTableId(int id) { tableId_ = id; }

    int TypeIndex() const { return typeIndex_; }
    void SetTypeIndex(int index) { typeIndex_ = index; }
    int AppNumber() const { return appNumber_; }
    int EcrNumber() const { return ecrNumber_; }
    const std::string& EcrName() const { return ecrName_; }
    int8_t DecimalCount() const { return decimalCount_; }
    void SetDecimalCount(int8_t v) { decimalCount_ = v; }
    int8_t OnlineQuantDecCount() const { return onlineQuantDecCount_; }
    int SecondCurrDecCount() const { return secondCurrDecCount_; }  // -1: not set
    void SetSecondCurrDecCount(int v) { secondCurrDecCount_ = v; }
    int UnitPriceDecCount() const { return unitPriceDecCount_; }    // -1: not set
    bool ComYn() const { return comYn_; }
    void SetComYn(bool v) { comYn_ = v; }
    uint8_t Retry() const { return retry_; }
    int ModemReplyTimeout() const { return modemReplyTimeout_; }  // milliseconds, fixed
    bool ClearOnline() const { return clearOnline_; }
    void SetClearOnline(bool v) { clearOnline_ = v; }
    bool DeleteLogFile() const { return deleteLogFile_; }
    bool LogToFile() const { return logToFile_; }
    bool LogToFileByte() const { return logToFileByte_; }
    bool LogToFilePacket() const { return logToFilePacket_; }
    const std::string& StoreRaw() const { return storeRaw_; }
    void SetStoreRaw(std::string v) { storeRaw_ = std::move(v); }
    char Separator() const { return separator_; }
    void SetSeparator(char c) { separator_ = c; }
    char Decimal() const { return decimal_; }
    void SetDecimal(char c) { decimal_ = c; }
    char UnknownCharacter() const { return unknownCharacter_; }  // '\0': not set
    void SetUnknownCharacter(char c) { unknownCharacter_ = c; }
    bool PrintReport() const { return printReport_; }
    bool PrintReportJournal() const { return printReportJournal_; }
    bool SellReport() const { return sellReport_; }
    bool AheadTest() const { return aheadTest_; }
    int Language() const { return language_; }
    void SetLanguage(int v) { language_ = v; }
    bool Fiscal() const { return fiscal_; }
    void SetFiscal(bool v) { fiscal_ = v; }
    int Index() const { return index_; }  // 1-based key position, -1: none
    void SetIndex(int v) { index_ = v; }
    bool SortIndex() const { return sortIndex_; }
    void SetSortIndex(bool v) { sortIndex_ = v; }
    bool AutoCutLongName() const { return autoCutLongName_; }
    void SetAutoCutLongName(bool v) { autoCutLongName_ = v; }
    bool ClearBefore() const { return clearBefore_; }
    uint8_t RepeatCount() const { return repeatCount_; }
    bool FastOnline() const { return fastOnline_; }

    bool IsLanguage(int id) const { return language_ == id; }
    // Whether the log of a level (kLogDay .. kLogModem) is switched on; any other level: off.
    bool IsLogLevelOn(int level) const;
    // Places a decimal-places selector names: 0..6 themselves, the kPlacesOf... selectors the
    // count of their variable (SECOND_CURR_DEC_CNT and UNIT_PRICE_DEC_CNT are -1 while not set,
    // which falls back to DECIMAL_COUNT), anything else 0.
    int DecimalPlaces(int selector) const;
    // "COM<port>:<baud>,n,8,1" for the component family when the serial link is in use, else "".
    std::string PortSettingsText() const;

    CEcrConnection& Connection() const { return connection_; }

private:
    CEcrConnection& connection_;
    FamilyDriverLookup driverOf_ = nullptr;
    int typeCount_ = -1;
    int tableId_ = -1;
    int modemReplyTimeout_ = 1000;
    // The variables' values; their values at load come from Variables().
    int typeIndex_ = 0;
    int appNumber_ = 0;
    int ecrNumber_ = 0;
    std::string ecrName_;
    int8_t decimalCount_ = 0;
    int8_t onlineQuantDecCount_ = 0;
    int secondCurrDecCount_ = 0;
    int unitPriceDecCount_ = 0;
    bool comYn_ = false;
    uint8_t retry_ = 0;
    bool clearOnline_ = false;
    bool deleteLogFile_ = false;
    bool logToFile_ = false;
    bool logToFileByte_ = false;
    bool logToFilePacket_ = false;
    std::string storeRaw_;
    char separator_ = 0;
    char decimal_ = 0;
    char unknownCharacter_ = 0;
    bool printReport_ = false;
    bool printReportJournal_ = false;
    bool sellReport_ = false;
    bool aheadTest_ = false;
    int language_ = 0;
    bool fiscal_ = false;
    int index_ = 0;
    bool sortIndex_ = false;
    bool autoCutLongName_ = false;
    bool clearBefore_ = false;
    uint8_t repeatCount_ = 0;
    bool fastOnline_ = false;

    int SetRow(const ConfigVarRow& row, std::string_view value);
    std::string GetRow(const ConfigVarRow& row) const;
};

// What ECR_ConfigSet does with a name and value, given the component-family driver's
// ConfigSet (empty function without a driver object) and the terminal link's ConfigSet
// (empty function while the terminal link library cannot be reached: its answer then counts
// as "not accepted").
struct ConfigSetOutcome {
    int result;       // the export's result: 1 or 0
    int error;        // the error code to set: 0 on success
    bool leaveError;  // true: return `result` and leave the error state unchanged
};
using ConfigSetFn = std::function<int(std::string_view name, std::string_view value)>;
ConfigSetOutcome ConfigSetChain(CEcrConfig& config, std::string_view name, std::string_view value,
                                const ConfigSetFn& componentDriver, const ConfigSetFn& terminalLink);

// The mapping of the library's internal result r and the terminal link's answer p onto the
// export's result and error (used by ConfigSetChain; exposed for the component driver).
ConfigSetOutcome MapConfigSetResult(int r, int p);

// Numbers and register texts as the configuration reads them (config_formats.cpp): the
// conversions of conversions.h and register_codepage.h with the places a selector names, the
// DECIMAL character, and the current row's character table with LANGUAGE and
// UNKNOWN_CHARACTER.
int DecimalPlaces(int selector, const CEcrConfig& config);
int64_t ParseFixed64(std::string_view text, int selector, const CEcrConfig& config);
int32_t ParseFixed(std::string_view text, int selector, const CEcrConfig& config);
std::string FormatFixed(int64_t value, int selector, const CEcrConfig& config);
std::string FormatDoubleFixed(double value, int selector, const CEcrConfig& config);
std::string FromDeviceCharset(std::string_view text, const CEcrConfig& config);
std::string ToDeviceCharset(std::string_view text, const CEcrConfig& config);

extern CEcrConfig theConfig;  // defined with the other globals (see top of this file)

}  // namespace ecr
