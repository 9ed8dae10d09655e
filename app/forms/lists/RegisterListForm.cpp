/*
 * Shows one register as a single grid with its menu and buttons, and serves as a chooser for its
 * rows. The definition found for the given kind supplies the table, columns, captions and delete
 * question, while the kind itself picks the editor. The table's cursor is the shared state: the
 * grid moves it, the actions work on the row it stands on, and done() reads the result from it.
 * Each change follows the same path: put the row into insert or edit mode, run the editor, cancel
 * whatever was not saved, reload the grid.
 */
#include "app/forms/lists/RegisterListForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/forms/dialogs/TMinModal.h"
#include "app/forms/lists/ListButton.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/TEdUct.h"
#include "app/forms/lists/TEdUsT.h"
#include "app/forms/settings/FormStorage.h"
#include "app/forms/users/TLogn.h"

namespace morvane::forms {

namespace {
const QString kPC = QStringLiteral("PC");

// The menu's title with the letter that opens it: its first letter that every keyboard has, so
// "Účet" opens with E and "Špecifikácia" with P.
QString WithLetter(const QString& text) {
    // Ú and č lie above 0x80 and are passed over, which turns "Účet" into "Úč&et"; a text without
    // a plain letter comes back unmarked.
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).isLetter() && text.at(i).unicode() < 0x80) return text.left(i) + QLatin1Char('&') + text.mid(i);
    return text;
}

QList<ListColumn> Columns(const lists::RegisterList& def) {
    QList<ListColumn> out;
    for (const auto& c : def.columns) out.append({QString::fromLatin1(c.field), QString::fromUtf8(c.caption)});
    return out;
}
}  // namespace

RegisterListForm::RegisterListForm(startup::TTab& tab, lists::Register kind, qint64 startPc, QWidget* parent)
    : QDialog(parent), tab_(tab), def_(lists::RegisterListOf(kind)) {
    setObjectName(QString::fromLatin1(def_.formName));
    setWindowTitle(QString::fromUtf8(def_.title));
    dataset::Table& t = table();
    // An insert or edit still open on this shared table is dropped first, so that the refresh and
    // the search for startPc start from Browse state.
    if (t.state() != dataset::DataState::Browse) t.cancel();
    t.refresh();
    if (startPc > 0) t.locate({kPC}, {startPc});

    auto* bar = new QMenuBar(this);
    QMenu* menu = bar->addMenu(WithLetter(QString::fromUtf8(def_.menu)));
    ANovy = menu->addAction(QLatin1Char('&') + QString::fromUtf8(def_.newCaption), this, &RegisterListForm::novy);
    AOprav = menu->addAction(QStringLiteral("&Oprav"), this, &RegisterListForm::oprav);
    AVymaz = menu->addAction(QStringLiteral("&Vymaž"), this, &RegisterListForm::vymaz);
    ALog = menu->addAction(QStringLiteral("Prehľad &editácii a interných poznámok"), this, &RegisterListForm::zobrazLog);

    Gr = new ListGrid(new ListModel(t, Columns(def_), false, this), def_.widths, this);
    Gr->setObjectName(QStringLiteral("Gr"));
    auto* buttons = new QHBoxLayout;
    const std::pair<QAction*, QString> shown[] = {
        {ANovy, QString::fromUtf8(def_.newCaption)}, {AOprav, QStringLiteral("Oprav")}, {AVymaz, QStringLiteral("Vymaž")},
        {ALog, QStringLiteral("Prehľad")}};
    for (const auto& [action, caption] : shown) {
        auto* b = new ListButton(caption, this);
        b->setToolTip(action->toolTip());   // the entry's text without its letter mark
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        // The button follows its action's enabled state, so reload() has to set the actions alone.
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(bar);
    lay->addWidget(Gr, 1);
    lay->addLayout(buttons);
    resize(560, 380);
    // Both are watched because key presses arrive at the grid itself, mouse presses at its
    // viewport.
    Gr->installEventFilter(this);
    Gr->viewport()->installEventFilter(this);
    connect(Gr, &ListGrid::rowChosen, this, [this](int row) {
        // The cursor is not moved off a row that is being inserted or edited.
        if (table().state() == dataset::DataState::Browse) table().moveTo(row);
    });
    connect(Gr, &QTableView::doubleClicked, this, [this] { vyber(); });
    new FormStorage(this, tab_.IniName, QString::fromLatin1(def_.formName));
    new TMinModal(this, parent ? parent->window() : nullptr);
    // Comes after the connections above, so that on an empty table the disabling of the actions
    // already reaches the buttons.
    reload();
    Gr->setFocus();
}

dataset::Table& RegisterListForm::table() { return tab_.table(QString::fromLatin1(def_.table)); }

// The new-row action is left out, as it is the one that makes sense in an empty register.
void RegisterListForm::reload() {
    Gr->reload();
    const bool rows = !table().isEmpty();
    AOprav->setEnabled(rows);
    AVymaz->setEnabled(rows);
    ALog->setEnabled(rows);
}

// The editors work on the table's current row, so insert() or StartEdit() must have come before.
bool RegisterListForm::editRow() {
    switch (def_.kind) {
    case lists::Register::Accounts: { TEdUct ed(tab_, this); return ed.exec() == QDialog::Accepted; }
    case lists::Register::Specifications: { TEdSpc ed(tab_, this); return ed.exec() == QDialog::Accepted; }
    case lists::Register::UserTexts: { TEdUsT ed(tab_, this); return ed.exec() == QDialog::Accepted; }
    }
    return false;
}

void RegisterListForm::novy() {
    table().insert();
    editRow();
    // The editor's answer is not needed: a saved row is back in Browse state, and any other state
    // means an unfinished insert to be withdrawn.
    if (table().state() != dataset::DataState::Browse) table().cancel();
    reload();
}

void RegisterListForm::oprav() {
    // When StartEdit() refuses, no editor opens and the grid stays as it is.
    if (table().isEmpty() || !lists::StartEdit(tab_, table())) return;
    editRow();
    if (table().state() != dataset::DataState::Browse) table().cancel();
    reload();
}

void RegisterListForm::vymaz() {
    if (table().isEmpty()) return;
    lists::DeleteRow(tab_, table(), QString::fromUtf8(def_.deleteQuestion));
    reload();
}

void RegisterListForm::zobrazLog() {
    if (table().isEmpty()) return;
    ShowLgn(tab_, QString::fromLatin1(def_.table), this);
}

// Enter and a double click both come here; accept() leads on to done(), which picks up the row.
void RegisterListForm::vyber() {
    if (table().isEmpty()) return;
    accept();
}

// Accepting and rejecting both pass through here. The PC is taken before the dialog closes, while
// the cursor is still on the chosen row; 0 means nothing was chosen.
void RegisterListForm::done(int result) {
    chosen_ = result == QDialog::Accepted && !table().isEmpty() ? table().asInt(kPC) : 0;
    QDialog::done(result);
}

bool RegisterListForm::eventFilter(QObject* watched, QEvent* event) {
    // Rows are re-read before the grid handles the press. The event is then passed on, so the
    // click selects from the fresh rows.
    if (watched == Gr->viewport() && event->type() == QEvent::MouseButtonPress &&
        table().state() == dataset::DataState::Browse) {
        table().refresh();
        Gr->reload();
    }
    if (watched == Gr && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        const bool rows = !table().isEmpty();
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: vyber(); return true;
        case Qt::Key_Insert: novy(); return true;
        // Handled even with no rows, so the key does not travel on to the grid.
        case Qt::Key_Delete: if (rows) vymaz(); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Moving shows what others saved meanwhile.
            if (table().state() == dataset::DataState::Browse) {
                table().refresh();
                Gr->reload();
            }
            // The grid still has to make the move itself, now over the fresh rows; rowChosen then
            // takes the table along.
            return false;
        default: break;
        }
        // These three work from the keypad alone; the same characters on the main keys are left to
        // the grid.
        if (keypad && k->key() == Qt::Key_Plus) { novy(); return true; }
        if (keypad && k->key() == Qt::Key_Minus) { if (rows) vymaz(); return true; }
        if (keypad && k->key() == Qt::Key_Asterisk) { if (rows) oprav(); return true; }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
