#pragma once
// A scope guard that changes the scheduling priority of the process (or only of the calling
// thread) for the length of a transfer and restores what it found on every way out.
// Windows priority classes and thread levels are mapped onto nice values; a class that does
// not exist leaves the priority unchanged but the guard still restores on exit.
#include <cstdint>

#include "platform/api.h"

namespace platform {

// Windows process priority classes, as the register library's tables hold them.
enum : uint32_t {
    kIdlePriorityClass = 0x40,
    kBelowNormalPriorityClass = 0x4000,
    kNormalPriorityClass = 0x20,
    kAboveNormalPriorityClass = 0x8000,
    kHighPriorityClass = 0x80,
    kRealtimePriorityClass = 0x100,
};

// Nice value for a priority class, or false when the value is no class.
PLATFORM_API bool NiceForPriorityClass(uint32_t priorityClass, int* nice);
// Nice value for a thread level -2..2 (lowest..highest), or false outside that range.
PLATFORM_API bool NiceForThreadLevel(int level, int* nice);

class PLATFORM_API PriorityGuard {
public:
    // Process mode: `value` is a priority class. Thread mode: `value` is a thread level.
    // A failed or refused change is ignored (raising priority needs privileges).
    PriorityGuard(bool processMode, int64_t value);
    ~PriorityGuard();
    PriorityGuard(const PriorityGuard&) = delete;
    PriorityGuard& operator=(const PriorityGuard&) = delete;

    bool Changed() const { return changed_; }

private:
    bool processMode_;
    int saved_ = 0;
    bool haveSaved_ = false;
    bool changed_ = false;
    int tid_ = 0;
};

// The current nice value of the process (process mode) or of the calling thread.
PLATFORM_API int CurrentNice(bool processMode);

}  // namespace platform
