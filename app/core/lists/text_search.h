#pragma once
// Search of a list for a text anywhere in a set of its fields: the first search, and every
// search after the text was changed, starts at the first row; a search with the same text
// goes on after the row it found last.
//
// Texts compare upper-cased, character by character (each character's own capital: "ž" finds
// "Ž"). The fields are read in one pass over the table's file as the bytes SQLite keeps, and
// only the rows of the list's own view count, in its order.
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace morvane::dataset { class Table; }

namespace morvane::lists {

// The text upper-cased character by character, as the search compares it.
std::u32string UpperCodePoints(const QString& text);
// Whether the UTF-8 text contains `upperNeedle` (UpperCodePoints of the searched text) once it
// is upper-cased the same way. `scratch` is reused between calls.
bool ContainsUpper(std::string_view utf8, const std::u32string& upperNeedle, std::u32string& scratch);

class TextSearch {
public:
    explicit TextSearch(QStringList fields) : fields_(std::move(fields)) {}

    // The search text was changed: the next search starts at the first row again.
    void textChanged() { fromStart_ = true; }

    // Walks the rows of `table`'s view and stops on the first whose fields contain `text`.
    // true: the table is on that row and the next search goes on after it. false: no row holds
    // it and the table is on its last row. An empty text, an empty view or a row being edited
    // do nothing (false, the table stays).
    bool find(dataset::Table& table, const QString& text);

    const QStringList& fields() const { return fields_; }

private:
    QStringList fields_;
    bool fromStart_ = true;
};

}  // namespace morvane::lists
