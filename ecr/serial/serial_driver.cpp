#include "ecr/serial/serial_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/records/serial_heads.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "links/varlek/varlek.h"
#include "platform/clock.h"
#include "ecr/frame/notify.h"

namespace ecr {

namespace {

// Protocol variants the greeting names: plain and fiscal tables, Czech or not.
constexpr int32_t kVariantPlain = 1;
constexpr int32_t kVariantCzech = 2;
constexpr int32_t kVariantCzechFiscal = 18;
constexpr int32_t kVariantFiscal = 27;

// The ONLINE_INFO record is the name plus this many bytes.
constexpr int kOnlineInfoExtra = 41;

// The level of an error that warns about one record of an exchange.
constexpr int32_t kWarningLevel = 3;

// Model groups whose PLU clear also clears the stock movement counters.
constexpr int32_t kGroupsWithStockCounters[] = {5, 6, 8, 10, 12, 15};

// How long a register reorganises its PLU memory after an update: per PLU of its capacity, by
// model group, plus a base. A group without a row has no PLU record this driver can send.
struct ReorganisationRate {
    int32_t firstGroup;
    int32_t lastGroup;
    uint64_t tenthsOfMsPerPlu;
};
constexpr ReorganisationRate kReorganisationRates[] = {
    {1, 1, 14}, {4, 6, 14}, {3, 3, 11}, {7, 15, 8},
};
constexpr uint64_t kReorganisationBaseMs = 1300;

// A row that stands for "no model": every size 0, so no job can be built from it.
constexpr EcrTypeRow kNoRow = {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, ""};

// Command codes of the tables with one code for both directions (PLU and ONLINE are chosen in
// GetCommandCode; REPORTS always runs under an override).
struct CommandRow {
    int32_t table;
    uint8_t read;
    uint8_t write;
};
constexpr CommandRow kCommands[] = {
    {1, 4, 4},      {2, 26, 26},    {3, 5, 5},      {4, 11, 2},     {5, 16, 16},    {6, 0, 0},
    {10, 7, 7},     {11, 8, 8},     {12, 6, 6},     {20, 12, 12},   {21, 13, 13},   {22, 14, 14},
    {100, 17, 17},  {101, 9, 9},    {102, 1, 1},    {132, 1, 1},    {133, 1, 1},    {134, 1, 1},
    {135, 1, 1},    {165, 1, 1},    {103, 15, 15},  {104, 50, 50},  {109, 29, 29},  {118, 51, 51},
    {125, 37, 37},  {127, 40, 40},  {171, 19, 19},  {172, 20, 20},  {200, 21, 21},  {201, 36, 36},
    {202, 34, 34},  {203, 32, 32},  {204, 35, 35},  {205, 33, 33},  {206, 24, 24},  {207, 46, 46},
    {208, 58, 58},  {210, 65, 65},  {211, 66, 66},  {212, 67, 67},  {213, 27, 27},
};

}  // namespace

CSerialDriver::CSerialDriver(const FrameObjects& frame)
    : CRecordFamilyDriver(frame.record),
      config_(frame.config),
      connection_(frame.connection),
      error_(frame.error),
      receiptLines_(frame.receiptLines),
      ranges_(frame.config) {
    Reset();
    writePending_ = false;
    writeJob_ = false;
    lastJobTick_ = 0;
    portOpen_ = false;
    modemLine_ = false;
    waiting_ = false;
}

CSerialDriver::~CSerialDriver() {
    if (portOpen_ && !modemLine_) VarlekCloseLine();
}

const EcrTypeRow& CSerialDriver::Row() const {
    const EcrTypeRow* row = config_.CurrentTypeRow();
    return row ? *row : kNoRow;
}

int32_t CSerialDriver::Group() const { return Row().group; }

bool CSerialDriver::FiscalOtherLanguage() const { return config_.Fiscal() && config_.Language() != kLanguageCzech; }

int32_t CSerialDriver::Variant() const {
    if (config_.Language() == kLanguageCzech) return config_.Fiscal() ? kVariantCzechFiscal : kVariantCzech;
    return config_.Fiscal() ? kVariantFiscal : kVariantPlain;
}

int32_t CSerialDriver::Table() const { return config_.TableId(); }

void CSerialDriver::SetTable(int32_t id) const { config_.SetTableId(id); }

// ---- entry points ----------------------------------------------------------------------------

void CSerialDriver::Reset() {
    pole_.Clear();
    writePending_ = false;
    ranges_.Reset();
    finished_ = false;
    overrideSet_ = false;
    overrideCode_ = 0;
    receiveComplete_ = false;
    tables_.Reset();
    readHadError_ = false;
    journal_ = {};
    registerPluCapacity_ = 0;
    registerCashierCount_ = 0;
    hour_ = 0;
}

bool CSerialDriver::OpenPort(uint8_t port, uint32_t baud) {
    if (baud > 0x7fffffffu) baud = 0;
    const int32_t result = VarlekOpenPort(port, static_cast<int32_t>(baud));
    if (result != 0) {
        error_.SetError(result);
        return false;
    }
    portOpen_ = true;
    return true;
}

void CSerialDriver::ClosePort() {
    // A dialled register-side line stays up until it is hung up on purpose.
    if (!modemLine_) VarlekCloseLine();
    portOpen_ = false;
}

void CSerialDriver::SetLinkOption(const std::string& option) { VarlekSetOption(option.c_str()); }

// The driver's own default heads (fiscal other-language mode) replace the catalogue's; the
// catalogue's look-up by id falls back to the PLU entry, and so does the driver's.
const char* CSerialDriver::DefaultHeads(int32_t tableId, int32_t) const {
    const int32_t id = FindTableIndex(tableId, true) < 0 ? kTablePlu : tableId;
    if (const char* own = SerialDefaultHeadList(id, config_.Fiscal() && config_.Language() != kLanguageCzech))
        return own;
    return DefaultHeadList(tableId, CatalogueHeads());
}

bool CSerialDriver::BeginAction(int32_t, int32_t type) {
    record_.ResetHeadsForTable(*this);
    SetWriteJob(type == 1);
    return true;
}

void CSerialDriver::EndExchange(bool aborted) {
    // After an abort nothing more is sent: the pending lines stay unsent. A warning about one
    // record (level 3: an index corrected, a kind sent twice, a value ignored) does not hold
    // back what the exchange's other records placed.
    if (aborted || !writePending_) return;
    if (error_.GetError() != 0 && error_.GetLevel() != kWarningLevel) return;
    FinishWrite();
    if (error_.GetError() == 0) error_.WriteError(0);
}

bool CSerialDriver::SendRunsAsUpdate(int32_t tableId) const { return tableId == kTableLplu; }

int CSerialDriver::AbortLink() {
    VarlekAbort();
    waiting_ = false;
    return 0;
}

// ---- command codes ---------------------------------------------------------------------------

int CSerialDriver::GetCommandCode(bool write) {
    if (overrideSet_) {
        const uint8_t wire = TakeCommandOverride();
        return write ? wire : wire - kReadCommand;
    }
    const int32_t table = Table();
    if (table == kTablePlu) {
        const int32_t group = Group();
        if (group == 1 && (!config_.Fiscal() || config_.Language() == kLanguageCzech))
            return write ? kCmdPluGroup1Write : kCmdPluGroup1Read;
        if (!write) return config_.SellReport() ? kCmdPluSellRead : kCmdPluRead;
        // Buffered records go under the command of their own length, whatever heads the host's
        // last record had.
        const std::optional<bool> buffered = tables_.PendingPluWithStock();
        const bool stock = buffered ? *buffered : record_.FindHead("STOCK") >= 0 && group != 1 && group != 13;
        return stock ? kCmdPluWriteWithStock : kCmdPluWrite;
    }
    if (table == kTableOnline) return IsOnlineReceiptMode() ? kCmdOnlineReceipt : kCmdOnline;
    for (const CommandRow& row : kCommands)
        if (row.table == table) return write ? row.write : row.read;
    throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
}

// ---- record jobs -----------------------------------------------------------------------------

void CSerialDriver::ReadRecords(int32_t n, int32_t recordSize) {
    ranges_.Next(true);
    finished_ = true;
    if (ranges_.TakeMoreFlag()) {
        pole_.Clear();
        const int32_t capacity = recordSize > 0 ? recordSize * n : Pole::kSize;
        RunJob(0, n, pole_.Data(), capacity > Pole::kSize ? Pole::kSize : capacity, false);
        // A read that brought fewer bytes than its records need is a damaged answer, not a
        // record of zeros.
        const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
        if (recordSize > 0 && received < recordSize * n)
            throw CVexaIOExcept(kAtJob, kErrWrongData,
                                "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(recordSize * n), 0);
    }
}

void CSerialDriver::WriteRecords(int32_t n, int32_t recordSize) {
    ranges_.Next(true);
    RunJob(0, n, pole_.Data(), recordSize * n, true);
    pole_.Clear();
}

void CSerialDriver::ClearRangesIfAny() {
    if (ranges_.GetCount() > 0) ranges_.Reset();
}

void CSerialDriver::SetSingleRange(uint32_t from, uint32_t to) {
    ranges_.Reset();
    ranges_.AddRange(from, to);
}

// ---- receive ---------------------------------------------------------------------------------

void CSerialDriver::Receive() {
    error_.SetSendFlag(false);
    receiveComplete_ = false;
    try {
        const int32_t table = Table();
        if (table != kTableGrLogo && table != kTableGrLogoD) record_.RemoveAllData();
        if (RecordTables::Serves(table)) tables_.Receive(table);
        else switch (table) {
            case kTableOnlineInfo:
                ClearRangesIfAny();
                ReadRecords(1, Row().nameLength + kOnlineInfoExtra);
                ReadOnlineInfo();
                break;
            case kTableOnlineTax:
                ClearRangesIfAny();
                ReadRecords(1, kOnlineTaxAmounts * kAmountSize);
                ReadOnlineTax();
                break;
            case kTableJournalLen:
                ClearRangesIfAny();
                ReadRecords(1, 8);
                ReadJournalLength();
                break;
            case kTableJournal:
            case kTableReceipt:
                ReceiveJournal();
                break;
            case kTableHourly:
                ClearRangesIfAny();
                ReadHourly();
                break;
            case kTableGrLogo: case kTableGrLogoD:
                ClearRangesIfAny();
                ReadGraphicLogo();
                break;
            default:
                ClearRangesIfAny();
                finished_ = true;
                error_.WriteError(kErrUnsupportedInType);
                return;
        }
        receiveComplete_ = error_.GetError() == 0;
        if (!receiveComplete_) readHadError_ = true;
    } catch (const CVexaIOExcept&) {
        writePending_ = false;
        finished_ = true;
        readHadError_ = true;
    } catch (const CNoDataExcept&) {
        writePending_ = false;
        finished_ = true;
        throw;
    }
}

void CSerialDriver::AfterReceive() {
    error_.SetSendFlag(true);
    if (!finished_) return;
    // Only a receive that delivered all its data, every step without an error, may be
    // followed by the jobs that clear it on the register.
    if (!receiveComplete_ || readHadError_) return;
    receiveComplete_ = false;
    try {
        const int32_t table = Table();
        if (writeJob_) {
            switch (table) {
                case kTablePlu:
                    // A PLU read with the write direction clears the sales counters it read.
                    if (GetPluCapacity() == 0) {
                        error_.SetError(kErrUnsupportedInType);
                        break;
                    }
                    SetTable(kTablePluClr);
                    ranges_.Reset();
                    ranges_.AddRange(1, GetPluCapacity());
                    pole_[0] = config_.PrintReport() ? 1 : 0;
                    RunPluClear();
                    break;
                case kTableDaily:
                case kTableMonthly:
                    if (table == kTableMonthly && config_.Fiscal()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
                    SetTable(table == kTableDaily ? kTableDailyClr : kTableMonthlyClr);
                    pole_[0] = FiscalOtherLanguage() ? 1 : (config_.PrintReport() ? 1 : 0);
                    WriteRecords(1, 1);
                    break;
                case kTableJournal:
                case kTableReceipt:
                    SetTable(table == kTableJournal ? kTableJournalClr : kTableReceiptClr);
                    std::memset(pole_.Data(), 0, 8);
                    WriteRecords(1, 8);
                    break;
                default: error_.SetError(kErrNoClosingJob); break;
            }
        } else if (config_.PrintReport() && (table == kTableDaily || table == kTableMonthly) && FiscalOtherLanguage()) {
            if (table == kTableMonthly) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
            SetTable(kTableDailyClr);
            pole_[0] = 0;
            WriteRecords(1, 1);
        }
    } catch (const CVexaIOExcept&) {
        writePending_ = false;
        finished_ = true;
    }
}

// ---- send ------------------------------------------------------------------------------------

void CSerialDriver::Send() {
    error_.SetSendFlag(true);
    const bool clearOnline = config_.ClearOnline();
    config_.SetClearOnline(false);
    writePending_ = true;
    try {
        const int32_t table = Table();
        if (RecordTables::Serves(table)) tables_.Send(table);
        else switch (table) {
            case kTableOnline:
                if (clearOnline) ClearOnlineReceipt();
                SendOnline();
                break;
            case kTablePluClr: {
                const uint32_t capacity = GetPluCapacity();
                if (capacity == 0) {
                    error_.SetError(kErrUnsupportedInType);
                    break;
                }
                pole_[0] = static_cast<uint8_t>(ToInt(record_.GetValueByName("Print", true)));
                if (ranges_.GetCount() == 0) ranges_.AddRange(1, capacity);
                RunPluClear();
                break;
            }
            case kTableMonthlyClr:
                if (config_.Fiscal()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
                [[fallthrough]];
            case kTableDailyClr:
                pole_[0] = FiscalOtherLanguage() ? 1 : static_cast<uint8_t>(ToInt(record_.GetValueByName("Print", true)));
                WriteRecords(1, 1);
                break;
            case kTableJournalClr:
            case kTableReceiptClr:
                std::memset(pole_.Data(), 0, 8);
                WriteRecords(1, 8);
                break;
            case kTableOpenDrawer:
                pole_[0] = 0;
                pole_[1] = 0;
                WriteRecords(1, 2);
                break;
            case kTableGrLogo: case kTableGrLogoD:
                WriteGraphicLogo();
                break;
            default:
                writePending_ = false;
                error_.WriteError(kErrUnsupportedInType);
                break;
        }
    } catch (const CVexaIOExcept&) {
        writePending_ = false;
        finished_ = true;
    } catch (const CVexaDataExcept&) {
        if (pole_.GetWide().GetCount() == 0) writePending_ = false;
    }
    record_.RemoveAllData();
}

void CSerialDriver::RunPluClear() {
    // Each range is cleared by one job; every record of a range carries the print flag, so the
    // link sees whole records. Then the online PLUs and, on the models that keep them, the
    // stock movement counters.
    const uint8_t print = pole_[0];
    for (int i = 0; i < ranges_.GetCount(); ++i) {
        const uint32_t start = ranges_.GetStart(i);
        const uint32_t length = ranges_.GetEnd(i) - start + 1;
        std::vector<uint8_t> flags(length, print);
        RunJob(static_cast<int32_t>(start) - 1, static_cast<int32_t>(length), flags.data(),
               static_cast<int32_t>(length), true);
    }
    if (ToInt(record_.GetValueByName("ONLINE_PLU", true)) > 0) {
        SetCommandOverride(kCmdOnlinePluClear);
        RunJob(0, 1, pole_.Data(), 1, true);
    }
    const int32_t group = Group();
    const uint32_t model = Row().model;
    if (std::ranges::find(kGroupsWithStockCounters, group) != std::end(kGroupsWithStockCounters) && model != 64 &&
        model != 80) {
        uint8_t mask = 0;
        const char* kinds[] = {"Clr_Receive", "Clr_HandOut", "Clr_Orders", "Clr_Inventories"};
        for (int bit = 0; bit < 4; ++bit)
            if (ToInt(record_.GetValueByName(kinds[bit], true)) > 0) mask = static_cast<uint8_t>(mask | (1u << bit));
        if (mask != 0) {
            SetCommandOverride(kCmdStockClear);
            pole_[0] = mask;
            RunJob(0, 1, pole_.Data(), 1, true);
        }
    }
}

void CSerialDriver::FinishWrite() {
    try {
        const int32_t table = Table();
        if (RecordTables::Serves(table)) {
            tables_.FinishWrite(table);
            return;
        }
        if (table == kTableOnline) {
            Wide& wide = pole_.GetWide();
            const int32_t lines = wide.GetCount();
            if (wide.HasBlock() && lines > 0) {
                RunJob(0, lines, wide.GetData(), lines * OnlineLineSize(), true);
                wide.Clear();
            }
            writePending_ = false;
            return;
        }
        // Every other table this driver serves sends at once (a graphic logo too): nothing is
        // left to send.
        writePending_ = false;
    } catch (const CVexaIOExcept&) {
        writePending_ = false;
        finished_ = true;
    }
}

void CSerialDriver::Update() {
    const int32_t table = Table();
    if (!RecordTables::Serves(table)) {
        error_.WriteError(kErrUnsupportedInType);
        return;
    }
    try {
        tables_.Update(table);
    } catch (const CVexaIOExcept&) {
        writePending_ = false;
        finished_ = true;
    }
}

void CSerialDriver::WaitPluReorganisation(uint32_t capacity) {
    // The register reorganises its PLU memory after a write; nothing may reach it before that
    // is over.
    const int32_t group = Group();
    const ReorganisationRate* rate = nullptr;
    for (const ReorganisationRate& r : kReorganisationRates)
        if (group >= r.firstGroup && group <= r.lastGroup) rate = &r;
    if (!rate) throw CVexaDataExcept(kAtData, kErrPluNotSendable, 2);
    const uint64_t waitMs = capacity * rate->tenthsOfMsPerPlu / 10 + kReorganisationBaseMs;
    const uint64_t start = static_cast<uint64_t>(platform::TickMs());
    waiting_ = true;
    while (static_cast<uint64_t>(platform::TickMs()) - start < waitMs) {
        PumpMessages();
        if (!waiting_) throw CVexaIOExcept(kAtJob, kErrUserAbort, 0);
        platform::SleepMs(1);
    }
    waiting_ = false;
}

}  // namespace ecr
