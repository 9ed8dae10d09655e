#include "app/forms/users/TLogn.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"

namespace morvane::forms {

TLogn::TLogn(startup::TTab& tab, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Logn"));
    setWindowTitle(QStringLiteral("Prehľad editácií a interných poznámok"));
    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    Gr->setColumnCount(4);
    Gr->setHorizontalHeaderLabels({QStringLiteral("Dátum"), QStringLiteral("Čas"), QStringLiteral("Užívateľ"),
                                   QStringLiteral("Poznámka")});
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->verticalHeader()->hide();
    Gr->horizontalHeader()->setStretchLastSection(true);

    dataset::Table& lgn = tab.table(QStringLiteral("Lgn"));
    const qint64 keep = lgn.bookmark();
    for (lgn.first(); !lgn.eof(); lgn.next()) {
        const int row = Gr->rowCount();
        Gr->insertRow(row);
        const QString cells[] = {lgn.asString(QStringLiteral("xDatum")), lgn.asString(QStringLiteral("xCas")),
                                 lgn.asString(QStringLiteral("xKto")), lgn.asString(QStringLiteral("xPozn"))};
        for (int c = 0; c < 4; ++c) Gr->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (keep != 0) lgn.gotoBookmark(keep);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Gr);
    resize(640, 360);
}

void TLogn::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const QList<int> w = database::StlpceSirky(Gr->viewport()->width(), Gr->rowCount(), {15, 15, 35});
    for (int c = 0; c < w.size() && c < Gr->columnCount(); ++c) Gr->setColumnWidth(c, w[c]);
}

void ShowLgn(startup::TTab& tab, const QString& tableName, QWidget* parent) {
    if (!tab.LimitLgn(tableName)) return;
    TLogn form(tab, parent);
    form.exec();
}

}  // namespace morvane::forms
