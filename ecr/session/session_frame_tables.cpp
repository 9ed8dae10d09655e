/*
 * Holds the session family's error levels and baud rates and hands them out as spans over constant
 * static arrays, so a caller owns and frees nothing; the charset choice is built on each call.
 */
#include "ecr/session/session_frame_tables.h"

#include <iterator>

namespace ecr {
namespace {

// Level first, then the error code.
constexpr ErrorLevel kSessionErrorLevels[] = {
    {2, 49}, {0, 108}, {5, 250}, {5, 251}, {5, 252}, {5, 253}, {5, 254}, {3, 220}, {2, 221},
    {3, 222}, {3, 223}, {2, 224}, {3, 225}, {2, 390}, {2, 391}, {2, 392}, {3, 393}, {3, 394},
    {2, 395}, {2, 396}, {2, 397}, {3, 398}, {2, 12292}, {2, 12296},
};
static_assert(std::size(kSessionErrorLevels) == 24);

constexpr BaudRate kSessionBaudRates[] = {{9600}, {19200}, {38400}};

}  // namespace

std::span<const ErrorLevel> SessionErrorLevels() { return kSessionErrorLevels; }
std::span<const BaudRate> SessionBaudRates() { return kSessionBaudRates; }
CharsetChoice SessionCharset() { return {CharsetTableA(), 127}; }

}  // namespace ecr
