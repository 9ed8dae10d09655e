// The goods table PLU and its link view LPLU: a send builds the whole run of records in Wide
// and the close sends it in one job; a receive reads a range of records into Wide and hands
// out one record per ECR_Receive.
#include <cstring>
#include <string>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

// The sold-PLU read puts the PLU number less 1 before every record.
constexpr int kSoldIndexSize = 2;

// The byte count the links library reports for the job just run. ReadPluRange compares it with the
// size it asked for.
int32_t ReceivedBytes() { return VarlekQueryValue("ReceivedBytes", 0, 0); }

}  // namespace

// Chosen on first use from the type row and the language mode, then kept until Reset. Every record
// of one exchange is therefore coded in the same layout. A model with no layout throws instead of
// returning a default.
const PluShape& RecordTables::Shape() {
    if (!shape_) {
        shape_ = ChoosePluShape(driver_.Row(), FiscalOtherLanguage());
        if (!shape_) throw CVexaDataExcept(kAtData, kErrPluNotSendable, 2);
    }
    return *shape_;
}

// Off during an update: the update writes the one keyed record, and a prefill would turn it into a
// write of the whole PLU memory.
bool RecordTables::IsPluPrefillWanted() const { return driver_.config_.ClearBefore() && !updating_; }

// A range set by the host is kept; the full run 1 to capacity is added only when there is none.
// Setting the total also marks the first step of the receive as done, because it is no longer
// negative.
void RecordTables::PrepareFullRange() {
    const uint32_t capacity = PluCapacity();
    jobRecordTotal_ = static_cast<int32_t>(capacity);
    if (driver_.ranges_.GetCount() == 0) driver_.ranges_.AddRange(1, capacity);
}

// Room for every PLU in the read layout. The product is formed in 64 bits: with 40-byte records
// and 1000 PLUs it gives 40000 bytes.
void RecordTables::SizeWide() {
    const uint64_t size = static_cast<uint64_t>(driver_.Row().pluRead) * PluCapacity();
    driver_.pole_.GetWide().SetSize(static_cast<uint32_t>(size));
}

// Tells the two cases apart by length alone: a record without stock is 4 bytes shorter than the
// full write length, as EncodePlu builds it.
std::optional<bool> RecordTables::PendingPluWithStock() const {
    if (pluRecordLength_ == 0 || !shape_) return std::nullopt;
    return shape_->stockSupported && pluRecordLength_ == shape_->FullWriteLength();
}

// ---- receive ---------------------------------------------------------------------------------

void RecordTables::ReceivePlu() {
    // A negative total means the first step of this receive. Later calls skip the block, so the
    // count is read and the ranges are laid out once for the whole run.
    if (jobRecordTotal_ < 0) {
        if (PluCapacity() == 0) {
            error_.SetError(kErrUnsupportedInType);
            return;
        }
        const int32_t group = driver_.Group();
        if (driver_.config_.SellReport() && (group != 1 || FiscalOtherLanguage())) {
            // The register says first how many sold PLUs it will send.
            driver_.SetTable(kTablePluCount);
            // The count is read under its own table number. The PLU table must be current again on
            // both ways out, or the following jobs would run under the count table.
            try {
                driver_.ReadRecords(1, kPluCountSize);
            } catch (...) {
                driver_.SetTable(kTablePlu);
                throw;
            }
            driver_.SetTable(kTablePlu);
            TakePluCount();
        } else {
            PrepareFullRange();
        }
    }
    // On the sold-PLU path TakePluCount has already sized Wide, with the two index bytes per
    // record. SizeWide serves the full-range path.
    if (!driver_.pole_.GetWide().HasBlock()) SizeWide();
    if (PluCapacity() == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    const bool sold = driver_.config_.SellReport() && (driver_.Group() != 1 || FiscalOtherLanguage());
    // The size asked for here must match what ReadPlu takes from Wide for each record: two index
    // bytes for sold PLUs, then the record itself. A difference would shift every record after the
    // first.
    ReadPluRange(driver_.Row().pluRead + (sold ? kSoldIndexSize : 0));
    ReadPlu(false);
}

void RecordTables::ReceiveLplu() {
    if (PluCapacity() == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    if (jobRecordTotal_ < 0) PrepareFullRange();
    if (!driver_.pole_.GetWide().HasBlock()) SizeWide();
    // Only PLUs with a linked PLU are delivered; the rest of the run is skipped.
    for (;;) {
        // The link view reads records two bytes shorter than the write layout, which starts with
        // the PLU number. ReadPlu uses the same size and takes the number from the range.
        ReadPluRange(driver_.Row().pluWrite - 2);
        ReadPlu(true);
        // An update needs the keyed record even when it has no link, so it is returned at once.
        // Otherwise a link of 0 moves on to the next record.
        if (updating_ || record_.GetValueByName("LPLU1", false) != "0") return;
        // Tested after the link, so a linked PLU in last place is still delivered. Only a run that
        // ends on an unlinked one reports no data.
        if (driver_.finished_) throw CNoDataExcept(kTableLplu);
    }
}

void RecordTables::TakePluCount() {
    // The count comes from the register: it is checked against the memory it describes before
    // anything is sized from it.
    const int64_t count = static_cast<int16_t>(driver_.pole_.GetInt(0, 1));
    const uint64_t recordSize = static_cast<uint64_t>(driver_.Row().pluRead) + kSoldIndexSize;
    if (count <= 0) throw CNoDataExcept(kTablePlu);
    if (static_cast<uint64_t>(count) > PluCapacity())
        throw CVexaIOExcept(kAtData, kErrWrongData, "PLUCount = " + std::to_string(count), 0);
    driver_.pole_.GetWide().SetSize(static_cast<uint32_t>(recordSize * static_cast<uint64_t>(count)));
    // The sold records arrive as one run counted from 1, so any range of the host is replaced. The
    // real PLU number comes from the index in front of each record.
    driver_.ranges_.Reset();
    driver_.ranges_.AddRange(1, static_cast<uint32_t>(count));
    jobRecordTotal_ = static_cast<int32_t>(count);
}

void RecordTables::ReceivePluCount() {
    driver_.ClearRangesIfAny();
    if (PluCapacity() == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    driver_.ReadRecords(1, kPluCountSize);
    record_.SetValue("PLUCount", std::to_string(static_cast<int16_t>(driver_.pole_.GetInt(0, 1))));
}

// Called once per record, but a job runs only when the range list raises its flag. Otherwise the
// call just moves the index on, and the record is already in Wide from the earlier job.
void RecordTables::ReadPluRange(int recordSize) {
    CIndexRanges& ranges = driver_.ranges_;
    ranges.Next(true);
    if (!ranges.TakeMoreFlag()) return;
    Wide& wide = driver_.pole_.GetWide();
    const uint32_t start = ranges.GetFirstStart();
    const uint32_t count = ranges.GetFirstLength();
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(recordSize);
    // Checked before the job, which writes straight into Wide's memory: too many bytes would run
    // past its end, and a start of 0 would ask for record -1.
    if (start == 0 || bytes > wide.GetCapacity())
        throw CVexaIOExcept(kAtData, kErrWrongData,
                            "PLU_ID = " + std::to_string(start) + " .. " + std::to_string(ranges.GetFirstEnd()), 0);
    wide.Clear();
    // The job counts records from 0. A range 5 to 14 with 40-byte records asks for 10 records from
    // record 4, 400 bytes in all.
    driver_.RunJob(static_cast<int32_t>(start) - 1, static_cast<int32_t>(count), wide.GetData(),
                   static_cast<int32_t>(bytes), false);
    const int32_t received = ReceivedBytes();
    // The size must match exactly. After a short answer ReadPlu would decode bytes the register
    // never sent as if they were records.
    if (received < 0 || static_cast<uint64_t>(received) != bytes)
        throw CVexaIOExcept(kAtJob, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(bytes), 0);
    wide.SetPosition(0);
}

// Takes the next record from Wide's current position and decodes it into the host's record.
// ReadPluRange must have run just before, since it fills Wide and moves the index that gives the
// PLU number.
void RecordTables::ReadPlu(bool lookup) {
    RecordContext ctx = Context();
    ctx.pluCapacity = PluCapacity();
    const PluShape& shape = Shape();
    const int size = lookup ? driver_.Row().pluWrite - 2 : driver_.Row().pluRead;
    Pole& pole = driver_.pole_;
    // Models of group 1 outside fiscal other-language mode have no sold-PLU read: their
    // records come without the index, so the number comes from the range there too.
    if (!lookup && driver_.config_.SellReport() && (driver_.Group() != 1 || FiscalOtherLanguage())) {
        uint8_t index[kSoldIndexSize] = {};
        driver_.pole_.GetWide().Read(index, kSoldIndexSize);
        // The low byte comes first and the stored number is one less than the PLU: bytes 04 00
        // give PLU 5.
        ctx.Set("PLU_id", std::to_string(static_cast<int16_t>(index[0] | (index[1] << 8)) + 1));
    } else {
        ctx.Set("PLU_id", std::to_string(driver_.ranges_.GetCurrent()));
    }
    // Clears 32 bytes beyond the record as well, so nothing left by an earlier, longer record can
    // be seen just past its end.
    std::memset(pole.Data(), 0, static_cast<size_t>(size) + 32);
    pole.CopyFromWide(size, 0);
    DecodePluRecord(ctx, shape, pole, lookup && !updating_ && shape.layout->id != PluLayoutId::F, lookup);
    driver_.finished_ = driver_.ranges_.IsAtLast();
}

// ---- send ------------------------------------------------------------------------------------

void RecordTables::SendPlu() {
    if (PluCapacity() == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    Wide& wide = driver_.pole_.GetWide();
    if (!wide.HasBlock()) SizeWide();
    // Only before the first record of a send, while Wide is still empty. A later prefill would
    // cover records the host has already given.
    if (wide.GetPosition() == 0 && wide.GetCount() == 0 && IsPluPrefillWanted()) PrefillBlankRecords(Shape());
    EncodePlu();
}

void RecordTables::SendLplu() {
    if (PluCapacity() == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    if (!driver_.pole_.GetWide().HasBlock()) SizeWide();
    EncodePlu();
}

// Encodes the host's current record into the record buffer and puts it into Wide; nothing goes to
// the register until FinishPlu. PrefillBlankRecords also uses it to build its pattern record.
void RecordTables::EncodePlu() {
    const PluShape& shape = Shape();
    RecordContext ctx = Context();
    const uint32_t capacity = PluCapacity();
    ctx.pluCapacity = capacity;
    Wide& wide = driver_.pole_.GetWide();
    const bool prefill = IsPluPrefillWanted();

    const int32_t number = ToInt(ctx.Value("PLU_ID"));
    if (number < 1 || static_cast<uint32_t>(number) > capacity) throw CVexaDataExcept(kAtData, kErrPluIndex, 0);
    // Without a prefill the records are appended in the order they come, so their count is
    // limited. With a prefill each one lands at its number's place and the number check above is
    // enough.
    if (!prefill && wide.GetCount() >= static_cast<int32_t>(capacity))
        throw CVexaDataExcept(kAtData, kErrPluCount, 0);

    const bool withStock = ctx.Has("STOCK") && shape.stockSupported;
    // On a model with stock, a record sent without STOCK leaves out 4 bytes: a write length of 60
    // becomes 56.
    const int expected = driver_.Row().pluWrite - (!ctx.Has("STOCK") && shape.stockSupported ? 4 : 0);
    // The records of one send are placed at multiples of one length: a record of another
    // length would misplace every record after it.
    if (pluRecordLength_ != 0 && expected != pluRecordLength_) throw CVexaDataExcept(kAtData, kErrPluCount, 3);

    Pole& pole = driver_.pole_;
    std::memset(pole.Data(), 0, static_cast<size_t>(expected));
    const int length = EncodePluRecord(ctx, shape, pole, static_cast<uint16_t>(number), withStock);
    // The encoder must produce exactly the length that the places in Wide are worked out from.
    if (length != expected) throw CVexaDataExcept(kAtData, kErrPluCount, 3);
    pluRecordLength_ = length;

    // The place follows from the number: PLU 5 with 56-byte records goes to byte 224, over its
    // blank record. A number sent twice keeps the later record.
    if (prefill) wide.SetPosition(static_cast<uint32_t>(number - 1) * static_cast<uint32_t>(length));
    if (wide.Append(pole.Data(), static_cast<uint32_t>(length)) < static_cast<uint32_t>(length))
        throw CVexaDataExcept(kAtData, kErrPluCount, 1);
}

void RecordTables::PrefillBlankRecords(const PluShape& shape) {
    // Looked up before the host's heads are set aside. The blank records must have the same length
    // as the host's own, or EncodePlu would refuse the first real one.
    const bool withStock = record_.FindHead("STOCK") >= 0 && shape.stockSupported;
    CSavedRecord saved(record_);
    record_.AddHeads(withStock ? "PLU_ID;NAME;SALE;STOCK" : "PLU_ID;NAME;SALE");
    for (const char* value : {"1", "", "0"}) record_.AddValue(value);
    if (withStock) record_.AddValue("0");
    EncodePlu();
    // The blank record of PLU 1 is copied to every other number; only its number changes.
    Pole& pole = driver_.pole_;
    Wide& wide = pole.GetWide();
    const uint32_t capacity = PluCapacity();
    const auto length = static_cast<uint32_t>(pluRecordLength_);
    for (uint32_t n = 2; n <= capacity; ++n) {
        // The record buffer still holds the record EncodePlu built, so overwriting the number at
        // its start is enough.
        pole.PutInt(0, 1, n);
        if (wide.Append(pole.Data(), length) < length) throw CVexaDataExcept(kAtData, kErrPluCount, 1);
    }
}

void RecordTables::FinishPlu() {
    driver_.ranges_.Next(true);
    Wide& wide = driver_.pole_.GetWide();
    // With a prefill the job covers the whole PLU memory, however few records the host sent.
    const int32_t count = IsPluPrefillWanted() ? static_cast<int32_t>(PluCapacity()) : wide.GetCount();
    if (wide.HasBlock() && count > 0 && pluRecordLength_ > 0) {
        const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(pluRecordLength_);
        if (bytes > wide.GetCapacity()) throw CVexaDataExcept(kAtData, kErrPluCount, 1);
        driver_.RunJob(0, count, wide.GetData(), static_cast<int32_t>(bytes), true);
    } else {
        // Nothing was buffered, so no job runs and the pending mark is dropped here.
        driver_.writePending_ = false;
    }
    wide.Free();
    // The next send may choose its own length, with or without stock.
    pluRecordLength_ = 0;
}

// ---- update ----------------------------------------------------------------------------------

void RecordTables::UpdatePlu() {
    const int32_t table = driver_.Table();
    const uint32_t capacity = PluCapacity();
    if (capacity == 0) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    // The key must name a PLU of the memory before anything is read.
    const std::string key = record_.GetValueByName("PLU_id", false);
    const int64_t number = ToBigInt(key);
    if (number < 1 || static_cast<uint64_t>(number) > capacity) {
        error_.SetErrorDetail(kErrPluIndex, "PLU_ID = " + key, true);
        return;
    }
    // Set for the whole read and write below. It turns the prefill off and lets ReceiveLplu return
    // an unlinked record; the guard clears it on returns and exceptions alike.
    updating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating_};

    Wide& wide = driver_.pole_.GetWide();
    wide.SetSize(driver_.Row().pluRead);
    // The keyed record alone: read it, lay the host's values over it, write it back.
    driver_.ranges_.Reset();
    driver_.ranges_.AddRangeText(key, key);
    // A total that is not negative makes the receive skip its first step, which would read the
    // sold count or prepare the full range.
    jobRecordTotal_ = 1;

    // The host's heads and values come back on every way out.
    CSavedRecord saved(record_);
    record_.SetAutoAdd(true);
    driver_.Receive();
    record_.SetAutoAdd(false);
    if (error_.GetError() != 0) return;
    record_.ApplySaved();
    driver_.pole_.Clear();

    const bool stock = record_.FindHead("STOCK") >= 0;
    const uint32_t size = driver_.Row().pluWrite - (!stock && Shape().stockSupported ? 4u : 0u);
    driver_.pole_.GetWide().SetSize(size);
    // Without STOCK in the record, EncodePlu builds the shorter form on models with stock, so the
    // update leaves the stock out of the write.
    record_.RemoveField("STOCK");
    pluRecordLength_ = 0;
    driver_.Send();
    // The send only buffers the record; this runs the write job. It must happen while updating_ is
    // still set, so that FinishPlu counts one record and not the full capacity.
    if (error_.GetError() == 0 && driver_.writePending_) driver_.FinishWrite();
    if (error_.GetError() != 0) return;
    driver_.WaitPluReorganisation(capacity);
    saved.Restore();
    record_.RemoveAllData();
    (void)table;
}

// ---- the refused record of a write job -------------------------------------------------------

std::string RecordTables::DescribeFailedPlu(int32_t first, int32_t count) {
    (void)first;
    const int i = driver_.FindFailedRecord();
    // An empty text means no buffered record can be named.
    if (i >= count || pluRecordLength_ <= 0 || !shape_) return "";
    const bool prefill = IsPluPrefillWanted();
    // With a prefill the position in Wide follows the PLU number and not the host's order, so no
    // line number is given. The suffix also closes the quote around the name.
    const std::string suffix =
        prefill ? "'" : "'; " + error_.GetBaseText(kTextLine) + " = " + std::to_string(i + 1);
    const Wide& wide = driver_.pole_.GetWide();
    const uint64_t at = static_cast<uint64_t>(i) * static_cast<uint64_t>(pluRecordLength_);
    // The whole record must lie inside Wide before its number and name are read from it.
    if (!wide.HasBlock() || at + static_cast<uint64_t>(pluRecordLength_) > wide.GetCapacity()) return "";
    const uint8_t* record = wide.GetData() + at;
    // The number is stored low byte first: 2C 01 gives PLU 300.
    const int number = record[0] | (record[1] << 8);
    const std::string name = PluWriteName(Context(), *shape_, record, pluRecordLength_);
    std::string text = "PLU_ID = " + std::to_string(number) + "; Name = '" + name + suffix;
    // A number of 0 identifies no PLU, so the record's position, counted from 0, is added.
    if (number == 0 && prefill) text += "; [" + error_.GetBaseText(kTextCount) + " = " + std::to_string(i) + "]";
    return text;
}

}  // namespace ecr
