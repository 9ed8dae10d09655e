#pragma once
// Search of a list for a text anywhere in a set of its fields: the first search, and every
// search after the text was changed, starts at the first row; a search with the same text
// goes on after the row it found last.
#include <QString>
#include <QStringList>

namespace morvane::dataset { class Table; }

namespace morvane::lists {

class TextSearch {
public:
    explicit TextSearch(QStringList fields) : fields_(std::move(fields)) {}

    // The search text was changed: the next search starts at the first row again.
    void textChanged() { fromStart_ = true; }

    // Walks the rows of `table`'s view and stops on the first whose fields contain `text`
    // (both upper-cased). true: the table is on that row and the next search goes on after it.
    // false: no row holds it and the table is on its last row. An empty text, an empty view
    // or a row being edited do nothing (false, the table stays).
    bool find(dataset::Table& table, const QString& text);

    // Whether the fields of the table's current row contain `upperText` (upper-cased).
    bool rowContains(const dataset::Table& table, const QString& upperText) const;

    const QStringList& fields() const { return fields_; }

private:
    QStringList fields_;
    bool fromStart_ = true;
};

}  // namespace morvane::lists
