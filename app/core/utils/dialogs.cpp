/*
 * Builds the standard message boxes and routes them to the Dialogs object installed at that
 * moment. The free shortcuts look up CurrentDialogs() on each call; the member helpers choose a
 * kind and a button set, pass them to the virtual show(), and for questions turn the button into a
 * number. DialogsGuard swaps the shared `current` pointer and later puts the earlier one back, so
 * nested guards must end in reverse order of their creation.
 */
#include "app/core/utils/dialogs.h"

#include <QStringList>

namespace morvane::utils {

namespace {
// Leaves out None and DefaultNie, so the flag never appears as a button: Ano | Nie | DefaultNie
// yields a row of two.
constexpr DialogButton kRowOrder[] = {
    DialogButton::Ano,   DialogButton::Nie,     DialogButton::OK,       DialogButton::Zrus,
    DialogButton::Abort, DialogButton::Retry,   DialogButton::Ignore,   DialogButton::All,
    DialogButton::NoToAll, DialogButton::YesToAll, DialogButton::Help, DialogButton::Close,
};

// Built on first use, so a box raised during static initialisation still finds a ready object.
ScriptedDialogs& Fallback() {
    static ScriptedDialogs fallback;
    return fallback;
}
// Not owned: it holds only an address, so an installed object must outlive its guard.
Dialogs* current = nullptr;
}  // namespace

QList<DialogButton> ButtonsInOrder(DialogButtons set) {
    QList<DialogButton> out;
    for (DialogButton b : kRowOrder)
        if (Has(set, b)) out.append(b);
    return out;
}

QString ButtonCaption(DialogButton b) {
    switch (b) {
        case DialogButton::Ano: return QStringLiteral("Áno");
        case DialogButton::Nie: return QStringLiteral("Nie");
        case DialogButton::OK: return QStringLiteral("OK");
        case DialogButton::Zrus: return QStringLiteral("Zruš");
        case DialogButton::Abort: return QStringLiteral("Abort");
        case DialogButton::Retry: return QStringLiteral("Retry");
        case DialogButton::Ignore: return QStringLiteral("Ignore");
        case DialogButton::All: return QStringLiteral("All");
        case DialogButton::NoToAll: return QStringLiteral("NoToAll");
        case DialogButton::YesToAll: return QStringLiteral("YesToAll");
        case DialogButton::Help: return QStringLiteral("Help");
        case DialogButton::Close: return QStringLiteral("Close");
        case DialogButton::None:
        case DialogButton::DefaultNie: break;
    }
    return {};
}

DialogButton DefaultButton(DialogButtons set) {
    // "OK" wins before the flag is looked at, and DefaultNie counts only when "Nie" is in the set
    // too. Ano | Nie (3) gives "Áno"; with the flag added (65539) it gives "Nie".
    if (Has(set, DialogButton::OK)) return DialogButton::OK;
    if (Has(set, DialogButton::DefaultNie) && Has(set, DialogButton::Nie)) return DialogButton::Nie;
    if (Has(set, DialogButton::Ano)) return DialogButton::Ano;
    return DialogButton::None;
}

DialogButton CancelButton(DialogButtons set) {
    if (Has(set, DialogButton::Zrus)) return DialogButton::Zrus;
    if (Has(set, DialogButton::Nie)) return DialogButton::Nie;
    if (Has(set, DialogButton::OK)) return DialogButton::OK;
    return DialogButton::None;
}

void Dialogs::SpravaInfo(const QString& text) {
    show(text, DialogKind::Information, static_cast<DialogButtons>(DialogButton::OK));
}

void Dialogs::SpravaChyba(const QString& text) {
    show(text, DialogKind::Warning, static_cast<DialogButtons>(DialogButton::OK));
}

namespace {
// Callers must compare with 2 and not test for nonzero, because "Nie" is 1. None from a closed box
// falls into the default and gives 0.
int OtazkaResult(DialogButton b) {
    switch (b) {
        case DialogButton::Ano: return 2;
        case DialogButton::Nie: return 1;
        default: return 0;
    }
}
}  // namespace

int Dialogs::SpravaOtazka(const QString& text) {
    return OtazkaResult(show(text, DialogKind::Question, DialogButton::Ano | DialogButton::Nie));
}

int Dialogs::SpravaOtazkaNie(const QString& text) {
    return OtazkaResult(show(text, DialogKind::Question, DialogButton::Ano | DialogButton::Nie | DialogButton::DefaultNie));
}

Dialogs& CurrentDialogs() { return current ? *current : Fallback(); }

void SpravaInfo(const QString& text) { CurrentDialogs().SpravaInfo(text); }
void SpravaChyba(const QString& text) { CurrentDialogs().SpravaChyba(text); }
int SpravaOtazka(const QString& text) { return CurrentDialogs().SpravaOtazka(text); }

DialogButton ScriptedDialogs::show(const QString& text, DialogKind kind, DialogButtons buttons) {
    const QList<DialogButton> row = ButtonsInOrder(buttons);
    DialogButton result = DialogButton::None;
    // Counts the row and not the bits of the set, so flags don't matter here. An empty row takes
    // the same path as one with several buttons.
    if (row.size() == 1) {
        result = row.front();
    } else if (!answers_.isEmpty()) {
        result = answers_.takeFirst();
    } else {
        ++unanswered_;
    }
    shown_.append({text, kind, buttons, result});
    return result;
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& s : shown_) out << s.text;
    return out;
}

// The old pointer is saved in the initialiser list, before the body overwrites it. With guard B
// inside guard A, ending B brings A's object back, and ending A brings back what stood before it.
DialogsGuard::DialogsGuard(Dialogs& d) : previous_(current) { current = &d; }
DialogsGuard::~DialogsGuard() { current = previous_; }

}  // namespace morvane::utils
