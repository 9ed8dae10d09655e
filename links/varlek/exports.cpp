// The C interface of the link library: each function hands over to the one Host and never
// lets an exception out.
#include "links/varlek/varlek.h"

#include "links/varlek/host.h"

namespace {

// The type of the failure value is taken from what f returns, so each caller supplies a code from
// its own result range. The handler covers only what runs inside f, which is why pointer
// conversions and the first construction of the Host belong in the lambda.
template <typename F>
auto Guarded(F&& f, decltype(f()) failure) noexcept -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

}  // namespace

using varlek::TheHost;

extern "C" {

int32_t VarlekOpenPort(uint8_t port, int32_t baud) {
    return Guarded([&] { return TheHost().OpenPort(port, baud); }, kVarlekOpenNoPort);
}

// The lambda ends with a dummy 0 because Guarded takes a failure value of f's result type, and a
// parameter of type void cannot exist.
void VarlekCloseLine(void) {
    Guarded([&] { TheHost().CloseLine(); return 0; }, 0);
}

int32_t VarlekDial(const char* phone) {
    return Guarded([&] { return TheHost().Dial(phone); }, kVarlekDialRefused);
}

void VarlekAbort(void) {
    TheHost().Abort();
}

int32_t InitEcrEx(int32_t ecrNumber, uint16_t modelCode, int32_t variant) {
    return Guarded([&] { return TheHost().Init(ecrNumber, modelCode, variant); }, kVarlekInitNoAnswer);
}

int32_t VarlekWriteRecords(int32_t code, int32_t first, int32_t count, const uint8_t* data, int32_t length,
                           char* statusText, int32_t statusCapacity) {
    return Guarded([&] { return TheHost().StartWrite(code, first, count, data, length, statusText, statusCapacity); },
                   kVarlekStartBadArguments);
}

int32_t VarlekReadRecords(int32_t code, int32_t first, int32_t count, uint8_t* buffer, int32_t capacity) {
    return Guarded([&] { return TheHost().StartRead(code, first, count, buffer, capacity); }, kVarlekStartBadArguments);
}

int32_t VarlekStartJournalRead(int32_t code, const char* rawFilePath) {
    return Guarded([&] { return TheHost().StartJournal(code, rawFilePath); }, kVarlekStartBadArguments);
}

int32_t VarlekPoll(int32_t* progress) {
    return Guarded([&] { return TheHost().Poll(progress); }, varlek::kStatusPort);
}

// A std::string must not be built from a null pointer, so a null name becomes an empty one. The
// two unnamed numbers are accepted and ignored. The -1 for an exception equals the Host's answer
// for an unknown name.
int32_t VarlekQueryValue(const char* name, int32_t, int32_t) {
    return Guarded([&] { return TheHost().QueryValue(name ? name : ""); }, -1);
}

int32_t VarlekGetDeviceStatus(void) {
    return TheHost().DeviceStatus();
}

void VarlekSetOption(const char* option) {
    Guarded([&] { TheHost().SetOption(option ? option : ""); return 0; }, 0);
}

int32_t VarlekReadJournalLine(char* buffer, int32_t capacity) {
    return Guarded([&] { return TheHost().ReadJournalLine(buffer, capacity); }, kVarlekJournalUnreadable);
}

// The three result pointers may be null: the Host fills in only those given, and only when a
// register was found.
int32_t VarlekAutoDetect(int32_t ecrNumber, int32_t* port, int32_t* baud, int32_t* modelCode, int32_t variant,
                         int32_t maxPort) {
    return Guarded([&] { return TheHost().AutoDetect(ecrNumber, port, baud, modelCode, variant, maxPort); },
                   kVarlekDetectNothing);
}

}  // extern "C"
