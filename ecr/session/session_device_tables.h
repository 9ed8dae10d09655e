#pragma once
// The second-family register's data model as both of its sides know it: the device tables
// with their numbered fields, and the order of the report values. The register library maps
// its tables onto these; the emulated register serves them. Plain data without dependencies.
#include <cstdint>
#include <span>
#include <string_view>

namespace ecr::session {

// One field of a device table; its device field number is its position in the table.
struct DeviceField {
    const char* name;
    uint8_t type;      // item type of the message codec (0 to 8)
    uint16_t length;   // value bytes; a text field has its full width
};

struct DeviceTable {
    int number;        // device table number
    int32_t tableId;   // the register library's table id served by it
    const char* name;  // the register library's table name
    std::span<const DeviceField> fields;
};

// The twenty device tables in ascending number.
std::span<const DeviceTable> DeviceTables();
// The device table of that number, or null.
const DeviceTable* FindDeviceTable(int number);
// The field number of a name, compared without regard to ASCII case; -1 when absent.
int FindDeviceField(const DeviceTable& table, std::string_view name);
// Bytes of one record's values when every field is present.
uint32_t RecordValueBytes(const DeviceTable& table);

// The 105 report values in the order the register sends them; the last two depend on the
// language (Czech or not).
inline constexpr int kReportValueCount = 105;
std::span<const char* const> ReportNames(bool czech);

}  // namespace ecr::session
