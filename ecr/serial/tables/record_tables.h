#pragma once
// The serial driver's table writers and readers: every table whose records the driver encodes
// and decodes itself (goods, departments, taxes, units, cashiers, currencies, function texts,
// settings, the service block and its device windows, keyboards, messages, counts, report
// counters and reports). One row per table in its dispatch table says what a receive, a send,
// the close of a send and an update do; the codecs live in ecr/serial/records/.
//
// It works through its driver (RunJob, Pole, the index ranges and the flags of the exchange),
// whose friend it is.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ecr/serial/records/plu_records.h"
#include "ecr/serial/records/record_context.h"

namespace ecr {

class CEcrError;
class CEcrRecord;
class CSerialDriver;
class Pole;
struct RecordTableRow;

class RecordTables {
public:
    explicit RecordTables(CSerialDriver& driver);

    // Whether the table is served here; the driver's dispatch asks first.
    static bool Serves(int32_t table);
    // The steps of the exchange for a served table (the driver's entry points catch what
    // they throw, as for its own tables).
    void Receive(int32_t table);
    void Send(int32_t table);
    void FinishWrite(int32_t table);
    void Update(int32_t table);
    // A new exchange (ECR_Clear).
    void Reset();

    // Whether the PLU records a send has buffered carry the stock; none while none is buffered.
    std::optional<bool> PendingPluWithStock() const;

    // The description of a refused PLU record of a write job (the job engine's failed-record
    // text): "PLU_ID = n; Name = '...'" and the line.
    std::string DescribeFailedPlu(int32_t first, int32_t count);

private:
    // The dispatch table: one row per table.
    static std::span<const RecordTableRow> Rows();
    RecordContext Context();
    // The PLU and cashier counts in force (the driver's: the type row's, or the register's).
    uint32_t PluCapacity();
    uint32_t CashierCount();
    const RecordTableRow* RowOf(int32_t table) const;
    bool FiscalOtherLanguage() const;

    // ---- PLU and linked PLU ----
    void ReceivePlu();
    void ReceiveLplu();
    void SendPlu();
    void SendLplu();
    void FinishPlu();
    void UpdatePlu();
    void PrepareFullRange();
    void SizeWide();
    bool IsPluPrefillWanted() const;
    void PrefillBlankRecords(const PluShape& shape);
    void EncodePlu();
    void ReadPluRange(int recordSize);
    void ReadPlu(bool lookup);
    const PluShape& Shape();
    // Sizes the sold-PLU receive from the PLU_COUNT record in the record buffer: Wide, the
    // index range and the job's record total. A count of 0 ends the receive (no data); a count
    // beyond the PLU memory is refused with error 240 before anything is sized from it.
    void TakePluCount();
    void ReceivePluCount();

    // ---- departments, taxes, units, cashiers, currencies, function texts ----
    void ReceiveDpt();
    void ReceiveTax();
    void ReceiveUnits();
    void ReceiveCashier();
    void ReceiveCurrency();
    void ReceiveFuncText();
    void SendDpt();
    void SendTax();
    void SendUnits();
    void SendCashier();
    void SendCurrency();
    void SendFuncText();
    void FinishTableImage();
    void FinishCashier();
    void UpdateTableImage();
    void UpdateCashier();
    void ReceiveEntryTable();
    // The entry n (the range's current index, from 1) of a table read as one record; the
    // finished flag at the last.
    void DeliverEntry(int count, int size, void (*decode)(const RecordContext&, const Pole&, int, int));
    // The cashier count in force, refused (error 240) when that many records of `recordSize`
    // bytes would not fit the record buffer.
    uint32_t BoundedCashierCount(int recordSize);

    // ---- settings ----
    void ReceiveReceiptSet();
    void SendReceiptSet();
    void ReceiveAddon();
    void SendAddon();
    void FinishAddon();
    void ReceiveDateTime();
    void SendDateTime();
    void ReceiveRound();
    void SendRound();
    void ReceivePrint();
    void SendPrint();
    void ReceiveLogo();
    void SendLogo();
    void SendAsUpdate();

    // ---- the service block and its device windows ----
    void ReadServiceBlock();
    void WriteServiceBlock();
    void ReceiveService();
    void SendService();
    void ReceiveDevice();
    void SendDevice();

    // ---- keyboards, messages, counts ----
    void ReceiveProgKeys();
    void SendProgKeys();
    void FinishProgKeys();
    void UpdateProgKeys();
    void ReceiveBasicKeys();
    void SendBasicKeys();
    void SendMsg();
    int ProgKeyCount();
    void LoadProgKeyImage();
    bool progKeysLoaded_ = false;   // the keyboard image of this send is in Wide

    // ---- report counters and reports ----
    void ReceiveReport();
    void ReceiveGt();
    void ReceiveFiscalInfo();
    void SendReports();
    void SendPrintFmReport();
    void SendMakeRaPo();

    // One read job of one record of `size` bytes under `table`, into `buffer` (the current
    // table is put back afterwards); a record of another size is refused.
    void ReadOne(int32_t table, uint8_t* buffer, int size);
    void WriteOne(int32_t table, const uint8_t* buffer, int size);

    CSerialDriver& driver_;
    // The driver's record (the frame's).
    CEcrRecord& record_;
    // The driver's error state (the frame's).
    CEcrError& error_;

    // The exchange.
    int32_t jobRecordTotal_ = -1;   // records of the running receive; -1 before its first step
    int32_t recordCounter_ = 0;     // records taken or delivered in this exchange
    bool updating_ = false;
    int pluRecordLength_ = 0;       // length of the PLU records of this send (0: none yet)
    std::optional<PluShape> shape_;
    bool writeImagePending_ = false;  // a table image waits for the close

    // The service block as last read from the register.
    std::array<uint8_t, 100> serviceBlock_{};
    int serviceBlockSize_ = 0;

    // Discounts and add-ons of this exchange, by kind (0, 1 percent; 2, 3 amount).
    std::array<bool, 4> addonSent_{};
    std::array<uint32_t, 4> addonValue_{};
    std::array<uint32_t, 4> addonLimit_{};
};

}  // namespace ecr
