#include "app/forms/dialogs/TxBut.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace morvane::forms {

TxBut::TxBut(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("xBut"));
    EInt = new QLineEdit(this);
    EInt->setObjectName(QStringLiteral("EInt"));
    EInt->setToolTip(QStringLiteral("Užívateľská poznámka o editácii aktuálneho záznamu"));
    BUloz = new QPushButton(QStringLiteral("Ulož"), this);
    BUloz->setObjectName(QStringLiteral("BUloz"));
    BUloz->setDefault(true);
    BNavrat = new QPushButton(QStringLiteral("Návrat"), this);
    BNavrat->setObjectName(QStringLiteral("BNavrat"));
    // Enter on a focused "Návrat" goes back (it is the default while it has the focus); Enter
    // anywhere else saves.
    BNavrat->setAutoDefault(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(EInt, 1);
    row->addWidget(BUloz);
    row->addWidget(BNavrat);
}

QString TxBut::note() const { return EInt->isHidden() ? QString() : EInt->text(); }

void TxBut::setNoteVisible(bool visible) {
    EInt->setVisible(visible);
    // Without the note the buttons keep their size at the right edge.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (!visible && row->indexOf(EInt) == 0) row->insertStretch(1, 1);
}

}  // namespace morvane::forms
