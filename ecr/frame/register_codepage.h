#pragma once
// The registers of the serial and session families show Slovak and Czech letters at their own
// character codes; the host works in Windows-1250. These conversions translate every text on
// its way to and from such a register. Texts of the other families pass unchanged. Both
// return a text of the same length and never fail.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

// One row: the register's code and the PC character in the Slovak and the Czech column. A
// one-way row is used only from register to PC (it never matches a PC character). The first
// matching row wins, so the order is part of the data.
struct CharsetRow {
    uint8_t device;
    uint8_t slovak;
    uint8_t czech;
    bool oneWay;
};

std::span<const CharsetRow> CharsetTableA();  // 44 rows
std::span<const CharsetRow> CharsetTableB();  // 42 rows

// The table and the highest character kept as it is, as a family chooses them for a model
// group (IFamilyDriver::Charset); an empty span for families without a table.
struct CharsetChoice {
    std::span<const CharsetRow> rows;
    uint8_t limit;
};

// The conversions for an explicit choice, column (Czech or not) and unknown character
// ('\0': not set).
std::string FromDeviceCharset(std::string_view text, const CharsetChoice& choice, bool czech);
std::string ToDeviceCharset(std::string_view text, const CharsetChoice& choice, bool czech,
                            char unknownCharacter);

}  // namespace ecr
