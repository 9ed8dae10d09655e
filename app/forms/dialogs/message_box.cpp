/*
 * Builds and runs modal message boxes whose geometry is computed by hand, without a layout. The
 * constructor measures the text in the message font, places the icon, text and button row from
 * those measures, then fixes the size and centres the box on the screen. Each button ends the
 * dialog with its own DialogButton value, which exec() hands back to WidgetDialogs::show.
 */
#include "app/forms/dialogs/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace morvane::forms {

using utils::DialogButton;
using utils::DialogKind;

namespace {
// Background of every box: the colour value 16766321 (0x00BBGGRR) is RGB(113, 213, 255).
const QColor kBackground(113, 213, 255);
// In pixels, unlike the other measures, which follow the font.
constexpr int kIcon = 32;

QIcon IconOf(DialogKind kind, QStyle* style) {
    switch (kind) {
        case DialogKind::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case DialogKind::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case DialogKind::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case DialogKind::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
        // Gives a null icon, for which the constructor reserves no room.
        case DialogKind::None: break;
    }
    return {};
}
}  // namespace

// Adding 26, half of the 52 letters, rounds the average to the nearest pixel: a total of 390 gives
// 416 / 52 = 8, while 389 gives 7.
QSize PriemernaSirkaZnaku(const QFontMetrics& metrics) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    return {(width + 26) / 52, metrics.height()};
}

MessageBox::MessageBox(const QString& text, DialogKind kind, utils::DialogButtons buttons, QWidget* parent)
    : QDialog(parent), cancel_(utils::CancelButton(buttons)) {
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    // Set before anything is measured: the metrics below and the child widgets both take this
    // font.
    setFont(QApplication::font("QMessageBox"));

    // Measures in dialog units of the message font: horizontal units are quarters of the
    // average letter width, vertical units eighths of the line height.
    const QSize unit = PriemernaSirkaZnaku(QFontMetrics(font()));
    const auto hx = [&](int n) { return (n * unit.width() + 2) / 4; };
    const auto vy = [&](int n) { return (n * unit.height() + 4) / 8; };
    const int marginX = hx(8), marginY = vy(8), spaceX = hx(10), spaceY = vy(10);
    const int buttonW = hx(50), buttonH = vy(14), gap = hx(4);

    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);

    // Text wider than half the screen wraps; the height grows with the lines.
    const QRect textRect = QFontMetrics(font()).boundingRect(QRect(0, 0, avail.width() / 2, 0),
                                                             Qt::TextWordWrap | Qt::AlignLeft, text);
    int textX = marginX;
    int textH = textRect.height();
    const QIcon icon = IconOf(kind, style());
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("Icon"));
        iconLabel->setPixmap(icon.pixmap(kIcon, kIcon));
        iconLabel->setGeometry(marginX, marginY, kIcon, kIcon);
        textX += kIcon + spaceX;
        // A single line of text is centred beside the taller icon.
        textH = std::max(textH, kIcon);
    }
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("Message"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message->setGeometry(textX, marginY, textRect.width() + 2, textH);

    const QList<DialogButton> row = utils::ButtonsInOrder(buttons);
    // Three buttons of 88 with gaps of 7 take 3 * 88 + 2 * 7 = 278. The box is as wide as the
    // wider of this row and the text with its icon, margins included.
    const int rowW = row.isEmpty() ? 0 : int(row.size()) * buttonW + (int(row.size()) - 1) * gap;
    const int width = std::max(textX + textRect.width() + 2 + marginX, rowW + 2 * marginX);
    const int buttonsY = marginY + textH + spaceY;
    int x = (width - rowW) / 2;
    const DialogButton def = utils::DefaultButton(buttons);
    for (DialogButton b : row) {
        auto* pb = new QPushButton(utils::ButtonCaption(b), this);
        pb->setGeometry(x, buttonsY, buttonW, buttonH);
        // Enter answers with the button the keyboard is on (each becomes the default while it
        // has the focus): Tab to "Nie" and Enter must never answer "Áno".
        pb->setAutoDefault(true);
        if (b == def) {
            pb->setDefault(true);
            pb->setFocus();
        }
        connect(pb, &QPushButton::clicked, this, [this, b] { done(static_cast<int>(b)); });
        buttons_.append({b, pb});
        x += buttonW + gap;
    }
    setFixedSize(width, buttonsY + (row.isEmpty() ? 0 : buttonH) + marginY);
    // Must follow setFixedSize, because rect() has to be the final size for the box to sit in the
    // middle.
    move(avail.center() - rect().center());
}

// nullptr for a button this box was not given; the buttons belong to the dialog.
QPushButton* MessageBox::button(DialogButton b) const {
    for (const auto& [kind, pb] : buttons_)
        if (kind == b) return pb;
    return nullptr;
}

void MessageBox::keyPressEvent(QKeyEvent* e) {
    // Escape answers with the cancel button; a box without one stays open. Closing by the
    // title bar ends with 0 through QDialog's reject().
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (cancel_ != DialogButton::None) done(static_cast<int>(cancel_));
        // Keeps the key from QDialog, which would reject the box with 0 on Escape.
        return;
    }
    QDialog::keyPressEvent(e);
}

// The caller frees the box; if it has a `parent` and is still there, it goes with the parent.
MessageBox* VytvorDialog(const QString& text, DialogKind kind, utils::DialogButtons buttons, QWidget* parent) {
    return new MessageBox(text, kind, buttons, parent);
}

DialogButton WidgetDialogs::show(const QString& text, DialogKind kind, utils::DialogButtons buttons) {
    // Null when none of the program's windows is active; the box then opens on the primary screen.
    QWidget* parent = QApplication::activeWindow();
    std::unique_ptr<MessageBox> box(VytvorDialog(text, kind, buttons, parent));
    const int r = box->exec();
    // A box closed by its title bar gives 0 here, so callers must allow for an answer that is none
    // of their buttons.
    return static_cast<DialogButton>(r);
}

}  // namespace morvane::forms
