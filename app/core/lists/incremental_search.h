#pragma once
// Typing in a list moves it to the nearest row whose name begins with what was typed so far:
// each accepted character lengthens the prefix, and the list goes to the first row whose key
// is not below it in the table's index order (the Slovak collation, case ignored). Moving in
// the list by other means clears the prefix.
#include <QString>
#include <QVariantList>

namespace morvane::dataset { class Table; }

namespace morvane::lists {

class IncrementalSearch {
public:
    // Whether `typed` (the text of one key press) lengthens the prefix: a single character
    // with a Windows-1250 code from 32 to 255, other than "*", "+" and "-" (those keys belong to
    // the list's own actions). Characters that code page lacks are ignored.
    static bool Accepts(const QString& typed);

    // Appends `typed` and moves `table` to the nearest row of `leadingKey` + prefix, the
    // leading values fixing the index fields before the name (the group). false, and nothing
    // changes, when the character is not accepted or the table has no rows.
    bool type(const QString& typed, dataset::Table& table, const QVariantList& leadingKey);
    void clear() { prefix_.clear(); }
    const QString& prefix() const { return prefix_; }

private:
    QString prefix_;
};

}  // namespace morvane::lists
