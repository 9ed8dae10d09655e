/*
 * Keeps a register's programmed tables, PLUs and sales counters as byte records and serves writes
 * and reads on them. A write job runs in order: OpenWrite fixes the code, start index and record
 * size, TakeRecord stages and marks records, CloseWrite applies them and returns text to print.
 * Until CloseWrite the tables stay as they were. CountSale adds receipts to the same counters that
 * Read lays out and the clear jobs zero. Load and Save exchange the state with a line-based text
 * file. No method here takes a lock, so threads sharing a store need one outside.
 */
#include "devices/serial_register/table_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace emu {

namespace {

constexpr uint8_t kReadFlag = 128;
constexpr int kPluCountLimit = 32767;

// Places in the daily and period counter records.
constexpr int kBrutto = 0, kNumPurchase = 8, kRaCash = 64, kNumRaCash = 72, kEuroRaCash = 76, kEuroNumRaCash = 84,
              kPoCash = 88, kNumPoCash = 96, kEuroPoCash = 100, kEuroNumPoCash = 108, kRaCheck = 112,
              kNumRaCheck = 120, kEuroRaCheck = 124, kEuroNumRaCheck = 132, kPoCheck = 136, kNumPoCheck = 144,
              kEuroPoCheck = 148, kEuroNumPoCheck = 156, kCash = 208, kNumCash = 216, kCashDrawer = 280,
              kNumBill = 364;
// Places in a department read entry after its name (+ name width), in a tax read slot, and in
// a cashier's base block.
constexpr int kDptDayNumber = 6, kDptDayAmount = 14, kDptPeriodNumber = 22, kDptPeriodAmount = 30;
// Each amount is an 8-byte double, so the day block runs from 12 to 35 and the period block from
// 40 to 63. A clear zeroes 24 bytes from the block's first amount, which works only while its
// three amounts stay adjacent.
constexpr int kTaxRate = 10, kTaxDayAmount = 12, kTaxDayNet = 20, kTaxDayTax = 28, kTaxPeriodAmount = 40,
              kTaxPeriodNet = 48, kTaxPeriodTax = 56;
// Here the number is a 4-byte integer and the amount an 8-byte double: 10 + 4 = 14, 14 + 8 = 22,
// 22 + 4 = 26. Departments differ, as both their number and their amount are doubles.
constexpr int kCashierDayNumber = 10, kCashierDayAmount = 14, kCashierPeriodNumber = 22, kCashierPeriodAmount = 26;
// The clock in the service block: time and date (six ASCII digits each), by model group.
constexpr char kServiceTime[] = "083000";
constexpr char kServiceDate[] = "150624";
constexpr int kServiceNumberAt = 6;
// Online line types that sell: goods (1), returns (2), departments (5) and goods by price (6).
constexpr int kCountedLines[] = {1, 2, 5, 6};

std::string Hex(std::span<const uint8_t> bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

// Reads what Hex writes, and lower-case digits too. An odd length or one bad digit rejects the
// whole text, so a caller gets either every byte or nullopt; an empty text gives an empty vector,
// not a failure.
std::optional<std::vector<uint8_t>> FromHex(const std::string& text) {
    if (text.size() % 2) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// The counter places are not all multiples of 8 (a tax slot's first amount is at 12), so the bytes
// are copied with memcpy instead of being read through a double pointer. The value has the host's
// own byte layout. A place outside the record reads as 0.
double GetDouble(const std::vector<uint8_t>& r, int at) {
    double v = 0;
    if (at >= 0 && static_cast<size_t>(at) + 8 <= r.size()) std::memcpy(&v, r.data() + at, sizeof v);
    return v;
}

// A place that does not fit whole in the record is ignored: the record neither grows nor takes
// part of the value.
void PutDouble(std::vector<uint8_t>& r, int at, double v) {
    if (at >= 0 && static_cast<size_t>(at) + 8 <= r.size()) std::memcpy(r.data() + at, &v, sizeof v);
}

int32_t GetI32(const std::vector<uint8_t>& r, int at) {
    if (at < 0 || static_cast<size_t>(at) + 4 > r.size()) return 0;
    // Low byte first. The top byte is made unsigned before the shift so that a value of 128 or
    // more does not shift into the sign bit of an int; bytes FF FF FF FF give -1.
    return static_cast<int32_t>(r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<uint32_t>(r[at + 3]) << 24));
}

void PutI32(std::vector<uint8_t>& r, int at, int32_t v) {
    if (at < 0 || static_cast<size_t>(at) + 4 > r.size()) return;
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Cuts a longer record and pads a shorter one with zeros, keeping the bytes that fit.
void Fit(std::vector<uint8_t>& bytes, size_t size) { bytes.resize(size, 0); }

// Takes hundredths and prints two decimals: 1250 gives 12.50. The sign is written apart from the
// digits because -5 / 100 is 0 in whole numbers and would lose it; this way -5 gives -0.05.
std::string Money(double units) {
    char text[48];
    const long long v = std::llround(units);
    std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "", std::llabs(v) / 100, std::llabs(v) % 100);
    return text;
}

// A record's text field as the journal shows it.
std::string Printable(std::span<const uint8_t> bytes) {
    // Text ends at the first zero byte, and control codes become dots. That also keeps line breaks
    // out of messages_, which Save depends on because it writes one message per line. Bytes from
    // 0x80 up pass unchanged.
    std::string s;
    for (uint8_t b : bytes) {
        if (b == 0) break;
        s.push_back(b < 0x20 || b == 0x7F ? '.' : static_cast<char>(b));
    }
    return s;
}

}  // namespace

// The counters get their full size here, and Load and SetImage keep it. The accessors skip places
// outside a record, so with a shorter record amounts would be dropped without any error.
TableStore::TableStore(uint32_t registerNumber, const RegisterModel& model)
    : number_(registerNumber), model_(model) {
    daily_.assign(kCounterSize, 0);
    monthly_.assign(kCounterSize, 0);
    grandTotal_.assign(kGrandTotalSize, 0);
    InitServiceBlock();
}

void TableStore::InitServiceBlock() {
    std::vector<uint8_t> block(kServiceBlockSize, 0);
    const int g = model_.group;
    // The clock's place depends on the model group, and the date follows the time directly. For
    // group 3 the time fills bytes 14 to 19 and the date 20 to 25; groups 11 to 15 start at 28,
    // the others at 22.
    const int time = g == 3 ? 14 : g >= 11 && g <= 15 ? 28 : 22;
    std::memcpy(block.data() + time, kServiceTime, 6);
    std::memcpy(block.data() + time + 6, kServiceDate, 6);
    // One byte holds the number, so just its low 8 bits are kept: register 300 shows as 44.
    block[kServiceNumberAt] = static_cast<uint8_t>(number_ & 0xFF);
    images_[kService] = std::move(block);
}

// This list is what turns unknown codes away. OpenWrite's default case accepts any record size
// above zero, so a code missing here would not be stopped there if a caller skipped this check.
bool TableStore::TakesWrite(uint8_t code) {
    switch (code) {
        case kLogo: case kService: case kCashierNames: case kDepartments: case kTaxes: case kFunctionTexts:
        case kPluGroup1: case kPluClear: case kDailyClear: case kMonthlyClear: case kUnits: case kCurrency:
        case kReceiptSet: case kAddon: case kPluPlain: case kPluStock: case kReceiptSet2: case kMessage:
        case kStockClear: case kProgKeys: case kHourlyReport: case kHourlyPeriodReport: case kBasicKeys:
        case kFiscalReport: case kPaidInOut: case kOnlinePluClear:
            return true;
        default: return false;
    }
}

// Differs from the write list: the counters, the grand total and the PLU counts can be read but
// not written by a job, while clears and reports can only be written. A new code that is read as a
// plain image also needs a size in ImageSize, or Read gives no answer for it.
bool TableStore::AnswersRead(uint8_t command) {
    switch (command) {
        case kLogo: case kService: case kDepartments: case kTaxes: case kGrandTotal: case kDaily: case kMonthly:
        case kFunctionTexts: case kCashiers: case kUnits: case kCurrency: case kReceiptSet: case kPluCount:
        case kAddon: case kFiscalInfo: case kPluPlain: case kPluStock: case kPluSold: case kReceiptSet2:
        case kProgKeys: case kBasicKeys: case kModelBlock: case kPluGroup1Read:
            return true;
        default: return false;
    }
}

// Sizes follow the model's measures, so the same code can have different lengths on different
// models. 0 means that the code has no image, or that this model's table is empty; Read then
// returns nullopt.
int TableStore::ImageSize(uint8_t code) const {
    const RegisterMeasures m = Measures();
    switch (code) {
        case kLogo: return m.logoLines * m.logoWidth;
        case kService: return kServiceBlockSize;
        case kDepartments: return m.departments * m.departmentRead;
        case kTaxes: return m.taxSlots * kTaxReadSlotSize;
        case kFunctionTexts: return m.functionTexts;
        case kCashiers: return m.cashiers * m.cashierRead;
        case kUnits: return kUnitsSize;
        case kCurrency: return m.currency;
        case kReceiptSet: case kReceiptSet2: return kReceiptSetSize;
        case kAddon: return kAddonSize;
        case kProgKeys: return m.progKeys * kProgKeySize;
        case kBasicKeys: return kBasicKeysSize;
        default: return 0;
    }
}

// Creates a missing image as zeros and brings one of another length, such as one loaded from a
// file, to the model's size. Callers index into the result without further checks, so they should
// come through here and not use images_ directly. A code of size 0 still gets an empty entry.
std::vector<uint8_t>& TableStore::ImageOf(uint8_t code) {
    std::vector<uint8_t>& image = images_[code];
    Fit(image, static_cast<size_t>(ImageSize(code)));
    return image;
}

// Returns 0 when the record size suits the table and 4 when it does not. The job's state is reset
// before that check, so even a refused opening drops records staged earlier. CloseWrite copies
// fixed ranges out of the staged records without measuring them; it relies on the size agreed here
// and on each record having exactly that length.
int32_t TableStore::OpenWrite(uint8_t code, uint32_t first, uint32_t count, uint16_t recordSize) {
    constexpr int32_t kFits = 0, kWrongSize = 4;
    const RegisterMeasures m = Measures();
    code_ = code;
    first_ = first;
    recordSize_ = recordSize;
    refused_ = false;
    staged_.clear();
    const auto fits = [&](int size) { return recordSize == size ? kFits : kWrongSize; };
    switch (code) {
        case kPluGroup1: return model_.group == 1 ? fits(model_.pluWrite) : kWrongSize;
        case kPluPlain: return fits(m.pluNoStock);
        case kPluStock: return m.stockKept ? fits(model_.pluWrite) : kWrongSize;
        case kLogo: return fits(m.logoLines * m.logoWidth);
        case kService: return fits(kServiceBlockSize);
        case kCashierNames: return fits(kCashierNameSize);
        case kDepartments: return fits(m.departments * m.departmentWrite);
        case kTaxes: return fits(m.taxSlots * kTaxWriteSlotSize);
        case kFunctionTexts: return fits(m.functionTexts);
        case kUnits: return fits(kUnitsSize);
        case kCurrency: return fits(m.currency);
        case kReceiptSet: case kReceiptSet2: return fits(kReceiptSetSize);
        case kAddon: return fits(kAddonSize);
        case kBasicKeys: return fits(kBasicKeysSize);
        case kMessage: return fits(m.messageWidth);
        case kProgKeys:
            return m.progKeys > 0 && recordSize % kProgKeySize == 0 &&
                           (first + count) * recordSize <= static_cast<uint32_t>(m.progKeys * kProgKeySize)
                       ? kFits
                       : kWrongSize;
        case kFiscalReport: return fits(14);
        case kPaidInOut: return fits(55);
        default: return recordSize > 0 ? kFits : kWrongSize;
    }
}

// Marks a record '.' when taken, 'W' when taken although it holds codes the register cannot show,
// and '?' when refused. One refusal holds for the rest of the job, so later records get '?'
// whatever they contain. Records staged before it stay and are applied by CloseWrite.
char TableStore::TakeRecord(uint32_t index, std::span<const uint8_t> record) {
    if (refused_) return '?';
    if (code_ == kPluGroup1 || code_ == kPluPlain || code_ == kPluStock) {
        // Every PLU record names its own number; a number outside the memory is refused.
        const uint32_t n = record.size() >= 2 ? (record[0] | (record[1] << 8)) : 0;
        // The number is in the first two bytes, low byte first: 2C 01 is PLU 300. Numbers start at
        // 1, so 0 is refused, as is a record too short to hold a number, and so is the one number
        // set in refusedPlu_.
        if (n == 0 || n > model_.pluCapacity || n == refusedPlu_) {
            refused_ = true;
            return '?';
        }
    }
    char mark = '.';
    // Control codes the register cannot show (31 is one of its letters).
    if (code_ == kMessage)
        for (uint8_t b : record)
            if ((b != 0 && b < 31) || b == 0x7F) mark = 'W';
    // The table-wide index is stored, not the one within the job: with first_ 10, the job's record
    // 2 is staged as 12.
    staged_.emplace_back(first_ + index, std::vector<uint8_t>(record.begin(), record.end()));
    return mark;
}

// Replaces just the programmed record; the item's amount and sold count stay, so reprogramming a
// PLU does not lose its sales. An unknown number creates the item with zero counters.
void TableStore::TakePlu(std::span<const uint8_t> record, int size) {
    const uint16_t n = static_cast<uint16_t>(record[0] | (record[1] << 8));
    PluItem& item = plus_[n];
    std::vector<uint8_t> full(record.begin(), record.end());
    // A record without its stock keeps the stock the register has.
    if (size < model_.pluWrite) {
        // The stock is the last four bytes of a full record. The short record is padded to full
        // length, then the old stock is copied over the padding; a PLU that had no full record
        // starts with stock 0.
        Fit(full, static_cast<size_t>(model_.pluWrite));
        if (item.record.size() == static_cast<size_t>(model_.pluWrite))
            std::copy(item.record.end() - 4, item.record.end(), full.end() - 4);
    }
    item.record = std::move(full);
}

// Applies the staged records and returns the text to print, or an empty string when the job prints
// nothing. Where one record carries a whole table, only the first staged record counts, and a job
// closed without records leaves that table alone. Clears are different: they act even with no
// records.
std::string TableStore::CloseWrite() {
    std::string printed;
    const RegisterMeasures m = Measures();
    switch (code_) {
        case kPluGroup1: case kPluPlain: case kPluStock:
            for (const auto& [index, record] : staged_) TakePlu(record, recordSize_);
            break;
        case kPluClear: printed = PrintPluReport(first_, staged_); break;
        case kDailyClear:
        case kMonthlyClear: {
            std::vector<uint8_t>& counters = code_ == kDailyClear ? daily_ : monthly_;
            // The first byte of the first record asks for a printout. With no record or a zero
            // byte the counters are cleared silently.
            const bool print = !staged_.empty() && !staged_.front().second.empty() && staged_.front().second[0] != 0;
            // Counted before printing so that the report carries its own number: the first daily
            // clear of a new count prints 1. The count rises even when nothing is printed, and
            // Read reports it in the fiscal block.
            if (code_ == kDailyClear) ++zCount_;
            if (print) printed = PrintCounters(code_ == kDailyClear ? "DAILY REPORT Z" : "PERIOD REPORT Z", counters);
            // Must come after the printout, which reads these same counters.
            std::fill(counters.begin(), counters.end(), 0);
            // Clearing the day's totals clears the day counters of the tables too.
            std::vector<uint8_t>& dpt = ImageOf(kDepartments);
            // The counter places include 6 bytes that belong to the programmed part, so 6 is taken
            // off here. The day number then falls at departmentWrite - 6 + 6, the first byte after
            // what a department write fills. CountSale uses the same sum, and both must change
            // together.
            const int entry = m.departmentRead, name = m.departmentWrite - 6;
            for (int d = 0; d < m.departments; ++d) {
                const int base = d * entry + name;
                const int from = code_ == kDailyClear ? kDptDayNumber : kDptPeriodNumber;
                // 16 bytes cover two adjacent doubles, the number and the amount. The other
                // period's pair and the programmed part keep their values.
                std::fill(dpt.begin() + base + from, dpt.begin() + base + from + 16, 0);
            }
            std::vector<uint8_t>& tax = ImageOf(kTaxes);
            for (int t = 0; t < m.taxSlots; ++t) {
                const int base = t * kTaxReadSlotSize + (code_ == kDailyClear ? kTaxDayAmount : kTaxPeriodAmount);
                std::fill(tax.begin() + base, tax.begin() + base + 24, 0);
            }
            break;
        }
        case kHourlyReport:
        case kHourlyPeriodReport:
            printed = std::string("=== ") + (code_ == kHourlyReport ? "HOURLY REPORT Z" : "HOURLY PERIOD REPORT Z") +
                      "  REGISTER " + std::to_string(number_) + "\n=== END\n";
            break;
        case kStockClear:
        case kOnlinePluClear:
            break;
        case kCashierNames: {
            std::vector<uint8_t>& cashiers = ImageOf(kCashiers);
            for (const auto& [index, record] : staged_) {
                // Names go into the cashier table that reads return, whose entries are cashierRead
                // bytes apart. An index past the model's cashiers is skipped, which keeps the copy
                // inside the image.
                if (index >= static_cast<uint32_t>(m.cashiers)) continue;
                std::copy(record.begin(), record.begin() + kCashierNameSize, cashiers.begin() + index * m.cashierRead);
            }
            break;
        }
        case kDepartments: {
            if (staged_.empty()) break;
            // The record packs its entries departmentWrite bytes apart, the image departmentRead
            // bytes apart. Copying entry by entry fills the programmed part and leaves the
            // counters behind it as they were; a single copy of the whole record would overwrite
            // them.
            std::vector<uint8_t>& dpt = ImageOf(kDepartments);
            const std::vector<uint8_t>& record = staged_.front().second;
            for (int d = 0; d < m.departments; ++d)
                std::copy(record.begin() + d * m.departmentWrite, record.begin() + (d + 1) * m.departmentWrite,
                          dpt.begin() + d * m.departmentRead);
            break;
        }
        case kTaxes: {
            if (staged_.empty()) break;
            std::vector<uint8_t>& tax = ImageOf(kTaxes);
            const std::vector<uint8_t>& record = staged_.front().second;
            // The last slot is the register's own "no tax" slot: it is never programmed.
            for (int t = 0; t + 1 < m.taxSlots; ++t)
                std::copy(record.begin() + t * kTaxWriteSlotSize, record.begin() + (t + 1) * kTaxWriteSlotSize,
                          tax.begin() + t * kTaxReadSlotSize);
            break;
        }
        case kMessage:
            // A message job replaces the whole set, so closing one without records removes the old
            // messages.
            messages_.clear();
            for (const auto& [index, record] : staged_) messages_.push_back(Printable(record));
            break;
        case kProgKeys: {
            std::vector<uint8_t>& keys = ImageOf(kProgKeys);
            for (const auto& [index, record] : staged_)
                std::copy(record.begin(), record.end(), keys.begin() + index * record.size());
            break;
        }
        case kFiscalReport: {
            if (staged_.empty()) break;
            const std::vector<uint8_t>& r = staged_.front().second;
            printed = std::string("=== FISCAL MEMORY REPORT ") + (r[0] ? "SUMMARY" : "DETAIL") + " BY " +
                      (r[1] ? "NUMBER" : "DATE") + " " + Printable({r.data() + 2, 6}) + " - " +
                      Printable({r.data() + 8, 6}) + "\n=== END\n";
            break;
        }
        case kPaidInOut: {
            if (staged_.empty()) break;
            const std::vector<uint8_t>& r = staged_.front().second;
            // The 55 bytes are the direction, two texts of 24, the currency flag at 49, the cheque
            // flag at 50 and the value in hundredths at 51 to 54. The value is added as a positive
            // amount in either direction; the direction only selects the place.
            const bool paidOut = r[0] != 0, second = r[49] != 0, check = r[50] != 0;
            const int32_t value = GetI32(r, 51);
            static constexpr int kPlaces[2][2][2][2] = {
                // [paid out][cheque][second currency] = {amount, count}
                {{{kRaCash, kNumRaCash}, {kEuroRaCash, kEuroNumRaCash}},
                 {{kRaCheck, kNumRaCheck}, {kEuroRaCheck, kEuroNumRaCheck}}},
                {{{kPoCash, kNumPoCash}, {kEuroPoCash, kEuroNumPoCash}},
                 {{kPoCheck, kNumPoCheck}, {kEuroPoCheck, kEuroNumPoCheck}}},
            };
            // For money paid out by cheque in the second currency the indexes are 1, 1, 1, giving
            // the amount at 148 and its count at 156. The order of the indexes must match the
            // table above.
            const int* place = kPlaces[paidOut][check][second];
            for (std::vector<uint8_t>* counters : {&daily_, &monthly_}) {
                AddAmount(*counters, place[0], value);
                AddCount(*counters, place[1], 1);
            }
            printed = std::string("=== ") + (paidOut ? "PAID OUT" : "RECEIVED ON ACCOUNT") + " " +
                      Printable({r.data() + 1, 24}) + " " + Printable({r.data() + 25, 24}) + " " + Money(value) +
                      (check ? " CHEQUE" : " CASH") + (second ? " SECOND CURRENCY" : "") + "\n=== END\n";
            break;
        }
        default: {
            // Settings and texts: the record is the register's image.
            if (staged_.empty()) break;
            std::vector<uint8_t>& image = ImageOf(code_);
            const std::vector<uint8_t>& record = staged_.front().second;
            std::copy(record.begin(), record.begin() + std::min(record.size(), image.size()), image.begin());
            break;
        }
    }
    // Drops the applied records so that a second close cannot apply them again.
    staged_.clear();
    return printed;
}

// Lays out one PLU as reads return it, always pluRead bytes long. A PLU that was never programmed
// gives zeros, so records in a range answer keep their positions.
std::vector<uint8_t> TableStore::PluReadRecord(uint16_t number) const {
    const RegisterMeasures m = Measures();
    std::vector<uint8_t> out;
    const auto found = plus_.find(number);
    if (found == plus_.end()) return std::vector<uint8_t>(static_cast<size_t>(model_.pluRead), 0);
    const PluItem& item = found->second;
    // The write record without its number up to the price, then the counters and the stock.
    out.assign(item.record.begin() + 2, item.record.begin() + m.pluNoStock);
    const size_t at = out.size();
    out.resize(at + 12, 0);
    PutDouble(out, static_cast<int>(at), item.amount);
    PutI32(out, static_cast<int>(at + 8), item.sold);
    // The stock sits at the end of the stored record but follows the 12 counter bytes in the
    // answer, so it is appended separately, and only on models that keep stock.
    if (m.stockKept) out.insert(out.end(), item.record.end() - 4, item.record.end());
    Fit(out, static_cast<size_t>(model_.pluRead));
    return out;
}

// Builds the answer for one command. PLU and key reads honour first and count; counters and images
// are returned whole, whatever range was asked for. An answer that ends up empty, such as a range
// past the last PLU, becomes nullopt.
std::optional<std::vector<uint8_t>> TableStore::Read(uint8_t command, uint32_t first, uint32_t count) {
    std::vector<uint8_t> out;
    switch (command) {
        case kPluGroup1Read:
        case kPluStock:
            // Record indexes start at 0 and PLU numbers at 1, so first 0 and count 2 give PLUs 1
            // and 2. The sum is made in 64 bits because first + count could wrap in 32 and end the
            // loop too early. A range running past the capacity is cut short.
            for (uint64_t i = first; i < uint64_t{first} + count && i < model_.pluCapacity; ++i) {
                const std::vector<uint8_t> record = PluReadRecord(static_cast<uint16_t>(i + 1));
                out.insert(out.end(), record.begin(), record.end());
            }
            break;
        case kPluPlain:   // linked-PLU view: the write records without their numbers
            for (uint64_t i = first; i < uint64_t{first} + count && i < model_.pluCapacity; ++i) {
                const auto found = plus_.find(static_cast<uint16_t>(i + 1));
                // An unprogrammed PLU still takes its full place as zeros, or the records after it
                // would shift.
                if (found == plus_.end()) out.resize(out.size() + model_.pluWrite - 2, 0);
                else out.insert(out.end(), found->second.record.begin() + 2, found->second.record.end());
            }
            break;
        case kPluSold: {
            // Counts only PLUs that have sales, so first and count select among those and not by
            // PLU number. With sales on PLUs 5 and 300 alone, the answer holds at most two
            // records.
            uint32_t index = 0;
            for (const auto& [n, item] : plus_) {
                if (item.amount == 0 && item.sold == 0) continue;
                if (index >= first && index < uint64_t{first} + count) {
                    // Because positions here say nothing about the number, each record is preceded
                    // by it, counted from 0 and low byte first: PLU 300 is sent as 299, bytes 2B
                    // 01.
                    out.push_back(static_cast<uint8_t>((n - 1) & 0xFF));
                    out.push_back(static_cast<uint8_t>((n - 1) >> 8));
                    const std::vector<uint8_t> record = PluReadRecord(n);
                    out.insert(out.end(), record.begin(), record.end());
                }
                ++index;
            }
            break;
        }
        case kPluCount: {
            int sold = 0;
            for (const auto& [n, item] : plus_)
                if (item.amount != 0 || item.sold != 0) ++sold;
            sold = std::min(sold, kPluCountLimit);
            // A stated count of 0 or more replaces the real one, after the limit has been applied,
            // so the limit does not hold for it.
            if (soldPlusStated_ >= 0) sold = soldPlusStated_;
            out = {static_cast<uint8_t>(sold & 0xFF), static_cast<uint8_t>(sold >> 8)};
            break;
        }
        case kDaily: out = daily_; break;
        case kMonthly: out = monthly_; break;
        case kGrandTotal: out = grandTotal_; break;
        case kFiscalInfo: {
            out.assign(kFiscalInfoSize, 0);
            out[0] = static_cast<uint8_t>(zCount_ & 0xFF);
            out[1] = static_cast<uint8_t>((zCount_ >> 8) & 0xFF);
            break;
        }
        case kModelBlock:
            out.assign(kModelBlockSize, 0);
            {
                // A stated cashier count of 0 or more is reported in place of the model's. It
                // changes this block only; the size of the cashier table still follows the model's
                // measures.
                const int cashiers = cashiersStated_ >= 0 ? cashiersStated_ : static_cast<int>(model_.cashiers);
                out[36] = static_cast<uint8_t>(cashiers & 0xFF);
                out[37] = static_cast<uint8_t>(cashiers >> 8);
            }
            out[38] = static_cast<uint8_t>(model_.pluCapacity & 0xFF);
            out[39] = static_cast<uint8_t>(model_.pluCapacity >> 8);
            break;
        case kProgKeys: {
            const std::vector<uint8_t>& keys = ImageOf(kProgKeys);
            // The second condition stops at the last whole key in the image, so a range past the
            // end gives fewer keys or none.
            for (uint64_t i = first; i < uint64_t{first} + count && (i + 1) * kProgKeySize <= keys.size(); ++i)
                out.insert(out.end(), keys.begin() + static_cast<long>(i * kProgKeySize),
                           keys.begin() + static_cast<long>((i + 1) * kProgKeySize));
            break;
        }
        default:
            // Checked before ImageOf, which would otherwise add an empty image for each unknown
            // command, and Save would then write it.
            if (ImageSize(command) == 0) return std::nullopt;
            out = ImageOf(command);
            break;
    }
    // A forced size cuts the answer or pads it with 0x55. It comes before the empty check, so it
    // can also produce an answer where the range held nothing.
    if (const auto forced = answerSizes_.find(command); forced != answerSizes_.end())
        out.resize(static_cast<size_t>(forced->second), 0x55);
    if (out.empty()) return std::nullopt;
    return out;
}

void TableStore::AddAmount(std::vector<uint8_t>& record, int at, double amount) {
    PutDouble(record, at, GetDouble(record, at) + amount);
}

void TableStore::AddCount(std::vector<uint8_t>& record, int at, int32_t n) { PutI32(record, at, GetI32(record, at) + n); }

// Adds one closed receipt to every total it touches: its total to the day, the period, the grand
// total and the cashier, then its lines to PLUs, departments and tax slots. Each call counts
// again, so a receipt must be passed once.
void TableStore::CountSale(const StoredReceipt& receipt) {
    const RegisterMeasures m = Measures();
    const double amount = static_cast<double>(receipt.total);
    for (std::vector<uint8_t>* counters : {&daily_, &monthly_}) {
        AddAmount(*counters, kBrutto, amount);
        AddCount(*counters, kNumPurchase, 1);
        AddAmount(*counters, kCash, amount);
        AddCount(*counters, kNumCash, 1);
        AddAmount(*counters, kCashDrawer, amount);
        AddCount(*counters, kNumBill, 1);
    }
    AddAmount(grandTotal_, 0, amount);
    std::vector<uint8_t>& cashiers = ImageOf(kCashiers);
    AddCount(cashiers, kCashierDayNumber, 1);
    AddAmount(cashiers, kCashierDayAmount, amount);
    AddCount(cashiers, kCashierPeriodNumber, 1);
    AddAmount(cashiers, kCashierPeriodAmount, amount);
    std::vector<uint8_t>& dpt = ImageOf(kDepartments);
    // This call may add an image while dpt and cashiers are still held as references, so images_
    // must be a container whose insertions leave references to other entries valid.
    std::vector<uint8_t>& tax = ImageOf(kTaxes);
    const int name = m.departmentWrite - 6;
    for (const StoredItem& line : receipt.items) {
        // Sales and returns of goods and departments count; the other lines sell nothing.
        if (std::find(std::begin(kCountedLines), std::end(kCountedLines), line.lineType) == std::end(kCountedLines))
            continue;
        // The quantity takes its sign from the amount: a line of quantity 1000 with a negative
        // amount counts as -1000, so returns lower the number sold.
        const int32_t number = static_cast<int32_t>(line.amount < 0 ? -line.quantity : line.quantity);
        if (line.plu > 0) {
            const auto found = plus_.find(line.plu);
            // A sale of a PLU that is not in the table adds nothing here and creates no entry; its
            // department and tax slot are still counted below.
            if (found != plus_.end()) {
                found->second.amount += static_cast<double>(line.amount);
                found->second.sold += number;
            }
        }
        if (line.dpt >= 1 && line.dpt <= m.departments) {
            const int base = (line.dpt - 1) * m.departmentRead + name;
            for (int at : {kDptDayNumber, kDptPeriodNumber}) AddAmount(dpt, base + at, number);
            for (int at : {kDptDayAmount, kDptPeriodAmount}) AddAmount(dpt, base + at, static_cast<double>(line.amount));
        }
        if (line.taxIndex >= 1 && line.taxIndex <= m.taxSlots) {
            const int base = (line.taxIndex - 1) * kTaxReadSlotSize;
            const uint16_t rate = static_cast<uint16_t>(tax[base + kTaxRate] | (tax[base + kTaxRate + 1] << 8));
            // The rate is in hundredths of a percent, and 0xFFFF counts as no tax, so net equals
            // the amount.
            const double percent = rate == 0xFFFF ? 0 : rate / 100.0;
            // Line amounts include the tax. At rate 1900 an amount of 11900 is divided by 1.19,
            // giving net 10000 and tax 1900. Only the net is rounded and the tax is the remainder,
            // so the two add up to the amount.
            const double net = std::round(static_cast<double>(line.amount) / (1 + percent / 100));
            for (int at : {kTaxDayAmount, kTaxPeriodAmount}) AddAmount(tax, base + at, static_cast<double>(line.amount));
            for (int at : {kTaxDayNet, kTaxPeriodNet}) AddAmount(tax, base + at, net);
            for (int at : {kTaxDayTax, kTaxPeriodTax}) AddAmount(tax, base + at, static_cast<double>(line.amount) - net);
        }
    }
}

// Also does the clearing: each known PLU named by a record loses its amount and sold count,
// whether or not it is printed. The record's index gives the PLU (index 0 is PLU 1), and a nonzero
// first byte asks for its line.
std::string TableStore::PrintPluReport(uint32_t first, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records) {
    // A PLU clear prints the counters it clears when its records ask for it.
    std::string printed;
    // Stays false until a line is written, so a clear that finds no sales to show returns an empty
    // text and not a bare heading.
    bool print = false;
    for (const auto& [index, record] : records) {
        const uint16_t n = static_cast<uint16_t>(index + 1);
        const auto found = plus_.find(n);
        const bool wanted = !record.empty() && record[0] != 0;
        if (found == plus_.end()) continue;
        if (wanted && (found->second.amount != 0 || found->second.sold != 0)) {
            char line[96];
            // Sold counts are in thousandths: 2500 prints as 2.500.
            std::snprintf(line, sizeof line, "PLU %5u  NUMBER %10.3f  AMOUNT %14s\n", n, found->second.sold / 1000.0,
                          Money(found->second.amount).c_str());
            printed += line;
            print = true;
        }
        found->second.amount = 0;
        found->second.sold = 0;
    }
    (void)first;
    if (!print) return "";
    return "=== PLU REPORT Z  REGISTER " + std::to_string(number_) + "\n" + printed + "=== END\n";
}

std::string TableStore::PrintCounters(const char* title, const std::vector<uint8_t>& c) const {
    char line[96];
    std::string printed = std::string("=== ") + title + " " + std::to_string(zCount_) + "  REGISTER " +
                          std::to_string(number_) + "\n";
    std::snprintf(line, sizeof line, "%-24s %14s\n", "BRUTTO", Money(GetDouble(c, kBrutto)).c_str());
    printed += line;
    std::snprintf(line, sizeof line, "%-24s %14d\n", "PURCHASES", GetI32(c, kNumPurchase));
    printed += line;
    std::snprintf(line, sizeof line, "%-24s %14s\n", "CASH", Money(GetDouble(c, kCash)).c_str());
    printed += line;
    std::snprintf(line, sizeof line, "%-24s %14s\n", "RECEIVED ON ACCOUNT", Money(GetDouble(c, kRaCash)).c_str());
    printed += line;
    std::snprintf(line, sizeof line, "%-24s %14s\n", "PAID OUT", Money(GetDouble(c, kPoCash)).c_str());
    printed += line;
    return printed + "=== END\n";
}

// Adds to what the store already holds: lines replace the matching PLU, image or counter, but
// messages are appended, so loading twice would double them. A missing file leaves the starting
// state, and a line that cannot be read is skipped without stopping the rest.
void TableStore::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "plu") {
            unsigned n = 0;
            std::string hex;
            double amount = 0;
            int32_t sold = 0;
            // Numbers outside 1 to 65535 are dropped because the key has 16 bits: 65537 would
            // otherwise land on PLU 1.
            if (!(fields >> n >> hex >> amount >> sold) || n == 0 || n > 65535) continue;
            auto bytes = FromHex(hex);
            if (!bytes || bytes->size() < 2) continue;
            plus_[static_cast<uint16_t>(n)] = PluItem{std::move(*bytes), amount, sold};
        } else if (kind == "image") {
            unsigned code = 0;
            std::string hex;
            if (!(fields >> code >> hex) || code > 255) continue;
            if (auto bytes = FromHex(hex)) images_[static_cast<uint8_t>(code)] = std::move(*bytes);
        } else if (kind == "daily" || kind == "monthly" || kind == "gt") {
            std::string hex;
            if (!(fields >> hex)) continue;
            auto bytes = FromHex(hex);
            if (!bytes) continue;
            std::vector<uint8_t>& target = kind == "daily" ? daily_ : kind == "monthly" ? monthly_ : grandTotal_;
            // A counter line of another length is cut or padded to the size the store already
            // uses, so the fixed places stay inside the record.
            Fit(*bytes, target.size());
            target = std::move(*bytes);
        } else if (kind == "z") {
            fields >> zCount_;
        } else if (kind == "message") {
            std::string rest;
            std::getline(fields, rest);
            // Removes only the one space Save puts after the word, so spaces at the start of a
            // message survive.
            messages_.push_back(rest.empty() ? rest : rest.substr(1));
        }
    }
}

void TableStore::Save(const std::filesystem::path& file) const {
    std::ostringstream out;
    for (const auto& [n, item] : plus_) out << "plu " << n << ' ' << Hex(item.record) << ' ' << item.amount << ' ' << item.sold << '\n';
    for (const auto& [code, bytes] : images_) out << "image " << static_cast<int>(code) << ' ' << Hex(bytes) << '\n';
    out << "daily " << Hex(daily_) << "\nmonthly " << Hex(monthly_) << "\ngt " << Hex(grandTotal_) << "\nz " << zCount_ << '\n';
    for (const std::string& message : messages_) out << "message " << message << '\n';
    std::filesystem::path temp = file;
    // The text goes to a neighbouring file first and the rename then puts it in place, so a run
    // that stops during the writing leaves the previous state file as it was. The stream must be
    // closed before the rename, which is why it has its own block.
    temp += ".new";
    {
        std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
        stream << out.str();
    }
    std::error_code ignored;
    // The error code form keeps a failed rename from throwing; the earlier file then stays and the
    // caller is not told.
    std::filesystem::rename(temp, file, ignored);
}

std::optional<PluItem> TableStore::Plu(uint16_t number) const {
    const auto found = plus_.find(number);
    if (found == plus_.end()) return std::nullopt;
    return found->second;
}

void TableStore::SetPluCounters(uint16_t number, double amount, int32_t sold) {
    PluItem& item = plus_[number];
    // A PLU that was never programmed gets a zeroed full-length record with its number in front,
    // low byte first. The reads copy from byte 2 of the record, so an item with counters and an
    // empty record would break them.
    if (item.record.empty()) {
        item.record.assign(static_cast<size_t>(model_.pluWrite), 0);
        item.record[0] = static_cast<uint8_t>(number & 0xFF);
        item.record[1] = static_cast<uint8_t>(number >> 8);
    }
    item.amount = amount;
    item.sold = sold;
}

// The const counterpart of ImageOf: it fits a copy to the model's size and adds no entry to
// images_. The three counter records live outside images_ and so are picked out first.
std::vector<uint8_t> TableStore::Image(uint8_t code) const {
    switch (code) {
        case kDaily: return daily_;
        case kMonthly: return monthly_;
        case kGrandTotal: return grandTotal_;
        default: break;
    }
    const auto found = images_.find(code);
    std::vector<uint8_t> image = found == images_.end() ? std::vector<uint8_t>() : found->second;
    Fit(image, static_cast<size_t>(ImageSize(code)));
    return image;
}

void TableStore::SetImage(uint8_t code, std::vector<uint8_t> bytes) {
    switch (code) {
        case kDaily: Fit(bytes, kCounterSize); daily_ = std::move(bytes); return;
        case kMonthly: Fit(bytes, kCounterSize); monthly_ = std::move(bytes); return;
        case kGrandTotal: Fit(bytes, kGrandTotalSize); grandTotal_ = std::move(bytes); return;
        // Stored at the length given; ImageOf and Image fit it when it is next used. The counters
        // above are fitted at once because other methods use them directly.
        default: images_[code] = std::move(bytes); return;
    }
}

}  // namespace emu
