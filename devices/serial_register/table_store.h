#pragma once
// The tables an emulated first-family register keeps and the report counters it counts: the
// PLU memory (by PLU number, with sales counters and stock), the department, tax and cashier
// tables with their counters, the settings records, the service block, the keyboards, the
// message lines, the daily and period counters and the grand totals. Writes are taken record by
// record and become the register's when the job closes; reads answer in the record sizes of
// the model and the mode of the last greeting (register_model.h). Reports the host asks for are
// printed into the journal.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/serial_register/online_receipt.h"
#include "devices/serial_register/register_model.h"

namespace emu {

// One PLU of the register's memory.
struct PluItem {
    std::vector<uint8_t> record;   // the write record, with the stock where the model keeps one
    double amount = 0;             // sales amount in the smallest unit
    int32_t sold = 0;              // sold number, 3 decimals
};

class TableStore {
public:
    TableStore(uint32_t registerNumber, const RegisterModel& model);

    void SetMode(RegisterMode mode) { mode_ = mode; }
    RegisterMode Mode() const { return mode_; }
    const RegisterModel& Model() const { return model_; }
    RegisterMeasures Measures() const { return MeasuresOf(model_, mode_); }

    // Whether the command's writes and reads are this store's.
    static bool TakesWrite(uint8_t code);
    static bool AnswersRead(uint8_t command);

    // A write job opens: the record size is checked (a LinkError, 0 when it fits).
    int32_t OpenWrite(uint8_t code, uint32_t first, uint32_t count, uint16_t recordSize);
    // One record of the open write: '.' taken, 'W' taken with characters it cannot show,
    // '?' refused (the host ends the job there).
    char TakeRecord(uint32_t index, std::span<const uint8_t> record);
    // The job closed: the records taken become the register's. Returns the journal text of a
    // report the job printed ("" for none).
    std::string CloseWrite();
    void AbortWrite() { staged_.clear(); }
    // A read: the answer, or nothing to read.
    std::optional<std::vector<uint8_t>> Read(uint8_t command, uint32_t first, uint32_t count);

    // A closed online receipt: its total and its sale lines go to the counters.
    void CountSale(const StoredReceipt& receipt);

    // State folder file.
    void Load(const std::filesystem::path& file);
    void Save(const std::filesystem::path& file) const;

    // Views and presets for tests (the register's own bytes).
    std::optional<PluItem> Plu(uint16_t number) const;
    void SetPluCounters(uint16_t number, double amount, int32_t sold);
    std::vector<uint8_t> Image(uint8_t code) const;
    void SetImage(uint8_t code, std::vector<uint8_t> bytes);
    std::vector<std::string> Messages() const { return messages_; }
    // Faults: counts the register states about itself whatever it keeps (-1: the real one):
    // the sold-PLU count, the cashier count of the model parameter block.
    // Fault: the register refuses the record of this PLU number in a write ('?').
    void RefusePlu(uint16_t number) { refusedPlu_ = number; }
    void OverstateCounts(int32_t soldPlus, int32_t cashiers) {
        soldPlusStated_ = soldPlus;
        cashiersStated_ = cashiers;
    }
    // Fault: reads of this command answer `size` bytes whatever the register keeps (its record
    // cut, or followed by 0x55 bytes); -1 answers the record as kept.
    void AnswerWithSize(uint8_t command, int size) {
        if (size < 0) answerSizes_.erase(command);
        else answerSizes_[command] = size;
    }
    int ZCount() const { return zCount_; }

    // Commands with a record image of their own (reads answer code + 128).
    static constexpr uint8_t kLogo = 0, kService = 1, kCashierNames = 2, kDepartments = 4, kTaxes = 5, kGrandTotal = 6,
                             kDaily = 7, kMonthly = 8, kFunctionTexts = 9, kPluGroup1 = 10, kCashiers = 11,
                             kPluClear = 12, kDailyClear = 13, kMonthlyClear = 14, kUnits = 16, kCurrency = 17,
                             kReceiptSet = 21, kPluCount = 24, kAddon = 26, kFiscalInfo = 27, kPluPlain = 29,
                             kPluStock = 30, kPluSold = 31, kReceiptSet2 = 37, kMessage = 40, kStockClear = 41,
                             kProgKeys = 46, kHourlyReport = 51, kHourlyPeriodReport = 52, kBasicKeys = 58,
                             kFiscalReport = 66, kPaidInOut = 67, kModelBlock = 127, kPluGroup1Read = 3,
                             kOnlinePluClear = 151;

private:
    int ImageSize(uint8_t code) const;
    std::vector<uint8_t>& ImageOf(uint8_t code);
    void TakePlu(std::span<const uint8_t> record, int size);
    std::vector<uint8_t> PluReadRecord(uint16_t number) const;
    std::string PrintPluReport(uint32_t first, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records);
    std::string PrintCounters(const char* title, const std::vector<uint8_t>& counters) const;
    void AddAmount(std::vector<uint8_t>& record, int at, double amount);
    void AddCount(std::vector<uint8_t>& record, int at, int32_t n);
    void InitServiceBlock();

    uint32_t number_;
    RegisterModel model_;
    RegisterMode mode_ = RegisterMode::Plain;

    std::map<uint16_t, PluItem> plus_;
    std::map<uint8_t, std::vector<uint8_t>> images_;
    std::vector<std::string> messages_;
    std::vector<uint8_t> daily_, monthly_, grandTotal_;
    int zCount_ = 0;
    int32_t soldPlusStated_ = -1, cashiersStated_ = -1;
    uint16_t refusedPlu_ = 0;
    std::map<uint8_t, int> answerSizes_;

    // The write job in progress.
    uint8_t code_ = 0;
    uint32_t first_ = 0;
    uint16_t recordSize_ = 0;
    bool refused_ = false;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> staged_;
};

}  // namespace emu
