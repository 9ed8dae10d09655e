#pragma once
// The component family's field name map: for each table it serves, the host's field names
// paired position by position with the component's. Position 0 is the record key; an empty
// name there means the key has no host field (single-record and report tables). Rows bound to
// a model group serve only that group.
#include <cstdint>
#include <span>

namespace ecr {

struct FieldMapRow {
    int32_t tableId;          // -1 in the end row
    int32_t modelGroup;       // -1: any group
    const char* hostFields;   // ";"-separated
    const char* libFields;    // ";"-separated; a name may start with the down-line marker
};

// The mark of the nine down lines of the group-19 logo table: it keeps their names apart from
// the up lines inside the field row and is dropped before a name goes to the component.
inline constexpr char kDownLineMarker = '\001';

// The rows in search order, followed by the end row.
std::span<const FieldMapRow> FieldMapRows();

// The first row for the table that serves the group; null when none does.
const FieldMapRow* FindFieldMap(int32_t tableId, int32_t modelGroup);

// Whether the component family serves the table for the model group (the frame's capability
// question for component-family rows).
bool IsComTableSupported(int32_t tableId, int32_t modelGroup);

}  // namespace ecr
