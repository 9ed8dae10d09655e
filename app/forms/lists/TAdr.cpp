#include "app/forms/lists/TAdr.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/addresses/address_book.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/lists/ListButton.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/TEdAdr.h"
#include "app/forms/report/printing_ui.h"

namespace morvane::forms {

namespace {

constexpr int kPrintType = 300;

GroupedListForm::Spec AddressBookSpec() {
    GroupedListForm::Spec s;
    s.objectName = QStringLiteral("Adr");
    s.title = QStringLiteral("Adresár odberateľov");
    s.groupsTable = QStringLiteral("AdS");
    s.rowsTable = QStringLiteral("Adr");
    s.groupColumns = {{QStringLiteral("Nazov"), QStringLiteral("Skupina")}};
    s.rowColumns = {{QStringLiteral("xNazov"), QStringLiteral("Firma / meno")},
                    {QStringLiteral("Ulica"), QStringLiteral("Ulica")},
                    {QStringLiteral("Mesto"), QStringLiteral("Mesto")}};
    s.rowWidths = {40, 30};
    s.nameField = QStringLiteral("Nazov1");
    s.groupMenu = QStringLiteral("&Skupiny");
    s.rowMenu = QStringLiteral("&Adresy");
    s.newRow = QStringLiteral("Nová");
    s.deleteRowQuestion = addresses::kDeleteAddressQuestion;
    s.deleteGroupRefusal = addresses::kDeleteGroupRefusal;
    s.pageKeysClearSearch = true;
    return s;
}

QLabel* DetailLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long name or address is shown from its start as far as the panel reaches, never
    // widening the window; its whole text is the label's tooltip.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

}  // namespace

TAdr::TAdr(startup::TTab& tab, qint64 startPc, QWidget* parent)
    : GroupedListForm(tab, AddressBookSpec(), startPc, parent), textSearch_(addresses::SearchFields()) {
    // The detail panel: the current customer at a glance.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Detail"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    LNazov = DetailLabel(panel, "LNazov");
    QFont bold = LNazov->font();
    bold.setBold(true);
    LNazov->setFont(bold);
    LAdresa = DetailLabel(panel, "LAdresa");
    LTel = DetailLabel(panel, "LTel");
    LMobil = DetailLabel(panel, "LMobil");
    LFax = DetailLabel(panel, "LFax");
    LEmail = DetailLabel(panel, "LEmail");
    LWWW = DetailLabel(panel, "LWWW");
    LID = DetailLabel(panel, "LID");
    grid->addWidget(LNazov, 0, 0, 1, 3);
    grid->addWidget(LAdresa, 1, 0, 1, 3);
    grid->addWidget(LTel, 2, 0);
    grid->addWidget(LMobil, 2, 1);
    grid->addWidget(LFax, 2, 2);
    grid->addWidget(LEmail, 3, 0);
    grid->addWidget(LWWW, 3, 1, 1, 2);
    grid->addWidget(LID, 4, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    Srch = new QLineEdit(this);
    Srch->setObjectName(QStringLiteral("Srch"));
    Srch->setPlaceholderText(QStringLiteral("Hľadaný text"));
    Srch->setClearButtonEnabled(true);
    BS = new ListButton(QStringLiteral("Hľadaj (F3)"), this);
    BS->setObjectName(QStringLiteral("BS"));
    BS->setToolTip(QStringLiteral("Vyhľadanie zadaného textu (F3)"));
    auto* search = new QHBoxLayout;
    search->addWidget(Srch, 1);
    search->addWidget(BS);
    rowPanel()->insertWidget(0, panel);
    rowPanel()->insertLayout(1, search);

    auto* f3 = new QAction(this);
    f3->setShortcut(Qt::Key_F3);
    f3->setShortcutContext(Qt::WindowShortcut);
    addAction(f3);
    connect(f3, &QAction::triggered, this, &TAdr::hladaj);
    connect(BS, &QPushButton::clicked, this, &TAdr::hladaj);
    connect(Srch, &QLineEdit::returnPressed, this, &TAdr::hladaj);
    connect(Srch, &QLineEdit::textChanged, this, [this] { textSearch_.textChanged(); });
    // The search sits above the addresses: Tab reaches it between the groups and the addresses.
    setTabOrder(GrS, Srch);
    setTabOrder(Srch, BS);
    setTabOrder(BS, Gr);
    rowChanged();
}

void TAdr::hladaj() {
    if (!textSearch_.find(rows(), Srch->text())) {
        if (!rows().isEmpty() && rows().state() == dataset::DataState::Browse && !Srch->text().isEmpty()) Gr->showCurrent();
        rowChanged();
        return;
    }
    Gr->showCurrent();
    Gr->setFocus();
    incremental().clear();
    rowChanged();
}

void TAdr::tlac() {
    if (rows().isEmpty()) return;
    const qint64 pc = currentPc();
    if (ListPrinting()) ListPrinting()(this, kPrintType);
    else PrintAddressBook(this);
    if (pc > 0) rows().locate({QStringLiteral("PC")}, {pc});
    Gr->showCurrent();
    rowChanged();
}

bool TAdr::editRow() {
    TEdAdr ed(tab(), this);
    return ed.exec() == QDialog::Accepted;
}

bool TAdr::editGroup() {
    TEdAdS ed(tab(), this);
    return ed.exec() == QDialog::Accepted;
}

void TAdr::rowChanged() {
    const dataset::Table& a = rows();
    const bool any = a.isOpen() && !a.isEmpty() && a.state() == dataset::DataState::Browse;
    auto text = [&](const char* field) { return any ? a.asString(QString::fromLatin1(field)) : QString(); };
    auto labelled = [&](const char* label, const char* field) {
        const QString v = text(field);
        return v.isEmpty() ? QString() : QString::fromUtf8(label) + v;
    };
    const std::pair<QLabel*, QString> shown[] = {
        {LNazov, text("xNazov")},  {LAdresa, text("xAdresa")},
        {LTel, labelled("Tel.: ", "Tel")}, {LMobil, labelled("Mobil: ", "Mobil")}, {LFax, labelled("Fax: ", "Fax")},
        {LEmail, text("Email")},   {LWWW, text("WWW")}, {LID, text("xID")},
    };
    for (const auto& [label, value] : shown) {
        label->setText(value);
        label->setToolTip(value);
    }
}

bool TAdr::rowKey(QKeyEvent* k) {
    if (k->key() == Qt::Key_F3) {
        hladaj();
        return true;
    }
    return false;
}

void TAdr::closed(qint64 pc) { tab().AktAdr = static_cast<int>(pc); }

}  // namespace morvane::forms
