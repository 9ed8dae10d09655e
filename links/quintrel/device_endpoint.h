#pragma once
// The register's side of the session link, for emulated registers: it reads requests from a
// descriptor (the master side of a pseudo-terminal, or a serial port), checks and parses them,
// hands each to a SessionHandler that holds the register's data, and answers. It can misbehave
// on request (silence, damaged or lost answers, a register that works long on a request, a
// throttled line) so hosts can be tested against real line faults.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "links/quintrel/protocol.h"

namespace quintrel {

// The register's result of one call: its device code, its reply word, and whether it has a
// session for the address the call named.
struct CallResult {
    int32_t deviceCode = 0;
    int32_t reply = kReplyAccepted;
    bool noSession = false;
};

class SessionHandler {
public:
    virtual ~SessionHandler() = default;
    virtual CallResult Login(uint32_t address, std::span<const uint8_t> protocol, std::span<const uint8_t> name) = 0;
    virtual CallResult Logout(uint32_t address) = 0;
    virtual CallResult OpenTable(uint32_t address, uint16_t table, std::array<uint8_t, kTableText1Size>& text1,
                                 std::array<uint8_t, kTableText2Size>& text2) = 0;
    virtual CallResult CloseTable(uint32_t address) = 0;
    virtual CallResult ClearTable(uint32_t address) = 0;
    virtual CallResult RequestRange(uint32_t address, const std::vector<Condition>& conditions) = 0;
    virtual CallResult StartTransfer(uint32_t address, int32_t& count, std::array<uint32_t, 4>& block) = 0;
    virtual CallResult SetWriteFields(uint32_t address, const std::vector<FieldSpec>& fields) = 0;
    virtual CallResult SetReadFields(uint32_t address, const std::vector<uint16_t>& fields) = 0;
    virtual CallResult DeleteRecord(uint32_t address, const Item& key) = 0;
    // `message` is the record message as the host sent it (bounded by its length word).
    virtual CallResult PutRecord(uint32_t address, std::span<const uint8_t> message) = 0;
    // The next message of records (at most kMessageSize bytes) and the number of records in it.
    virtual CallResult ReadRecords(uint32_t address, bool first, int32_t& count, std::array<uint32_t, 4>& block,
                                   std::vector<uint8_t>& message) = 0;
    virtual CallResult OpenJob(uint32_t address, uint16_t job) = 0;
    virtual CallResult CloseJob(uint32_t address) = 0;
    virtual CallResult Request(uint32_t address, uint16_t code, std::span<const uint8_t> items) = 0;
    virtual CallResult Poll(uint32_t address, uint32_t& progress) = 0;
    // The answer's items (at most kMessageSize bytes) and their number.
    virtual CallResult Fetch(uint32_t address, int32_t& count, std::vector<uint8_t>& answer) = 0;
    // The object's value as one item (at most kMessageSize bytes).
    virtual CallResult ReadObject(uint32_t address, uint16_t id, std::vector<uint8_t>& item) = 0;
    virtual CallResult WriteObject(uint32_t address, uint16_t id, const Item& item) = 0;
};

struct LineFaults {
    std::atomic<bool> silent{false};      // read requests, answer nothing
    std::atomic<int> damageAnswers{0};    // flip a byte in the next N answers
    std::atomic<int> loseAnswers{0};      // drop the next N answers (after acting; resent ones too)
    // Work this long on each request before answering, saying so with working frames (the
    // answer to a resending is ready at once).
    std::atomic<int> delayMs{0};
    // The delay and the losses apply only to requests of this operation (-1: to every one).
    std::atomic<int> onlyOp{-1};
    std::atomic<int> baud{0};             // take the line time of this rate both ways (0: at once)
};

class SessionEndpoint {
public:
    SessionEndpoint(int fd, SessionHandler& handler) : fd_(fd), handler_(handler) {}

    // Waits up to `timeoutMs` for bytes and answers every complete request among them.
    // False when the descriptor failed.
    bool ServeOnce(int timeoutMs);
    // Answers one request frame (also for tests that drive the endpoint without a line): the
    // answer frame's bytes. A request the endpoint cannot parse is answered with device code
    // 12321 (unknown operation) or 12322 (a body of the wrong length). A request equal to the
    // previous one is a resending: it gets the previous answer, and `resent` says so.
    std::vector<uint8_t> Answer(const Frame& request, bool* resent = nullptr);
    LineFaults& Faults() { return faults_; }
    // Operation names, sizes and results of every call, for --verbose; never the values.
    void SetLog(std::FILE* log) { log_ = log; }
    size_t DamagedRequests() const { return decoder_.Damaged(); }

private:
    std::vector<uint8_t> Body(const Frame& request);
    bool Targeted(const Frame& request) const;
    // Acting takes the fault's delay: working frames go out meanwhile.
    void Work(const Frame& request);
    // An answer (or a nak): the faults that apply to it, then the line.
    void Send(std::vector<uint8_t> bytes, bool targeted);
    void WriteLine(std::span<const uint8_t> bytes);

    int fd_;
    SessionHandler& handler_;
    LineFaults faults_;
    Decoder decoder_;
    std::FILE* log_ = nullptr;
    size_t damagedSeen_ = 0;
    int lastSeq_ = -1;
    uint8_t lastOp_ = 0;
    std::vector<uint8_t> lastBody_;
    std::vector<uint8_t> lastAnswer_;
};

}  // namespace quintrel
