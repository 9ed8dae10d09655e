#pragma once
// The register's side of the link protocol, for emulated registers: it reads requests from a
// descriptor (the master side of a pseudo-terminal, or a serial port), answers them through a
// DeviceHandler that holds the register's data, and can misbehave on request (silence,
// damaged or lost answers, a register that works long on a request, a throttled line) so
// hosts can be tested against real line faults. Lines of modem commands ("AT...") outside frames get modem answers.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "links/varlek/protocol.h"

namespace varlek {

struct OpenAnswer {
    int32_t result = kOk;          // a LinkError
    uint16_t deviceStatus = 0;
};

struct ReadAnswer {
    int32_t result = kOk;
    uint16_t deviceStatus = 0;
    std::vector<uint8_t> bytes;    // everything the host will fetch in chunks
};

struct CloseAnswer {
    int32_t result = kOk;
    uint16_t deviceStatus = 0;
    int32_t finalStatus = kStatusDone;   // a PollStatus
};

class DeviceHandler {
public:
    virtual ~DeviceHandler() = default;
    // 0 ok, 1 register number refused, 2 model refused, 3 not ready.
    virtual int32_t OnInit(uint32_t ecrNumber, uint16_t model, uint8_t variant) = 0;
    // The model code to announce when `ecrNumber` is ours, nothing otherwise.
    virtual std::optional<uint16_t> OnIdent(uint32_t ecrNumber, uint8_t variant) = 0;
    // Whether an identity request is heard at the line rate the host set (0: unknown). A real
    // register hears only garbage at a rate other than its own.
    virtual bool AnswersIdentAt(uint32_t lineBaud) { (void)lineBaud; return true; }
    // Whether requests reach the register at all: a register behind a modem hears frames only
    // while a call is up; modem commands are heard either way.
    virtual bool LineOpen() { return true; }
    virtual OpenAnswer OnWriteOpen(uint8_t code, uint32_t first, uint32_t count, uint16_t recordSize) = 0;
    // One mark per record into `marks`: '.' taken, '?' refused, 'W' wrong characters,
    // '@' online line accepted. Returns the device status after these records.
    virtual uint16_t OnWriteRecords(uint32_t index, std::span<const uint8_t> records, uint16_t recordSize,
                                    std::span<char> marks) = 0;
    virtual CloseAnswer OnWriteClose() = 0;
    virtual ReadAnswer OnReadOpen(uint8_t code, uint32_t first, uint32_t count) = 0;
    virtual ReadAnswer OnJournalOpen(uint8_t code) = 0;
    virtual CloseAnswer OnReadClose() = 0;
    virtual void OnAbort() {}
    // Answer to one modem command line (without CR); the default is a modem that connects.
    virtual std::string OnModemCommand(const std::string& line);
};

struct DeviceFaults {
    std::atomic<bool> silent{false};      // read requests, answer nothing
    std::atomic<int> silentJobs{0};       // answer greetings, but not the next N jobs (nor their resendings)
    std::atomic<int> damageAnswers{0};    // flip a byte in the next N answers
    std::atomic<int> loseAnswers{0};      // drop the next N answers (after acting; resent ones too)
    // Work this long on each request before answering, saying so with working frames (the
    // answer to a resending is ready at once).
    std::atomic<int> delayMs{0};
    // The delay and the losses apply only to requests of this message type (-1: to every one).
    std::atomic<int> onlyType{-1};
    std::atomic<int> baud{0};             // write no faster than this line rate (0: at once)
};

class DeviceEndpoint {
public:
    DeviceEndpoint(int fd, DeviceHandler& handler) : fd_(fd), handler_(handler) {}

    // Waits up to `timeoutMs` for bytes and answers every complete request among them.
    // False when the descriptor failed.
    bool ServeOnce(int timeoutMs);
    DeviceFaults& Faults() { return faults_; }
    void SetLog(std::FILE* log) { log_ = log; }   // what is received and answered, for --verbose
    size_t DamagedRequests() const { return decoder_.Damaged(); }
    // The line rate the host has set on the line (0 when the descriptor does not tell).
    uint32_t LineBaud() const;
    // Bytes read from and written to the line since the endpoint was made (for benchmarks).
    uint64_t BytesIn() const { return bytesIn_.load(); }
    uint64_t BytesOut() const { return bytesOut_.load(); }

private:
    void Handle(const Frame& request);
    std::vector<uint8_t> Answer(const Frame& request);
    bool Targeted(const Frame& request) const;
    // Acting takes the fault's delay: working frames go out meanwhile.
    void Work(const Frame& request);
    void SendAnswer(std::vector<uint8_t> bytes, bool targeted);
    bool WriteAll(std::span<const uint8_t> bytes);
    void HandleModemText();

    int fd_;
    DeviceHandler& handler_;
    DeviceFaults faults_;
    Decoder decoder_;
    std::FILE* log_ = nullptr;
    std::string modemLine_;
    size_t damagedSeen_ = 0;

    int lastSeq_ = -1;
    int ignoredSeq_ = -1;      // a job request left unanswered on purpose, with its resendings
    std::atomic<uint64_t> bytesIn_{0}, bytesOut_{0};
    // The last request answered and its answer: only an equal request is a resending.
    uint8_t lastType_ = 0;
    std::vector<uint8_t> lastPayload_;
    std::vector<uint8_t> lastAnswer_;

    // The job in progress.
    uint16_t recordSize_ = 0;
    uint32_t nextRecord_ = 0;
    std::vector<uint8_t> readData_;
};

}  // namespace varlek
