/*
 * Edits the payment note and the paid flag of the current Dok row. The widgets are filled once in
 * the constructor and the row stays untouched until uloz, which sets both values, adds the log
 * entry and posts. The row must therefore already be in edit when the window is used; reject
 * cancels that edit.
 */
#include "app/forms/editors/TEdUhr.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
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

TEdUhr::TEdUhr(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("EdUhr"));
    setWindowTitle(QStringLiteral("Úhrada"));
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    MUhrS = new QPlainTextEdit(d.asString("UhrS"), this);
    MUhrS->setTabChangesFocus(true);   // Tab moves on to the check box and the buttons
    MUhrS->setObjectName(QStringLiteral("MUhrS"));
    CBUhr = new QCheckBox(QStringLiteral("Uhradené"), this);
    CBUhr->setObjectName(QStringLiteral("CBUhr"));
    CBUhr->setChecked(d.asBool("Uhr"));
    xBut = new TxBut(this);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Informácie o úhrade"), this));
    lay->addWidget(MUhrS, 1);
    lay->addWidget(CBUhr);
    lay->addWidget(xBut);
    TabInLayoutOrder(this);
    resize(460, 300);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdUhr"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdUhr::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdUhr::reject);
    MUhrS->installEventFilter(this);
}

void TEdUhr::uloz() {
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    // Setting the values, logging and posting share one guarded call, so if it reports failure the
    // window stays open with the typed text still in it.
    const bool written = WriteOrTell([&] {
        d.setValue("UhrS", MUhrS->toPlainText());
        d.setValue("Uhr", CBUhr->isChecked());
        tab_.AddToLog(QStringLiteral("Dok"), xBut->note());
        d.post();
    });
    if (!written) return;
    accept();
}

void TEdUhr::reject() {
    // The edit is cancelled before the window closes, so the caller does not get the row back half
    // edited.
    CancelEditing(tab_.table(QStringLiteral("Dok")));
    QDialog::reject();
}

bool TEdUhr::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the key before the note does, and returning true stops it there. Other keys
    // go on to the note as usual.
    if (watched == MUhrS && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();   // as the title bar: a changed text is not dropped without asking
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
