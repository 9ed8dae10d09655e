#pragma once
// The backup archive (".fab"), a format of our own; docs/backup.md describes it for readers.
//
//   archive  = header member{count} trailer
//   header   = magic[8] version:u16 headerSize:u16 count:u32 created:i64        (24 bytes)
//   member   = "TABL" method:u8 nameLength:u8 name[nameLength] chunk* endChunk footer
//   chunk    = rawLength:u32 storedLength:u32 stored[storedLength]   (one zlib stream)
//   endChunk = 0:u32 0:u32
//   footer   = rawSize:u64 sha256(raw bytes of the member)[32]
//   trailer  = "END." count:u32 sha256(every archive byte before this digest)[32]
//
// Integers are little-endian. A member is one table file, cut into chunks of at most
// kChunkSize raw bytes that are compressed independently (so they can be compressed in
// parallel and no chunk can inflate beyond a known bound).
#include <cstdint>

namespace morvane::backup {

inline constexpr unsigned char kMagic[8] = {0x89, 'M', 'F', 'A', 'B', '\r', '\n', 0x1A};
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr uint16_t kHeaderSize = 24;
inline constexpr char kMemberTag[4] = {'T', 'A', 'B', 'L'};
inline constexpr char kTrailerTag[4] = {'E', 'N', 'D', '.'};
inline constexpr uint8_t kMethodDeflate = 1;

inline constexpr int kCompressionLevel = 6;
inline constexpr uint32_t kChunkSize = 1u << 20;
// zlib's bound for one chunk (compressBound(kChunkSize)), rounded up: a stored chunk is never
// longer, so a longer length field marks a damaged or foreign file.
inline constexpr uint32_t kMaxStoredChunk = kChunkSize + (kChunkSize >> 8) + 64;
inline constexpr int kMaxNameLength = 16;
inline constexpr uint32_t kMaxMembers = 64;
// No table of a company comes near this; it bounds what a damaged archive can make us write.
inline constexpr uint64_t kMaxTableBytes = 64ull << 30;

}  // namespace morvane::backup
