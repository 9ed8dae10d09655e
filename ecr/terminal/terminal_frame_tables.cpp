/*
 * Serves a constant table of 22 ErrorLevel rows as a span over static storage, so the view stays
 * valid for the whole program and nobody frees it.
 */
#include "ecr/terminal/terminal_frame_tables.h"

#include <iterator>

namespace ecr {
namespace {

constexpr ErrorLevel kTerminalErrorLevels[] = {
    {2, 4}, {2, 5}, {2, 8}, {3, 11}, {2, 15}, {2, 19}, {2, 27}, {2, 32}, {2, 49}, {2, 56},
    {2, 57}, {2, 58}, {2, 59}, {3, 62}, {3, 63}, {2, 71}, {3, 77}, {3, 80}, {3, 81}, {3, 82},
    {3, 83}, {3, 84},
};
static_assert(std::size(kTerminalErrorLevels) == 22);

}  // namespace

std::span<const ErrorLevel> TerminalErrorLevels() { return kTerminalErrorLevels; }

}  // namespace ecr
