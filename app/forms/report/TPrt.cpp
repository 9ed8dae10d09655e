/*
 * Lists the report templates and calls the caller's print function with the row of the chosen one.
 * The print button, a double click and Enter lead to printSelected(), which reads the list's
 * current row. The dialog then closes or stays open for another print, as the constructor was
 * told.
 */
#include "app/forms/report/TPrt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

TPrt::TPrt(const std::vector<report::TemplateEntry>& entries, std::function<void(int)> print, bool closeAfterPrint,
           QWidget* parent)
    : QDialog(parent), printFn_(std::move(print)), closeAfterPrint_(closeAfterPrint) {
    setWindowTitle(QStringLiteral("Tlačové zostavy"));
    resize(420, 320);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget;
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const auto& e : entries) {
        // Items are added in the order of `entries`, so a row number is also the entry's index
        // there.
        auto* item = new QListWidgetItem(icon, e.shown, list_);
        item->setToolTip(e.path);
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    print_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Tlač"));
    print_->setDefault(true);
    auto* back = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Návrat"));
    buttons->addWidget(print_);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    TabInLayoutOrder(this);
    connect(print_, &QPushButton::clicked, this, &TPrt::printSelected);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { printSelected(); });
}

void TPrt::printSelected() {
    const int row = list_->currentRow();
    // currentRow() is -1 when the list is empty, so printFn_ is not called without an entry.
    if (row < 0) return;
    printFn_(row);
    if (closeAfterPrint_) accept();
}

void TPrt::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        printSelected();
        // Passed on as well, Enter would make QDialog press the default button and print a second
        // time.
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace morvane::forms
