#pragma once
// The one seam every message box of the program goes through. The program installs the widget
// implementation (app/forms/dialogs); tests install ScriptedDialogs and answer the boxes
// themselves, so no test ever waits on a real window.
#include <QList>
#include <QString>
#include <cstdint>

namespace morvane::utils {

// What the icon of a box says.
enum class DialogKind { Warning = 0, Error = 1, Information = 2, Question = 3, None = 4 };

// The buttons a box may carry, in the order they stand in its row. The value of the button the
// user chose is the box's result; None means the box was closed without a button (title bar).
enum class DialogButton : uint32_t {
    None = 0,
    Ano = 1u << 0,       // "Áno"
    Nie = 1u << 1,       // "Nie"
    OK = 1u << 2,        // "OK"
    Zrus = 1u << 3,      // "Zruš"
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
    // Not a button: in a set with "Nie" it makes "Nie" the default (Enter), for questions whose
    // careless "Áno" would do something that cannot be taken back.
    DefaultNie = 1u << 16,
};
using DialogButtons = uint32_t;  // OR of DialogButton values
constexpr DialogButtons operator|(DialogButton a, DialogButton b) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}
constexpr DialogButtons operator|(DialogButtons a, DialogButton b) { return a | static_cast<uint32_t>(b); }
constexpr bool Has(DialogButtons set, DialogButton b) { return (set & static_cast<uint32_t>(b)) != 0; }

// Buttons of a set in row order, their captions, and the default and cancel (Escape) buttons.
QList<DialogButton> ButtonsInOrder(DialogButtons set);
QString ButtonCaption(DialogButton b);
DialogButton DefaultButton(DialogButtons set);  // "OK" when present, else "Áno" (or "Nie" with DefaultNie)
DialogButton CancelButton(DialogButtons set);   // "Zruš", else "Nie", else "OK"

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal box with `text`, the icon of `kind` and `buttons`; returns the chosen button
    // or DialogButton::None when the box was closed otherwise.
    virtual DialogButton show(const QString& text, DialogKind kind, DialogButtons buttons) = 0;

    // Information box with "OK".
    void SpravaInfo(const QString& text);
    // Warning box (exclamation icon) with "OK".
    void SpravaChyba(const QString& text);
    // Question with "Áno" and "Nie": 2 = Áno, 1 = Nie, 0 = closed otherwise.
    int SpravaOtazka(const QString& text);
    // The same question with "Nie" as the default answer.
    int SpravaOtazkaNie(const QString& text);
};

// The seam the program's code reaches through. Never null: before anything is installed a
// ScriptedDialogs-like fallback that answers nothing (every box counts as closed) is used.
Dialogs& CurrentDialogs();

// Shortcuts through CurrentDialogs().
void SpravaInfo(const QString& text);
void SpravaChyba(const QString& text);
int SpravaOtazka(const QString& text);

// Test seam: records every box and answers from a queue.
// Boxes with a single button get that button without consuming an answer; a box with more
// buttons takes the next queued answer, or counts as closed (None) and is recorded as
// unanswered when the queue is empty.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        DialogKind kind;
        DialogButtons buttons;
        DialogButton result;
    };

    ScriptedDialogs() = default;
    DialogButton show(const QString& text, DialogKind kind, DialogButtons buttons) override;

    void answer(DialogButton b) { answers_.append(b); }
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    int unanswered() const { return unanswered_; }
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear() { shown_.clear(); answers_.clear(); unanswered_ = 0; }

private:
    QList<DialogButton> answers_;
    QList<Shown> shown_;
    int unanswered_ = 0;
};

// Installs a seam for the life of the guard and restores the previous one afterwards.
class DialogsGuard {
public:
    explicit DialogsGuard(Dialogs& d);
    ~DialogsGuard();
    DialogsGuard(const DialogsGuard&) = delete;
    DialogsGuard& operator=(const DialogsGuard&) = delete;

private:
    Dialogs* previous_;
};

}  // namespace morvane::utils
