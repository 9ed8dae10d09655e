#pragma once
// A list of rows kept in groups, as the address book and the catalogue show them: while the
// list is open its row table is a detail of its group table (the rows of the current group
// only), and closing it switches that link off again, leaving the chosen row current.
#include <QString>

namespace morvane::dataset { class Table; }

namespace morvane::lists {

using dataset::Table;

class GroupedList {
public:
    // `rows.linkField` holds the PC of a row's group; the current index of `rows` must begin
    // with it.
    GroupedList(Table& groups, Table& rows, QString linkField = QStringLiteral("PCSk"));
    ~GroupedList();   // closes when still open
    GroupedList(const GroupedList&) = delete;
    GroupedList& operator=(const GroupedList&) = delete;

    // Remembers the current row (or row `startPc` when above 0) and its group, switches the
    // link on, and locates the group and then the row.
    void open(qint64 startPc = 0);
    // Switches the link off and returns the PC of the row that was current (0 when none).
    qint64 close();
    bool isOpen() const { return open_; }

    // The link off (every row reached) and on again, back on group `groupPc` and row `pc`
    // (when they still exist).
    void linkOff();
    void linkOn(qint64 groupPc, qint64 pc);
    bool linked() const;

    // Moves row `pc` into group `groupPc` (saved at once), then shows that group with the row
    // current. Throws the dataset layer's RowLocked when someone else holds the row; nothing
    // changes then and the list stays on group `groupPc`.
    void moveToGroup(qint64 pc, qint64 groupPc);

    qint64 currentGroup() const;   // PC of the current group, 0 when none
    qint64 currentRow() const;     // PC of the current row, 0 when none

    Table& groups() { return groups_; }
    Table& rows() { return rows_; }
    const QString& linkField() const { return link_; }

private:
    Table& groups_;
    Table& rows_;
    QString link_;
    bool open_ = false;
};

}  // namespace morvane::lists
