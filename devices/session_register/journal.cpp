/*
 * Turns the register's journal into download blocks of at most 1024 bytes and keeps it in text
 * files in the state folder. A plain receipt is held as named text values, encoded field by field
 * under the control of the status record, and the resulting bytes are then cut into blocks. Fiscal
 * records are already text, so they are only grouped by journal id and given a block header. Both
 * ways carry a running count of finished records, stored in each block. Loading and saving use the
 * same line formats, so what one writes the other must be able to read.
 */
#include "devices/session_register/journal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "devices/session_register/values.h"

namespace emu::session {

namespace {

// Sizes of the skipped report records (kinds 90, 100 and 110): three doubles, three words,
// two longs, 23 doubles, a long, six (long, double), ten (double, long), a double, a long,
// ten doubles, twelve (long, double), two texts of 6, two longs and a double.
constexpr size_t kReportRecordBytes = 3 * 8 + 3 * 2 + 2 * 4 + 23 * 8 + 4 + 6 * 12 + 10 * 12 + 8 + 4 + 10 * 8 +
                                      12 * 12 + 2 * 6 + 2 * 4 + 8;
static_assert(kReportRecordBytes == 682);

// Looks up a record's values by name. A missing key reads as empty text and so as the number 0,
// which lets a record name only the values it cares about; when a key is repeated, the last one
// wins.
class Values {
public:
    explicit Values(const ReceiptRecord& record) {
        for (const auto& [k, v] : record.values) map_[k] = v;
    }
    std::string Text(const char* key) const {
        auto it = map_.find(key);
        return it == map_.end() ? std::string() : it->second;
    }
    double Number(const char* key) const { return std::strtod(Text(key).c_str(), nullptr); }
    // Fixed-point form of a decimal text: "1.5" with 3 places gives 1500. Rounding instead of
    // truncating matters because a product such as 8.29 * 100 may land just below the whole
    // number.
    uint64_t Scaled(const char* key, int places) const {
        return static_cast<uint64_t>(std::llround(Number(key) * std::pow(10.0, places)));
    }

private:
    std::map<std::string, std::string> map_;
};

// Appends fields to the receipt's bytes, leaving out those whose status value is 0. It holds
// references only, so the byte vector and the status record must outlive it.
class Out {
public:
    Out(std::vector<uint8_t>& bytes, const StatusRecord& status) : bytes_(bytes), status_(status) {}
    // A field stored only when its status value is set (index 0: always).
    bool Stored(int index) const { return index == 0 || status_[index] != 0; }
    void U(int index, uint64_t value, size_t width) {
        if (Stored(index)) PutUnsigned(bytes_, value, width);
    }
    // The amount travels as the eight bytes of a double counting thousandths, not as an integer:
    // 12.5 units become the double 12500.0, whose bit pattern is copied out unchanged.
    void Money(int index, double units) {
        if (!Stored(index)) return;
        double thousandths = units * 1000.0;
        uint64_t raw = 0;
        std::memcpy(&raw, &thousandths, 8);
        PutUnsigned(bytes_, raw, 8);
    }
    // Always fills exactly `width` bytes, cutting longer text and padding shorter text with zero
    // bytes, so the fields after it keep their place.
    void Text(int index, const std::string& text, size_t width) {
        if (!Stored(index)) return;
        std::string t = text.substr(0, width);
        bytes_.insert(bytes_.end(), t.begin(), t.end());
        bytes_.insert(bytes_.end(), width - t.size(), 0);
    }

private:
    std::vector<uint8_t>& bytes_;
    const StatusRecord& status_;
};

// Picks the layout of a head record from its flags; bits 1 and 2 play no part. 0x01 gives 1, 0x08
// or 0x10 gives 2, a single one of 0x20, 0x40 and 0x80 gives 3. Mixed or missing bits, such as
// 0x18 or 0x09, give 0.
int ReceiptClass(uint8_t flags) {
    const bool b0 = flags & 1;
    const int b34 = ((flags >> 3) & 1) + ((flags >> 4) & 1);
    const int b567 = ((flags >> 5) & 1) + ((flags >> 6) & 1) + ((flags >> 7) & 1);
    if (b0 && (flags & 0xF8) == 0) return 1;
    if (b34 == 1 && !b0 && b567 == 0) return 2;
    if (b567 == 1 && !b0 && b34 == 0) return 3;
    return 0;
}

// Writes the kind byte, then the fields in wire order, so the order of the calls is the format.
// The first argument of each field call is the index of the status value that decides whether it
// is stored. An unknown kind word adds nothing.
void EncodeRecord(const ReceiptRecord& record, Out& out, std::vector<uint8_t>& bytes, int priceDecimals,
                  int& lastClass) {
    Values v(record);
    const std::string& kind = record.kind;
    if (kind == "head") {
        bytes.push_back(10);
        uint8_t flags = static_cast<uint8_t>(v.Scaled("flags", 0));
        bytes.push_back(flags);
        int cls = ReceiptClass(flags);
        // Flags that name no class reuse the layout of the previous head in this receipt. If there
        // was none the class stays 0, and only the kind and flags bytes are written.
        if (cls == 0) cls = lastClass;
        lastClass = cls;
        if (cls == 1) {
            for (const char* k : {"sale", "action", "pay", "cash", "disc", "tax"}) out.U(0, v.Scaled(k, 0), 1);
            out.U(0, v.Scaled("number", 0), 4);
            out.U(0, v.Scaled("fiscal", 0), 4);
            for (const char* k : {"start", "finish"}) {
                std::string t = v.Text(k);   // ddmm yy hhmmss run together
                // Brings the text to 12 characters so the three cuts below stay in range: "010224"
                // becomes "010224000000", a date with the time at zero.
                t.resize(12, '0');
                out.Text(0, t.substr(0, 4), 4);
                out.Text(0, t.substr(4, 2), 2);
                out.Text(0, t.substr(6, 6), 6);
            }
            out.Text(0, v.Text("contract"), 16);
            out.U(0, v.Scaled("desk", 0), 1);
            out.U(0, v.Scaled("cashier_id", 0), 1);
            out.Text(0, v.Text("cashier"), 20);
            out.U(0, v.Scaled("customer", 0), 4);
            out.U(0, v.Scaled("bill", 0), 2);
        } else if (cls == 2 || cls == 3) {
            out.U(0, v.Scaled("number", 0), 4);
            out.Text(0, v.Text("date"), 6);
            out.Text(0, v.Text("time"), 6);
            out.U(0, 0, 1);
            out.U(0, 0, 1);
            out.Text(0, v.Text("text"), 20);
        }
    } else if (kind == "sale") {
        bytes.push_back(20);
        out.U(16, v.Scaled("flags", 0), 1);
        out.U(17, v.Scaled("tax", 0), 1);
        out.U(18, v.Scaled("dpt", 0), 1);
        out.U(19, v.Scaled("plu", 0), 4);
        // The programmed price is an integer in the register's own decimals: 1.50 with two
        // decimals is sent as 150. A negative decimal count is taken as none.
        out.U(20, v.Scaled("prg_price", priceDecimals < 0 ? 0 : priceDecimals), 4);
        out.U(21, v.Scaled("quantity", 3), 4);
        out.Money(22, v.Number("price"));
        out.Money(23, v.Number("total"));
        out.Money(24, v.Number("discount"));
        out.Money(25, v.Number("subtotal_discount"));
        out.Money(26, v.Number("action_discount"));
        out.U(27, v.Scaled("rate", 2), 2);
    } else if (kind == "payment") {
        bytes.push_back(30);
        uint8_t type = static_cast<uint8_t>(v.Scaled("type", 0));
        out.U(0, type, 1);
        // The width of the number depends on the payment type, so the type has to be written
        // before it: one byte for type 14, four for the others.
        out.U(28, v.Scaled("number", 0), type == 14 ? 1 : 4);
        out.U(0, v.Scaled("currency", 0), 1);
        out.Money(30, v.Number("value"));
        out.Text(31, v.Text("text1"), 28);
        out.Text(32, v.Text("text2"), 28);
    } else if (kind == "tax") {
        bytes.push_back(40);
        out.U(0, v.Scaled("id", 0), 1);
        out.U(33, v.Scaled("type", 0), 1);
        out.Money(34, v.Number("gross"));
        out.Money(35, v.Number("net"));
        out.Money(36, v.Number("tax"));
        out.U(37, v.Scaled("rate", 2), 2);
    } else if (kind == "customer") {
        bytes.push_back(50);
        out.Money(38, v.Number("credit"));
        out.Money(39, v.Number("limit"));
        out.U(40, v.Scaled("discount", 0), 1);
        out.U(41, v.Scaled("discount_type", 0), 1);
    } else if (kind == "totals") {
        bytes.push_back(60);
        out.Money(0, v.Number("purchase"));
        out.Money(42, v.Number("difference"));
        // Each name takes two status values, first for its count and then for its amount, so voids
        // use 43 and 44 and pack_refunds end at 54, the last index of the status record.
        // Reordering the names would shift which fields are stored.
        int index = 43;
        for (const char* k : {"voids", "refunds", "adds", "discounts", "packs", "pack_refunds"}) {
            out.U(index++, v.Scaled(k, 0), 4);
            out.Money(index++, v.Number((std::string(k) + "_value").c_str()));
        }
    } else if (kind == "skip") {
        uint8_t k = static_cast<uint8_t>(v.Scaled("kind", 0));
        bytes.push_back(k);
        // The contents are zero, but the length must be right, or the records after this one would
        // be read from the wrong place.
        bytes.insert(bytes.end(), k == 70 || k == 80 ? 10 : kReportRecordBytes, 0);
    } else if (kind == "raw") {
        std::string hex = v.Text("hex");
        auto raw = TextToValue(kTypeBytes, static_cast<uint16_t>(hex.size() / 2), hex);
        // The bytes go in as they are, without a kind byte, so the hex text has to supply its own.
        // Text that yields no value adds nothing.
        if (raw) bytes.insert(bytes.end(), raw->begin(), raw->end());
    }
}

// A file that cannot be opened gives no lines, so a state folder without it loads as an empty
// journal.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// "@ <id>" lines start the records of a journal id; `receipts` groups lines up to TRAILER.
std::vector<FiscalRecord> LoadFiscal(const std::filesystem::path& file, bool receipts) {
    std::vector<FiscalRecord> out;
    // Used for records that stand before the first "@ " line.
    std::string id = "2000010100000";
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) out.push_back({id, pending});
        pending.clear();
    };
    for (const std::string& line : ReadLines(file)) {
        if (line.rfind("@ ", 0) == 0) {
            // The text gathered so far belongs to the old id, so it is stored before the id
            // changes.
            flush();
            id = line.substr(2, kJournalIdSize);
            continue;
        }
        pending += line + "\n";
        if (!receipts || line.rfind("TRAILER", 0) == 0) flush();
    }
    // Keeps a last receipt that has no TRAILER line.
    flush();
    return out;
}

// Writes an "@ " line only where the id changes, so a run of records with one id shares a single
// heading.
void SaveFiscal(const std::filesystem::path& file, const std::vector<FiscalRecord>& records) {
    std::ofstream out(file, std::ios::trunc);
    std::string id;
    for (const auto& r : records) {
        if (r.id != id) out << "@ " << (id = r.id) << '\n';
        out << r.text;
        // Without the closing line break the next record or "@ " line would run on from this text
        // and be lost on loading.
        if (!r.text.empty() && r.text.back() != '\n') out << '\n';
    }
}

}  // namespace

// Reserves three bytes, the start mark and a two-byte end, and fills in the end once all records
// are written. The class carried from head to head starts afresh for each receipt.
std::vector<uint8_t> EncodeReceipt(const Receipt& receipt, const StatusRecord& status, int priceDecimals) {
    std::vector<uint8_t> bytes = {kReceiptStartMark, 0, 0};
    Out out(bytes, status);
    int lastClass = 0;
    long forcedEnd = -1;
    for (const auto& record : receipt) {
        if (record.kind == "block") {
            forcedEnd = static_cast<long>(Values(record).Scaled("end", 0));
            continue;
        }
        EncodeRecord(record, out, bytes, priceDecimals, lastClass);
    }
    // The end counts from the start mark, so it equals the full size unless a "block" record
    // forced another value. It is stored low byte first: 300 becomes 0x2C, 0x01.
    uint16_t end = static_cast<uint16_t>(forcedEnd >= 0 ? forcedEnd : static_cast<long>(bytes.size()));
    bytes[1] = static_cast<uint8_t>(end & 0xFF);
    bytes[2] = static_cast<uint8_t>(end >> 8);
    return bytes;
}

// Each piece keeps its line breaks and ends with its TRAILER line. Text left over after the last
// TRAILER becomes a piece of its own; empty text gives no pieces.
std::vector<std::string> SplitFiscalReceipts(const std::string& text) {
    std::vector<std::string> out;
    std::string pending;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        pending += line + "\n";
        if (line.rfind("TRAILER", 0) == 0) {
            out.push_back(pending);
            pending.clear();
        }
    }
    if (!pending.empty()) out.push_back(pending);
    return out;
}

// Both variants return at least one block, even for an empty journal. `complete` runs across all
// blocks of the download and is not reset for a new block or id.
std::vector<JournalBlock> Journal::Blocks(uint8_t kind, bool fiscal, const StatusRecord& status,
                                          int priceDecimals) const {
    std::vector<JournalBlock> blocks;
    uint16_t complete = 0;
    if (!fiscal) {
        std::vector<std::vector<uint8_t>> records;
        if (kind == kJournalKindText) {
            const size_t width = status[0];
            for (const auto& line : lines) {
                std::vector<uint8_t> r(line.begin(), line.end());
                // Cuts or zero-pads the line to the width, so all text records have the same size.
                r.resize(width, 0);
                records.push_back(std::move(r));
            }
        } else {
            for (const auto& receipt : receipts) records.push_back(EncodeReceipt(receipt, status, priceDecimals));
        }
        // Whole records into blocks; only a record longer than a block spans several.
        JournalBlock block;
        // Takes the count as it stands now, so a block that ends in the middle of a record does
        // not include that record. The moved-from block is replaced by a fresh one before more
        // data goes in.
        auto close = [&] {
            block.completeRecords = complete;
            blocks.push_back(std::move(block));
            block = JournalBlock{};
        };
        for (const auto& r : records) {
            // With 40-byte lines, 25 fill 1000 bytes; the 26th would make 1040, so the block
            // closes with a count of 25.
            if (!block.data.empty() && block.data.size() + r.size() > kBlockDataBytes) close();
            size_t at = 0;
            while (at < r.size()) {
                if (block.data.size() == kBlockDataBytes) close();
                // A 2500-byte record goes out as 1024, 1024 and 452 bytes, and a following short
                // record may still join the last part.
                size_t n = std::min(r.size() - at, kBlockDataBytes - block.data.size());
                block.data.insert(block.data.end(), r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + n));
                at += n;
            }
            ++complete;
        }
        block.completeRecords = complete;
        blocks.push_back(std::move(block));
        return blocks;
    }
    const auto& records = kind == kJournalKindText ? fiscalLines : fiscalReceipts;
    // The kind byte and the id leave 1010 bytes of text in a block.
    const size_t room = kBlockDataBytes - 1 - kJournalIdSize;
    for (size_t i = 0; i < records.size();) {
        const std::string id = records[i].id;
        std::string data;
        // The records of one id, in blocks that never mix ids.
        std::vector<std::pair<std::string, uint16_t>> pieces;
        // Advances the outer loop's index, which has no step of its own. Only neighbouring records
        // are grouped: an id that returns after another one starts a new run with its own last
        // block.
        for (; i < records.size() && records[i].id == id; ++i) {
            const std::string& text = records[i].text;
            if (!data.empty() && data.size() + text.size() > room) {
                pieces.emplace_back(data, complete);
                data.clear();
            }
            size_t at = 0;
            while (at < text.size()) {
                if (data.size() == room) {
                    pieces.emplace_back(data, complete);
                    data.clear();
                }
                size_t n = std::min(text.size() - at, room - data.size());
                data += text.substr(at, n);
                at += n;
            }
            ++complete;
        }
        // Added even when the text is empty, so each run has a piece to carry the last-block mark.
        pieces.emplace_back(data, complete);
        for (size_t p = 0; p < pieces.size(); ++p) {
            JournalBlock block;
            // Only now is it known which piece ends the run, which is why the pieces are collected
            // before their headers are written.
            block.data.push_back(p + 1 == pieces.size() ? kBlockKindLast : kBlockKindData);
            std::string fixedId = id;
            // Forces the id to 13 characters, so the text starts at byte 14 of the block.
            fixedId.resize(kJournalIdSize, '0');
            block.data.insert(block.data.end(), fixedId.begin(), fixedId.end());
            block.data.insert(block.data.end(), pieces[p].first.begin(), pieces[p].first.end());
            block.completeRecords = pieces[p].second;
            blocks.push_back(std::move(block));
        }
    }
    // With no fiscal records the single block is wholly empty, without even a kind byte or id.
    if (blocks.empty()) blocks.push_back(JournalBlock{});
    return blocks;
}

// Clears the plain and the fiscal side together, whereas Empty looks at one side only. A kind
// other than text counts as receipts.
void Journal::Clear(uint8_t kind) {
    if (kind == kJournalKindText) {
        lines.clear();
        fiscalLines.clear();
    } else {
        receipts.clear();
        fiscalReceipts.clear();
    }
}

bool Journal::Empty(uint8_t kind, bool fiscal) const {
    if (kind == kJournalKindText) return fiscal ? fiscalLines.empty() : lines.empty();
    return fiscal ? fiscalReceipts.empty() : receipts.empty();
}

// Replaces the whole journal with the folder's contents; a missing file leaves its part empty.
void Journal::Load(const std::filesystem::path& folder) {
    lines.clear();
    for (const auto& line : ReadLines(folder / "journal.txt")) lines.push_back(Unescape(line));
    receipts.clear();
    for (const auto& line : ReadLines(folder / "receipts.txt")) {
        if (line == "receipt") {
            receipts.emplace_back();
            continue;
        }
        // Skips blank lines, lines starting with '#', and records before the first "receipt" line,
        // which have no receipt to join.
        if (line.empty() || receipts.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        // The kind is the text up to the first tab and the rest holds the pairs. A line without a
        // tab is a record with no values.
        receipts.back().push_back({line.substr(0, tab), tab == std::string::npos ? decltype(ReceiptRecord::values){}
                                                                                 : SplitPairs(line.substr(tab + 1))});
    }
    fiscalLines = LoadFiscal(folder / "fiscal_journal.txt", false);
    fiscalReceipts = LoadFiscal(folder / "fiscal_receipts.txt", true);
}

// Rewrites all four files from scratch. Lines and values pass through Escape here because Load
// reads the files line by line and splits records at tabs.
void Journal::Save(const std::filesystem::path& folder) const {
    {
        std::ofstream out(folder / "journal.txt", std::ios::trunc);
        for (const auto& line : lines) out << Escape(line) << '\n';
    }
    {
        std::ofstream out(folder / "receipts.txt", std::ios::trunc);
        for (const auto& receipt : receipts) {
            out << "receipt\n";
            for (const auto& record : receipt) {
                out << record.kind;
                for (const auto& [k, v] : record.values) out << '\t' << k << '=' << Escape(v);
                out << '\n';
            }
            // The blank line only separates receipts for the eye; Load passes over it.
            out << '\n';
        }
    }
    SaveFiscal(folder / "fiscal_journal.txt", fiscalLines);
    SaveFiscal(folder / "fiscal_receipts.txt", fiscalReceipts);
}

}  // namespace emu::session
