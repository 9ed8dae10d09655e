#pragma once
// What an emulated register accepts in its fields and as its logo.
#include <cstdint>
#include <string>
#include <vector>

namespace emu::component {

// Whether the register takes `value` for `field`: numbers where it keeps numbers, one of its
// names where it keeps a choice, texts no longer than the register prints (`nameLength` for
// names of goods). Fields without a rule take any text of at most 64 characters.
bool FieldValueAllowed(const std::string& field, const std::string& value, int nameLength);

// A Windows bitmap of one bit per dot, 1 to 1024 dots wide and high, whose size agrees with
// its header.
bool IsOneBitBitmap(const std::vector<uint8_t>& bytes);

// A blank logo of that many dots, in the form IsOneBitBitmap accepts.
std::vector<uint8_t> BlankBitmap(int width, int height);

}  // namespace emu::component
