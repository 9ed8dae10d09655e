/*
 * Fits the shared grouped list form to the catalogue. CatalogueSpec() gives it the tables,
 * columns, menu names and messages, and the overrides supply the item and group editors, printing
 * and what is kept on closing. Printing and the price change work on the same list the form shows,
 * so both end by showing the current group and rereading its rows.
 */
#include "app/forms/lists/TUsP.h"

#include <QAction>
#include <QMenu>

#include "app/core/amounts/money.h"
#include "app/core/catalogue/catalogue.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/TEdUsP.h"
#include "app/forms/lists/TPrec.h"
#include "app/forms/report/printing_ui.h"

namespace morvane::forms {

namespace {

constexpr int kPrintType = 400;

GroupedListForm::Spec CatalogueSpec(startup::TTab& tab) {
    GroupedListForm::Spec s;
    s.objectName = QStringLiteral("UsP");
    s.title = QStringLiteral("Sortiment");
    s.groupsTable = QStringLiteral("UsS");
    s.rowsTable = QStringLiteral("UsP");
    s.groupColumns = {{QStringLiteral("Popis"), QStringLiteral("Skupina")}};
    // Prices show at the unit-price precision of the settings.
    const int decimals = tab.DecimalsJC;
    // The precision is captured by value because the column outlives this function; it stays as it
    // was when the form was made. A null price shows as blank, not as zero.
    ListColumn cena{QStringLiteral("Cena"), QStringLiteral("Cena"), true, [decimals](const dataset::Table& t) {
                        return t.isNull(QStringLiteral("Cena"))
                                   ? QString()
                                   : amounts::FormatMoney(amounts::Money::FromRaw(t.asInt(QStringLiteral("Cena"))), decimals,
                                                          amounts::NumberFormat::System());
                    }};
    s.rowColumns = {{QStringLiteral("Popis"), QStringLiteral("Názov")}, cena, {QStringLiteral("MJ"), QStringLiteral("MJ")}};
    s.rowWidths = {70, 20};
    s.nameField = QStringLiteral("Popis");
    s.groupMenu = QStringLiteral("&Skupina");
    s.rowMenu = QStringLiteral("&Položka");
    s.newRow = QStringLiteral("Nová");
    s.deleteRowQuestion = catalogue::kDeleteItemQuestion;
    s.deleteGroupRefusal = catalogue::kDeleteGroupRefusal;
    s.pressRereadsRows = true;
    return s;
}

}  // namespace

// The spec is needed before the base exists, so it comes from a free function that takes nothing
// but tab.
TUsP::TUsP(startup::TTab& tab, qint64 startPc, QWidget* parent) : GroupedListForm(tab, CatalogueSpec(tab), startPc, parent) {
    MRow->addSeparator();
    APrec = MRow->addAction(QStringLiteral("&Precenenie položiek ..."), this, &TUsP::precenenie);
    enableActions();   // the base enabled them before this form's own rule was in place
}

// While the base constructor runs, a virtual call does not reach this override, which is why the
// constructor enables the actions again.
bool TUsP::canPrint() { return !groups().isEmpty(); }

// The current group and item are noted before the tables move and are linked again after printing,
// so the user returns to the same place.
void TUsP::tlac() {
    if (groups().isEmpty()) return;
    const qint64 group = list().currentGroup();
    const qint64 item = currentPc();
    // The catalogue prints from its first group and first item on.
    groups().first();
    // Tested only after the move to the first group, which may have no items even when the group
    // just left had some.
    if (!rows().isEmpty()) rows().first();
    if (ListPrinting()) ListPrinting()(this, kPrintType);
    else PrintCatalogue(this);
    list().linkOn(group, item);
    GrS->showCurrent();
    reloadRows();
}

// The rows are reread whatever exec() returned, since a failed change also closes the dialog.
void TUsP::precenenie() {
    TPrec form(tab(), list(), this);
    form.exec();
    GrS->showCurrent();
    reloadRows();
}

// The row must already be in edit or insert. On false, the editor has itself called for the
// editing to be cancelled.
bool TUsP::editRow() {
    TEdUsP ed(tab(), this);
    return ed.exec() == QDialog::Accepted;
}

bool TUsP::editGroup() {
    TEdUsS ed(tab(), this);
    return ed.exec() == QDialog::Accepted;
}

void TUsP::closed(qint64 pc) { tab().AktUsP = static_cast<int>(pc); }

}  // namespace morvane::forms
