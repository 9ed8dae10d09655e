// The dispatch of the tables the serial driver encodes itself: one row per table.
#include "ecr/serial/tables/record_tables.h"

#include <cstring>
#include <iterator>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

// What each step of the exchange does for a table. A null receive or send is a table served
// in one direction only (the capability letters keep the other from reaching here; if it does,
// it is error 999 written to the log). A null finish: nothing waits for the close. A null
// update: the update is refused with error 999.
struct RecordTableRow {
    int32_t table;
    void (RecordTables::*receive)();
    void (RecordTables::*send)();
    void (RecordTables::*finish)();
    void (RecordTables::*update)();
};

// clang-format off
std::span<const RecordTableRow> RecordTables::Rows() {
    using T = RecordTables;
    // The table is static, so the span handed out stays valid after the return. It sits inside a
    // member function because the handlers it points to are private. PLU and LPLU share their
    // close and update; UpdatePlu goes back through the driver's own Receive and Send, and so
    // works for the table it was called for.
    static constexpr RecordTableRow kRows[] = {
    // table               receive                  send                   finish                   update
    {kTablePlu,            &T::ReceivePlu,          &T::SendPlu,           &T::FinishPlu,           &T::UpdatePlu},
    {kTableLplu,           &T::ReceiveLplu,         &T::SendLplu,          &T::FinishPlu,           &T::UpdatePlu},
    {kTablePluCount,       &T::ReceivePluCount,     nullptr,               nullptr,                 nullptr},
    {kTableDpt,            &T::ReceiveDpt,          &T::SendDpt,           &T::FinishTableImage,    &T::UpdateTableImage},
    {kTableTax,            &T::ReceiveTax,          &T::SendTax,           &T::FinishTableImage,    &T::UpdateTableImage},
    {kTableUnits,          &T::ReceiveUnits,        &T::SendUnits,         &T::FinishTableImage,    &T::UpdateTableImage},
    {kTableCashier,        &T::ReceiveCashier,      &T::SendCashier,       &T::FinishCashier,       &T::UpdateCashier},
    {kTableCurrency,       &T::ReceiveCurrency,     &T::SendCurrency,      nullptr,                 nullptr},
    {kTableFunctext,       &T::ReceiveFuncText,     &T::SendFuncText,      nullptr,                 nullptr},
    {kTableReceiptSet,     &T::ReceiveReceiptSet,   &T::SendReceiptSet,    nullptr,                 &T::SendAsUpdate},
    {kTableAddon,          &T::ReceiveAddon,        &T::SendAddon,         &T::FinishAddon,         &T::SendAsUpdate},
    {kTableDtime,          &T::ReceiveDateTime,     &T::SendDateTime,      nullptr,                 &T::SendAsUpdate},
    {kTableRound,          &T::ReceiveRound,        &T::SendRound,         nullptr,                 &T::SendAsUpdate},
    {kTablePrint,          &T::ReceivePrint,        &T::SendPrint,         nullptr,                 &T::SendAsUpdate},
    {kTableLogo,           &T::ReceiveLogo,         &T::SendLogo,          nullptr,                 &T::SendAsUpdate},
    {kTableService,        &T::ReceiveService,      &T::SendService,       nullptr,                 &T::SendAsUpdate},
    {kTableCompc,          &T::ReceiveDevice,       &T::SendDevice,        nullptr,                 &T::SendAsUpdate},
    {kTableComsc,          &T::ReceiveDevice,       &T::SendDevice,        nullptr,                 &T::SendAsUpdate},
    {kTableScales,         &T::ReceiveDevice,       &T::SendDevice,        nullptr,                 nullptr},
    {kTableCredit,         &T::ReceiveDevice,       &T::SendDevice,        nullptr,                 nullptr},
    {kTableScales2,        &T::ReceiveDevice,       &T::SendDevice,        nullptr,                 nullptr},
    {kTableProgKeys,       &T::ReceiveProgKeys,     &T::SendProgKeys,      &T::FinishProgKeys,      &T::UpdateProgKeys},
    {kTableBasicKeys,      &T::ReceiveBasicKeys,    &T::SendBasicKeys,     &T::FinishTableImage,    nullptr},
    {kTableMsg,            nullptr,                 &T::SendMsg,           nullptr,                 nullptr},
    {kTableDaily,          &T::ReceiveReport,       nullptr,               nullptr,                 nullptr},
    {kTableMonthly,        &T::ReceiveReport,       nullptr,               nullptr,                 nullptr},
    {kTableGt,             &T::ReceiveGt,           nullptr,               nullptr,                 nullptr},
    {kTableFiscInfo,       &T::ReceiveFiscalInfo,   nullptr,               nullptr,                 nullptr},
    {kTableReports,        nullptr,                 &T::SendReports,       nullptr,                 nullptr},
    {kTablePrintFmReport,  nullptr,                 &T::SendPrintFmReport, nullptr,                 nullptr},
    {kTableMakeRaPo,       nullptr,                 &T::SendMakeRaPo,      nullptr,                 nullptr},
    };
    return kRows;
}
// clang-format on

RecordTables::RecordTables(CSerialDriver& driver) : driver_(driver), record_(driver.record_), error_(driver.error_) {}

// True also for a table that works in one direction only; the missing direction is refused later
// by the step itself.
bool RecordTables::Serves(int32_t table) {
    for (const RecordTableRow& row : Rows())
        if (row.table == table) return true;
    return false;
}

// Returns null for a table without a row, and each step below handles that the same way as a null
// handler. The pointer refers to the static table and may be kept.
const RecordTableRow* RecordTables::RowOf(int32_t table) const {
    for (const RecordTableRow& row : Rows())
        if (row.table == table) return &row;
    return nullptr;
}

// Looks up the row and calls its handler on this object. Exceptions from the handler, such as the
// one for no data, pass through to the driver.
void RecordTables::Receive(int32_t table) {
    const RecordTableRow* row = RowOf(table);
    if (!row || !row->receive) {
        // A refused receive must also end the exchange: the ranges are dropped and the finished
        // flag is set, so no further record is expected.
        driver_.ClearRangesIfAny();
        driver_.finished_ = true;
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    (this->*row->receive)();
}

void RecordTables::Send(int32_t table) {
    const RecordTableRow* row = RowOf(table);
    if (!row || !row->send) {
        // Nothing was encoded, so the pending mark is cleared; otherwise the close would still
        // treat this send as unfinished.
        driver_.writePending_ = false;
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    (this->*row->send)();
}

void RecordTables::FinishWrite(int32_t table) {
    const RecordTableRow* row = RowOf(table);
    // A table without a row and a row without a close handler both fall through to clearing the
    // mark. A close handler has to deal with the mark itself, as FinishPlu does when nothing was
    // buffered.
    if (row && row->finish) {
        (this->*row->finish)();
        return;
    }
    // The table's writer sent what it had at once: nothing waits for the close.
    driver_.writePending_ = false;
}

void RecordTables::Update(int32_t table) {
    const RecordTableRow* row = RowOf(table);
    // A refused update only writes the error; the ranges and the flags of the exchange stay as
    // they were.
    if (!row || !row->update) {
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    (this->*row->update)();
}

// Puts the state that steers an exchange back to its start. The bytes of serviceBlock_ and the
// figures in addonValue_ and addonLimit_ are not wiped; only the size and the sent marks that go
// with them are cleared.
void RecordTables::Reset() {
    // The start value is -1 and not 0: ReceivePlu and ReceiveLplu take a negative total as the
    // sign that their ranges are not prepared yet.
    jobRecordTotal_ = -1;
    recordCounter_ = 0;
    updating_ = false;
    // With length 0 the first PLU record of the next send sets the length that the later ones must
    // match.
    pluRecordLength_ = 0;
    // The layout depends on the type row and the language mode, so it is chosen afresh for the
    // next exchange.
    shape_.reset();
    writeImagePending_ = false;
    progKeysLoaded_ = false;
    serviceBlockSize_ = 0;
    addonSent_.fill(false);
}

// Builds a fresh context for each record, carrying the update flag as it stands now. ReadPlu and
// EncodePlu add the PLU capacity themselves before they pass it to the codec.
RecordContext RecordTables::Context() {
    // The counts are filled by the tables that need them: asking may cost a job.
    RecordContext ctx{record_, driver_.config_, driver_.Row()};
    ctx.updating = updating_;
    return ctx;
}

bool RecordTables::FiscalOtherLanguage() const { return driver_.FiscalOtherLanguage(); }

uint32_t RecordTables::PluCapacity() { return driver_.GetPluCapacity(); }

uint32_t RecordTables::CashierCount() { return driver_.GetCashierCount(); }

// Borrows the driver's current table for one job, so a handler can read another table's record in
// the middle of its own exchange. The buffer must hold at least `size` bytes.
void RecordTables::ReadOne(int32_t table, uint8_t* buffer, int size) {
    const int32_t previous = driver_.Table();
    driver_.SetTable(table);
    // The caller's table is put back before the exception goes on; otherwise the rest of the
    // exchange would run under the borrowed one.
    try {
        driver_.RunJob(0, 1, buffer, size, false);
    } catch (...) {
        driver_.SetTable(previous);
        throw;
    }
    // Put back before the size check, so a refusal for a wrong size also leaves the caller's table
    // current.
    driver_.SetTable(previous);
    const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
    // Both a short and a long answer are refused: asking for 100 bytes and receiving 98 throws,
    // with both figures in the text.
    if (received != size)
        throw CVexaIOExcept(kAtJob, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(size), 0);
}

// The counterpart of ReadOne: the same borrowing and restoring of the table around one job of one
// record. There is no received size to compare after a write.
void RecordTables::WriteOne(int32_t table, const uint8_t* buffer, int size) {
    const int32_t previous = driver_.Table();
    driver_.SetTable(table);
    try {
        // RunJob takes one buffer type for both directions, hence the cast. The final true makes
        // the job a write.
        driver_.RunJob(0, 1, const_cast<uint8_t*>(buffer), size, true);
    } catch (...) {
        driver_.SetTable(previous);
        throw;
    }
    driver_.SetTable(previous);
}

}  // namespace ecr
