// The component family's table transfer: how an action picks the component's table and the
// transfer mode, and how each receive and send step moves one record, runs a report or a
// clearing, fetches or sends the logo, and reads the fiscal information and the sales journal.
#include <algorithm>

#include "ecr/component/component_com.h"
#include "ecr/component/component_session.h"
#include "ecr/component/component_field_map.h"
#include "ecr/component/component_lists.h"
#include "ecr/component/component_status_map.h"
#include "ecr/component/component_text.h"
#include "ecr/component/component_xml.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/table_ids.h"

namespace ecr {

namespace {

struct ModeRow {
    int32_t tableId;
    ComMode mode;
};
// Tables without a row here are moved as keyed records, the mode ChooseTransferMode starts from.
constexpr ModeRow kModes[] = {
    {133, ComMode::Devices},     {134, ComMode::Devices},      {135, ComMode::Devices},
    {202, ComMode::Journal},     {203, ComMode::Journal},      {103, ComMode::Logo},
    {170, ComMode::Online},      {213, ComMode::FiscalInfo},   {209, ComMode::Report},
    {20, ComMode::ClearReport},  {21, ComMode::ClearReport},   {22, ComMode::ClearReport},
    {204, ComMode::ClearJournal}, {205, ComMode::ClearJournal},
};

// The tables that may be read with action type 1, where a clearing follows the last record.
constexpr int32_t kClearingReadable[] = {0, 10, 11, 169, 202, 203};
// These tables are put together from one or more component tables, read whole by ReadSingleRecords
// and written part by part by WriteSingleRecords.
constexpr int32_t kSingleRecord[] = {2, 6, 10, 100, 129, 200};

struct LibraryNameRow {
    int32_t tableId;
    const char* name;
};
// Names for opening and checking a table. Several numbers share a name (0 and 109 are both "PLU"),
// so the name does not lead back to the table; code that must tell them apart uses tableId_.
constexpr LibraryNameRow kLibraryNames[] = {
    {0, "PLU"},           {109, "PLU"},         {1, "DPT"},          {2, "SURDISC"},
    {3, "TAXGROUP"},      {4, "OPERATOR"},      {5, "MEASUREUNIT"},  {6, "UP_TEXT_LOGO"},
    {10, "FINREPORT_DAY"}, {12, "FINREPORT_DAY"}, {11, "FINREPORT_MON"}, {100, "CURRENCY"},
    {103, "DOWN_GRLOGO"}, {129, "DATETIME"},    {130, "PRICECONFIG|TAXSETTING"},
    {133, "DEVICES"},     {134, "DEVICES"},     {135, "DEVICES"},    {170, ""},
    {209, ""},            {200, "JOURNALSET"},  {202, "JOURNAL"},    {203, "TRANSLOG"},
    {208, "PROG_BASIC_KEYS"}, {213, "fiscalinfo"}, {214, "ADVERTEXT"},
    {217, "FM_HEADER"},   {218, "FM_UNIQUENUM"}, {219, "FM_TAXRATE"}, {220, "FM_REPORT"},
    {221, "FM_MRS"},      {222, "FM_DIGEST"},   {223, "FM_DSPDISC"}, {224, "FM_PRNDISC"},
    {225, "FM_FMDISC"},   {226, "FM_SRVCMSG"},
};

// Names for reports and clearings, which are not the names used for reading: table 10 is read as
// "FINREPORT_DAY" but reported as "FINREPORT", with the day given as a parameter.
constexpr LibraryNameRow kClearJobNames[] = {
    {0, "PLU"},      {20, "PLU"},       {10, "FINREPORT"}, {11, "FINREPORT"}, {21, "FINREPORT"},
    {22, "FINREPORT"}, {202, "JOURNAL"}, {204, "JOURNAL"}, {203, "TRANSLOG"}, {205, "TRANSLOG"},
    {215, "DRAWER"},
};

// Action names that stand for a clearing or report job (compared with their case).
constexpr const char* kClearJobs[] = {"CASHIER", "PLU_CLR", "DAILY_CLR", "MONTHLY_CLR",
                                      "JOURNAL_CLR", "RECEIPT_CLR", "PLU", "DPT"};

constexpr NamePair kReportNames[] = {{"CASHIER", "OPERATOR"}, {"PLU", "PLU"}, {"DPT", "DPT"}, {nullptr, nullptr}};

// Reading and writing share this list, so each value meets the same logo line in both directions.
constexpr const char* kUpLogoLines = "logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;"
                                     "logoline8;logoline9;logoline10;logoline11";

template <class List>
bool Contains(const List& list, int32_t value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// An empty result means that the table has no such job; MakeReport and ClearJournal then refuse it
// as unsupported.
std::string ClearJobName(int32_t tableId) {
    for (const auto& row : kClearJobNames)
        if (row.tableId == tableId) return row.name;
    return "";
}

bool IsClearJob(const std::string& name) {
    for (const char* job : kClearJobs)
        if (name == job) return true;
    return false;
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    // TakeToken takes each piece off the front of the text it is given, so the loop works on a
    // copy.
    std::string rest = text, piece;
    while (TakeToken(rest, piece, separator)) parts.push_back(piece);
    return parts;
}

std::string JoinText(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Item names of the register's fiscal information go into query paths: letters, digits and
// "_" only, so an answer cannot turn a query into another path.
bool IsPlainItemName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The library names of a map row whose names begin with `prefix` (the down-line marker, or a
// report's part), joined by ";".
std::string LibNamesWith(const FieldMapRow* row, const std::string& prefix) {
    // A table without a map row gives no names. The names found keep their prefix, because row_
    // knows the fields by it; the down-line marker is removed later, just before the names go to
    // the component.
    if (!row) return "";
    std::vector<std::string> names;
    for (const auto& name : SplitText(row->libFields, ';'))
        if (!name.empty() && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    return JoinText(names, ';');
}

}  // namespace

// ---- action ----

bool CComponentSession::LibraryTableName(int32_t tableId, std::string& name) const {
    // The name can be filled in although the result is false, for a fiscal table outside fiscal
    // mode. For an unknown number the name is left as the caller passed it.
    for (const auto& row : kLibraryNames) {
        if (row.tableId != tableId) continue;
        name = row.name;
        // Fiscal memory exists only in fiscal mode: the name is known, the table is not offered.
        return !(tableId >= kTableFirstFiscal && tableId <= kTableLastFiscal) || config_.Fiscal();
    }
    return false;
}

bool CComponentSession::IsSingleRecordTable() const { return Contains(kSingleRecord, tableId_); }

// A false result may come without an error set, when CheckTable finds no such table; Action then
// supplies the general error.
bool CComponentSession::ChooseTransferMode(const std::string& name, int32_t direction) {
    mode_ = ComMode::Records;
    for (const auto& row : kModes)
        if (row.tableId == tableId_) mode_ = row.mode;
    // These tables go through calls of their own, so neither the direction nor the component's
    // table list is checked for them.
    if (tableId_ == kTableGrLogo || tableId_ == kTableOnline || tableId_ == kTableFiscInfo) return true;
    // Type 1 reads and then clears: table 0 may go on, table 1 is refused here.
    if (direction == 1 && !Contains(kClearingReadable, tableId_))
        return ReportLibraryError(kErrUnsupportedInType, 0, name + " : " + "Z_REPORT"), false;
    // Of the single-record tables, the daily one alone accepts types 0 and 1; the others need a
    // different type.
    if (IsSingleRecordTable() && tableId_ != kTableDaily && (direction == 0 || direction == 1))
        return ReportLibraryError(kErrUnsupportedInType, 0, "Action(" + name + ", " + std::to_string(direction) + ")"),
               false;
    std::string library;
    if (LibraryTableName(tableId_, library)) {
        libTableName_ = library;
        // The report table chooses its report from the record at Send, so there is no component
        // table to look for yet.
        if (tableId_ == kTableReports) return true;
        bool exists = false;
        CheckComCall(com_.CheckTable(TextToBstr(library), &exists));
        return exists;
    }
    libTableName_ = library;
    if (IsClearJob(name)) {
        // A job name without a component table of its own is accepted for any type except 0 and 1.
        if (direction != 0 && direction != 1) return true;
        return ReportLibraryError(kErrUnsupportedInType, 0, "Action(" + name + ", " + std::to_string(direction) + ")"),
               false;
    }
    return ReportLibraryError(kErrUnsupportedInType, 0, "Action(" + name + ")"), false;
}

// A close status that maps to error 0 is no failure: the action goes on.
int32_t CComponentSession::CloseOpenDocuments(const char* context) {
    // The table is closed before the receipt. Callers need to test only for a result other than 0,
    // since the error is already set by then.
    if (tableOpen_) {
        const int32_t status = CloseTable();
        if (status != 0 && ReportLibraryError(0, status, context) == 0) return status;
    }
    if (receiptOpen_) {
        const int32_t status = CloseReceipt();
        if (status != 0 && ReportLibraryError(0, status, context) == 0) return status;
    }
    return 0;
}

// Starts a new transfer: closes what the last one left open, puts the positions and flags back,
// then picks table, mode and field map. The component's table is not opened here but by the first
// Receive or Send.
int32_t CComponentSession::Action(const char* table, int32_t type) {
    const std::string name = table;
    storeRaw_.clear();
    if (CloseOpenDocuments("(Action())") != 0) return 0;
    // A current_ of -1 means not started; it is what makes the first step open the table.
    first_ = last_ = current_ = -1;
    mode_ = ComMode::None;
    clearing_ = endReached_ = clearingDue_ = false;
    readAhead_.reset();
    readAheadLists_.clear();
    valueRefused_ = false;
    row_.Reset();
    tableId_ = FindTableId(name);
    if (tableId_ < 0) return ReportError(kErrUnsupportedInType, "Action = " + name), 0;
    error_.SetError(0);
    if (!ChooseTransferMode(name, type)) {
        // A refusal without a reason of its own (the component has no such table).
        if (error_.GetError() == 0) ReportError(kErrUnsupportedInType);
        mode_ = ComMode::None;
        return 0;
    }
    clearing_ = type == 1;
    if (tableId_ == kTableReceipt) {
        builder_.Reset();
        // The default fields let receipts be built for a host that adds no heads of its own.
        builder_.DefineFields(kDefaultReceiptFields);
    }
    // The map depends on the model group that Open stored, so the same table can have other fields
    // on another register.
    if (const FieldMapRow* map = FindFieldMap(tableId_, modelGroup_)) {
        row_.Define(map->hostFields, map->libFields);
        // Define gets the full list, so host and library names stay paired by position. The head
        // list loses one leading separator: ";Name;Rate" is added as "Name;Rate".
        std::string heads = map->hostFields;
        if (!heads.empty() && heads.front() == ';') heads.erase(0, 1);
        row_.AddHeads(heads);
        error_.SetError(0);
        return 1;
    }
    // These tables work without a field map: the logo calls and MakeReport read what they need,
    // such as "Name" or "Report", from values the host set.
    if (tableId_ == kTableGrLogo || tableId_ == kTableGrLogoD || tableId_ == kTableReports) {
        error_.SetError(0);
        return 1;
    }
    // With no mode set, a Receive or Send after the failed action is refused as unsupported.
    mode_ = ComMode::None;
    return ReportError(kErrUnsupportedInType, "Action = " + name), 0;
}

// ---- steps ----

int32_t CComponentSession::Receive() {
    // A logo keeps the file name the host gave; every other step starts from empty values.
    if (mode_ != ComMode::Logo) row_.ClearValues();
    switch (mode_) {
        case ComMode::Records:
        case ComMode::Devices:
        case ComMode::Journal:
            // Receipts are tested first because ReadTranslog handles its own end of data.
            if (tableId_ == kTableReceipt) return ReadTranslog();
            // Set with the last record, so the clearing waits for one more call. With three
            // records and type 1, calls one to three return records, and the fourth runs the
            // report and returns 0. The host learns from the error state whether the clearing
            // worked.
            if (clearingDue_) {
                RunReport();
                return 0;
            }
            return ReceiveTableData();
        case ComMode::Logo: return GetLogo();
        case ComMode::FiscalInfo: return ReadFiscalInfo();
        default: return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_);
    }
}

int32_t CComponentSession::Send() {
    // A record with a refused value would put the values after it into the wrong fields.
    if (valueRefused_) {
        // An error that already is kErrBadInput keeps its text, which names the refused value or
        // field. The refusal itself lasts until the values or heads are cleared or a new action
        // starts.
        if (error_.GetError() != kErrBadInput) ReportError(kErrBadInput);
        return 0;
    }
    switch (mode_) {
        case ComMode::Records:
        case ComMode::Devices: return SendTableData();
        case ComMode::Logo: return PutLogo();
        case ComMode::Online: return OnlineCommand();
        case ComMode::Report:
        case ComMode::ClearReport: return RunReport();
        case ComMode::ClearJournal: return ClearJournal();
        default: return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_ + " [SEND]");
    }
}

// The end of the data: the clearing reports follow when the action asked for them.
int32_t CComponentSession::EndOfData() {
    endReached_ = true;
    // The result is 0 with or without a clearing. After RunReport the error state must stay as it
    // is, since it carries the outcome of the clearing.
    if (clearing_) {
        RunReport();
        return 0;
    }
    error_.SetError(0);
    return 0;
}

int32_t CComponentSession::ReceiveTableData() {
    const bool single = IsSingleRecordTable();
    // One pass normally gives one record; a further pass is needed when the component ends a range
    // earlier than announced.
    for (;;) {
        // Single-record tables skip this block, because ReceiveSingleRecord walks their ranges
        // itself.
        if (!single && current_ >= 0 && current_ >= last_) {
            // This range is done: the next ones, until one holds records.
            endReached_ = true;
            while (endReached_ && ranges_.GetCount() > 0) {
                // NextRange takes one range off the list at each call and sets last_. A range
                // without records leaves last_ at 0, so the loop moves on; a refused range ends
                // the step with its error set.
                if (NextRange() != 0) return 0;
                endReached_ = last_ <= 0;
            }
            if (endReached_) return EndOfData();
        }
        if (current_ == -1) {
            int32_t status = 0;
            if (mode_ == ComMode::Records || mode_ == ComMode::Journal) status = StartRead();
            else if (mode_ == ComMode::Devices) status = StartDevices(false);
            else if (mode_ == ComMode::Logo) return GetLogo();
            else return ReportLibraryError(kErrUnsupportedInType, 0, "ReceiveTableData()");
            if (status != 0) {
                // A refused start is a failure, whatever its status maps to; the error of the
                // step that refused it stands.
                if (error_.GetError() == 0) ReportLibraryError(0, status);
                return 0;
            }
            // CommitRanges announced no records at all, so the clearing, if asked for, runs at
            // once.
            if (!single && endReached_) return EndOfData();   // nothing in the table
        }
        if (single) {
            const int got = ReceiveSingleRecord();
            // Three outcomes: above 0 a record is ready, below 0 the record was refused and its
            // error stands, and 0 means that the walk is over.
            if (got > 0) {
                error_.SetError(0);
                return 1;
            }
            if (got < 0) return 0;
            if (clearing_) {
                static const std::pair<int32_t, const char*> kIntervals[] = {
                    {kTableDaily, "day\t"}, {kTableMonthly, "month\t"}, {kTableYearly, "year\t"}};
                for (const auto& [table, interval] : kIntervals) {
                    if (table != tableId_) continue;
                    // The print setting holds for the drawer report only; the financial report
                    // that follows is sent with "print" in any case.
                    const bool print = config_.PrintReport() || config_.PrintReportJournal();
                    // A failing report ends the chain: the next one would hide its error.
                    if (ExecuteMakeReport("DRAWER", std::string(interval) + "Z_Report\tMode_R\t" +
                                                        (print ? "print" : "no_print")) != 0)
                        ExecuteMakeReport("FINREPORT", std::string(interval) + "Z_Report\tMode_R\tprint");
                }
                return 0;
            }
            error_.SetError(0);
            return 0;
        }
        std::string key, record;
        int32_t status = 0;
        if (mode_ == ComMode::Devices) {
            kelvox::Bstr text;
            CheckComCall(com_.GetValue(TextToBstr(std::to_string(current_)), &text, &status));
            record = ComTextToString(text);
            key = std::to_string(current_);
        } else {
            // NextRange leaves current_ at 0, which selects the component's first record; later
            // passes ask for the next one.
            status = ComFirstOrNext(current_ == 0, key, record);
        }
        if (status == kComStatusNoMoreData) {
            // The component has no more records than it gave: this range ends here.
            last_ = current_;
            if (mode_ == ComMode::Devices) return EndOfData();
            continue;
        }
        if (status != 0) {
            ReportLibraryError(0, status);
            return 0;
        }
        // Counts the record just read: with last_ at 3, current_ goes from 0 to 3 in three steps,
        // and the fourth finds the range finished.
        if (last_ < 0 || current_ < last_) ++current_;
        // The last record of a range ends the data only when no range is waiting. A device action
        // reads one device, so its single record is the last.
        if (last_ == current_) endReached_ = mode_ == ComMode::Devices || ranges_.GetCount() == 0;
        row_.SetFromLibraryLine(key, record);
        // The clearing is only noted here, so that the host receives this record before anything
        // is erased.
        if (endReached_) clearingDue_ = clearing_;
        if (!AfterReceive()) return 0;
        error_.SetError(0);
        return 1;
    }
}

int32_t CComponentSession::StartRead() {
    if (IsSingleRecordTable()) return ReadSingleRecords();
    if (libTableName_.empty()) {
        ReportLibraryError(kErrUnsupportedInType, 0, "Send()");
        return kComStatusNoFields;
    }
    int32_t status = 0;
    // OpenTable can fail with status 0, because 0 is not an open answer. The made-up status keeps
    // the caller from taking that for a good start.
    if (!OpenTable(libTableName_, status, false)) return status != 0 ? status : kComStatusNoSuchTable;
    // The fields are chosen after the table is open and before the ranges are committed; a failure
    // at either step ends the start with its status.
    if (const int32_t selected = SelectRecordFields(); selected != 0) return selected;
    return NextRange();
}

int32_t CComponentSession::StartDevices(bool write) {
    const int32_t number = tableId_ == kTableComsc ? 1 : tableId_ == kTableScales ? 2 : tableId_ == kTableCredit ? 3 : 0;
    if (number == 0) {
        ReportLibraryError(kErrUnsupportedInType, kComStatusRangeRefused);
        return kComStatusRangeRefused;
    }
    // The device number takes the place of a range: it is the key for GetValue and SetValue, and
    // last_ equal to current_ ends the reading after one record.
    first_ = last_ = current_ = number;
    const int32_t result = write ? StartWrite() : StartRead();
    if (result != 0) {
        // Back to not started, so the next step tries to open the devices again.
        first_ = last_ = current_ = -1;
        // A failed read is reported by ReceiveTableData, but SendTableData just returns 0, so a
        // failed write has to get its error here.
        if (write && error_.GetError() == 0) ReportLibraryError(0, result);
    }
    return result;
}

int32_t CComponentSession::SelectRecordFields() {
    if (IsSingleRecordTable()) return 0;
    std::string fields;
    // Receipts arrive as text for the receipt parser, so the host's own field choice plays no part
    // in what the component is asked for.
    if (tableId_ == kTableReceipt) fields = "translog_line";
    else row_.GetSelectedLibFields(fields);
    // With no field selected the component is not asked at all.
    if (fields.empty()) {
        ReportLibraryError(kErrNoData, kComStatusNoFields);
        return kComStatusNoFields;
    }
    const int32_t status = ComSelectFields(fields);
    // Some of the fields were not taken, but the selection stands and the transfer goes on.
    if (status == 0 || status == kComStatusSomeFields) {
        if (current_ == 0) current_ = 1;
        return 0;
    }
    ReportLibraryError(0, status);
    return status;
}

int32_t CComponentSession::NextRange() {
    if (mode_ == ComMode::Devices) {
        ranges_.Reset();
        return 0;
    }
    // A journal is read from its start to its end: ranges set by the host are dropped.
    if (mode_ == ComMode::Journal) ranges_.Reset();
    if (ranges_.GetCount() > 0) {
        int32_t status = 0;
        CheckComCall(com_.AddRange(TextToBstr(std::to_string(ranges_.GetFirstStart())),
                                   TextToBstr(std::to_string(ranges_.GetFirstEnd())), config_.SellReport() ? -1 : 0,
                                   &status));
        // The range leaves the list before the answer is judged, so a refused range is not offered
        // a second time.
        ranges_.PopRange();
        if (!IsRangeTakenStatus(status)) {
            ReportLibraryError(0, status);
            return status != 0 ? status : kComStatusRangeRefused;
        }
    }
    // The component answers how far the range reaches. With 5, first_ is 1, current_ 0 and last_
    // 5; 0 means no records, and a negative answer is a refusal that puts the positions back to
    // not started.
    int32_t last = 0;
    CheckComCall(com_.CommitRanges(&last));
    current_ = 0;
    first_ = 0;
    last_ = last;
    if (last == 0) {
        endReached_ = true;
        // An empty table can still have its clearing due.
        clearingDue_ = clearing_;
    } else if (last < 0) {
        first_ = last_ = current_ = -1;
        ReportLibraryError(kErrUnsupportedInType, kComStatusRangeRefused);
        return kComStatusRangeRefused;
    } else {
        first_ = 1;
        endReached_ = false;
    }
    return 0;
}

int32_t CComponentSession::SendTableData() {
    std::string key;
    if (mode_ == ComMode::Records) {
        // The table is opened with the first record, and the error is already set when that fails.
        if (current_ == -1 && StartWrite() != 0) return 0;
    } else if (mode_ == ComMode::Devices) {
        if (current_ == -1 && StartDevices(true) != 0) return 0;
        key = std::to_string(current_);
    } else if (mode_ == ComMode::Logo) {
        return PutLogo();
    } else {
        return ReportError(kErrUnsupportedInType, "SendTableData()"), 0;
    }
    if (!PrepareSendValues()) return 0;
    std::string values;
    // The key comes out of the record together with the values; for a device the number set above
    // is passed in.
    if (!row_.GetSelectedValues(key, values)) return ReportError(kErrNoData), 0;
    // A record whose key does not give a number other than 0 is refused before anything is
    // written.
    if (ToInt(key) == 0) return ReportError(kErrInvalidIndex, row_.HostNameAt(0) + " = '" + key + "'"), 0;
    int32_t status = 0;
    if (IsSingleRecordTable()) status = WriteSingleRecords(key);
    else CheckComCall(com_.SetValue(TextToBstr(key), TextToBstr(values), &status));
    // The values go whether the write worked or not, so the next record does not inherit fields
    // from this one.
    row_.ClearValues();
    // The reporter returns 1 for a status that maps to error 0, so a warning still counts as a
    // record sent.
    if (status != 0) return ReportLibraryError(0, status);
    // For keyed records last_ stays -1 and the count has no end. The first record moves current_
    // from -1 to 0, which keeps the next Send from opening the table again. A device number stays
    // where it is.
    if (last_ < 0 || current_ < last_) ++current_;
    error_.SetError(0);
    return 1;
}

int32_t CComponentSession::StartWrite() {
    if (libTableName_.empty()) {
        ReportLibraryError(kErrUnsupportedInType, 0, "Send()");
        return kComStatusNoFields;
    }
    int32_t status = 0;
    if (!OpenTable(libTableName_, status, true)) return status != 0 ? status : kComStatusNoSuchTable;
    // Deleting comes after the open and before the first record is written, for tables 0 to 4 and
    // only when the configuration asks for it. Without a range in first_ and last_ both limits are
    // sent as "0".
    if (tableId_ >= 0 && tableId_ <= 4 && config_.ClearBefore()) {
        const bool ranged = first_ >= 1 && last_ >= 1;
        CheckComCall(com_.DeleteRecords(TextToBstr(ranged ? std::to_string(first_) : "0"),
                                        TextToBstr(ranged ? std::to_string(last_) : "0"), 1, &status));
        if (status != 0 && status != kComStatusSomeFields) {
            ReportLibraryError(0, status);
            return status;
        }
    }
    return SelectRecordFields();
}

bool CComponentSession::OpenTable(const std::string& name, int32_t& status, bool write) {
    if (receiptOpen_) {
        status = CloseReceipt();
        // Here any status other than 0 stops the open, even one that maps to no error, unlike in
        // CloseOpenDocuments.
        if (status != 0) {
            ReportLibraryError(0, status, "(OpenTable())");
            return false;
        }
    }
    // The suffix asks for receipts as XML, the form that CReceiptParser reads.
    status = ComOpenTable(tableId_ == kTableReceipt ? name + ":xml" : name);
    tableOpen_ = false;
    if (write) {
        tableOpen_ = true;
        if (IsWriteOpenStatus(status)) return true;
    } else if (IsReadOpenStatus(status)) {
        tableOpen_ = true;
        if (mode_ != ComMode::Journal) return true;
        // A fiscal journal is signed: its raw copy must go somewhere the host chose.
        const bool needsStore = config_.Fiscal() && CurrentLanguage() != kLanguageCzech;
        // In fiscal mode, except with the Czech language, an empty path is refused without asking
        // the component. Otherwise the path goes out as it is and the component may refuse it. In
        // both cases tableOpen_ stays true, so the next Action closes the table.
        if ((needsStore && storeRaw_.empty()) || !SetTableParam("store_raw", storeRaw_)) {
            ReportLibraryError(kErrNoStoreRaw, 0, libTableName_);
            return false;
        }
        return true;
    }
    tableOpen_ = false;
    kelvox::Bstr text;
    int32_t result = 1;
    CheckComCall(com_.GetErrorText(status, &text, &result));
    // The error number is fixed here, and the component's own text goes along as the context.
    ReportError(kErrUnsupportedInType, result == 0 ? ComTextToString(text) : "");
    return false;
}

int32_t CComponentSession::CloseTable() {
    // The flag drops before the call: if the call throws, no second close is tried.
    tableOpen_ = false;
    return ComCloseDocument();
}

int32_t CComponentSession::CloseReceipt() {
    receiptOpen_ = training_ = false;
    return ComCloseDocument();
}

int32_t CComponentSession::OpenReceipt(const std::string& document) {
    if (tableOpen_) {
        const int32_t status = CloseTable();
        // A table close that maps to an error keeps the receipt from being opened; a mere warning
        // does not.
        if (status != 0 && ReportLibraryError(0, status, "(OpenReceipt())") == 0) return status;
    }
    int32_t status = 0;
    // CloseReceipt resets training_, so the choice has to be made again before each training
    // receipt.
    CheckComCall(com_.OpenReceipt(TextToBstr(training_ ? "training" : "registration"), TextToBstr(document), &status));
    // Unlike a table, a receipt counts as open with status 0 only. The error state is set from the
    // same status, and the caller gets the status itself.
    receiptOpen_ = status == 0;
    ReportLibraryError(0, status);
    return status;
}

// ---- single-record tables ----

int32_t CComponentSession::ReadSingleRecords() {
    readAhead_.reset();
    readAheadLists_.clear();
    // The parts collect in a local store and reach readAhead_ only when the whole read succeeded,
    // so ReceiveSingleRecord does not meet half a table.
    auto store = std::make_unique<std::vector<std::vector<std::string>>>();
    auto read = [&](const std::string& table, const std::string& fields, const std::string& list) -> int32_t {
        std::vector<std::string> records;
        const int32_t status = ReadAheadTable(table, fields, records);
        // Records and field names are added as a pair, even after a failure, because
        // ReceiveSingleRecord matches the two lists by index.
        store->push_back(std::move(records));
        readAheadLists_.push_back(list);
        return status;
    };
    const FieldMapRow* map = FindFieldMap(tableId_, modelGroup_);
    int32_t status = 0;
    switch (tableId_) {
        case kTableAddon: {
            std::vector<std::string> records;
            status = ReadAheadTable("SURDISC", "percdisclimit;percdiscrate;percsurchlimit;percsurchrate", records);
            if (status == 0) {
                // One record of four values: the surcharge (values 3 and 4) is record 1, the
                // discount (values 1 and 2) record 2.
                const std::vector<std::string> v = records.empty() ? std::vector<std::string>{}
                                                                   : SplitText(records.front(), '\t');
                // A short or missing answer gives empty values. "10", "5", "20", "7" in this order
                // become record 1 with 20 and 7, and record 2 with 10 and 5.
                auto at = [&v](size_t i) { return i < v.size() ? v[i] : std::string(); };
                store->push_back({at(2) + "\t" + at(3), at(0) + "\t" + at(1)});
                readAheadLists_.push_back("_limit;_value");
            }
            break;
        }
        case kTableLogo: {
            const std::string down = LibNamesWith(map, std::string(1, kDownLineMarker));
            status = read("DOWN_TEXT_LOGO", down, down);
            // The two statuses let through map to error 101. The down lines then count as an empty
            // list, and the up lines are still read.
            if (status == 0 || status == 0x40001001 || status == 0x60001001)
                status = read("UP_TEXT_LOGO", kUpLogoLines, kUpLogoLines);
            break;
        }
        case kTableDaily: {
            const std::string finrep = LibNamesWith(map, "finrep_"), drwrep = LibNamesWith(map, "drwrep_");
            // Both reports are read side by side: record 1 for the host joins the first record of
            // each.
            status = read("FINREPORT_DAY", finrep, finrep);
            if (status == 0) status = read("DRAWERREPORT_DAY", drwrep, drwrep);
            break;
        }
        case kTableCurrency:
            status = read("CURRENCY", "currency_name;currency_rate;currency_scale", "currency_name;currency_rate;currency_scale");
            if (status == 0) status = read("CASHSETTING", "cash_roundplace;cash_roundtype", "cash_roundplace;cash_roundtype");
            break;
        case kTableDtime:
            status = read("DATETIME", "date;time", "_day;_month;_year;_hour;_minute");
            if (status == 0 && !store->front().empty()) {
                // "DDMMYYYY<tab>HHMM": day, month and hour get a tab after them.
                std::string& text = store->front().front();
                // The inserts run from the back so that the earlier offsets stay valid. With | for
                // a tab, DDMMYYYY|HHMM becomes DDMMYYYY|HH|MM, then DDMM|YYYY|HH|MM, then
                // DD|MM|YYYY|HH|MM. The length test keeps each insert inside the text.
                if (text.size() >= 11) {
                    text.insert(11, "\t");
                    text.insert(4, "\t");
                    text.insert(2, "\t");
                }
            }
            if (status == 0) status = read("GRAPHLOGOSET", "graphlogo_print", "graphlogo_print");
            break;
        case kTableReceiptSet: {
            // In fiscal mode translog_store is left out, and WriteSingleRecords leaves it out in
            // the same way.
            const std::string translog = config_.Fiscal() ? "translog_autoexport" : "translog_store;translog_autoexport";
            status = read("JOURNALSET", "journal_autoexport", "journal_autoexport");
            if (status == 0) status = read("TRANSLOGSET", translog, translog);
            break;
        }
        default: return kComStatusNoSuchTable;
    }
    if (status != 0) {
        readAheadLists_.clear();
        return status;
    }
    size_t most = 0;
    // The longest part sets the number of records: with four currencies and two cash settings the
    // host gets records 1 to 4, the last two without cash settings.
    for (const auto& records : *store) most = std::max(most, records.size());
    // Ranges set by the host take precedence; the full range is added only when there are none.
    if (ranges_.GetCount() == 0 && most > 0) {
        ranges_.AddRange(1, static_cast<uint32_t>(most));
        first_ = 1;
        last_ = static_cast<int64_t>(most);
    }
    readAhead_ = std::move(store);
    return 0;
}

// 1: a record was handed out; 0: no list has the next record; -1: the record was refused.
// The records are walked through the index ranges (those the host set, or 1 to the most
// records read), so a range the host set is honoured and the walk has an end.
int CComponentSession::ReceiveSingleRecord() {
    if (!readAhead_) return 0;
    uint32_t next = 0;
    // The first record starts at the beginning of the first range, and SetCurrent gives Next its
    // place to go on from. A next of 0 ends the walk.
    if (current_ < 1) {
        next = ranges_.GetFirstStart();
        ranges_.SetCurrent(next);
    } else {
        next = ranges_.Next(true);
    }
    if (next == 0) return 0;
    current_ = next;
    row_.ClearValues();
    row_.SetKey(std::to_string(next));
    bool any = false;
    for (size_t i = 0; i < readAhead_->size() && i < readAheadLists_.size(); ++i) {
        const auto& records = (*readAhead_)[i];
        // Record numbers count from 1. A part too short for this number is passed over, and its
        // fields stay cleared.
        if (next > records.size()) continue;
        any = true;
        const std::vector<std::string> values = SplitText(records[next - 1], '\t');
        const std::vector<std::string> names = SplitText(readAheadLists_[i], ';');
        // The names decide how many fields are set; values missing at the end of a record become
        // empty.
        for (size_t j = 0; j < names.size(); ++j) row_.SetLibValue(names[j], j < values.size() ? values[j] : "");
    }
    if (!any) return 0;
    return AfterReceive() ? 1 : -1;
}

int32_t CComponentSession::ReadAheadTable(const std::string& table, const std::string& fields,
                                         std::vector<std::string>& records) {
    std::string names;
    // The list of names takes the component's form: the marker is dropped and ";" becomes a tab.
    for (char c : fields) {
        if (c == kDownLineMarker) continue;
        names += c == ';' ? '\t' : c;
    }
    if (receiptOpen_) {
        const int32_t status = CloseReceipt();
        if (status != 0) {
            ReportLibraryError(0, status, "(ReadAheadTable())");
            return status;
        }
    }
    // Whatever status the close gives, it is passed on as not connected.
    if (tableOpen_ && CloseTable() != 0) {
        ReportLibraryError(0, kComStatusNotConnected);
        return kComStatusNotConnected;
    }
    int32_t status = 0;
    if (!OpenTable(table, status, false)) return status != 0 ? status : kComStatusNoSuchTable;
    status = ComSelectFields(names);
    if (status != 0 && status != kComStatusSomeFields) {
        CloseTable();
        return status;
    }
    for (bool first = true;; first = false) {
        std::string key, record;
        status = ComFirstOrNext(first, key, record);
        // Any status but 0 ends the walk; what it means is decided after the table is closed.
        if (status != 0) break;
        records.push_back(record);
    }
    const int32_t closed = CloseTable();
    // No more data is the normal end, so only the close can still fail; any other status is the
    // reason to report.
    return status == kComStatusNoMoreData ? closed : status;
}

int32_t CComponentSession::WriteSingleRecords(std::string key) {
    if (key.empty()) key = "1";
    const FieldMapRow* map = FindFieldMap(tableId_, modelGroup_);
    switch (tableId_) {
        case kTableAddon: return WriteDiscountSurcharge(key);
        case kTableLogo: {
            int32_t status = WriteFieldList(key, "DOWN_TEXT_LOGO", LibNamesWith(map, std::string(1, kDownLineMarker)));
            // The same two statuses as in reading let the up lines be written after the down lines
            // failed.
            if (status == 0 || status == 0x40001001 || status == 0x60001001)
                status = WriteFieldList(key, "UP_TEXT_LOGO", kUpLogoLines);
            return status;
        }
        case kTableCurrency: {
            int32_t status = WriteFieldList(key, "CURRENCY", "currency_name;currency_rate;currency_scale");
            // The cash settings go out with records 1 and 2 only; for a higher key the currency
            // alone is written.
            if (status == 0 && (key == "1" || key == "2"))
                status = WriteFieldList(key, "CASHSETTING", "cash_roundplace;cash_roundtype");
            return status;
        }
        case kTableDtime: {
            const int32_t status = WriteFieldList(key, "GRAPHLOGOSET", "graphlogo_print");
            // The date and time are sent last, and only when the logo setting was accepted.
            return status != 0 ? status : WriteDateTime();
        }
        case kTableReceiptSet: {
            const int32_t status = WriteFieldList(key, "JOURNALSET", "journal_autoexport");
            if (status != 0) return status;
            return WriteFieldList(key, "TRANSLOGSET",
                                  config_.Fiscal() ? "translog_autoexport" : "translog_store;translog_autoexport");
        }
        default: return kComStatusNoSuchTable;
    }
}

int32_t CComponentSession::WriteFieldList(const std::string& key, const std::string& table, const std::string& fields) {
    std::vector<std::string> names, values;
    for (const auto& name : SplitText(fields, ';')) {
        std::string value;
        // A field is sent when the host selected it and it has a value. Names and values are added
        // together, so they stay in step.
        if (!row_.IsLibFieldSelected(name) || !row_.GetLibValue(name, value)) continue;
        // row_ knows the field with its marker, the component without it.
        names.push_back(!name.empty() && name.front() == kDownLineMarker ? name.substr(1) : name);
        values.push_back(value);
    }
    // Nothing selected for this part is a success, so a host can write one part of a table and
    // leave the others alone.
    if (names.empty()) return 0;
    return WriteRecord(key, table, JoinText(names, '\t'), JoinText(values, '\t'));
}

int32_t CComponentSession::WriteRecord(const std::string& key, const std::string& table, const std::string& names,
                                      const std::string& values) {
    // Each part opens and closes a table of its own, so one left open has to go first.
    if (tableOpen_ && CloseTable() != 0) {
        ReportLibraryError(0, kComStatusNotConnected);
        return kComStatusNotConnected;
    }
    int32_t status = 0;
    if (!OpenTable(table, status, true)) return status != 0 ? status : kComStatusNoSuchTable;
    status = ComSelectFields(names);
    if (status != 0 && status != kComStatusSomeFields) {
        CloseTable();
        return status;
    }
    CheckComCall(com_.SetValue(TextToBstr(key), TextToBstr(values), &status));
    const int32_t closed = CloseTable();
    // The table is closed in either case, but a refused value is the more telling status and wins
    // over that of the close.
    return status != 0 ? status : closed;
}

// ---- reports and clearing ----

int32_t CComponentSession::RunReport() {
    // The drawer's Z report goes with a daily clearing; when it fails, the financial one does
    // not run, or its success would hide the failure.
    if ((tableId_ == kTableDaily || tableId_ == kTableDailyClr) && MakeReport(kTableDrawer) == 0) return 0;
    return MakeReport(tableId_);
}

// Gathers report, interval, type and print choice according to the mode, then sends them in one
// call. The table number is a parameter because RunReport also asks for the drawer's report, which
// is not the table of the action.
int32_t CComponentSession::MakeReport(int32_t tableId) {
    bool print = config_.PrintReport() || config_.PrintReportJournal();
    std::string report, type, interval;
    switch (mode_) {
        case ComMode::Records:
        case ComMode::Devices: {
            if (tableId == kTableJournal || tableId == kTableReceipt) return ClearJournal();
            report = ClearJobName(tableId);
            if (report.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_ + " (Make_Report)");
            // A table without an interval here leaves it empty and is refused by the last check
            // below.
            if (tableId == 0 || tableId == kTableDaily || tableId == kTableDrawer) interval = "day";
            else if (tableId == kTableMonthly) interval = "month";
            else if (tableId == kTableYearly) interval = "year";
            type = "Z_Report";
            break;
        }
        case ComMode::Journal:
        case ComMode::ClearJournal: return ClearJournal();
        case ComMode::Report: {
            std::string value;
            // The report to make comes from the record the host filled in; without a "Report"
            // value nothing is sent.
            if (!row_.GetValue("Report", value)) return ReportError(kErrUnsupportedInType, "MakeReport(]"), 0;
            const char* name = LookupNamePair(value.c_str(), kReportNames, true);
            if (!name) return ReportError(kErrUnsupportedInType, "MakeReport('" + value + "')"), 0;
            report = name;
            std::string monthly;
            row_.GetValue("Monthly", monthly);
            interval = ParseTruth(monthly) || ToInt(monthly) != 0 ? "month" : "day";
            std::string kind;
            row_.GetValue("Type", kind);
            // Anything but z or x, in either case of letters, leaves the type empty and is refused
            // below.
            type = EqualsNoCase(kind, "z") ? "Z_Report" : EqualsNoCase(kind, "x") ? "X_Report" : "";
            std::string printed;
            // A "Print" value from the host replaces the configured choice in both directions.
            if (row_.GetValue("Print", printed)) print = ParseTruth(printed);
            break;
        }
        case ComMode::ClearReport: {
            if (tableId == kTableJournal || tableId == kTableReceipt) return ClearJournal();
            if (tableId == kTablePluClr || tableId == kTableDailyClr || tableId == kTableDrawer) interval = "day";
            else if (tableId == kTableMonthlyClr) interval = "month";
            report = ClearJobName(tableId);
            if (report.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_ + " Make_Report");
            type = "Z_Report";
            // In this mode the record can switch printing on, but not off when the configuration
            // asks for it.
            if (!print && row_.IsLibFieldSelected("_print")) print = row_.GetLibInt("_print", 0) > 0;
            break;
        }
        default: return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_ + " (MakeReport)");
    }
    if (type.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, "Make_Report(Type = ]");
    if (report.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, "Make_Report(Report = ]");
    if (interval.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, "Make_Report(Interval = ]");
    // A printed daily Z report is sent as day, Z_Report, Mode_R and print, separated by tabs.
    return ExecuteMakeReport(report, interval + "\t" + type + "\tMode_R" + (print ? "\tprint" : "\tno_print"));
}

int32_t CComponentSession::ExecuteMakeReport(const std::string& report, const std::string& parameters) {
    // Open tables and receipts are closed first; a close that maps to an error cancels the report
    // with that error set.
    if (CloseOpenDocuments("(ExecuteMakeReport())") != 0) return 0;
    int32_t status = 0;
    CheckComCall(com_.ExecuteMakeReport(TextToBstr(report), TextToBstr(parameters), kelvox::Bstr(), kelvox::Bstr(),
                                        &status));
    // The wish to clear ends with this attempt, so a refused report is not run again by the next
    // Receive.
    clearing_ = clearingDue_ = false;
    ReportLibraryError(0, status);
    // Any status but 0 gives 0 to the caller, even one that leaves the error number at 0. That
    // result is what stops RunReport from going on to the financial report.
    if (status != 0) return 0;
    error_.SetError(0);
    return 1;
}

int32_t CComponentSession::ClearJournal() {
    if (CloseOpenDocuments("(ClearTable())") != 0) return 0;
    // The journal to clear follows from the action's table, whatever table number MakeReport was
    // given.
    const std::string name = ClearJobName(tableId_);
    if (name.empty()) return ReportLibraryError(kErrUnsupportedInType, 0, libTableName_ + " (ClearTable)");
    int32_t status = 0;
    CheckComCall(com_.ClearTable(TextToBstr(name), &status));
    return ReportLibraryError(0, status);
}

// ---- logo and fiscal information ----

std::string CComponentSession::LogoFileName() const {
    std::string name;
    // A name set by the host wins. Without one only the table kTableGrLogo has a default, and any
    // other table sends an empty name.
    if (row_.GetValue("Name", name) && !name.empty()) return name;
    return tableId_ == kTableGrLogo ? "GrLogo.bmp" : "";
}

int32_t CComponentSession::PutLogo() {
    std::string library;
    if (!LibraryTableName(tableId_, library)) return ReportLibraryError(kErrUnsupportedInType, 0);
    int32_t status = 0;
    CheckComCall(com_.PutGraphicLogo(TextToBstr(library), TextToBstr(LogoFileName()), &status));
    return ReportLibraryError(0, status);
}

int32_t CComponentSession::GetLogo() {
    if (tableOpen_) {
        // The logo came whole with the first step: the second ends the transfer.
        tableOpen_ = false;
        error_.SetError(0);
        return 0;
    }
    std::string library;
    if (!LibraryTableName(tableId_, library)) return ReportLibraryError(kErrUnsupportedInType, 0);
    int32_t status = 0;
    // No table is opened by this call: the flag records that the logo was asked for and leads the
    // next Receive into the ending branch above.
    tableOpen_ = true;
    CheckComCall(com_.GetGraphicLogo(TextToBstr(library), TextToBstr(LogoFileName()), &status));
    return ReportLibraryError(0, status);
}

int32_t CComponentSession::ReadFiscalInfo() {
    // The fiscal information is a single record: current_ becomes 2 once it is delivered, and the
    // next call returns 0.
    if (current_ > 1) return 0;
    kelvox::Bstr answer;
    int32_t status = 0;
    CheckComCall(com_.Query(TextToBstr("fiscalinfo\\gethead"), &answer, &status));
    if (status == kComStatusNoSuchItem) return ReportLibraryError(kErrUnsupportedInType, 0);
    if (status != 0) return ReportLibraryError(0, status);
    // The first answer lists the item names, separated by tabs, and each one is then queried by
    // itself. An item the component does not know is passed over; any other status but 0 ends the
    // step.
    for (const auto& item : SplitText(ComTextToString(answer), '\t')) {
        if (!IsPlainItemName(item)) continue;
        kelvox::Bstr value;
        CheckComCall(com_.Query(TextToBstr("fiscalinfo\\" + item), &value, &status));
        if (status == kComStatusNoSuchItem) continue;
        if (status != 0) return ReportLibraryError(0, status);
        row_.SetLibValue(item, ComTextToString(value));
    }
    current_ = 2;
    error_.SetError(0);
    return 1;
}

// ---- the sales journal ----

int32_t CComponentSession::ReadTranslog() {
    // Lines of a finished receipt go out one per call before more is read. A receipt with a header
    // and three section lines takes four calls, and the last three do not ask the component.
    if (builder_.GetLineCount() > 0) {
        row_.SetSecondValue(builder_.PopLine());
        error_.SetError(0);
        return 1;
    }
    if (current_ == -1) {
        const int32_t status = StartRead();
        if (status != 0) {
            if (error_.GetError() == 0) ReportLibraryError(0, status);
            return 0;
        }
    }
    if (endReached_) return EndOfData();
    // The loop below ends on any error number, so one left from before must not be there.
    error_.SetError(0);
    // The parser lives for this call only; the receipt it builds is in builder_, and its
    // complaints arrive through the reporter as error numbers.
    CReceiptParser parser(builder_, [this](int32_t number, const std::string& context) { ReportError(number, context); });
    for (;;) {
        if (last_ >= 0 && current_ >= last_) {
            endReached_ = true;
            break;
        }
        std::string key, record;
        const int32_t status = ComFirstOrNext(current_ == 0, key, record);
        if (status == kComStatusNoMoreData) {
            endReached_ = true;
            break;
        }
        if (status != 0) {
            ReportLibraryError(0, status);
            return 0;
        }
        if (last_ < 0 || current_ < last_) ++current_;
        // A true result means that the receipt needs further elements, so the next record is
        // fetched at once.
        if (parser.ParseReceiptElement(record, typeRow_, config_.Decimal())) continue;
        // A closed receipt or a refusal ends the step; the end of a receipt that was dropped
        // earlier is passed over.
        if (error_.GetError() != 0 || builder_.GetLineCount() > 0) break;
    }
    if (error_.GetError() != 0) {
        // The receipt that failed is dropped whole: none of its lines reach the host, and the
        // next receipt starts clean.
        builder_.ClearValues();
        return 0;
    }
    // Lines found together with the end of the data are still delivered; endReached_ brings
    // EndOfData on the call after the last of them.
    if (builder_.GetLineCount() > 0) {
        row_.SetSecondValue(builder_.PopLine());
        return 1;
    }
    return EndOfData();
}

}  // namespace ecr
