#pragma once
// The register's end of the component's line: reads requests from a descriptor (the master
// side of a pseudo-terminal), lets the ComponentRegister answer them and writes the answers,
// misbehaving on request so the component can be tested against real line faults.
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/component_register/component_register.h"
#include "links/component/wire.h"

namespace emu::component {

struct LineFaults {
    std::atomic<bool> silent{false};     // read requests, answer nothing
    std::atomic<int> damageAnswers{0};   // flip a byte in the next N answers
    std::atomic<int> loseAnswers{0};     // drop the next N answers (after acting; resent ones too)
    // Work this long on each request before answering, saying so with working frames (the
    // answer to a resending is ready at once).
    std::atomic<int> delayMs{0};
    // The delay and the losses apply only to requests of this method (-1: to every one).
    std::atomic<int> onlyMethod{-1};
    std::atomic<int> baud{0};            // write no faster than this line rate (0: at once)
};

class ComponentEndpoint {
public:
    ComponentEndpoint(int fd, ComponentRegister& device) : fd_(fd), device_(device) {}

    // Waits up to `timeoutMs` for bytes and answers every complete request among them; false
    // when the descriptor failed.
    bool ServeOnce(int timeoutMs);
    LineFaults& Faults() { return faults_; }
    size_t DamagedRequests() const { return decoder_.Damaged(); }

private:
    void Answer(const kelvox::wire::Frame& request);
    // Acting takes the fault's delay: working frames go out meanwhile.
    void Work(const kelvox::wire::Frame& request);
    bool WriteAll(std::span<const uint8_t> bytes);

    int fd_;
    ComponentRegister& device_;
    LineFaults faults_;
    kelvox::wire::Decoder decoder_;
    // The last request and its answer: a resending gets the same answer without a second act.
    int lastSeq_ = -1;
    uint8_t lastMethod_ = 0;
    std::vector<uint8_t> lastPayload_;
    std::vector<uint8_t> lastAnswer_;
};

}  // namespace emu::component
