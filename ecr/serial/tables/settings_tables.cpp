// Receipt settings, discounts and add-ons, date and time, rounding, printing and the receipt
// header, and the service block with its device windows. Every write reads the register's
// record first and changes only the fields whose heads the host's record holds.
#include <array>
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
#include "ecr/serial/records/settings_fields.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

// Asks the link how many bytes the last answer had; ReadServiceBlock learns the length of the
// block from it.
int32_t ReceivedBytes() { return VarlekQueryValue("ReceivedBytes", 0, 0); }

constexpr int kAddonSize = 24;
constexpr int kAddonKinds = 4;
constexpr int kPercentKinds = 2;
constexpr int kPercentPlaces = 2;
// Percent values count hundredths, so 9999 is 99.99. Going over these maxima only raises a warning
// in SendAddon; the width of the slot decides whether the entry is dropped.
constexpr uint32_t kPercentMax = 9999, kPercentLimitMax = 99;
constexpr uint32_t kAmountMax = 99999999, kAmountLimitMax = 9;
constexpr int kLogoHeadWidth = 24, kLogoHeadWidthGroup3 = 29;

const char* kClockHeads[] = {"Hour", "Minute", "Second", "Day", "Month", "Year"};

// Where a slot of the add-on record lies: value then limit, 2 bytes each for the percent
// kinds, 4 for the amount kinds.
struct AddonSlot {
    int at;
    int width;
};
// Indexed by kind: 0 and 1 are percent, 2 and 3 are amounts. Each slot takes twice its width, so
// the four fill bytes 0 to 3, 4 to 7, 8 to 15 and 16 to 23, which is exactly kAddonSize.
constexpr AddonSlot kAddonSlots[kAddonKinds] = {{0, 2}, {4, 2}, {8, 4}, {16, 4}};

// Writes the lowest byte first whatever the byte order of the host: 9999 in 2 bytes becomes 0x0F,
// 0x27. Bits above the width are lost, which is why SendAddon checks the slot range before it
// stores a value.
void PutLe(uint8_t* at, int width, uint32_t value) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Starts at the highest byte so that each step shifts the earlier ones up; 0x0F, 0x27 gives 9999
// again.
uint32_t GetLe(const uint8_t* at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

bool IsDigit01(const std::string& text) { return text == "0" || text == "1"; }

}  // namespace

// ---- the service block -----------------------------------------------------------------------

void RecordTables::ReadServiceBlock() {
    // The current table is driver state that belongs to the caller's job, so it is put back on
    // both the normal and the throwing path.
    const int32_t previous = driver_.Table();
    // Cleared first, so bytes behind a short answer are zero and not the remains of an earlier
    // read.
    serviceBlock_.fill(0);
    driver_.SetTable(kTableService);
    try {
        driver_.RunJob(0, 1, serviceBlock_.data(), kServiceBlockSize, false);
    } catch (...) {
        driver_.SetTable(previous);
        throw;
    }
    driver_.SetTable(previous);
    // The register fixes the size of its block: it must hold the model's sections, and it can
    // never be longer than the copy (the link refuses a larger answer).
    const int32_t received = ReceivedBytes();
    // A shorter block would put some of the model's field offsets behind the received data. The
    // size is stored only after this check, and WriteServiceBlock later sends exactly that many
    // bytes.
    if (received < ServiceBlockNeeded(driver_.Group()) || received > kServiceBlockSize)
        throw CVexaIOExcept(kAtJob, kErrWrongData, "ReceivedBytes = " + std::to_string(received), 0);
    serviceBlockSize_ = received;
}

// Sends the block back with the length that the last read reported, so ReadServiceBlock must have
// succeeded first; otherwise both length and content would be stale.
void RecordTables::WriteServiceBlock() {
    const int32_t previous = driver_.Table();
    driver_.SetTable(kTableService);
    try {
        driver_.RunJob(0, 1, serviceBlock_.data(), serviceBlockSize_, true);
    } catch (...) {
        driver_.SetTable(previous);
        throw;
    }
    driver_.SetTable(previous);
}

void RecordTables::ReceiveService() {
    driver_.ClearRangesIfAny();
    ReadServiceBlock();
    ReadServiceFields(Context(), serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_));
    driver_.finished_ = true;
}

// The block can only go back whole, so it is filled from the register first. Without that read,
// the bytes the host did not name would go out as leftovers of an earlier job.
void RecordTables::SendService() {
    ReadServiceBlock();
    WriteServiceFields(Context(), serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_));
    WriteServiceBlock();
}

// The device tables are windows of two or three device fields of the block.
namespace {
// The bounds first and last are positions in the field table that DeviceFieldTable returns, and
// both are inclusive.
struct DeviceWindow {
    int32_t table;
    int first, last;
};
// Together the windows cover the positions 0 to 11 without overlap, so writing one device leaves
// the fields of the others alone.
constexpr DeviceWindow kWindows[] = {
    {kTableCompc, 0, 2}, {kTableComsc, 5, 7}, {kTableScales, 8, 9}, {kTableCredit, 3, 4}, {kTableScales2, 10, 11},
};
// A table that has no window gets the first row. The reference points into a constant array, so it
// stays valid after the call.
const DeviceWindow& WindowOf(int32_t table) {
    for (const DeviceWindow& w : kWindows)
        if (w.table == table) return w;
    return kWindows[0];
}
}  // namespace

void RecordTables::ReceiveDevice() {
    driver_.ClearRangesIfAny();
    const DeviceWindow& w = WindowOf(driver_.Table());
    const RecordContext ctx = Context();
    ReadServiceBlock();
    ReadDeviceFields(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), DeviceFieldTable(ctx), w.first,
                     w.last, true);
    // Use is derived here from the port, so ReadDeviceFields must have filled Port before; a port
    // text gives 1, an empty one 0.
    ctx.Set("Use", ctx.Value("Port").empty() ? "0" : "1");
    driver_.finished_ = true;
}

void RecordTables::SendDevice() {
    const DeviceWindow& w = WindowOf(driver_.Table());
    const RecordContext ctx = Context();
    // A device not in use has no port.
    if (ctx.Has("Use") && ToInt(record_.GetValueByName("Use", false)) == 0) ctx.Set("Port", "");
    ReadServiceBlock();
    // A port that was blanked above because Use is 0 gets into the block through this call, so the
    // blanking has to come first.
    WriteDeviceFields(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), DeviceFieldTable(ctx), w.first,
                      w.last, true);
    WriteServiceBlock();
}

// ---- receipt settings ------------------------------------------------------------------------

void RecordTables::SendReceiptSet() {
    const RecordContext ctx = Context();
    const auto tables = ReceiptSetTables(ctx);
    if (tables.empty()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    for (const ReceiptSetTable& table : tables) {
        // A table with none of its heads in the host's record costs no link traffic.
        if (CountTableHeads(ctx, table.fields) == 0) continue;
        std::array<uint8_t, kReceiptSetSize> record{};
        // Each table is read, changed and written before the next one starts, so an exception in a
        // later table leaves the earlier ones already changed in the register.
        ReadOne(table.tableId, record.data(), kReceiptSetSize);
        WriteTableFields(ctx, record.data(), record.size(), table.fields);
        WriteOne(table.tableId, record.data(), kReceiptSetSize);
    }
    // The writes are done by now, so no pending write may remain for the close.
    driver_.writePending_ = false;
}

void RecordTables::ReceiveReceiptSet() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    const auto tables = ReceiptSetTables(ctx);
    if (tables.empty()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    bool any = false;
    for (const ReceiptSetTable& table : tables) {
        if (CountTableHeads(ctx, table.fields) == 0) continue;
        std::array<uint8_t, kReceiptSetSize> record{};
        ReadOne(table.tableId, record.data(), kReceiptSetSize);
        ReadTableFields(ctx, record.data(), record.size(), table.fields);
        any = true;
    }
    // A record that names none of the heads ends in the no-data exception and not in an empty
    // success.
    if (!any) throw CNoDataExcept(kTableReceiptSet);
    driver_.finished_ = true;
}

// ---- discounts and add-ons -------------------------------------------------------------------

void RecordTables::SendAddon() {
    // This method only checks and stores one entry. The kinds share one record or block, so
    // FinishAddon writes them together once the entries are collected.
    error_.SetError(0);
    const RecordContext ctx = Context();
    const bool group3 = driver_.Group() == 3;
    uint8_t id = 0;
    // An id that does not parse counts as 0. A wrong id is only a warning, because the kind is
    // worked out from the two flags below and not from the id.
    if (ParseU8(ctx.Value("Add_On_ID"), id, 4) != kParseOk) id = 0;
    if (id == 0 || (id > 2 && !group3)) error_.SetErrorDetail(kErrIndexCorrected, "Add_On_ID = " + ctx.Value("Add_On_ID"), true);
    const std::string disc = ctx.Value("Disc_Add_On"), type = ctx.Value("Type_Add_On");
    if (!IsDigit01(disc) || !IsDigit01(type)) {
        error_.SetErrorDetail(kErrInvalidData, "Disc_Add_On = " + disc + ", Type_Add_On = " + type, true);
        return;
    }
    // The discount flag is bit 0 and the type flag is bit 1: Disc_Add_On 1 with Type_Add_On 0 is
    // kind 1, and 0 with 1 is kind 2. The matching id is kind + 1, here 2 and 3.
    const int kind = (disc == "1" ? 1 : 0) + 2 * (type == "1" ? 1 : 0);
    // Outside group 3 the entries go into the service block, where this code places only the two
    // percent kinds.
    if (kind >= kPercentKinds && !group3) {
        error_.SetErrorDetail(kErrCannotSend, "Type_Add_On = " + type, true);
        return;
    }
    if (id != 0 && id != kind + 1) error_.SetErrorDetail(kErrIndexCorrected, "Add_On_ID = " + ctx.Value("Add_On_ID"), true);
    // A second entry of the same kind is refused and the first one is kept.
    if (addonSent_[static_cast<size_t>(kind)]) {
        error_.SetErrorDetail(kErrCannotSend, "Add_On_ID = " + std::to_string(kind + 1), true);
        return;
    }
    // The amounts of the amount kinds use DECIMAL_COUNT both ways; the percentages 2 decimals.
    const bool percent = kind < kPercentKinds;
    // With two places, a percent text of 12.50 becomes 1250.
    const int64_t value = percent ? ParseFixed64(ctx.Value("Value"), kPercentPlaces, ctx.config.Decimal())
                                  : ParseFixed64(ctx.Value("Value"), kPlacesOfDecimalCount, ctx.config);
    const int64_t limit = ToBigInt(ctx.Value("Limit"));
    const int64_t slotMax = percent ? 0xFFFF : 0xFFFFFFFFll;
    // There are two steps of limits. A percent value of 12000 is over the usual maximum, so it
    // raises the warning but is still stored; 70000 is also over the 2-byte slot and is dropped by
    // the check that follows.
    if (value > (percent ? kPercentMax : kAmountMax) || limit > (percent ? kPercentLimitMax : kAmountLimitMax) ||
        value < 0 || limit < 0)
        error_.SetErrorDetail(kErrIgnored, "Value = " + ctx.Value("Value") + ", Limit = " + ctx.Value("Limit"), true);
    // A value or limit its slot cannot hold is not sent at all, as the warning says.
    if (value < 0 || value > slotMax || limit < 0 || limit > slotMax) return;
    addonValue_[static_cast<size_t>(kind)] = static_cast<uint32_t>(value);
    addonLimit_[static_cast<size_t>(kind)] = static_cast<uint32_t>(limit);
    addonSent_[static_cast<size_t>(kind)] = true;
    driver_.writePending_ = true;
}

// Writes what SendAddon collected. Group 3 has an add-on record of its own, while the other groups
// keep the entries inside the service block, so the two paths read and write different tables.
void RecordTables::FinishAddon() {
    const bool group3 = driver_.Group() == 3;
    if (group3) {
        bool any = false, all = true;
        for (bool sent : addonSent_) any = any || sent, all = all && sent;
        if (!any) {
            driver_.writePending_ = false;
            return;
        }
        std::array<uint8_t, kAddonSize> record{};
        // When all four kinds were sent, each byte of the record is overwritten below and the read
        // can be skipped. With one missing, its slot must come from the register or it would be
        // written as zero.
        if (!all) ReadOne(kTableAddon, record.data(), kAddonSize);
        for (int k = 0; k < kAddonKinds; ++k) {
            if (!addonSent_[static_cast<size_t>(k)]) continue;
            const AddonSlot& slot = kAddonSlots[k];
            PutLe(record.data() + slot.at, slot.width, addonValue_[static_cast<size_t>(k)]);
            // The limit lies directly behind the value: for kind 2 the value is at byte 8 and the
            // limit at byte 12.
            PutLe(record.data() + slot.at + slot.width, slot.width, addonLimit_[static_cast<size_t>(k)]);
        }
        WriteOne(kTableAddon, record.data(), kAddonSize);
        return;
    }
    // The first two flags are enough, since SendAddon turns the amount kinds away outside group 3.
    if (!addonSent_[0] && !addonSent_[1]) {
        driver_.writePending_ = false;
        return;
    }
    ReadServiceBlock();
    for (int k = 0; k < kPercentKinds; ++k) {
        if (!addonSent_[static_cast<size_t>(k)]) continue;
        // Section 7 belongs to kind 0 and section 8 to kind 1, each with 2 bytes of value and 2 of
        // limit. ReceiveAddon uses the same places, so a change here must be made there too.
        const int at = ServiceOffset(driver_.Group(), 7 + k);
        PutLe(serviceBlock_.data() + at, 2, addonValue_[static_cast<size_t>(k)]);
        PutLe(serviceBlock_.data() + at + 2, 2, addonLimit_[static_cast<size_t>(k)]);
    }
    // Lowered before the write, so the flag is already down if WriteServiceBlock throws.
    driver_.writePending_ = false;
    WriteServiceBlock();
}

// Hands out one entry per call. The call with recordCounter_ at 0 reads the kinds from the
// register into the two arrays; later calls serve from the arrays, so the counter must be 0 when a
// new job starts.
void RecordTables::ReceiveAddon() {
    driver_.ClearRangesIfAny();
    const bool group3 = driver_.Group() == 3;
    const int entries = group3 ? kAddonKinds : kPercentKinds;
    if (recordCounter_ == 0) {
        addonValue_.fill(0);
        addonLimit_.fill(0);
        if (group3) {
            std::array<uint8_t, kAddonSize> record{};
            ReadOne(kTableAddon, record.data(), kAddonSize);
            for (int k = 0; k < kAddonKinds; ++k) {
                addonValue_[static_cast<size_t>(k)] = GetLe(record.data() + kAddonSlots[k].at, kAddonSlots[k].width);
                addonLimit_[static_cast<size_t>(k)] =
                    GetLe(record.data() + kAddonSlots[k].at + kAddonSlots[k].width, kAddonSlots[k].width);
            }
        } else {
            ReadServiceBlock();
            for (int k = 0; k < kPercentKinds; ++k) {
                const int at = ServiceOffset(driver_.Group(), 7 + k);
                addonValue_[static_cast<size_t>(k)] = GetLe(serviceBlock_.data() + at, 2);
                addonLimit_[static_cast<size_t>(k)] = GetLe(serviceBlock_.data() + at + 2, 2);
            }
        }
    }
    const int k = recordCounter_++;
    // A call after the last entry leaves the record alone and only reports the end.
    if (k >= entries) {
        driver_.finished_ = true;
        return;
    }
    const RecordContext ctx = Context();
    // Reverses the kind formula of SendAddon: k = 2 gives Disc_Add_On 0, id 3 and Type_Add_On 1.
    ctx.Set("Disc_Add_On", std::to_string(k & 1));
    ctx.Set("Add_On_Id", std::to_string(k + 1));
    ctx.Set("Type_Add_On", std::to_string(k >> 1));
    const uint32_t value = addonValue_[static_cast<size_t>(k)];
    ctx.Set("Value", k < kPercentKinds ? FormatFixed(value, kPercentPlaces, ctx.config.Decimal())
                                       : FormatFixed(value, kPlacesOfDecimalCount, ctx.config));
    ctx.Set("Limit", std::to_string(addonLimit_[static_cast<size_t>(k)]));
    // Raised together with the last entry, at k = 3 for group 3 and at k = 1 otherwise, so no
    // extra empty call is needed.
    driver_.finished_ = k + 1 >= entries;
}

// ---- date and time ---------------------------------------------------------------------------

void RecordTables::SendDateTime() {
    const RecordContext ctx = Context();
    const bool second = HasSecondGraphicLogo(ctx);
    // The second logo's head counts only on models that have that logo; alone on another model it
    // causes no read or write.
    bool any = ctx.Has("DateFormat") || ctx.Has("GRLogo") || (second && ctx.Has("GRLogoD"));
    for (const char* head : kClockHeads) any = any || ctx.Has(head);
    if (!any) {
        driver_.writePending_ = false;
        return;
    }
    ReadServiceBlock();
    uint8_t* block = serviceBlock_.data();
    const size_t size = static_cast<size_t>(serviceBlockSize_);
    if (ctx.Has("DateFormat")) {
        // Only the day-first and month-first forms have a place in the register.
        const int code = DateFormatCode(ctx.Value("DateFormat"));
        const FieldDesc field = DateFormatField(ctx);
        // The pointer moves to the byte of the field and the size shrinks by the same amount, so
        // SetBitField gets the true room left in the block.
        if (code == 0 || code == 1) SetBitField(block + field.byte, size - field.byte, field.bit, field.width, code);
    }
    const auto setSwitch = [&](const FieldDesc& field) {
        if (ctx.Has(field.head))
            SetBitField(block + field.byte, size - field.byte, field.bit, field.width, TextToBool(ctx.Value(field.head)) ? 1 : 0);
    };
    setSwitch(GraphicLogoField(ctx));
    if (second) setSwitch(SecondGraphicLogoField(ctx));
    // Section 9 holds the clock as six pairs of digit characters in the order of kClockHeads: the
    // hour at s, the year at s + 10. ReceiveDateTime relies on the same layout.
    const int s = ServiceOffset(driver_.Group(), 9);
    for (int i = 0; i < 6; ++i) {
        if (!ctx.Has(kClockHeads[i])) continue;
        const int32_t value = ctx.IntValue(kClockHeads[i]);
        // Only the year may be above 59, since it is cut to two digits below.
        const bool year = i == 5;
        // A value that is no time or date part leaves the register's as it is.
        if (value < 0 || (value > 59 && !year)) continue;
        const int at = s + 2 * i;
        // A pair that would reach past the received block is left out.
        if (static_cast<size_t>(at + 2) > size) continue;
        // Keeps the last two digits as characters: 2024 is stored as '2' and '4', and 7 as '0' and
        // '7'.
        block[at] = static_cast<uint8_t>('0' + (value % 100) / 10);
        block[at + 1] = static_cast<uint8_t>('0' + value % 10);
    }
    driver_.finished_ = true;
    WriteServiceBlock();
}

void RecordTables::ReceiveDateTime() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    const EcrTypeRow& row = driver_.Row();
    const bool second = HasSecondGraphicLogo(ctx);
    // These heads come from the model row or are fixed, so the host gets them even when the block
    // is not read.
    ctx.Set("GRLogoX", std::to_string(row.logoW));
    ctx.Set("GRLogoY", std::to_string(row.logoH));
    ctx.Set("GRLogoYD", second ? "120" : "0");
    ctx.Set("TimeFormat", "HH:MM:SS");
    if (!ctx.FiscalOtherLanguage()) ctx.Set("TextLogo", "0");
    bool asked = ctx.Has("DateFormat") || ctx.Has("GRLogo") || ctx.Has("GRLogoD");
    for (const char* head : kClockHeads) asked = asked || ctx.Has(head);
    driver_.finished_ = true;
    // The finished flag is already up, so this return ends the job without a read of the service
    // block.
    if (!asked) return;
    ReadServiceBlock();
    const uint8_t* block = serviceBlock_.data();
    const size_t size = static_cast<size_t>(serviceBlockSize_);
    const FieldDesc format = DateFormatField(ctx);
    // A single bit is read, so the code is 0 or 1, the same two that SendDateTime writes.
    ctx.Set("DateFormat", DateFormatName(static_cast<int>(GetBitField(block + format.byte, size - format.byte, format.bit, 1))));
    const FieldDesc logo = GraphicLogoField(ctx);
    ctx.Set("GRLogo", GetBitField(block + logo.byte, size - logo.byte, logo.bit, 1) ? "1" : "0");
    if (second) {
        const FieldDesc logoD = SecondGraphicLogoField(ctx);
        ctx.Set("GRLogoD", GetBitField(block + logoD.byte, size - logoD.byte, logoD.bit, 1) ? "1" : "0");
    }
    const int s = ServiceOffset(driver_.Group(), 9);
    for (int i = 0; i < 6; ++i) {
        const std::string digits(reinterpret_cast<const char*>(block + s + 2 * i), 2);
        // The register holds two year digits and the century is fixed: stored digits 24 come back
        // as 2024.
        ctx.Set(kClockHeads[i], i == 5 ? "20" + digits : digits);
    }
}

// ---- rounding and printing -------------------------------------------------------------------

void RecordTables::SendRound() {
    const RecordContext ctx = Context();
    const FieldTable fields = RoundFields(ctx);
    // Without a rounding head there is nothing to change, so both the read and the write of the
    // block are saved.
    if (CountTableHeads(ctx, fields) == 0) {
        driver_.writePending_ = false;
        return;
    }
    ReadServiceBlock();
    WriteTableFields(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), fields);
    driver_.finished_ = true;
    WriteServiceBlock();
}

void RecordTables::ReceiveRound() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    // The defaults go in before the reads, so where a table below holds the same head the
    // register's value replaces the default. The other order would overwrite what was read.
    for (const auto& [head, value] : {std::pair{"TPrice", "0"}, {"TTAX", "0"}, {"TAmount", "0"}, {"PROGTAX", "2"}, {"PROGRate", "3"}})
        ctx.Set(head, value);
    ReadServiceBlock();
    const size_t size = static_cast<size_t>(serviceBlockSize_);
    ReadTableFields(ctx, serviceBlock_.data(), size, RoundFields(ctx));
    // Both tables are decoded from the one copy of the block, so the aliases cost no second read.
    ReadTableFields(ctx, serviceBlock_.data(), size, RoundAliases(ctx));
    driver_.finished_ = true;
}

void RecordTables::SendPrint() {
    const RecordContext ctx = Context();
    const FieldTable fields = PrintFields(ctx);
    // Registers of the FiscalOtherLanguage kind are not sent any print settings; ReceivePrint
    // likewise gives them just its two fixed heads.
    if (ctx.FiscalOtherLanguage() || CountTableHeads(ctx, fields) == 0) {
        driver_.writePending_ = false;
        return;
    }
    ReadServiceBlock();
    WriteTableFields(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), fields);
    driver_.finished_ = true;
    WriteServiceBlock();
}

void RecordTables::ReceivePrint() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    ctx.Set("BreakPrint", "1");
    ctx.Set("Logo_ON_Journal", "1");
    driver_.finished_ = true;
    if (ctx.FiscalOtherLanguage()) return;
    ReadServiceBlock();
    ReadTableFields(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), PrintFields(ctx));
}

// ---- the receipt header ----------------------------------------------------------------------

namespace {
int LogoLineWidth(int32_t group) { return group == 3 ? kLogoHeadWidthGroup3 : kLogoHeadWidth; }
// The heads count from 1, so line i lies at (i - 1) * width in the record.
std::string UpHead(int i) { return "Up" + std::to_string(i); }
}  // namespace

void RecordTables::SendLogo() {
    const RecordContext ctx = Context();
    if (ctx.FiscalOtherLanguage()) {
        // The header and footer of these registers are text blocks of their own; both go out
        // at once, nothing is left for the close.
        driver_.WriteLogoLines();
        driver_.writePending_ = false;
        return;
    }
    const int32_t group = driver_.Group();
    const FieldDesc upLines = UpLinesField(ctx);
    if (ctx.Has("UpLines")) {
        // The line count lives in the service block and the texts in the logo table. Each has its
        // own read and write, so the host may send either one alone.
        ReadServiceBlock();
        WriteField(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), upLines);
        WriteServiceBlock();
    }
    const int lines = HeaderLineCount(group), width = LogoLineWidth(group);
    int present = 0;
    // Counted, not just tested, so that the read below can be skipped when the host supplies each
    // line.
    for (int i = 1; i <= lines; ++i) present += ctx.Has(UpHead(i)) ? 1 : 0;
    if (present > 0) {
        // Has room for nine lines of the wider form, 261 bytes, so HeaderLineCount must not go
        // above 9.
        std::array<uint8_t, 9 * kLogoHeadWidthGroup3> record{};
        const int size = lines * width;
        // Lines the host leaves out keep the register's text.
        if (present < lines) ReadOne(kTableLogo, record.data(), size);
        for (int i = 1; i <= lines; ++i) {
            if (!ctx.Has(UpHead(i))) continue;
            const std::string text = ctx.DeviceValue(UpHead(i));
            uint8_t* line = record.data() + (i - 1) * width;
            // Zeroed first, so a shorter text does not keep the tail of the old one. A longer text
            // is cut at the width, and one that fills the width has no closing zero.
            std::memset(line, 0, static_cast<size_t>(width));
            std::memcpy(line, text.data(), std::min(text.size(), static_cast<size_t>(width)));
        }
        WriteOne(kTableLogo, record.data(), size);
    }
    driver_.writePending_ = false;
}

void RecordTables::ReceiveLogo() {
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    if (ctx.FiscalOtherLanguage()) {
        driver_.ReadLogoLines();
        driver_.finished_ = true;
        return;
    }
    driver_.finished_ = true;
    ctx.Set("DownLines", "0");
    ctx.Set("Print_Down", "0");
    const int32_t group = driver_.Group();
    // Print_Up depends on UpLines, so asking for either head needs the service block.
    if (ctx.Has("UpLines") || ctx.Has("Print_Up")) {
        ReadServiceBlock();
        ReadField(ctx, serviceBlock_.data(), static_cast<size_t>(serviceBlockSize_), UpLinesField(ctx));
        // Derived from the line count just read: 3 lines give 1, and 0 lines give 0.
        ctx.Set("Print_Up", ToInt(ctx.Value("UpLines")) > 0 ? "1" : "0");
    }
    const int lines = HeaderLineCount(group), width = LogoLineWidth(group);
    bool asked = false;
    for (int i = 1; i <= lines; ++i) asked = asked || ctx.Has(UpHead(i));
    if (!asked) return;
    std::array<uint8_t, 9 * kLogoHeadWidthGroup3 + 1> record{};
    ReadOne(kTableLogo, record.data(), lines * width);
    for (int i = 1; i <= lines; ++i) {
        const char* line = reinterpret_cast<const char*>(record.data() + (i - 1) * width);
        // A line that fills its width has no closing zero, so the search for the end stops at the
        // width and does not run into the next line.
        ctx.SetFromDevice(UpHead(i), std::string(line, strnlen(line, static_cast<size_t>(width))));
    }
}

void RecordTables::SendAsUpdate() {
    // Settings records are whole: an update sends them as they are.
    driver_.Send();
}

}  // namespace ecr
