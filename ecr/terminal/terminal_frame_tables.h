#pragma once
// The terminal family's constant tables that the frame reads through the family's driver
// (IFamilyDriver's tables section). A library of their own (ecr_terminal_tables), so the
// frame's tests reach them without the terminal link library.
#include <span>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/family_tables.h"

namespace ecr {

inline constexpr HeadsColumn kTerminalCatalogueHeads = &EcrTableDef::headsFamily4;

std::span<const ValueRule> TerminalValueRules();
std::span<const ErrorLevel> TerminalErrorLevels();

}  // namespace ecr
