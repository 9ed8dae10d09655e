/*
 * Runs the user text dialog on the current UsT row. fields_ fills both edits as they are made and
 * writes them back in uloz(), which wants a description before it saves. A filter on the memo
 * turns Escape into closing the dialog, which ends in reject() and cancels the row's editing.
 */
#include "app/forms/lists/TEdUsT.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

TEdUsT::TEdUsT(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab), fields_(tab.table(QStringLiteral("UsT"))) {
    setObjectName(QStringLiteral("EdUsT"));
    setWindowTitle(QStringLiteral("Užívateľský text"));
    MText = fields_.memo(this, QStringLiteral("Text"));
    EPopis = fields_.line(this, QStringLiteral("Popis"));
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Text"), MText);
    lay->addRow(QStringLiteral("Orientačný popis"), EPopis);
    lay->addRow(xBut);
    resize(560, 340);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdUsT"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdUsT::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdUsT::reject);
    MText->installEventFilter(this);
    MText->setFocus();
}

// Just the description is required; an empty text is saved without a message.
void TEdUsT::uloz() {
    if (!Filled(tab_, EPopis, kZadajtePopis)) return;
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        fields_.store();
        lists::SaveAndLog(tab_, QStringLiteral("UsT"), xBut->note());
    });
    if (!written) return;
    accept();
}

void TEdUsT::reject() {
    CancelEditing(tab_.table(QStringLiteral("UsT")));
    QDialog::reject();
}

// close() sends a close event, which a visible QDialog answers by calling reject(), here the
// override above. Returning true consumes the key, so neither the memo nor the dialog handles it
// again.
bool TEdUsT::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MText && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();   // as the title bar: a changed text is not dropped without asking
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
