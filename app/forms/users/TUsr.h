#pragma once
// "Užívatelia": the company's users, their editor and their passwords.
#include <QDialog>

class QAction;
class QTableWidget;
class QMenuBar;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TUsr : public QDialog {
    Q_OBJECT
public:
    explicit TUsr(startup::TTab& tab, QWidget* parent = nullptr);

    QTableWidget* Gr;
    QAction* ANovy;      // "Nový"
    QAction* AOprav;     // "Oprav"
    QAction* AZmena;     // "Zmena" (password)
    QAction* AZrusenie;  // "Zrušenie" (password)

    void novy();
    void oprav();
    void zmenaHesla();
    void zrusenieHesla();
    // Re-reads the rows and selects the user `pc` (or the first row).
    void reload(qint64 pc);
    qint64 currentPc() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Column widths follow the grid's own size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Insert or keypad + makes a new user, keypad * edits the current one; true when handled.
    bool listKey(const QKeyEvent* e);
    void syncCursor();      // moves the Usr cursor to the selected row and sets the actions
    startup::TTab& tab_;
};

}  // namespace morvane::forms
