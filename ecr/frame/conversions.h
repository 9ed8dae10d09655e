#pragma once
// Number and text conversions shared by the frame and the drivers. Every value crosses the
// library's interface as text; these routines read and write numbers without the process
// locale (the terminal link library switches it), with the decimal character their caller
// gives (config.h applies the configured places and character). Parsers never throw;
// CopyToCaller is the one routine here that does.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

// Results of the bounded parsers ParseU8 .. ParseU64.
inline constexpr int kParseOk = 0;
inline constexpr int kParseTooLarge = 1;  // above the maximum or the width
inline constexpr int kParseNotDigit = 2;
inline constexpr int kParseEmpty = 3;

// Results of the configuration parsers ParseBool .. ParseSignedInt.
inline constexpr int kConfigParseOk = 0;
inline constexpr int kConfigParseBad = 1;
inline constexpr int kConfigParseRange = 2;

// Text to number: lenient reading (leading blanks, optional sign, digits, the rest ignored),
// saturated at the type's limits.
int32_t ToInt(const char* text);
int32_t ToInt(std::string_view text);
int64_t ToBigInt(const char* text);
int64_t ToBigInt(std::string_view text);
// Fixed point: the value scaled by 10^places; "." or `decimal` starts the fraction; digits
// beyond the places are dropped (no rounding). Saturates at the type's limits.
int64_t ParseFixed64(std::string_view text, int places, char decimal);
int32_t ParseFixed(std::string_view text, int places, char decimal);
// Digits only; the first ".", "," or `extraDecimal` starts the fraction; every other
// character, a sign included, is skipped. Never negative.
double ParseDouble(std::string_view text, char extraDecimal);

int ParseU8(std::string_view text, uint8_t& out, uint8_t maximum);
int ParseU16(std::string_view text, uint16_t& out, uint16_t maximum);
int ParseU32(std::string_view text, uint32_t& out, uint32_t maximum);
int ParseU64(std::string_view text, uint64_t& out, uint64_t maximum);
uint8_t ToU8(std::string_view text, uint8_t maximum);
uint16_t ToU16(std::string_view text, uint16_t maximum);
uint32_t ToU32(std::string_view text, uint32_t maximum);
uint64_t ToInt64(std::string_view text, uint64_t maximum);
bool IsIntegerText(const char* text);          // "" and "-" count; null does not
bool IsDecimalText(const char* text, char decimal);
bool ParseTruth(std::string_view text);
bool TextToBool(std::string_view text);

// Configuration parsers: kConfigParseOk, kConfigParseBad or kConfigParseRange; `out` is only
// written on success.
int ParseBool(std::string_view text, bool& out);
int ParseU8Range(std::string_view text, uint8_t& out, uint8_t minimum, uint8_t maximum);
int ParseChar(std::string_view text, char& out);
int ParseUInt(std::string_view text, uint32_t& out);        // 0..999999
int ParseSignedInt(std::string_view text, int32_t& out);    // -999999..999999

// Number to text (never the process locale).
std::string IntToText(int32_t value);
std::string FormatLong(int32_t value);
std::string FormatInt64(int64_t value);
// The value as a count of `places` decimals: "0.05" for 5 with two places.
std::string FormatFixed(int64_t value, int places, char decimal);
std::string FormatDouble(double value, char decimal);           // up to 8 decimals, no trailing 0
std::string FormatDoubleFixed(double value, int places, char decimal);  // places limited to 5
std::string FormatDoubleAuto(double value, char decimal);
std::string FormatDoubleN(double value, int n, char decimal);
std::string BoolToText(bool value);
std::string HexToText(uint32_t value, int width);
std::string BytesToHex(const uint8_t* bytes, uint16_t count, bool spaced);
// Buffer zero-filled first; false for an odd length or a non-hex character (buffer zero then).
bool HexToBytes(uint8_t* buffer, size_t size, std::string_view text);

// List tokens.
bool TakeToken(std::string& text, std::string& out, char separator);
std::string TakeListItem(std::string& text, char separator);

// Two-column name tables, ended by a row whose searched column is null or "".
struct NameRow {
    const char* first;
    const char* second;
};
struct CodeRow {
    const char* name;
    int32_t code;
};
std::string MapName(std::string_view text, const NameRow* table, bool forward);
int32_t LookupCode(std::string_view name, const CodeRow* table);  // -2 absent, -1 no table

// Copies a result text into a buffer the host owns: at most size - 1 characters and a
// terminating zero. A null buffer, or a size <= 0 with a text, throws C_ECR_Except
// (category 4, value 1, the caller's file and line). A null text makes the buffer "" (left
// untouched when the size is <= 0).
void CopyToCaller(char* buffer, const char* text, int32_t size, const char* file, int line);
void CopyToCaller(char* buffer, const std::string& text, int32_t size, const char* file, int line);

// Bit fields of device records. `bufferSize` bounds the bytes read and written: a field that
// would reach past it reads 0 and writes nothing.
uint64_t GetBitField(const uint8_t* buffer, size_t bufferSize, uint32_t bitOffset, uint32_t width,
                     bool reverse = false, bool bigEndian = false);
uint32_t SetBitField(uint8_t* buffer, size_t bufferSize, uint32_t bitOffset, uint32_t width,
                     uint64_t value, bool reverse = false, bool bigEndian = false);

// Upper-case of a Windows-1250 text (ASCII and the accented letters); field and table names
// are compared this way.
std::string UpperCp1250(std::string_view text);
std::string LowerCp1250(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace ecr
