#pragma once
// The device tables of the emulated register: records of numbered fields, kept in the order
// of their key (field 0). The field definitions are the register's data model shared with the
// register library (ecr/session/session_device_tables.h).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ecr/session/session_device_tables.h"

namespace emu::session {

using ecr::session::DeviceTable;

// One record: the value bytes of every field of its table, in field order.
using Record = std::vector<std::vector<uint8_t>>;

class TableStore {
public:
    // The records of a table by key; an empty map for a table without records.
    std::map<uint64_t, Record>& Records(int table) { return tables_[table]; }
    static uint64_t KeyOf(const Record& record);
    // A record of zeros for a table.
    static Record Blank(const DeviceTable& table);

    // Sets the named values of the record whose key the values name (field 0 must be among
    // them), creating it when absent. False for an unknown table, field or value.
    bool SetRecord(int table, const std::vector<std::pair<std::string, std::string>>& values);
    // Every record as name=value pairs (all fields), in key order.
    std::vector<std::vector<std::pair<std::string, std::string>>> RecordTexts(int table);

    // tables/<n>.txt: one record a line, fields as name=value separated by tabs.
    void Load(const std::filesystem::path& folder);
    void Save(const std::filesystem::path& folder, int table);

private:
    std::map<int, std::map<uint64_t, Record>> tables_;
};

}  // namespace emu::session
