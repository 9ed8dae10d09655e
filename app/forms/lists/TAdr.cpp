#include "app/forms/lists/TAdr.h"

#include <QAction>
#include <QFormLayout>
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

QLabel* DetailLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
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
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(4, 4, 4, 4);
    LNazov = DetailLabel(panel, QStringLiteral("LNazov"));
    QFont bold = LNazov->font();
    bold.setBold(true);
    LNazov->setFont(bold);
    lines->addWidget(LNazov);
    for (int i = 0; i < kDetailLines; ++i) {
        LRiadok[i] = DetailLabel(panel, QStringLiteral("LRiadok%1").arg(i + 1));
        lines->addWidget(LRiadok[i]);
    }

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
    // Trimmed: the address of a customer without one is made of the blanks between its parts.
    auto text = [&](const char* field) { return any ? a.asString(QString::fromLatin1(field)).trimmed() : QString(); };
    // The parts of a line that have a value, one after another: a missing phone leaves no
    // gap before the mobile, and a line with nothing to show gives its place to the next.
    const auto joined = [&](std::initializer_list<std::pair<const char*, const char*>> parts) {
        QStringList shown;
        for (const auto& [label, field] : parts)
            if (const QString v = text(field); !v.isEmpty()) shown << QString::fromUtf8(label) + v;
        return shown.join(QStringLiteral(",   "));
    };
    const QString details[] = {
        text("xAdresa"),
        joined({{"Tel.: ", "Tel"}, {"Mobil: ", "Mobil"}, {"Fax: ", "Fax"}}),
        joined({{"", "Email"}, {"", "WWW"}}),
        text("xID"),
    };
    LNazov->setText(text("xNazov"));
    LNazov->setToolTip(LNazov->text());
    int line = 0;
    for (const QString& value : details)
        if (!value.isEmpty()) {
            LRiadok[line]->setText(value);
            LRiadok[line++]->setToolTip(value);
        }
    // The lines left over stay empty below the shown ones: the panel keeps its height and the
    // list under it does not move from one customer to the next.
    for (; line < kDetailLines; ++line) {
        LRiadok[line]->clear();
        LRiadok[line]->setToolTip(QString());
    }
}

QStringList TAdr::detailLines() const {
    QStringList shown;
    for (const QLabel* l : LRiadok)
        if (!l->text().isEmpty()) shown << l->text();
    return shown;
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
