#include "ecr/serial/serial_frame_tables.h"

#include <iterator>

#include "ecr/frame/table_ids.h"

namespace ecr {
namespace {

// The component family's registers share these levels (component_family.h).
constexpr ErrorLevel kSerialErrorLevels[] = {
    {2, 3}, {2, 49}, {4, 50}, {0, 108}, {2, 390}, {2, 391}, {2, 392}, {3, 220}, {2, 221},
    {3, 222}, {3, 223}, {2, 224}, {3, 225}, {2, 226}, {3, 393}, {3, 394}, {2, 395}, {2, 396},
    {2, 397}, {3, 398}, {2, 318}, {3, 317}, {5, 250}, {5, 251}, {5, 252}, {5, 253}, {5, 254},
    {0, 208},
};
static_assert(std::size(kSerialErrorLevels) == 28);

// 19200 is not among them; 57600 only on fiscal models outside the Czech table.
constexpr BaudRate kSerialBaudRates[] = {{9600}, {38400}, {57600, true}};

// The serial registers keep department names to 14 characters whatever the model.
constexpr NameLimit kSerialNameLimits[] = {{kTableDpt, 14}};

}  // namespace

std::span<const ErrorLevel> SerialErrorLevels() { return kSerialErrorLevels; }
std::span<const BaudRate> SerialBaudRates() { return kSerialBaudRates; }
std::span<const NameLimit> SerialNameLimits() { return kSerialNameLimits; }

CharsetChoice SerialCharset(int32_t modelGroup) {
    return modelGroup == 3 ? CharsetChoice{CharsetTableA(), 122} : CharsetChoice{CharsetTableB(), 127};
}

}  // namespace ecr
