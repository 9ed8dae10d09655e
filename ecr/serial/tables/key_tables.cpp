// The programmable keys and the basic keyboard, the display message lines and the journal
// length record; and the count records that size a receive.
#include <cstring>
#include <new>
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
#include "ecr/serial/records/key_records.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

int32_t ReceivedBytes() { return VarlekQueryValue("ReceivedBytes", 0, 0); }

}  // namespace

// ---- programmable keys -----------------------------------------------------------------------

int RecordTables::ProgKeyCount() {
    // The ecr:: prefix reaches the free function, which this member of the same name hides. A
    // count of 0 means the model group has no programmable keys; throwing here spares callers an
    // empty image.
    const int count = ecr::ProgKeyCount(driver_.Group());
    if (count == 0) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    return count;
}

// Reads the whole keyboard into Wide, leaving Pole free as a work area for one key. The block is
// sized before its address is passed to the job, and the position goes back to the start so that
// ReceiveProgKeys begins with key 1.
void RecordTables::LoadProgKeyImage() {
    const int count = ProgKeyCount();
    Wide& wide = driver_.pole_.GetWide();
    wide.SetSize(static_cast<uint32_t>(count * kProgKeySize));
    driver_.RunJob(0, count, wide.GetData(), count * kProgKeySize, false);
    if (ReceivedBytes() != count * kProgKeySize)
        throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(ReceivedBytes()), 0);
    wide.SetPosition(0);
}

void RecordTables::ReceiveProgKeys() {
    driver_.ClearRangesIfAny();
    const int count = ProgKeyCount();
    // Only the first call runs a job; later calls take the next key from the image, so Wide must
    // stay untouched until the receive ends.
    if (recordCounter_ == 0) LoadProgKeyImage();
    ++recordCounter_;
    if (recordCounter_ > count) {
        driver_.finished_ = true;
        return;
    }
    Pole& pole = driver_.pole_;
    std::memset(pole.Data(), 0, kProgKeySize);
    pole.CopyFromWide(kProgKeySize, 0);
    DecodeProgKey(Context(), pole, 0, recordCounter_);
    // Raised with the last key already, so the branch above only catches a call made after the
    // end.
    driver_.finished_ = recordCounter_ >= count;
}

void RecordTables::SendProgKeys() {
    const int count = ProgKeyCount();
    const RecordContext ctx = Context();
    Wide& wide = driver_.pole_.GetWide();
    // The image is prepared once, with the first key, and collects the later ones until
    // FinishProgKeys sends it. Nothing is pending until a key has been encoded without error.
    if (!progKeysLoaded_) {
        driver_.writePending_ = false;
        if (driver_.config_.ClearBefore() && !updating_) {
            // A new keyboard: every key blank, its steps the empty key.
            wide.SetSize(static_cast<uint32_t>(count * kProgKeySize));
            const uint8_t empty = EmptyKeyCode(driver_.Group(), FiscalOtherLanguage());
            // The fill skips the name at the front of each key and covers just its kProgKeySteps
            // step bytes.
            for (int k = 0; k < count; ++k) std::memset(wide.GetData() + k * kProgKeySize + kProgKeyNameSize, empty, kProgKeySteps);
        } else {
            // Keys the host does not send keep what the register has.
            LoadProgKeyImage();
        }
        progKeysLoaded_ = true;
    }
    const std::string id = ctx.Value("Key_ID");
    const int32_t n = ToInt(id);
    if (n < 1 || n > count) {
        error_.SetErrorDetail(kErrInvalidIndex, id, true);
        return;
    }
    recordCounter_ = n;
    Pole& pole = driver_.pole_;
    int badStep = 0;
    // The key is encoded in Pole first and copied to the image only on success, so a bad step
    // leaves the image as it was. badStep supplies the number of the Scan head named in the error.
    if (!EncodeProgKey(ctx, pole, 0, badStep)) {
        const std::string head = "Scan" + std::to_string(badStep);
        error_.SetErrorDetail(kErrInvalidValue, head + " = " + record_.GetValueByName(head, false), true);
        return;
    }
    // Key n has its fixed place whatever order the host sends: key 3 goes to offset 2 *
    // kProgKeySize. A key sent twice keeps its last version.
    wide.WriteAt(pole.Data(), static_cast<uint32_t>((n - 1) * kProgKeySize), kProgKeySize);
    driver_.writePending_ = true;
}

void RecordTables::FinishProgKeys() {
    Wide& wide = driver_.pole_.GetWide();
    if (!progKeysLoaded_ || !wide.HasBlock()) {
        driver_.writePending_ = false;
        return;
    }
    // The keyboard goes out as a single record of the whole block, although LoadProgKeyImage reads
    // it as one record per key.
    driver_.RunJob(0, 1, wide.GetData(), static_cast<int32_t>(wide.GetCapacity()), true);
    wide.Free();
    // Makes the next send prepare a fresh image, now that the block is freed.
    progKeysLoaded_ = false;
}

void RecordTables::UpdateProgKeys() {
    // The keyed key takes the host's values over the register's; the others stay.
    const int count = ProgKeyCount();
    const std::string id = record_.GetValueByName("Key_ID", false);
    const int32_t n = ToInt(id);
    if (n < 1 || n > count) {
        error_.SetErrorDetail(kErrInvalidIndex, id, true);
        return;
    }
    updating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating_};
    LoadProgKeyImage();
    // With the image loaded and this flag set, SendProgKeys skips its own preparation, so
    // ClearBefore cannot blank the other keys during an update.
    progKeysLoaded_ = true;
    Pole& pole = driver_.pole_;
    Wide& wide = pole.GetWide();
    std::memset(pole.Data(), 0, kProgKeySize);
    std::memcpy(pole.Data(), wide.GetData() + (n - 1) * kProgKeySize, kProgKeySize);
    CSavedRecord saved(record_);
    record_.SetAutoAdd(true);
    DecodeProgKey(Context(), pole, 0, n);
    record_.SetAutoAdd(false);
    record_.ApplySaved();
    // The merged record takes the normal send path, which repeats the index check and puts the key
    // into the image; the write follows only if that raised no error.
    SendProgKeys();
    if (error_.GetError() == 0 && driver_.writePending_) FinishProgKeys();
    if (error_.GetError() != 0) return;
    saved.Restore();
    record_.RemoveAllData();
}

// ---- basic keyboard --------------------------------------------------------------------------

void RecordTables::ReceiveBasicKeys() {
    driver_.ClearRangesIfAny();
    // Set first so that the early returns below end the receive; the last line takes it back while
    // keys remain.
    driver_.finished_ = true;
    if (!FiscalOtherLanguage()) {
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    Pole& pole = driver_.pole_;
    // The codes are read once and stay in Pole between calls, so nothing else may use Pole during
    // this receive.
    if (recordCounter_ == 0) {
        pole.Clear();
        driver_.RunJob(0, kBasicKeyCount, pole.Data(), kBasicKeysSize, false);
        if (ReceivedBytes() != kBasicKeysSize)
            throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(ReceivedBytes()), 0);
    }
    const int n = ++recordCounter_;
    if (n > kBasicKeyCount) return;
    const int32_t group = driver_.Group();
    record_.SetValue("Key_ID", std::to_string(n));
    record_.SetValue("Def_funct", KeyCodeName(pole[static_cast<size_t>(n - 1)], true, group, true));
    // The shift codes form a second run behind the first: key n has its default code at n - 1 and
    // its shift code at kBasicKeyCount + n - 1, so key 1's shift code is at kBasicKeyCount.
    record_.SetValue("shift_funct", KeyCodeName(pole[static_cast<size_t>(kBasicKeyCount - 1 + n)], true, group, true));
    driver_.finished_ = n >= kBasicKeyCount;
}

void RecordTables::SendBasicKeys() {
    if (!FiscalOtherLanguage()) {
        driver_.writePending_ = false;
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    Pole& pole = driver_.pole_;
    // The counter stays 0 until a key number is accepted, so if the first one is refused the next
    // call reads the register again; no key has been placed by then, so nothing is lost.
    if (recordCounter_ == 0) {
        // The keys the host does not send keep what the register has.
        pole.Clear();
        driver_.RunJob(0, kBasicKeyCount, pole.Data(), kBasicKeysSize, false);
        if (ReceivedBytes() != kBasicKeysSize)
            throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(ReceivedBytes()), 0);
        driver_.writePending_ = false;
    }
    const std::string id = record_.GetValueByName("Key_ID", true);
    const int32_t n = ToInt(id);
    if (n < 1 || n > kBasicKeyCount) {
        error_.SetErrorDetail(kErrInvalidIndex, id, true);
        driver_.writePending_ = false;
        return;
    }
    recordCounter_ = n;
    const int32_t group = driver_.Group();
    const struct {
        const char* head;
        int at;
    } keys[] = {{"Def_funct", n - 1}, {"shift_funct", kBasicKeyCount - 1 + n}};
    for (const auto& key : keys) {
        // A head the host leaves out keeps the code read from the register.
        if (record_.FindHead(key.head) < 0) continue;
        const std::string text = record_.GetValueByName(key.head, false);
        const auto code = KeyNameCode(text, true, group, true);
        if (!code) {
            error_.SetErrorDetail(kErrInvalidValue, std::string(key.head) + " = " + text, true);
            driver_.writePending_ = false;
            return;
        }
        pole[static_cast<size_t>(key.at)] = *code;
    }
    // FinishTableImage writes the image after the last key; this flag is what makes it do so.
    writeImagePending_ = true;
    driver_.writePending_ = true;
}

// ---- message lines ---------------------------------------------------------------------------

void RecordTables::SendMsg() {
    const RecordContext ctx = Context();
    const int width = MessageWidth(ctx);
    const int lines = record_.GetValueCount();
    if (lines < 1) {
        error_.SetError(kErrNoMessage);
        driver_.writePending_ = false;
        return;
    }
    // The number of lines comes from the host, so they get a buffer of their own instead of Pole,
    // and a failed allocation becomes an error state rather than an exception.
    std::vector<uint8_t> records;
    try {
        records.assign(static_cast<size_t>(lines) * static_cast<size_t>(width), 0);
    } catch (const std::bad_alloc&) {
        error_.SetError(kErrNoMemory);
        driver_.writePending_ = false;
        return;
    }
    // A shorter line ends with a zero byte; a line of the record's length fills it.
    for (int i = 0; i < lines; ++i) {
        const std::string line = record_.GetValueForDevice(i);
        // A line longer than the width is cut to it, so it cannot run into the next record.
        std::memcpy(records.data() + static_cast<size_t>(i) * width, line.data(), std::min(line.size(), static_cast<size_t>(width)));
    }
    // All lines go out in one job here, with no finishing step. RunJob takes the record size as
    // length / count: 4 lines of width 20 make 80 bytes, which is 20 per record.
    driver_.RunJob(0, lines, records.data(), static_cast<int32_t>(records.size()), true);
}

}  // namespace ecr
