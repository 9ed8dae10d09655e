#include "app/forms/editors/TChoose.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/amounts/money.h"
#include "app/core/dataset/table.h"
#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

namespace {
constexpr int kLastColumnWidth = 200;   // room left for the last column (addresses, units, prices)
}  // namespace

TChoose::TChoose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc, QWidget* parent)
    : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("Choose") + table.name());
    setWindowTitle(title);
    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setColumnCount(static_cast<int>(columns.size()));
    QStringList heads;
    for (const auto& c : columns) heads << c.caption;
    Gr->setHorizontalHeaderLabels(heads);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->verticalHeader()->hide();
    Gr->setWordWrap(false);
    Gr->horizontalHeader()->setHighlightSections(false);
    Gr->horizontalHeader()->setStretchLastSection(true);
    const qint64 keep = table.bookmark();
    for (table.first(); !table.eof(); table.next()) {
        const int r = Gr->rowCount();
        Gr->insertRow(r);
        for (int c = 0; c < columns.size(); ++c) {
            const auto* f = table.def().field(columns[c].field);
            const QString text = f && f->type == dataset::FieldType::Currency
                                     ? amounts::FormatMoney(amounts::Money::FromRaw(table.asInt(columns[c].field)), 2,
                                                            amounts::NumberFormat::System())
                                     : table.asString(columns[c].field);
            Gr->setItem(r, c, new QTableWidgetItem(text));
        }
        pcs_ << table.asInt(QStringLiteral("PC"));
    }
    table.gotoBookmark(keep);
    // Names are read whole: every column but the last takes the width of its longest text, and
    // the list is as wide as its columns need, up to most of the screen.
    Gr->resizeColumnsToContents();
    int wanted = 2 * Gr->frameWidth() + Gr->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + kLastColumnWidth;
    for (int c = 0; c + 1 < Gr->columnCount(); ++c) wanted += Gr->columnWidth(c);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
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
    TabInLayoutOrder(this);
    resize(std::clamp(wanted + 24, 560, std::max(560, most)), 420);
    if (!selectPc(startPc) && Gr->rowCount() > 0) Gr->selectRow(0);
    connect(BOK, &QPushButton::clicked, this, &TChoose::ok);
    connect(BZrus, &QPushButton::clicked, this, &TChoose::reject);
    connect(Gr, &QTableWidget::cellDoubleClicked, this, [this] { ok(); });
}

bool TChoose::selectPc(qint64 pc) {
    const int r = static_cast<int>(pcs_.indexOf(pc));
    if (pc == 0 || r < 0) return false;
    Gr->selectRow(r);
    return true;
}

void TChoose::ok() {
    const int r = Gr->currentRow();
    if (r < 0 || r >= pcs_.size()) return;   // an empty list offers nothing to take
    chosen_ = pcs_[r];
    table_.locate({QStringLiteral("PC")}, {chosen_});
    accept();
}

qint64 TChoose::Choose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc, QWidget* parent) {
    TChoose dlg(table, title, std::move(columns), startPc, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.chosenPc() : 0;
}

qint64 ChooseCustomer(dataset::Table& adr, qint64 startPc, QWidget* parent) {
    return TChoose::Choose(adr, QStringLiteral("Adresár"),
                           {{QStringLiteral("xNazov"), QStringLiteral("Názov")}, {QStringLiteral("xAdresa"), QStringLiteral("Adresa")}},
                           startPc, parent);
}

qint64 ChooseAccount(dataset::Table& uct, qint64 startPc, QWidget* parent) {
    return TChoose::Choose(uct, QStringLiteral("Bankové účty"),
                           {{QStringLiteral("Banka"), QStringLiteral("Banka")}, {QStringLiteral("Ucet"), QStringLiteral("Účet")}},
                           startPc, parent);
}

qint64 ChooseSpecification(dataset::Table& spc, qint64 startPc, QWidget* parent) {
    return TChoose::Choose(spc, QStringLiteral("Špecifikácie"), {{QStringLiteral("Popis"), QStringLiteral("Popis")}}, startPc, parent);
}

qint64 ChooseCatalogueItem(dataset::Table& usp, qint64 startPc, QWidget* parent) {
    return TChoose::Choose(usp, QStringLiteral("Sortiment"),
                           {{QStringLiteral("Popis"), QStringLiteral("Popis")}, {QStringLiteral("MJ"), QStringLiteral("MJ")},
                            {QStringLiteral("Cena"), QStringLiteral("Cena")}},
                           startPc, parent);
}

qint64 ChooseUserText(dataset::Table& ust, QWidget* parent) {
    return TChoose::Choose(ust, QStringLiteral("Užívateľské texty"), {{QStringLiteral("Popis"), QStringLiteral("Popis")}}, 0, parent);
}

}  // namespace morvane::forms
