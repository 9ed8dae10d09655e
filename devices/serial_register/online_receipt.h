#pragma once
// The register's online receipt: lines of a fixed size (name length L + 14 bytes, the line
// type in the last byte) open, fill and close a receipt; each closed receipt is printed into
// the journal. Amounts are kept in the smallest currency unit.
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "devices/serial_register/journal_store.h"

namespace emu {

struct ReceiptSettings {
    int priceDecimals = 2;       // unit prices of sale lines
    int quantityDecimals = 3;    // quantities of sale lines
    double taxRates[8] = {0, 20, 10, 0, 0, 0, 0, 20};  // per tax index, per cent
    double euroRate = 0;         // second-currency units per unit (0: none)
    int nameLength = 18;         // name length of the info record before any line came
    // Order of the tax record: 0 total, net 0, net and tax of indexes 1-6, tax 0 (most models);
    // 1 total, net and tax of 1-3, of 4-6, then of 0 (model groups 11-15); 2 as 1 with index 0
    // before 4-6 (those groups in fiscal mode outside Czech).
    int taxOrder = 0;
    // The register's clock (the time a receipt is closed at); empty: the system's.
    std::function<std::time_t()> clock;
};

// Device statuses the receipt answers with (the host maps them onto its error numbers).
enum ReceiptStatus : uint16_t {
    kAccepted = 0,
    kBadQuantity = 7,
    kBadPrice = 8,
    kNoReceipt = 16,     // closing or clearing while no receipt is open
    kBadLineType = 21,
};

class OnlineReceipt {
public:
    explicit OnlineReceipt(const ReceiptSettings& settings) : settings_(settings) {}

    // Takes one line; the journal text of a receipt that this line closed goes to `printed`,
    // and the receipt itself is then Closed() until the next line.
    uint16_t Take(std::span<const uint8_t> line, int registerNumber, std::string& printed);
    const StoredReceipt* Closed() const { return closed_ ? &closedReceipt_ : nullptr; }
    void Cancel();
    bool IsOpen() const { return open_; }
    int ReceiptNumber() const { return number_; }
    void SetReceiptNumber(int n) { number_ = n; }

    // The register's view of the last line (name length + 41 bytes) and the receipt's taxes.
    std::vector<uint8_t> InfoRecord() const;
    std::vector<uint8_t> TaxRecord() const;

private:
    struct Taken {
        int type = 0;
        int taxIndex = 0;
        int64_t amount = 0;
        std::string text;
        StoredItem item;
    };

    const ReceiptSettings& settings_;
    bool open_ = false;
    int number_ = 0;
    int count_ = 0;
    int64_t total_ = 0;
    std::vector<Taken> lines_;
    std::vector<uint8_t> lastLine_;
    int64_t lastAmount_ = 0;
    bool closed_ = false;
    StoredReceipt closedReceipt_;
};

}  // namespace emu
