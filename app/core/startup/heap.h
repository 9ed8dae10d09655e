#pragma once
// How the program's heap gives memory back to the system, set once at start.

namespace morvane::startup {

// Qt's PDF writer allocates two blocks of 16 MiB for every page it compresses. With the
// allocator's defaults they land on the heap, whose top is then given back to the system after
// every page and faulted in again for the next: that costs more than writing the PDF. Here the
// heap keeps up to 64 MiB of freed memory at its top, and only blocks over 32 MiB are mapped on
// their own: the values the allocator itself adapts to once it has freed one such block, set
// from the start so the first export does not pay the difference. Memory in use is unchanged;
// only pages written to become resident, and what the heap keeps is bounded by the 64 MiB.
// Returns false where the allocator does not take these settings (the program runs as before).
bool TuneHeap();

// The values TuneHeap sets, for the tests.
inline constexpr int kHeapTrimThreshold = 64 * 1024 * 1024;
inline constexpr int kHeapMmapThreshold = 32 * 1024 * 1024;

}  // namespace morvane::startup
