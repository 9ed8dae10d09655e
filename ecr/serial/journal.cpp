// Journal and receipt reading: one text line per ECR_Receive under the head "LINE". Fiscal
// registers outside Czech hand their journal out as text lines through the link, which also
// keeps the bytes as received in the raw file STORE_RAW names; the other registers are read as
// records (the journal length first), kept raw in that file when it is named, and decoded
// record by record. A read with direction 1 clears the journal or the receipts on the register
// afterwards, but only when it reached the last record without an error.
#include <climits>
#include <cstdio>
#include <cstring>
#include <span>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/journal_decoder.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"
#include "platform/files.h"

namespace ecr {

namespace {

constexpr size_t kLengthRecordSize = 8;

std::string JournalCountText(int32_t table, int64_t count) {
    return std::string(table == kTableJournal ? "JournalLen" : "ReceiptLen") + " = " + std::to_string(count);
}

}  // namespace

uint32_t CSerialDriver::GetJournalRecordSize() const {
    const int size = JournalRecordSize(Group(), Row().model);
    if (size <= 0) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    return static_cast<uint32_t>(size);
}

void CSerialDriver::ReadJournalLength() {
    record_.SetValue("ReceiptLen", std::to_string(static_cast<int32_t>(pole_.GetInt(0, 3))));
    record_.SetValue("JournalLen", std::to_string(static_cast<int32_t>(pole_.GetInt(4, 7))));
}

void CSerialDriver::ReceiveJournal() {
    if (FiscalOtherLanguage()) ReadJournalLines();
    else ReadBinaryJournal();
}

// ---- text lines --------------------------------------------------------------------------------

void CSerialDriver::StartJournalDownload() {
    const int32_t table = Table();
    if (table == kTableReceipt) {
        receiptLines_.Clear();
        receiptLines_.LoadFieldDefs(record_);
    }
    const std::string& path = config_.StoreRaw();
    // The signed journal exists only as the raw file: without one nothing is read.
    if (path.empty()) throw CVexaIOExcept(kAtTable, kErrNoStoreRaw, 0);
    if (path.size() >= PATH_MAX) throw CVexaIOExcept(kAtTable, kErrRawJournal, "STORE_RAW", 0);
    SetCommandOverride(static_cast<uint8_t>((table == kTableJournal ? kCmdJournalRead : kCmdReceiptRead) + kReadCommand));
    pole_.Clear();
    std::memcpy(pole_.Data(), path.data(), path.size());
    try {
        RunJob(0, 1, pole_.Data(), static_cast<int32_t>(path.size() + 1), false);
    } catch (const CVexaIOExcept&) {
        // The link keeps the download in the host's raw file: when that file cannot be written
        // the read fails as the raw journal does.
        if (VarlekQueryValue("LastErrorCode", 0, 0) == kVarlekErrorFile)
            throw CVexaIOExcept(kAtJob, kErrRawJournal, "STORE_RAW", 0);
        throw;
    }
    journal_.started = true;
}

int CSerialDriver::ReadJournalLine(std::string& line) {
    pole_.Clear();
    char* buffer = reinterpret_cast<char*>(pole_.Data());
    const int32_t n = VarlekReadJournalLine(buffer, Pole::kSize);
    // The link never writes past the buffer; a length it could not have written is damage.
    if (n < 0 || n >= Pole::kSize) return -1;
    line.assign(buffer, static_cast<size_t>(n));
    return n;
}

void CSerialDriver::EndJournalRead(int32_t table) {
    finished_ = true;
    receiveComplete_ = true;
    AfterReceive();
    throw CNoDataExcept(table);
}

void CSerialDriver::ReadJournalLines() {
    const int32_t table = Table();
    if (!journal_.started) StartJournalDownload();
    if (table == kTableJournal) {
        std::string line;
        const int n = ReadJournalLine(line);
        finished_ = n <= 0;
        if (n == 0) EndJournalRead(table);
        if (n < 0) throw CVexaIOExcept(kAtTable, kErrRangeText, 0);
        record_.SetValue("LINE", line);
        return;
    }
    if (receiptLines_.IsEmpty()) {
        const int n = DecodeReceiptLines();
        if (n == 0) EndJournalRead(table);
        if (n < 0) throw CVexaIOExcept(kAtTable, kErrRangeText, 0);
    }
    finished_ = false;
    record_.SetValue("LINE", receiptLines_.TakeLine());
}

int CSerialDriver::DecodeReceiptLines() {
    receiptLines_.Clear();
    int lines = 0;
    for (;;) {
        std::string line;
        const int n = ReadJournalLine(line);
        if (n < 0) return n;
        if (n == 0) {
            // The journal ended inside a receipt: its lines are incomplete, and what was read
            // must not count as delivered (the receipts stay on the register).
            if (lines > 0) throw CVexaIOExcept(kAtData, kErrWrongData, "DOCTR", 0);
            return 0;
        }
        ++lines;
        switch (TakeReceiptTextLine(line, config_.TypeIndex(), config_, receiptLines_)) {
            case ReceiptTextResult::Taken: break;
            case ReceiptTextResult::ReceiptEnd: return lines;
            case ReceiptTextResult::UnknownKind:
                throw CVexaIOExcept(kAtData, kErrUnsupportedInType, " [" + std::string(TextLineKind(line)) + "]", 0);
        }
    }
}

// ---- records -----------------------------------------------------------------------------------

void CSerialDriver::TakeJournalCount() {
    const int32_t table = Table();
    // Counts are taken in 64 bits and bounded before anything is sized by them.
    const int64_t count = table == kTableJournal ? pole_.GetInt(4, 7) : pole_.GetInt(0, 3);
    if (count <= 0) throw CNoDataExcept(table);
    const uint64_t recordSize = table == kTableJournal ? GetJournalRecordSize() : 1;
    const uint64_t bytes = static_cast<uint64_t>(count) * recordSize;
    if (bytes > kMostJournalBytes) throw CVexaIOExcept(kAtData, kErrWrongData, JournalCountText(table, count), 0);
    pole_.GetWide().SetSize(static_cast<uint32_t>(bytes));
    ranges_.Reset();
    ranges_.AddRange(1, static_cast<uint32_t>(count));
    journal_.recordSize = static_cast<uint32_t>(recordSize);
}

void CSerialDriver::ReadJournalRange() {
    ranges_.Next(true);
    if (!ranges_.TakeMoreFlag()) return;
    Wide& wide = pole_.GetWide();
    const uint32_t first = ranges_.GetFirstStart() - 1;
    const uint64_t count = ranges_.GetFirstLength();
    const uint64_t bytes = count * journal_.recordSize;
    const uint64_t offset = uint64_t{first} * journal_.recordSize;
    if (offset + bytes > wide.GetCapacity()) throw CVexaIOExcept(kAtData, kErrWrongData, 0);
    RunJob(static_cast<int32_t>(first), static_cast<int32_t>(count), wide.GetData() + offset,
           static_cast<int32_t>(bytes), false);
    // Only what arrived is decoded: a short answer is damage, not a run of empty records.
    const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
    if (received < 0 || static_cast<uint64_t>(received) != bytes)
        throw CVexaIOExcept(kAtData, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(bytes), 0);
    wide.SetPosition(static_cast<uint32_t>(offset));
}

bool CSerialDriver::StoreRawJournal() {
    // The file is the one the host named: never a link, truncated only when it is a plain file.
    std::FILE* file = platform::OpenForWrite(config_.StoreRaw());
    if (!file) {
        error_.SetError(kErrRawJournal);
        return false;
    }
    const Wide& wide = pole_.GetWide();
    const bool written = std::fwrite(wide.GetData(), 1, wide.GetCapacity(), file) == wide.GetCapacity();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error_.SetError(kErrRawJournal);
        return false;
    }
    return true;
}

void CSerialDriver::ReadBinaryJournal() {
    const int32_t table = Table();
    const bool first = !journal_.started;
    if (first) {
        ClearRangesIfAny();
        SetTable(kTableJournalLen);
        ReadRecords(1, static_cast<int32_t>(kLengthRecordSize));
        SetTable(table);
        TakeJournalCount();
        receiptLines_.Clear();
        if (table == kTableReceipt) receiptLines_.LoadFieldDefs(record_);
        journal_.storeRaw = !config_.StoreRaw().empty();
        journal_.started = true;
    }
    ReadJournalRange();
    if (first && journal_.storeRaw) StoreRawJournal();
    Wide& wide = pole_.GetWide();
    if (table == kTableJournal) {
        uint8_t record[Pole::kSize] = {};
        const uint32_t got = wide.Read(record, journal_.recordSize);
        record_.SetValue("LINE", DecodeJournalRecord(std::span<const uint8_t>(record, got), config_));
        finished_ = ranges_.IsAtLast();
        return;
    }
    if (receiptLines_.IsEmpty()) {
        const uint32_t at = wide.GetPosition();
        const std::span<const uint8_t> stream(wide.GetData() + at, wide.GetCapacity() - at);
        size_t consumed = 0;
        const ReceiptStreamError error = DecodeReceiptStream(stream, ReceiptCodeVariant(Group()), config_.Fiscal(),
                                                             config_.TypeIndex(), config_, receiptLines_, consumed);
        // After a damaged record the rest of the stream cannot be placed: it is not decoded.
        wide.SetPosition(error.code != 0 ? wide.GetCapacity() : at + static_cast<uint32_t>(consumed));
        if (error.code != 0) error_.SetErrorDetail(error.code, error.detail, true);
        finished_ = false;
    }
    record_.SetValue("LINE", receiptLines_.TakeLine());
    if (receiptLines_.IsEmpty() && wide.IsAtEnd()) finished_ = true;
}

}  // namespace ecr
