#include "ecr/frame/notify.h"

#include <bit>
#include <cerrno>
#include <iterator>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ecr {
namespace {

NotifyParams gNotify;

struct PriorityRow {
    int thread;
    uint32_t processClass;
};
// Rows 1, 2 and 4 hold values that are no priority class: a transfer (row 1) leaves the
// process priority where the host put it.
constexpr uint32_t kIdleClass = 0x40;
constexpr uint32_t kNormalClass = 0x20;
constexpr uint32_t kRealtimeClass = 0x100;
constexpr PriorityRow kPriorities[] = {
    {-2, kIdleClass}, {-2, 60}, {-1, 60}, {0, kNormalClass}, {1, 100}, {2, kRealtimeClass},
};

// Nice values for the priority classes that exist; false for a value that is no class.
bool NiceForClass(uint32_t priorityClass, int& nice) {
    switch (priorityClass) {
        case kIdleClass: nice = 19; return true;
        case 0x4000: nice = 10; return true;   // below normal
        case kNormalClass: nice = 0; return true;
        case 0x8000: nice = -5; return true;   // above normal
        case 0x80: nice = -10; return true;    // high
        case kRealtimeClass: nice = -20; return true;
        default: return false;
    }
}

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

CBusyPriority::CBusyPriority(bool processMode, int index) : processMode_(processMode) {
    if (index < 0 || index >= static_cast<int>(std::size(kPriorities))) return;
    const PriorityRow& row = kPriorities[index];
    int nice = 0;
    if (processMode) {
        if (!NiceForClass(row.processClass, nice)) return;  // no such class: nothing changes
    } else {
        nice = -5 * row.thread;
        who_ = static_cast<int>(::syscall(SYS_gettid));
    }
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(who_));
    if (current == -1 && errno != 0) return;
    saved_ = current;
    // A refused change (raising priority needs a privilege) is ignored; the transfer goes on.
    changed_ = nice != current && ::setpriority(PRIO_PROCESS, static_cast<id_t>(who_), nice) == 0;
}

CBusyPriority::~CBusyPriority() {
    if (changed_) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(who_), saved_);
}

}  // namespace ecr
