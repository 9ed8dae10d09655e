/*
 * Walks each list through a string view, cutting one piece off the front per pass, and each name
 * table row by row up to its end row.
 */
#include "ecr/component/component_lists.h"

#include "ecr/frame/conversions.h"

namespace ecr {

int IndexInList(std::string_view list, std::string_view name) {
    if (name.empty()) return 0;
    int index = 0;
    for (;;) {
        const auto semicolon = list.find(';');
        const std::string_view piece = list.substr(0, semicolon);
        // The gap is tested before the name, so in "A;;C" looking for "C" gives 1, not 2, and an
        // empty list gives 0 for any name.
        if (piece.empty() || EqualsNoCase(piece, name)) return index;
        if (semicolon == std::string_view::npos) return -1;
        list.remove_prefix(semicolon + 1);
        ++index;
    }
}

std::string NthItem(std::string_view list, int n) {
    if (n < 0) return "";
    for (int i = 0;; ++i) {
        const auto semicolon = list.find(';');
        if (i == n) return std::string(list.substr(0, semicolon));
        if (semicolon == std::string_view::npos) return "";
        list.remove_prefix(semicolon + 1);
    }
}

const char* LookupNamePair(const char* text, const NamePair* table, bool forward) {
    if (!text || !table) return nullptr;
    for (const NamePair* row = table; row->first; ++row) {
        const char* compared = forward ? row->first : row->second;
        // A row whose other column is null returns null, which looks the same as no match.
        if (compared && EqualsNoCase(compared, text)) return forward ? row->second : row->first;
    }
    return nullptr;
}

}  // namespace ecr
