#pragma once
// The quantity of a journal item as the registers keep it: two quantities and an operator
// between them ("2.000 * 1.500"). The first, second and third families all report their
// items this way, so they share one reckoning.
#include <string>
#include <string_view>

namespace ecr {

// first <operator> second with three decimals and the `decimal` character: "*" and "/" are
// reckoned in thousandths, "/" rounded half up. Any other operator, a zero divisor, or a result
// beyond 64 bits gives the register's own words: "first op second".
std::string ComputeQuantity(std::string_view first, std::string_view second, std::string_view op, char decimal);

}  // namespace ecr
