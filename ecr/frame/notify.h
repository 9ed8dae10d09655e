#pragma once
// Keeping the host alive and informed while a call waits for a device: a posted progress
// message, a priority guard around a transfer and the message pump of the waiting loops.
#include <cstdint>
#include <optional>

#include "platform/messages.h"
#include "platform/priority.h"

namespace ecr {

struct NotifyParams {
    platform::WindowHandle window = 0;
    uint32_t message = 0;
    uint32_t mask = 0;
};
const NotifyParams& CurrentNotifyParams();

// Stores all three (zeros too: a zero window or message switches notification off); returns
// 0 when window or message is 0, else the number of bits set in the mask.
int32_t SetNotifyParams(platform::WindowHandle window, uint32_t message, uint32_t mask);

// Posts (never sends) the stored message with the event and value as its parameters, for
// event 0 (a first-family job's progress) while bit 0 of the mask is set. True when posted.
bool NotifyHost(int32_t event, intptr_t value);

// Runs the calling thread's queued messages and the host's pump hook; returns when the queue
// is empty or 500 ms have passed.
void PumpMessages();

// Changes the process priority class (process mode) or the calling thread's priority to a
// row of the priority table for the life of the guard, and restores what it found on every
// way out. A row whose value is no priority class leaves the priority as it is.
class CBusyPriority {
public:
    CBusyPriority(bool processMode, int index);
    CBusyPriority(const CBusyPriority&) = delete;
    CBusyPriority& operator=(const CBusyPriority&) = delete;


private:
    std::optional<platform::PriorityGuard> guard_;
};

}  // namespace ecr
