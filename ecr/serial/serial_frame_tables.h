#pragma once
// The serial family's constant tables that the frame reads through the family's driver
// (IFamilyDriver's tables section). A library of their own (ecr_serial_tables), so the frame's
// tests and the component family reach them without the serial link.
#include <cstdint>
#include <span>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/family_tables.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

inline constexpr HeadsColumn kSerialCatalogueHeads = &EcrTableDef::headsFamily1;

std::span<const ValueRule> SerialValueRules();
std::span<const ErrorLevel> SerialErrorLevels();
std::span<const BaudRate> SerialBaudRates();
std::span<const NameLimit> SerialNameLimits();
// Group 3 models show table A up to 122, the others table B up to 127.
CharsetChoice SerialCharset(int32_t modelGroup);

}  // namespace ecr
