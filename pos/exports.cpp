// The 45 exports of libpos. Each is a few lines over the session, the configuration, the log
// and the journal store of the process, all built when the library is loaded. Nothing throws
// across the C interface: an unexpected exception becomes error 12 and the failure value.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "pos.h"
#include "pos/journal_store.h"
#include "pos/logs.h"
#include "pos/record_fields.h"
#include "pos/session.h"
#include "pos/settings.h"
#include "pos/transfers.h"

namespace pos {
namespace {

constexpr int kErrUnexpected = 12;   // "Unknown error occured"
constexpr int kErrExchangeRunning = 10;   // "Impossible communication": refused, see `device`

// Job numbers with transfers of their own.
constexpr int kJobLogo = 43;
constexpr int kJobJournal = 61;
constexpr int kJobJournalSigned = 62;
constexpr int kJobMemoryImage = 71;

class Library final : public LogContext {
public:
    Library() : config(PosConfig()), log(config), session(config, log) {
        log.SetContext(this);
        // A "POSdll.cfg" that was not read is no error of any call, but the host's people
        // should learn why their settings did not take.
        if (!config.LoadNote().empty()) log.AppendLogLine(config.LoadNote());
    }
    ~Library() override { log.SetContext(nullptr); }

    int JobForLog() override { return session.link() ? session.job : 0; }
    bool PcSends() override { return session.direction == 1; }
    std::string IndexText() override { return GetIndex(session, config); }

    CPosConfig& config;
    CPosLog log;
    Session session;
    CJournalStore journal;
    // The one result text of POS_ConfigGet, POS_ErrorText and POS_GetDataFox. A fixed buffer
    // overwritten in place: a pointer the host got from an earlier call stays valid and shows
    // the latest result, so two results in one expression never read freed memory.
    char result[POS_RESULT_BUFFER] = {};
    // A value and its name on their way to the caller's buffers, kept so that reading a
    // packet field by field allocates nothing.
    std::string value, name;

    // The library is meant for one thread. A host that calls it from two anyway gets its
    // calls in turn: every export holds this lock while it runs, so a close from a second
    // thread waits for the running send instead of deleting its link. Recursive, because
    // the host's window handler and pump hook run inside an exchange on the same thread and
    // may call the data exports there.
    std::recursive_mutex calls;
    // Device exports running on the thread that holds `calls`.
    int exchanges = 0;
};

// Built at load, so the settings file is read from the folder the host started in.
Library theLibrary;

using CallLock = std::lock_guard<std::recursive_mutex>;

template <typename T, typename F>
T guarded(T failure, F&& body) {
    const CallLock lock(theLibrary.calls);
    try {
        return body();
    } catch (...) {
        theLibrary.log.SetLastError(kErrUnexpected);
        return failure;
    }
}

template <typename F>
void guardedVoid(F&& body) {
    const CallLock lock(theLibrary.calls);
    try {
        body();
    } catch (...) {
        theLibrary.log.SetLastError(kErrUnexpected);
    }
}

// The exports that are a single read or write of the session.
template <typename F>
auto locked(F&& body) {
    const CallLock lock(theLibrary.calls);
    return body();
}

// A device export may open, replace or close the link. When the host's own code calls one
// in the middle of an exchange on the same thread (from a window handler or the pump hook),
// the running exchange is still using the link: the call is refused, with a line in the
// day's log and without touching the exchange's last error. Only a break may interrupt an
// exchange that way.
enum class Nested { Refused, Allowed };

class DeviceCall {
public:
    DeviceCall(const char* name, Nested nested) : lock_(theLibrary.calls) {
        refused_ = theLibrary.exchanges > 0 && nested == Nested::Refused;
        if (refused_) {
            try {
                theLibrary.log.AppendLogLine(std::string(name) + " refused: called during an exchange");
            } catch (...) {
            }
            return;
        }
        if (theLibrary.exchanges++ == 0) theLibrary.session.StartCall();
    }
    ~DeviceCall() {
        if (!refused_ && --theLibrary.exchanges == 0) theLibrary.session.EndCall();
    }
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;
    bool refused() const { return refused_; }

private:
    CallLock lock_;
    bool refused_ = false;
};

// A break the host asked for from inside the exchange that just returned ends it now: the
// link is free again. Only the outermost device call does this.
bool FinishesRequestedBreak() {
    if (theLibrary.exchanges != 1 || !theLibrary.session.BreakRequested()) return false;
    guarded(0, [] { return theLibrary.session.FinishRequestedBreak(); });
    return true;
}

template <typename T, typename F>
T device(const char* name, Nested nested, T failure, F&& body) {
    const DeviceCall call(name, nested);
    if (call.refused()) return kErrExchangeRunning;
    const T result = guarded(failure, std::forward<F>(body));
    if (FinishesRequestedBreak()) return static_cast<T>(theLibrary.log.LastError());
    return result;
}

template <typename F>
void deviceVoid(const char* name, Nested nested, F&& body) {
    const DeviceCall call(name, nested);
    if (call.refused()) return;
    guardedVoid(std::forward<F>(body));
    FinishesRequestedBreak();
}

std::string orEmpty(const char* text) { return text ? std::string(text) : std::string(); }

void Assign(PosString* target, const std::string& value) {
    if (!target) return;
    char* text = static_cast<char*>(std::realloc(target->text, value.size() + 1));
    if (!text) throw std::bad_alloc();
    std::memcpy(text, value.data(), value.size());
    text[value.size()] = '\0';
    target->text = text;
    target->length = value.size();
}

std::string Read(const PosString* source) {
    if (!source || !source->text) return {};
    return std::string(source->text, source->length);
}

// Caller buffers without a size get at most POS_MAX_VALUE bytes and a zero byte.
void CopyOut(char* buffer, const std::string& value) {
    if (!buffer) return;
    const size_t n = value.size() < POS_MAX_VALUE ? value.size() : POS_MAX_VALUE;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

// Longer texts are cut to the buffer; the buffer always stays terminated.
const char* Result(const std::string& text) {
    const size_t n = text.size() < POS_RESULT_BUFFER - 1 ? text.size() : POS_RESULT_BUFFER - 1;
    std::memcpy(theLibrary.result, text.data(), n);
    theLibrary.result[n] = '\0';
    return theLibrary.result;
}

// The modem dialogue answers with the link's own code; the host reads the same code with
// POS_ErrorCode and its text with POS_ErrorText, and the day's log has its line.
int Reported(int code) {
    if (code != 0 && theLibrary.log.LastError() != code) theLibrary.log.LogError(code, true);
    return code;
}

// The special jobs name their file by the one value the host set before the call: it is read
// back from the payload to send as if it had been received.
std::string TakeFileName(int direction) {
    Session& s = theLibrary.session;
    s.received = s.toSend;
    s.direction = direction;
    s.jobMode = kJobOnly;
    std::string value, name;
    GetData(s, theLibrary.config, value, name, false);
    return value;
}

int ReceiveJournal(int kind) {
    Library& lib = theLibrary;
    const int check = lib.journal.PreCheck();
    lib.log.SetLastError(0);
    if (check != 0) {
        lib.log.LogError(check, true);
        return check;
    }
    lib.session.Receive();
    if (lib.log.LastError() != 0 || lib.session.received.empty()) return lib.log.LastError();
    const int stored = lib.journal.Store(kind, lib.session.received);
    if (stored != 0)
        lib.log.LogError(stored, true);
    else
        lib.log.SetLastError(0);
    return stored;
}

}  // namespace
}  // namespace pos

using pos::theLibrary;

extern "C" {

// ---- Job description and data ----

int POS_SetJob(int job, int submode) {
    return pos::guarded(0, [&] {
        theLibrary.session.FlushDeferred();
        theLibrary.session.job = job;
        theLibrary.session.submode = submode;
        theLibrary.session.moreData = false;
        // A journal file that could not be written out or closed is the host's error too:
        // POS_ErrorCode and the day's log tell the same code as the result.
        const int closed = theLibrary.journal.Reset();
        if (closed) theLibrary.log.LogError(closed, true);
        return closed;
    });
}

int POS_GetJob(void) {
    return pos::locked([] { return theLibrary.session.job; });
}

void POS_HeadRemoveAll(void) {
    pos::guardedVoid([] {
        theLibrary.session.head.clear();
        theLibrary.session.cursor = 0;
    });
}

void POS_HeadAdd(const char* name) {
    pos::guardedVoid([&] { theLibrary.session.head.push_back(pos::orEmpty(name)); });
}

int POS_HeadGetCount(void) {
    return pos::locked([] { return static_cast<int>(theLibrary.session.head.size()); });
}

void POS_HeadSetStart(int position) {
    // The start position keeps the export's 8-bit argument rule (300 starts at 44); only the
    // counting from there is wider.
    pos::locked([&] { theLibrary.session.cursor = static_cast<uint32_t>(position & 0xFF); });
}

const char* POS_HeadGet(int index) {
    const pos::CallLock lock(theLibrary.calls);
    const auto& head = theLibrary.session.head;
    if (index < 0 || static_cast<size_t>(index) >= head.size()) return "";
    return head[static_cast<size_t>(index)].c_str();
}

void POS_IndexFieldRemoveAll(void) {
    pos::guardedVoid([] { theLibrary.session.indexList.clear(); });
}

void POS_IndexFieldSet(const char* name, const char* value) {
    pos::guardedVoid([&] {
        theLibrary.session.indexList.push_back(pos::orEmpty(name));
        theLibrary.session.indexList.push_back(pos::orEmpty(value));
    });
}

void POS_DataRemoveAll(void) {
    pos::guardedVoid([] { theLibrary.session.toSend.clear(); });
}

int POS_SetData(const char* value) {
    return pos::guarded(0, [&] {
        pos::AddData(theLibrary.session, theLibrary.config, pos::orEmpty(value), false);
        return 0;
    });
}

int POS_SetDataAL(const char* bytes, unsigned length) {
    return pos::guarded(0, [&] {
        const std::string value = bytes ? std::string(bytes, length) : std::string();
        pos::AddData(theLibrary.session, theLibrary.config, value, false);
        return 0;
    });
}

int POS_SetDataU(const char* bytes, unsigned length) {
    return pos::guarded(0, [&] {
        const std::string value = bytes ? std::string(bytes, length) : std::string();
        pos::AddData(theLibrary.session, theLibrary.config, value, true);
        return 0;
    });
}

int POS_SetDataOle(POS_VARIANT value) {
    return pos::guarded(0, [&] {
        const std::string text = theLibrary.config.VariantToText(value);
        pos::CPosConfig::ClearVariant(value);
        pos::AddData(theLibrary.session, theLibrary.config, text, false);
        return 0;
    });
}

int POS_GetData(PosString* value, PosString* name) {
    return pos::guarded(0, [&] {
        std::string v = pos::Read(value), n = pos::Read(name);
        const int cursor = pos::GetData(theLibrary.session, theLibrary.config, v, n, false);
        pos::Assign(value, v);
        pos::Assign(name, n);
        return cursor;
    });
}

int POS_GetDataU(PosString* value, PosString* name) {
    return pos::guarded(0, [&] {
        std::string v = pos::Read(value), n = pos::Read(name);
        const int cursor = pos::GetData(theLibrary.session, theLibrary.config, v, n, true);
        pos::Assign(value, v);
        pos::Assign(name, n);
        return cursor;
    });
}

int POS_GetDataA(char* value, char* name) {
    return pos::guarded(0, [&] {
        std::string& v = theLibrary.value;
        std::string& n = theLibrary.name;
        v.clear();
        n.clear();
        const int cursor = pos::GetData(theLibrary.session, theLibrary.config, v, n, false);
        pos::CopyOut(value, v);
        pos::CopyOut(name, n);
        return cursor;
    });
}

int POS_GetDataW(char* value16, int* zero, char* name) {
    return pos::guarded(0, [&] {
        std::string v, n;
        const int cursor = pos::GetData(theLibrary.session, theLibrary.config, v, n, false);
        if (value16) {
            const size_t count = v.size() < POS_MAX_VALUE ? v.size() : POS_MAX_VALUE;
            for (size_t i = 0; i < count; ++i) {
                value16[2 * i] = '\0';
                value16[2 * i + 1] = v[i];
            }
            value16[2 * count] = '\0';
            value16[2 * count + 1] = '\0';
        }
        if (zero) *zero = 0;
        pos::CopyOut(name, n);
        return cursor;
    });
}

const char* POS_GetDataFox(void) {
    return pos::guarded<const char*>("", [&] {
        std::string v, n;
        if (pos::GetData(theLibrary.session, theLibrary.config, v, n, false) == 0) v.clear();
        return pos::Result(v + theLibrary.config.separator + n);
    });
}

int POS_GetDataKeyb(PosString* value, PosString* key) {
    return pos::guarded(0, [&] {
        std::string v = pos::Read(value), k = pos::Read(key);
        const int cursor = pos::GetDataKeyb(theLibrary.session, theLibrary.config, v, k);
        pos::Assign(value, v);
        pos::Assign(key, k);
        return cursor;
    });
}

int POS_GetDataKeybA(char* value, char* key) {
    return pos::guarded(0, [&] {
        std::string v, k;
        const int cursor = pos::GetDataKeyb(theLibrary.session, theLibrary.config, v, k);
        if (cursor != 0) pos::CopyOut(value, v);
        pos::CopyOut(key, k);
        return cursor;
    });
}

const char* POS_GetIndex(void) {
    return pos::guarded<const char*>("", [&] {
        return pos::GetIndex(theLibrary.session, theLibrary.config).c_str();
    });
}

int POS_Clear(void) {
    return pos::device("POS_Clear", pos::Nested::Refused, 0, [&] {
        pos::Session& s = theLibrary.session;
        s.received.clear();
        s.toSend.clear();
        s.indexValue.clear();
        s.state = pos::kStateClosed;   // an open link stays allocated until the next exchange
        theLibrary.journal.Reset();
        theLibrary.config.jobOnly = false;
        theLibrary.log.SetLastError(0);
        return 0;
    });
}

// ---- Exchange and device ----

int POS_Send(void) {
    return pos::device("POS_Send", pos::Nested::Refused, pos::kErrUnexpected, [&] {
        if (theLibrary.session.job == pos::kJobLogo)
            return pos::SendLogo(theLibrary.session, theLibrary.log, pos::TakeFileName(1));
        return theLibrary.session.Send();
    });
}

int POS_Receive(void) {
    return pos::device("POS_Receive", pos::Nested::Refused, pos::kErrUnexpected, [&] {
        pos::Session& s = theLibrary.session;
        switch (s.job) {
            case pos::kJobLogo: return pos::ReceiveLogo(s, theLibrary.log, pos::TakeFileName(0));
            case pos::kJobMemoryImage: return pos::ReceiveImage(s, theLibrary.log, pos::TakeFileName(0));
            case pos::kJobJournal: return pos::ReceiveJournal(0);
            case pos::kJobJournalSigned: return pos::ReceiveJournal(1);
            default: return s.Receive();
        }
    });
}

int POS_IsFinish(void) {
    return pos::locked([] { return theLibrary.session.IsFinished() ? 1 : 0; });
}

void POS_Close(void) {
    pos::deviceVoid("POS_Close", pos::Nested::Refused, [&] {
        theLibrary.session.Close();
        theLibrary.journal.Reset();
    });
}

void POS_Break(void) {
    // The host's way to abort a running exchange, from its window or pump hook or from
    // another thread. The running exchange still uses the link: the break is asked for, its
    // wait ends within a slice, and the exchange's own export sends the break. Only when no
    // device export runs does this call send it itself; a quick call of another thread (a
    // data export) is waited for.
    std::unique_lock<std::recursive_mutex> lock(theLibrary.calls, std::try_to_lock);
    while (!lock.owns_lock()) {
        if (theLibrary.session.RequestBreak()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    if (theLibrary.exchanges > 0) {
        theLibrary.session.RequestBreak();
        return;
    }
    pos::deviceVoid("POS_Break", pos::Nested::Allowed, [&] { theLibrary.session.Break(); });
}

int POS_Test(void) {
    return pos::device("POS_Test", pos::Nested::Refused, pos::kErrUnexpected,
                       [&] { return theLibrary.session.Test(); });
}

void POS_Set_HWND(POS_HWND window) {
    pos::locked([&] { theLibrary.session.window = window; });
}

int POS_Server_Listen(POS_HWND window) {
    return pos::device("POS_Server_Listen", pos::Nested::Refused, pos::kErrUnexpected,
                       [&] { return theLibrary.session.ServerListen(window); });
}

int POS_Server_Connect(void) {
    return pos::device("POS_Server_Connect", pos::Nested::Refused, pos::kErrUnexpected,
                       [&] { return theLibrary.session.ServeClient(); });
}

void POS_Server_Stop(void) {
    pos::deviceVoid("POS_Server_Stop", pos::Nested::Refused, [&] { theLibrary.session.ServerStop(); });
}

int POS_ModemCall(void) {
    return pos::device("POS_ModemCall", pos::Nested::Refused, pos::kErrUnexpected,
                       [&] { return pos::Reported(theLibrary.session.ModemCall()); });
}

int POS_ModemHangUp(void) {
    return pos::device("POS_ModemHangUp", pos::Nested::Refused, pos::kErrUnexpected,
                       [&] { return pos::Reported(theLibrary.session.ModemHangUp()); });
}

int POS_ModemStatus(void) {
    return pos::locked([] { return theLibrary.session.ModemStatus(); });
}

// ---- Settings, errors, logs and conversions ----

void POS_ConfigSet(const char* key, const char* value) {
    pos::guardedVoid([&] {
        const std::string name = pos::orEmpty(key);
        pos::CPosLog& log = theLibrary.log;
        if (theLibrary.config.SetValue(name, pos::orEmpty(value))) {
            // A refusal is the answer to the setting that caused it; the next setting taken
            // ends it, so it never stands for a later exchange.
            if (log.LastError() == pos::kErrSettingOutOfRange) log.SetLastError(0);
            return;
        }
        pos::SetErrorDetail(pos::kErrSettingOutOfRange, " (" + name + ")");
        log.LogError(pos::kErrSettingOutOfRange, true);
    });
}

const char* POS_ConfigGet(const char* key) {
    return pos::guarded<const char*>("", [&] {
        return pos::Result(theLibrary.config.GetValue(pos::orEmpty(key)));
    });
}

int POS_ErrorCode(void) {
    return pos::locked([] { return theLibrary.log.LastError(); });
}

const char* POS_ErrorText(int code) {
    return pos::guarded<const char*>("", [&] { return pos::Result(theLibrary.log.ErrorText(code)); });
}

int POS_ErrorWrite(int code) {
    return pos::guarded(0, [&] {
        theLibrary.log.LogError(code, true);
        return 0;
    });
}

int POS_DeleteLog(void) {
    return pos::guarded(1, [&] { return theLibrary.log.DeleteLogs(); });
}

void POS_GetLogPath(PosString* path) {
    pos::guardedVoid([&] { pos::Assign(path, pos::CPosLog::LogFileName()); });
}

int POS_ConvNumber(PosString* number, int toDot) {
    return pos::guarded(0, [&] {
        if (!number) return 0;
        std::string text = pos::Read(number);
        const bool ok = theLibrary.config.ConvertDecimal(text, toDot != 0);
        pos::Assign(number, text);
        return ok ? 1 : 0;
    });
}

void POS_ConvNumberA(char* number, int toDot) {
    pos::guardedVoid([&] {
        if (!number) return;
        std::string text(number);
        // One character is replaced by another: the text keeps its length.
        if (theLibrary.config.ConvertDecimal(text, toDot != 0)) std::memcpy(number, text.data(), text.size());
    });
}

}  // extern "C"
