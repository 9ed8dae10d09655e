// The job engine: every exchange with a register is one job under one command code, started on
// the serial-link library and polled to its end while the caller's window keeps working. Its
// outcome becomes one error number: the link's own error first, then the register's status,
// then the job's final status.
#include <algorithm>
#include <cstring>
#include <span>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/notify.h"
#include "ecr/frame/type_tables.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/online_lines.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"
#include "platform/clock.h"

namespace ecr {

namespace {

// The link's "LastErrorCode"; anything unlisted is kErrLinkErrorBase + the code.
constexpr CodePair kLinkErrorMap[] = {
    {kVarlekErrorNone, 0},
    {kVarlekErrorNoAnswer, kErrLinkTimeout},
    {kVarlekErrorLineLost, kErrLinkTimeout},
    {kVarlekErrorRecordRefused, kErrWrongData},
    {kVarlekErrorBadRecordSize, kErrWrongData},
    {kVarlekErrorBadCommand, kErrWrongData},
    {kVarlekErrorNoData, kErrWrongData},
    {kVarlekErrorWrongCharacters, kErrWrongData},
    {kVarlekErrorNumberRefused, kErrSendFailed},
    {kVarlekErrorModelRefused, kErrSendFailed},
    {kVarlekErrorAborted, kErrUserAbort},
    {kVarlekErrorDoesNotFit, kErrSendFailedUnknown},
    {0, kErrLinkErrorBase},
};

// Device statuses with a text of their own become 300 + n; others have no entry.
constexpr CodePair kDeviceStatusMap[] = {
    {0, 0},
    {2, 302}, {3, 303}, {4, 304}, {5, 305}, {6, 306}, {7, 307}, {8, 308}, {9, 309}, {10, 310},
    {11, 311}, {12, 312}, {13, 313}, {14, 314}, {15, 315}, {16, 316},
    {18, 318}, {19, 319}, {20, 320}, {21, 321}, {22, 322}, {23, 323}, {24, 324},
    {26, 326}, {27, 327}, {28, 328}, {29, 329}, {30, 330}, {31, 331}, {32, 332}, {33, 333},
    {34, 334}, {35, 335}, {36, 336}, {37, 337}, {38, 338}, {39, 339}, {40, 340}, {41, 341},
    {42, 342}, {43, 343}, {44, 344}, {45, 345}, {46, 346}, {47, 347}, {48, 348}, {49, 349},
    {50, 350}, {51, 351},
    {56, 356}, {57, 357}, {58, 358}, {59, 359}, {60, 360}, {61, 361}, {62, 362}, {63, 363}, {64, 364},
    {66, 366}, {67, 367}, {68, 368}, {69, 369}, {70, 370}, {71, 371}, {72, 372},
    {101, 401}, {103, 403}, {105, 405}, {106, 406}, {108, 408}, {109, 409},
    {111, 411}, {112, 412}, {113, 413}, {114, 414}, {117, 417}, {118, 418}, {119, 419}, {120, 420},
    {122, 422}, {124, 424}, {125, 425}, {127, 427}, {128, 428}, {130, 430}, {131, 431}, {132, 432},
    {135, 435}, {136, 436}, {137, 437}, {138, 438}, {139, 439}, {142, 442}, {143, 443}, {144, 444},
    {156, 456}, {157, 457}, {158, 458}, {190, 490}, {193, 493}, {194, 494}, {195, 495}, {196, 496},
    {197, 497}, {199, 499},
    {0, 0},
};

// Final poll statuses.
constexpr CodePair kPollStatusMap[] = {
    {kVarlekStatusDone, 0},
    {kVarlekStatusAborted, kErrUserAbort},
    {kVarlekStatusNoAnswer, kErrNoAnswer},
    {kVarlekStatusDamaged, kErrWrongTypeOrCommand},
    {kVarlekStatusRefused, kErrWriteRefused},
    {kVarlekStatusTooLarge, kErrNoEndPacket},
    {kVarlekStatusPort, kErrWrongRegisterNumber},
    {kVarlekStatusWarning, 0},
    {kVarlekStatusBusy, kErrSaleInProgress},
    {kVarlekStatusLineLost, kErrLinkTimeout},
    {0, 0},
};

// The spans view tables of static lifetime, so callers may keep them.
std::span<const CodePair> MapOf(CodeMap map) {
    switch (map) {
        case CodeMap::LinkError: return kLinkErrorMap;
        case CodeMap::DeviceStatus: return kDeviceStatusMap;
        case CodeMap::PollStatus: return kPollStatusMap;
    }
    return {};
}

// The pause a register needs between two jobs, by model.
constexpr uint64_t kJobGapMs = 2000;
constexpr uint64_t kJobGapGroup1Ms = 4000;
constexpr uint64_t kJobGapLateGroupsMs = 750;   // model groups above 8
constexpr uint32_t kModelWithDefaultGap = 74;  // model group 1 too, but the usual gap

uint64_t Now() { return static_cast<uint64_t>(platform::TickMs()); }

}  // namespace

// Looks a code up in one of the tables above. An unlisted code sets notFound and yields the
// closing pair's driver number, with the code added when addCode is set: an unlisted link error n
// becomes kErrLinkErrorBase + n. An unlisted device status such as 17 gives 0, the same as
// success, so the caller must look at notFound to tell them apart.
int32_t MapDeviceCode(CodeMap map, int32_t code, bool& notFound, bool addCode) {
    const std::span<const CodePair> pairs = MapOf(map);
    notFound = false;
    // The first pair is tested on its own because from the second pair on a device code of 0
    // closes the table; inside the loop a real code 0 would be taken for the end.
    if (pairs.front().device == code) return pairs.front().driver;
    for (size_t i = 1; i < pairs.size(); ++i) {
        if (pairs[i].device == 0) {
            notFound = true;
            return addCode ? pairs[i].driver + code : pairs[i].driver;
        }
        if (pairs[i].device == code) return pairs[i].driver;
    }
    notFound = true;
    return 0;
}

void CSerialDriver::WaitJobGap() {
    const EcrTypeRow& row = Row();
    uint64_t gap = kJobGapMs;
    // The model is tested before the group, otherwise this model would get the longer gap of group
    // 1.
    if (row.model == kModelWithDefaultGap) gap = kJobGapMs;
    else if (row.group == 1) gap = kJobGapGroup1Ms;
    else if (row.group > 8) gap = kJobGapLateGroupsMs;
    waiting_ = true;
    // A lastJobTick_ of 0, left by an online job, makes the elapsed time the whole tick count, so
    // normally there is nothing left to wait for.
    while (Now() - lastJobTick_ < gap) {
        PumpMessages();
        // Nothing in this loop clears waiting_ itself: it can only change through what
        // PumpMessages lets run, and that ends the wait as the user's abort.
        if (!waiting_) throw CVexaIOExcept(kAtJob, kErrUserAbort, 0);
        platform::SleepMs(1);
    }
    waiting_ = false;
}

// Runs one job from the greeting to its final error number. The order is fixed: wait out the gap,
// check the port, greet the register, transfer with retries, then compose the error. Success and
// refused characters return normally with finished_ set; the other outcomes throw, so finished_
// and writePending_ keep their values and the host gets no closing 100.
void CSerialDriver::RunJob(int32_t first, int32_t count, uint8_t* data, int32_t length, bool write) {
    NotifyHost(0, 0);
    const int32_t table = Table();
    // Jobs on the online tables go out without a pause, whatever job came before them.
    if (table != kTableOnline && table != kTableOnlineInfo && table != kTableOnlineTax) WaitJobGap();
    CBusyPriority priority(true, 1);
    if (!portOpen_) throw CVexaIOExcept(kAtGreeting, kErrPortNotOpen, 0);

    const EcrTypeRow& row = Row();
    const int32_t init = InitEcrEx(config_.EcrNumber(), static_cast<uint16_t>(row.model), Variant());
    // The host's abort during the greeting is reported as the abort it is, not as a register
    // that could not be greeted.
    if (init == kVarlekInitAborted) throw CVexaIOExcept(kAtGreeting, kErrUserAbort, 0);
    if (init != kVarlekInitDone) {
        const std::string detail =
            "InitEcrEx(" + std::to_string(config_.EcrNumber()) + ", " + std::to_string(row.model) + ")";
        // A refused number and a refused model have errors of their own; other failures of the
        // greeting count as not initialised.
        const int32_t error = init == kVarlekInitNumberRefused  ? kErrWrongRegisterNumber
                              : init == kVarlekInitModelRefused ? kErrBadEcrType
                                                                : kErrNotInitialised;
        throw CVexaIOExcept(kAtGreeting, error, detail, 0);
    }

    lastJobTick_ = Now();
    // A repeat count of 2 allows three attempts in all. The loop tests at its end, so one attempt
    // is made whatever the count is.
    int attempts = config_.RepeatCount() + 1;
    const bool hadOverride = overrideSet_;
    // The override is taken out once and armed again before each attempt, so a retry goes out
    // under the same command code as the first try.
    const uint8_t overrideCode = hadOverride ? TakeCommandOverride() : 0;
    int32_t status = 0;
    bool retry = false;
    do {
        if (hadOverride) SetCommandOverride(overrideCode);
        int32_t outCode = 0;
        status = Transfer(first, count, data, length, write, outCode);
        // Only silence is worth another try: the link must report a timeout and the poll must have
        // ended without an answer. A refusal or damaged data ends the loop at once.
        retry = outCode == kErrLinkTimeout && status == kVarlekStatusNoAnswer;
        if (attempts > 0) --attempts;
        // Set after the attempt, so it applies to the retries and not to the first try of this
        // job.
        VarlekSetOption("timeout=2500");
    } while (retry && attempts > 0);
    // A code still armed here must not reach the next job.
    overrideSet_ = false;
    VarlekSetOption("modem+");

    // Error composition.
    std::string context;
    bool markA = false, markB = false, markC = false;
    // The three sources are asked in order, and a later one counts only while the earlier ones
    // gave 0. The marks remember codes that were not in their table, since an unlisted status also
    // maps to 0.
    int32_t m = MapDeviceCode(CodeMap::LinkError, VarlekQueryValue("LastErrorCode", 0, 0), markA, true);
    bool describe = true;   // step into the failed-record description (writes)
    if (m == kErrLinkTimeout) {
        // The link timed out but the poll ended with some other status, so this is told apart from
        // a register that stayed silent.
        if (status != kVarlekStatusNoAnswer) m = kErrLineTimeout;
    } else if (m == 0) {
        int32_t device = VarlekGetDeviceStatus();
        // For the PLU table this status together with a warning is no failure, so it is treated as
        // 0 before the lookup.
        if (device == kDeviceStatusPluWarning && status == kVarlekStatusWarning && table == kTablePlu) device = 0;
        m = MapDeviceCode(CodeMap::DeviceStatus, device, markB, false);
        // An unlisted status above the last listed one is an error of its own and carries its
        // number in the text. A lower unlisted one falls through to the poll status and may end as
        // a warning number below.
        if (markB && device > kDeviceStatusLastListed) {
            m = kErrDeviceStatus;
            context = "ACK = " + std::to_string(device);
        } else if (m == 0) {
            m = MapDeviceCode(CodeMap::PollStatus, status, markC, false);
            if (m == kErrNoAnswer) {
                if (device != 0) context = "ACK = " + std::to_string(device);
            } else if (m == kErrWriteRefused && !write) {
                // The poll table knows one refusal for both directions; a read gets the read's own
                // error here.
                m = kErrReadRefused;
                describe = false;
            } else if (m == 0) {
                if (table == kTableMsg &&
                    (device == kDeviceStatusWrongCharacters || std::strchr(statusText_, 'W') != nullptr))
                    m = kErrWrongCharacters;
                // Nothing failed outright, but a status was not in its table. It is reported as a
                // number built from the poll status and the device status, so it does not pass as
                // success.
                if (m == 0 && (markB || markC))
                    m = kErrWarningBase + kErrWarningStatusStep * status + VarlekGetDeviceStatus();
                // A clean result has no failed record to describe.
                if (m == 0) describe = false;
            }
        }
    }
    if (describe && write) {
        if (context.empty()) {
            const size_t length = std::strlen(statusText_);
            // Every line of an online job reached the register when the status text has one
            // mark per line and ends with the at sign; a '?' anywhere still marks a refused
            // line, whatever follows it.
            if (m == kErrWrongData && table == kTableOnline && length == static_cast<size_t>(count) && length > 0 &&
                statusText_[length - 1] == '@' && std::strchr(statusText_, '?') == nullptr)
                m = 0;
            else
                context = DescribeFailedRecord(first, count);
        } else {
            // A context that already holds the device status is kept, and the record's description
            // is added behind it.
            const std::string more = DescribeFailedRecord(first, count);
            if (!more.empty()) context += " && " + more;
        }
    }
    // Counts the next gap from the end of the job instead of its start. A 0 set by Transfer means
    // that no gap is needed and must stay 0.
    if (lastJobTick_ != 0) lastJobTick_ = Now();
    if (m == 0) {
        error_.SetError(0);
    } else if (m == kErrWrongCharacters) {
        // Refused characters are recorded with the status text but not thrown, so the job still
        // counts as finished.
        error_.SetErrorDetail(kErrWrongCharacters, statusText_, true);
    } else if (context.empty()) {
        throw CVexaIOExcept(kAtJob, m, 0);
    } else {
        throw CVexaIOExcept(kAtJob, m, context, 0);
    }
    finished_ = true;
    writePending_ = false;
    NotifyHost(0, 100);
}

// Makes one attempt: picks the command code, starts the job and polls it to its end. Returns the
// final poll status, and outCode receives the mapped link error, which RunJob uses only to decide
// on a retry. A job that cannot be started throws and is therefore not repeated.
int32_t CSerialDriver::Transfer(int32_t first, int32_t count, uint8_t* data, int32_t length, bool write,
                              int32_t& outCode) {
    // Cleared for each attempt, because RunJob and FindFailedRecord read the marks afterwards and
    // must not meet those of an earlier job.
    std::memset(statusText_, 0, sizeof statusText_);
    lastJobTick_ = Now();
    int32_t code = 0;
    int32_t started = 0;
    try {
        code = GetCommandCode(write);
        if (write) {
            started = VarlekWriteRecords(code, first, count, data, length, statusText_, kStatusTextSize);
        } else if (code == kCmdReceiptRead || code == kCmdJournalRead) {
            // For these two commands data is handed over as text for the start of the read; first,
            // count and length are not used.
            started = VarlekStartJournalRead(code + kReadCommand, reinterpret_cast<const char*>(data));
        } else {
            started = VarlekReadRecords(code + kReadCommand, first, count, data, length);
        }
    } catch (const CVexaIOExcept&) {
        // The driver's own exceptions pass unchanged; the handler below turns anything else into a
        // general device error.
        throw;
    } catch (...) {
        throw C_ECR_Except(kCategoryDeviceIo, write ? 1 : 0, "Vexa", 1025, 0);
    }
    // After an online line or its read-backs the register is ready at once: no gap.
    const int32_t wire = write ? code : code + kReadCommand;
    if (wire == kCmdOnline || wire == kCmdOnlineInfo + kReadCommand || wire == kCmdOnlineTax + kReadCommand ||
        wire == kCmdOnlinePluClear)
        lastJobTick_ = 0;
    else lastJobTick_ = Now();

    if (started != kVarlekStartDone) {
        // Start results without a case below keep this number, the base plus the link's result.
        int32_t error = kErrStartRefusedBase + started;
        switch (started) {
            case kVarlekStartJobRunning: error = kErrUndefinedOperation; break;
            case kVarlekStartNoPort: error = kErrPortNotOpen; break;
            case kVarlekStartBadArguments: error = kErrNoDataPointer; break;
            case kVarlekStartNotGreeted: error = kErrNotInitialised; break;
            default: break;
        }
        throw CVexaIOExcept(write ? kAtWriteStart : kAtReadStart, error, 0);
    }

    // Starting from -1 makes the first running poll notify the host even at progress 0.
    int32_t progress = 0, reported = -1;
    uint64_t reportedAt = Now();
    int32_t status = 0;
    while ((status = VarlekPoll(&progress)) == kVarlekStatusRunning) {
        // The host hears of each change at once, and again after more than 200 ms without one, so
        // a job standing at 40 still shows that it is alive.
        if (Now() - reportedAt > 200 || progress != reported) {
            NotifyHost(0, progress);
            reported = progress;
            reportedAt = Now();
        }
        PumpMessages();
        platform::SleepMs(1);
    }
    bool notFound = false;
    outCode = MapDeviceCode(CodeMap::LinkError, VarlekQueryValue("LastErrorCode", 0, 0), notFound, true);
    return status;
}

// Returns the zero-based index of the first refused record: the place of the first '?', or the
// length of the status text when there is none. "@@?" gives 2, and "@@" gives 2 as well, the first
// record without a mark.
int CSerialDriver::FindFailedRecord() const {
    const void* mark = std::memchr(statusText_, '?', kStatusTextSize);
    const size_t end = std::strlen(statusText_);
    if (!mark) return static_cast<int>(end);
    const size_t at = static_cast<size_t>(static_cast<const char*>(mark) - statusText_);
    // The search covers the whole buffer, so a '?' behind the terminating zero is cut back to the
    // text's length.
    return static_cast<int>(std::min(at, end));
}

// Builds the text that names the failed record of a write. An empty result means there is nothing
// to add, and RunJob then reports the error with the context it already has, if any. For several
// online lines the failed one is copied into the record buffer, replacing what was there.
std::string CSerialDriver::DescribeFailedRecord(int32_t first, int32_t count) {
    const int32_t table = Table();
    if (table == kTableOnline) {
        const int size = OnlineLineSize();
        const int nameLength = Row().nameLength;
        int32_t index = first;
        // A single line is described from the record buffer as it stands, with first as its index;
        // index 0 gets no description.
        if (count == 1) {
            if (first == 0) return "";
        } else {
            const int i = FindFailedRecord();
            // Each line has a mark and none is a '?', so no line can be named.
            if (i >= count) return "";
            const uint32_t offset = static_cast<uint32_t>(i) * static_cast<uint32_t>(size);
            Wide& wide = pole_.GetWide();
            // The line is copied only when it lies wholly inside the allocated block: with lines
            // of 40 bytes, index 2 needs bytes 80 to 119.
            if (!wide.HasBlock() || offset + static_cast<uint32_t>(size) > wide.GetCapacity()) return "";
            std::memcpy(pole_.Data(), wide.GetData() + offset, static_cast<size_t>(size));
            index = i;
        }
        // The line's type is its last byte.
        const int type = pole_[static_cast<size_t>(size - 1)];
        std::string text = error_.GetBaseText(kTextLine) + " = " + std::to_string(index + 1) + ", " +
                           error_.GetBaseText(kTextCommand) + " {Type} = " + std::to_string(type);
        const std::string name = pole_.GetText(0, nameLength - 1);
        // Only lines with the item layout have a name at the start; in other layouts those bytes
        // are not shown as one.
        if (OnlineLayoutOf(type) == OnlineLayout::Item && !name.empty()) text += ", Name = '" + name + "'";
        text += " [ " + error_.GetBaseText(kTextTransferred) + " = " + std::to_string(index) + " ]";
        return text;
    }
    if (table == kTablePlu || table == kTableLplu) return tables_.DescribeFailedPlu(first, count);
    return "";
}

}  // namespace ecr
