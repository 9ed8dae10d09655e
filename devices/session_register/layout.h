#pragma once
// The emulated register's data model as its wire description gives it: the device tables with
// their numbered fields (item type and value bytes), and the order of the report values. The
// register library keeps its own copy of this model; the two are written apart on purpose, so
// a wrong row on one side shows as a disagreement (tests/devices/session_register compares
// them) instead of passing on both.
#include <cstdint>
#include <span>
#include <string_view>

namespace emu::session {

// One field of a device table; its field number is its position in the table.
struct FieldLayout {
    const char* name;
    uint8_t type;      // item type of the message codec (0 to 8)
    uint16_t length;   // value bytes; a text field has its full width
};

struct TableLayout {
    int number;        // device table number
    const char* name;  // the table's name, for people and state files
    std::span<const FieldLayout> fields;
};

// The twenty device tables in ascending number.
std::span<const TableLayout> TableLayouts();
// The device table of that number, or null.
const TableLayout* FindTableLayout(int number);
// The field number of a name, compared without regard to ASCII case; -1 when absent.
int FindField(const TableLayout& table, std::string_view name);

// The 105 report values in the order the register sends them (a register of any language but
// Czech, which the emulator is).
inline constexpr int kReportValueCount = 105;
std::span<const char* const> ReportNames();

}  // namespace emu::session
