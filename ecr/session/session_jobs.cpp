// Jobs of the session driver: report runs and report reads, reports by name, journal clearing,
// lock and unlock, stock addition and the memory image.
#include <string>

#include "ecr/session/session_device_tables.h"
#include "ecr/session/session_driver.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "platform/files.h"

namespace ecr {

namespace {

// Jobs on the register and the request codes they take.
constexpr uint16_t kJobStock = 0;
constexpr uint16_t kJobPeriodReport = 11;
constexpr uint16_t kJobReadReport = 12;
constexpr uint16_t kJobJournalClear = 23;
constexpr uint16_t kRequestRun = 6;
constexpr uint16_t kRequestReadReport = 2;
// The stock request uses the same number. Each goes out inside its own job, so the open job
// settles what a code means.
constexpr uint16_t kRequestJournalClear = 3;
constexpr uint16_t kRequestLock = 1;
constexpr uint16_t kRequestStock = 3;
constexpr uint32_t kAllRecords = 65535;

// Print modes of report runs: with the journal, printed, not printed.
constexpr int kPrintJournal = 0;
// ReadReport passes these numbers on as the print byte of its report run, so renumbering them
// changes what the register receives.
constexpr int kPrintOnly = 1;
constexpr int kPrintNone = 2;

// The memory image: settings objects of this id range, each a piece of raw bytes.
constexpr uint16_t kMemoryFirst = 2048;
constexpr uint16_t kMemoryLast = 4095;
constexpr const char* kMemoryFile = "RAM.bin";

// Reports by name: the job, whether a monthly form and a clearing form exist.
struct NamedReport {
    const char* name;
    uint16_t job;
    bool monthly;
    bool clearing;
};
// The job number goes straight to ReportRun. The two flags only serve ReportByName's checks:
// CLIENT with Monthly set is refused, and so is PLU_STOCK with type Z.
constexpr NamedReport kNamedReports[] = {
    {"PLU", 1, false, true},    {"DPT", 2, true, true},    {"ADDON", 3, true, true},
    {"PAY", 4, true, true},     {"CASHIER", 5, true, true}, {"TABLE", 6, true, true},
    {"CLIENT", 7, false, true}, {"HOURLY", 8, true, true}, {"PLU_STOCK", 9, false, false},
};

constexpr const char* kGrandTotals[] = {"GT1", "GT2", "GT3"};

}  // namespace

// The journal setting wins when both settings are on.
int CSessionDriver::PrintMode() const {
    if (config_.PrintReportJournal()) return kPrintJournal;
    if (config_.PrintReport()) return kPrintOnly;
    return kPrintNone;
}

// A PRINT head in the record overrides the configuration, and any non-zero number counts as 1.
// Without that head, either print setting gives 1; the conditional covers the whole "or"
// expression.
int CSessionDriver::DefaultPrintByte() const {
    if (record_.FindHead("PRINT") >= 0) return ToBigInt(record_.GetValueByName("PRINT", false)) != 0 ? 1 : 0;
    return config_.PrintReport() || config_.PrintReportJournal() ? 1 : 0;
}

// Request and answer in the open job; false with the wrapper's state as the error.
bool CSessionDriver::RequestJob(uint16_t code, const TlvMessage& request, int32_t& count) {
    // Cleared first so that a short answer is not followed by leftovers of an earlier one, which
    // the decoders would take for items.
    payload_.fill(0);
    if (session_.Request(code, request, count, payload_)) return true;
    StateError();
    return false;
}

// Runs one report from opening the job to closing it. In the request the print byte comes second,
// before `third`, unlike the parameter order here. The answer's first word is the register's own
// result: 0 is success, any other value becomes the error code.
bool CSessionDriver::ReportRun(uint16_t job, uint8_t first, uint8_t third, uint8_t print) {
    // AddStock leaves its job open, so a report asked for after it is refused here instead of
    // being sent into the wrong job.
    if (session_.IsJobOpen()) {
        error_.SetError(kErrForbiddenCall);
        return false;
    }
    if (!session_.OpenJob(job)) {
        StateError();
        return false;
    }
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, first);
    TlvPutByte(request, pos, print);
    TlvPutByte(request, pos, third);
    TlvPutByte(request, pos, 0);
    TlvPutLong(request, pos, 0);
    TlvPutLong(request, pos, 0);
    int32_t count = 0;
    if (!RequestJob(kRequestRun, request, count)) return false;
    uint16_t at = 0;
    const uint16_t result = TlvGetWord(payload_, at);
    // The read moves `at` past the item it decodes, so a position still at 0 means that the answer
    // holds no word. The same test appears in ReadReport and LockOrUnlock.
    if (at == 0) {
        error_.SetError(kErrDamagedData);
        session_.CloseJob();
        return false;
    }
    if (result != 0) {
        error_.SetError(result);
        session_.CloseJob();
        return false;
    }
    if (!session_.CloseJob()) {
        StateError();
        return false;
    }
    return true;
}

// Works in two calls told apart by step_. The first fetches the values into the record and sets
// step_ to 0; the second ends the action and may run the printed or clearing report. Grand totals
// send 0 in place of the period and have no report to run.
void CSessionDriver::ReadReport(int period, bool grandTotals) {
    if (step_ != 0) {
        if (!session_.OpenJob(kJobReadReport)) return StateError();
        TlvMessage request{};
        uint16_t pos = 0;
        TlvPutByte(request, pos, static_cast<uint8_t>(grandTotals ? 0 : period));
        TlvPutByte(request, pos, 0);
        int32_t count = 0;
        if (!RequestJob(kRequestReadReport, request, count)) return;
        if (!session_.CloseJob()) return StateError();
        // Checked before step_ changes, so an aborted read is not taken as done. From the next
        // line on, even a damaged or refused answer counts as the first call.
        if (abort_) return error_.SetError(kErrUserAbort);
        step_ = 0;
        uint16_t at = 0;
        const uint16_t result = TlvGetWord(payload_, at);
        if (at == 0) return error_.SetError(kErrDamagedData);
        if (result != 0) return error_.SetError(result);
        // The answer carries no names: values are matched to this list by position, so its order
        // must follow the register's. An answer with fewer values ends the loop without an error.
        const auto names = grandTotals ? std::span<const char* const>(kGrandTotals)
                                       : session::ReportNames(config_.Language() == kLanguageCzech);
        // Every value goes to the record under its name, also one the default heads do not name.
        const bool autoAdd = record_.AutoAdd();
        record_.SetAutoAdd(true);
        for (const char* name : names) {
            std::string text;
            if (!DecodeItemValue(payload_, at, text)) break;
            record_.SetValue(name, text);
        }
        record_.SetAutoAdd(autoAdd);
        error_.SetError(result);
        return;
    }
    // The second call ends the read; the period's report is printed (or, for a write action,
    // made as a clearing report) unless nothing is to be printed.
    finished_ = true;
    if (grandTotals) return;
    if (PrintMode() == kPrintNone && !write_) return;
    // The third byte is 1 for a plain report and 0 for a clearing one, the same coding that
    // ReportByName uses for X and Z.
    ReportRun(kJobPeriodReport, static_cast<uint8_t>(period), write_ ? 0 : 1, static_cast<uint8_t>(PrintMode()));
}

// Checks everything before the register is contacted: the name must be in the table, the type must
// be X or Z, and Z and Monthly need the matching flag of that report. The name and type are
// compared without regard to case, while the error details quote the text as the host gave it.
void CSessionDriver::ReportByName() {
    const std::string name = record_.GetValueByName("Report", false);
    const std::string type = UpperCp1250(record_.GetValueByName("Type", false));
    const std::string monthlyText = record_.GetValueByName("Monthly", false);
    const std::string print = record_.GetValueByName("Print", false);
    const NamedReport* report = nullptr;
    for (const auto& r : kNamedReports)
        if (EqualsNoCase(r.name, name)) report = &r;
    if (!report) return error_.SetErrorDetail(kErrUnsupportedInType, "Report = '" + name + "'", true);
    if ((type != "X" && type != "Z") || (type == "Z" && !report->clearing))
        return error_.SetErrorDetail(kErrBadParameter,
                                       "Type = '" + record_.GetValueByName("Type", false) + "', Report = '" + name + "'",
                                       true);
    const bool monthly = ParseTruth(monthlyText);
    if (monthly && !report->monthly)
        return error_.SetErrorDetail(kErrBadParameter, "Monthly = '" + monthlyText + "', Report = '" + name + "'", true);
    // A Print value in the record is passed on as its number, not reduced to 0 or 1; only an empty
    // one falls back to DefaultPrintByte.
    const uint8_t printByte = print.empty() ? static_cast<uint8_t>(DefaultPrintByte())
                                            : static_cast<uint8_t>(ToInt(print));
    ReportRun(report->job, monthly ? 1 : 0, type == "X" ? 1 : 0, printByte);
}

// Done in a single step: finished_ is set before anything can fail, so a failed clear ends the
// action too.
void CSessionDriver::ClearJournal(uint8_t kind) {
    finished_ = true;
    if (!session_.OpenJob(kJobJournalClear)) return StateError();
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, kind);
    TlvPutLong(request, pos, kAllRecords);
    TlvPutByte(request, pos, 0);
    int32_t count = 0;
    payload_.fill(0);
    const bool done = session_.Request(kRequestJournalClear, request, count, payload_);
    session_.CloseJob();
    // The state is read after the job is closed, so a failed close is reported as well as a failed
    // request.
    if (session_.State() != 0 || !done) {
        StateError();
        abort_ = false;
        return;
    }
    // The register has already cleared the journal here, so a late abort is dropped and the action
    // reports success.
    if (abort_) {
        abort_ = false;
        error_.SetError(0);
    }
}

// Lock and unlock send the same request; only the job number differs. The Status field is filled
// on every path, with the register's number or with a text that names the step that failed.
void CSessionDriver::LockOrUnlock(uint16_t job) {
    if (!session_.OpenJob(job)) {
        record_.SetValue("Status", "ErrOpen");
        return StateError();
    }
    TlvMessage request{};
    uint16_t pos = 0;
    TlvPutByte(request, pos, 0);
    int32_t count = 0;
    payload_.fill(0);
    const bool done = session_.Request(kRequestLock, request, count, payload_);
    session_.CloseJob();
    if (done) {
        uint16_t at = 0;
        const uint32_t status = TlvGetLong(payload_, at);
        record_.SetValue("Status", at == 0 ? std::string("ErrReadStatus") : FormatInt64(status));
    } else {
        record_.SetValue("Status", "ErrExecute");
    }
    // Runs after success too, and then reports the wrapper's state as it stands.
    StateError();
}

// The job stays open on return, so a run of additions opens it only once.
void CSessionDriver::AddStock() {
    if (!session_.IsJobOpen() && !session_.OpenJob(kJobStock)) return StateError();
    TlvMessage request{};
    uint16_t pos = 0;
    // The order of the items is the request's layout. The first value that does not fit stops the
    // chain with its error set, and nothing is sent.
    if (!EncodeItem(request, pos, kTlvLong, 4, record_.GetValueByName("PLU_id", false), "PLU_id") ||
        !EncodeItem(request, pos, kTlvByte, 1, record_.GetValueByName("AddType", false), "AddType") ||
        !EncodeItem(request, pos, kTlvQuantity, 8, record_.GetValueByName("Add_Stock", false), "Add_Stock"))
        return;
    int32_t count = 0;
    RequestJob(kRequestStock, request, count);
}

void CSessionDriver::ReadMemoryImage() {
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    std::string name = record_.GetValueByName("Name", false);
    if (name.empty()) name = kMemoryFile;
    // A new image replaces an old one of the same name instead of being glued onto it.
    error_.DeleteFile(platform::SanitiseFileName(name));
    finished_ = false;
    // Reads the whole range, at most 2048 objects, within one call and appends each piece in id
    // order, which is what makes the file a continuous image.
    for (uint32_t id = kMemoryFirst; id <= kMemoryLast; ++id) {
        payload_.fill(0);
        if (!session_.ReadObject(static_cast<uint16_t>(id), payload_)) {
            if (session_.State() == kDeviceCannotRead) {
                // The register's memory ends here.
                session_.MapReplyStatus(0);
                break;
            }
            return StateError();
        }
        uint16_t pos = 0, length = 0;
        const uint8_t* bytes = TlvGetBytes(payload_, pos, length);
        if (bytes && length > 0) error_.AppendRawLog(bytes, length, name);
        // An abort leaves finished_ false and keeps the pieces written so far.
        if (abort_) return;
    }
    finished_ = true;
}

}  // namespace ecr
