/*
 * Asks what to print and how: printer, pages, copies and collation. A printer chosen in the list
 * is set on the caller's QPrinter at once, and the page setup dialog works on that same object.
 * The other choices stay in the widgets until options() gathers them, so it must be called while
 * the dialog object still exists. Cancelling puts back the printer name remembered at the start.
 * The typed page list is not checked here, only handed on as text.
 */
#include "app/forms/report/TPrnDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

namespace {

// The two collation pictures: sheets 1-2-3 1-2-3 (collated) or 1-1 2-2 3-3.
QPixmap CollationPicture(bool collated) {
    QPixmap pm(96, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int order[2][6] = {{1, 2, 3, 1, 2, 3}, {1, 1, 2, 2, 3, 3}};
    for (int set = 0; set < 2; ++set)
        for (int k = 0; k < 3; ++k) {
            // The two pictures differ only in this order. The first sheet of the second stack is
            // index 3: a 1 when collated, a 2 when not.
            const int n = order[collated ? 0 : 1][set * 3 + k];
            // Each sheet lies 9 pixels right of and 10 below the one before, which leaves room for
            // its number. The last sheet of the second stack begins at x = 4 + 48 + 18 = 70.
            const QRect r(4 + set * 48 + k * 9, 2 + k * 10, 22, 22);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(r);
            // Each sheet's number sits in its visible corner; the next sheet covers the rest.
            QFont f = p.font();
            f.setPixelSize(9);
            p.setFont(f);
            p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(n));
        }
    return pm;
}

}  // namespace

TPrnDlg::TPrnDlg(QPrinter& printer, int currentPage, QWidget* parent)
    : QDialog(parent), printer_(printer), previousPrinter_(printer.printerName()), currentPage_(currentPage) {
    setWindowTitle(QStringLiteral("Tlač"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tlačiareň :")));
    printers_ = new QComboBox;
    printers_->addItems(QPrinterInfo::availablePrinterNames());
    const int cur = printers_->findText(printer.printerName());
    printers_->setCurrentIndex(cur >= 0 ? cur : printers_->findText(QPrinterInfo::defaultPrinterName()));
    // Connected after the first selection, so filling the box does not write to the printer; from
    // here on a new choice does so at once.
    connect(printers_, &QComboBox::currentTextChanged, this, [this](const QString& name) { printer_.setPrinterName(name); });
    top->addWidget(printers_, 1);
    auto* props = new QPushButton(QStringLiteral("Vlastnosti ..."));
    connect(props, &QPushButton::clicked, this, &TPrnDlg::properties);
    top->addWidget(props);
    layout->addLayout(top);

    auto* pagesBox = new QGroupBox(QStringLiteral("Strany"));
    auto* pg = new QGridLayout(pagesBox);
    all_ = new QRadioButton(QStringLiteral("Všetko"));
    current_ = new QRadioButton(QStringLiteral("Aktuálna stránka"));
    list_ = new QRadioButton(QStringLiteral("Stránky :"));
    pageList_ = new QLineEdit(QStringLiteral("1,3,5-12"));
    all_->setChecked(true);
    auto* rangeGroup = new QButtonGroup(this);
    // All six radio buttons end up in the same parent, where Qt would let only one of them be
    // checked; the two groups make range and odd/even separate choices.
    for (auto* b : {all_, current_, list_}) rangeGroup->addButton(b);
    pg->addWidget(all_, 0, 0);
    pg->addWidget(current_, 1, 0);
    pg->addWidget(list_, 2, 0);
    pg->addWidget(pageList_, 2, 1);
    // textEdited comes only from the user's typing, so a setText from code leaves the chosen range
    // alone.
    connect(pageList_, &QLineEdit::textEdited, this, [this] { list_->setChecked(true); });
    auto* which = new QVBoxLayout;
    allPages_ = new QRadioButton(QStringLiteral("Všetky stránky"));
    odd_ = new QRadioButton(QStringLiteral("Nepárne stránky"));
    even_ = new QRadioButton(QStringLiteral("Párne stránky"));
    allPages_->setChecked(true);
    auto* whichGroup = new QButtonGroup(this);
    for (auto* b : {allPages_, odd_, even_}) { whichGroup->addButton(b); which->addWidget(b); }
    pg->addLayout(which, 0, 2, 3, 1);
    layout->addWidget(pagesBox);

    auto* copiesBox = new QGroupBox(QStringLiteral("Kópie"));
    auto* cl = new QHBoxLayout(copiesBox);
    cl->addWidget(new QLabel(QStringLiteral("Počet kópií :")));
    copies_ = new QSpinBox;
    copies_->setRange(1, 999);
    copies_->setValue(1);
    cl->addWidget(copies_);
    collate_ = new QToolButton;
    collate_->setIconSize(QSize(96, 44));
    collate_->setAutoRaise(true);
    connect(collate_, &QToolButton::clicked, this, [this] { collated_ = !collated_; updateCollation(); });
    updateCollation();
    cl->addWidget(collate_);
    layout->addWidget(copiesBox);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Návrat"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // reject is virtual, so this ends in TPrnDlg::reject and the printer name is restored.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    TabInLayoutOrder(this);
}

// Picture and tip follow the state in force, so this must run after a change of collated_ and once
// when the button is made.
void TPrnDlg::updateCollation() {
    collate_->setIcon(QIcon(CollationPicture(collated_)));
    collate_->setToolTip(collated_ ? QStringLiteral("Zoradiť kópie") : QStringLiteral("Nezoradiť kópie"));
}

void TPrnDlg::properties() {
    // The printer's own settings (paper, tray, duplex) as CUPS offers them.
    QPageSetupDialog dlg(&printer_, this);
    dlg.exec();
}

QRadioButton* TPrnDlg::rangeButton(PrintOptions::Range r) const {
    return r == PrintOptions::Range::All ? all_ : r == PrintOptions::Range::Current ? current_ : list_;
}
QRadioButton* TPrnDlg::whichButton(PrintOptions::Which w) const {
    return w == PrintOptions::Which::All ? allPages_ : w == PrintOptions::Which::Odd ? odd_ : even_;
}

// Reads the widgets as they stand, after a cancelled dialog too, so the caller has to go by the
// dialog's result. The page list goes along whatever range is chosen; currentPage is 1-based like
// the constructor's argument.
PrintOptions TPrnDlg::options() const {
    PrintOptions o;
    o.range = all_->isChecked() ? PrintOptions::Range::All
              : current_->isChecked() ? PrintOptions::Range::Current : PrintOptions::Range::List;
    o.currentPage = currentPage_;
    o.pages = pageList_->text();
    o.which = odd_->isChecked() ? PrintOptions::Which::Odd : even_->isChecked() ? PrintOptions::Which::Even : PrintOptions::Which::All;
    o.copies = copies_->value();
    o.collate = collated_;
    return o;
}

// Escape and closing the window come through here too, so they restore the printer just as the
// button does.
void TPrnDlg::reject() {
    printer_.setPrinterName(previousPrinter_);
    QDialog::reject();
}

}  // namespace morvane::forms
