/*
 * Turns closed receipts into the forms in which the register hands them out. Add renders a receipt
 * into journal lines at once and also keeps the receipt itself, so the journal and the receipt
 * memory can be read, cleared or reloaded independently. ReceiptText and ReceiptStream build their
 * output from the kept receipts on each call and work out the tax per tax index from amounts that
 * already include it. The Save and Load pairs carry both stores as text, and loading replaces what
 * was held. Line width, code variant, cashier and tax rates come from format_.
 */
#include "devices/serial_register/journal_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace emu {

namespace {

// Record types of the binary receipt stream.
constexpr uint8_t kRecordHead = 25;
// ReceiptStream picks between this type and the refund type by the sign of the item's amount; a
// zero amount counts as a sale.
constexpr uint8_t kRecordSale = 0;
constexpr uint8_t kRecordRefund = 2;
constexpr uint8_t kRecordTotals = 5;
constexpr uint8_t kRecordTaxes = 6;
constexpr uint8_t kRecordEnd = 26;
constexpr size_t kCashierBytes = 10;

// Rows are searched from the top and the first match wins. A group without a -1 row has no
// fallback, so a model it does not list has no known width.
struct WidthRow {
    int group;
    int model;    // -1: every model of the group
    int width;
};
// Journal record width by model group, and for the groups that leave it to the model, by model.
constexpr WidthRow kWidths[] = {
    {1, -1, 17}, {4, -1, 17}, {3, -1, 29},
    {5, -1, 24}, {6, -1, 24}, {8, -1, 24}, {9, -1, 24}, {10, -1, 24}, {11, -1, 24}, {12, -1, 24}, {15, -1, 24},
    {2, 10, 17}, {2, 11, 17}, {2, 77, 17}, {2, 13, 24}, {2, 14, 24}, {2, 79, 24},
    {2, 26, 18}, {2, 27, 18}, {2, 30, 18}, {2, 67, 18}, {2, 69, 18}, {2, 71, 18},
};
constexpr int kSharedWidthGroups[] = {2, 7, 13, 14};  // these use the model rows of group 2

// The sign is printed apart from the digits because division drops it below one whole unit: -5 has
// the whole part 0, yet must read -0.05.
std::string Money(int64_t cents) {
    char text[40];
    const long long magnitude = cents < 0 ? -static_cast<long long>(cents) : static_cast<long long>(cents);
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

// Same sign handling as Money, with three decimals: 1500 gives 1.500 and -250 gives -0.250.
std::string Thousandths(int64_t value) {
    char text[40];
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
    std::snprintf(text, sizeof text, "%s%lld.%03lld", value < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
    return text;
}

// A quantity as the journal prints it: whole numbers without decimals.
std::string QuantityText(int64_t thousandths) {
    // 2000 prints as 2, while 1500 falls through and prints as 1.500.
    if (thousandths % 1000 == 0) return std::to_string(thousandths / 1000);
    return Thousandths(thousandths);
}

std::string Rate(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

// Index 0 comes after the first three letters, as D; an index from 4 up has no letter and shows as
// its number.
std::string TaxLetter(int index) {
    switch (index) {
        case 1: return "A";
        case 2: return "B";
        case 3: return "C";
        case 0: return "D";
        default: return std::to_string(index);
    }
}

// Left text and right-aligned right text on one line of `width`; the left text gives way.
std::string Both(std::string left, const std::string& right, size_t width) {
    // The right text alone fills the line when it leaves no column for the separating space; it
    // then loses its end, not its start.
    if (right.size() >= width) return right.substr(0, width);
    // One column is held back for the space between the texts. With width 17 and a right text of 5
    // characters the left text gets 11, and 11 + 1 + 5 fills the line exactly.
    const size_t room = width - right.size() - 1;
    if (left.size() > room) left.resize(room);
    return left + std::string(width - left.size() - right.size(), ' ') + right;
}

// Shorter text is left short; the padding to full width happens in JournalRecords.
std::string Cut(std::string text, size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

// Low byte first; bits above the lowest 16 are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The low half goes first, so 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Six bytes: the magnitude in bits 0-46, the sign in bit 47.
void PutSignMagnitude(std::vector<uint8_t>& out, int64_t value) {
    // The mask keeps a large magnitude from spilling into the sign bit. As an example, -5 becomes
    // 05 00 00 00 00 80, and zero is six zero bytes.
    uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value) & ((uint64_t{1} << 47) - 1);
    if (value < 0) magnitude |= uint64_t{1} << 47;
    for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>((magnitude >> (8 * i)) & 0xFF));
}

// Names are saved as hex because the saved fields are split at blanks and a name may contain some.
// An empty name becomes "-", since an empty field would vanish and the item line would then be one
// field short.
std::string Hex(const std::string& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s.empty() ? "-" : s;
}

// Reverses Hex. Digits are taken in pairs, so an odd one at the end is dropped, and a character
// that is no hex digit counts as 0.
std::string FromHex(const std::string& text) {
    std::string out;
    if (text == "-") return out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return 0;
        };
        out.push_back(static_cast<char>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    }
    return out;
}

// The name an item shows: its own, or what it is.
std::string ItemName(const StoredItem& item) {
    // Only department and PLU line types have a substitute name; other types without a name of
    // their own stay blank.
    if (!item.name.empty()) return item.name;
    switch (item.lineType) {
        case 5: return "DPT " + std::to_string(item.dpt);
        case 7: case 13: return "PLU " + std::to_string(item.plu);
        default: return "";
    }
}

}  // namespace

// Groups that share widths are first mapped to group 2, then the table decides. Group 7 with model
// 13 is looked up as group 2, model 13, and gives 24; group 2 with model 12 matches no row and
// gives 0.
int JournalLineWidth(int group, int modelCode) {
    for (int shared : kSharedWidthGroups)
        if (group == shared) group = 2;
    for (const WidthRow& row : kWidths)
        if (row.group == group && (row.model < 0 || row.model == modelCode)) return row.width;
    return 0;
}

int ReceiptCodeVariant(int group) {
    if (group == 6 || group == 8 || group == 10) return 2;
    if (group == 12 || group == 15) return 3;
    return 1;
}

// A missing rate table or an index outside 0 to 7 counts as 0 per cent, so the net then equals the
// gross and the tax is 0.
double JournalStore::TaxRate(int index) const {
    return format_.taxRates && index >= 0 && index < 8 ? format_.taxRates[index] : 0.0;
}

void JournalStore::Add(const StoredReceipt& receipt) {
    // The rendered lines are a temporary, so each can be moved into the journal instead of copied.
    for (std::string& line : RenderJournal(receipt)) journal_.push_back(std::move(line));
    receipts_.push_back(receipt);
}

std::vector<std::string> JournalStore::RenderJournal(const StoredReceipt& r) const {
    // JournalLineWidth gives 0 for a model it does not know, and width 0 would cut each line to
    // nothing. JournalRecords must use the same fallback, or its records would not fit the lines
    // made here.
    const size_t width = static_cast<size_t>(format_.lineWidth > 0 ? format_.lineWidth : 24);
    std::vector<std::string> lines;
    lines.push_back(Cut("RECEIPT " + std::to_string(r.number), width));
    char stamp[64];
    // tm counts months from 0 and years from 1900, hence the two corrections.
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d", r.time.tm_mday, r.time.tm_mon + 1,
                  r.time.tm_year + 1900, r.time.tm_hour, r.time.tm_min);
    lines.push_back(Cut(stamp, width));
    for (const StoredItem& item : r.items) {
        // These lines carry no quantity row: a heading chosen by the sign of the amount, then the
        // name and the amount together.
        if (item.lineType == 14) {
            lines.push_back(Cut(item.amount < 0 ? "RETURNED" : "TO PAY", width));
            lines.push_back(Both(item.name, Money(item.amount), width));
            continue;
        }
        lines.push_back(Cut(ItemName(item), width));
        // At width 24 a quantity of 1500 at 1000 gives "1.500 x 10.00" on the left, "15.00" on the
        // right and 6 spaces between.
        lines.push_back(Both(QuantityText(item.quantity) + " x " + Money(item.unitPrice), Money(item.amount), width));
    }
    lines.push_back(Both("TOTAL", Money(r.total), width));
    // A journal line is a record of its own: no line may carry a line end or a zero.
    for (std::string& line : lines)
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = '.';
    return lines;
}

std::string JournalStore::JournalText() const {
    std::string text;
    for (const std::string& line : journal_) text += line + "\n";
    return text;
}

std::vector<uint8_t> JournalStore::JournalRecords(uint32_t first, uint32_t count) const {
    const size_t width = static_cast<size_t>(format_.lineWidth > 0 ? format_.lineWidth : 24);
    std::vector<uint8_t> out;
    // The end is computed in 64 bits because first + count can exceed 32 bits and would wrap to a
    // small number. A range that reaches past the journal is cut short, and one that starts past
    // it gives an empty result.
    for (uint64_t i = first; i < uint64_t{first} + count && i < journal_.size(); ++i) {
        std::vector<uint8_t> record(width, 0);
        const std::string& line = journal_[static_cast<size_t>(i)];
        // Loaded lines are not cut to the width, so the copy is limited to one record.
        std::memcpy(record.data(), line.data(), std::min(line.size(), width));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::string JournalStore::ReceiptText() const {
    std::ostringstream out;
    for (const StoredReceipt& r : receipts_) {
        char date[64];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d\t%02d:%02d:%02d", r.time.tm_mday, r.time.tm_mon + 1,
                      r.time.tm_year + 1900, r.time.tm_hour, r.time.tm_min, r.time.tm_sec);
        out << "DOCHDR\tSALE\n";
        out << "RCPDT\t" << date << "\n";
        out << "RCPID\t" << r.registerNumber << "\t" << r.number << "\t" << format_.cashier << "\n";
        // Gross amounts summed per tax index. The map is ordered, so the tax lines come out by
        // rising index, with index 0 first.
        std::map<int, int64_t> brutto;
        int index = 0;
        for (const StoredItem& item : r.items) {
            // Items are numbered from 1, across both kinds of item line.
            ++index;
            brutto[item.taxIndex] += item.amount;
            const std::string tax = Rate(TaxRate(item.taxIndex)) + "\t" + TaxLetter(item.taxIndex);
            const std::string amounts = Money(item.unitPrice) + "\t" + Money(item.amount);
            const std::string quantity = Thousandths(item.quantity) + "\t*\t1.000";
            if (item.lineType == 5 || item.lineType == 7 || item.lineType == 13) {
                const bool department = item.lineType == 5;
                out << "SIEXT\t" << index << "\t" << (department ? "DPT" : "PLU") << "\t"
                    << (department ? item.dpt : item.plu) << "\t" << ItemName(item) << "\t" << amounts << "\t"
                    << quantity << "\t" << tax << "\t\t\t" << (item.amount < 0 ? "1" : "") << "\t\t\n";
            } else {
                out << "SI\t" << index << "\t" << item.name << "\t" << amounts << "\t" << quantity << "\t" << tax
                    << "\t\t\t" << (item.amount < 0 ? "1" : "") << "\t\t\n";
            }
        }
        int64_t taxTotal = 0;
        // The tax lines are collected apart because the TTL line comes before them but needs the
        // tax total that this loop adds up.
        std::ostringstream taxes;
        for (const auto& [taxIndex, gross] : brutto) {
            // Gross includes the tax: 1210 at 21 per cent gives net 1000 and tax 210. Only the net
            // is rounded and the tax is the difference, so the two always add up to the gross.
            const int64_t net = std::llround(static_cast<double>(gross) / (1 + TaxRate(taxIndex) / 100));
            taxTotal += gross - net;
            taxes << "TAXI\t" << TaxLetter(taxIndex) << "\t" << Rate(TaxRate(taxIndex)) << "\t" << Money(gross) << "\t"
                  << Money(gross - net) << "\n";
        }
        out << "TTL\t" << Money(r.total) << "\t" << Money(taxTotal) << "\t0.00\n";
        out << taxes.str();
        out << "TNDR\tCURN\tCASH\t" << Money(r.total) << "\t0\t1\n";
        out << "DOCTR\n";
    }
    return out.str();
}

std::vector<uint8_t> JournalStore::ReceiptStream(bool fiscal) const {
    const int variant = format_.codeVariant;
    std::vector<uint8_t> out;
    for (const StoredReceipt& r : receipts_) {
        // Where this receipt begins; its length is written back relative to this position once the
        // end is known.
        const size_t start = out.size();
        out.push_back(kRecordHead);
        PutU16(out, 0);  // the receipt's length, filled in at its end
        out.push_back(0);  // a sale
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%02d%02d%04d%02d%02d", r.time.tm_mday, r.time.tm_mon + 1,
                      r.time.tm_year + 1900, r.time.tm_hour, r.time.tm_min);
        // Exactly the 12 digits are copied, without the terminating zero.
        out.insert(out.end(), stamp, stamp + 12);
        // The cashier field has a fixed size: a longer name is cut and a shorter one is filled
        // with zeros, so what follows keeps its offset.
        std::string cashier = format_.cashier.substr(0, kCashierBytes);
        cashier.resize(kCashierBytes, '\0');
        out.insert(out.end(), cashier.begin(), cashier.end());
        PutU32(out, static_cast<uint32_t>(r.number));
        if (fiscal) PutU32(out, format_.fiscalNumber);
        out.insert(out.end(), variant == 3 ? 9 : 4, 0);  // no contract
        out.push_back(static_cast<uint8_t>(r.registerNumber & 0xFF));
        out.push_back(static_cast<uint8_t>(std::min<size_t>(r.items.size(), 255)));

        std::map<int, int64_t> brutto;
        for (const StoredItem& item : r.items) {
            brutto[item.taxIndex] += item.amount;
            out.push_back(item.amount < 0 ? kRecordRefund : kRecordSale);
            PutU16(out, item.plu);
            PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(item.quantity)));
            PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(item.unitPrice)));
            PutSignMagnitude(out, item.amount);
            // Item records are 17 bytes in variant 1 and 18 in variants 2 and 3.
            if (variant >= 2) out.push_back(0);  // no article code
        }
        out.push_back(kRecordTotals);
        PutSignMagnitude(out, 0);
        PutSignMagnitude(out, 0);
        PutSignMagnitude(out, 0);
        PutSignMagnitude(out, r.total);
        out.push_back(kRecordTaxes);
        out.push_back(static_cast<uint8_t>(brutto.size()));
        for (const auto& [taxIndex, gross] : brutto) {
            const int64_t net = std::llround(static_cast<double>(gross) / (1 + TaxRate(taxIndex) / 100));
            out.push_back(static_cast<uint8_t>(taxIndex));
            PutSignMagnitude(out, gross);
            PutSignMagnitude(out, gross - net);
        }
        out.push_back(kRecordEnd);
        // The length leaves out the type byte and the two length bytes. A non-fiscal variant 1
        // receipt with one item and one tax index takes 94 bytes and stores 91.
        const size_t length = out.size() - start - 3;
        out[start + 1] = static_cast<uint8_t>(length & 0xFF);
        out[start + 2] = static_cast<uint8_t>((length >> 8) & 0xFF);
    }
    return out;
}

// One line per LF is enough here because RenderJournal has replaced control characters, so a line
// cannot split when LoadJournal reads it back.
std::string JournalStore::SaveJournal() const { return JournalText(); }

void JournalStore::LoadJournal(const std::string& text) {
    journal_.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) journal_.push_back(line);
}

// Each receipt line is followed by its own item lines. LoadReceipts relies on that order, as an
// item line does not name its receipt.
std::string JournalStore::SaveReceipts() const {
    std::ostringstream out;
    for (const StoredReceipt& r : receipts_) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", r.time.tm_year + 1900, r.time.tm_mon + 1,
                      r.time.tm_mday, r.time.tm_hour, r.time.tm_min, r.time.tm_sec);
        out << "receipt " << r.number << " " << r.registerNumber << " " << stamp << " " << r.total << "\n";
        for (const StoredItem& i : r.items)
            out << "item " << i.lineType << " " << i.plu << " " << i.dpt << " " << i.taxIndex << " " << i.quantity
                << " " << i.unitPrice << " " << i.amount << " " << Hex(i.name) << "\n";
    }
    return out.str();
}

void JournalStore::LoadReceipts(const std::string& text) {
    receipts_.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "receipt") {
            StoredReceipt r;
            std::string stamp;
            // A receipt line with a missing field is skipped, and so is one whose stamp is not 14
            // characters long; the fixed cuts below depend on that length.
            if (!(fields >> r.number >> r.registerNumber >> stamp >> r.total) || stamp.size() != 14) continue;
            r.time.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
            r.time.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
            r.time.tm_mday = std::stoi(stamp.substr(6, 2));
            r.time.tm_hour = std::stoi(stamp.substr(8, 2));
            r.time.tm_min = std::stoi(stamp.substr(10, 2));
            r.time.tm_sec = std::stoi(stamp.substr(12, 2));
            receipts_.push_back(r);
        } else if (kind == "item" && !receipts_.empty()) {
            StoredItem i;
            std::string name;
            // An item line with too few fields or an unreadable number is dropped whole, not
            // stored half filled.
            if (fields >> i.lineType >> i.plu >> i.dpt >> i.taxIndex >> i.quantity >> i.unitPrice >> i.amount >> name) {
                i.name = FromHex(name);
                receipts_.back().items.push_back(i);
            }
        }
    }
}

}  // namespace emu
