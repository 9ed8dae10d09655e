/*
 * Turns named text values into table records of raw bytes and back, and keeps one text file per
 * table. Load passes the pairs of each line to SetRecord, and Save writes the rows RecordTexts
 * builds, so the files go through the same conversions as direct calls. SetRecord changes memory
 * only; a change reaches disk when Save is called for that table.
 */
#include "devices/session_register/tables.h"

#include <fstream>

#include "devices/session_register/values.h"

namespace emu::session {

uint64_t TableStore::KeyOf(const Record& record) { return record.empty() ? 0 : ReadUnsigned(record[0]); }

Record TableStore::Blank(const TableLayout& table) {
    Record record;
    for (const auto& field : table.fields) record.emplace_back(field.length, 0);
    return record;
}

// Every value is converted into `given` before the store is touched, so one bad name or value
// leaves the table as it was.
bool TableStore::SetRecord(int table, const std::vector<std::pair<std::string, std::string>>& values) {
    const TableLayout* def = FindTableLayout(table);
    if (!def) return false;
    Record record = Blank(*def);
    bool keyed = false;
    std::vector<std::pair<int, std::vector<uint8_t>>> given;
    for (const auto& [name, text] : values) {
        int field = FindField(*def, name);
        if (field < 0) return false;
        const auto& f = def->fields[field];
        auto value = TextToValue(f.type, f.length, text);
        if (!value) return false;
        if (field == 0) {
            keyed = true;
            record[0] = *value;
        }
        given.emplace_back(field, std::move(*value));
    }
    if (!keyed) return false;
    auto& records = tables_[table];
    // try_emplace leaves an existing record alone, so fields not named keep their values; a new
    // record starts from zeros.
    auto [it, inserted] = records.try_emplace(KeyOf(record), record);
    for (auto& [field, value] : given) it->second[field] = std::move(value);
    return true;
}

std::vector<std::vector<std::pair<std::string, std::string>>> TableStore::RecordTexts(int table) {
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    const TableLayout* def = FindTableLayout(table);
    if (!def) return out;
    for (const auto& [key, record] : tables_[table]) {
        std::vector<std::pair<std::string, std::string>> row;
        for (size_t i = 0; i < def->fields.size(); ++i)
            row.emplace_back(def->fields[i].name, ValueToText(def->fields[i].type, record[i]));
        out.push_back(std::move(row));
    }
    return out;
}

// Adds to what is in memory without clearing it. A missing file contributes nothing, and a line
// SetRecord refuses is skipped while the rest still load.
void TableStore::Load(const std::filesystem::path& folder) {
    for (const auto& def : TableLayouts()) {
        std::ifstream in(folder / (std::to_string(def.number) + ".txt"));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') SetRecord(def.number, SplitPairs(line));
    }
}

void TableStore::Save(const std::filesystem::path& folder, int table) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / (std::to_string(table) + ".txt"), std::ios::trunc);
    for (const auto& row : RecordTexts(table)) {
        std::string line;
        // Escape keeps a tab or line break inside a value from splitting the record when it is
        // read back.
        for (const auto& [name, text] : row) line += (line.empty() ? "" : "\t") + name + "=" + Escape(text);
        out << line << '\n';
    }
}

}  // namespace emu::session
