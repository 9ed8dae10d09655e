#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/core/startup/heap.h"
#include "tests/support/fresh_process.h"

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Allocates and touches `bytes`; the volatile keeps the compiler from dropping the pair.
void* Touch(size_t bytes) {
    void* volatile p = std::malloc(bytes);
    static_cast<volatile char*>(p)[0] = 1;
    static_cast<volatile char*>(p)[bytes - 1] = 1;
    return p;
}
#endif

// The PDF export's page buffers (16 MiB and a little) must stay on the heap and be kept there
// after they are freed, or every page maps, faults in and gives back its buffers again; a
// block beyond the mapped threshold still goes back to the system at once.
TEST(Heap, PageBuffersStayOnTheHeapAndHugeBlocksAreStillReturned) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap settings are glibc's allocator's";
#else
    // A heap that earlier tests grew and freed holds free blocks anywhere in it, and a request
    // is served from those before the top or a mapping is looked at: the heap as the program
    // starts with it is only had in a new process.
    if (!testsupport::InProcessAsLoaded()) return;
    ASSERT_TRUE(morvane::startup::TuneHeap());
    constexpr size_t kPageBuffer = 16 * 1024 * 1024 + 4096;

    const size_t mappedBefore = mallinfo2().hblks;
    void* buffer = Touch(kPageBuffer);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore) << "a page buffer was mapped on its own";
    const size_t heapHeld = mallinfo2().arena;
    std::free(buffer);
    EXPECT_GE(mallinfo2().arena, heapHeld) << "the freed page buffer was given back";
    EXPECT_GE(mallinfo2().keepcost, kPageBuffer) << "the heap's top no longer holds the freed buffer";

    void* huge = Touch(static_cast<size_t>(morvane::startup::kHeapMmapThreshold) + 4096);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "a block over the threshold stayed on the heap";
    std::free(huge);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
#endif
}

}  // namespace
