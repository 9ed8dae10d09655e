/*
 * Plays the register behind the wire: Handle takes a method code and its payload, Act decodes the
 * arguments and passes them to the operation, and Handle turns the resulting Answer into bytes. A
 * host connects, opens a table, selects fields, optionally commits key ranges and then walks or
 * sets records; or it opens a receipt, sends commands and closes it. open_ keeps the place in that
 * dialogue, while tables_, the journal, the translog and the counters hold the data. Public
 * methods take mutex_; the private helpers here lock nothing and count on their caller holding it.
 */
#include "devices/component_register/component_register.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "devices/component_register/amounts.h"
#include "devices/component_register/field_rules.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"
#include "links/component/wire.h"

namespace emu::component {

using namespace kelvox;

namespace {

// The models this register can be: the low 16 bits of the library's model codes.
constexpr int32_t kNameLength330 = 24;

// Gives one more part than there are separators: "a||b" split at "|" gives "a", "" and "b", and an
// empty text gives one empty part rather than none. SendCommand and SetValue both allow for that
// last case.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// The whole text must be a number: "12a" and " 12" fail, and so does a value beyond int64. A
// leading minus passes, so range checks are up to the caller.
bool ParseKey(const std::string& text, int64_t& key) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    return ec == std::errc() && end == text.data() + text.size();
}

// Printed lines and XML elements hold no control characters: a host's text cannot start a
// line of its own.
std::string Printable(const std::string& text) {
    std::string out = text;
    // The unsigned cast matters where char is signed: a byte such as 0xE4 would otherwise be
    // negative and be taken for a control character. Replacing byte for byte keeps the length.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// SetValue hands this length to FieldValueAllowed; a model without a case of its own gets 24.
int NameLengthOf(int32_t model) {
    switch (model) {
        case 329: return 18;
        case 362: return 48;
        default: return kNameLength330;
    }
}

}  // namespace

ComponentRegister::ComponentRegister(ComponentRegisterOptions options) : options_(std::move(options)) { Load(); }

void ComponentRegister::SetLog(std::FILE* log) {
    std::lock_guard lock(mutex_);
    log_ = log;
}

// Replaces an earlier fault of the same method. Handle uses up a positive count one call at a
// time, 0 has no effect, and a negative count lasts until it is replaced or cleared.
void ComponentRegister::SetFault(uint8_t method, int32_t status, int32_t hresult, int count) {
    std::lock_guard lock(mutex_);
    faults_[method] = MethodFault{status, hresult, count};
}

void ComponentRegister::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Returns a copy made under the lock, so the caller can go through it while Handle adds more
// calls. The getters below work the same way.
std::vector<std::string> ComponentRegister::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void ComponentRegister::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<std::string> ComponentRegister::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::vector<std::string> ComponentRegister::Translog() const {
    std::lock_guard lock(mutex_);
    return translog_;
}

std::vector<std::string> ComponentRegister::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<uint8_t> ComponentRegister::Logo() const {
    std::lock_guard lock(mutex_);
    return logo_;
}

Counters ComponentRegister::CountersNow() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

bool ComponentRegister::ReceiptOpen() const {
    std::lock_guard lock(mutex_);
    return receipt_.IsOpen();
}

std::optional<Fields> ComponentRegister::Record(const std::string& table, int32_t key) const {
    std::lock_guard lock(mutex_);
    const TableDef* def = FindRegisterTable(table);
    if (!def) return std::nullopt;
    // Looks under the definition's own name, the key that PutRecord and SetValue store under. An
    // unknown table, a table without data and a missing record all give nullopt.
    const auto t = tables_.find(def->name);
    if (t == tables_.end()) return std::nullopt;
    const auto r = t->second.find(key);
    if (r == t->second.end()) return std::nullopt;
    return r->second;
}

void ComponentRegister::PutRecord(const std::string& table, int32_t key, const Fields& fields) {
    std::lock_guard lock(mutex_);
    const TableDef* def = FindRegisterTable(table);
    if (!def) return;
    // Merges field by field, so fields not named keep their values. The access, key and value
    // checks that SetValue makes for a host are not made here.
    for (const auto& [name, value] : fields) tables_[def->name][key][name] = value;
    SaveTable(def->name);
}

void ComponentRegister::AppendTranslog(const std::vector<std::string>& elements) {
    std::lock_guard lock(mutex_);
    translog_.insert(translog_.end(), elements.begin(), elements.end());
    AppendLines("translog.txt", elements);
}

void ComponentRegister::AppendJournal(const std::vector<std::string>& lines) {
    std::lock_guard lock(mutex_);
    Print(lines);
}

void ComponentRegister::PutFiscalItem(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    fiscalItems_.emplace_back(name, value);
}

// Runs one call from start to finish under the lock: take a fault or act, log, then encode. The
// bytes are hresult, status and the method's values, in that order. The "(?)" text stays in the
// log when Act cannot read the arguments.
std::vector<uint8_t> ComponentRegister::Handle(uint8_t method, std::span<const uint8_t> payload) {
    std::lock_guard lock(mutex_);
    std::string call = std::string(wire::MethodName(method)) + "(?)";
    Answer answer;
    const auto fault = faults_.find(method);
    if (fault != faults_.end() && fault->second.remaining != 0) {
        // A count of 2 fails two calls, reaches 0 and lets the third one act; a negative count is
        // left as it is.
        if (fault->second.remaining > 0) --fault->second.remaining;
        // The call is still read, so the log shows what was asked.
        Act(method, payload, call, false);
        answer = Answer::Of(fault->second.status);
        answer.hresult = fault->second.hresult;
    } else {
        answer = Act(method, payload, call, true);
    }
    // Entry 20001 drops the oldest 10000 in one go and leaves 10001, so the vector is shifted once
    // in 10000 calls instead of on each.
    calls_.push_back(call);
    // A long run of calls keeps the most recent ones.
    if (calls_.size() > 20000) calls_.erase(calls_.begin(), calls_.begin() + 10000);
    if (log_) {
        std::fprintf(log_, "%s -> 0x%08X%s\n", call.c_str(), static_cast<unsigned>(answer.status),
                     answer.hresult ? (" hr " + std::to_string(answer.hresult)).c_str() : "");
        std::fflush(log_);
    }
    std::vector<uint8_t> values = answer.values.take();
    std::vector<uint8_t> out = wire::Writer().i32(answer.hresult).i32(answer.status).take();
    // A faulty answer still carries well-formed (empty) values for the method.
    if (values.empty()) {
        wire::Writer blank;
        // The blanks must match in number and type what Act writes for the method. An ordinary
        // refusal lands here too: NextValue at the end of the data sets only a status, and two
        // empty texts follow it.
        switch (method) {
            case wire::kQuery: case wire::kGetValue: blank.text(""); break;
            case wire::kGetFirstValue: case wire::kGetNextValue: blank.text("").text(""); break;
            case wire::kGetGraphicLogo: blank.blob({}); break;
            case wire::kReadRaw: blank.i32(0).blob({}); break;
            default: break;
        }
        values = blank.take();
    }
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// A case reads its arguments, sets the log text through named and only then acts; that order lets
// a faulted call be logged without changing the register. With perform false the returned Answer
// does not matter, since Handle discards it. Connect and disconnect have a switch of their own
// because they must work ahead of the connection test.
ComponentRegister::Answer ComponentRegister::Act(uint8_t method, std::span<const uint8_t> payload, std::string& call,
                                                bool perform) {
    wire::Reader in(payload);
    const bool faulted = !perform;
    std::string a, b, c, d;
    int32_t x = 0, y = 0, z = 0;
    std::vector<uint8_t> blob;
    auto named = [&](std::initializer_list<std::string> args) {
        call = std::string(wire::MethodName(method)) + "(" + Join(std::vector<std::string>(args), '|') + ")";
    };
    // Answers a payload whose arguments cannot be read, with both the status and the hresult set.
    const Answer bad = [] {
        Answer answer = Answer::Of(kStatusBadValue);
        answer.hresult = kE_INVALIDARG;
        return answer;
    }();

    switch (method) {
        case wire::kConnect: {
            if (!in.i32(x) || !in.i32(y) || !in.i32(z) || !in.text(a) || !in.text(b) || !in.text(c)) return bad;
            named({std::to_string(x), std::to_string(y), std::to_string(z), a, b, c});
            if (faulted) return {};
            // A wrong model leaves an earlier connection as it was. The decimal character is taken
            // only from a text of exactly one character; an empty or longer one gives a point.
            // Connecting resets the open table but does not touch an open receipt, unlike
            // disconnecting.
            if (z != options_.model) return Answer::Of(kStatusOtherModel);
            connected_ = true;
            decimal_ = c.size() == 1 ? c[0] : '.';
            open_ = OpenState{};
            return {};
        }
        case wire::kDisconnect:
            named({});
            if (faulted) return {};
            connected_ = false;
            open_ = OpenState{};
            CloseReceiptDocument();
            return {};
        default: break;
    }
    // Without a connection the arguments are not decoded, so the log shows "(...)". A faulted call
    // skips this test and is logged with its arguments.
    if (!faulted && !connected_) {
        call = std::string(wire::MethodName(method)) + "(...)";
        return Answer::Of(kStatusNotConnected);
    }

    switch (method) {
        // Does what a disconnect does but keeps the connection. CloseReceiptDocument decides by
        // payment, so a paid receipt is printed even on an abort.
        case wire::kAbort:
            named({});
            if (faulted) return {};
            open_ = OpenState{};
            CloseReceiptDocument();
            return {};
        case wire::kQuery:
            if (!in.text(a)) return bad;
            named({a});
            return faulted ? Answer{} : Query(a);
        // The status is the result itself here, 1 for a known table and 0 for an unknown one.
        case wire::kCheckTable: {
            if (!in.text(a)) return bad;
            named({a});
            return Answer::Of(FindRegisterTable(a) ? 1 : 0);
        }
        case wire::kOpenTable:
            if (!in.text(a)) return bad;
            named({a});
            return faulted ? Answer{} : OpenTable(a);
        // No parameter is accepted: the call is read and logged, then refused whatever its name.
        case wire::kSetTableParam:
            if (!in.text(a) || !in.text(b)) return bad;
            named({a, b});
            return Answer::Of(kStatusBadValue);
        case wire::kCloseDocument:
            named({});
            return faulted ? Answer{} : CloseDocument();
        case wire::kClearTable:
            if (!in.text(a)) return bad;
            named({a});
            return faulted ? Answer{} : ClearTable(a);
        case wire::kSelectFields:
            if (!in.text(a)) return bad;
            named({a});
            return faulted ? Answer{} : SelectFields(a);
        case wire::kDeleteRecords:
            if (!in.text(a) || !in.text(b) || !in.i32(x)) return bad;
            named({a, b, std::to_string(x)});
            return faulted ? Answer{} : DeleteRecords(a, b);
        case wire::kCommitRanges:
            named({});
            return faulted ? Answer{} : CommitRanges();
        case wire::kAddRange: {
            if (!in.text(a) || !in.text(b) || !in.i32(x)) return bad;
            named({a, b, std::to_string(x)});
            if (faulted) return {};
            if (!open_.table) return Answer::Of(kStatusUnknownTable);
            int64_t from = 0, to = 0;
            // Both ends are inclusive: "5" and "5" select one key, while "5" and "4" are refused.
            // Accepted ranges pile up until CommitRanges uses them.
            if (!ParseKey(a, from) || !ParseKey(b, to) || from < 0 || to < from) return Answer::Of(kStatusBadValue);
            open_.pending.emplace_back(from, to);
            // One flag serves the whole selection, so the range added last decides for all of
            // them.
            open_.sellOnly = x != 0;
            return {};
        }
        case wire::kGetFirstValue:
        case wire::kGetNextValue:
            named({});
            return faulted ? Answer{} : NextValue(method == wire::kGetFirstValue);
        case wire::kGetValue:
            if (!in.text(a)) return bad;
            named({a});
            return faulted ? Answer{} : GetValue(a);
        case wire::kSetValue: {
            if (!in.text(a) || !in.text(b)) return bad;
            // A cashier's password never reaches the log.
            std::vector<std::string> shown = Split(b, '\t');
            // Values pair with the selected fields by position, so the mask looks up the field at
            // the same index. Only this copy is masked; SetValue still gets the full text.
            for (size_t i = 0; i < shown.size() && i < open_.fields.size(); ++i)
                if (IsSecretField(open_.fields[i])) shown[i] = "***";
            named({a, Join(shown, '\t')});
            return faulted ? Answer{} : SetValue(a, b);
        }
        case wire::kExecuteMakeReport:
            if (!in.text(a) || !in.text(b) || !in.text(c) || !in.text(d)) return bad;
            named({a, b, c, d});
            return faulted ? Answer{} : MakeReport(a, b);
        case wire::kGetGraphicLogo: {
            if (!in.text(a)) return bad;
            named({a});
            if (faulted) return {};
            if (a != "DOWN_GRLOGO") return Answer::Of(kStatusUnknownTable);
            Answer answer;
            answer.values.blob(logo_);
            return answer;
        }
        case wire::kPutGraphicLogo:
            if (!in.text(a) || !in.blob(blob)) return bad;
            named({a, std::to_string(blob.size()) + " bytes"});
            if (faulted) return {};
            if (a != "DOWN_GRLOGO") return Answer::Of(kStatusUnknownTable);
            return PutLogo(blob);
        case wire::kOpenReceipt:
            if (!in.text(a) || !in.text(b)) return bad;
            named({a, b});
            return faulted ? Answer{} : OpenReceipt(a);
        case wire::kSendCommand:
            if (!in.text(a) || !in.text(b)) return bad;
            named({a, b});
            return faulted ? Answer{} : SendCommand(a, b);
        case wire::kReadRaw:
            if (!in.i32(x) || !in.i32(y)) return bad;
            named({std::to_string(x), std::to_string(y)});
            return faulted ? Answer{} : ReadRaw(x, y);
        // An unknown method number fails in both the hresult and the status, and is logged by its
        // number.
        default: {
            Answer answer = Answer::Of(kStatusUnknownTable);
            answer.hresult = kE_FAIL;
            call = "method " + std::to_string(method);
            return answer;
        }
    }
}

ComponentRegister::Answer ComponentRegister::OpenTable(const std::string& name) {
    std::string table = name;
    // "PLU:xml" opens PLU. A name that is just ":xml" is not cut, so it is looked up as it stands.
    if (table.size() > 4 && table.compare(table.size() - 4, 4, ":xml") == 0) table.resize(table.size() - 4);
    const TableDef* def = FindRegisterTable(table);
    if (!def) return Answer::Of(kStatusUnknownTable);
    // The register prints one thing at a time: a receipt must be finished first.
    if (receipt_.IsOpen()) return Answer::Of(kStatusReceiptOpen);
    // The old fields, ranges and cursor are dropped only once the new table is accepted, so a
    // refused open leaves the former table open. On success the status tells which access the
    // table allows.
    open_ = OpenState{};
    open_.table = def;
    switch (def->access) {
        case kRead: return Answer::Of(kOpenReadOnly);
        case kWrite: return Answer::Of(kOpenWriteOnly);
        default: return Answer::Of(kOpenReadWrite);
    }
}

// Unknown names stay in the list so that positions still line up: RecordText gives an empty text
// for them and SetValue skips them. Clearing committed means fields must be selected before
// CommitRanges; selected afterwards, they make NextValue start over with all keys.
ComponentRegister::Answer ComponentRegister::SelectFields(const std::string& names) {
    if (!open_.table) return Answer::Of(kStatusUnknownTable);
    open_.fields = Split(names, '\t');
    bool unknown = false;
    for (const auto& field : open_.fields) unknown = unknown || !KnowsField(*open_.table, field);
    open_.committed = false;
    return Answer::Of(unknown ? kStatusSomeFieldsUnknown : kStatusOk);
}

// Turns the pending ranges into the list of keys that NextValue walks, and returns its length as
// the status; -1 means no open table. The loop runs over the keys, so overlapping ranges do not
// repeat one: ranges 1-3 and 2-5 over keys 2, 4 and 9 give 2 and 4, status 2. With no ranges every
// key is wanted.
ComponentRegister::Answer ComponentRegister::CommitRanges() {
    if (!open_.table) return Answer::Of(-1);
    const std::vector<int32_t> keys = Keys(*open_.table);
    open_.cursor.clear();
    for (int32_t key : keys) {
        bool wanted = open_.pending.empty();
        for (const auto& [from, to] : open_.pending) wanted = wanted || (key >= from && key <= to);
        // Value gives nullopt for a table that has no plu_quantity field, so such a table yields
        // no keys under this flag.
        if (wanted && open_.sellOnly) {
            const auto sold = Value(*open_.table, key, "plu_quantity");
            wanted = sold && !sold->empty() && *sold != "0" && *sold != "0.000";
        }
        if (wanted) open_.cursor.push_back(key);
    }
    open_.pending.clear();
    open_.committed = true;
    open_.position = 0;
    return Answer::Of(static_cast<int32_t>(open_.cursor.size()));
}

ComponentRegister::Answer ComponentRegister::NextValue(bool first) {
    if (!open_.table) return Answer::Of(kStatusUnknownTable);
    // Without a CommitRanges since the fields were selected, the walk covers every key of the
    // table.
    if (!open_.committed) {
        open_.cursor = Keys(*open_.table);
        open_.committed = true;
        open_.position = 0;
    }
    if (first) open_.position = 0;
    else ++open_.position;
    if (open_.position >= open_.cursor.size()) {
        // Pinning the position to the end makes further calls answer "no more data" again, however
        // many follow.
        open_.position = open_.cursor.size();
        return Answer::Of(kStatusNoMoreData);
    }
    // The cursor holds keys, not contents: the record is read now, so changes since the commit
    // show, and a record deleted meanwhile gives empty texts.
    const int32_t key = open_.cursor[open_.position];
    Answer answer;
    answer.values.text(std::to_string(key)).text(RecordText(*open_.table, key, open_.fields));
    return answer;
}

ComponentRegister::Answer ComponentRegister::GetValue(const std::string& keyText) {
    if (!open_.table) return Answer::Of(kStatusUnknownTable);
    int64_t key = 0;
    if (!ParseKey(keyText, key)) return Answer::Of(kStatusBadValue);
    const auto keys = Keys(*open_.table);
    // Searches the whole table, so committed ranges do not limit it. Comparing as int64 before the
    // cast below matters: 4294967297 cut to 32 bits would be key 1.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return Answer::Of(kStatusNoMoreData);
    Answer answer;
    answer.values.text(RecordText(*open_.table, static_cast<int32_t>(key), open_.fields));
    return answer;
}

ComponentRegister::Answer ComponentRegister::SetValue(const std::string& keyText, const std::string& valuesText) {
    if (!open_.table) return Answer::Of(kStatusUnknownTable);
    const TableDef& table = *open_.table;
    if (!(table.access & kWrite)) return Answer::Of(kStatusReadOnly);
    int64_t key = 0;
    // Stored keys start at 1; a lastKey of 0 means the table definition sets no upper limit.
    if (!ParseKey(keyText, key) || key < 1 || (table.lastKey > 0 && key > table.lastKey))
        return Answer::Of(kStatusBadValue);
    const std::vector<std::string> values = Split(valuesText, '\t');
    // Fewer values than fields are accepted and the missing ones count as empty: fields name and
    // price with only "Tea" set an empty price, if the field rules allow it. The minimum of 1 is
    // there because Split gives one part even for an empty text with no field selected.
    if (values.size() > std::max<size_t>(open_.fields.size(), 1)) return Answer::Of(kStatusBadValue);
    // Values are gathered here first and stored only after all have passed, so one bad value
    // leaves the record unchanged.
    Fields taken;
    for (size_t i = 0; i < open_.fields.size(); ++i) {
        const std::string& field = open_.fields[i];
        if (!KnowsField(table, field)) continue;   // the component's own names are skipped
        const std::string value = i < values.size() ? values[i] : std::string();
        if (!FieldValueAllowed(field, value, NameLengthOf(options_.model))) return Answer::Of(kStatusBadValue);
        taken[field] = value;
    }
    if (table.kind == TableKind::Clock) {
        // "DDMMYYYY" and "HHMM": the register's clock moves to that minute.
        std::tm wanted{};
        // A part the host did not send comes from the register's present time, so setting only the
        // time keeps the date.
        const std::string date = taken.count("date") ? taken["date"] : Now("%d%m%Y");
        const std::string time = taken.count("time") ? taken["time"] : Now("%H%M");
        auto number = [](const std::string& text, size_t at, size_t length) {
            int v = -1;
            if (at + length <= text.size()) std::from_chars(text.data() + at, text.data() + at + length, v);
            return v;
        };
        // Parts that are too short or do not start with a number come back as -1 and fail the
        // range check below. "05032024" gives day 5, month 2 (counted from 0) and year 124
        // (counted from 1900).
        wanted.tm_mday = number(date, 0, 2);
        wanted.tm_mon = number(date, 2, 2) - 1;
        wanted.tm_year = number(date, 4, 4) - 1900;
        wanted.tm_hour = number(time, 0, 2);
        wanted.tm_min = number(time, 2, 2);
        // Lets mktime work out whether summer time applies on that date.
        wanted.tm_isdst = -1;
        if (date.size() != 8 || time.size() != 4 || wanted.tm_mday < 1 || wanted.tm_mday > 31 || wanted.tm_mon < 0 ||
            wanted.tm_mon > 11 || wanted.tm_year < 100 || wanted.tm_hour < 0 || wanted.tm_hour > 23 ||
            wanted.tm_min < 0 || wanted.tm_min > 59)
            return Answer::Of(kStatusBadValue);
        const std::time_t target = std::mktime(&wanted);
        // Only the difference from the host's clock is kept, in seconds, and Now adds it back. At
        // 12:00:30, setting 13:00 on the same day gives an offset of 3570, as the wanted seconds
        // are 0.
        clockOffset_ = static_cast<int64_t>(target) - static_cast<int64_t>(std::time(nullptr));
        SaveClock();
        return {};
    }
    // The index creates the record for a new key; for an existing one, fields that were not
    // selected keep their values.
    Fields& record = tables_[table.name][static_cast<int32_t>(key)];
    for (const auto& [field, value] : taken) record[field] = value;
    SaveTable(table.name);
    return {};
}

ComponentRegister::Answer ComponentRegister::DeleteRecords(const std::string& firstText, const std::string& lastText) {
    if (!open_.table) return Answer::Of(kStatusUnknownTable);
    // The journal, the reports and the clock have no stored records to delete, so only tables of
    // the Records kind pass.
    if (!(open_.table->access & kWrite) || open_.table->kind != TableKind::Records) return Answer::Of(kStatusReadOnly);
    int64_t first = 0, last = 0;
    if (!ParseKey(firstText, first) || !ParseKey(lastText, last)) return Answer::Of(kStatusBadValue);
    auto& records = tables_[open_.table->name];
    // The pair 0, 0 empties the table; SetValue stores keys from 1 up, so it does not collide with
    // a host's record. Otherwise both ends are inclusive, and a last key below the first deletes
    // nothing.
    if (first == 0 && last == 0) records.clear();
    else
        for (auto it = records.begin(); it != records.end();)
            it = it->first >= first && it->first <= last ? records.erase(it) : std::next(it);
    SaveTable(open_.table->name);
    return {};
}

// Works by name, whichever table is open. The open table is dropped afterwards because its cursor
// may still list journal or translog lines that are gone.
ComponentRegister::Answer ComponentRegister::ClearTable(const std::string& name) {
    if (receipt_.IsOpen()) return Answer::Of(kStatusReceiptOpen);
    if (name == "JOURNAL") {
        journal_.clear();
        RewriteLines("journal.txt", journal_);
    } else if (name == "TRANSLOG") {
        translog_.clear();
        RewriteLines("translog.txt", translog_);
    } else {
        return Answer::Of(kStatusBadValue);
    }
    open_ = OpenState{};
    return {};
}

ComponentRegister::Answer ComponentRegister::CloseDocument() {
    open_ = OpenState{};
    // Closing prints a paid receipt; one nobody paid is cancelled and printed as voided.
    CloseReceiptDocument();
    return {};
}

// Dropping the open table here, together with OpenTable refusing while a receipt is open, means a
// table and a receipt are not open at the same time.
ComponentRegister::Answer ComponentRegister::OpenReceipt(const std::string& mode) {
    if (mode != "registration" && mode != "training") return Answer::Of(kStatusBadValue);
    if (receipt_.IsOpen()) return Answer::Of(kStatusReceiptOpen);
    open_ = OpenState{};
    return Answer::Of(receipt_.Open(mode == "training"));
}

ComponentRegister::Answer ComponentRegister::SendCommand(const std::string& code, const std::string& parameters) {
    if (!receipt_.IsOpen()) return Answer::Of(kStatusNoReceipt);
    // Split would turn an empty text into one empty value, so a command without parameters gets an
    // empty list explicitly.
    const std::vector<std::string> values = parameters.empty() ? std::vector<std::string>{} : Split(parameters, '\t');
    // On a receipt with nothing in it, "PD" reprints the last finished receipt under a heading.
    // The copy goes to the journal only; the translog and the counters do not change, and the new
    // receipt stays open. On a receipt with content the command goes to receipt_ like the others.
    if (code == "PD" && receipt_.Empty()) {
        if (lastReceipt_.empty()) return Answer::Of(kStatusNoReceipt);
        std::vector<std::string> copy = {"DUPLICATE"};
        copy.insert(copy.end(), lastReceipt_.begin(), lastReceipt_.end());
        Print(copy);
        return {};
    }
    bool finished = false;
    const int32_t status = receipt_.Command(code, values, Context(), finished);
    if (status != kStatusOk) return Answer::Of(status);
    // A paid receipt is printed when its document is closed.
    (void)finished;
    // Runs only after receipt_ has accepted the command, and voids the receipt at once instead of
    // waiting for the document to be closed.
    if (code == "VR") FinishReceipt(true);
    return {};
}

// Serves the journal or translog as one byte stream, a piece per call, with the total size first
// so the reader knows when to stop. The stream is rebuilt on each call; added lines go to its end,
// so earlier offsets stay valid until the table is cleared.
ComponentRegister::Answer ComponentRegister::ReadRaw(int32_t offset, int32_t most) {
    if (!open_.table || (open_.table->kind != TableKind::Journal && open_.table->kind != TableKind::Translog))
        return Answer::Of(kStatusUnknownTable);
    std::string raw;
    for (const auto& line : open_.table->kind == TableKind::Journal ? journal_ : translog_) raw += line + "\r\n";
    if (offset < 0 || most <= 0 || static_cast<size_t>(offset) > raw.size()) return Answer::Of(kStatusBadValue);
    // Lines "AB" and "C" make 7 bytes with their line ends; offset 4 and a limit of 10 give the 3
    // bytes of "C" and its line end. An offset equal to the size is allowed and gives an empty
    // piece.
    const size_t length = std::min({static_cast<size_t>(most), raw.size() - static_cast<size_t>(offset), wire::kMaxBlob});
    Answer answer;
    answer.values.i32(static_cast<int32_t>(raw.size()))
        .blob(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(raw.data()) + offset, length));
    return answer;
}

ComponentRegister::Answer ComponentRegister::PutLogo(const std::vector<uint8_t>& bitmap) {
    if (!IsOneBitBitmap(bitmap)) return Answer::Of(kStatusBadValue);
    logo_ = bitmap;
    // An empty state path keeps the logo in memory only.
    if (!options_.state.empty()) {
        if (std::FILE* f = std::fopen((options_.state / "logo.bmp").c_str(), "wb")) {
            std::fwrite(logo_.data(), 1, logo_.size(), f);
            std::fclose(f);
        }
    }
    return {};
}

// Line tables number their lines from 1, reports and the clock have the single key 1, and other
// tables list the keys stored for them. CommitRanges, NextValue and GetValue all go by this list,
// so a key missing here cannot be read by a host.
std::vector<int32_t> ComponentRegister::Keys(const TableDef& table) const {
    std::vector<int32_t> keys;
    switch (table.kind) {
        case TableKind::Journal:
        case TableKind::Translog: {
            const size_t count = (table.kind == TableKind::Journal ? journal_ : translog_).size();
            for (size_t i = 1; i <= count; ++i) keys.push_back(static_cast<int32_t>(i));
            break;
        }
        case TableKind::DayReport:
        case TableKind::DrawerReport:
        case TableKind::MonthReport:
        case TableKind::Clock: keys.push_back(1); break;
        default: {
            const auto t = tables_.find(table.name);
            if (t != tables_.end())
                for (const auto& [key, fields] : t->second) keys.push_back(key);
        }
    }
    return keys;
}

// Keeps two cases apart: nullopt for a field the table does not know, and an empty text for a
// known field whose record or value is missing. Line tables give the whole line whatever the
// field, with key 1 at index 0.
std::optional<std::string> ComponentRegister::Value(const TableDef& table, int32_t key, const std::string& field) const {
    if (!KnowsField(table, field)) return std::nullopt;
    const ReceiptContext context = Context();
    switch (table.kind) {
        case TableKind::Journal: return key >= 1 && static_cast<size_t>(key) <= journal_.size() ? journal_[key - 1] : "";
        case TableKind::Translog:
            return key >= 1 && static_cast<size_t>(key) <= translog_.size() ? translog_[key - 1] : "";
        case TableKind::DayReport:
        case TableKind::DrawerReport:
            return ReportValue(field, counters_.day, counters_, context.rates, decimal_);
        case TableKind::MonthReport: return ReportValue(field, counters_.month, counters_, context.rates, decimal_);
        // The same shapes that SetValue takes, so a clock read from here can be written back.
        case TableKind::Clock: return field == "date" ? Now("%d%m%Y") : Now("%H%M");
        default: {
            const auto t = tables_.find(table.name);
            if (t == tables_.end()) return "";
            const auto r = t->second.find(key);
            if (r == t->second.end()) return "";
            const auto f = r->second.find(field);
            return f == r->second.end() ? "" : f->second;
        }
    }
}

// Writes an empty text for an unknown field too, so the number of tabs matches the selected
// fields: with the second of three unknown, the result is "Tea", two tabs and "1.50".
std::string ComponentRegister::RecordText(const TableDef& table, int32_t key, const std::vector<std::string>& fields) const {
    std::vector<std::string> values;
    for (const auto& field : fields) values.push_back(Value(table, key, field).value_or(""));
    return Join(values, '\t');
}

// Collects what the receipt and report code needs from the tables: rates, foreign currency and a
// PLU lookup. It is built afresh for each use, so a rate the host has just changed counts at once.
ReceiptContext ComponentRegister::Context() const {
    ReceiptContext context;
    context.decimal = decimal_;
    const auto taxes = tables_.find("TAXGROUP");
    for (int g = 1; g <= kTaxGroups; ++g) {
        // ParseAmount leaves its output alone on failure, so a missing or unreadable rate stays 0.
        // A rate of "19" becomes 1900, in hundredths of a per cent.
        context.rates[g] = 0;
        if (taxes == tables_.end()) continue;
        const auto r = taxes->second.find(g);
        if (r == taxes->second.end()) continue;
        const auto rate = r->second.find("taxgroup_rate");
        if (rate != r->second.end()) ParseAmount(rate->second, 2, context.rates[g], decimal_);
    }
    const auto currency = tables_.find("CURRENCY");
    if (currency != tables_.end()) {
        const auto r = currency->second.find(2);
        if (r != currency->second.end() && r->second.count("currency_rate")) {
            int64_t rate = 0;
            // Six places make "1.5" into 1500000. A rate of zero, a negative one or an unreadable
            // one leaves the context's default in force.
            if (ParseAmount(r->second.at("currency_rate"), 6, rate, decimal_) && rate > 0) context.foreignRate = rate;
        }
    }
    // Holds this and reads the tables when called, so the context may be used only while the
    // register exists and the lock is held.
    context.findPlu = [this](int32_t plu) -> std::optional<PluInfo> {
        const auto t = tables_.find("PLU");
        if (t == tables_.end()) return std::nullopt;
        const auto r = t->second.find(plu);
        if (r == t->second.end()) return std::nullopt;
        PluInfo info;
        const auto get = [&](const char* f) {
            const auto v = r->second.find(f);
            return v == r->second.end() ? std::string() : v->second;
        };
        info.name = get("plu_name");
        ParseAmount(get("plu_price"), 2, info.price, decimal_);
        int64_t group = 1;
        // An empty or unreadable group leaves the 1 set above, so it counts as group 1; a number
        // outside 1 to kTaxGroups leaves PluInfo's own default.
        if (ParseAmount(get("plu_taxrate"), 0, group) && group >= 1 && group <= kTaxGroups) info.taxGroup = static_cast<int>(group);
        return info;
    };
    return context;
}

// Does nothing without an open receipt, so disconnect, abort and close can call it without asking
// first.
void ComponentRegister::CloseReceiptDocument() {
    if (!receipt_.IsOpen()) return;
    // An empty receipt leaves no trace; a paid one is printed; any other is voided.
    if (receipt_.Empty()) receipt_.Reset();
    else FinishReceipt(!receipt_.Paid());
}

// Closes the receipt and spreads the result: lines to the journal and lastReceipt_, elements to
// the translog, sales to the PLU records, and then the counters are saved. The context is taken
// before the PLU records change.
void ComponentRegister::FinishReceipt(bool voided) {
    ReceiptStamp stamp;
    stamp.number = counters_.receiptNumber + 1;
    stamp.ecrNumber = options_.ecrNumber;
    const auto cashiers = tables_.find("OPERATOR");
    // The name on the receipt comes from operator record 1; without that record or field the stamp
    // keeps its default name.
    if (cashiers != tables_.end() && cashiers->second.count(1)) {
        const auto& fields = cashiers->second.at(1);
        if (fields.count("operator_name")) stamp.operatorName = Printable(fields.at("operator_name"));
    }
    stamp.date = Now("%d.%m.%Y");
    stamp.time = Now("%H:%M");
    const ReceiptContext context = Context();
    ClosedReceipt closed = receipt_.Close(voided, stamp, context, counters_);
    // Cleaned before anything is stored, so the journal, its file and a later duplicate all hold
    // the same text.
    for (auto& line : closed.journal) line = Printable(line);
    for (auto& element : closed.translog) element = Printable(element);
    Print(closed.journal);
    lastReceipt_ = closed.journal;
    translog_.insert(translog_.end(), closed.translog.begin(), closed.translog.end());
    AppendLines("translog.txt", closed.translog);
    // PLU sales counters.
    for (const auto& sold : closed.sold) {
        // A PLU without a record gets one here, and its empty texts fail to parse and leave the
        // sums at 0. A stored "2.500" plus a sale of 500 thousandths gives 3000, written as
        // "3.000". ParseAmount takes both point and comma, so totals written under another decimal
        // character still add up.
        Fields& plu = tables_["PLU"][sold.plu];
        int64_t quantity = 0, amount = 0;
        ParseAmount(plu["plu_quantity"], 3, quantity, decimal_);
        ParseAmount(plu["plu_amount"], 2, amount, decimal_);
        plu["plu_quantity"] = FormatAmount(quantity + sold.quantity, 3, decimal_);
        plu["plu_amount"] = FormatAmount(amount + sold.amount, 2, decimal_);
    }
    // Saved once after the loop, not for each item sold.
    if (!closed.sold.empty()) SaveTable("PLU");
    SaveCounters();
}

// Memory and file grow together; lines added to journal_ alone would be missing from journal.txt.
void ComponentRegister::Print(const std::vector<std::string>& lines) {
    journal_.insert(journal_.end(), lines.begin(), lines.end());
    AppendLines("journal.txt", lines);
}

// Gives the register's own time: the host's clock plus the offset set through the clock table. The
// format must produce fewer than 64 characters, since strftime's result is not checked.
std::string ComponentRegister::Now(const char* format) const {
    const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(clockOffset_);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace emu::component
