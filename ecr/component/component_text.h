#pragma once
// Texts between the register library (Windows-1250 bytes) and the communication component
// (COM strings of UTF-16 code units).
#include <string>
#include <string_view>

#include "links/component/comm_lib.h"

namespace ecr {

kelvox::Bstr TextToBstr(std::string_view text);
// A character without a Windows-1250 byte becomes "?"; a pair of surrogates is one character.
std::string BstrToText(const kelvox::Bstr& text);
// The text of a component's string answer in the Windows code page.
std::string ComTextToString(const kelvox::Bstr& text);

}  // namespace ecr
