#pragma once
// The tables an emulated component-family register keeps, by the names the communication
// component uses: which fields each knows, whether the host may read or write it, how many
// records it holds and where its values come from.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace emu::component {

enum Access : uint8_t { kRead = 1, kWrite = 2, kReadWrite = 3 };

enum class TableKind {
    Records,       // records the host writes and reads
    Journal,       // the printed journal, one line a record
    Translog,      // the sales journal as XML, one element a record
    DayReport,     // the financial counters of the day (one record)
    DrawerReport,  // the drawer counters of the day (one record)
    MonthReport,   // the financial counters of the month (one record)
    Clock,         // the register's date and time (one record)
    Fiscal,        // fiscal memory: records the register writes itself
};

struct TableDef {
    const char* name;
    // ";"-separated field names; a name ending in "*" stands for every name with that beginning.
    const char* fields;
    uint8_t access;
    int32_t lastKey;   // highest record number the host may write; 0 when the table sets it
    TableKind kind;
};

std::span<const TableDef> RegisterTables();
// The table of a name, without regard to case; null when the register has none.
const TableDef* FindRegisterTable(std::string_view name);
bool KnowsField(const TableDef& table, std::string_view field);
// The fields in their stored order (the ones ending in "*" left out).
std::string FieldList(const TableDef& table, char separator);

// Fields whose values the register never shows in its logs.
bool IsSecretField(std::string_view field);

}  // namespace emu::component
