#pragma once
// The program's own message boxes: a light-blue dialog with Slovak buttons, sized in dialog
// units of the message font, and the widget side of the Dialogs seam.
#include <QDialog>
#include <QFont>

#include "app/core/utils/dialogs.h"

class QFontMetrics;

namespace morvane::forms {

// Average letter width (A-Z, a-z) and line height of a font.
QSize PriemernaSirkaZnaku(const QFontMetrics& metrics);

// A built, not yet shown box. exec() returns the chosen DialogButton as an int, or 0 when the
// box was closed without a button.
class MessageBox : public QDialog {
    Q_OBJECT
public:
    MessageBox(const QString& text, utils::DialogKind kind, utils::DialogButtons buttons,
               QWidget* parent = nullptr);
    utils::DialogButton result() const { return static_cast<utils::DialogButton>(QDialog::result()); }
    QPushButton* button(utils::DialogButton b) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    utils::DialogButton cancel_;
    QList<QPair<utils::DialogButton, QPushButton*>> buttons_;
};

// VytvorDialog: the box for `text`, `kind` (0 warning ... 4 none) and `buttons`.
MessageBox* VytvorDialog(const QString& text, utils::DialogKind kind, utils::DialogButtons buttons,
                         QWidget* parent = nullptr);

// The seam's widget implementation: every box is built, shown modally and freed.
class WidgetDialogs : public utils::Dialogs {
public:
    utils::DialogButton show(const QString& text, utils::DialogKind kind,
                             utils::DialogButtons buttons) override;
};

}  // namespace morvane::forms
