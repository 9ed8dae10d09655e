#pragma once
// The electronic journal of the emulated register and how it goes out in download blocks.
//
// Plain variant (a session logged in with the plain protocol): the text journal as lines of
// the line width (status value 0), zero-padded; the receipts as binary blocks (start mark 170,
// the block's end, then records of kinds 10 to 110) whose fields are present only where the
// status record says the register stores them. Fiscal variant: text lines ended by a line
// break, receipts as tab-separated keyword lines from HEADER to TRAILER; every block starts
// with its kind (1, or 252 for the last block of a journal) and the 13-character journal id.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace emu::session {

inline constexpr int kStatusValues = 55;
using StatusRecord = std::array<uint8_t, kStatusValues>;

// A plain receipt: its records, each a kind word ("head", "sale", "payment", "tax", "customer",
// "totals", "skip" with kind=70..110, "raw" with hex=..., "block" with end=N to force the
// block's end field) and name=value pairs. Money is in units with up to three decimals.
struct ReceiptRecord {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> values;
};
using Receipt = std::vector<ReceiptRecord>;

// Fiscal records of one journal id: each record a text (a line, or a receipt's lines).
struct FiscalRecord {
    std::string id;     // 13 characters: yyyymmdd and a five-character number
    std::string text;   // with its line breaks
};

// One download block and the number of whole records the blocks up to it hold.
struct JournalBlock {
    std::vector<uint8_t> data;
    uint16_t completeRecords = 0;
};

inline constexpr uint8_t kJournalKindReceipts = 0;
inline constexpr uint8_t kJournalKindText = 1;
inline constexpr uint8_t kBlockKindData = 1;
inline constexpr uint8_t kBlockKindLast = 252;
inline constexpr uint8_t kReceiptStartMark = 170;
inline constexpr size_t kBlockDataBytes = 1024;
inline constexpr size_t kJournalIdSize = 13;

class Journal {
public:
    std::vector<std::string> lines;            // plain text journal
    std::vector<Receipt> receipts;             // plain receipts
    std::vector<FiscalRecord> fiscalLines;     // fiscal text journal, one line a record
    std::vector<FiscalRecord> fiscalReceipts;  // fiscal receipts

    // The blocks of a download of `kind` for the variant.
    std::vector<JournalBlock> Blocks(uint8_t kind, bool fiscal, const StatusRecord& status, int priceDecimals) const;
    void Clear(uint8_t kind);
    bool Empty(uint8_t kind, bool fiscal) const;

    // journal.txt, receipts.txt, fiscal_journal.txt, fiscal_receipts.txt in the folder.
    void Load(const std::filesystem::path& folder);
    void Save(const std::filesystem::path& folder) const;
};

// One plain receipt as its binary block (exposed for tests of the decoder).
std::vector<uint8_t> EncodeReceipt(const Receipt& receipt, const StatusRecord& status, int priceDecimals);
// Parses the fiscal receipt text of a file into records (a receipt ends after TRAILER).
std::vector<std::string> SplitFiscalReceipts(const std::string& text);

}  // namespace emu::session
