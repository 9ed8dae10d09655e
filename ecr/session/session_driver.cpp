// The session driver's life: building and resetting it, the log-in, the abort, and the
// dispatch of the current table to its handlers.
#include "ecr/session/session_driver.h"

#include <string>

#include "ecr/session/session_tables_data.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"

namespace ecr {

// The driver works on the frame's shared objects. Reset gives the transfer state its starting
// values, such as step_ at -1.
CSessionDriver::CSessionDriver(const FrameObjects& frame)
    : CRecordFamilyDriver(frame.record),
      config_(frame.config),
      connection_(frame.connection),
      error_(frame.error),
      receiptLines_(frame.receiptLines),
      ranges_(frame.config) {
    Reset();
}

CSessionDriver::~CSessionDriver() {
    sink_.reset();
    if (rawFile_) std::fclose(rawFile_);
    session_.Reset();
}

// The wrapper takes the rate as 16 bits, so a larger one is refused instead of being cut: 38400
// passes, 115200 does not.
bool CSessionDriver::OpenLink(uint8_t port, uint32_t baud) {
    if (port == 0 || baud == 0 || baud > 0xFFFF) return false;
    return session_.Open(port, static_cast<uint16_t>(baud));
}

void CSessionDriver::CloseLink() { session_.Close(); }

// True for a fiscal register outside the Czech setting. It selects the log-in protocol, the signed
// journal files and the confirmation, so a fiscal Czech register goes the plain way in all three.
bool CSessionDriver::FiscalPlain() const { return config_.Fiscal() && config_.Language() != kLanguageCzech; }

void CSessionDriver::StateError() { error_.SetError(session_.State()); }

void CSessionDriver::StateErrorDetail(const std::string& field) {
    error_.SetErrorDetail(session_.State(), field, true);
}

// Picks the most telling error: the wrapper's own state first, then a missing log-in, then the
// caller's fallback, and kErrForbiddenCall when no fallback was given.
void CSessionDriver::CallError(int32_t fallback) {
    if (session_.State() != 0) return error_.SetError(session_.State());
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    error_.SetError(fallback != 0 ? fallback : kErrForbiddenCall);
}

// ---- life ------------------------------------------------------------------------------------

// Closes what is open on the register and logs out; the state of the wrapper is the result.
int32_t CSessionDriver::EndTransfer() {
    tableReadStarted_ = false;
    journalTotal_ = pending_ = 0;
    // Job and table are closed while the log-in still stands, since both belong to it.
    if (session_.IsJobOpen()) session_.CloseJob();
    if (session_.IsTableOpen()) session_.CloseTable();
    session_.MapReplyStatus(0);
    if (session_.IsLoggedIn()) session_.Logout();
    return session_.State();
}

// EndTransfer has to come first, while the session still knows what is open; session_.Reset then
// wipes that knowledge. In this driver's own code this is the one place that clears abort_, so an
// abort holds for all later calls until here.
void CSessionDriver::Reset() {
    EndTransfer();
    sink_.reset();
    if (rawFile_) {
        std::fclose(rawFile_);
        rawFile_ = nullptr;
    }
    // Makes the next journal receive start a new download, even after one that ended at -2.
    step_ = -1;
    fieldList_.clear();
    fieldColumns_.clear();
    received_ = remaining_ = 0;
    moreBlocks_ = false;
    downloadFailed_ = false;
    lastReceiptClass_ = 0;
    status_.Clear();
    ranges_.Reset();
    stream_.Free();
    finished_ = false;
    write_ = false;
    abort_ = false;
    taxKept_.clear();
    session_.Reset();
    linkCache_.clear();
    linkCount_ = 0;
    linksChanged_ = false;
    linkRefused_ = false;
    block_ = {1, 2, 3, 4};
}

// The flag is set before the wrapper is told, so a call that returns early because of the abort
// already finds it set.
void CSessionDriver::Abort() {
    abort_ = true;
    session_.Abort();
    sink_.reset();
}

// An abort ends the transfer: the line is let go and error 16 stays until the next Reset.
void CSessionDriver::AbortNow() {
    EndTransfer();
    finished_ = true;
    connection_.ClosePort(config_);
    // Set after the log-out and the closing of the port, so that an error from either cannot hide
    // the abort.
    error_.SetError(kErrUserAbort);
    session_.Reset();
}

bool CSessionDriver::CheckAbortBefore() {
    if (!abort_) return false;
    AbortNow();
    return true;
}

void CSessionDriver::CheckAbortAfter() {
    // A wrapper call that met the abort left state 16 and its error; otherwise the abort is
    // carried out here.
    if (abort_ && session_.State() != kLinkAborted) AbortNow();
    else if (abort_) error_.SetError(kErrUserAbort);
}

// ---- log-in and the action -------------------------------------------------------------------

int CSessionDriver::Login() {
    // The link cache belongs to one log-in attempt and is emptied even when the session turns out
    // to be logged in already.
    finished_ = false;
    linkCache_.clear();
    linkCount_ = 0;
    linksChanged_ = false;
    linkRefused_ = false;
    if (!session_.IsOpen()) {
        error_.SetError(kErrPortNotOpen);
        return error_.GetError();
    }
    if (session_.IsLoggedIn()) return 0;
    // The protocol has to match the journal handling, so both depend on FiscalPlain.
    const int selector = FiscalPlain() ? kProtocolFiscal : kProtocolPlain;
    session_.LoginRetry(selector, static_cast<uint32_t>(config_.EcrNumber()), config_.EcrName());
    // Copies the wrapper's state as the error, so a good log-in also clears an older error.
    StateError();
    return error_.GetError();
}

void CSessionDriver::PrepareAction() {
    if (config_.TableId() == kTablePlu) LoadLinkCache();
}

const char* CSessionDriver::DefaultHeads(int32_t tableId, int32_t) const {
    return DefaultHeadList(tableId, CatalogueHeads());
}

// Sets up one action: the heads for the current table, the write flag that later lets EndDownload
// clear the journal, the log-in and the PLU link cache. When the log-in fails, nothing is prepared
// and the error tells why.
bool CSessionDriver::BeginAction(int32_t, int32_t type) {
    record_.ResetHeadsForTable(*this);
    write_ = type == 1;
    if (Login() != 0) return false;
    PrepareAction();
    return true;
}

void CSessionDriver::EndExchange(bool aborted) {
    if (!aborted) Finish();
}

// Writes what was only collected during the transfer: changed PLU links and the fiscal tax rates.
// Error levels other than 0, 2 and 3 skip this, so a badly ended transfer writes nothing more. The
// old error is cleared first, so that an error afterwards comes from these writes.
void CSessionDriver::Finish() {
    const int32_t level = error_.GetLevel();
    if (level != 0 && level != 2 && level != 3) return;
    error_.SetError(0);
    const int32_t table = config_.TableId();
    if (table == kTablePlu && linksChanged_) WriteLinkCache();
    if (table == kTableTax && config_.Fiscal() && !taxKept_.empty()) WriteFiscalTax();
    // A PLU whose links did not fit kept its old ones; the close says so.
    if (table == kTablePlu && linkRefused_ && error_.GetError() == 0) error_.SetError(kErrLinkFull);
}

// ---- dispatch --------------------------------------------------------------------------------

const SessionDispatch* CSessionDriver::Dispatch() const { return FindSessionDispatch(config_.TableId()); }

// Logs in on demand, so it also works without BeginAction, as in the port search. An unknown table
// sets finished_ too, or a caller reading until the end would never stop.
void CSessionDriver::Receive() {
    if (CheckAbortBefore()) return;
    if (!session_.IsLoggedIn() && Login() != 0) return;
    const SessionDispatch* row = Dispatch();
    if (!row) {
        error_.SetError(kErrUnsupportedInType);
        finished_ = true;
        return;
    }
    DispatchReceive(*row);
    CheckAbortAfter();
}

void CSessionDriver::Send() {
    if (CheckAbortBefore()) return;
    if (!session_.IsLoggedIn() && Login() != 0) return;
    // With a table already open the clearing is skipped, so a later record does not wipe out those
    // sent before it.
    if (config_.ClearBefore() && !session_.IsTableOpen() && !ClearBeforeSend()) return;
    // Sending has an upper limit on table ids that receiving does not have.
    const SessionDispatch* row = config_.TableId() > kHighestSessionTable ? nullptr : Dispatch();
    if (!row) {
        error_.SetError(kErrUnsupportedInType);
        return;
    }
    DispatchSend(*row);
    if (row->send != SessionStep::Unsupported) CheckAbortAfter();
    // The values are dropped even when the write failed, so the next record starts empty; the
    // early returns above leave them in place.
    record_.RemoveAllData();
}

void CSessionDriver::DispatchReceive(const SessionDispatch& row) {
    // Receiving and sending have separate flags for fiscal registers, while kRefuseFiscalNotCzech
    // blocks both directions. A refused table takes the default branch, the same as one without a
    // handler.
    const bool refused = ((row.flags & kRefuseFiscalReceive) && config_.Fiscal()) ||
                         ((row.flags & kRefuseFiscalNotCzech) && FiscalPlain());
    switch (refused ? SessionStep::Unsupported : row.receive) {
        case SessionStep::DeviceTable:
            ReadDeviceTable(row.receiveArg);
            if (row.flags & kInvertAddOnType) record_.InvertFlag("Type_Add_On");
            // Device table 0 is PLU, whose links are kept apart in the link cache and have to be
            // added to the record read.
            if (row.receiveArg == 0) AddLinkValues();
            break;
        case SessionStep::Objects: ReadObjects(ObjectListOf(row.id)); break;
        case SessionStep::Tax: {
            int count = 0, base = 0;
            // Fills count and base by reference. Reading and writing both get the shape here, so
            // they address the same objects.
            TaxRepeatShape(count, base);
            ReadRepeated(TaxObjects(), 4, count, base);
            break;
        }
        case SessionStep::Report: ReadReport(row.receiveArg, false); break;
        case SessionStep::GrandTotals: ReadReport(0, true); break;
        case SessionStep::Currency: ReadCurrency(); break;
        case SessionStep::Logo: ReadLogo(); break;
        case SessionStep::MemoryImage: ReadMemoryImage(); break;
        case SessionStep::DateTime: ReadDateTime(); break;
        case SessionStep::Rounding: ReadRounding(); break;
        case SessionStep::Print: ReadPrint(); break;
        case SessionStep::Printers: ReadRepeated(PrinterObjects(), 13, 7, 1); break;
        case SessionStep::Journal: ReadJournal(); break;
        default:
            error_.SetError(kErrUnsupportedInType);
            finished_ = true;
            break;
    }
}

void CSessionDriver::DispatchSend(const SessionDispatch& row) {
    const bool refused = ((row.flags & kRefuseFiscalSend) && config_.Fiscal()) ||
                         ((row.flags & kRefuseFiscalNotCzech) && FiscalPlain());
    switch (refused ? SessionStep::Unsupported : row.send) {
        case SessionStep::DeviceTable:
            // PLU records take their own way because their links go through the cache that Finish
            // writes back.
            if (row.sendArg == 0) return WritePlu();
            if (row.flags & kInvertAddOnType) {
                // The register holds this flag the other way round. It is turned for the write and
                // turned back, so the record keeps the caller's sense of it, matching the single
                // turn after a read.
                record_.InvertFlag("Type_Add_On");
                WriteDeviceTable(row.sendArg);
                record_.InvertFlag("Type_Add_On");
                return;
            }
            return WriteDeviceTable(row.sendArg);
        case SessionStep::Objects: return WriteObjects(ObjectListOf(row.id));
        case SessionStep::Tax: {
            // Fiscal tax values are only collected here; Finish writes them together once the
            // transfer has ended well enough.
            if (config_.Fiscal()) return KeepFiscalTax();
            int count = 0, base = 0;
            TaxRepeatShape(count, base);
            return WriteRepeated(TaxObjects(), 4, count, base);
        }
        case SessionStep::PluReportClear:
            ReportRun(1, 0, 0, static_cast<uint8_t>(DefaultPrintByte()));
            return;
        case SessionStep::PeriodClear:
            ReportRun(11, static_cast<uint8_t>(row.sendArg), 0, static_cast<uint8_t>(PrintMode()));
            return;
        case SessionStep::Currency: return WriteCurrency();
        case SessionStep::Logo: return UploadLogo();
        case SessionStep::DateTime: return WriteDateTime();
        case SessionStep::Rounding: return WriteRounding();
        case SessionStep::Print: return WritePrint();
        // The numbers have to equal those of the receive branch, or values would be written to
        // other objects than they were read from.
        case SessionStep::Printers: return WriteRepeated(PrinterObjects(), 13, 7, 1);
        case SessionStep::StockAddition: return AddStock();
        case SessionStep::Lock: return LockOrUnlock(30);
        case SessionStep::Unlock: return LockOrUnlock(31);
        case SessionStep::JournalClear: return ClearJournal(static_cast<uint8_t>(row.sendArg));
        case SessionStep::ReportByName: return ReportByName();
        default: error_.SetError(kErrUnsupportedInType); return;
    }
}

}  // namespace ecr
