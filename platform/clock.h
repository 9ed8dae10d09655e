#pragma once
// Monotonic milliseconds and sleeping, independent of wall-clock changes.
#include <cstdint>

#include "platform/api.h"

namespace platform {

using Millis = int64_t;

// Milliseconds since an arbitrary fixed point; never goes backwards.
PLATFORM_API Millis TickMs();

// Sleeps at least `ms` milliseconds (0 or less returns at once); restarts after signals.
PLATFORM_API void SleepMs(Millis ms);

}  // namespace platform
