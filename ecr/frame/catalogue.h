#pragma once
// The table catalogue: every table a register exchange can concern, its id (what drivers
// dispatch on), its default head lists per family and one capability letter per type row.
// The letters are compared with their case, and a blank is a letter of its own (it allows the
// online job and nothing else); data and tests keep both intact.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ecr/frame/table_ids.h"

namespace ecr {

struct EcrTableDef {
    int32_t id;                // table id; -1 in the end entry
    const char* headsFamily1;  // ";"-separated default heads, or null when the family has none
    const char* headsFamily2;
    const char* headsFamily4;
    const char* mask;          // one capability letter per type row from row 0, or null
    const char* name;          // upper-case table name
};

inline constexpr int kCatalogEntryCount = 108;

// One family's column of default head lists (each family names its own, IFamilyDriver's
// CatalogueHeads).
using HeadsColumn = const char* EcrTableDef::*;

// Operations the library asks the capability letters about.
inline constexpr int kOpUpdate = 1;       // ECR_Update
inline constexpr int kOpReadAction = 3;   // ECR_Action type 0
inline constexpr int kOpWriteAction = 4;  // ECR_Action type 1
inline constexpr int kOpReceive = 6;      // ECR_Receive
inline constexpr int kOpSend = 7;         // ECR_Send
inline constexpr int kOpAnySupport = 8;   // ECR_Action type 2 (online job), ECR_ActionCorrect

// The 108 entries followed by the end entry.
std::span<const EcrTableDef> TableCatalog();

// Id of the first entry whose name equals `name` without regard to case; -1 when none does.
int32_t FindTableId(std::string_view name);
// Position of the first entry with the id; when none, 0 (the PLU entry), or -1 with `noDefault`.
int FindTableIndex(int32_t id, bool noDefault = false);
// The first entry with the id, or by name without regard to case; null when none.
const EcrTableDef* FindTableDef(int32_t id);
const EcrTableDef* FindTableDefByName(std::string_view name);

// The column's list for the table: a ";"-separated text, or "" when the column has none for the
// table or no column is given. An unknown table id gets the lists of the PLU entry, as the
// catalogue look-up by id does.
const char* DefaultHeadList(int32_t tableId, HeadsColumn column);

// Whether a capability letter allows the operation. "." allows nothing; an unknown operation
// is allowed by no letter.
bool CapabilityAllows(int operation, char letter);

// The capability letter of a type row in an entry, or '\0' when the entry has no mask or the
// row is not covered (only the letters before the last two of a mask are ever consulted).
char CapabilityLetter(const EcrTableDef& entry, int row);

// The answer of the family of a row for its own rows: whether it serves the table for the
// model group, or nullopt when the family's rows read the catalogue's letters.
using FamilyTableQuery = std::optional<bool> (*)(int32_t family, int32_t tableId, int32_t modelGroup);

// Whether type row `row` of the table in force supports the table for the operation. A row that
// is not selectable or hidden, or a table the catalogue lacks, gets false; a row whose family
// answers `familyQuery` gets its answer, any other reads the letters.
bool IsTableSupported(int32_t language, bool fiscal, int typeCount, int row, int32_t tableId,
                      int operation, FamilyTableQuery familyQuery = nullptr);
bool IsTableSupportedByName(int32_t language, bool fiscal, int typeCount, int row,
                            std::string_view tableName, int operation,
                            FamilyTableQuery familyQuery = nullptr);

}  // namespace ecr
