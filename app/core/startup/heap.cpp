#include "app/core/startup/heap.h"

#include <cstdlib>   // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvane::startup {

bool TuneHeap() {
#if defined(__GLIBC__)
    // Setting either threshold ends the allocator's own adaptation, so both are set.
    return mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) == 1;
#else
    return false;
#endif
}

}  // namespace morvane::startup
