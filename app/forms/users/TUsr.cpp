/*
 * Lists the users and opens the editors for their data and passwords. The grid's items carry each
 * row's PC, and syncCursor moves the shared Usr cursor to the selected one; the editors then work
 * on that cursor without being told the user. Every command checks its action's enabled state,
 * which syncCursor sets from the logged-in user and the row. After an editor closes, reload
 * refills the grid and brings cursor and actions back in line.
 */
#include "app/forms/users/TUsr.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/passwords.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TMinModal.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/users/TEdHes.h"
#include "app/forms/users/TEdUsr.h"

namespace morvane::forms {

namespace {
const QString kPC = QStringLiteral("PC");
}

// The actions and the grid must exist before the closing reload, since it ends in syncCursor,
// which sets both the cursor and the actions. The list opens on the logged-in user.
TUsr::TUsr(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("Usr"));
    setWindowTitle(QStringLiteral("Užívatelia"));
    // Menus and entries with their letters, reachable from the keyboard.
    auto* bar = new QMenuBar(this);
    QMenu* mUser = bar->addMenu(QStringLiteral("&Užívateľ"));
    ANovy = mUser->addAction(QStringLiteral("&Nový"), this, &TUsr::novy);
    AOprav = mUser->addAction(QStringLiteral("&Oprav"), this, &TUsr::oprav);
    QMenu* mHeslo = bar->addMenu(QStringLiteral("&Heslo"));
    AZmena = mHeslo->addAction(QStringLiteral("&Zmena"), this, &TUsr::zmenaHesla);
    AZrusenie = mHeslo->addAction(QStringLiteral("Z&rušenie"), this, &TUsr::zrusenieHesla);

    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setColumnCount(3);
    Gr->setHorizontalHeaderLabels(
        {QStringLiteral("Titul, meno a priezvisko"), QStringLiteral("Kontaktné údaje"), QStringLiteral("H")});
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->verticalHeader()->hide();
    // The names and the password mark take the room their texts need (the header's too); the
    // contact data the rest. Headers are not drawn bold for the current row, which cut them.
    Gr->horizontalHeader()->setHighlightSections(false);
    Gr->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Gr->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Gr->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    Gr->viewport()->installEventFilter(this);
    // The grid has the focus and would take the keypad + and * as a search; they are ours.
    Gr->installEventFilter(this);
    // Selected rows are navy with white text while the grid has focus, light grey otherwise.
    QPalette pal = Gr->palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(232, 232, 232));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    Gr->setPalette(pal);

    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(bar);
    lay->addWidget(Gr);
    TabInLayoutOrder(this);
    resize(640, 360);
    new TMinModal(this, parent ? parent->window() : nullptr);

    // The enabled state follows the current row; a signal replaces the polling timer.
    connect(Gr, &QTableWidget::currentCellChanged, this, [this] { syncCursor(); });
    connect(Gr, &QTableWidget::cellDoubleClicked, this, [this] { if (AOprav->isEnabled()) oprav(); });
    reload(tab_.AU);
}

// Returns 0 when no row is selected; syncCursor treats 0 as no user.
qint64 TUsr::currentPc() const {
    const int row = Gr->currentRow();
    if (row < 0 || !Gr->item(row, 0)) return 0;
    return Gr->item(row, 0)->data(Qt::UserRole).toLongLong();
}

// Rows are matched by PC, not by position, so the selection survives a changed order. With PCs 1,
// 4 and 7 in the table, reload(4) selects the second row, while reload(9) finds no match and falls
// back to the first.
void TUsr::reload(qint64 pc) {
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    usr.refresh();
    // Without this, a change of the current cell during the refill would call syncCursor, whose
    // locate moves the very cursor the loop is stepping. It holds to the end of the method, so
    // setCurrentCell gives no signal either and syncCursor is called by hand.
    const QSignalBlocker block(Gr);
    Gr->setRowCount(0);
    int select = 0;
    for (usr.first(); !usr.eof(); usr.next()) {
        const int row = Gr->rowCount();
        Gr->insertRow(row);
        const qint64 rowPc = usr.asInt(kPC);
        const bool cancelled = usr.asBool(QStringLiteral("Zruseny"));
        const QString cells[] = {usr.asString(QStringLiteral("Meno")), usr.asString(QStringLiteral("Kontakt")),
                                 usr.asString(QStringLiteral("xHes"))};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each cell of the row gets the PC, though currentPc reads only column 0.
            item->setData(Qt::UserRole, rowPc);
            QFont f = Gr->font();
            // Cancelled wins over red: a cancelled user is grey and struck out in all three
            // columns. Otherwise PC 1 is red and bold throughout, and other users only in the
            // password mark.
            if (cancelled) {
                item->setForeground(Qt::gray);
                f.setStrikeOut(true);
            } else if (rowPc == 1 || c == 2) {
                item->setForeground(Qt::red);
                f.setBold(true);
            }
            item->setFont(f);
            Gr->setItem(row, c, item);
        }
        if (rowPc == pc) select = row;
    }
    if (Gr->rowCount() > 0) Gr->setCurrentCell(select, 0);
    syncCursor();
}

// An empty grid or a PC that locate does not find leaves onRow false, which disables the three
// actions that need a row. A password can be changed only on the user's own row, even by the user
// with PC 1, who may instead remove another's.
void TUsr::syncCursor() {
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    const qint64 pc = currentPc();
    const bool onRow = pc != 0 && usr.locate({kPC}, {pc});
    const bool admin = tab_.AU == 1;
    ANovy->setEnabled(admin);
    AOprav->setEnabled(admin && onRow);
    AZmena->setEnabled(onRow && pc == tab_.AU);
    AZrusenie->setEnabled(admin && onRow && !users::IsNoPassword(usr.asString(QStringLiteral("Heslo"))));
}

// The menu disables the action, but the keys call this method directly, so the state is checked
// again here.
void TUsr::novy() {
    if (!ANovy->isEnabled()) return;
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    users::InsertUser(usr);
    TEdUsr ed(tab_, this);
    const bool saved = ed.exec() == QDialog::Accepted;
    // After a save the cursor is on the new row and gives its PC. After a cancel the grid has not
    // been refilled yet, so the user selected before stays selected.
    reload(saved ? usr.asInt(kPC) : currentPc());
}

// The row goes into edit before the editor is built, as TEdUsr expects; if that fails, no editor
// opens and the list stays as it is.
void TUsr::oprav() {
    if (!AOprav->isEnabled()) return;
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    const qint64 pc = currentPc();
    const bool written = WriteOrTell(tab_.DataDB(), RowWrite::Edit, [&] {
        usr.edit();
    });
    if (!written) return;
    TEdUsr ed(tab_, this);
    ed.exec();
    // Runs after a cancel as well, so the grid shows the rows as they are now stored.
    reload(pc);
}

void TUsr::zmenaHesla() {
    if (!AZmena->isEnabled()) return;
    const qint64 pc = currentPc();
    TEdHes ed(tab_, this);
    ed.exec();
    reload(pc);
}

void TUsr::zrusenieHesla() {
    if (!AZrusenie->isEnabled()) return;
    const qint64 pc = currentPc();
    // Only answer 2 goes on; any other leaves the password alone.
    if (utils::SpravaOtazka(QStringLiteral("Skutočne mám zrušiť prístupové heslo ?")) != 2) return;
    WriteOrTell(tab_.DataDB(), RowWrite::Edit, [&] {
        users::RemovePassword(tab_.table(QStringLiteral("Usr")));
    });
    reload(pc);
}

// Returns true even when the action is disabled and nothing happened, so the key never falls
// through to the grid's search. The + and * of the main keys lack the keypad modifier and are left
// to the grid; Insert counts from either place.
bool TUsr::listKey(const QKeyEvent* e) {
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (e->key() == Qt::Key_Insert || (keypad && e->key() == Qt::Key_Plus)) {
        novy();
        return true;
    }
    if (keypad && e->key() == Qt::Key_Asterisk) {
        oprav();
        return true;
    }
    return false;
}

// Serves keys that reach the dialog itself; those pressed in the grid are caught earlier by
// eventFilter.
void TUsr::keyPressEvent(QKeyEvent* e) {
    if (!listKey(e)) QDialog::keyPressEvent(e);
}

// Two watched objects share this filter: the grid for its keys, and its viewport for resizing. A
// handled key stops here, while a resize is passed on.
bool TUsr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Gr && event->type() == QEvent::KeyPress && listKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == Gr->viewport() && event->type() == QEvent::Resize) {
        const QList<int> w = database::StlpceSirky(Gr->viewport()->width(), Gr->rowCount(), {25, 70});
        for (int col = 0; col < w.size() && col < Gr->columnCount(); ++col) Gr->setColumnWidth(col, w[col]);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
