#pragma once
// The company's small registers share one list form: the own bank accounts (TUct), the
// document specifications (TSpc) and the user texts (TUsT). A menu and buttons for new, edit,
// delete and the edit log, the keys of the grid, and as a chooser the row current when it
// closed with OK.
#include <QDialog>

#include "app/core/lists/register_lists.h"
#include "app/forms/lists/ListGrid.h"

class QAction;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class RegisterListForm : public QDialog {
    Q_OBJECT
public:
    // `startPc`: the row to start on (0: the current one).
    RegisterListForm(startup::TTab& tab, lists::Register kind, qint64 startPc, QWidget* parent);

    ListGrid* Gr;
    QAction* ANovy;
    QAction* AOprav;
    QAction* AVymaz;
    QAction* ALog;

    qint64 chosenPc() const { return chosen_; }
    void novy();
    void oprav();
    void vymaz();
    void zobrazLog();
    void vyber();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool editRow();
    void reload();
    dataset::Table& table();

    startup::TTab& tab_;
    const lists::RegisterList& def_;
    qint64 chosen_ = 0;
};

class TUct : public RegisterListForm {
    Q_OBJECT
public:
    explicit TUct(startup::TTab& tab, qint64 startPc = 0, QWidget* parent = nullptr)
        : RegisterListForm(tab, lists::Register::Accounts, startPc, parent) {}
};

class TSpc : public RegisterListForm {
    Q_OBJECT
public:
    explicit TSpc(startup::TTab& tab, qint64 startPc = 0, QWidget* parent = nullptr)
        : RegisterListForm(tab, lists::Register::Specifications, startPc, parent) {}
};

class TUsT : public RegisterListForm {
    Q_OBJECT
public:
    explicit TUsT(startup::TTab& tab, qint64 startPc = 0, QWidget* parent = nullptr)
        : RegisterListForm(tab, lists::Register::UserTexts, startPc, parent) {}
};

}  // namespace morvane::forms
