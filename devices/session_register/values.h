#pragma once
// Values of the emulated second-family register as the bytes of a typed item and as readable
// text (its state files and its test interface): numbers in decimal with "." (types 0 and 1
// with four implied decimals, type 2 with two), texts as they are, raw bytes in hexadecimal.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emu::session {

// Item types of the register's messages.
inline constexpr uint8_t kTypeMoney = 0;
inline constexpr uint8_t kTypeQuantity = 1;
inline constexpr uint8_t kTypePercent = 2;
inline constexpr uint8_t kTypeByte = 3;
inline constexpr uint8_t kTypeWord = 4;
inline constexpr uint8_t kTypeLong = 5;
inline constexpr uint8_t kTypeText = 6;
inline constexpr uint8_t kTypeBytes = 7;
inline constexpr uint8_t kTypeInt64 = 8;

// The value bytes of `length` for the text; nothing when the text is not a value of that type.
std::optional<std::vector<uint8_t>> TextToValue(uint8_t type, uint16_t length, std::string_view text);
std::string ValueToText(uint8_t type, std::span<const uint8_t> value);

// Little-endian numbers of value bytes (bounded by the span).
uint64_t ReadUnsigned(std::span<const uint8_t> bytes);
void PutUnsigned(std::vector<uint8_t>& out, uint64_t value, size_t width);
// A whole item: type, length, value.
std::vector<uint8_t> MakeItem(uint8_t type, std::span<const uint8_t> value);
std::vector<uint8_t> NumberItem(uint8_t type, uint64_t value);

// Escaping for one-line fields of the state files: backslash, tab, CR and LF.
std::string Escape(std::string_view text);
std::string Unescape(std::string_view text);
// "a=b<TAB>c=d" into pairs, and back.
std::vector<std::pair<std::string, std::string>> SplitPairs(std::string_view line);

}  // namespace emu::session
