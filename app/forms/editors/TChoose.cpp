/*
 * Shows the rows of a table in a read-only grid and lets the user pick one. The constructor copies
 * the rows into the grid and their PC values into pcs_, so the table's cursor is free again before
 * the dialog opens. Accepting moves that cursor to the chosen row and keeps its PC; cancelling
 * leaves the cursor where it was. The table is held by reference and must outlive the dialog.
 */
#include "app/forms/editors/TChoose.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/amounts/money.h"
#include "app/core/dataset/table.h"

namespace morvane::forms {

TChoose::TChoose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc, QWidget* parent)
    : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("Choose") + table.name());
    setWindowTitle(title);
    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    Gr->setColumnCount(static_cast<int>(columns.size()));
    QStringList heads;
    for (const auto& c : columns) heads << c.caption;
    Gr->setHorizontalHeaderLabels(heads);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->verticalHeader()->hide();
    Gr->horizontalHeader()->setStretchLastSection(true);
    // Filling the grid runs the table's cursor to the end, so its place is kept and restored after
    // the loop.
    const qint64 keep = table.bookmark();
    for (table.first(); !table.eof(); table.next()) {
        const int r = Gr->rowCount();
        Gr->insertRow(r);
        for (int c = 0; c < columns.size(); ++c) {
            // Currency fields are read as raw integers and formatted with two decimals; other
            // fields, and names the table does not know, go through asString().
            const auto* f = table.def().field(columns[c].field);
            const QString text = f && f->type == dataset::FieldType::Currency
                                     ? amounts::FormatMoney(amounts::Money::FromRaw(table.asInt(columns[c].field)), 2,
                                                            amounts::NumberFormat::System())
                                     : table.asString(columns[c].field);
            Gr->setItem(r, c, new QTableWidgetItem(text));
        }
        // pcs_[r] belongs to grid row r, so the grid must not be sorted or filtered without
        // reordering this list.
        pcs_ << table.asInt(QStringLiteral("PC"));
    }
    table.gotoBookmark(keep);
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setDefault(true);
    BZrus = new QPushButton(QStringLiteral("Zruš"), this);
    BZrus->setObjectName(QStringLiteral("BZrus"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BZrus);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Gr, 1);
    lay->addLayout(buttons);
    resize(560, 420);
    // Starts on the row of startPc, or on the first row if that PC is 0 or not in the list.
    if (!selectPc(startPc) && Gr->rowCount() > 0) Gr->selectRow(0);
    connect(BOK, &QPushButton::clicked, this, &TChoose::ok);
    connect(BZrus, &QPushButton::clicked, this, &TChoose::reject);
    connect(Gr, &QTableWidget::cellDoubleClicked, this, [this] { ok(); });
}

bool TChoose::selectPc(qint64 pc) {
    const int r = static_cast<int>(pcs_.indexOf(pc));
    // A PC of 0 stands for no choice, even if a row should hold it.
    if (pc == 0 || r < 0) return false;
    Gr->selectRow(r);
    return true;
}

void TChoose::ok() {
    const int r = Gr->currentRow();
    if (r < 0 || r >= pcs_.size()) return;   // an empty list offers nothing to take
    chosen_ = pcs_[r];
    // The caller finds the table standing on the chosen record when the dialog returns.
    table_.locate({QStringLiteral("PC")}, {chosen_});
    accept();
}

// Returns the chosen PC, or 0 when cancelled, which is why 0 cannot serve as a real PC here.
qint64 TChoose::Choose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc, QWidget* parent) {
    TChoose dlg(table, title, std::move(columns), startPc, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.chosenPc() : 0;
}

}  // namespace morvane::forms
