// Departments, taxes, units and cashiers (tables read and written as one record), currencies
// and function texts (single records).
#include <cstring>
#include <string>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/records/entry_records.h"
#include "ecr/serial/records/key_records.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

// The link library's byte count, compared after a read job with the size asked for, so that a
// short answer is not taken for a full table.
int32_t ReceivedBytes() { return VarlekQueryValue("ReceivedBytes", 0, 0); }

// The refused index of a host record, named in the error's detail.
void RefuseIndex(CEcrError& state, int32_t error, const char* head, const std::string& text) {
    state.SetErrorDetail(error, std::string(head) + " = '" + text + "'", true);
}

// Geometry of a table kept as one record of entries.
struct EntryTable {
    // Both the number of entries in the record and the highest one-based index that can be
    // delivered.
    int count;
    // Reading and writing use separate entry sizes. UpdateTableImage copies the first writeSize
    // bytes of each entry it read, so writeSize must not exceed readSize and the write layout must
    // match the start of the read layout.
    int readSize;
    int writeSize;
    const char* key;
    void (*encode)(const RecordContext&, Pole&, int);
    // Takes the entry's byte offset in Pole, then its one-based number.
    void (*decode)(const RecordContext&, const Pole&, int, int);
};

// These two wrappers fix DecodeTaxEntry's last argument, so that it fits the decode pointer, which
// has no place for a flag.
void DecodeTaxForRead(const RecordContext& ctx, const Pole& pole, int at, int n) { DecodeTaxEntry(ctx, pole, at, n, false); }
void DecodeTaxForUpdate(const RecordContext& ctx, const Pole& pole, int at, int n) { DecodeTaxEntry(ctx, pole, at, n, true); }

// Any id other than departments or taxes gets the units geometry, so callers must sort out other
// tables first, as FinishTableImage does for the basic keys. Only the tax decoder depends on
// forUpdate.
EntryTable EntryTableOf(int32_t table, const RecordContext& ctx, bool forUpdate) {
    switch (table) {
        case kTableDpt:
            return {DptCount(ctx.Group()), DptReadSize(ctx.row), DptWriteSize(ctx.row), "DPT_id", EncodeDptEntry,
                    DecodeDptEntry};
        case kTableTax:
            return {TaxSlotCount(ctx), kTaxReadSlot, kTaxWriteSlot, "TAX_id", EncodeTaxEntry,
                    forUpdate ? DecodeTaxForUpdate : DecodeTaxForRead};
        default:
            return {kUnitCount, kUnitNameSize, kUnitNameSize, "Unit_id", EncodeUnitEntry, DecodeUnitEntry};
    }
}

}  // namespace

// ---- reading ---------------------------------------------------------------------------------

void RecordTables::DeliverEntry(int count, int size, void (*decode)(const RecordContext&, const Pole&, int, int)) {
    // The current number of the index ranges picks the entry: 3 decodes at offset 2 * size. A
    // number outside 1 to count ends the receive without touching the record.
    const uint32_t n = driver_.ranges_.GetCurrent();
    if (n < 1 || n > static_cast<uint32_t>(count)) {
        driver_.finished_ = true;
        return;
    }
    decode(Context(), driver_.pole_, static_cast<int>(n - 1) * size, static_cast<int>(n));
    // Set together with the last entry, so no further call is needed to find the end.
    driver_.finished_ = n >= static_cast<uint32_t>(count);
}

// Each call reads the table as one record of count * readSize bytes and hands out a single entry
// from it.
void RecordTables::ReceiveEntryTable() {
    const RecordContext ctx = Context();
    const EntryTable t = EntryTableOf(driver_.Table(), ctx, false);
    driver_.ClearRangesIfAny();
    driver_.ReadRecords(1, t.count * t.readSize);
    DeliverEntry(t.count, t.readSize, t.decode);
}

void RecordTables::ReceiveDpt() { ReceiveEntryTable(); }
void RecordTables::ReceiveTax() { ReceiveEntryTable(); }
void RecordTables::ReceiveUnits() { ReceiveEntryTable(); }

uint32_t RecordTables::BoundedCashierCount(int recordSize) {
    // The count may come from the register: it must fit the record buffer it is read into.
    const uint64_t count = CashierCount();
    // The product is compared in 64 bits, so a large count cannot wrap around and pass; the
    // narrowing cast below is reached only by a count whose records fit Pole.
    if (count * static_cast<uint64_t>(recordSize) > static_cast<uint64_t>(Pole::kSize))
        throw CVexaIOExcept(kAtData, kErrWrongData, "Cashiers = " + std::to_string(count), 0);
    return static_cast<uint32_t>(count);
}

void RecordTables::ReceiveCashier() {
    driver_.ClearRangesIfAny();
    const int size = CashierReadSize(Context());
    const uint32_t count = BoundedCashierCount(size);
    // Unlike the entry tables, cashiers are read as count records of one cashier each, so the size
    // is passed per record.
    driver_.ReadRecords(static_cast<int32_t>(count), size);
    DeliverEntry(static_cast<int>(count), size,
                 [](const RecordContext& ctx, const Pole& pole, int at, int) { DecodeCashier(ctx, pole, at); });
}

void RecordTables::ReceiveCurrency() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    driver_.ReadRecords(1, CurrencySize(ctx));
    DecodeCurrency(ctx, driver_.pole_);
}

void RecordTables::ReceiveFuncText() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    driver_.ReadRecords(1, FuncTextRecordSize(ctx));
    DecodeFuncText(ctx, driver_.pole_);
}

// ---- writing ---------------------------------------------------------------------------------

void RecordTables::SendDpt() {
    const RecordContext ctx = Context();
    const std::string text = ctx.Value("DPT_id");
    // Ids are one-based and slots zero-based: DPT_id 3 gives k = 2 and lands at 2 * DptWriteSize.
    // Id 0 gives -1 and is refused.
    const int32_t k = ToInt(text) - 1;
    if (k < 0 || k >= DptCount(ctx.Group())) return RefuseIndex(error_, kErrInvalidIndex, "DPT_id", text);
    EncodeDptEntry(ctx, driver_.pole_, k * DptWriteSize(ctx.row));
    // Tells FinishTableImage that Pole holds something to write. A refused department returns
    // before this, so entries placed earlier stay pending.
    writeImagePending_ = true;
}

void RecordTables::SendTax() {
    const RecordContext ctx = Context();
    const std::string text = ctx.Value("TAX_id");
    const int32_t k = ToInt(text) - 1;
    // Too low and too high ids are reported as different errors. If TaxSlotCount were 8, ids 1 to
    // 7 would pass and id 8, with k = 7, would be refused as one record too many.
    if (k < 0) return RefuseIndex(error_, kErrInvalidIndex, "TAX_id", text);
    // The last slot is the register's own no-tax slot.
    if (k >= TaxSlotCount(ctx) - 1) return RefuseIndex(error_, kErrTooManyRecords, "TAX_id", text);
    EncodeTaxEntry(ctx, driver_.pole_, k * kTaxWriteSlot);
    writeImagePending_ = true;
}

void RecordTables::SendUnits() {
    const RecordContext ctx = Context();
    const std::string text = ctx.Value("Unit_id");
    const int32_t k = ToInt(text) - 1;
    if (k < 0 || k >= kUnitCount) return RefuseIndex(error_, kErrInvalidIndex, "Unit_id", text);
    EncodeUnitEntry(ctx, driver_.pole_, k * kUnitNameSize);
    writeImagePending_ = true;
}

// Cashiers are placed in the order they arrive; no id is read from the record. recordCounter_
// counts bytes here, not records: after two names it is 2 * kCashierNameSize, which is the third
// name's offset, and dividing by the name size gives the number shown in the error.
void RecordTables::SendCashier() {
    const uint32_t count = BoundedCashierCount(kCashierNameSize);
    if (recordCounter_ >= static_cast<int32_t>(count) * kCashierNameSize) {
        error_.SetErrorDetail(kErrInvalidIndex, "Cashier_id = '" + std::to_string(recordCounter_ / kCashierNameSize + 1) + "'",
                                true);
        return;
    }
    driver_.pole_.PutTextRange(recordCounter_, recordCounter_ + kCashierNameSize - 1,
                               record_.GetValueByNameForDevice("Name", true));
    recordCounter_ += kCashierNameSize;
}

// Writes its record at once instead of collecting an image. A record whose Base is anything but
// "0" is refused before any job runs.
void RecordTables::SendCurrency() {
    const RecordContext ctx = Context();
    if (ctx.Value("Base") != "0") {
        error_.SetError(kErrBadInput);
        driver_.writePending_ = false;
        return;
    }
    const int size = CurrencySize(ctx);
    Pole& pole = driver_.pole_;
    if (ctx.FiscalOtherLanguage() && CurrencyNeedsCurrentRecord(ctx)) {
        // The fields the host leaves out keep the register's values.
        pole.Clear();
        driver_.RunJob(0, 1, pole.Data(), size, false);
        // A short answer would leave zeros from the Clear above in fields the host did not send,
        // and they would then be written as values.
        if (ReceivedBytes() != size)
            throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(ReceivedBytes()), 0);
    }
    EncodeCurrency(ctx, pole);
    driver_.WriteRecords(1, size);
}

void RecordTables::SendFuncText() {
    const RecordContext ctx = Context();
    EncodeFuncText(ctx, driver_.pole_);
    driver_.WriteRecords(1, FuncTextRecordSize(ctx));
}

void RecordTables::FinishTableImage() {
    // Nothing placed (every record refused): the register's table is left as it is.
    if (!writeImagePending_) {
        driver_.writePending_ = false;
        return;
    }
    // Cleared before the job runs, so an exception from the write does not leave an old image
    // marked as pending for a later exchange.
    writeImagePending_ = false;
    const RecordContext ctx = Context();
    const int32_t table = driver_.Table();
    int size = 0;
    // The basic keys have no EntryTable row; without this branch they would be written with the
    // units size.
    if (table == kTableBasicKeys) size = kBasicKeysSize;
    else {
        const EntryTable t = EntryTableOf(table, ctx, false);
        size = t.count * t.writeSize;
    }
    driver_.WriteRecords(1, size);
}

void RecordTables::FinishCashier() {
    if (recordCounter_ == 0) {
        driver_.writePending_ = false;
        return;
    }
    // The job covers the register's full cashier count, however many names the host sent.
    const uint32_t count = BoundedCashierCount(kCashierNameSize);
    driver_.WriteRecords(static_cast<int32_t>(count), kCashierNameSize);
}

// ---- update ----------------------------------------------------------------------------------

void RecordTables::UpdateTableImage() {
    const int32_t table = driver_.Table();
    RecordContext ctx = Context();
    const EntryTable t = EntryTableOf(table, ctx, true);
    const std::string text = record_.GetValueByName(t.key, false);
    const int32_t k = ToInt(text) - 1;
    // Both index checks come before the first job, so a refused id costs no exchange. In the tax
    // table the last slot passes this check and is caught by the next one.
    if (k < 0 || k >= t.count) return RefuseIndex(error_, kErrInvalidIndex, t.key, text);
    if (table == kTableTax && k >= t.count - 1) return RefuseIndex(error_, kErrTooManyRecords, t.key, text);

    // The whole table is read, the keyed entry takes the host's values, and the table goes
    // back with every other entry as the register had it.
    updating_ = true;
    // Resets updating_ on each way out of the method, including exceptions thrown by the jobs.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating_};
    Pole& pole = driver_.pole_;
    pole.Clear();
    const int readBytes = t.count * t.readSize;
    driver_.RunJob(0, 1, pole.Data(), readBytes, false);
    // The entries that are not updated go back from this read, so an incomplete one must stop
    // here, or the register would lose them.
    if (ReceivedBytes() != readBytes)
        throw CVexaIOExcept(kAtJob, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(ReceivedBytes()) + " / " + std::to_string(readBytes), 0);
    // Holds the table in the write layout: entry e moves from e * readSize to e * writeSize. Pole
    // keeps the read layout until the keyed entry is decoded.
    std::vector<uint8_t> image(static_cast<size_t>(t.count * t.writeSize));
    for (int e = 0; e < t.count; ++e)
        std::memcpy(image.data() + e * t.writeSize, pole.Data() + e * t.readSize, static_cast<size_t>(t.writeSize));

    // The order matters: the host's values are saved, the register's entry is decoded into the
    // record, and ApplySaved lays the host's values over it. Decoding later would overwrite what
    // the host sent.
    CSavedRecord saved(record_);
    record_.SetAutoAdd(true);
    ctx.updating = true;
    t.decode(ctx, pole, k * t.readSize, k + 1);
    record_.SetAutoAdd(false);
    record_.ApplySaved();

    pole.Clear();
    std::memcpy(pole.Data(), image.data(), image.size());
    // From here Pole is in the write layout, so the offset uses writeSize where the decode above
    // used readSize.
    t.encode(ctx, pole, k * t.writeSize);
    driver_.WriteRecords(1, static_cast<int>(image.size()));
    saved.Restore();
    record_.RemoveAllData();
}

void RecordTables::UpdateCashier() {
    RecordContext ctx = Context();
    const int size = CashierReadSize(ctx);
    const uint32_t count = BoundedCashierCount(size);
    // Taken before the register's cashier is decoded into the same record, which would replace the
    // name searched for.
    const std::string key = record_.GetValueByName("Name", false);
    updating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating_};

    Pole& pole = driver_.pole_;
    pole.Clear();
    driver_.RunJob(0, static_cast<int32_t>(count), pole.Data(), static_cast<int32_t>(count) * size, false);
    if (ReceivedBytes() != static_cast<int32_t>(count) * size)
        throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(ReceivedBytes()), 0);
    // The cashier is found by its name; the others are written back as the register has them.
    const std::string deviceKey = ToDeviceCharset(key, ctx.config);
    int found = -1;
    // Only names are written back, so this image has kCashierNameSize bytes per cashier, taken
    // from the start of each longer or equal read record.
    std::vector<uint8_t> names(count * kCashierNameSize);
    for (uint32_t c = 0; c < count; ++c) {
        std::memcpy(names.data() + c * kCashierNameSize, pole.Data() + c * size, kCashierNameSize);
        // The first match wins when names repeat. The host's name is compared in the register's
        // character set and cut to the stored length, so a longer name still finds its cashier.
        if (found < 0 && pole.GetText(static_cast<int>(c) * size, static_cast<int>(c) * size + kCashierNameSize - 1) ==
                             deviceKey.substr(0, kCashierNameSize))
            found = static_cast<int>(c);
    }
    // Returns before any write, so an unknown name leaves the register's cashiers unchanged.
    if (found < 0) return RefuseIndex(error_, kErrInvalidIndex, "Name", key);

    CSavedRecord saved(record_);
    record_.SetAutoAdd(true);
    ctx.updating = true;
    // Pole still holds the records as read, hence the offset in read sizes; the write offset below
    // counts in kCashierNameSize.
    DecodeCashier(ctx, pole, found * size);
    record_.SetAutoAdd(false);
    record_.ApplySaved();
    pole.Clear();
    std::memcpy(pole.Data(), names.data(), names.size());
    pole.PutTextRange(found * kCashierNameSize, found * kCashierNameSize + kCashierNameSize - 1,
                      record_.GetValueByNameForDevice("Name", true));
    driver_.WriteRecords(static_cast<int32_t>(count), kCashierNameSize);
    saved.Restore();
    record_.RemoveAllData();
}

}  // namespace ecr
