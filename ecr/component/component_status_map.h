#pragma once
// How the component family turns the component's statuses into the library's error numbers,
// and the status lists the component's answers are compared with.
#include <cstdint>
#include <span>

namespace ecr {

struct LibraryErrorRow {
    int32_t error;     // the library's error number; 0: the status counts as success
    uint32_t status;   // the component's status
};

// The map as it acts: every status it names once, in search order.
std::span<const LibraryErrorRow> LibraryErrorMap();

// The error number of a status: the first row naming it; a status no row names is 0 below
// 0x40000000 (a warning or a state) and its own number from there on.
int32_t MapLibraryError(int32_t status);

// Statuses a component answer may carry besides 0.
inline constexpr int32_t kComStatusNoMoreData = 0x00001000;
inline constexpr int32_t kComStatusSomeFields = 0x20001001;   // SelectFields, DeleteRecords: still done
inline constexpr int32_t kComStatusNotConnected = 0x40300101; // Disconnect: already done
inline constexpr int32_t kComStatusNoSuchItem = 0x41400001;   // Query
// Statuses the driver makes up for itself; no row of the map names them.
inline constexpr int32_t kComStatusNoFields = 0x4FFFFFFF;     // nothing to select, or no table name
inline constexpr int32_t kComStatusRangeRefused = 0x60000002;
inline constexpr int32_t kComStatusNoSuchTable = 0x60000004;

// OpenTable answers that count as opened for reading or for writing.
bool IsReadOpenStatus(int32_t status);
bool IsWriteOpenStatus(int32_t status);
// AddRange answers that count as taken.
bool IsRangeTakenStatus(int32_t status);

}  // namespace ecr
