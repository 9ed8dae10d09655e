#pragma once
// The host side of the link: one port, one job at a time, advanced by Poll. The C functions
// of varlek.h call the one process-wide Host.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "links/varlek/protocol.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace varlek {

class Host {
public:
    Host();
    ~Host();

    int32_t OpenPort(int port, int32_t baud);
    void CloseLine();
    int32_t Dial(const char* phone);
    void Abort() { abortRequested_ = true; }
    int32_t Init(int32_t ecrNumber, uint16_t model, int32_t variant);

    int32_t StartWrite(int32_t code, int32_t first, int32_t count, const uint8_t* data, int32_t length,
                       char* status, int32_t statusCapacity);
    int32_t StartRead(int32_t code, int32_t first, int32_t count, uint8_t* buffer, int32_t capacity);
    int32_t StartJournal(int32_t code, const char* path);
    int32_t Poll(int32_t* progress);

    int32_t QueryValue(const std::string& name) const;
    int32_t DeviceStatus() const { return deviceStatus_; }
    void SetOption(const std::string& option);
    int32_t ReadJournalLine(char* buffer, int32_t capacity);
    int32_t AutoDetect(int32_t ecrNumber, int32_t* port, int32_t* baud, int32_t* model, int32_t variant,
                       int32_t maxPort);

private:
    enum class Kind { None, Write, Read, Journal };
    enum class Phase { Open, Chunks, Close };
    // NoAnswer: every sending went unanswered, or the register kept working past the limit;
    // LineFailed: the port failed.
    enum class Wait { Pending, Reply, NoAnswer, LineFailed };

    // Request/answer with resending: Send starts a request, Check looks for its answer.
    bool Send(uint8_t type, std::vector<uint8_t> payload);
    Wait Check(Frame& reply, platform::Millis waitMs);
    // A greeting's payload ends with a session number drawn anew for it; its answer must
    // carry the same number.
    std::vector<uint8_t> Greeting(Writer& fields);
    bool AnswersOurGreeting(const Frame& reply) const;
    bool Resend();
    platform::Millis AnswerTimeout() const;
    // Blocking exchange for the short greetings (init, ident), pumping the caller's messages.
    Wait Exchange(uint8_t type, std::vector<uint8_t> payload, Frame& reply, platform::Millis timeout, int tries);

    bool StartJob(Kind kind, int32_t* refusal);
    void HandleReply(const Frame& reply);
    void SendNext();
    void Finish(int32_t status, int32_t error);
    int32_t Progress() const;

    platform::SerialPort port_;
    bool greeted_ = false;
    bool modemUp_ = false;
    bool modemOption_ = false;
    bool abortRequested_ = false;
    platform::Millis timeout_ = 2500;
    int portNumber_ = 0;
    std::vector<int32_t> detectRates_;   // empty: the rates of the protocol variant

    Decoder decoder_;
    uint8_t seq_ = 0;
    std::vector<uint8_t> request_;   // encoded outstanding request
    platform::Millis sentAt_ = 0;      // the last sending, or the last working frame
    platform::Millis firstSentAt_ = 0;
    bool working_ = false;             // the register said it works on the request
    uint32_t session_ = 0;             // of the outstanding greeting (0: none)
    int tries_ = 0;
    int maxTries_ = 4;           // first sending plus three resendings
    bool outstanding_ = false;
    size_t damagedSeen_ = 0;

    // The job.
    Kind kind_ = Kind::None;
    Phase phase_ = Phase::Open;
    uint8_t code_ = 0;
    uint32_t first_ = 0, count_ = 0, recordSize_ = 0;
    const uint8_t* writeData_ = nullptr;
    char* status_ = nullptr;
    size_t statusCapacity_ = 0;
    uint8_t* readBuffer_ = nullptr;
    size_t readCapacity_ = 0;
    uint32_t index_ = 0;        // next record (write) or byte offset (read)
    uint32_t total_ = 0;        // bytes to read
    bool damagedOnly_ = true;   // every failed try saw a damaged answer, none was silent
    std::string journalPath_;
    std::FILE* journalOut_ = nullptr;

    int32_t lastStatus_ = kStatusDone;
    int32_t lastError_ = kOk;
    int32_t deviceStatus_ = 0;
    int32_t receivedBytes_ = 0;

    // Journal lines of the last download.
    std::FILE* journalIn_ = nullptr;
    bool journalReady_ = false;
};

Host& TheHost();

}  // namespace varlek
