/*
 * Lets the user choose one of the company folders found in the data folder, or make a new one.
 * fill reads the folder list, spusti puts the chosen name into tab_.Firma and accepts, and
 * novaFirma runs TEdDir and refills the list with the new company selected. tab_.Firma is written
 * only on acceptance, so a cancelled dialog leaves it as it was.
 */
#include "app/forms/startup/TSelDir.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/startup/TEdDir.h"

namespace morvane::forms {

TSelDir::TSelDir(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("SelDir"));
    setWindowTitle(QStringLiteral("Výber firmy"));
    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    LB->setIconSize(QSize(16, 16));
    LB->installEventFilter(this);
    BU = new QPushButton(QStringLiteral("Spusti program"), this);
    BU->setObjectName(QStringLiteral("BU"));
    BU->setDefault(true);
    BI = new QPushButton(QStringLiteral("Nová firma"), this);
    BI->setObjectName(QStringLiteral("BI"));
    BI->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BI);
    buttons->addStretch(1);
    buttons->addWidget(BU);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(LB, 1);
    lay->addLayout(buttons);
    TabInLayoutOrder(this);
    resize(360, 320);

    connect(BU, &QPushButton::clicked, this, &TSelDir::spusti);
    connect(BI, &QPushButton::clicked, this, &TSelDir::novaFirma);
    connect(LB, &QListWidget::itemDoubleClicked, this, &TSelDir::spusti);
    fill(QString());
}

void TSelDir::fill(const QString& select) {
    LB->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString& name : startup::CompanyFolders(tab_.PthData)) {
        // Passing LB as the parent already adds the item to the list.
        auto* item = new QListWidgetItem(icon, name, LB);
        if (name == select) LB->setCurrentItem(item);
    }
    // No name matched, as on the first fill: the first company is chosen so that Enter works at
    // once.
    if (!LB->currentItem() && LB->count() > 0) LB->setCurrentRow(0);
}

void TSelDir::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The zero timer lets this show event finish before the modal TEdDir opens over the dialog;
    // the flag keeps a later show from offering it again.
    if (firstShow_) {
        firstShow_ = false;
        // Nothing to choose yet: go straight to making the first company.
        if (LB->count() == 0) QTimer::singleShot(0, this, &TSelDir::novaFirma);
    }
}

bool TSelDir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Handled here and stopped by returning true; passed on, the key could also reach the
            // default button and run spusti a second time.
            spusti();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSelDir::spusti() {
    QListWidgetItem* item = LB->currentItem();
    // A current item can be unselected, for instance after a click on it with Ctrl held.
    if (!item || !item->isSelected()) {
        utils::SpravaInfo(QStringLiteral("Najskôr vytvorte aspoň jednu firmu !"));
        return;
    }
    tab_.Firma = item->text();
    accept();
}

void TSelDir::novaFirma() {
    TEdDir ed(tab_.PthData, this);
    if (ed.exec() == QDialog::Accepted) fill(ed.name());
}

}  // namespace morvane::forms
