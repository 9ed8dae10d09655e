/*
 * Shows groups on the left and the rows of the current group on the right, with menus, buttons,
 * keys, type-ahead search and dragging of a row to another group. Both grids follow the cursors of
 * two tables that list_ links together, so a change goes to a table first and the grids are then
 * reloaded, by reloadGroups or reloadRows. Moves made through the grids are taken up only while
 * the table concerned is in browse state. What editing a group or row looks like is left to
 * editGroup and editRow.
 */
#include "app/forms/lists/GroupedListForm.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TMinModal.h"
#include "app/forms/lists/ListButton.h"
#include "app/forms/report/printing_ui.h"
#include "app/forms/settings/FormStorage.h"
#include "app/forms/users/TLogn.h"

namespace morvane::forms {

namespace {
// The dragged row travels as its PC under a type of our own; only this form's row grid starts it.
const QString kRowMime = QStringLiteral("application/x-morvane-row-pc");
// The menus' entries with their letters (Alt and the letter opens a menu, the letter alone
// then runs an entry); the buttons show the short captions.
const QString kLogCaption = QStringLiteral("Prehľad &editácii a interných poznámok");
const QString kPC = QStringLiteral("PC");

bool Keypad(const QKeyEvent* k) { return k->modifiers() & Qt::KeypadModifier; }

// Qt marks number pad keys with a modifier flag of their own, which is masked out here: an arrow
// from the pad counts as plain, Shift with an arrow does not.
bool NoModifier(const QKeyEvent* k) {
    return (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
}  // namespace

std::function<void(QWidget*, int)>& ListPrinting() {
    // Returned by reference so that printing can be plugged in from outside; empty until then.
    static std::function<void(QWidget*, int)> print;
    return print;
}

// The spec is moved into spec_, and list_ takes its table names from there. The parameter must not
// be used afterwards, and spec_ has to be declared before list_ in the class.
GroupedListForm::GroupedListForm(startup::TTab& tab, Spec spec, qint64 startPc, QWidget* parent)
    : QDialog(parent), tab_(tab), spec_(std::move(spec)),
      list_(tab.table(spec_.groupsTable), tab.table(spec_.rowsTable)) {
    setObjectName(spec_.objectName);
    setWindowTitle(spec_.title);

    bar_ = new QMenuBar(this);
    MSk = bar_->addMenu(spec_.groupMenu);
    ANovaSk = MSk->addAction(QStringLiteral("&Nová"), this, &GroupedListForm::novaSkupina);
    AOpravSk = MSk->addAction(QStringLiteral("&Oprav"), this, &GroupedListForm::opravSkupinu);
    AVymazSk = MSk->addAction(QStringLiteral("&Vymaž"), this, &GroupedListForm::vymazSkupinu);
    ALogSk = MSk->addAction(kLogCaption, this, [this] { zobrazLog(true); });
    MRow = bar_->addMenu(spec_.rowMenu);
    // The mark goes before the caption's first letter, so that letter runs the entry and should
    // differ from those of the other entries.
    ANovy = MRow->addAction(QLatin1Char('&') + spec_.newRow, this, &GroupedListForm::novy);
    AOprav = MRow->addAction(QStringLiteral("&Oprav"), this, &GroupedListForm::oprav);
    AVymaz = MRow->addAction(QStringLiteral("&Vymaž"), this, &GroupedListForm::vymaz);
    ALog = MRow->addAction(kLogCaption, this, [this] { zobrazLog(false); });
    ATlac = MRow->addAction(QStringLiteral("&Tlač"), this, [this] { tlac(); });

    GrS = new ListGrid(new ListModel(groups(), spec_.groupColumns, true, this), {}, this);
    GrS->setObjectName(QStringLiteral("GrS"));
    Gr = new ListGrid(new ListModel(rows(), spec_.rowColumns, false, this), spec_.rowWidths, this);
    Gr->setObjectName(QStringLiteral("Gr"));

    auto* left = new QWidget(this);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(GrS, 1);
    // Two rows of buttons keep the group side narrow.
    auto* groupButtons = new QGridLayout;
    groupButtons_ = {button(ANovaSk, QStringLiteral("Nová")), button(AOpravSk, QStringLiteral("Oprav")),
                     button(AVymazSk, QStringLiteral("Vymaž")), button(ALogSk, QStringLiteral("Prehľad"))};
    // Buttons 0 to 3 land at row and column 0/0, 0/1, 1/0 and 1/1.
    for (int i = 0; i < groupButtons_.size(); ++i) groupButtons->addWidget(groupButtons_[i], i / 2, i % 2);
    leftLay->addLayout(groupButtons);

    auto* right = new QWidget(this);
    rowPanel_ = new QVBoxLayout(right);
    rowPanel_->setContentsMargins(0, 0, 0, 0);
    rowPanel_->addWidget(Gr, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons_ = {button(ANovy, spec_.newRow), button(AOprav, QStringLiteral("Oprav")), button(AVymaz, QStringLiteral("Vymaž")),
                   button(ALog, QStringLiteral("Prehľad")), button(ATlac, QStringLiteral("Tlač"))};
    for (int i = 0; i < rowButtons_.size(); ++i) {
        // The stretch before the last button pushes printing to the right edge, away from the
        // editing buttons.
        if (i == rowButtons_.size() - 1) rowButtons->addStretch(1);
        rowButtons->addWidget(rowButtons_[i]);
    }
    rowPanel_->addLayout(rowButtons);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Split"));
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(bar_);
    lay->addWidget(split);
    resize(900, 560);
    split->setSizes({220, 680});

    // Keys and focus changes arrive at a grid itself, mouse and drag events at its viewport, so
    // the filter has to sit on all four.
    for (QWidget* w : {static_cast<QWidget*>(GrS), static_cast<QWidget*>(Gr), GrS->viewport(), Gr->viewport()})
        w->installEventFilter(this);
    // Without this Qt would send the viewport no drag events for the filter to handle.
    GrS->viewport()->setAcceptDrops(true);
    connect(GrS, &ListGrid::rowChosen, this, &GroupedListForm::groupChosen);
    connect(Gr, &ListGrid::rowChosen, this, &GroupedListForm::rowChosenInGrid);
    connect(Gr, &QTableView::doubleClicked, this, [this] { vyber(); });
    // Tab goes as the form reads, row by row of the window: the groups, the rows beside them,
    // then the buttons along the foot, the groups' first. (The subclass puts its own fields
    // above the rows between the two grids.)
    QList<QWidget*> order{GrS, Gr};
    for (auto* b : groupButtons_) order << b;
    for (auto* b : rowButtons_) order << b;
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    new FormStorage(this, tab_.IniName, spec_.objectName);
    new TMinModal(this, parent ? parent->window() : nullptr);
    // The groups are read before the link is on: moving through them then loads no rows.
    GrS->reload();
    list_.open(startPc);
    GrS->showCurrent();
    // During construction a virtual call reaches this class's version, so a subclass override of
    // rowChanged is not run by this first load.
    reloadRows();
    Gr->setFocus();
}

GroupedListForm::~GroupedListForm() {
    // Covers a form destroyed without having gone through done(). Only the link is closed here;
    // closed() is not called.
    if (!closedOnce_) list_.close();
}

// The action is the master: a click triggers it and the button copies its enabled state, so code
// switches actions and leaves the buttons alone. Both start out enabled, so following later
// changes is enough. Focus by Tab only keeps the focus in the grid when a button is clicked.
QPushButton* GroupedListForm::button(QAction* action, const QString& caption) {
    auto* b = new ListButton(caption, this);
    b->setToolTip(action->toolTip());   // the entry's text without its letter mark
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

bool GroupedListForm::canPrint() { return !rows().isEmpty(); }

// A new group can be added at any time, a new row only when there is a group to put it in. Called
// from reloadRows, so the actions follow each reload.
void GroupedListForm::enableActions() {
    const bool hasGroups = !groups().isEmpty();
    const bool hasRows = !rows().isEmpty();
    ANovaSk->setEnabled(true);
    AOpravSk->setEnabled(hasGroups);
    AVymazSk->setEnabled(hasGroups);
    ALogSk->setEnabled(hasGroups);
    ANovy->setEnabled(hasGroups);
    AOprav->setEnabled(hasRows);
    AVymaz->setEnabled(hasRows);
    ALog->setEnabled(hasRows);
    ATlac->setEnabled(canPrint());
}

void GroupedListForm::done(int result) {
    // Accepting and cancelling both end here. The current row is read before the link is closed,
    // and closedOnce_ keeps a second call or the destructor from closing again. With row 42
    // current, accepting leaves 42 in chosen_ and Escape leaves 0.
    const qint64 pc = list_.currentRow();
    if (!closedOnce_) {
        closedOnce_ = true;
        list_.close();
        closed(pc);
    }
    chosen_ = result == QDialog::Accepted ? pc : 0;
    QDialog::done(result);
}

void GroupedListForm::vyber() {
    // With no row to choose, Enter and a double click leave the form open.
    if (rows().isEmpty()) return;
    accept();
}

void GroupedListForm::reloadGroups() {
    // Row and group are noted first because reading the groups moves both cursors; linkOn then
    // goes back to the noted pair.
    const qint64 pc = list_.currentRow();
    const qint64 group = list_.currentGroup();
    GrS->reload();    // reads every group, moving the groups' cursor and with it the rows
    list_.linkOn(group, pc);
    GrS->showCurrent();
    reloadRows();
}

void GroupedListForm::reloadRows() {
    Gr->reload();
    enableActions();
    rowChanged();
}

void GroupedListForm::groupChosen(int row) {
    // A table in edit or insert must stay on its row, so the click is not followed then.
    if (groups().state() != dataset::DataState::Browse) return;
    groups().moveTo(row);
    // The letters typed so far were matched in the group just left.
    search_.clear();
    reloadRows();
}

void GroupedListForm::rowChosenInGrid(int row) {
    if (rows().state() != dataset::DataState::Browse) return;
    rows().moveTo(row);
    rowChanged();
}

// ----- actions -------------------------------------------------------------------------------

void GroupedListForm::novaSkupina() {
    groups().insert();
    editGroup();
    // Whatever editGroup leaves unsaved is cancelled, so the table is back in browse state before
    // the reload. The other new and edit actions keep to the same pattern.
    if (groups().state() != dataset::DataState::Browse) groups().cancel();
    reloadGroups();
}

void GroupedListForm::opravSkupinu() {
    // When StartEdit refuses, nothing has been changed by this method and the list is not
    // reloaded.
    if (groups().isEmpty() || !lists::StartEdit(tab_, groups())) return;
    editGroup();
    if (groups().state() != dataset::DataState::Browse) groups().cancel();
    reloadGroups();
}

void GroupedListForm::vymazSkupinu() {
    if (groups().isEmpty()) return;
    lists::DeleteGroup(tab_, groups(), rows(), list_.linkField(), spec_.deleteGroupRefusal);
    reloadGroups();
}

void GroupedListForm::novy() {
    // The group is read before the insert and written into the link field, so the new row belongs
    // to the group on screen. With no current group nothing is inserted.
    const qint64 group = list_.currentGroup();
    if (group <= 0) return;
    rows().insert();
    rows().setValue(list_.linkField(), group);
    editRow();
    if (rows().state() != dataset::DataState::Browse) rows().cancel();
    reloadRows();
}

void GroupedListForm::oprav() {
    if (rows().isEmpty() || !lists::StartEdit(tab_, rows())) return;
    editRow();
    if (rows().state() != dataset::DataState::Browse) rows().cancel();
    reloadRows();
}

void GroupedListForm::vymaz() {
    if (rows().isEmpty()) return;
    lists::DeleteRow(tab_, rows(), spec_.deleteRowQuestion);
    reloadRows();
}

void GroupedListForm::zobrazLog(bool ofGroups) {
    dataset::Table& t = ofGroups ? groups() : rows();
    if (t.isEmpty()) return;
    ShowLgn(tab_, ofGroups ? spec_.groupsTable : spec_.rowsTable, this);
}

bool GroupedListForm::selectPc(qint64 pc) {
    if (rows().state() != dataset::DataState::Browse) return false;
    // The row is looked up by its key and names its own group: for row 57 with 4 in the link field
    // the list goes to group 4 and then to row 57. False means an edit is open, the row was not
    // found, or the cursor did not end up on it.
    const QVariantMap row = rows().lookup(kPC, pc);
    if (row.isEmpty()) return false;
    list_.linkOn(row.value(list_.linkField()).toLongLong(), pc);
    search_.clear();
    GrS->showCurrent();
    reloadRows();
    return list_.currentRow() == pc;
}

void GroupedListForm::dropOnGroup(qint64 rowPc, int groupRow) {
    const qint64 group = static_cast<ListModel*>(GrS->model())->pcAt(groupRow);
    if (rowPc <= 0 || group <= 0) return;
    try {
        list_.moveToGroup(rowPc, group);
    } catch (const dataset::DbError& e) {
        // A row locked by someone else gets its own message, other database errors show their
        // text. The grids are reloaded after a failure as well.
        if (e.kind() == dataset::DbError::Kind::RowLocked) tab_.DataDB().SpravaZamknutyEdit();
        else tab_.dialogs().SpravaChyba(e.text());
    }
    search_.clear();
    GrS->showCurrent();
    reloadRows();
}

// ----- keys and mouse ------------------------------------------------------------------------

bool GroupedListForm::rowGridKey(QKeyEvent* k) {
    // The subclass sees each key first. Here true swallows the key and false passes it on to the
    // grid.
    if (rowKey(k)) return true;
    const bool hasRows = !rows().isEmpty();
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        vyber();
        return true;
    case Qt::Key_Insert:
        novy();
        return true;
    case Qt::Key_Delete:
        if (hasRows) vymaz();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool arrow = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Left ||
                           k->key() == Qt::Key_Right;
        // False is returned below, so the grid makes the move itself, on the rows just read again.
        // Page keys, Home and End do this only when the spec asks for it; with Shift or Ctrl the
        // search stays.
        if (NoModifier(k) && (arrow || spec_.pageKeysClearSearch)) {
            // Moving by keys starts a new search and shows what others saved meanwhile.
            search_.clear();
            if (rows().state() == dataset::DataState::Browse) {
                rows().refresh();
                Gr->reload();
            }
        }
        return false;
    }
    default: break;
    }
    // On the number pad these signs are commands, elsewhere they are text for the search, so this
    // test must come before it. They are swallowed even when there is no row.
    if (Keypad(k)) {
        if (k->key() == Qt::Key_Plus) { novy(); return true; }
        if (k->key() == Qt::Key_Minus) { if (hasRows) vymaz(); return true; }
        if (k->key() == Qt::Key_Asterisk) { if (hasRows) oprav(); return true; }
    }
    const QString typed = k->text();
    // Ctrl and Alt combinations are left for menus and shortcuts. Tab and Escape carry control
    // characters, which are not printable, so they still move the focus or close the form.
    if (!typed.isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (search_.type(typed, rows(), {list_.currentGroup()})) {
            Gr->showCurrent();
            rowChanged();
        }
        return typed.at(0).isPrint();   // other printable keys do nothing here
    }
    return false;
}

bool GroupedListForm::groupGridKey(QKeyEvent* k) {
    // There is no type-ahead in the groups, so plus, minus and asterisk work from any part of the
    // keyboard.
    switch (k->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Plus:
        novaSkupina();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Minus:
        vymazSkupinu();
        return true;
    case Qt::Key_Asterisk:
        opravSkupinu();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The groups are read again before the grid moves, so the step is made in the current
        // list.
        if (groups().state() == dataset::DataState::Browse) {
            groups().refresh();
            reloadGroups();
        }
        return false;
    default: return false;
    }
}

bool GroupedListForm::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == Gr) return rowGridKey(k);
        if (watched == GrS) return groupGridKey(k);
    }
    if (watched == Gr && type == QEvent::FocusIn) search_.clear();
    if (watched == GrS->viewport() && type == QEvent::MouseButtonPress && groups().state() == dataset::DataState::Browse) {
        // The press is not swallowed: the grid handles it afterwards and picks the row from the
        // fresh list.
        groups().refresh();
        reloadGroups();
    }
    if (watched == Gr->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            search_.clear();
            // This has to come before rowAt below, so that the key noted for a drag belongs to the
            // row now shown under the mouse.
            if (spec_.pressRereadsRows && rows().state() == dataset::DataState::Browse) {
                rows().refresh();
                Gr->reload();
            }
            const int r = Gr->rowAt(m->position().toPoint().y());
            // 0 means no drag can start: another button, or a press below the last row.
            pressPc_ = m->button() == Qt::LeftButton && r >= 0 ? Gr->listModel()->pcAt(r) : 0;
            pressAt_ = m->position().toPoint();
        } else if (type == QEvent::MouseMove && pressPc_ > 0) {
            auto* m = static_cast<QMouseEvent*>(event);
            // A drag begins once the way across and down together reaches Qt's limit; with a limit
            // of 10, 6 across and 4 down are enough. Shorter moves remain a click.
            if ((m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
                auto* mime = new QMimeData;
                mime->setData(kRowMime, QByteArray::number(pressPc_));
                auto* drag = new QDrag(Gr);
                drag->setMimeData(mime);
                // Cleared before exec, which runs until the drop and takes the button release with
                // it; a key left here would let the next move start another drag.
                pressPc_ = 0;
                drag->exec(Qt::MoveAction);
                return true;
            }
        } else if (type == QEvent::MouseButtonRelease) {
            pressPc_ = 0;
        }
    }
    if (watched == GrS->viewport() && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        // Qt's enter and move events derive from the drop event, so one cast serves all three.
        auto* d = static_cast<QDropEvent*>(event);
        // Only a row dragged from this form's own row grid may land on a group.
        if (d->source() != Gr || !d->mimeData()->hasFormat(kRowMime)) {
            d->ignore();
            return true;
        }
        const int groupRow = GrS->rowAt(d->position().toPoint().y());
        if (groupRow < 0) {
            d->ignore();
            return true;
        }
        d->setDropAction(Qt::MoveAction);
        d->accept();
        // Enter and move only signal that the place is good; the row changes group on the drop,
        // its key read back from decimal text.
        if (type == QEvent::Drop) dropOnGroup(d->mimeData()->data(kRowMime).toLongLong(), groupRow);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
