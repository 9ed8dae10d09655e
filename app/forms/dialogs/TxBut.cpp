/*
 * Builds an editor's note and button row and guards the editor against losing unsaved input. When
 * the editor opens, the frame takes a snapshot of the texts and check states in its window and
 * becomes that window's event filter. When Escape or a close reaches the window, the filter
 * compares a fresh snapshot with the stored one and asks the user only if they differ. Saving goes
 * through a click on BUloz, so the editor's own handler does the work.
 */
#include "app/forms/dialogs/TxBut.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>

#include "app/core/utils/dialogs.h"

namespace morvane::forms {

TxBut::TxBut(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("xBut"));
    EInt = new QLineEdit(this);
    EInt->setObjectName(QStringLiteral("EInt"));
    EInt->setToolTip(QStringLiteral("Užívateľská poznámka o editácii aktuálneho záznamu"));
    BUloz = new QPushButton(QStringLiteral("Ulož"), this);
    BUloz->setObjectName(QStringLiteral("BUloz"));
    BUloz->setDefault(true);
    BNavrat = new QPushButton(QStringLiteral("Návrat"), this);
    BNavrat->setObjectName(QStringLiteral("BNavrat"));
    // Enter on a focused "Návrat" goes back (it is the default while it has the focus); Enter
    // anywhere else saves.
    BNavrat->setAutoDefault(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(EInt, 1);
    row->addWidget(BUloz);
    row->addWidget(BNavrat);
}

// The values carry no names and are compared position by position, so a field added after opening
// also counts as a change. EInt is read like any other line edit: a typed note alone makes the
// editor changed.
QStringList TxBut::fields() const {
    QStringList values;
    QWidget* editor = window();
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        if (w->window() != editor) continue;   // a dialog of its own, opened from the editor
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The inner line edit of a combo or spin box is left out, as its text is read from the
            // box itself.
            if (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget())) continue;
            values << e->text();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            values << p->toPlainText();
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            values << t->toPlainText();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            values << c->currentText();
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            values << s->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
            values << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return values;
}

bool TxBut::changed() const { return watched_ && fields() != shownFields_; }

void TxBut::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising; a new
    // snapshot there would take the user's edits for the original values.
    if (e->spontaneous()) return;
    // What the editor shows as it opens is what a change is measured against.
    shownFields_ = fields();
    if (watched_ != window()) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = window();
        watched_->installEventFilter(this);
    }
}

bool TxBut::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return false;
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    const bool close = event->type() == QEvent::Close;
    // With BNavrat disabled the event goes on to the editor. changed() stands last because it
    // walks through the whole window.
    if ((!escape && !close) || !watched_->isVisible() || !BNavrat->isEnabled() || !changed()) return false;
    const utils::DialogButton answer = utils::CurrentDialogs().show(
        QStringLiteral("Údaje boli zmenené. Chcete zmeny uložiť ?"), utils::DialogKind::Question,
        utils::DialogButton::Ano | utils::DialogButton::Nie | utils::DialogButton::Zrus);
    if (answer == utils::DialogButton::Nie) return false;   // goes back as "Návrat" does
    if (answer == utils::DialogButton::Ano) BUloz->click();  // a refused save keeps the editor open
    // An ignored close leaves the window open, and returning true keeps Escape from reaching the
    // editor.
    event->ignore();
    return true;
}

// isHidden() tells only of the field's own hiding, so the note can still be read once the editor
// has closed.
QString TxBut::note() const { return EInt->isHidden() ? QString() : EInt->text(); }

void TxBut::setNoteVisible(bool visible) {
    EInt->setVisible(visible);
    // Without the note the buttons keep their size at the right edge.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (!visible && row->indexOf(EInt) == 0) row->insertStretch(1, 1);
}

}  // namespace morvane::forms
