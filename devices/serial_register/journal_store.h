#pragma once
// The register's electronic journal and its receipt memory. Every receipt that an online sale
// closes is kept twice: as the lines the register writes into its electronic journal (of the
// model's journal line width) and as the receipt itself, which the register hands out as text
// lines of tab-separated fields (fiscal registers outside Czech) or as a binary record stream
// (the other registers). A clearing command empties the journal or the receipt memory.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace emu {

// One line of a stored receipt.
struct StoredItem {
    int lineType = 0;          // the online line type it came from: 1, 2, 5, 6, 7, 13 or 14
    std::string name;          // register code page
    uint16_t plu = 0;
    int dpt = 0;
    int taxIndex = 0;
    int64_t quantity = 1000;   // thousandths
    int64_t unitPrice = 0;     // smallest currency unit
    int64_t amount = 0;        // smallest currency unit, negative for a refund
};

struct StoredReceipt {
    int number = 0;
    uint32_t registerNumber = 0;
    std::tm time{};            // local time the receipt was closed
    std::vector<StoredItem> items;
    int64_t total = 0;
};

// How the register writes its journal and receipts.
struct JournalFormat {
    int lineWidth = 24;        // bytes of one journal record
    int codeVariant = 1;       // 1 to 3: how the binary receipt carries contract and item codes
    std::string cashier = "Pokladna 1";
    uint32_t fiscalNumber = 88000001;
    const double* taxRates = nullptr;  // 8 rates in per cent, by tax index
};

// Journal record width of a model group and model code (0: the register does not know).
int JournalLineWidth(int group, int modelCode);
// The receipt stream's code variant of a model group.
int ReceiptCodeVariant(int group);

class JournalStore {
public:
    explicit JournalStore(JournalFormat format) : format_(std::move(format)) {}

    void Add(const StoredReceipt& receipt);
    void ClearJournal() { journal_.clear(); }
    void ClearReceipts() { receipts_.clear(); }

    // Electronic journal: its lines, the lines as one text (each ended by LF), and records of
    // the line width (zero-padded; a full-width line has no zero) from index `first`.
    const std::vector<std::string>& JournalLines() const { return journal_; }
    std::string JournalText() const;
    std::vector<uint8_t> JournalRecords(uint32_t first, uint32_t count) const;

    // Receipt memory: the receipts, as text lines of tab-separated fields (each ended by LF)
    // and as the binary record stream (`fiscal`: the head carries the fiscal number).
    const std::vector<StoredReceipt>& Receipts() const { return receipts_; }
    std::string ReceiptText() const;
    std::vector<uint8_t> ReceiptStream(bool fiscal) const;

    // State-folder text (journal: one line each; receipts: readable records) and back.
    std::string SaveJournal() const;
    std::string SaveReceipts() const;
    void LoadJournal(const std::string& text);
    void LoadReceipts(const std::string& text);

    const JournalFormat& Format() const { return format_; }

private:
    std::vector<std::string> RenderJournal(const StoredReceipt& receipt) const;
    double TaxRate(int index) const;

    JournalFormat format_;
    std::vector<std::string> journal_;
    std::vector<StoredReceipt> receipts_;
};

}  // namespace emu
