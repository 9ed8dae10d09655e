#pragma once
// The session family's constant tables that the frame reads through the family's driver
// (IFamilyDriver's tables section). A library of their own (ecr_session_tables), so the
// frame's tests reach them without the session link.
#include <span>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/family_tables.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

inline constexpr HeadsColumn kSessionCatalogueHeads = &EcrTableDef::headsFamily2;

std::span<const ValueRule> SessionValueRules();
std::span<const ErrorLevel> SessionErrorLevels();
std::span<const BaudRate> SessionBaudRates();
// Table A up to 127, for every model.
CharsetChoice SessionCharset();

}  // namespace ecr
