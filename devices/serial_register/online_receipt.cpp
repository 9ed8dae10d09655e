/*
 * Builds a receipt from the lines an online sale sends, one Take call per line. Take checks and
 * decodes a line by its type, opens a receipt if none is open, collects the line and, at the end
 * line, fills closedReceipt_ and the printed text. InfoRecord reports the last accepted line with
 * the running count and totals, and TaxRecord splits the collected lines into net and tax. Both
 * still describe a receipt after it has closed, because its lines and totals stay until the next
 * one opens or a cancel clears them.
 */
#include "devices/serial_register/online_receipt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace emu {

namespace {

// Little-endian and signed: four FF bytes give -1. The caller must make sure that four bytes exist
// from `at` on.
int32_t I32(std::span<const uint8_t> b, size_t at) {
    uint32_t v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    return static_cast<int32_t>(v);
}

uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A zero-padded text field; bytes the journal cannot show become '.'.
std::string Text(std::span<const uint8_t> b, size_t at, size_t length) {
    std::string s;
    // Stops at the first zero, at the field's length or at the end of the line, so a field may
    // reach past a short line.
    for (size_t i = at; i < at + length && i < b.size() && b[i] != 0; ++i)
        s.push_back(b[i] < 0x20 || b[i] == 0x7F ? '.' : static_cast<char>(b[i]));
    return s;
}

int64_t Pow10(int n) {
    int64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

// a * b / divisor, half away from zero.
int64_t MulDiv(int64_t a, int64_t b, int64_t divisor) {
    // The product is formed in 128 bits, so two 64-bit factors cannot overflow it.
    __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / divisor, r = p % divisor;
    // The remainder carries the sign of the product, so its size is compared and the quotient
    // moves away from zero: 5 / 2 gives 3 and -5 / 2 gives -3.
    if ((r < 0 ? -r : r) * 2 >= divisor) q += p < 0 ? -1 : 1;
    return static_cast<int64_t>(q);
}

std::string Amount(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                  static_cast<long long>((cents < 0 ? -cents : cents) % 100));
    return text;
}

void PutDouble(std::vector<uint8_t>& out, size_t at, double v) {
    std::memcpy(out.data() + at, &v, sizeof v);  // little-endian hosts only, as the register
}

}  // namespace

// A refused line returns before lastLine_, the totals or the open receipt are touched, so the sale
// can go on with the next line. `printed` is written only by the line that closes a receipt.
uint16_t OnlineReceipt::Take(std::span<const uint8_t> line, int registerNumber, std::string& printed) {
    // Holds only for the call that closes a receipt; the next call clears it, even if its line is
    // refused.
    closed_ = false;
    // At least one byte before the 14-byte tail. This also covers the fixed offsets read below,
    // the highest of which is 9.
    if (line.size() < 14 + 1) return kBadLineType;
    // The length of the variable front part; the type is the last byte of the line.
    const size_t L = line.size() - 14;
    const int type = line[L + 13];
    Taken t;
    t.type = type;
    StoredItem& item = t.item;
    item.lineType = type;
    char text[160];
    switch (type) {
        case 1: case 2: case 6: {
            int32_t price = I32(line, L + 3), number = I32(line, L + 7);
            if (number <= 0) return kBadQuantity;
            if (price < 0) return kBadPrice;
            t.taxIndex = line[L + 2] & 7;
            // Leaves two decimals. With 2 price and 3 quantity decimals the divisor is 1000, so
            // price 1999 and number 1500 give 2998.5, rounded to 2999.
            t.amount = MulDiv(price, number, Pow10(settings_.priceDecimals + settings_.quantityDecimals - 2));
            if (type == 2) t.amount = -t.amount;
            item.name = Text(line, 0, L);
            item.dpt = line[L + 1];
            item.plu = U16(line, L + 11);
            // Brings the number to thousandths whatever the configured decimals are; the price is
            // brought to two decimals in the same way.
            item.quantity = MulDiv(number, 1000, Pow10(settings_.quantityDecimals));
            item.unitPrice = MulDiv(price, 100, Pow10(settings_.priceDecimals));
            std::snprintf(text, sizeof text, "%-8s %-24s %lld x %s  PLU %u  T%d", type == 2 ? "RETURN" : "SALE",
                          Text(line, 0, L).c_str(), static_cast<long long>(number), Amount(price).c_str(),
                          U16(line, L + 11), t.taxIndex);
            break;
        }
        case 5: {
            int32_t price = I32(line, 0);
            if (price < 0) return kBadPrice;
            t.taxIndex = line[5] & 7;
            // No quantity is sent with this type, so the item keeps its default of 1000
            // thousandths, one piece.
            t.amount = price;
            item.name = Text(line, 6, 20);
            item.dpt = line[4];
            item.unitPrice = price;
            std::snprintf(text, sizeof text, "%-8s %-24s DPT %u  T%d", "DEPT", Text(line, 6, 20).c_str(), line[4], t.taxIndex);
            break;
        }
        case 7: {
            int32_t number = I32(line, 5);
            if (number < 0) return kBadPrice;
            t.taxIndex = line[9] & 7;
            // The number is in hundredths: price 250 and number 150 give 375, and the stored
            // quantity is 1500 thousandths.
            t.amount = MulDiv(U16(line, 3), number, 100);
            item.plu = line[0];
            item.dpt = line[2];
            item.quantity = number * 10;  // hundredths
            item.unitPrice = U16(line, 3);
            std::snprintf(text, sizeof text, "%-8s PLU %u x %lld", "PLU", line[0], static_cast<long long>(number));
            break;
        }
        case 13:
            std::snprintf(text, sizeof text, "%-8s PLU %u", "PLU", line[0]);
            item.plu = line[0];
            break;
        case 14: {
            int32_t price = I32(line, 1);
            if (price < 0) return kBadPrice;
            // The sign comes from the first byte, as the price itself may not be negative.
            t.amount = line[0] == 1 ? -static_cast<int64_t>(price) : price;
            item.name = Text(line, 5, L - 1);
            item.plu = line[0];
            item.unitPrice = price;
            std::snprintf(text, sizeof text, "%-8s %-24s", line[0] == 1 ? "RETURNED" : "TO PAY", Text(line, 5, L - 1).c_str());
            break;
        }
        case 11: case 12:
            std::snprintf(text, sizeof text, "%-8s %s", "TEXT", Text(line, 0, 26).c_str());
            break;
        case 8:
            std::snprintf(text, sizeof text, "SUBTOTAL");
            break;
        case 3: case 4: case 9:
            // Ending or cancelling needs an open receipt; the other types open one themselves.
            if (!open_) return kNoReceipt;
            break;
        default:
            return kBadLineType;
    }
    // From here on the line is accepted, and InfoRecord will report it.
    lastLine_.assign(line.begin(), line.end());
    if (type == 4 || type == 9) {   // cancel, or the blank line that clears a receipt
        lastAmount_ = 0;
        Cancel();
        return kAccepted;
    }
    // The previous receipt's lines and totals are dropped only now, when a new one starts.
    if (!open_) {
        open_ = true;
        ++number_;
        count_ = 0;
        total_ = 0;
        lines_.clear();
    }
    // The end line is counted too, but is not added to lines_.
    ++count_;
    lastAmount_ = t.amount;
    if (type != 3) {
        t.text = text;
        total_ += t.amount;
        // The tax index and the signed amount go into the item before it is copied into lines_, as
        // the closed receipt takes its items from there.
        item.taxIndex = t.taxIndex;
        item.amount = t.amount;
        lines_.push_back(t);
        return kAccepted;
    }
    // End of the receipt: print it.
    std::time_t now = settings_.clock ? settings_.clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    closedReceipt_ = StoredReceipt{};
    closedReceipt_.number = number_;
    closedReceipt_.registerNumber = static_cast<uint32_t>(registerNumber);
    closedReceipt_.time = local;
    closedReceipt_.total = total_;
    for (const Taken& l : lines_)
        // Texts, subtotals and bare PLU calls are printed, but sell nothing.
        if (l.type != 8 && l.type != 11 && l.type != 12) closedReceipt_.items.push_back(l.item);
    closed_ = true;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    printed = "=== RECEIPT " + std::to_string(number_) + "  REGISTER " + std::to_string(registerNumber) + "  " + stamp + "\n";
    for (const Taken& l : lines_) {
        std::snprintf(text, sizeof text, "%-56s %12s\n", l.text.c_str(), l.type == 11 || l.type == 12 || l.type == 8 || l.type == 13 ? "" : Amount(l.amount).c_str());
        printed += text;
    }
    std::snprintf(text, sizeof text, "%-56s %12s\n", "TOTAL", Amount(total_).c_str());
    printed += text;
    printed += "=== END\n";
    // Only the open flag falls; lines_, total_ and count_ stay for the records asked for after the
    // end.
    open_ = false;
    return kAccepted;
}

// number_ is kept, so a cancelled receipt uses up its number and the next one gets the following
// number.
void OnlineReceipt::Cancel() {
    open_ = false;
    lines_.clear();
    total_ = 0;
    count_ = 0;
}

std::vector<uint8_t> OnlineReceipt::InfoRecord() const {
    // The record's layout follows the last line's length; before any line was accepted the
    // configured name length stands in.
    const size_t L = lastLine_.size() >= 14 ? lastLine_.size() - 14 : static_cast<size_t>(settings_.nameLength);
    std::vector<uint8_t> out(L + 41, 0);
    out[0] = static_cast<uint8_t>(count_);
    // Copies the line without its last byte, the type, which goes to its own place at L + 14.
    for (size_t i = 0; i + 1 < lastLine_.size() && i < L + 13; ++i) out[1 + i] = lastLine_[i];
    out[L + 14] = lastLine_.empty() ? 0 : lastLine_.back();
    PutDouble(out, L + 15, static_cast<double>(lastAmount_));
    out[L + 23] = static_cast<uint8_t>(number_ & 0xFF);
    out[L + 24] = static_cast<uint8_t>((number_ >> 8) & 0xFF);
    PutDouble(out, L + 25, static_cast<double>(total_));
    // The last double fills bytes L + 33 to L + 40, the end of the L + 41 bytes.
    PutDouble(out, L + 33, static_cast<double>(total_) * settings_.euroRate);
    return out;
}

// Net is rounded line by line, not on the sum: three lines of 3 at 21 per cent give net 2 and tax
// 1 each, so net 6 and tax 3.
std::vector<uint8_t> OnlineReceipt::TaxRecord() const {
    double netto[8] = {}, tax[8] = {};
    double total = 0;
    for (const Taken& l : lines_) {
        if (l.amount == 0) continue;
        double rate = settings_.taxRates[l.taxIndex & 7];
        // The register keeps whole units of the smallest coin: the net is rounded to one.
        double net = std::round(static_cast<double>(l.amount) / (1 + rate / 100));
        netto[l.taxIndex & 7] += net;
        tax[l.taxIndex & 7] += static_cast<double>(l.amount) - net;
        total += static_cast<double>(l.amount);
    }
    std::vector<uint8_t> out(15 * 8, 0);
    size_t at = 0;
    // Appends one 8-byte value and moves on. Each order below writes 14 values after the total,
    // which fills the 15 places.
    auto put = [&](double v) { PutDouble(out, at, v); at += 8; };
    put(total);
    // In this order index 0 is split: its net comes first and its tax last, around the pairs of 1
    // to 6.
    if (settings_.taxOrder == 0) {
        put(netto[0]);
        for (int i = 1; i <= 6; ++i) { put(netto[i]); put(tax[i]); }
        put(tax[0]);
        return out;
    }
    // The other orders keep net and tax together and differ only in where index 0 stands: at the
    // end, or after index 3.
    const int grouped[] = {1, 2, 3, 4, 5, 6, 0};
    const int groupedFiscal[] = {1, 2, 3, 0, 4, 5, 6};
    const int* order = settings_.taxOrder == 2 ? groupedFiscal : grouped;
    for (int k = 0; k < 7; ++k) {
        put(netto[order[k]]);
        put(tax[order[k]]);
    }
    return out;
}

}  // namespace emu
