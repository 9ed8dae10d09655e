/*
 * Statuses from the component are turned into error numbers by a search through a fixed table, and
 * compared with three lists of accepted answers. The lists are independent of the table: status 0
 * is success in the table but is in neither open list, so an OpenTable answer of 0 does not count
 * as opened. Nothing here keeps state, so the functions can be called in any order.
 */
#include "ecr/component/component_status_map.h"

#include <algorithm>
#include <iterator>

namespace ecr {

namespace {

constexpr LibraryErrorRow kLibraryErrorMap[] = {
    // Statuses that count as success: states, warnings and the open statuses.
    {0, 0x00000000}, {0, 0x00000001}, {0, 0x00001000}, {0, 0x00001010}, {0, 0x00001020}, {0, 0x000010F0},
    {0, 0x00001100}, {0, 0x00001110}, {0, 0x00001120}, {0, 0x000011F0}, {0, 0x00001200}, {0, 0x00001210},
    {0, 0x00001220}, {0, 0x000012F0}, {0, 0x00001F00}, {0, 0x00001F10}, {0, 0x00001F20}, {0, 0x00001FF0},
    {0, 0x20001001}, {0, 0x24070001}, {0, 0x24070002}, {0, 0x24070003}, {0, 0x24070004}, {0, 0x24070005},
    {0, 0x24070006}, {0, 0x21102001}, {0, 0x23400001}, {0, 0x21140001},
    // Line and session.
    {4, 0x42000002}, {10, 0x42000005}, {16, 0x42000008}, {210, 0x42000006},
    // Parameters, operations and values.
    {49, 0x40001002}, {49, 0x20001002}, {49, 0x20001003}, {49, 0x21101000},
    {101, 0x40001001}, {101, 0x60001001},
    {223, 0x24140003},
    {225, 0x21140002}, {225, 0x21140003}, {225, 0x21140004},
    {226, 0x41140003}, {226, 0x41140009}, {226, 0x4114000A}, {226, 0x4114000B}, {226, 0x41240001}, {226, 0x41240003},
    {227, 0x40301003}, {227, 0x41150001},
    // The receipt.
    {307, 0x44142007}, {307, 0x44142008}, {307, 0x44142009}, {307, 0x44142010}, {307, 0x44142011},
    {307, 0x44142012}, {307, 0x44142014},
    {308, 0x4414200A}, {308, 0x44142015},
    {310, 0x44362001}, {310, 0x60002004},
    {313, 0x44142013}, {314, 0x4414200D}, {315, 0x4414200F},
    {319, 0x44070002}, {319, 0x44070003}, {319, 0x44070004}, {319, 0x44070005}, {319, 0x44070009},
    {319, 0x4407000A}, {319, 0x4407000B}, {319, 0x4407000C}, {319, 0x4407000D}, {319, 0x4407000E},
    {319, 0x4407000F}, {319, 0x44070010},
    {345, 0x44000002}, {403, 0x44142001}, {405, 0x44302004}, {412, 0x44142002}, {418, 0x44062001},
    {420, 0x44302002}, {424, 0x44142003}, {424, 0x44142004}, {494, 0x44662006},
};
// A row added to or taken from the table needs this count changed with it.
static_assert(std::size(kLibraryErrorMap) == 85);

// From this status on, an unlisted status is an error and its own number.
constexpr uint32_t kFirstErrorStatus = 0x40000000;

// Reading and writing differ: 0x1010 opens for reading only, 0x1100 for writing only, and 0x1110
// for both.
constexpr int32_t kReadOpen[] = {0x1010, 0x1020, 0x10F0, 0x1110, 0x1120, 0x11F0, 0x1210,
                                 0x1220, 0x12F0, 0x1F10, 0x1F20, 0x1FF0, 0x20001001};
constexpr int32_t kWriteOpen[] = {0x1100, 0x1110, 0x1120, 0x11F0, 0x1200, 0x1210,
                                  0x1220, 0x12F0, 0x1F00, 0x1F10, 0x1F20, 0x1FF0};
// Apart from 0, the statuses here map to error 49 in the table, yet a range answered with one of
// them is used.
constexpr int32_t kRangeTaken[] = {0, 0x20001002, 0x20001003, 0x21101000, 0x40001002};

template <class List>
bool Contains(const List& list, int32_t status) {
    return std::find(std::begin(list), std::end(list), status) != std::end(list);
}

}  // namespace

std::span<const LibraryErrorRow> LibraryErrorMap() { return kLibraryErrorMap; }

int32_t MapLibraryError(int32_t status) {
    // The comparison is unsigned, so a status with the top bit set, negative as int32_t, lies
    // above 0x40000000 and stays an error. Unlisted, 0x24080000 gives 0 and 0x60000002 gives
    // itself.
    const uint32_t u = static_cast<uint32_t>(status);
    for (const auto& row : kLibraryErrorMap)
        if (row.status == u) return row.error;
    return u < kFirstErrorStatus ? 0 : status;
}

bool IsReadOpenStatus(int32_t status) { return Contains(kReadOpen, status); }
bool IsWriteOpenStatus(int32_t status) { return Contains(kWriteOpen, status); }
bool IsRangeTakenStatus(int32_t status) { return Contains(kRangeTaken, status); }

}  // namespace ecr
