#pragma once
// Small helpers of the component family over ";"-separated lists and two-column name tables.
#include <string>
#include <string_view>

namespace ecr {

// The index of the first piece of `list` that is empty or equal to `name` (without regard to
// case); an empty name gives 0; -1 when no piece matches. An empty piece matches any name, so
// a list with a gap answers the gap's index for a name it does not hold further on.
int IndexInList(std::string_view list, std::string_view name);

// Piece number `n` (from 0) of the list; "" when the list has fewer pieces.
std::string NthItem(std::string_view list, int n);

struct NamePair {
    const char* first;    // null in the end row
    const char* second;
};

// Forward: the second text of the first row whose first equals `text` (without regard to
// case); backward: the first text of the first row whose second equals it. Null when the
// text or the table is null or nothing matches.
const char* LookupNamePair(const char* text, const NamePair* table, bool forward);

}  // namespace ecr
