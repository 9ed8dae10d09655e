#pragma once
// The pattern the address book and the catalogue share: a grid of groups beside a grid of the
// current group's rows, menus and buttons for both, the keys of each grid, typing to find a
// row, dragging a row onto another group, and the result of a chooser (the row current when
// it closed with OK). The logic lives in app/core/lists; the editors come from the subclass.
#include <QDialog>
#include <QPoint>
#include <functional>

#include "app/core/lists/grouped_list.h"
#include "app/core/lists/incremental_search.h"
#include "app/forms/lists/ListGrid.h"

class QAction;
class QKeyEvent;
class QMenuBar;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

// What the list forms print with; tests replace it. Unset: the program's print flow.
std::function<void(QWidget* parent, int printType)>& ListPrinting();

class GroupedListForm : public QDialog {
    Q_OBJECT
public:
    struct Spec {
        QString objectName, title;
        QString groupsTable, rowsTable;
        QList<ListColumn> groupColumns;
        QList<ListColumn> rowColumns;
        QList<int> rowWidths;
        QString nameField;                 // the field typing searches (the index's name field)
        QString groupMenu, rowMenu;        // with the letter that opens each ("&Skupiny")
        QString newRow;                    // the caption of "new row", without a letter
        QString deleteRowQuestion, deleteGroupRefusal;
        bool pageKeysClearSearch = false;  // page keys, Home and End as well as the arrows
        bool pressRereadsRows = false;     // a mouse press on the row grid re-reads its table
    };

    GroupedListForm(startup::TTab& tab, Spec spec, qint64 startPc, QWidget* parent);
    ~GroupedListForm() override;

    ListGrid* GrS;    // the groups
    ListGrid* Gr;     // the rows of the current group
    QMenu* MSk;
    QMenu* MRow;
    QAction* ANovaSk;
    QAction* AOpravSk;
    QAction* AVymazSk;
    QAction* ALogSk;
    QAction* ANovy;
    QAction* AOprav;
    QAction* AVymaz;
    QAction* ALog;
    QAction* ATlac;

    // The PC of the row chosen with OK; 0 when the form was left otherwise.
    qint64 chosenPc() const { return chosen_; }
    qint64 currentPc() const { return list_.currentRow(); }
    lists::GroupedList& list() { return list_; }
    const QString& searchPrefix() const { return search_.prefix(); }

    void novaSkupina();
    void opravSkupinu();
    void vymazSkupinu();
    void novy();
    void oprav();
    void vymaz();
    void zobrazLog(bool groups);
    virtual void tlac() = 0;
    // OK: the current row is the result.
    void vyber();
    // Shows row `pc` in its group as the current row (false when there is none).
    bool selectPc(qint64 pc);
    // The drop of row `rowPc` onto the group in `groupRow` of the group grid.
    void dropOnGroup(qint64 rowPc, int groupRow);

protected:
    // The editors, on the row or group already in insert or edit mode. true when saved.
    virtual bool editRow() = 0;
    virtual bool editGroup() = 0;
    // The current row changed (a detail panel follows it).
    virtual void rowChanged() {}
    // Keys of the row grid the subclass handles first (true: handled).
    virtual bool rowKey(QKeyEvent*) { return false; }
    // Closing: the remembered current row (AktAdr, AktUsP).
    virtual void closed(qint64 pc) = 0;
    // Whether there is anything to print (the print action is offered only then): by default
    // the current group's rows.
    virtual bool canPrint();

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Re-reads the groups (keeping the current group and row) or the rows.
    void reloadGroups();
    void reloadRows();
    // The panel above the row grid, for the subclass's own widgets.
    QVBoxLayout* rowPanel() { return rowPanel_; }
    QMenuBar* menuBar() { return bar_; }
    startup::TTab& tab() { return tab_; }
    dataset::Table& groups() { return list_.groups(); }
    dataset::Table& rows() { return list_.rows(); }
    lists::IncrementalSearch& incremental() { return search_; }
    const Spec& spec() const { return spec_; }
    void enableActions();

private:
    bool rowGridKey(QKeyEvent* k);
    bool groupGridKey(QKeyEvent* k);
    void groupChosen(int row);
    void rowChosenInGrid(int row);
    QPushButton* button(QAction* action, const QString& caption);

    startup::TTab& tab_;
    Spec spec_;
    lists::GroupedList list_;
    lists::IncrementalSearch search_;
    QMenuBar* bar_;
    QVBoxLayout* rowPanel_;
    QList<QPushButton*> groupButtons_, rowButtons_;
    qint64 chosen_ = 0;
    bool closedOnce_ = false;
    QPoint pressAt_;
    qint64 pressPc_ = 0;
};

}  // namespace morvane::forms
