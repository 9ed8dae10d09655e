// Device tables of the session driver: reading one record per receive, writing one record per
// send, emptying a table before a send, the PLU link cache, and the conversion of values
// between the record's texts and the register's typed bytes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "ecr/session/session_tables_data.h"
#include "ecr/session/session_driver.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

namespace {

using session::DeviceTable;
using session::FindDeviceTable;

// Device table numbers as OpenTable() and FindDeviceTable() take them. They are separate from the
// table ids of config_.TableId(); kClearRules maps one to the other.
constexpr int kPluTable = 0;
constexpr int kCashierTable = 4;
constexpr int kLinkTable = 10;
constexpr uint32_t kHighestPluNumber = 999999;
constexpr int64_t kLinkNumberLimit = 1000000;   // link numbers lie below it
constexpr uint16_t kLinkTableSizeObject = 1271;
constexpr size_t kMaxClearKeys = 24999;
constexpr int kLinkColumns = 8;                 // LPLU_ID, PLU_ID, LPLU1 .. LPLU6
// Bytes before the first record of a message: three 16-bit words, low byte first, holding the
// message length, the record length and the number of fields. Both the reading and the writing
// code count record offsets from here.
constexpr size_t kRecordMessageHead = 6;
// A 4-byte transfer word followed by a 2-byte end mark, so the end mark lies at record offset 4
// and the first value at offset 6.
constexpr size_t kRecordHead = 6;               // transfer word, end mark

// The kept records are chosen while ClearDeviceTable() collects keys: kKeepKeyOne goes by the
// key's value, kKeepLastThree by the order in which the register delivers the records.
enum KeepRule { kKeepNothing, kKeepKeyOne, kKeepLastThree };

// Tables emptied before a send with CLEAR_BEFORE: device table, key width, what is kept.
struct ClearRule {
    int32_t tableId;
    int device;
    // Bytes of the key, 1, 2 or 4. It must equal the length of field 0 in the device table's
    // definition, otherwise ClearDeviceTable() stops with kErrBadRecordIndex before any record is
    // deleted.
    int keyWidth;
    KeepRule keep;
};
// The PLU table is not looked up here, because ClearBeforeSend() handles it before searching this
// list.
constexpr ClearRule kClearRules[] = {
    {1, 1, 1, kKeepNothing},    {2, 2, 1, kKeepLastThree}, {4, 4, 1, kKeepNothing},  {5, 12, 1, kKeepNothing},
    {105, 3, 1, kKeepKeyOne},   {107, 6, 4, kKeepNothing}, {108, 9, 1, kKeepNothing}, {109, 10, 2, kKeepNothing},
    {113, 15, 2, kKeepNothing}, {115, 17, 4, kKeepNothing}, {140, 13, 2, kKeepNothing}, {141, 14, 2, kKeepNothing},
    {142, 16, 1, kKeepNothing}, {154, 11, 1, kKeepNothing},
};

// The report a table read ends with, by device table.
struct TableReportJob {
    int device;
    uint16_t job;
};
// A device table missing from this list ends its read without a report.
constexpr TableReportJob kTableReportJobs[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {25, 8}};

uint16_t Le16(const TlvMessage& m, size_t at) { return static_cast<uint16_t>(m[at] | (m[at + 1] << 8)); }

// Reads n bytes, lowest first, so 34 12 (hex) gives 0x1234. n must not exceed 8, the width of the
// result. Nothing is sign-extended: only an 8-byte value turns negative when the caller casts it
// to int64_t.
uint64_t LeN(const uint8_t* bytes, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return v;
}

// The counterpart of LeN(): the low n bytes are appended, lowest first. A negative number cast to
// uint64_t keeps its two's complement form when n is 8; with a smaller n the caller must have
// checked the range, since higher bytes are dropped.
void PutN(std::vector<uint8_t>& out, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A decimal number of the record: blanks around, an optional sign, digits, at most one decimal
// mark ("." or the configured one) with digits after it. Digits beyond `places` are dropped.
// False for anything else or a magnitude beyond 64 bits.
bool ParseDecimal(std::string_view text, int places, char decimal, int64_t& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // A blank field counts as the number 0, not as an error. UpdateLinks() relies on this to let
    // an empty LPLU column remove a link.
    if (text.empty()) {
        out = 0;
        return true;
    }
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The result is the number scaled by 10^places. With places = 2, "-1.5" collects 15 with
    // fraction = 1, is padded once to 150 and becomes -150; "1.239" stops at 123, cut and not
    // rounded.
    __int128 value = 0;
    int fraction = -1;   // digits taken after the mark; -1 before it
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            // Surplus digits are still checked to be digits, only their value is ignored. With
            // places = 0 this drops everything after the mark, so callers that must refuse
            // fractions look for a mark themselves.
            if (fraction >= places) continue;
            value = value * 10 + (c - '0');
            if (fraction >= 0) ++fraction;
            // Checked after each digit, so a digit string of any length is refused long before the
            // 128-bit value could overflow.
            if (value > static_cast<__int128>(std::numeric_limits<uint64_t>::max())) return false;
        } else if ((c == '.' || c == decimal) && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    // fraction is -1 when no mark was seen, so a whole number gets the full padding: "7" with four
    // places becomes 70000.
    for (int i = std::max(fraction, 0); i < places; ++i) value *= 10;
    if (negative) value = -value;
    // The padding can push a number out of range that fitted before. With four places
    // 922337203685477 still passes, while 922337203685478 is refused.
    if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min()) return false;
    out = static_cast<int64_t>(value);
    return true;
}

}  // namespace

// ---- values ----------------------------------------------------------------------------------

std::string CSessionDriver::DecodeRawValue(uint8_t type, const uint8_t* bytes, uint16_t length) {
    const char decimal = config_.Decimal();
    const uint16_t fixed = TlvFixedLength(type);
    if (fixed != 0 && length != fixed) return "";
    switch (type) {
        case kTlvFixed:
        // The stored integer counts ten-thousandths, so 12500 stands for 1.25. EncodeRawValue()
        // uses the same four places.
        case kTlvQuantity: return FormatFixed(static_cast<int64_t>(LeN(bytes, 8)), 4, decimal);
        // Two unsigned bytes counting hundredths: 750 stands for 7.5.
        case kTlvPercent: return FormatFixed(static_cast<int64_t>(LeN(bytes, 2)), 2, decimal);
        case kTlvByte:
        case kTlvWord:
        case kTlvLong: return FormatInt64(static_cast<int64_t>(LeN(bytes, length)));
        case kTlvInt64: return FormatInt64(static_cast<int64_t>(LeN(bytes, 8)));
        case kTlvText: {
            const char* text = reinterpret_cast<const char*>(bytes);
            // A text that fills its field has no terminating zero, so the search for the end is
            // bounded by the field length.
            return FromDeviceCharset(std::string(text, strnlen(text, length)), config_);
        }
        case kTlvBytes:
            // For the receipt table the bytes are collected in stream_ and the field's text stays
            // empty; for other tables they become hex text.
            if (config_.TableId() == kTableReceipt) {
                stream_.Append({bytes, length});
                return "";
            }
            return BytesToHex(bytes, length, false);
        default: return "";
    }
}

// Decodes one self-describing item at pos, where DecodeRawValue() takes type and length from a
// table definition. The getters move pos past the item, and an unmoved pos is how a failed getter
// is recognised. An unknown type returns false with pos and text untouched; after other failures
// text may already be overwritten.
bool CSessionDriver::DecodeItemValue(const TlvMessage& m, uint16_t& pos, std::string& text) {
    const uint16_t before = pos;
    const char decimal = config_.Decimal();
    switch (TlvPeekType(m, pos)) {
        case kTlvPercent: {
            const uint16_t v = TlvGetPercent(m, pos);
            text = FormatFixed(v, 2, decimal);
            break;
        }
        case kTlvByte: text = FormatInt64(TlvGetByte(m, pos)); break;
        case kTlvWord: text = FormatInt64(TlvGetWord(m, pos)); break;
        case kTlvLong: text = FormatInt64(TlvGetLong(m, pos)); break;
        case kTlvText: text = FromDeviceCharset(TlvGetText(m, pos), config_); break;
        case kTlvBytes: {
            if (config_.TableId() == kTableReceipt) {
                uint16_t length = 0;
                if (const uint8_t* bytes = TlvGetBytes(m, pos, length)) stream_.Append({bytes, length});
                text.clear();
            } else {
                text = TlvGetHex(m, pos);
            }
            break;
        }
        case kTlvFixed:
        case kTlvQuantity:
        case kTlvInt64: text = TlvGetValue(m, pos, decimal); break;
        default: return false;
    }
    return pos != before;
}

// The counterpart of DecodeRawValue(): appends exactly length bytes to out or, when the text does
// not fit, appends nothing and records kErrBadInput with the field's name. Callers can therefore
// return on false without setting an error of their own.
bool CSessionDriver::EncodeRawValue(std::vector<uint8_t>& out, uint8_t type, uint16_t length, const std::string& text,
                                const std::string& field) {
    const char decimal = config_.Decimal();
    const uint16_t fixed = TlvFixedLength(type);
    bool ok = (fixed == 0 || length == fixed) && type <= kTlvHighestType;
    int64_t v = 0;
    if (ok) {
        switch (type) {
            case kTlvFixed:
            case kTlvQuantity:
                // Four decimal places: "1.25" is written as 12500, and a fifth decimal digit is
                // dropped.
                ok = ParseDecimal(text, 4, decimal, v);
                if (ok) PutN(out, static_cast<uint64_t>(v), 8);
                break;
            case kTlvPercent:
                ok = ParseDecimal(text, 2, decimal, v) && v >= 0 && v <= kTlvPercentMax;
                if (ok) PutN(out, static_cast<uint64_t>(v), 2);
                break;
            case kTlvByte:
            case kTlvWord:
            case kTlvLong: {
                // Whole numbers within the width; a negative number or a fraction is refused,
                // never written wrapped or as 0.
                const uint64_t limit = length == 1 ? 0xFFu : length == 2 ? 0xFFFFu : 0xFFFFFFFFu;
                // ParseDecimal() with no places would accept "2.7" as 2, hence the separate search
                // for a mark.
                ok = ParseDecimal(text, 0, decimal, v) && text.find_first_of(".,") == std::string::npos && v >= 0 &&
                     static_cast<uint64_t>(v) <= limit;
                if (ok) PutN(out, static_cast<uint64_t>(v), length);
                break;
            }
            case kTlvInt64:
                ok = ParseDecimal(text, 0, decimal, v) && text.find_first_of(".,") == std::string::npos;
                if (ok) PutN(out, static_cast<uint64_t>(v), 8);
                break;
            case kTlvText: {
                std::string device = ToDeviceCharset(text, config_);
                // The cut comes after the conversion, because length counts bytes in the
                // register's character set. The rest is filled with zeros: "ABC" in a field of 5
                // becomes three characters and two zero bytes.
                device.resize(std::min<size_t>(device.size(), length));
                out.insert(out.end(), device.begin(), device.end());
                out.insert(out.end(), length - device.size(), 0);
                break;
            }
            case kTlvBytes: {
                std::vector<uint8_t> bytes(length, 0);
                // An empty text writes zeros over the whole field. Any other text must have
                // exactly two hex digits per byte, so a field of 3 bytes takes 6 digits and a
                // shorter text is refused, not padded.
                ok = text.empty() || (text.size() == size_t(length) * 2 && HexToBytes(bytes.data(), length, text));
                if (ok) out.insert(out.end(), bytes.begin(), bytes.end());
                break;
            }
            default: ok = false; break;
        }
    }
    if (!ok) error_.SetErrorDetail(kErrBadInput, field, true);
    return ok;
}

bool CSessionDriver::EncodeItem(TlvMessage& m, uint16_t& pos, uint16_t type, uint16_t length, const std::string& text,
                            const std::string& field) {
    std::vector<uint8_t> value;
    if (!EncodeRawValue(value, static_cast<uint8_t>(type), length, text, field)) return false;
    // Header and value are written through a copy of the position, and pos moves only at the end.
    // After a failure the caller's position still marks the end of the last complete item.
    uint16_t at = pos;
    if (!TlvPutHeader(m, at, type, length)) {
        error_.SetErrorDetail(kErrBadInput, field, true);
        return false;
    }
    if (!value.empty()) std::memcpy(m.data() + at, value.data(), value.size());
    pos = static_cast<uint16_t>(at + length);
    return true;
}

// ---- reading ---------------------------------------------------------------------------------

bool CSessionDriver::RequestPluRange() {
    if (ranges_.GetCount() == 0) ranges_.AddRange(1, kHighestPluNumber);
    if (session_.RequestRange(ranges_.GetFirstStart(), ranges_.GetFirstEnd(), config_.SellReport())) return true;
    CallError();
    return false;
}

// Takes the message of records just read: the count and every length come from the register
// and must fit the message and the fields asked for.
bool CSessionDriver::AcceptMessage(int32_t count, uint32_t recordBytes) {
    const size_t messageLength = Le16(payload_, 0);
    const size_t recordLength = Le16(payload_, 2);
    if (count < 0 || count > recordsPerMessage_ || messageLength > kTlvMessageSize ||
        (count > 0 && (recordLength != recordBytes ||
                       kRecordMessageHead + size_t(count) * recordLength > messageLength))) {
        error_.SetError(kErrDamagedData);
        return false;
    }
    // received_ stays fixed while remaining_ counts down; their difference is the index of the
    // next record.
    received_ = remaining_ = count;
    recordLength_ = recordLength;
    return true;
}

// Size of one record with the columns currently in fieldColumns_. That list must match the fields
// last given to SetReadFields(), or AcceptMessage() refuses the register's records.
uint32_t CSessionDriver::ReadRecordBytes(const DeviceTable& def) const {
    uint32_t bytes = kRecordHead;
    for (int column : fieldColumns_) bytes += def.fields[static_cast<size_t>(column)].length;
    return bytes;
}

bool CSessionDriver::ReadMessage(bool first, const DeviceTable& def) {
    // Clears the previous message, so none of its bytes can be taken for part of this one.
    payload_.fill(0);
    int32_t count = 0;
    const bool ok = first ? session_.ReadFirst(count, block_, payload_) : session_.ReadNext(count, block_, payload_);
    if (!ok) {
        CallError();
        return false;
    }
    return AcceptMessage(count, ReadRecordBytes(def));
}

// Opens the table, announces the wanted fields and fetches the first message. ReadDeviceTable()
// has already checked that the table has a definition, so def is used here without a test.
bool CSessionDriver::StartRead(int table) {
    const DeviceTable* def = FindDeviceTable(table);
    if (!session_.OpenTable(static_cast<uint16_t>(table))) {
        CallError();
        return false;
    }
    fieldList_.clear();
    fieldColumns_.clear();
    // Fields are requested in the order of the record's heads, and TakeRecord() walks the values
    // in that same order. Heads the device table does not know are skipped and keep their values.
    for (const auto& head : record_.Heads()) {
        const int field = session::FindDeviceField(*def, head);
        if (field < 0) continue;
        fieldList_.push_back(static_cast<uint16_t>(field));
        fieldColumns_.push_back(field);
    }
    if (table == kPluTable && !RequestPluRange()) return false;
    if (!session_.SetReadFields(static_cast<uint16_t>(fieldList_.size()), fieldList_.data())) {
        CallError();
        return false;
    }
    finished_ = false;
    // The number asked for; the register answers in granted. The clamp below keeps the result
    // between 1 and the number asked for: of 4 asked, a grant of 2 gives 2, 0 gives 1 and 9 gives
    // 4. AcceptMessage() then uses it as the highest count allowed.
    recordsPerMessage_ = table == kCashierTable ? 1 : 4;
    int32_t granted = recordsPerMessage_;
    if (!session_.StartTransfer(granted, block_)) {
        CallError();
        return false;
    }
    recordsPerMessage_ = std::clamp(granted, 1, recordsPerMessage_);
    if (!ReadMessage(true, *def)) return false;
    ranges_.SetCurrent(ranges_.GetFirstStart());
    return true;
}

// Moves one record from the current message into record_. It fetches nothing itself:
// ReadDeviceTable() loads a new message before calling it with remaining_ at 0.
bool CSessionDriver::TakeRecord(const DeviceTable& def, bool& endMark) {
    if (remaining_ <= 0) {
        // A message without records ends the table like an end mark.
        endMark = true;
        return true;
    }
    // With four records received and three remaining, the index is 1 and the record starts one
    // recordLength_ after the message head.
    const size_t index = static_cast<size_t>(received_ - remaining_);
    --remaining_;
    const size_t at = kRecordMessageHead + index * recordLength_;
    // A record whose end mark is not zero carries no data, so record_ is left as it was.
    endMark = Le16(payload_, at + 4) != 0;
    if (endMark) return true;
    size_t value = at + kRecordHead;
    for (int column : fieldColumns_) {
        const auto& field = def.fields[static_cast<size_t>(column)];
        record_.SetValue(field.name, DecodeRawValue(field.type, payload_.data() + value, field.length));
        value += field.length;
    }
    return true;
}

// Delivers one record per call. The first call opens the table; later calls find it open and take
// the next record, reading a new message only when the current one is used up. At the end
// finished_ is set, the table is closed and its report may run.
void CSessionDriver::ReadDeviceTable(int table) {
    tableReadStarted_ = true;
    const DeviceTable* def = FindDeviceTable(table);
    if (!def) return error_.SetError(kErrUnsupportedInType);
    if (!session_.IsTableOpen()) {
        if (!StartRead(table)) return;
    } else if (remaining_ <= 0 && !ReadMessage(false, *def)) {
        return;
    }
    for (;;) {
        ranges_.Next(false);
        bool endMark = false;
        if (!TakeRecord(*def, endMark)) return;
        if (!endMark) return;
        // The end of the records of one PLU range: the next range is asked for at once, so a
        // range whose numbers are sparse never hides the ranges after it.
        if (table != kPluTable || ranges_.GetCount() <= 1) break;
        // The finished range must go first, because RequestPluRange() always asks for the front of
        // the list. The next range starts its own transfer, hence the read as a first message.
        ranges_.PopRange();
        if (!RequestPluRange() || !ReadMessage(true, *def)) return;
    }
    finished_ = true;
    if (!session_.CloseTable()) return CallError();
    TableReport(table);
}

void CSessionDriver::TableReport(int table) {
    // With write_ set the report runs even if PrintReport() is off.
    if (!config_.PrintReport() && !write_) return;
    for (const auto& report : kTableReportJobs)
        if (report.device == table)
            ReportRun(report.job, 0, write_ ? 0 : 1, static_cast<uint8_t>(DefaultPrintByte()));
}

// ---- writing ---------------------------------------------------------------------------------

void CSessionDriver::WriteDeviceTable(int table) {
    const DeviceTable* def = FindDeviceTable(table);
    if (!def) return error_.SetError(kErrUnsupportedInType);
    if (!session_.IsTableOpen()) {
        if (!session_.OpenTable(static_cast<uint16_t>(table))) return CallError();
        fieldList_.clear();
        fieldColumns_.clear();
        for (const auto& head : record_.Heads()) {
            const int field = session::FindDeviceField(*def, head);
            if (field < 0) continue;
            const auto& f = def->fields[static_cast<size_t>(field)];
            // Each written field is announced by three words: field number, type and length. A
            // read announces the number alone, which is why the count given to SetWriteFields()
            // comes from fieldColumns_ and not from the size of fieldList_.
            fieldList_.insert(fieldList_.end(), {static_cast<uint16_t>(field), f.type, f.length});
            fieldColumns_.push_back(field);
        }
        if (!session_.SetWriteFields(static_cast<uint16_t>(fieldColumns_.size()), fieldList_.data()))
            return CallError();
        finished_ = false;
        recordsPerMessage_ = table == kCashierTable ? 1 : 4;
        int32_t granted = recordsPerMessage_;
        if (!session_.StartTransfer(granted, block_)) return CallError();
    }
    // One record: message head, the transfer word, a clear end mark, then the values in the
    // order of the field list. Nothing is sent when a value does not fit its field.
    std::vector<uint8_t> message(kRecordMessageHead, 0);
    PutN(message, block_[0], 4);
    PutN(message, 0, 2);
    for (int column : fieldColumns_) {
        const auto& f = def->fields[static_cast<size_t>(column)];
        if (!EncodeRawValue(message, f.type, f.length, record_.GetValueByName(f.name, false), f.name)) return;
    }
    // Tested before the length is narrowed to 16 bits and before the copy into payload_.
    if (message.size() > kTlvMessageSize) return error_.SetError(kErrBadInput);
    const uint16_t length = static_cast<uint16_t>(message.size());
    // The head can be filled only now that the size is known. Fields of 4 and 2 bytes give a
    // message of 6 + 6 + 6 = 18 bytes and a record length of 12, which still includes the transfer
    // word and end mark.
    message[0] = static_cast<uint8_t>(length & 0xFF);
    message[1] = static_cast<uint8_t>(length >> 8);
    message[2] = static_cast<uint8_t>((length - kRecordMessageHead) & 0xFF);
    message[3] = static_cast<uint8_t>((length - kRecordMessageHead) >> 8);
    message[4] = static_cast<uint8_t>(fieldColumns_.size() & 0xFF);
    message[5] = static_cast<uint8_t>(fieldColumns_.size() >> 8);
    payload_.fill(0);
    std::copy(message.begin(), message.end(), payload_.begin());
    if (!session_.PutRecord(payload_)) CallError();
}

void CSessionDriver::WritePlu() {
    const int64_t number = ToBigInt(record_.GetValueByName("PLU_id", false));
    if (number > kHighestPluNumber) return error_.SetError(kErrPluIndex);
    // Links are settled first, so a PLU whose links are out of range or find no room is not sent
    // at all. This step changes only linkCache_; WriteLinkCache() carries the links to the
    // register.
    if (!UpdateLinks()) return;
    WriteDeviceTable(kPluTable);
}

// ---- emptying a table before a send ------------------------------------------------------------

bool CSessionDriver::ClearDeviceTable(int table, int keyWidth, int keepRule) {
    if (keyWidth != 1 && keyWidth != 2 && keyWidth != 4) {
        error_.SetError(kErrBadRecordIndex);
        return false;
    }
    const DeviceTable* def = FindDeviceTable(table);
    if (!def || !session_.OpenTable(static_cast<uint16_t>(table))) {
        CallError();
        return false;
    }
    // CallError() runs before the table is closed, while the failed call is still the session's
    // latest one.
    auto fail = [this] {
        CallError();
        session_.CloseTable();
        return false;
    };
    fieldList_.assign(1, 0);
    fieldColumns_.assign(1, 0);
    if (!session_.SetReadFields(1, fieldList_.data())) return fail();
    recordsPerMessage_ = table == kCashierTable ? 1 : 4;
    int32_t granted = recordsPerMessage_;
    if (!session_.StartTransfer(granted, block_)) return fail();
    recordsPerMessage_ = std::clamp(granted, 1, recordsPerMessage_);
    if (def->fields[0].length != keyWidth) {
        error_.SetError(kErrBadRecordIndex);
        session_.CloseTable();
        return false;
    }
    // Collect the keys of every record.
    std::vector<uint32_t> keys;
    bool first = true;
    for (bool end = false; !end;) {
        if (!ReadMessage(first, *def)) {
            session_.CloseTable();
            return false;
        }
        first = false;
        if (received_ == 0) break;
        while (remaining_ > 0 && !end) {
            const size_t at = kRecordMessageHead + size_t(received_ - remaining_) * recordLength_;
            --remaining_;
            end = Le16(payload_, at + 4) != 0;
            if (end) break;
            const uint32_t key = static_cast<uint32_t>(LeN(payload_.data() + at + kRecordHead, keyWidth));
            if (keepRule == kKeepKeyOne && key == 1) continue;
            if (keys.size() < kMaxClearKeys) keys.push_back(key);
        }
    }
    size_t deletable = keys.size();
    // Of ten collected keys the first seven are deleted; with three or fewer nothing is.
    if (keepRule == kKeepLastThree) deletable = keys.size() > 3 ? keys.size() - 3 : 0;
    std::string refused;
    // Deletes from the last collected key back to the first, so refused keys are listed in that
    // order too: keys 3 and 7 refused give "ID = 7, 3".
    for (size_t i = deletable; i-- > 0;) {
        TlvMessage key{};
        uint16_t pos = 0;
        if (keyWidth == 1) TlvPutByte(key, pos, static_cast<uint8_t>(keys[i]));
        else if (keyWidth == 2) TlvPutWord(key, pos, static_cast<uint16_t>(keys[i]));
        else TlvPutLong(key, pos, keys[i]);
        if (session_.DeleteRecord(key)) continue;
        // A record the register will not erase does not stop the others; it is noted and reported
        // after the loop. Any other failure ends the work at once.
        if (session_.State() != kDeviceCannotErase) return fail();
        refused += (refused.empty() ? "" : ", ") + std::to_string(keys[i]);
    }
    session_.CloseTable();
    if (!refused.empty()) {
        error_.SetErrorDetail(kDeviceCannotErase, "ID = " + refused, true);
        return false;
    }
    return true;
}

bool CSessionDriver::ClearBeforeSend() {
    const int32_t tableId = config_.TableId();
    if (tableId == kTablePlu) {
        // The link table goes first, since its records refer to PLU numbers. The cached links are
        // then marked unused, so UpdateLinks() no longer finds them and WriteLinkCache() does not
        // write them back.
        if (!ClearDeviceTable(kLinkTable, 2, kKeepNothing)) return false;
        for (auto& entry : linkCache_) entry.inUse = false;
        if (!session_.OpenTable(kPluTable)) {
            CallError();
            return false;
        }
        if (session_.ClearTable()) {
            session_.CloseTable();
            return true;
        }
        // The register empties its PLU table only record by record.
        error_.SetError(0);
        session_.CloseTable();
        return ClearDeviceTable(kPluTable, 4, kKeepNothing);
    }
    for (const auto& rule : kClearRules)
        if (rule.tableId == tableId) return ClearDeviceTable(rule.device, rule.keyWidth, rule.keep);
    // A table without a rule is not emptied, and the send goes on.
    return true;
}

// ---- the PLU link cache ------------------------------------------------------------------------

bool CSessionDriver::LoadLinkCache() {
    payload_.fill(0);
    if (!session_.ReadObject(kLinkTableSizeObject, payload_)) {
        CallError();
        return false;
    }
    uint16_t pos = 0;
    const uint16_t n = TlvGetWord(payload_, pos);
    // The getter did not move the position, so the answer held no readable word; a capacity of 0
    // does move it and is a valid answer.
    if (pos == 0) {
        error_.SetError(kErrDamagedData);
        return false;
    }
    linkCount_ = n;
    linkCache_.assign(size_t(n) * 2, LinkEntry{});
    if (n == 0) return true;
    const DeviceTable* def = FindDeviceTable(kLinkTable);
    if (!session_.OpenTable(kLinkTable)) {
        CallError();
        return false;
    }
    auto fail = [this] {
        CallError();
        session_.CloseTable();
        return false;
    };
    fieldList_.clear();
    fieldColumns_.clear();
    for (int i = 0; i < kLinkColumns; ++i) {
        fieldList_.push_back(static_cast<uint16_t>(i));
        fieldColumns_.push_back(i);
    }
    if (!session_.SetReadFields(kLinkColumns, fieldList_.data())) return fail();
    recordsPerMessage_ = 4;
    int32_t granted = recordsPerMessage_;
    if (!session_.StartTransfer(granted, block_)) return fail();
    recordsPerMessage_ = std::clamp(granted, 1, recordsPerMessage_);
    size_t next = 0;
    bool first = true;
    for (bool end = false; !end;) {
        if (!ReadMessage(first, *def)) {
            session_.CloseTable();
            return false;
        }
        first = false;
        if (received_ == 0) break;
        while (remaining_ > 0) {
            const size_t at = kRecordMessageHead + size_t(received_ - remaining_) * recordLength_;
            --remaining_;
            if (Le16(payload_, at + 4) != 0) {
                end = true;
                break;
            }
            // Records beyond the table's size cannot be kept; the register holds no more.
            if (next >= n) continue;
            const uint8_t* v = payload_.data() + at + kRecordHead;
            LinkEntry& entry = linkCache_[next++];
            entry.inUse = true;
            entry.lpluId = static_cast<uint16_t>(LeN(v, 2));
            entry.pluId = static_cast<uint32_t>(LeN(v + 2, 4));
            // Link k starts at 6 + 4k, after the 2-byte record number and the 4-byte PLU number,
            // so LPLU3 (k = 2) lies at offset 14.
            for (int k = 0; k < 6; ++k) entry.links[k] = static_cast<uint32_t>(LeN(v + 6 + 4 * k, 4));
        }
    }
    if (!session_.CloseTable()) return fail();
    return true;
}

// Adds the cached links to the PLU record just read. After the end of the table there is no such
// record, hence the test of finished_. Links of 0 mean "none" and are left out.
void CSessionDriver::AddLinkValues() {
    if (finished_ || linkCache_.empty()) return;
    const uint32_t plu = static_cast<uint32_t>(ToBigInt(record_.GetValueByName("PLU_id", false)));
    for (const auto& entry : linkCache_) {
        if (!entry.inUse || entry.pluId != plu) continue;
        // AutoAdd is switched on just for these calls and then put back to the caller's setting.
        const bool autoAdd = record_.AutoAdd();
        record_.SetAutoAdd(true);
        for (int k = 0; k < 6; ++k)
            if (entry.links[k] != 0) record_.SetValue("LPLU" + std::to_string(k + 1), FormatInt64(entry.links[k]));
        record_.SetAutoAdd(autoAdd);
        return;
    }
}

// Merges the record's LPLU columns into the cache. All columns are checked before the cache is
// touched, so a bad link number leaves it unchanged. A missing column keeps the old link, an empty
// or 0 one removes it: links 100 and 200 with only LPLU2 given, and empty, become 100 and 0.
bool CSessionDriver::UpdateLinks() {
    const uint32_t plu = static_cast<uint32_t>(ToBigInt(record_.GetValueByName("PLU_id", false)));
    bool present[6] = {};
    uint32_t value[6] = {};
    bool hasLinks = false;
    for (int k = 0; k < 6; ++k) {
        const std::string name = "LPLU" + std::to_string(k + 1);
        if (record_.FindHead(name) < 0) continue;
        int64_t v = 0;
        if (!ParseDecimal(record_.GetValueByName(name, false), 0, config_.Decimal(), v) || v < 0 ||
            v >= kLinkNumberLimit) {
            error_.SetErrorDetail(kErrLinkRange, name, true);
            return false;
        }
        present[k] = true;
        value[k] = static_cast<uint32_t>(v);
        hasLinks = hasLinks || v != 0;
    }
    int found = -1;
    for (size_t i = 0; i < linkCache_.size(); ++i)
        if (linkCache_[i].inUse && linkCache_[i].pluId == plu) found = static_cast<int>(i);
    if (found < 0 && !hasLinks) return true;
    auto freeSlot = [this]() -> int {
        // Starts at the upper half, so a released slot among the loaded records is never reused.
        // Those slots keep their lpluId, which WriteLinkCache() needs to delete the old records.
        for (size_t i = linkCount_; i < linkCache_.size(); ++i)
            if (!linkCache_[i].inUse) return static_cast<int>(i);
        return -1;
    };
    auto refuse = [this] {
        linkRefused_ = true;
        error_.SetError(kErrLinkFull);
        return false;
    };
    if (found < 0) {
        const int slot = freeSlot();
        if (slot < 0) return refuse();
        LinkEntry& entry = linkCache_[static_cast<size_t>(slot)];
        entry = LinkEntry{};
        entry.inUse = true;
        entry.pluId = plu;
        std::copy(value, value + 6, entry.links);
        linksChanged_ = true;
        return true;
    }
    const LinkEntry old = linkCache_[static_cast<size_t>(found)];
    // Released before the search for a free slot. An entry already in the upper half can thus take
    // its own place again, and only one from the lower half can find no room.
    linkCache_[static_cast<size_t>(found)].inUse = false;
    LinkEntry updated = old;
    for (int k = 0; k < 6; ++k) {
        if (!present[k] || updated.links[k] == value[k]) continue;
        updated.links[k] = value[k];
        linksChanged_ = true;
    }
    // A PLU without any link needs no record, so its entry simply stays released.
    if (std::all_of(updated.links, updated.links + 6, [](uint32_t l) { return l == 0; })) {
        linksChanged_ = true;
        return true;
    }
    const int slot = freeSlot();
    if (slot < 0) {
        // No room for the changed links: the PLU keeps the links it had.
        linkCache_[static_cast<size_t>(found)] = old;
        return refuse();
    }
    updated.inUse = true;
    linkCache_[static_cast<size_t>(slot)] = updated;
    return true;
}

// Replaces the register's link records with the used cache entries: old records are deleted by
// their number, then the entries are written, numbered anew from 1.
void CSessionDriver::WriteLinkCache() {
    // Sending PLU records leaves the PLU table open, and it has to be closed before the link table
    // is opened.
    if (session_.IsTableOpen()) session_.CloseTable();
    if (!session_.OpenTable(kLinkTable)) return CallError();
    auto fail = [this] {
        CallError();
        session_.CloseTable();
    };
    for (size_t i = 0; i < linkCount_ && i < linkCache_.size(); ++i) {
        if (linkCache_[i].lpluId == 0) continue;
        TlvMessage key{};
        uint16_t pos = 0;
        TlvPutWord(key, pos, linkCache_[i].lpluId);
        // A refusal to erase is passed over here; other failures stop before any new record is
        // written.
        if (!session_.DeleteRecord(key) && session_.State() != kDeviceCannotErase) return fail();
    }
    fieldList_ = {0, kTlvWord, 2};
    for (uint16_t f = 1; f < kLinkColumns; ++f) fieldList_.insert(fieldList_.end(), {f, kTlvLong, 4});
    if (!session_.SetWriteFields(kLinkColumns, fieldList_.data())) return fail();
    block_ = {1, 2, 3, 4};
    int32_t granted = 4;
    if (!session_.StartTransfer(granted, block_)) return fail();
    uint16_t written = 0;
    for (const auto& entry : linkCache_) {
        if (!entry.inUse) continue;
        // Both halves together can hold more used entries than the register's table has places, so
        // writing stops at linkCount_.
        if (written == linkCount_) {
            error_.SetError(kErrLinkFull);
            break;
        }
        std::vector<uint8_t> message(kRecordMessageHead, 0);
        PutN(message, block_[0], 4);
        PutN(message, 0, 2);
        PutN(message, ++written, 2);
        PutN(message, entry.pluId, 4);
        for (uint32_t link : entry.links) PutN(message, link, 4);
        const uint16_t length = static_cast<uint16_t>(message.size());
        message[0] = static_cast<uint8_t>(length), message[1] = static_cast<uint8_t>(length >> 8);
        // The record is always 4 + 2 + 2 + 4 + 24 = 36 bytes, and the message 42, so the high byte
        // of the record length is 0.
        message[2] = static_cast<uint8_t>(length - kRecordMessageHead), message[3] = 0;
        message[4] = kLinkColumns, message[5] = 0;
        payload_.fill(0);
        std::copy(message.begin(), message.end(), payload_.begin());
        if (!session_.PutRecord(payload_)) return fail();
    }
    linksChanged_ = false;
    // An error already recorded, such as kErrLinkFull, is not replaced by a failed close.
    if (!session_.CloseTable() && error_.GetError() == 0) CallError();
}

}  // namespace ecr
