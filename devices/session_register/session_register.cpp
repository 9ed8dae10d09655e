/*
 * Plays the register's side of the session protocol on top of the tables, the settings objects and
 * the journal. The protocol calls share one frame: take the lock, describe the call in a
 * CallRecord, pass Begin for scripted faults and the session check, then do the work and answer
 * with a device code. After login, one table or one job can be open at a time. A table goes
 * through opening, choosing fields, starting the transfer and moving records; a job through
 * opening, request, poll and fetch. Private helpers expect the lock to be held already. With a
 * state directory set, changes are written out as they are made.
 */
#include "devices/session_register/session_register.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "devices/session_register/values.h"

namespace emu::session {

using quintrel::CallResult;
using quintrel::Item;

namespace {

// Jobs the register runs, and the request code each takes.
constexpr int kJobStock = 0;
constexpr int kJobReportLast = 9;     // jobs 1-9: table reports
constexpr int kJobPeriodReport = 11;
constexpr int kJobReadReport = 12;
constexpr int kJobJournalFirst = 20;
constexpr int kJobJournalNext = 21;
constexpr int kJobStatus = 22;
constexpr int kJobJournalClear = 23;
constexpr int kJobJournalConfirm = 24;
constexpr int kJobLock = 30;
constexpr int kJobUnlock = 31;
constexpr int kJobFiscalTax = 41;

// The accepted numbers have gaps: 10, 13 to 19, 25 to 29 and 32 to 40 are unknown, and OpenJob
// refuses them.
bool KnownJob(int job) {
    return (job >= kJobStock && job <= kJobReportLast) || job == kJobPeriodReport || job == kJobReadReport ||
           (job >= kJobJournalFirst && job <= kJobJournalConfirm) || job == kJobLock || job == kJobUnlock ||
           job == kJobFiscalTax;
}

// Device tables the register only reports and never takes records for.
bool ReadOnlyTable(int table) { return table == 5 || table == 24 || table == 25 || table == 27; }

// Stops at the first place where no item can be read and drops the rest without an error. Callers
// notice damaged input by comparing the number of items with what they expect.
std::vector<Item> ParseItems(std::span<const uint8_t> bytes) {
    std::vector<Item> items;
    size_t pos = 0;
    while (auto item = quintrel::ReadItem(bytes, pos)) {
        items.push_back(*item);
        pos += item->size();
    }
    return items;
}

bool Is(const Item& item, uint8_t type) { return item.type == type; }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& item) { out.insert(out.end(), item.begin(), item.end()); }

std::string FieldText(std::span<const uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    // Text ends at the first zero byte. Without one, find returns npos and the whole field is
    // kept.
    return text.substr(0, text.find('\0'));
}

bool SignedType(uint8_t type) { return type == kTypeMoney || type == kTypeQuantity || type == kTypeInt64; }

int64_t NumberOf(uint8_t type, std::span<const uint8_t> bytes) {
    uint64_t raw = ReadUnsigned(bytes);
    return SignedType(type) ? static_cast<int64_t>(raw) : static_cast<int64_t>(raw);
}

// Report values that count things go out as longs, the closing date and time as texts, every
// amount as a type-0 value.
uint8_t ReportType(const std::string& name) {
    if (name == "ZDate" || name == "ZTime") return kTypeText;
    // The search looks anywhere in the name and heeds case, which is why both spellings of count
    // are tried.
    if (name.find("Num") != std::string::npos || name.find("count") != std::string::npos ||
        name.find("Count") != std::string::npos)
        return kTypeLong;
    return kTypeMoney;
}

}  // namespace

// objects_ is built from options_, not from the parameter, which has been moved from by then. This
// needs options_ to be declared ahead of objects_ in the class.
SessionRegister::SessionRegister(SessionRegisterOptions options)
    : options_(std::move(options)), objects_(options_.number, options_.portBaud) {
    status_[0] = 32;   // the journal's line width
    for (int i = 16; i < kStatusValues; ++i) status_[i] = 1;
    // Runs last so that values from the state files replace the ones set above.
    Load();
}

// ---- bookkeeping -----------------------------------------------------------------------------

bool SessionRegister::UsesReply(uint8_t op) const {
    // These four operations are exempt from the reply-word fault: Done neither changes their
    // answer nor counts them.
    return op != quintrel::kOpLogin && op != quintrel::kOpLogout && op != quintrel::kOpReadObject &&
           op != quintrel::kOpWriteObject;
}

// An empty result means the call may go on; otherwise the caller returns the result at once. Login
// passes false for needsSession because no session exists yet.
std::optional<CallResult> SessionRegister::Begin(uint8_t op, uint32_t address, CallRecord record, bool needsSession) {
    // Stored before the checks so that refused calls are recorded with their arguments too.
    current_ = std::move(record);
    current_.op = op;
    current_.address = address;
    auto it = faults_.deviceCodes.find(op);
    if (it != faults_.deviceCodes.end() && !it->second.empty()) {
        int32_t code = it->second.front();
        // Each call of the operation uses up one scripted code, even without a session, since this
        // comes before the session check. With 5 and 0 queued, the first call answers 5, the
        // second answers 0 without doing its work, and the third runs normally.
        it->second.pop_front();
        return Code(code);
    }
    // The address must be the register's own number, so a session opened for one number does not
    // serve another.
    if (needsSession && (!loggedIn_ || address != options_.number))
        return Done(CallResult{kCodeNoConnection, quintrel::kReplyAccepted, true});
    return std::nullopt;
}

CallResult SessionRegister::Done(CallResult result) {
    // Replaces the reply word for a set number of calls and leaves the device code alone. With a
    // count of 2, the next two calls that carry a reply word are changed and the third is not.
    if (UsesReply(current_.op) && faults_.replyCalls > 0) {
        --faults_.replyCalls;
        result.reply = faults_.replyWord;
    }
    current_.deviceCode = result.deviceCode;
    calls_.push_back(std::move(current_));
    // Starts the next call from an empty record, so no argument of this one can show up in it.
    current_ = CallRecord{};
    return result;
}

// ---- session ---------------------------------------------------------------------------------

CallResult SessionRegister::Login(uint32_t address, std::span<const uint8_t> protocol, std::span<const uint8_t> name) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    const std::string proto = FieldText(protocol);
    record.text = proto + "|" + FieldText(name);
    if (auto r = Begin(quintrel::kOpLogin, address, record, false)) return *r;
    // A login for another number answers device code 0 but opens no session, and Begin refuses
    // later calls to that number.
    if (address != options_.number) return Done(CallResult{0, quintrel::kReplyAccepted, true});
    // The protocol is checked before the session, so a wrong one gets this code even while someone
    // is logged in.
    if (proto != kPlainProtocol && proto != kFiscalProtocol) return Code(kCodeConnectString);
    if (loggedIn_) return Code(kCodeAlreadyConnected);
    loggedIn_ = true;
    fiscal_ = proto == kFiscalProtocol;
    // -1 means that nothing is open. An open table or job does not carry over into the new
    // session.
    job_ = table_ = -1;
    requestPending_ = false;
    return Code(0);
}

// Also drops an open table or job and any answer not yet fetched, so the host need not close them
// first.
CallResult SessionRegister::Logout(uint32_t address) {
    std::lock_guard lock(mutex_);
    if (auto r = Begin(quintrel::kOpLogout, address, {})) return *r;
    loggedIn_ = false;
    job_ = table_ = -1;
    requestPending_ = false;
    return Code(0);
}

// ---- device tables ---------------------------------------------------------------------------

const TableLayout* SessionRegister::OpenDef() const { return FindTableLayout(table_); }

// Needs an open table and field numbers within its layout; SetReadFields has checked the latter.
// Two fields of 4 and 8 bytes give kRecordHead + 12.
uint32_t SessionRegister::ReadRecordBytes() const {
    const TableLayout* def = OpenDef();
    uint32_t bytes = quintrel::kRecordHead;
    for (uint16_t f : readFields_) bytes += def->fields[f].length;
    return bytes;
}

// Can add up the lengths the host sent because SetWriteFields accepted them only when they
// equalled the layout's.
uint32_t SessionRegister::WriteRecordBytes() const {
    uint32_t bytes = quintrel::kRecordHead;
    for (const auto& f : writeFields_) bytes += f.length;
    return bytes;
}

CallResult SessionRegister::OpenTable(uint32_t address, uint16_t table, std::array<uint8_t, 20>& text1,
                                      std::array<uint8_t, 10>& text2) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = table;
    if (auto r = Begin(quintrel::kOpOpenTable, address, record)) return *r;
    // An open job blocks a table just as another open table does; OpenJob keeps the same rule from
    // its side.
    if (job_ >= 0 || table_ >= 0) return Code(kCodeInvalidOperation);
    const TableLayout* def = FindTableLayout(table);
    if (!def) return Code(kCodeNoSuchSet);
    table_ = table;
    // The field lists and conditions hold indexes into the previous table's layout, and later code
    // uses them without checking again. They must be gone before the new table is used.
    readFields_.clear();
    writeFields_.clear();
    writing_ = transferStarted_ = false;
    conditions_.clear();
    cursor_ = 0;
    std::string name = def->name, count = std::to_string(tables_.Records(table).size());
    // A longer text is cut to the array's size. A shorter one leaves the rest of the caller's
    // array as it was, and no terminator is added.
    std::memcpy(text1.data(), name.data(), std::min(name.size(), text1.size()));
    std::memcpy(text2.data(), count.data(), std::min(count.size(), text2.size()));
    return Code(0);
}

CallResult SessionRegister::CloseTable(uint32_t address) {
    std::lock_guard lock(mutex_);
    if (auto r = Begin(quintrel::kOpCloseTable, address, {})) return *r;
    if (table_ < 0) return Code(kCodeInvalidOperation);
    // Forgetting the number is enough, since OpenTable resets the field lists, conditions and
    // cursor.
    table_ = -1;
    return Code(0);
}

CallResult SessionRegister::ClearTable(uint32_t address) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = table_;
    if (auto r = Begin(quintrel::kOpClearTable, address, record)) return *r;
    if (table_ < 0) return Code(kCodeInvalidOperation);
    // A table marked by --refuse-clear keeps its records. The test comes before the erase, so
    // nothing has changed when the code goes out.
    if (faults_.unclearable.count(table_)) return Code(kCodeCannotErase);
    tables_.Records(table_).clear();
    SaveTable(table_);
    return Code(0);
}

CallResult SessionRegister::RequestRange(uint32_t address, const std::vector<quintrel::Condition>& conditions) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = static_cast<int>(conditions.size());
    for (const auto& c : conditions) {
        record.fields.push_back({c.field, c.op, c.value.type});
        // Each value is logged as 8 bytes whatever its own length, so the record has a fixed step
        // per condition.
        PutUnsigned(record.bytes, ReadUnsigned(c.value.value), 8);
    }
    if (auto r = Begin(quintrel::kOpRequestRange, address, record)) return *r;
    const TableLayout* def = OpenDef();
    if (!def) return Code(kCodeInvalidOperation);
    // Collected in a local list first, so a refusal halfway leaves the earlier conditions in
    // force.
    std::vector<RangeCondition> parsed;
    for (const auto& c : conditions) {
        if (c.field >= def->fields.size()) return Code(kCodeInvalidId);
        // The operators are consecutive numbers, so a range test covers them. Texts and byte
        // strings are refused because MatchingKeys compares values as numbers.
        if (c.op < quintrel::kCondAtMost || c.op > quintrel::kCondNotEqual || c.value.type == kTypeText ||
            c.value.type == kTypeBytes)
            return Code(kCodeOperator);
        parsed.push_back({c.field, c.op, NumberOf(c.value.type, c.value.value)});
    }
    // The new list replaces the old one, so an empty list removes the filter. The cursor goes back
    // because it counts matches, and those have changed.
    conditions_ = std::move(parsed);
    cursor_ = 0;
    return Code(0);
}

CallResult SessionRegister::SetWriteFields(uint32_t address, const std::vector<quintrel::FieldSpec>& fields) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.fields = fields;
    if (auto r = Begin(quintrel::kOpSetWriteFields, address, record)) return *r;
    const TableLayout* def = OpenDef();
    if (!def || ReadOnlyTable(table_)) return Code(kCodeInvalidOperation);
    for (const auto& f : fields) {
        if (f.field >= def->fields.size()) return Code(kCodeInvalidId);
        // The host must name the same type and length as the layout. PutRecord relies on this when
        // it cuts the message into fields.
        if (f.type != def->fields[f.field].type) return Code(kCodeInvalidType);
        if (f.length != def->fields[f.field].length) return Code(kCodeInvalidLength);
    }
    writeFields_ = fields;
    writing_ = true;
    // The record size may differ now, so StartTransfer has to grant a count again before records
    // can move.
    transferStarted_ = false;
    return Code(0);
}

CallResult SessionRegister::SetReadFields(uint32_t address, const std::vector<uint16_t>& fields) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    // The host sends field numbers alone here; the zeros fill the type and length places in the
    // log.
    for (uint16_t f : fields) record.fields.push_back({f, 0, 0});
    if (auto r = Begin(quintrel::kOpSetReadFields, address, record)) return *r;
    const TableLayout* def = OpenDef();
    if (!def) return Code(kCodeInvalidOperation);
    for (uint16_t f : fields)
        if (f >= def->fields.size()) return Code(kCodeInvalidId);
    readFields_ = fields;
    // The latest of SetReadFields and SetWriteFields decides the direction, and StartTransfer then
    // measures that list.
    writing_ = false;
    transferStarted_ = false;
    return Code(0);
}

// count comes in as the number of records wanted and goes out as the number granted. The log takes
// the wanted number, because it is recorded before the change.
CallResult SessionRegister::StartTransfer(uint32_t address, int32_t& count, std::array<uint32_t, 4>& block) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = count;
    for (uint32_t word : block) PutUnsigned(record.bytes, word, 4);
    if (auto r = Begin(quintrel::kOpStartTransfer, address, record)) return *r;
    if (table_ < 0) return Code(kCodeInvalidOperation);
    if (count < 1 || (writing_ ? writeFields_.empty() : readFields_.empty())) return Code(kCodeBadParameters);
    const uint32_t recordBytes = writing_ ? WriteRecordBytes() : ReadRecordBytes();
    // Whole records that fit after the message head, rounded down: 1000 free bytes and records of
    // 300 give 3.
    const int32_t fit = static_cast<int32_t>((quintrel::kMessageSize - quintrel::kRecordMessageHead) / recordBytes);
    if (fit < 1) return Code(kCodeObjectSize);
    // The smallest of the three wins. With room for 3, a wish for 10 is granted 3; with room for 9
    // it is granted 4.
    count = std::min({count, int32_t{4}, fit});
    granted_ = count;
    // Kept only to be handed back with each ReadRecords answer.
    block_ = block;
    transferStarted_ = true;
    cursor_ = 0;
    return Code(0);
}

// Keys of the records that meet all conditions, so at least 10 together with at most 20 keeps 10
// to 20 inclusive. No conditions means the whole table. Needs an open table, as the layout is used
// unchecked.
std::vector<uint64_t> SessionRegister::MatchingKeys() {
    std::vector<uint64_t> keys;
    const TableLayout* def = OpenDef();
    for (const auto& [key, record] : tables_.Records(table_)) {
        bool match = true;
        for (const auto& c : conditions_) {
            int64_t v = NumberOf(def->fields[c.field].type, record[c.field]);
            if ((c.op == quintrel::kCondAtMost && v > c.value) || (c.op == quintrel::kCondAtLeast && v < c.value) ||
                (c.op == quintrel::kCondNotEqual && v == c.value))
                match = false;
        }
        if (match) keys.push_back(key);
    }
    return keys;
}

CallResult SessionRegister::ReadRecords(uint32_t address, bool first, int32_t& count, std::array<uint32_t, 4>& block,
                                        std::vector<uint8_t>& message) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = count;
    if (auto r = Begin(first ? quintrel::kOpReadFirst : quintrel::kOpReadNext, address, record)) return *r;
    if (table_ < 0 || writing_ || !transferStarted_) return Code(kCodeInvalidOperation);
    // ReadFirst and ReadNext share this code and differ in nothing but the rewind.
    if (first) cursor_ = 0;
    const TableLayout* def = OpenDef();
    // The list is built anew on each call and cursor_ is a position in it, so records added or
    // removed between two calls shift what comes next.
    const std::vector<uint64_t> keys = MatchingKeys();
    const uint32_t recordBytes = ReadRecordBytes();
    message.clear();
    // The head gives the total size, the size of one record and the number of fields, in 2 bytes
    // each. The total counts end marks as well, since they take up the same space as records.
    PutUnsigned(message, quintrel::kRecordMessageHead + size_t(granted_) * recordBytes, 2);
    PutUnsigned(message, recordBytes, 2);
    PutUnsigned(message, readFields_.size(), 2);
    // Every message holds as many records as granted: after the last record, end marks.
    for (int32_t i = 0; i < granted_; ++i) {
        PutUnsigned(message, 0, 4);
        if (cursor_ < keys.size()) {
            // The cursor moves for real records only. With 5 matches and 4 granted, the first
            // message holds 4 records, the next 1 record and 3 end marks, and later ones nothing
            // but end marks.
            const Record& rec = tables_.Records(table_)[keys[cursor_++]];
            PutUnsigned(message, 0, 2);
            for (uint16_t f : readFields_) message.insert(message.end(), rec[f].begin(), rec[f].end());
        } else {
            PutUnsigned(message, 1, 2);
            // Zeros in place of the fields keep an end mark as long as a record, so the sizes
            // announced in the head stay true.
            for (uint16_t f : readFields_) message.insert(message.end(), def->fields[f].length, 0);
        }
    }
    count = granted_;
    block = block_;
    return Code(0);
}

CallResult SessionRegister::PutRecord(uint32_t address, std::span<const uint8_t> message) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = table_;
    record.bytes.assign(message.begin(), message.end());
    if (auto r = Begin(quintrel::kOpPutRecord, address, record)) return *r;
    if (table_ < 0 || !writing_ || !transferStarted_) return Code(kCodeInvalidOperation);
    const TableLayout* def = OpenDef();
    // Same head as in ReadRecords: the record length is in bytes 2 and 3, the field count in bytes
    // 4 and 5. Both must agree with the accepted write fields before the data is cut up.
    const uint16_t recordLength = static_cast<uint16_t>(ReadUnsigned(message.subspan(2, 2)));
    const uint16_t fieldCount = static_cast<uint16_t>(ReadUnsigned(message.subspan(4, 2)));
    if (fieldCount != writeFields_.size()) return Code(kCodeObjectCount);
    if (recordLength != WriteRecordBytes() || message.size() < quintrel::kRecordMessageHead + recordLength)
        return Code(kCodeObjectSize);
    // The first field's value lies behind the message head and the record's own head.
    size_t at = quintrel::kRecordMessageHead + quintrel::kRecordHead;
    Record incoming = TableStore::Blank(*def);
    bool keyed = false;
    for (const auto& f : writeFields_) {
        auto value = message.subspan(at, f.length);
        at += f.length;
        // Refused before anything is stored, so a bad field leaves the table as it was.
        if (f.type == kTypePercent && ReadUnsigned(value) > 10000) return Code(kCodeInvalidValue);
        incoming[f.field].assign(value.begin(), value.end());
        // Field 0 is the key. Without it there is no telling which record is meant, so the message
        // is refused below.
        keyed = keyed || f.field == 0;
    }
    if (!keyed) return Code(kCodeNoPrimaryKey);
    auto& records = tables_.Records(table_);
    // For a new key this stores the blank record with the sent fields filled in. For a known key
    // it changes nothing, and the loop below copies just the sent fields: sending fields 0 and 3
    // keeps the old 1 and 2.
    auto [it, inserted] = records.try_emplace(TableStore::KeyOf(incoming), incoming);
    for (const auto& f : writeFields_) it->second[f.field] = incoming[f.field];
    SaveTable(table_);
    return Code(0);
}

CallResult SessionRegister::DeleteRecord(uint32_t address, const Item& key) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = table_;
    record.bytes = MakeItem(static_cast<uint8_t>(key.type), key.value);
    if (auto r = Begin(quintrel::kOpDeleteRecord, address, record)) return *r;
    const TableLayout* def = OpenDef();
    if (!def) return Code(kCodeInvalidOperation);
    if (key.type != def->fields[0].type) return Code(kCodeInvalidType);
    const uint64_t k = ReadUnsigned(key.value);
    // Faults are looked up by table and key together, so the same key in another table can still
    // be deleted.
    if (faults_.undeletable.count({table_, k})) return Code(kCodeCannotErase);
    // Deleting a key that is not there erases nothing and still answers 0.
    tables_.Records(table_).erase(k);
    SaveTable(table_);
    return Code(0);
}

// ---- jobs ------------------------------------------------------------------------------------

CallResult SessionRegister::OpenJob(uint32_t address, uint16_t job) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = job;
    if (auto r = Begin(quintrel::kOpOpenJob, address, record)) return *r;
    // A job that is already open and a table that is open get different codes, and both come
    // before the check of the job number.
    if (job_ >= 0) return Code(kCodeFunctionCreated);
    if (table_ >= 0) return Code(kCodeInvalidOperation);
    if (!KnownJob(job)) return Code(kCodeNoSuchFunction);
    job_ = job;
    requestPending_ = false;
    return Code(0);
}

CallResult SessionRegister::CloseJob(uint32_t address) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = job_;
    if (auto r = Begin(quintrel::kOpCloseJob, address, record)) return *r;
    if (job_ < 0) return Code(kCodeFunctionNotCreated);
    job_ = -1;
    // Closing the job also gives up an answer that was not fetched.
    requestPending_ = false;
    return Code(0);
}

// The work is done at once and the answer kept for Fetch; the wait that Poll reports is only
// played. A refused request leaves nothing pending, so the host can send another on the same job.
CallResult SessionRegister::Request(uint32_t address, uint16_t code, std::span<const uint8_t> items) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = code;
    record.job = job_;
    record.bytes.assign(items.begin(), items.end());
    if (auto r = Begin(quintrel::kOpRequest, address, record)) return *r;
    if (job_ < 0) return Code(kCodeFunctionNotCreated);
    // The previous answer must be fetched, or the job closed, before a new request is taken.
    if (requestPending_) return Code(kCodeFunctionRunning);
    std::vector<uint8_t> answer;
    if (int32_t refused = RunRequest(code, items, answer)) return Code(refused);
    answer_ = std::move(answer);
    requestPending_ = true;
    // With 2 busy polls, the first two Poll calls report running and the third reports ready.
    pollsLeft_ = faults_.busyPolls;
    return Code(0);
}

CallResult SessionRegister::Poll(uint32_t address, uint32_t& progress) {
    std::lock_guard lock(mutex_);
    if (auto r = Begin(quintrel::kOpPoll, address, {})) return *r;
    if (!requestPending_) return Code(kCodeFunctionNotRunning);
    if (pollsLeft_ > 0) {
        // Poll alone lowers the counter. A host that goes on calling Fetch without polling keeps
        // getting the running code.
        --pollsLeft_;
        progress = quintrel::kProgressRunning;
    } else {
        progress = quintrel::kProgressReady;
    }
    return Code(0);
}

CallResult SessionRegister::Fetch(uint32_t address, int32_t& count, std::vector<uint8_t>& answer) {
    std::lock_guard lock(mutex_);
    if (auto r = Begin(quintrel::kOpFetch, address, {})) return *r;
    if (!requestPending_) return Code(kCodeFunctionNotRunning);
    if (pollsLeft_ > 0) return Code(kCodeFunctionRunning);
    answer = answer_;
    count = quintrel::CountItems(answer);
    // An answer can be fetched once. The job stays open and can take its next request straight
    // away.
    requestPending_ = false;
    return Code(0);
}

// Returns 0 with the answer filled in, or the code that refuses the request. The open job decides
// what is done, and the code and items must have the shape that job expects.
int32_t SessionRegister::RunRequest(uint16_t code, std::span<const uint8_t> bytes, std::vector<uint8_t>& answer) {
    const std::vector<Item> items = ParseItems(bytes);
    // True when the request consists of exactly this many items and all of them are bytes.
    auto bytesOf = [&](size_t count) {
        if (items.size() != count) return false;
        for (const auto& i : items)
            if (!Is(i, kTypeByte)) return false;
        return true;
    };
    const std::vector<uint8_t> ok = NumberItem(kTypeWord, 0);
    if (job_ >= 1 && (job_ <= kJobReportLast || job_ == kJobPeriodReport)) {
        // A report run: first byte, print byte, third byte, 0, then two longs.
        if (code != 6 || items.size() != 6 || !Is(items[0], kTypeByte) || !Is(items[2], kTypeByte) ||
            !Is(items[4], kTypeLong))
            return kCodeFunctionParameters;
        const int period = items[0].value[0];
        // Only job 11 with a third byte of 0 empties a period's values, for periods 0 to 2. The
        // table reports just answer that they ran.
        if (job_ == kJobPeriodReport && items[2].value[0] == 0 && period < 3) reports_[period].clear();
        answer = ok;
        SaveState();
        return 0;
    }
    switch (job_) {
        case kJobReadReport:
            // The period is limited to 2 here because ReportAnswer uses it as an array index.
            if (code != 2 || !bytesOf(2) || items[0].value[0] > 2) return kCodeFunctionParameters;
            return ReportAnswer(items[0].value[0], answer);
        case kJobJournalClear:
            if (code != 3 || items.size() != 3 || !Is(items[0], kTypeByte)) return kCodeFunctionParameters;
            journal_.Clear(items[0].value[0]);
            SaveJournal();
            answer = ok;
            return 0;
        case kJobLock:
        case kJobUnlock:
            if (code != 1 || !bytesOf(1)) return kCodeFunctionParameters;
            // Locking and unlocking give the same answer, the status set with --lock-status.
            answer = NumberItem(kTypeLong, faults_.lockStatus);
            return 0;
        case kJobStock:
            if (code != 3) return kCodeFunctionParameters;
            return AddStock(bytes, answer);
        case kJobStatus:
            if (code != 1 || !bytesOf(1)) return kCodeFunctionParameters;
            return StatusAnswer(answer);
        case kJobJournalFirst:
            if (code != 3 || !bytesOf(3)) return kCodeFunctionParameters;
            return DownloadBlock(items[0].value[0], true, answer);
        case kJobJournalNext:
            if (code != 2 || !bytesOf(2)) return kCodeFunctionParameters;
            return DownloadBlock(items[0].value[0], false, answer);
        case kJobJournalConfirm:
            if (code != 2 || !bytesOf(2)) return kCodeFunctionParameters;
            answer = ok;
            return 0;
        case kJobFiscalTax:
            // For this job the request code is itself the number of items; FiscalTax then insists
            // on 30.
            if (code != items.size()) return kCodeFunctionParameters;
            return FiscalTax(bytes, answer);
        default: return kCodeFunctionParameters;
    }
}

// Sends the values in the order of ReportNames without their names, so the host knows them by
// position. A value that was not set still takes its place, as 0 or as an empty text.
int32_t SessionRegister::ReportAnswer(int period, std::vector<uint8_t>& answer) {
    answer = NumberItem(kTypeWord, 0);
    for (const char* name : ReportNames()) {
        auto it = reports_[period].find(name);
        std::string text = it == reports_[period].end() ? "" : it->second;
        uint8_t type = ReportType(name);
        // Texts and amounts take 8 bytes, counts 4.
        uint16_t length = type == kTypeText ? 8 : type == kTypeLong ? 4 : 8;
        auto value = TextToValue(type, length, text.empty() && type != kTypeText ? "0" : text);
        Append(answer, MakeItem(type, value ? *value : std::vector<uint8_t>(length, 0)));
    }
    return 0;
}

int32_t SessionRegister::StatusAnswer(std::vector<uint8_t>& answer) {
    // The status request answers a non-zero word first when the values follow.
    answer = NumberItem(kTypeWord, 1);
    // The value at index 1 goes out as a word, the others as single bytes.
    for (int i = 0; i < kStatusValues; ++i) Append(answer, NumberItem(i == 1 ? kTypeWord : kTypeByte, status_[i]));
    return 0;
}

int32_t SessionRegister::DownloadBlock(uint8_t kind, bool first, std::vector<uint8_t>& answer) {
    if (kind > kJournalKindText) return kCodeFunctionParameters;
    if (first) {
        int decimals = std::atoi(objects_.Text(kPriceDecimalsId).value_or("0").c_str());
        // The journal is cut into blocks once, at the first request, and the later ones hand out
        // this stored list. It belongs to the register, not to the job, because the host closes
        // job 20 and opens job 21 to go on.
        blocks_ = journal_.Blocks(kind, fiscal_, status_, decimals);
        nextBlock_ = 0;
    }
    // Past the last block this is null, and the answer below then carries an empty byte string.
    const emu::session::JournalBlock* block = nextBlock_ < blocks_.size() ? &blocks_[nextBlock_++] : nullptr;
    answer = NumberItem(kTypeWord, 0);
    // Taken after the step forward, so 1 means that another block follows this one. Three blocks
    // give 1, 1 and 0.
    Append(answer, NumberItem(kTypeByte, nextBlock_ < blocks_.size() ? 1 : 0));
    // Past the end the last block's count is repeated; a journal with no blocks gives 0.
    const uint16_t records = block ? block->completeRecords : blocks_.empty() ? 0 : blocks_.back().completeRecords;
    // The extra records of the fault are added to the number alone, so the host sees a count that
    // the data does not bear out.
    Append(answer, NumberItem(kTypeWord, static_cast<uint16_t>(records + faults_.extraJournalRecords)));
    Append(answer, MakeItem(kTypeBytes, block ? block->data : std::vector<uint8_t>{}));
    return 0;
}

int32_t SessionRegister::FiscalTax(std::span<const uint8_t> bytes, std::vector<uint8_t>& answer) {
    const std::vector<Item> items = ParseItems(bytes);
    // PASSWORD, PrintType, then rate, tax type, calculation and type of taxes 0 to 6.
    if (items.size() != 30 || !Is(items[0], kTypeText) || items[0].value.size() != 33 || !Is(items[1], kTypeByte))
        return kCodeFunctionParameters;
    for (int k = 0; k < 7; ++k) {
        const Item* group = &items[2 + 4 * k];
        if (!Is(group[0], kTypePercent) || !Is(group[1], kTypeByte) || !Is(group[2], kTypeByte) || !Is(group[3], kTypeByte))
            return kCodeFunctionParameters;
        // All seven groups are checked before the first is written, so a refused request leaves
        // every rate as it was.
        if (ReadUnsigned(group[0].value) > 10000) return kCodeInvalidValue;
    }
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 4; ++j) objects_.Write(static_cast<uint16_t>(151 + 4 * k + j), items[2 + 4 * k + j]);
    SaveObjects();
    answer = NumberItem(kTypeWord, 0);
    Append(answer, NumberItem(kTypeByte, 0));
    return 0;
}

int32_t SessionRegister::AddStock(std::span<const uint8_t> bytes, std::vector<uint8_t>& answer) {
    const std::vector<Item> items = ParseItems(bytes);
    if (items.size() != 3 || !Is(items[0], kTypeLong) || !Is(items[1], kTypeByte) || !Is(items[2], kTypeQuantity))
        return kCodeFunctionParameters;
    auto& plus = tables_.Records(0);
    // Looks the record up without creating it, so stock for an unknown key is refused and no empty
    // record appears.
    auto it = plus.find(ReadUnsigned(items[0].value));
    if (it == plus.end()) return kCodeInvalidId;
    constexpr int kStockField = 5;
    int64_t stock = static_cast<int64_t>(ReadUnsigned(it->second[kStockField]));
    int64_t amount = static_cast<int64_t>(ReadUnsigned(items[2].value));
    switch (items[1].value[0]) {
        // Mode 0 adds to the stock and mode 1 replaces it. The amount is signed, so a stock of 500
        // and an amount of -200 leave 300.
        case 0: stock += amount; break;
        case 1: stock = amount; break;
        default: return kCodeFunctionParameters;
    }
    // PutUnsigned appends, so the old 8 bytes have to go first or the field would grow to 16.
    it->second[kStockField].clear();
    PutUnsigned(it->second[kStockField], static_cast<uint64_t>(stock), 8);
    SaveTable(0);
    answer = NumberItem(kTypeWord, 0);
    return 0;
}

// ---- objects ---------------------------------------------------------------------------------

CallResult SessionRegister::ReadObject(uint32_t address, uint16_t id, std::vector<uint8_t>& item) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = id;
    if (auto r = Begin(quintrel::kOpReadObject, address, record)) return *r;
    return Code(objects_.Read(id, item));
}

CallResult SessionRegister::WriteObject(uint32_t address, uint16_t id, const Item& item) {
    std::lock_guard lock(mutex_);
    CallRecord record;
    record.number = id;
    // Logged in the form of a whole item, type included, and before any check, so refused writes
    // can be examined too.
    record.bytes = MakeItem(static_cast<uint8_t>(item.type), item.value);
    if (auto r = Begin(quintrel::kOpWriteObject, address, record)) return *r;
    int32_t code = objects_.Write(id, item);
    if (code == 0) SaveObjects();
    return Code(code);
}

// ---- views for tests -------------------------------------------------------------------------

void SessionRegister::SetFaults(const SessionFaults& faults) {
    std::lock_guard lock(mutex_);
    // Replaces the whole set, so code queues and counters partly used up by earlier calls are
    // lost.
    faults_ = faults;
}

std::vector<CallRecord> SessionRegister::Calls() {
    std::lock_guard lock(mutex_);
    // Hands out a copy made under the lock, so the caller can go through it while further calls
    // are being recorded.
    return calls_;
}

void SessionRegister::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool SessionRegister::LoggedIn() {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

bool SessionRegister::SetRecord(int table, const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard lock(mutex_);
    bool ok = tables_.SetRecord(table, values);
    // A refused record is not written out, and the file keeps its last good state.
    if (ok) SaveTable(table);
    return ok;
}

std::vector<std::vector<std::pair<std::string, std::string>>> SessionRegister::Records(int table) {
    std::lock_guard lock(mutex_);
    return tables_.RecordTexts(table);
}

std::optional<std::string> SessionRegister::ObjectText(uint16_t id) {
    std::lock_guard lock(mutex_);
    return objects_.Text(id);
}

bool SessionRegister::SetObjectText(uint16_t id, const std::string& text) {
    std::lock_guard lock(mutex_);
    bool ok = objects_.SetText(id, text);
    if (ok) SaveObjects();
    return ok;
}

std::vector<uint8_t> SessionRegister::Logo(int which) {
    std::lock_guard lock(mutex_);
    return objects_.Logo(which);
}

void SessionRegister::SetMemoryObjects(int count) {
    std::lock_guard lock(mutex_);
    objects_.SetMemoryObjects(count);
}

void SessionRegister::SetStatus(int index, uint8_t value) {
    std::lock_guard lock(mutex_);
    // An index out of range changes nothing.
    if (index >= 0 && index < kStatusValues) status_[index] = value;
    SaveState();
}

void SessionRegister::SetReport(int period, const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (period >= 0 && period < 3) reports_[period][name] = value;
    SaveState();
}

std::string SessionRegister::Report(int period, const std::string& name) {
    std::lock_guard lock(mutex_);
    // A period out of range and a value that was not set both give an empty text.
    if (period < 0 || period >= 3) return "";
    auto it = reports_[period].find(name);
    return it == reports_[period].end() ? "" : it->second;
}

// ---- state files -----------------------------------------------------------------------------

void SessionRegister::Load() {
    // With no state directory the register lives in memory alone, and the Save helpers do nothing
    // either.
    if (options_.state.empty()) return;
    std::error_code ec;
    // The error code form does not throw. If the directory cannot be made, the status and report
    // files below simply yield nothing.
    std::filesystem::create_directories(options_.state, ec);
    tables_.Load(options_.state / "tables");
    objects_.Load(options_.state / "objects.txt");
    journal_.Load(options_.state);
    std::ifstream status(options_.state / "status.txt");
    int index = 0, value = 0;
    // Pairs with an index or value out of range are skipped, but reading ends at the first thing
    // that is not a number.
    while (status >> index >> value)
        if (index >= 0 && index < kStatusValues && value >= 0 && value <= 255) status_[index] = static_cast<uint8_t>(value);
    std::ifstream reports(options_.state / "reports.txt");
    std::string line;
    while (std::getline(reports, line)) {
        std::istringstream in(line);
        int period = -1;
        std::string pair;
        in >> period >> pair;
        size_t eq = pair.find('=');
        // Splits at the first equals sign, so a value may contain more of them. Lines without one,
        // or with a period outside 0 to 2, are skipped.
        if (period >= 0 && period < 3 && eq != std::string::npos) reports_[period][pair.substr(0, eq)] = pair.substr(eq + 1);
    }
}

void SessionRegister::SaveTable(int table) {
    if (!options_.state.empty()) tables_.Save(options_.state / "tables", table);
}

void SessionRegister::SaveObjects() {
    if (!options_.state.empty()) objects_.Save(options_.state / "objects.txt");
}

void SessionRegister::SaveJournal() {
    if (!options_.state.empty()) journal_.Save(options_.state);
}

void SessionRegister::SaveState() {
    // Writes both small files whole each time. The block around the first closes status.txt before
    // reports.txt is opened.
    if (options_.state.empty()) return;
    {
        std::ofstream out(options_.state / "status.txt", std::ios::trunc);
        for (int i = 0; i < kStatusValues; ++i) out << i << ' ' << int(status_[i]) << '\n';
    }
    std::ofstream out(options_.state / "reports.txt", std::ios::trunc);
    for (int period = 0; period < 3; ++period)
        for (const auto& [name, value] : reports_[period]) out << period << ' ' << name << '=' << value << '\n';
}

void SessionRegister::Save() {
    // Save takes the lock itself, while the helpers it calls do not, since protocol calls use them
    // with the lock already held.
    std::lock_guard lock(mutex_);
    if (options_.state.empty()) return;
    // Writes every table of the layout list, including those that no call has changed.
    for (const auto& def : TableLayouts()) SaveTable(def.number);
    SaveObjects();
    SaveJournal();
    SaveState();
}

}  // namespace emu::session
