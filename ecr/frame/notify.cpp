#include "ecr/frame/notify.h"

#include <bit>
#include <iterator>

namespace ecr {
namespace {

NotifyParams gNotify;

struct PriorityRow {
    int thread;
    uint32_t processClass;
};
// Rows 1, 2 and 4 hold values that are no priority class: a transfer (row 1) leaves the
// process priority where the host put it.
constexpr PriorityRow kPriorities[] = {
    {-2, platform::kIdlePriorityClass}, {-2, 60}, {-1, 60},
    {0, platform::kNormalPriorityClass}, {1, 100}, {2, platform::kRealtimePriorityClass},
};

}  // namespace

const NotifyParams& CurrentNotifyParams() { return gNotify; }

int32_t SetNotifyParams(platform::WindowHandle window, uint32_t message, uint32_t mask) {
    gNotify = {window, message, mask};
    if (window == 0 || message == 0) return 0;
    return std::popcount(mask);
}

bool NotifyHost(int32_t event, intptr_t value) {
    if (gNotify.window == 0 || gNotify.message == 0) return false;
    if (event != 0 || (gNotify.mask & 1u) == 0) return false;
    return platform::PostMessage(gNotify.window, gNotify.message, static_cast<uintptr_t>(event),
                                 value);
}

void PumpMessages() { platform::PumpMessages(500); }

CBusyPriority::CBusyPriority(bool processMode, int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kPriorities))) return;
    const PriorityRow& row = kPriorities[index];
    // A refused change (raising priority needs a privilege) is ignored; the guard restores
    // what it found on every way out.
    guard_.emplace(processMode, processMode ? static_cast<int64_t>(row.processClass) : row.thread);
}

}  // namespace ecr
