// The C interface of the session library: each function checks its arguments, builds the
// request body, runs one exchange through the Host and hands the outputs back, never writing
// past a caller's buffer and never letting an exception out.
#include "links/quintrel/quintrel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <span>

#include "links/quintrel/host.h"

using namespace quintrel;

namespace {

// Takes the whole body of an interface function as a lambda. An exception crossing into a C caller
// has no defined handling, and with noexcept it would end the process, so whatever is thrown is
// turned into a status here.
template <typename F>
int32_t Guarded(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        // A failed allocation, for example, reaches the caller as the same status as a null
        // argument.
        return kStatusBadArguments;
    }
}

// Nothing is checked here: the pointer must already be known to be non-null, and the caller's
// buffer must be readable for the full kMessageSize bytes, even if its content is shorter.
std::span<const uint8_t> Message(const uint8_t* buffer) { return {buffer, kMessageSize}; }

// Every body sent from these functions begins with the address. The callers append their own
// fields after it, and the order of those calls is the wire order.
Writer Body(uint32_t address) {
    Writer w;
    w.u32(address);
    return w;
}

// Runs the exchange; on success copies the register's code (and reply word when asked for).
int32_t Run(uint8_t op, Writer& body, int32_t* deviceCode, int32_t* reply, Answer& answer) {
    // Exchange fills the answer just before it returns kStatusOk or kStatusNoSession. With other
    // statuses the answer holds nothing from the register, so the caller's code and reply word
    // keep their old values.
    int32_t status = TheHost().Exchange(op, body.take(), answer);
    if (status == kStatusOk || status == kStatusNoSession) {
        *deviceCode = answer.deviceCode;
        if (reply) *reply = answer.reply;
    }
    return status;
}

// A call without outputs.
int32_t Simple(uint8_t op, Writer body, int32_t* deviceCode, int32_t* reply) {
    // Outputs the register may have sent are dropped with this local; only the device code and the
    // reply word get out.
    Answer answer;
    return Run(op, body, deviceCode, reply, answer);
}

// Copies a counted message from the outputs into a caller's 1500-byte buffer and zeroes the
// rest of it; false when the answer's length does not fit.
bool TakeMessage(Reader& r, uint8_t* out) {
    uint16_t length = 0;
    std::span<const uint8_t> bytes;
    // The length is checked before anything is copied, so a refused message leaves the caller's
    // buffer as it was.
    if (!r.u16(length) || length > kMessageSize || !r.bytes(length, bytes)) return false;
    // The span of an empty message may have a null data pointer, which memcpy must not be given
    // even for zero bytes.
    if (length > 0) std::memcpy(out, bytes.data(), length);
    // A message of 40 bytes is followed by 1460 zeros, so nothing from an earlier call is left
    // behind it.
    std::memset(out + length, 0, kMessageSize - length);
    return true;
}

// Serves both the first and the next read; only the operation code differs. The count and the four
// block words go both ways: the caller's values are sent with the request and replaced from the
// answer.
int32_t ReadRecords(uint8_t op, uint32_t address, int32_t* reply, int32_t* count, uint32_t* block, uint8_t* message,
                    int32_t* deviceCode) {
    if (!reply || !count || !block || !message || !deviceCode) return kStatusBadArguments;
    Writer w = Body(address);
    w.i32(*count);
    for (int i = 0; i < 4; ++i) w.u32(block[i]);
    Answer answer;
    int32_t status = Run(op, w, deviceCode, reply, answer);
    // kStatusOk only means that the exchange worked. With a non-zero device code the function
    // still returns kStatusOk and leaves count, block and message alone, so a caller must look at
    // both.
    if (status != kStatusOk || answer.deviceCode != 0) return status;
    Reader r(answer.outputs);
    int32_t n = 0;
    // The words are gathered in locals, and the message is taken last. Nothing can fail after
    // that, so the caller's count, block and message are either all replaced or all left as they
    // were.
    std::array<uint32_t, 4> words{};
    if (!r.i32(n) || n < 0) return kStatusBadAnswer;
    for (auto& word : words)
        if (!r.u32(word)) return kStatusBadAnswer;
    if (!TakeMessage(r, message)) return kStatusBadAnswer;
    *count = n;
    std::copy(words.begin(), words.end(), block);
    return kStatusOk;
}

int32_t SetFields(uint8_t op, uint32_t address, int32_t* reply, uint16_t count, const uint16_t* fields, size_t perField,
                  int32_t* deviceCode) {
    // The product is computed as size_t, so it cannot wrap at 16 bits. With three words a field
    // takes 6 bytes, so 250 fields fill 1500 bytes exactly and 251 are refused; with one word the
    // limit is 750. A null list is accepted when the count is zero.
    if (!reply || !deviceCode || (count > 0 && !fields) || count * perField * 2 > kMessageSize)
        return kStatusBadArguments;
    Writer w = Body(address);
    w.u16(count);
    // The list is flat: two fields of three words are sent as six words in the caller's order.
    for (size_t i = 0; i < count * perField; ++i) w.u16(fields[i]);
    return Simple(op, std::move(w), deviceCode, reply);
}

// An item at the start of a caller's message: its bytes, or an empty span when there is none.
std::span<const uint8_t> LeadingItem(const uint8_t* buffer) {
    // The span returned points into the caller's own buffer, so it is valid only as long as that
    // buffer is. Callers treat an empty one as a bad argument and send nothing.
    auto item = ReadItem(Message(buffer), 0);
    if (!item) return {};
    return Message(buffer).first(item->size());
}

}  // namespace

extern "C" {

// Host::Open closes the current port before it checks the new settings, so a refused call also
// leaves the line closed. Port 0 gives kStatusPortFailed, an unsupported rate kStatusBadArguments.
int32_t QuintrelOpen(uint8_t port, uint16_t baud) {
    return Guarded([&] { return TheHost().Open(port, baud); });
}

// Sends nothing to the register: it closes the port, resets the decoder and forgets a pending
// request. A log-out has to come before it.
int32_t QuintrelClose(void) {
    return Guarded([&] { return TheHost().Close(); });
}

int32_t QuintrelLogin(uint32_t address, const char* protocol, const char* name, int32_t* deviceCode) {
    return Guarded([&] {
        if (!protocol || !name || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        // Both texts are sent as fixed fields without looking for a terminator, so each buffer
        // must hold kLoginTextSize readable bytes.
        w.bytes({reinterpret_cast<const uint8_t*>(protocol), kLoginTextSize});
        w.bytes({reinterpret_cast<const uint8_t*>(name), kLoginTextSize});
        // Each log-in is told apart from every earlier one, whichever process sent it.
        static std::random_device entropy;
        uint32_t session = 0;
        // Zero is drawn again because Exchange takes a zero session to mean that no echo is to be
        // checked.
        do session = entropy();
        while (session == 0);
        w.u32(session);
        Answer answer;
        // Calls Exchange directly because Run has no way to pass the session number. An answer
        // whose outputs do not begin with that number is skipped, and the wait goes on.
        const int32_t status = TheHost().Exchange(kOpLogin, w.take(), answer, session);
        if (status == kStatusOk || status == kStatusNoSession) *deviceCode = answer.deviceCode;
        return status;
    });
}

int32_t QuintrelLogout(uint32_t address, int32_t* deviceCode) {
    return Guarded([&] {
        if (!deviceCode) return int32_t{kStatusBadArguments};
        // The null reply makes Run skip the reply word, which this function does not offer its
        // caller.
        return Simple(kOpLogout, Body(address), deviceCode, nullptr);
    });
}

int32_t QuintrelOpenTable(uint32_t address, uint16_t table, char* text20, char* text10, int32_t* reply,
                          int32_t* deviceCode) {
    return Guarded([&] {
        if (!text20 || !text10 || !reply || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u16(table);
        // Both text buffers go both ways: their full fixed sizes are sent, and the register's
        // texts overwrite them on success.
        w.bytes({reinterpret_cast<const uint8_t*>(text20), kTableText1Size});
        w.bytes({reinterpret_cast<const uint8_t*>(text10), kTableText2Size});
        Answer answer;
        int32_t status = Run(kOpOpenTable, w, deviceCode, reply, answer);
        if (status != kStatusOk || answer.deviceCode != 0) return status;
        Reader r(answer.outputs);
        std::span<const uint8_t> a, b;
        // Both texts are read before either is copied, so a short answer changes neither buffer.
        // No terminator is added to them.
        if (!r.bytes(kTableText1Size, a) || !r.bytes(kTableText2Size, b)) return int32_t{kStatusBadAnswer};
        std::memcpy(text20, a.data(), a.size());
        std::memcpy(text10, b.data(), b.size());
        return int32_t{kStatusOk};
    });
}

int32_t QuintrelCloseTable(uint32_t address, int32_t* reply, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !deviceCode) return int32_t{kStatusBadArguments};
        return Simple(kOpCloseTable, Body(address), deviceCode, reply);
    });
}

int32_t QuintrelClearTable(uint32_t address, int32_t* reply, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !deviceCode) return int32_t{kStatusBadArguments};
        return Simple(kOpClearTable, Body(address), deviceCode, reply);
    });
}

int32_t QuintrelRequestRange(uint32_t address, int32_t* reply, uint8_t count, const uint8_t* conditions,
                             int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !deviceCode || !conditions) return int32_t{kStatusBadArguments};
        std::vector<Condition> parsed;
        size_t length = 0;
        // Parsing serves to check the conditions and to find where they end. The parsed list
        // itself is not used; the caller's original bytes are sent, cut to that length.
        if (!ParseConditions(Message(conditions), count, parsed, length)) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u8(count);
        w.bytes(Message(conditions).first(length));
        return Simple(kOpRequestRange, std::move(w), deviceCode, reply);
    });
}

int32_t QuintrelStartTransfer(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !count || !block || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.i32(*count);
        for (int i = 0; i < 4; ++i) w.u32(block[i]);
        Answer answer;
        int32_t status = Run(kOpStartTransfer, w, deviceCode, reply, answer);
        if (status != kStatusOk || answer.deviceCode != 0) return status;
        Reader r(answer.outputs);
        int32_t granted = 0;
        std::array<uint32_t, 4> words{};
        // As in ReadRecords, everything is read into locals first, so a short answer leaves the
        // caller's count and block untouched.
        if (!r.i32(granted)) return int32_t{kStatusBadAnswer};
        for (auto& word : words)
            if (!r.u32(word)) return int32_t{kStatusBadAnswer};
        *count = granted;
        std::copy(words.begin(), words.end(), block);
        return int32_t{kStatusOk};
    });
}

int32_t QuintrelSetWriteFields(uint32_t address, int32_t* reply, uint16_t count, const uint16_t* fields,
                               int32_t* deviceCode) {
    return Guarded([&] { return SetFields(kOpSetWriteFields, address, reply, count, fields, 3, deviceCode); });
}

int32_t QuintrelSetReadFields(uint32_t address, int32_t* reply, uint16_t count, const uint16_t* fields,
                              int32_t* deviceCode) {
    return Guarded([&] { return SetFields(kOpSetReadFields, address, reply, count, fields, 1, deviceCode); });
}

int32_t QuintrelDeleteRecord(uint32_t address, int32_t* reply, const uint8_t* key, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !key || !deviceCode) return int32_t{kStatusBadArguments};
        std::span<const uint8_t> item = LeadingItem(key);
        if (item.empty()) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.bytes(item);
        return Simple(kOpDeleteRecord, std::move(w), deviceCode, reply);
    });
}

int32_t QuintrelPutRecord(uint32_t address, int32_t* reply, const uint8_t* message, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !message || !deviceCode) return int32_t{kStatusBadArguments};
        // The length word is little-endian: bytes 0x2C, 0x01 give 300. It is also the number of
        // bytes sent, so it must cover at least the record head and stay within the buffer.
        size_t length = message[0] | (message[1] << 8);
        if (length < kRecordMessageHead || length > kMessageSize) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.bytes({message, length});
        return Simple(kOpPutRecord, std::move(w), deviceCode, reply);
    });
}

int32_t QuintrelReadFirst(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block, uint8_t* message,
                          int32_t* deviceCode) {
    return Guarded([&] { return ReadRecords(kOpReadFirst, address, reply, count, block, message, deviceCode); });
}

int32_t QuintrelReadNext(uint32_t address, int32_t* reply, int32_t* count, uint32_t* block, uint8_t* message,
                         int32_t* deviceCode) {
    return Guarded([&] { return ReadRecords(kOpReadNext, address, reply, count, block, message, deviceCode); });
}

int32_t QuintrelOpenJob(uint32_t address, uint16_t job, int32_t* reply, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u16(job);
        return Simple(kOpOpenJob, std::move(w), deviceCode, reply);
    });
}

int32_t QuintrelCloseJob(uint32_t address, int32_t* reply, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !deviceCode) return int32_t{kStatusBadArguments};
        // Timing of the request stops before the exchange, so it stays stopped even when closing
        // the job fails.
        TheHost().RequestEnded();
        return Simple(kOpCloseJob, Body(address), deviceCode, reply);
    });
}

int32_t QuintrelRequest(uint32_t address, int32_t* reply, uint16_t code, const uint8_t* request, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !request || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u16(code);
        w.bytes(Message(request).first(ItemRunLength(Message(request))));
        int32_t status = Simple(kOpRequest, std::move(w), deviceCode, reply);
        // The clock for RequestOverdue starts only once the register has taken the request; a
        // refused or unanswered one is not timed.
        if (status == kStatusOk && *deviceCode == 0) TheHost().RequestStarted();
        return status;
    });
}

int32_t QuintrelPoll(uint32_t address, int32_t* reply, uint32_t* progress, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !progress || !deviceCode) return int32_t{kStatusBadArguments};
        Answer answer;
        Writer w = Body(address);
        int32_t status = Run(kOpPoll, w, deviceCode, reply, answer);
        if (status != kStatusOk || answer.deviceCode != 0) return status;
        Reader r(answer.outputs);
        uint32_t value = 0;
        if (!r.u32(value)) return int32_t{kStatusBadAnswer};
        // The limit applies only while the register reports the request as queued or running.
        // Other progress values are handed on even when they arrive late. On a time-out the
        // caller's progress is left unchanged, though the reply and device code are already set.
        if ((value == kProgressQueued || value == kProgressRunning) && TheHost().RequestOverdue()) {
            TheHost().RequestEnded();
            return int32_t{kStatusRequestTimeout};
        }
        *progress = value;
        return int32_t{kStatusOk};
    });
}

int32_t QuintrelFetch(uint32_t address, int32_t* reply, int32_t* count, uint8_t* answerBuffer, int32_t* deviceCode) {
    return Guarded([&] {
        if (!reply || !count || !answerBuffer || !deviceCode) return int32_t{kStatusBadArguments};
        Answer answer;
        Writer w = Body(address);
        int32_t status = Run(kOpFetch, w, deviceCode, reply, answer);
        if (status != kStatusOk || answer.deviceCode != 0) return status;
        // The register has answered the fetch, so timing stops here, before the outputs are
        // checked; a malformed answer does not start it again.
        TheHost().RequestEnded();
        Reader r(answer.outputs);
        int32_t n = 0;
        // The buffer is filled before the count is compared, so a kStatusBadAnswer from the
        // comparison below leaves new bytes in the buffer but the old count.
        if (!r.i32(n) || !TakeMessage(r, answerBuffer)) return int32_t{kStatusBadAnswer};
        // The count must be what the bytes hold: the caller walks that many items.
        if (n != CountItems(Message(answerBuffer))) return int32_t{kStatusBadAnswer};
        *count = n;
        return int32_t{kStatusOk};
    });
}

int32_t QuintrelReadObject(uint32_t address, uint16_t id, uint8_t* payload, int32_t* deviceCode) {
    return Guarded([&] {
        if (!payload || !deviceCode) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u16(id);
        Answer answer;
        int32_t status = Run(kOpReadObject, w, deviceCode, nullptr, answer);
        if (status != kStatusOk || answer.deviceCode != 0) return status;
        Reader r(answer.outputs);
        // The payload buffer must have room for kMessageSize bytes however small the object is,
        // because TakeMessage zeroes the rest.
        if (!TakeMessage(r, payload)) return int32_t{kStatusBadAnswer};
        return int32_t{kStatusOk};
    });
}

int32_t QuintrelWriteObject(uint32_t address, uint16_t id, const uint8_t* payload, int32_t* deviceCode) {
    return Guarded([&] {
        if (!payload || !deviceCode) return int32_t{kStatusBadArguments};
        // Only the first item in the buffer is sent; bytes after it are ignored.
        std::span<const uint8_t> item = LeadingItem(payload);
        if (item.empty()) return int32_t{kStatusBadArguments};
        Writer w = Body(address);
        w.u16(id);
        w.bytes(item);
        return Simple(kOpWriteObject, std::move(w), deviceCode, nullptr);
    });
}

}  // extern "C"
