#include "platform/priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

struct ClassRow {
    uint32_t priorityClass;
    int nice;
};

constexpr ClassRow kClasses[] = {
    {kIdlePriorityClass, 19},   {kBelowNormalPriorityClass, 10}, {kNormalPriorityClass, 0},
    {kAboveNormalPriorityClass, -5}, {kHighPriorityClass, -10},  {kRealtimePriorityClass, -15},
};

// Thread levels -2..2 (lowest..highest).
constexpr int kThreadLevels[] = {10, 5, 0, -5, -10};

int CurrentTid() { return static_cast<int>(syscall(SYS_gettid)); }

// getpriority returns -1 both as a value and as an error, so errno tells them apart.
bool ReadNice(int who, int* nice) {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, static_cast<id_t>(who));
    if (value == -1 && errno != 0) return false;
    *nice = value;
    return true;
}

}  // namespace

bool NiceForPriorityClass(uint32_t priorityClass, int* nice) {
    for (const auto& row : kClasses) {
        if (row.priorityClass == priorityClass) {
            if (nice) *nice = row.nice;
            return true;
        }
    }
    return false;
}

bool NiceForThreadLevel(int level, int* nice) {
    if (level < -2 || level > 2) return false;
    if (nice) *nice = kThreadLevels[level + 2];
    return true;
}

int CurrentNice(bool processMode) {
    int nice = 0;
    ReadNice(processMode ? 0 : CurrentTid(), &nice);
    return nice;
}

PriorityGuard::PriorityGuard(bool processMode, int64_t value) : processMode_(processMode) {
    // Process mode works on "the process" as getpriority/setpriority name it (who 0); thread
    // mode names the calling thread by its id.
    tid_ = CurrentTid();
    const int who = processMode_ ? 0 : tid_;
    haveSaved_ = ReadNice(who, &saved_);
    int wanted = 0;
    bool known = false;
    if (processMode) {
        known = value >= 0 && value <= UINT32_MAX && NiceForPriorityClass(static_cast<uint32_t>(value), &wanted);
    } else {
        known = value >= -2 && value <= 2 && NiceForThreadLevel(static_cast<int>(value), &wanted);
    }
    if (known && haveSaved_)
        changed_ = setpriority(PRIO_PROCESS, static_cast<id_t>(who), wanted) == 0;
}

PriorityGuard::~PriorityGuard() {
    // Restored even when the change was refused or the value was no class: something inside
    // the scope may have changed the priority meanwhile.
    // Thread mode names the thread by its id, so the restore hits it even if the guard ends
    // on another thread.
    if (haveSaved_) setpriority(PRIO_PROCESS, static_cast<id_t>(processMode_ ? 0 : tid_), saved_);
}

}  // namespace platform
