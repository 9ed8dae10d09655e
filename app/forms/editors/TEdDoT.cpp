/*
 * Edits the Info memo of the current DoT row, which must already be in edit or insert: the
 * constructor copies the text into the field, a save writes it back and posts it, and the other
 * ways out cancel the row.
 */
#include "app/forms/editors/TEdDoT.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

TEdDoT::TEdDoT(startup::TTab& tab, const QString& typeListItem, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("EdDoT"));
    setWindowTitle(typeListItem + QStringLiteral(" - spoločný text"));
    MInfo = new QPlainTextEdit(tab_.table(QStringLiteral("DoT")).asString("Info"), this);
    MInfo->setTabChangesFocus(true);   // Tab moves on to the buttons
    MInfo->setObjectName(QStringLiteral("MInfo"));
    xBut = new TxBut(this);
    // The common text has no place in the edit log, so the frame carries no note.
    xBut->setNoteVisible(false);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(MInfo, 1);
    lay->addWidget(xBut);
    TabInLayoutOrder(this);
    resize(560, 360);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdDoT"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdDoT::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdDoT::reject);
    // The filter sees keys before the memo does, which lets Escape be handled while the text has
    // the focus.
    MInfo->installEventFilter(this);
}

void TEdDoT::uloz() {
    dataset::Table& t = tab_.table(QStringLiteral("DoT"));
    const bool written = WriteOrTell([&] {
        t.setValue("Info", MInfo->toPlainText());
        t.post();
    });
    // A failed write leaves the dialog open with the typed text in place, so the user can try
    // again or go back.
    if (!written) return;
    accept();
}

void TEdDoT::reject() {
    CancelEditing(tab_.table(QStringLiteral("DoT")));
    QDialog::reject();
}

bool TEdDoT::eventFilter(QObject* watched, QEvent* event) {
    // close() reaches reject() through the dialog's close event, so the row's editing is cancelled
    // on this path too.
    if (watched == MInfo && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();   // as the title bar: a changed text is not dropped without asking
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
