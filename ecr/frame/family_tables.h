#pragma once
// The shapes of the constant tables a family answers the frame with (IFamilyDriver's "tables"
// section): each family keeps its own as named data in its folder, and the frame's objects
// read them from the driver of their row's family instead of choosing by family number.
#include <cstddef>
#include <cstdint>
#include <span>

namespace ecr {

// The level ECR_ErrorLevel gives a number; a number the family does not list has level 1.
struct ErrorLevel {
    uint8_t level;
    int32_t code;
};
// The level of `code` in `levels`: 0 for code 0, 1 when unlisted.
int32_t LevelIn(std::span<const ErrorLevel> levels, int32_t code);

// How the full text of a number that is not worded alike for every family is composed.
enum class FamilyTexts : uint8_t {
    Exception,  // the open session's text for it, else the library's exception text
    Serial,     // the serial registers' numbers (ACK codes, their own list)
    Session,    // the session registers' numbers (hardware, transfer and table codes)
    Device,     // the family's own text (IFamilyDriver::ErrorText) first, then as Exception
};

// A line rate the family's link runs at. `fiscalForeignOnly`: only on a fiscal row in a
// language other than Czech.
struct BaudRate {
    uint32_t baud;
    bool fiscalForeignOnly = false;
};
// Every rate COM_BAUD takes: the rates of a family without a list of its own.
std::span<const BaudRate> AnyBaudRates();
// Whether `baud` is among `rates` for a row that is (or is not) fiscal and not Czech.
bool AcceptsBaud(std::span<const BaudRate> rates, uint32_t baud, bool fiscalForeign);

// A table whose NAME field the family keeps shorter than the type row's name length (with
// AUTO_CUT_LONG_NAME).
struct NameLimit {
    int32_t tableId;
    size_t length;
};

}  // namespace ecr
