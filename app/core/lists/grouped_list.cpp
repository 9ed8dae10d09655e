/*
 * Switches a row table between showing all its rows and showing only those of the current group,
 * by setting or removing the group table as its master. open and close wrap the two states, while
 * moveToGroup leaves the link for a moment to change a row's group. Unsaved edits are cancelled
 * before the link changes.
 */
#include "app/core/lists/grouped_list.h"

#include "app/core/dataset/table.h"

namespace morvane::lists {

namespace {
const QString kPC = QStringLiteral("PC");

qint64 PcOf(const Table& t) {
    if (!t.isOpen() || t.isEmpty()) return 0;
    return t.asInt(kPC);
}
}  // namespace

GroupedList::GroupedList(Table& groups, Table& rows, QString linkField)
    : groups_(groups), rows_(rows), link_(std::move(linkField)) {}

GroupedList::~GroupedList() {
    if (open_) close();
}

bool GroupedList::linked() const { return rows_.master() == &groups_; }

qint64 GroupedList::currentGroup() const { return PcOf(groups_); }

qint64 GroupedList::currentRow() const { return PcOf(rows_); }

void GroupedList::open(qint64 startPc) {
    if (open_) return;
    if (rows_.state() != dataset::DataState::Browse) rows_.cancel();
    qint64 pc = startPc > 0 ? startPc : PcOf(rows_);
    qint64 group = 0;
    if (pc > 0) {
        const QVariantMap row = rows_.lookup(kPC, pc);
        // A row that no longer exists resets `pc` to 0, so linkOn keeps the current group, or
        // takes the first, and looks for no row.
        if (row.isEmpty()) pc = 0;
        else group = row.value(link_).toLongLong();
    }
    open_ = true;
    linkOn(group, pc);
}

qint64 GroupedList::close() {
    if (!open_) return 0;
    // The row is noted while the link is still on, then located again among all rows.
    const qint64 pc = currentRow();
    linkOff();
    if (pc > 0) rows_.locate({kPC}, {pc});
    open_ = false;
    return pc;
}

void GroupedList::linkOff() {
    if (!linked()) return;
    if (rows_.state() != dataset::DataState::Browse) rows_.cancel();
    rows_.setMaster(nullptr, {}, {});
}

void GroupedList::linkOn(qint64 groupPc, qint64 pc) {
    if (groups_.state() != dataset::DataState::Browse) groups_.cancel();
    if (!linked()) rows_.setMaster(&groups_, {kPC}, {link_});
    if (groupPc > 0) groups_.locate({kPC}, {groupPc});
    else if (groups_.recNo() < 0 && !groups_.isEmpty()) groups_.first();
    if (pc > 0) rows_.locate({kPC}, {pc});
}

void GroupedList::moveToGroup(qint64 pc, qint64 groupPc) {
    // Without the link the row can be found whichever group it is in now.
    linkOff();
    try {
        if (!rows_.locate({kPC}, {pc})) {
            linkOn(groupPc, 0);
            return;
        }
        rows_.edit();
        try {
            rows_.setValue(link_, groupPc);
            rows_.post();
        } catch (...) {
            rows_.cancel();
            throw;
        }
    } catch (...) {
        // The link is restored on failure too, and the exception then goes on to the caller.
        linkOn(groupPc, 0);
        throw;
    }
    linkOn(groupPc, pc);
}

}  // namespace morvane::lists
