// Journal download of the session driver: the text journal (JOURNAL) and the receipts
// (RECEIPT), fetched in blocks and handed out one line or one receipt per receive. The plain
// variant keeps an optional raw copy; the fiscal variant keeps every signed block in journal
// files and confirms the download to the register only when everything was stored.
#include <string>

#include "ecr/session/session_journal.h"
#include "ecr/session/session_driver.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "platform/files.h"

namespace ecr {

namespace {

constexpr uint16_t kJobFirstBlock = 20;
constexpr uint16_t kJobNextBlock = 21;
constexpr uint16_t kJobStatus = 22;
constexpr uint16_t kJobConfirm = 24;
constexpr uint16_t kRequestFirstBlock = 3;
// Request numbers count within the open job: this 2 is sent under job 21 and the 2 of the
// confirmation under job 24, so the job has to be opened first for the number to mean the right
// thing.
constexpr uint16_t kRequestNextBlock = 2;
constexpr uint16_t kRequestStatus = 1;
constexpr uint16_t kRequestConfirm = 2;
constexpr uint8_t kKindReceipts = 0;
constexpr uint8_t kKindText = 1;
constexpr uint16_t kPriceDecimalsObject = 104;
constexpr int32_t kBlockAnswerItems = 4;
// The journal file gets a signed block with this head; the stream that is decoded gets the bytes
// after it.
constexpr size_t kSignedBlockHead = 14;   // kind and journal id
// Keeps clear of the other step values: -1 not started, 0 no more blocks to fetch, 1 more blocks
// waiting.
constexpr int kDownloadDone = -2;         // step counter after the end of a download

}  // namespace

// The flag stays set until the next download starts or the driver is reset, and it keeps
// EndDownload from confirming or clearing the journal. An error of 0 sets only the flag and leaves
// the present error alone.
void CSessionDriver::DownloadFailed(int32_t error) {
    downloadFailed_ = true;
    if (error != 0) error_.SetError(error);
}

// Fills status_, which the plain decoders need, in two steps: the price decimals from an object,
// then the status values from a job. A register that cannot read the object is accepted and gets
// -1; other read errors end the call.
bool CSessionDriver::ReadDeviceStatus() {
    status_.Clear();
    payload_.fill(0);
    if (session_.ReadObject(kPriceDecimalsObject, payload_)) {
        uint16_t pos = 0;
        const uint8_t decimals = TlvGetByte(payload_, pos);
        status_.SetValue55(pos != 0 && decimals != 0 ? decimals : -1);
    } else if (session_.State() == kDeviceCannotRead) {
        status_.SetValue55(-1);
    } else {
        CallError();
        return false;
    }
    if (!session_.OpenJob(kJobStatus)) {
        CallError();
        return false;
    }
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, 0);
    int32_t count = 0;
    const bool answered = RequestJob(kRequestStatus, request, count);
    // The job is closed before the outcome is looked at, so no return below leaves it open.
    session_.CloseJob();
    if (abort_) {
        error_.SetError(kErrUserAbort);
        session_.Reset();
        return false;
    }
    if (!answered) return false;
    pos = 0;
    const uint16_t word = TlvGetWord(payload_, pos);
    if (pos == 0) {
        error_.SetError(kErrDamagedData);
        return false;
    }
    // This answer says "values follow" with a word that is not 0.
    if (word != 0) {
        // The leading word is one of the counted items, so one fewer is left to decode.
        if (status_.Decode(count - 1, payload_, pos)) return true;
        error_.SetError(kErrDamagedData);
        return false;
    }
    StateError();
    return session_.State() == 0;
}

// Fetches one block, checks it, stores it and adds its records to pending_. The first request
// carries one byte more than the following ones. The checks come before any storing, so a damaged
// answer reaches neither the files nor the stream.
bool CSessionDriver::RequestBlock(bool first) {
    const uint8_t kind = config_.TableId() == kTableJournal ? kKindText : kKindReceipts;
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, kind);
    TlvPutByte(request, pos, 0);
    if (first) TlvPutByte(request, pos, 0);
    int32_t count = 0;
    payload_.fill(0);
    if (!session_.Request(first ? kRequestFirstBlock : kRequestNextBlock, request, count, payload_)) {
        CallError(kErrDamagedData);
        finished_ = true;
        return false;
    }
    // Result, more blocks, records so far, the block's bytes.
    uint16_t at = 0, length = 0;
    const uint16_t result = TlvGetWord(payload_, at);
    const uint16_t afterResult = at;
    const uint8_t more = TlvGetByte(payload_, at);
    const uint16_t afterMore = at;
    const uint16_t total = TlvGetWord(payload_, at);
    const uint16_t afterTotal = at;
    const uint8_t* data = TlvGetBytes(payload_, at, length);
    // A read that leaves the position where it was found no item, so comparing neighbouring
    // positions shows which part of the answer is missing.
    if (count != kBlockAnswerItems || afterResult == 0 || afterMore == afterResult || afterTotal == afterMore || !data) {
        DownloadFailed(kErrDamagedData);
        return false;
    }
    if (result != 0) {
        DownloadFailed(result);
        return false;
    }
    // The register sends a running total, so a smaller number than before cannot belong to this
    // download.
    if (total < journalTotal_) {
        DownloadFailed(kErrDamagedData);
        return false;
    }
    if (FiscalPlain()) {
        if (length > 0) {
            if (!sink_) {
                DownloadFailed(kErrJournalWrite);
                return false;
            }
            // The block is stored before its text is used, so no line is handed out from a block
            // that failed to reach the journal file.
            if (const int32_t stored = sink_->WriteBlock(data, length); stored != 0) {
                DownloadFailed(stored);
                return false;
            }
            stream_.Append({data + kSignedBlockHead, size_t(length) - kSignedBlockHead});
        }
    } else {
        stream_.Append({data, length});
        if (rawFile_ && length > 0 && std::fwrite(data, 1, length, rawFile_) != length) {
            DownloadFailed(kErrRawJournal);
            return false;
        }
    }
    // Only the growth of the total is new: after 12 records a total of 20 adds 8 to pending_.
    pending_ = static_cast<uint16_t>(pending_ + (total - journalTotal_));
    journalTotal_ = total;
    moreBlocks_ = more != 0;
    // An abort during the last block is not acted on here, since nothing more has to be fetched.
    if (abort_ && moreBlocks_) {
        error_.SetError(kErrUserAbort);
        session_.Reset();
        return false;
    }
    return true;
}

// Fetches blocks until at least one record is pending or the register has no more. The first block
// has a job of its own, closed at once; the later ones share a second job that stays open between
// calls.
bool CSessionDriver::DownloadStep(bool first) {
    if (first) {
        receiptLines_.Clear();
        finished_ = true;
        if (!session_.OpenJob(kJobFirstBlock)) {
            CallError();
            downloadFailed_ = true;
            return false;
        }
        finished_ = false;
        moreBlocks_ = false;
        journalTotal_ = pending_ = 0;
        const bool ok = RequestBlock(true);
        const bool closed = session_.CloseJob();
        if (!ok || !closed) {
            // A failed request has already set its error; only a failed close still needs one.
            if (ok) CallError();
            finished_ = true;
            downloadFailed_ = true;
            return false;
        }
    }
    // A block may add bytes without completing a record, so fetching goes on while the count stays
    // 0.
    while (pending_ == 0) {
        if (!moreBlocks_) {
            if (session_.IsJobOpen()) session_.CloseJob();
            step_ = 0;
            return true;
        }
        if (!session_.IsJobOpen() && !session_.OpenJob(kJobNextBlock)) {
            CallError();
            finished_ = true;
            downloadFailed_ = true;
            return false;
        }
        if (!RequestBlock(false)) {
            if (session_.IsJobOpen()) session_.CloseJob();
            finished_ = true;
            downloadFailed_ = true;
            return false;
        }
    }
    finished_ = false;
    step_ = moreBlocks_ ? 1 : 0;
    return true;
}

// Prepares the columns, the storage and the device status before the first block is asked for.
// Receipts take their fields from the record's present heads, while the text journal replaces the
// heads with the single column Line. Fiscal storage needs a target; in the plain variant an empty
// target just means no raw copy.
bool CSessionDriver::StartDownload() {
    stream_.Free();
    lastReceiptClass_ = 0;
    downloadFailed_ = false;
    if (config_.TableId() == kTableReceipt) {
        receiptLines_.LoadFieldDefs(record_);
    } else {
        record_.RemoveAllHeads();
        record_.AddHeads("Line");
    }
    const std::string& target = config_.StoreRaw();
    if (FiscalPlain()) {
        if (target.empty()) {
            finished_ = true;
            DownloadFailed(kErrNoStoreRaw);
            return false;
        }
        sink_ = std::make_unique<CJournalFile>(target, config_.EcrNumber());
    } else {
        if (!target.empty()) {
            rawFile_ = platform::OpenForWrite(target);
            if (!rawFile_) {
                finished_ = true;
                DownloadFailed(kErrRawJournal);
                return false;
            }
        }
        if (!ReadDeviceStatus()) {
            finished_ = true;
            downloadFailed_ = true;
            return false;
        }
    }
    return DownloadStep(true);
}

void CSessionDriver::HandOutReceipt() {
    while (!receiptLines_.IsEmpty()) record_.AddValue(receiptLines_.TakeLine(), true);
}

// One receipt or one line of the records already downloaded; false when none could be taken
// (the stream holds no more), so the next block is fetched.
bool CSessionDriver::TakePending() {
    const bool fiscal = FiscalPlain();
    if (config_.TableId() == kTableReceipt) {
        if (fiscal ? stream_.Rest().empty() : stream_.Size() == 0) {
            pending_ = 0;
            return false;
        }
        const JournalContext context{config_, receiptLines_, status_};
        const DecodeResult r = fiscal ? DecodeFiscalReceipt(stream_, context)
                                      : DecodePlainReceipt(stream_, context, lastReceiptClass_);
        // Every attempt takes one receipt off the count, so the loop ends even on damage.
        --pending_;
        if (r.complete) {
            HandOutReceipt();
            return true;
        }
        // A damaged receipt returns true as well, so ReadJournal stops and the caller sees the
        // error instead of the next block being fetched over it.
        if (r.error != 0) {
            downloadFailed_ = true;
            if (r.detail.empty()) error_.SetError(r.error);
            else error_.SetErrorDetail(r.error, r.detail, true);
            if (r.finished) pending_ = 0;
            return true;
        }
        // Neither a receipt nor an error came out, so the count is dropped to 0 and ReadJournal
        // goes on to the next block.
        pending_ = 0;
        return false;
    }
    std::optional<std::string> line =
        fiscal ? TakeFiscalLine(stream_) : TakeTextLine(stream_, status_.Get(0), config_);
    if (!line) {
        // Records counted by the register are not in its bytes.
        pending_ = 0;
        stream_.Free();
        DownloadFailed(kErrDamagedData);
        return true;
    }
    record_.AddValue(*line, true);
    if (--pending_ == 0) {
        // What was handed out leaves the stream; a line begun in this block stays for the next.
        stream_.Remove(0, std::min(stream_.Cursor(), stream_.Size()));
    }
    return true;
}

// Each call hands out one receipt or line, or ends the download. With three records in the first
// block, the first call starts the download and takes one, the next two take the others, and the
// fourth fetches a block if step_ is 1 or goes to EndDownload if it is 0.
void CSessionDriver::ReadJournal() {
    if (step_ == kDownloadDone) {
        finished_ = true;
        return;
    }
    for (;;) {
        if (pending_ > 0 && TakePending()) return;
        if (step_ == -1) {
            if (!StartDownload()) return;
            continue;
        }
        if (step_ > 0) {
            if (!DownloadStep(false)) return;
            continue;
        }
        return EndDownload();
    }
}

bool CSessionDriver::ConfirmJournal() {
    if (session_.IsJobOpen()) session_.CloseJob();
    if (!session_.OpenJob(kJobConfirm)) {
        CallError();
        return false;
    }
    const uint8_t kind = config_.TableId() == kTableJournal ? kKindText : kKindReceipts;
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, kind);
    TlvPutByte(request, pos, 0);
    int32_t count = 0;
    const bool answered = RequestJob(kRequestConfirm, request, count);
    const bool closed = session_.CloseJob();
    if (!answered) return false;
    if (!closed) {
        CallError();
        return false;
    }
    if (abort_) {
        error_.SetError(kErrUserAbort);
        return false;
    }
    return true;
}

// Files are closed before the outcome is judged, because a failed close also means the journal was
// not stored. Only then may the fiscal journal be confirmed, and only after the confirmation may
// it be cleared.
void CSessionDriver::EndDownload() {
    finished_ = true;
    step_ = kDownloadDone;
    const uint8_t kind = config_.TableId() == kTableJournal ? kKindText : kKindReceipts;
    if (rawFile_) {
        if (std::fclose(rawFile_) != 0) DownloadFailed(kErrRawJournal);
        rawFile_ = nullptr;
    }
    if (session_.IsJobOpen()) session_.CloseJob();
    if (FiscalPlain()) {
        if (sink_) {
            const int32_t closed = sink_->Close();
            sink_.reset();
            if (closed != 0) DownloadFailed(closed);
        }
        // A journal not wholly stored is neither confirmed to the register nor cleared there.
        if (downloadFailed_ || error_.GetError() != 0) return;
        if (!ConfirmJournal()) return;
    } else if (downloadFailed_ || error_.GetError() != 0) {
        // The register keeps a journal whose download did not end cleanly.
        return;
    }
    // write_ is set by BeginAction for action type 1; without it the journal stays in the register
    // after a good download.
    if (write_) ClearJournal(kind);
}

}  // namespace ecr
