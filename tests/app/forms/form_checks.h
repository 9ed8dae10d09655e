#pragma once
// What a person looking at a form would see wrong, measured: texts cut off (a label, button,
// box title, list entry, column header, read-only field or window title wider than the room it
// has), a text left mid-line or a line left empty by an empty value beside it, a long
// field shown from its end, a disabled control drawn in the colours of an enabled one, a Tab
// chain that jumps back up the form, and a control Tab cannot get past. Each check returns one
// line per fault found.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <cstdlib>

namespace formstest {

// Room a window manager takes from a title bar beside the title: icon and three buttons.
constexpr int kTitleBarReserve = 120;
// Grey levels (0-255) between an enabled and a disabled control's text, at least.
constexpr int kDisabledDistance = 48;

inline QString Describe(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return w->window()->objectName() + "/" + name;
}

inline bool Shown(const QWidget* w) { return w->isVisibleTo(w->window()) && w->width() > 0; }

inline int TextWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

inline QString Plain(QString text) {
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    // "&&" shows one ampersand, a single one marks the shortcut letter.
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// Texts wider than the widget that shows them.
inline QStringList CutTexts(QWidget* window) {
    QStringList faults;
    const auto fault = [&](const QWidget* w, const QString& text, int need, int room) {
        faults << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(Describe(w), text).arg(need).arg(room);
    };
    // The window title beside the title bar's own buttons.
    const int titleNeed = QFontMetrics(QApplication::font()).horizontalAdvance(window->windowTitle()) + kTitleBarReserve;
    if (!window->windowTitle().isEmpty() && titleNeed > window->width())
        fault(window, window->windowTitle(), titleNeed, window->width());

    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w) || w->window() != window) continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
            int room = l->contentsRect().width() - 2 * l->margin();
            if (l->indent() > 0) room -= l->indent();
            else if (l->indent() < 0 && l->frameWidth() > 0) room -= fm.horizontalAdvance('x') / 2;
            const QString text = l->textFormat() == Qt::PlainText ? l->text() : Plain(l->text());
            if (TextWidth(fm, text) > room) fault(l, text, TextWidth(fm, text), room);
        } else if (auto* c = qobject_cast<QCheckBox*>(w); c || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            const bool radio = !c;
            const int indicator = b->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, b);
            const int spacing = b->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            const QString text = Plain(b->text());
            if (indicator + spacing + TextWidth(fm, text) > b->width()) fault(b, text, indicator + spacing + TextWidth(fm, text), b->width());
        } else if (auto* p = qobject_cast<QPushButton*>(w)) {
            if (p->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(p);
            opt.text = p->text();
            const int room = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p).width();
            const QString text = Plain(p->text());
            const int icon = p->icon().isNull() ? 0 : p->iconSize().width() + 4;
            if (TextWidth(fm, text) + icon > room) fault(p, text, TextWidth(fm, text) + icon, room);
        } else if (auto* t = qobject_cast<QToolButton*>(w)) {
            if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
            const QString text = Plain(t->text());
            if (TextWidth(fm, text) + 4 > t->width()) fault(t, text, TextWidth(fm, text) + 4, t->width());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString text = Plain(g->title());
            if (TextWidth(fm, text) + 8 > g->width()) fault(g, text, TextWidth(fm, text) + 8, g->width());
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            if (cb->currentText().isEmpty()) continue;
            QStyleOptionComboBox opt;
            opt.initFrom(cb);
            opt.editable = cb->isEditable();
            const int room = cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb).width();
            if (fm.horizontalAdvance(cb->currentText()) > room) fault(cb, cb->currentText(), fm.horizontalAdvance(cb->currentText()), room);
        } else if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) {
            // A read-only field shows a value chosen elsewhere (a customer, an account): the
            // user cannot type it shorter, so the whole of it must be seen.
            if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) continue;
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
            const QMargins m = e->textMargins();
            // Two pixels each side are the field's own margin round its text.
            const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4;
            if (fm.horizontalAdvance(e->text()) > room) fault(e, e->text(), fm.horizontalAdvance(e->text()), room);
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model()) continue;
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            // A header that marks the current row's sections draws them bold.
            QFont font = h->font();
            if (h->highlightSections()) font.setBold(true);
            const QFontMetrics hfm(font);
            for (int s = 0; s < h->count(); ++s) {
                if (h->isSectionHidden(s)) continue;
                const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
                if (text.isEmpty()) continue;
                if (hfm.horizontalAdvance(text) + margin > h->sectionSize(s))
                    fault(h, text, hfm.horizontalAdvance(text) + margin, h->sectionSize(s));
            }
        }
        // Cells of a list's columns but the last (which takes the rest of the width).
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            const int margin = 2 * t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 2;
            for (int col = 0; col + 1 < t->columnCount(); ++col) {
                if (t->isColumnHidden(col)) continue;
                for (int row = 0; row < std::min(t->rowCount(), 50); ++row) {
                    const QTableWidgetItem* item = t->item(row, col);
                    if (!item || item->text().isEmpty()) continue;
                    const int need = QFontMetrics(item->font()).horizontalAdvance(item->text()) + margin;
                    if (need > t->columnWidth(col)) fault(t, item->text(), need, t->columnWidth(col));
                }
            }
        }
    }
    return faults;
}

// The gaps an empty value leaves among texts set side by side or one under another: a text
// standing mid-line after an empty place (its line starts further left), and an empty line
// between lines of text. Texts count as neighbours when they are labels of one parent.
inline QStringList Gaps(QWidget* window) {
    QStringList faults;
    const auto sameLine = [](const QWidget* a, const QWidget* b) {
        return a->y() < b->y() + b->height() && b->y() < a->y() + a->height();
    };
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents.prepend(window);
    for (QWidget* parent : parents) {
        if (parent != window && (!Shown(parent) || parent->window() != window)) continue;
        QList<QLabel*> empty, full;
        QList<QWidget*> others;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!Shown(w) || w->isWindow()) continue;
            auto* l = qobject_cast<QLabel*>(w);
            if (l && l->pixmap().isNull() && !l->movie()) (l->text().isEmpty() ? empty : full) << l;
            else others << w;
        }
        for (QLabel* e : empty) {
            for (QLabel* f : full)
                if (sameLine(e, f) && f->x() > e->x())
                    faults << QStringLiteral("%1: \"%2\" stands after an empty place").arg(Describe(f), Plain(f->text()));
            // A line only when the empty label takes a line's height.
            if (e->height() < QFontMetrics(e->font()).height() / 2) continue;
            bool lineHasText = false, above = false, below = false;
            for (QLabel* f : full) {
                lineHasText |= sameLine(e, f);
                above |= f->y() + f->height() <= e->y();
                below |= f->y() >= e->y() + e->height();
            }
            for (QWidget* o : others) lineHasText |= sameLine(e, o);
            if (!lineHasText && above && below) faults << QStringLiteral("%1: an empty line between texts").arg(Describe(e));
        }
    }
    return faults;
}

// Long texts of line edits shown from their end (the start, the part that tells which one it
// is, scrolled away) while the field does not have the focus.
inline QStringList FieldsShownFromTheEnd(QWidget* window) {
    QStringList faults;
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        // While the user types in a field it shows where he types; a read-only one never.
        if (!Shown(e) || (e->hasFocus() && !e->isReadOnly()) || e->window() != window) continue;
        if (qobject_cast<QComboBox*>(e->parentWidget()) || e->parentWidget()->inherits("QAbstractSpinBox")) continue;
        const QFontMetrics fm(e->font());
        const int start = e->hasSelectedText() ? std::min(e->cursorPosition(), e->selectionStart()) : e->cursorPosition();
        if (fm.horizontalAdvance(e->text()) > e->width() - 8 && (start != 0 || e->cursorPosition() != 0))
            faults << QStringLiteral("%1: \"%2\" shown from its end").arg(Describe(e), e->text());
    }
    return faults;
}

inline bool FarApart(const QColor& a, const QColor& b) { return std::abs(qGray(a.rgb()) - qGray(b.rgb())) >= kDisabledDistance; }

// Disabled controls (and the menus of a window with disabled entries) whose text colour is not
// told apart from an enabled one's.
inline QStringList DisabledLikeEnabled(QWidget* window) {
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w) || w->isEnabled() || w->window() != window) continue;
        if (w->parentWidget() && !w->parentWidget()->isEnabled()) continue;   // the disabled parent counts
        const QPalette p = w->palette();
        const auto role = w->foregroundRole();
        if (!FarApart(p.color(QPalette::Active, role), p.color(QPalette::Disabled, role)))
            faults << QStringLiteral("%1: disabled text %2 like enabled %3")
                          .arg(Describe(w), p.color(QPalette::Disabled, role).name(), p.color(QPalette::Active, role).name());
    }
    if (auto* bar = window->findChild<QMenuBar*>()) {
        for (QMenu* m : bar->findChildren<QMenu*>()) {
            bool anyDisabled = false;
            for (QAction* a : m->actions()) anyDisabled |= !a->isEnabled() && !a->isSeparator();
            if (!anyDisabled) continue;
            const QPalette p = m->palette();
            for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
                if (!FarApart(p.color(QPalette::Active, role), p.color(QPalette::Disabled, role)))
                    faults << QStringLiteral("menu %1: disabled entries like enabled ones").arg(m->title());
        }
    }
    return faults;
}

// Whether Tab stops at a widget: Qt passes over the unchecked buttons of an exclusive group
// (the arrow keys move within it).
inline bool TabStopsAt(const QWidget* w) {
    if (auto* r = qobject_cast<const QRadioButton*>(w); r && !r->isChecked())
        return r->group() ? !r->group()->exclusive() : !r->autoExclusive();
    return true;
}

// Menus and menu entries that cannot be reached from the keyboard: without a letter of their
// own (this desktop style does not walk a menu bar on Alt alone), or sharing one.
inline QStringList MenusWithoutLetters(QWidget* window) {
    const auto letter = [](const QString& text) {
        const int at = static_cast<int>(text.indexOf('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QStringList faults;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        QSet<QChar> menus;
        for (QAction* m : bar->actions()) {
            const QChar l = letter(m->text());
            if (l.isNull() || menus.contains(l)) faults << QStringLiteral("menu \"%1\" has no letter of its own").arg(m->text());
            menus.insert(l);
            if (!m->menu()) continue;
            QSet<QChar> entries;
            for (QAction* a : m->menu()->actions()) {
                if (a->isSeparator()) continue;
                const QChar e = letter(a->text());
                if (e.isNull() || entries.contains(e))
                    faults << QStringLiteral("entry \"%1\" of \"%2\" has no letter of its own").arg(a->text(), m->text());
                entries.insert(e);
            }
        }
    }
    return faults;
}

// Places in the Tab chain where it jumps back up the form, or left along a row.
inline QStringList TabOutOfOrder(QWidget* window) {
    QList<QWidget*> chain;
    QWidget* start = window->nextInFocusChain();
    QWidget* w = start;
    for (int guard = 0; guard < 1000; ++guard) {
        if (w->window() == window && Shown(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            TabStopsAt(w) && !chain.contains(w))
            chain << w;
        w = w->nextInFocusChain();
        if (w == start) break;
    }
    QStringList faults;
    for (int i = 1; i < chain.size(); ++i) {
        const QRect a(chain[i - 1]->mapTo(window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(window, QPoint(0, 0)), chain[i]->size());
        // Same row: the two overlap in height; then Tab goes right. Otherwise it goes down.
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        const bool inOrder = sameRow ? b.left() > a.left() || b.top() > a.top() : b.top() > a.top();
        if (!inOrder) faults << QStringLiteral("Tab from %1 goes back to %2").arg(Describe(chain[i - 1]), Describe(chain[i]));
    }
    return faults;
}

// Presses Tab (and then Shift+Tab) through the window as a user does and reports where the
// keyboard is held: a control that keeps the focus for more presses than its parts need (a
// date's three fields, a list's cells), or a control of the chain that Tab never reaches.
// Keys go to the window's focus widget, whether or not the desktop made the window active.
inline QStringList TabTraps(QWidget* window) {
    QList<QWidget*> chain;
    QWidget* start = window->nextInFocusChain();
    for (QWidget* w = start;;) {
        if (w->window() == window && Shown(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && TabStopsAt(w) && !chain.contains(w))
            chain << w;
        w = w->nextInFocusChain();
        if (w == start || chain.size() > 500) break;
    }
    if (chain.size() < 2) return {};
    // The control a focused part belongs to (a spin box's or combo box's own line edit).
    const auto owner = [&](QWidget* f) {
        for (QWidget* c : chain)
            if (c == f || c->isAncestorOf(f)) return c;
        return f;
    };
    // How many presses a control may keep the focus for: its cells or fields.
    const auto allowance = [](QWidget* w) {
        if (auto* t = qobject_cast<QTableWidget*>(w)) return t->tabKeyNavigation() ? t->rowCount() * t->columnCount() + 1 : 1;
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            return v->tabKeyNavigation() ? v->model()->rowCount() * v->model()->columnCount() + 1 : 1;
        if (w->inherits("QDateTimeEdit")) return 3;
        return 1;
    };
    QStringList faults;
    for (const bool forward : {true, false}) {
        chain.first()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        QWidget* held = nullptr;
        int presses = 0;
        for (int i = 0; i < 40 * static_cast<int>(chain.size()) + 200; ++i) {
            QWidget* f = window->focusWidget();
            if (!f) break;
            QWidget* c = owner(f);
            reached.insert(c);
            presses = c == held ? presses + 1 : 1;
            held = c;
            if (presses > allowance(c)) {
                faults << QStringLiteral("%1 keeps the focus (%2)").arg(Describe(c), forward ? "Tab" : "Shift+Tab");
                break;
            }
            if (reached.size() == chain.size() && c == chain.first() && i > 0) break;
            QTest::keyClick(f, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        }
        for (QWidget* c : chain)
            if (!reached.contains(c)) faults << QStringLiteral("%1 not reached by %2").arg(Describe(c), forward ? "Tab" : "Shift+Tab");
    }
    return faults;
}

}  // namespace formstest
