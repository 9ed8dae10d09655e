#include "app/forms/main/TPl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/new_document.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/start_in_view.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/main/DocumentDelegate.h"
#include "app/forms/main/DocumentModel.h"
#include "app/forms/main/TSelObd.h"
#include "app/forms/main/ToolBarButton.h"
#include "app/forms/settings/FormStorage.h"
#include "app/forms/settings/Skins.h"
#include "app/forms/settings/TOst.h"
#include "app/forms/settings/TStp.h"
#include "app/forms/startup/TSelDir.h"
#include "app/forms/users/TLog.h"
#include "app/forms/users/TLogn.h"
#include "app/forms/users/TUsr.h"

namespace morvane::forms {

using dataset::DataState;
using dataset::DbError;
using settings::SetupField;

namespace {

constexpr int kPrintDocumentList = 100;
// Grid colours: the selected row while the grid has the focus, and otherwise.
const QColor kSelectedFocus(0x00, 0x00, 0x80);
const QColor kSelectedNoFocus(0xE8, 0xE8, 0xE8);

QToolButton* Tlacidlo(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    return b;
}

// An edit that could not start: a row another user is editing is a lock; any other failure
// (a damaged file, a full disk) is said as what it is, with the offer of the database check.
void EditRefused(startup::TTab& tab, const DbError& e, const QString& table) {
    database::ReportFailure(tab.dialogs(), e, table, database::FailedAction::Edit);
}

// Keys that open a chooser from its read-only text: space, page and arrow keys, Home, End.
bool OtvaraVyber(int key) {
    switch (key) {
        case Qt::Key_Space: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
        case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
            return true;
        default: return false;
    }
}

}  // namespace

TPl::TPl(startup::TTab& tab, QWidget* parent) : QMainWindow(parent), tab_(tab) {
    setObjectName(QStringLiteral("Pl"));
    setMinimumSize(800, 300);
    resize(1000, 700);

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(4, 4, 4, 4);
    box->addLayout(buildFilterBar(central));

    Gr = new QTableView(central);
    Gr->setObjectName(QStringLiteral("Gr"));
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->verticalHeader()->hide();
    Gr->verticalHeader()->setDefaultSectionSize(Gr->fontMetrics().height() + 6);
    Gr->horizontalHeader()->setHighlightSections(false);
    QPalette pal = Gr->palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, kSelectedFocus);
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, kSelectedNoFocus);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    Gr->setPalette(pal);
    model_ = new DocumentModel(dok(), tab_.table(QStringLiteral("DoP")), this);
    Gr->setModel(model_);
    Gr->setItemDelegate(new DocumentDelegate(Gr));
    Gr->installEventFilter(this);
    Gr->viewport()->installEventFilter(this);
    connect(Gr->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (syncing_ || !cur.isValid()) return;
        if (dok().state() != DataState::Browse) return;
        dok().moveTo(cur.row());
        OnOffERP();
    });
    box->addWidget(Gr, 1);
    // Moving through the grid re-reads the documents once the keys or clicks pause, not at
    // every step of a held key.
    obnova_ = new QTimer(this);
    obnova_->setSingleShot(true);
    obnova_->setInterval(100);
    connect(obnova_, &QTimer::timeout, this, &TPl::obnovDoklady);
    setCentralWidget(central);

    buildActions();
    TabInLayoutOrder(central);

    new FormStorage(this, tab_.IniName, QStringLiteral("Pl"));
    const QString uNazov = tab_.Stp.UNazov;
    FiTyp->addItems(documents::TypeListItems(uNazov));
    FiMena->addItems(documents::Currencies());
    CBUhr->addItems(documents::PaymentStates());
    // The same list the data module opened the documents in.
    const documents::Filter start = documents::StartFilter(tab_.Setup.value(SetupField::PoslednaMena), QDate::currentDate());
    FiTyp->setCurrentIndex(start.typ);
    FiMena->setCurrentIndex(start.mena);
    CBUhr->setCurrentIndex(start.stav);
    FDOd = start.od;
    FDDo = start.doDna;
    for (QComboBox* cb : {FiTyp, FiMena, CBUhr}) {
        connect(cb, &QComboBox::currentIndexChanged, this, &TPl::Filter);
        // A choice made in the opened list sends the keyboard back to the documents, where
        // Insert, Enter and the arrows work; the arrow keys on the closed box keep it there.
        cb->view()->parentWidget()->installEventFilter(this);
        connect(cb, &QComboBox::activated, this, [this] {
            if (vyberZoZoznamu_) Gr->setFocus(Qt::OtherFocusReason);
        });
    }

    setFormulare(PripojeneFormulare());
    // A storage failure anywhere while this window lives may ask for the database check.
    database::SetDatabaseCheck([this] { poziadajKontrolu(); });
    model_->setOnReadFailure([this](const DbError& e) { database::ReportFailure(tab_.dialogs(), e, QStringLiteral("Dok")); });
    setWindowTitle(tab_.Titulok());
    Filter();
    NahrajSkin(static_cast<int>(tab_.Setup.value(SetupField::Vzhlad)));
}

TPl::~TPl() { database::SetDatabaseCheck({}); }

QGridLayout* TPl::buildFilterBar(QWidget* parent) {
    auto* bar = new QGridLayout();
    auto label = [&](const char* text, int row, int col) {
        bar->addWidget(new QLabel(QString::fromUtf8(text), parent), row, col);
    };
    FiTyp = new QComboBox(parent);
    FiTyp->setObjectName(QStringLiteral("FiTyp"));
    FiMena = new QComboBox(parent);
    FiMena->setObjectName(QStringLiteral("FiMena"));
    CBUhr = new QComboBox(parent);
    CBUhr->setObjectName(QStringLiteral("CBUhr"));
    FiObd = new QLineEdit(parent);
    FiOdb = new QLineEdit(parent);
    FiSpc = new QLineEdit(parent);
    for (QLineEdit* e : {FiObd, FiOdb, FiSpc}) {
        e->setReadOnly(true);
        KeepStartInView(e);
        e->installEventFilter(this);
    }
    // The period is seen whole whatever its months (their names in some languages' dates).
    int widestPeriod = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDate day(2000, month, 28);
        widestPeriod = std::max(widestPeriod, FiObd->fontMetrics().horizontalAdvance(documents::PeriodText(day, day, QLocale())));
    }
    FiObd->setMinimumWidth(widestPeriod + 2 * FiObd->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    SObd = Tlacidlo(QStringLiteral("..."), parent);
    SOdb = Tlacidlo(QStringLiteral("..."), parent);
    COdb = Tlacidlo(QStringLiteral("X"), parent);
    SSpc = Tlacidlo(QStringLiteral("..."), parent);
    CSpc = Tlacidlo(QStringLiteral("X"), parent);
    connect(SObd, &QToolButton::clicked, this, &TPl::VyberObdobie);
    connect(SOdb, &QToolButton::clicked, this, &TPl::VyberOdberatela);
    connect(COdb, &QToolButton::clicked, this, &TPl::ZrusOdberatela);
    connect(SSpc, &QToolButton::clicked, this, &TPl::VyberSpecifikaciu);
    connect(CSpc, &QToolButton::clicked, this, &TPl::ZrusSpecifikaciu);

    label("Typ", 0, 0);
    bar->addWidget(FiTyp, 0, 1);
    label("Mena", 0, 2);
    // The currency keeps its own width; the customer below takes the column's room.
    bar->addWidget(FiMena, 0, 3, Qt::AlignLeft);
    label("Obdobie", 0, 4);
    bar->addWidget(FiObd, 0, 5);
    bar->addWidget(SObd, 0, 6);
    label("Stav", 1, 0);
    bar->addWidget(CBUhr, 1, 1);
    label("Odberateľ", 1, 2);
    auto* odb = new QHBoxLayout();
    odb->addWidget(FiOdb, 1);
    odb->addWidget(SOdb);
    odb->addWidget(COdb);
    bar->addLayout(odb, 1, 3);
    label("Špecifikácia", 1, 4);
    bar->addWidget(FiSpc, 1, 5);
    auto* spc = new QHBoxLayout();
    spc->addWidget(SSpc);
    spc->addWidget(CSpc);
    bar->addLayout(spc, 1, 6);
    LKop = new QLabel(parent);
    LKop->setObjectName(QStringLiteral("LKop"));
    bar->addWidget(LKop, 0, 7, 2, 1);
    // The customer's column takes most of the room: a company's name on both its lines is
    // the longest value shown here.
    bar->setColumnStretch(1, 1);
    bar->setColumnStretch(3, 4);
    bar->setColumnStretch(5, 1);
    return bar;
}

void TPl::buildActions() {
    // Every menu and entry has its letter (Alt + the menu's letter, then the entry's), so the
    // whole program is reachable from the keyboard; this desktop style does not walk the menu
    // bar on Alt alone.
    QMenu* doklady = menuBar()->addMenu(QStringLiteral("&Doklady"));
    AIDok = doklady->addAction(QStringLiteral("&Nový"), this, &TPl::NovyDoklad);
    AEDok = doklady->addAction(QStringLiteral("&Oprav"), this, &TPl::OpravDoklad);
    ADDok = doklady->addAction(QStringLiteral("&Vymaž"), this, &TPl::VymazDoklad);
    AUDok = doklady->addAction(QStringLiteral("Prehľad &editácii a interných poznámok"), this, [this] {
        if (zobrazenyDoklad()) ShowLgn(tab_, QStringLiteral("Dok"), this);
    });
    doklady->addSeparator();
    APrn = doklady->addAction(QStringLiteral("&Tlač doklad"), this, &TPl::TlacDokladu);
    APrnDok = doklady->addAction(QStringLiteral("Tlač &zoznam dokladov"), this, &TPl::TlacZoznamu);
    AERP = doklady->addAction(QStringLiteral("&Pokladničný doklad o úhrade hotovostnej faktúry"), this, [this] {
        if (formulare_.cashRegister && zobrazenyDoklad()) formulare_.cashRegister(*this);
        // The sale may have marked the document paid: the list shows it at once.
        obnovDoklady();
    });
    doklady->addSeparator();
    ACopy = doklady->addAction(QStringLiteral("&Kopíruj položky dokladu"), this, [this] {
        if (formulare_.copyItems && zobrazenyDoklad()) formulare_.copyItems(*this);
    });
    ACopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    AFPol = doklady->addAction(QStringLiteral("Prehľad po&ložiek"), this, [this] {
        if (formulare_.itemOverview && !listEmpty()) formulare_.itemOverview(*this);
    });
    AUhr = doklady->addAction(QStringLiteral("Ú&hrada"), this, &TPl::Uhrada);

    auto simple = [this](QMenu* menu, const char* caption, std::function<void(TPl&)> TPlFormulare::*form) {
        return menu->addAction(QString::fromUtf8(caption), this, [this, form] {
            if (formulare_.*form) (formulare_.*form)(*this);
            obnovDoklady();
        });
    };
    QMenu* pomocne = menuBar()->addMenu(QStringLiteral("&Pomocné evidencie"));
    AAdr = simple(pomocne, "&Adresár odberateľov", &TPlFormulare::addressBook);
    AUsT = simple(pomocne, "&Užívateľské texty", &TPlFormulare::userTexts);
    AUsP = simple(pomocne, "&Sortiment", &TPlFormulare::catalogue);
    ASpc = simple(pomocne, "Š&pecifikácie dokladov", &TPlFormulare::specifications);

    QMenu* dodavatel = menuBar()->addMenu(QStringLiteral("D&odávateľ"));
    ADod = dodavatel->addAction(QStringLiteral("&Základné údaje"), this, &TPl::ZakladneUdaje);
    AUct = simple(dodavatel, "&Bankové účty", &TPlFormulare::bankAccounts);
    AOst = dodavatel->addAction(QStringLiteral("&Ostatné nastavenia"), this, [this] {
        TOst form(tab_, this);
        form.exec();
    });

    QMenu* servis = menuBar()->addMenu(QStringLiteral("&Servis"));
    AStp = servis->addAction(QStringLiteral("&Nastavenie programu"), this, [this] {
        OtvorNastavenie(tab_, this);
        obnovDoklady();
    });
    MUs = servis->addAction(QStringLiteral("&Užívatelia programu"), this, [this] {
        TUsr form(tab_, this);
        form.exec();
    });
    ADoT = servis->addAction(QStringLiteral("&Spoločný text dokladov"), this, &TPl::SpolocnyText);
    AZal = simple(servis, "&Zálohovanie údajov", &TPlFormulare::backup);
    AObn = simple(servis, "O&bnova údajov zo zálohy", &TPlFormulare::restore);
    MRep = servis->addAction(QStringLiteral("&Kontrola databázy"), this, &TPl::kontrolaDB);
    AKon = simple(servis, "Kon&verzia údajov z programu TARVEX", &TPlFormulare::importOld);

    QMenu* pomoc = menuBar()->addMenu(QStringLiteral("Po&moc"));
    AAb = simple(pomoc, "&O programe ...", &TPlFormulare::about);
    AHlp = simple(pomoc, "&Nápoveda", &TPlFormulare::help);

    QToolBar* tb = addToolBar(QStringLiteral("Doklady"));
    tb->setObjectName(QStringLiteral("Nastroje"));
    tb->setMovable(false);
    // The actions on a document are enabled and disabled with nearly every change of the list;
    // these buttons only repaint then, where the bar's own would lay out the window again.
    for (QAction* a : {AIDok, AEDok, ADDok, APrn, AERP, AUhr}) ToolBarButton::Add(tb, a);
}

void TPl::setFormulare(const TPlFormulare& formulare) {
    formulare_ = formulare;
    povolAkcie();
}

// An action whose form is not connected (a test connects only the forms it scripts) is shown
// disabled rather than doing nothing when chosen.
void TPl::povolAkcie() {
    const auto& f = formulare_;
    AIDok->setEnabled(bool(f.editDocument));
    AAdr->setEnabled(bool(f.addressBook));
    AUsT->setEnabled(bool(f.userTexts));
    AUsP->setEnabled(bool(f.catalogue));
    ASpc->setEnabled(bool(f.specifications));
    ADod->setEnabled(bool(f.company));
    AUct->setEnabled(bool(f.bankAccounts));
    ADoT->setEnabled(bool(f.commonText));
    AZal->setEnabled(bool(f.backup));
    AObn->setEnabled(bool(f.restore));
    AKon->setEnabled(bool(f.importOld));
    // Restore and import replace or add a company's data: offered to the administrator only.
    AObn->setVisible(tab_.AU == 1);
    AKon->setVisible(tab_.AU == 1);
    AAb->setEnabled(bool(f.about));
    AHlp->setEnabled(bool(f.help));
    SOdb->setEnabled(bool(f.chooseCustomer));
    SSpc->setEnabled(bool(f.chooseSpecification));
    OnOffERP();
}

dataset::Table& TPl::dok() { return tab_.table(QStringLiteral("Dok")); }

bool TPl::listEmpty() { return dok().isEmpty(); }

int TPl::mena() const { return FiMena->currentIndex(); }

void TPl::setMena(int index) { FiMena->setCurrentIndex(index); }

documents::Filter TPl::currentFilter() const {
    documents::Filter f;
    f.typ = FiTyp->currentIndex();
    f.mena = FiMena->currentIndex();
    f.stav = CBUhr->currentIndex();
    f.odb = FOdb;
    f.odbText = FiOdb->text();
    f.spc = FSpc;
    f.spcText = FiSpc->text();
    f.od = FDOd;
    f.doDna = FDDo;
    return f;
}

void TPl::Filter() {
    if (FiTyp->currentIndex() < 0 || FiMena->currentIndex() < 0 || CBUhr->currentIndex() < 0) return;
    const documents::Filter f = currentFilter();
    const QLocale locale;
    FiObd->setText(documents::PeriodText(FDOd, FDDo, locale));
    tab_.Tx = documents::FilterDescription(f, tab_.Stp.UNazov, locale);
    documents::ApplyFilter(tab_.DataDB(), f);
    model_->reset();
    SOdb->setVisible(FOdb == 0);
    COdb->setVisible(FOdb != 0);
    SSpc->setVisible(FSpc == 0);
    CSpc->setVisible(FSpc != 0);
    ukazAktualny();
    stlpce();
    OnOffERP();
}

void TPl::ukazAktualny() {
    syncing_ = true;
    if (!dok().isEmpty()) {
        const QModelIndex idx = model_->index(dok().recNo(), std::clamp(Gr->currentIndex().column(), 0, int(DocumentModel::kU)));
        Gr->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Gr->scrollTo(idx);
    }
    syncing_ = false;
}

bool TPl::zobrazenyDoklad() {
    if (!dok().isOpen() || dok().state() != DataState::Browse || listEmpty() || model_->rowCount() == 0) return false;
    const QModelIndex cur = Gr->currentIndex();
    const DocumentModel::Shown shown = model_->shownAt(cur.isValid() ? cur.row() : dok().recNo());
    if (shown.pc == 0) {
        // A row that cannot be read (a damaged file): said now, as the user asked for it.
        model_->reportFailure();
        return false;
    }
    // What others saved since the list was read counts too.
    dok().refresh();
    if (!dok().locate({QStringLiteral("PC")}, {shown.pc})) {
        dokladZmizol(shown.cislo);
        return false;
    }
    model_->reread();
    ukazAktualny();
    OnOffERP();
    return true;
}

void TPl::dokladZmizol(const QString& cislo) {
    tab_.dialogs().SpravaChyba(documents::DocumentGoneText(cislo));
    if (dok().state() == DataState::Browse) dok().refresh();
    model_->reread();
    ukazAktualny();
    OnOffERP();
}

void TPl::poziadajKontrolu() {
    kontrolaZiadana_ = true;
    QTimer::singleShot(0, this, &TPl::ziadanaKontrola);
}

void TPl::ziadanaKontrola() {
    if (!kontrolaZiadana_) return;
    // An editor that met the failure may still be open with its rows in edit: the check waits
    // until the user has closed it.
    bool busy = QApplication::activeModalWidget() != nullptr;
    for (const QString& name : database::CompanyTableNames())
        if (tab_.DataDB().hasTable(name) && tab_.table(name).isOpen() && tab_.table(name).state() != DataState::Browse) busy = true;
    if (busy) {
        QTimer::singleShot(200, this, &TPl::ziadanaKontrola);
        return;
    }
    kontrolaZiadana_ = false;
    kontrolaDB();
}

void TPl::obnovDoklady() {
    if (!dok().isOpen() || dok().state() != DataState::Browse) return;
    dok().refresh();
    model_->reread();
    ukazAktualny();
    OnOffERP();
}

// Called after every change of the list: the actions on a document (or on the listed ones) are
// enabled while there is one to act on and their form is connected.
void TPl::OnOffERP() {
    const bool rows = dok().isOpen() && !listEmpty();
    const auto& f = formulare_;
    AEDok->setEnabled(rows && bool(f.editDocument));
    ADDok->setEnabled(rows);
    AUDok->setEnabled(rows);
    APrn->setEnabled(rows && bool(f.print));
    APrnDok->setEnabled(rows && bool(f.print));
    ACopy->setEnabled(rows && bool(f.copyItems));
    AFPol->setEnabled(rows && bool(f.itemOverview));
    AUhr->setEnabled(rows && bool(f.payment));
    AERP->setEnabled(rows && bool(f.cashRegister) && documents::CanIssueReceipt(dok()));
}

void TPl::VypocitajDalsieCislo() {
    const documents::NumberProposal p = documents::VypocitajDalsieCislo(dok());
    DalsieCislo = p.number;
    if (!p.message.isEmpty()) tab_.dialogs().SpravaInfo(p.message);
}

void TPl::NovyDoklad() {
    if (!formulare_.editDocument) return;
    if (tab_.table(QStringLiteral("Uct")).isEmpty()) {
        tab_.dialogs().SpravaInfo(QStringLiteral("Najskôr vytvorte aspoň jeden bankový účet !"));
        if (formulare_.bankAccounts) formulare_.bankAccounts(*this);
        return;
    }
    // The period reaches the end of its year, so a document dated today stays in the list.
    FDDo = QDate(FDDo.year(), 12, 31);
    FOdb = 0;
    FSpc = 0;
    FiOdb->clear();
    FiSpc->clear();
    {
        const QSignalBlocker quiet(CBUhr);
        CBUhr->setCurrentIndex(documents::kAll);
    }
    Filter();
    VypocitajDalsieCislo();

    const int typ = FiTyp->currentIndex();
    dataset::Table& d = dok();
    documents::InsertNewDocument(d, {DalsieCislo, typ, FiMena->currentIndex(), QDate::currentDate()}, tab_.Setup, tab_.Stp);
    const qint64 pc = d.asInt(QStringLiteral("PC_"));   // the number the new row is saved under
    formulare_.editDocument(*this, typ);
    if (d.state() != DataState::Browse) d.cancel();
    obnovDoklady();
    ukazUlozeny(pc);
}

void TPl::ukazUlozeny(qint64 pc) {
    dataset::Table& d = dok();
    if (pc <= 0 || !d.isOpen() || d.state() != DataState::Browse) return;
    if (d.locate({QStringLiteral("PC")}, {pc})) {
        ukazAktualny();
        OnOffERP();
        return;
    }
    // Saved with a date outside the period: the list does not show it, and says so rather than
    // seeming to have lost it.
    const QVariantMap saved = d.lookup(QStringLiteral("PC"), pc);
    const QDate datum = saved.value(QStringLiteral("DVyst")).toDate();
    if (saved.isEmpty() || !datum.isValid() || (datum >= FDOd && datum <= FDDo)) return;
    tab_.dialogs().SpravaInfo(QStringLiteral("Doklad č. %1 s dátumom %2 je mimo zobrazeného obdobia, preto ho zoznam "
                                             "neukazuje.")
                                  .arg(saved.value(QStringLiteral("Cislo")).toString(), datum.toString(QStringLiteral("d.M.yyyy"))));
}

bool TPl::upravujDoklad(dataset::Table& d) {
    const QString cislo = d.asString(QStringLiteral("Cislo"));
    try {
        d.edit();
        return true;
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Gone) dokladZmizol(cislo);
        else EditRefused(tab_, e, d.name());
        return false;
    }
}

void TPl::OpravDoklad() {
    if (!formulare_.editDocument || !zobrazenyDoklad()) return;
    dataset::Table& d = dok();
    if (!upravujDoklad(d)) return;
    const qint64 d1 = static_cast<qint64>(tab_.Setup.value(SetupField::ZnizenaSadzba));
    const qint64 d2 = static_cast<qint64>(tab_.Setup.value(SetupField::ZakladnaSadzba));
    if ((d.asInt(QStringLiteral("D1")) != d1 || d.asInt(QStringLiteral("D2")) != d2) &&
        tab_.dialogs().SpravaOtazka(QStringLiteral("Upraviť sadzby DPH v tomto doklade podľa aktuálneho nastavenia ?")) == 2) {
        d.setValue(QStringLiteral("D1"), d1);
        d.setValue(QStringLiteral("D2"), d2);
    }
    const qint64 pc = d.asInt(QStringLiteral("PC"));
    formulare_.editDocument(*this, static_cast<int>(d.asInt(QStringLiteral("Typ"))));
    if (d.state() != DataState::Browse) d.cancel();
    obnovDoklady();
    ukazUlozeny(pc);
}

void TPl::VymazDoklad() {
    if (!zobrazenyDoklad()) return;
    if (documents::DeleteDocument(tab_.DataDB(), tab_.dialogs()) == documents::DeleteResult::Gone) dok().refresh();
    model_->reread();
    ukazAktualny();
    OnOffERP();
}

void TPl::TlacDokladu() {
    if (!formulare_.print || !zobrazenyDoklad()) return;
    formulare_.print(*this, static_cast<int>(dok().asInt(QStringLiteral("Typ"))));
}

void TPl::TlacZoznamu() {
    if (formulare_.print && !listEmpty()) formulare_.print(*this, kPrintDocumentList);
}

void TPl::Uhrada() {
    if (!formulare_.payment || !zobrazenyDoklad()) return;
    dataset::Table& d = dok();
    if (!upravujDoklad(d)) return;
    formulare_.payment(*this);
    if (d.state() != DataState::Browse) d.cancel();
    obnovDoklady();
}

void TPl::SpolocnyText() {
    if (!formulare_.commonText) return;
    dataset::Table& dot = tab_.table(QStringLiteral("DoT"));
    if (!dot.isEmpty()) {
        try {
            dot.edit();
        } catch (const DbError& e) {
            EditRefused(tab_, e, dot.name());
            return;
        }
    } else {
        dot.insert();
        dot.setValue(QStringLiteral("TypDok"), FiTyp->currentIndex());
    }
    formulare_.commonText(*this);
    if (dot.state() != DataState::Browse) dot.cancel();
}

void TPl::ZakladneUdaje() {
    if (!formulare_.company) return;
    dataset::Table& fir = tab_.table(QStringLiteral("Fir"));
    try {
        fir.edit();
    } catch (const DbError& e) {
        EditRefused(tab_, e, fir.name());
        return;
    }
    formulare_.company(*this);
    if (fir.state() != DataState::Browse) fir.cancel();
}

void TPl::VyberObdobie() {
    TSelObd form(FDOd, FDDo, this);
    form.move(mapToGlobal(QPoint(0, 0)) + QPoint(193, 98));
    form.exec();
    // However the picker closes, its dates count, typed ones too.
    FDOd = form.od();
    FDDo = form.doDna();
    Filter();
}

// The customer filter and the document-specification filter work alike: a chooser sets the
// row number and the text, clearing empties both; each change filters the list again.
void TPl::VyberFilter(const ChooseFn& choose, qint64& filter, QLineEdit* text) {
    if (!choose) return;
    qint64 pc = filter;
    QString chosen;
    if (!choose(*this, pc, chosen)) return;
    filter = pc;
    text->setText(chosen);
    Filter();
}

void TPl::ZrusFilter(qint64& filter, QLineEdit* text) {
    filter = 0;
    text->clear();
    Filter();
}

void TPl::VyberOdberatela() { VyberFilter(formulare_.chooseCustomer, FOdb, FiOdb); }
void TPl::ZrusOdberatela() { ZrusFilter(FOdb, FiOdb); }
void TPl::VyberSpecifikaciu() { VyberFilter(formulare_.chooseSpecification, FSpc, FiSpc); }
void TPl::ZrusSpecifikaciu() { ZrusFilter(FSpc, FiSpc); }

bool TPl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        for (QComboBox* cb : {FiTyp, FiMena, CBUhr}) {
            if (watched != cb->view()->parentWidget()) continue;
            // The opened list closes before the box says what was chosen in it.
            vyberZoZoznamu_ = true;
            QTimer::singleShot(0, this, [this] { vyberZoZoznamu_ = false; });
        }
        return QMainWindow::eventFilter(watched, event);
    }
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool key = event->type() == QEvent::KeyPress;
    if (watched == FiObd || watched == FiOdb || watched == FiSpc) {
        if (click || (key && OtvaraVyber(static_cast<QKeyEvent*>(event)->key()))) {
            if (watched == FiObd) VyberObdobie();
            else if (watched == FiOdb) VyberOdberatela();
            else VyberSpecifikaciu();
            return true;
        }
        return false;
    }
    if (watched == Gr && key) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        if (k->key() == Qt::Key_Insert || (keypad && k->key() == Qt::Key_Plus)) {
            if (AIDok->isEnabled()) AIDok->trigger();
            return true;
        }
        if (k->key() == Qt::Key_Delete || (keypad && k->key() == Qt::Key_Minus)) {
            if (ADDok->isEnabled()) ADDok->trigger();
            return true;
        }
        if ((keypad && k->key() == Qt::Key_Asterisk) || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (AEDok->isEnabled()) AEDok->trigger();
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            // The grid moves first; then it shows what is stored now.
            obnova_->start();
        }
        return false;
    }
    if (watched == Gr->viewport()) {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            // A page of the list is what the grid shows, a partly shown row at either end included.
            const int rowHeight = std::max(1, Gr->verticalHeader()->defaultSectionSize());
            model_->setPageRows(resize->size().height() / rowHeight + 2);
            // The vertical scroll bar comes or goes with a new list after its columns were fitted:
            // fitted again to the room it leaves, they never call up a horizontal scroll bar
            // (and the grid is not laid out and painted once more to take it away again).
            if (resize->size().width() != resize->oldSize().width()) stlpce();
            return false;
        }
        if (click) {
            auto* m = static_cast<QMouseEvent*>(event);
            ClickCol = Gr->columnAt(m->position().toPoint().x());
            obnova_->start();
            return false;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* m = static_cast<QMouseEvent*>(event);
            const int col = Gr->columnAt(m->position().toPoint().x());
            if (listEmpty()) return true;
            if (col == DocumentModel::kU) {
                if (AUhr->isEnabled()) AUhr->trigger();
            } else if (AEDok->isEnabled()) {
                AEDok->trigger();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TPl::stlpce() {
    QList<int> widths = database::StlpceSirky(Gr->viewport()->width(), model_->rowCount(), {10, 12, 22, 37, 15});
    // A narrow window still shows whole dates: the date column takes what the widest date needs
    // from the customer's column, which cuts its long names off at their end.
    const QString widest = QLocale().toString(QDate(2028, 12, 28), QLocale::ShortFormat);
    const int margin = 2 * (Gr->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Gr) + 1) + 4;
    const int need = Gr->fontMetrics().horizontalAdvance(widest) + margin;
    if (widths.size() > DocumentModel::kOdberatel && widths[DocumentModel::kDatum] < need) {
        widths[DocumentModel::kOdberatel] -= need - widths[DocumentModel::kDatum];
        widths[DocumentModel::kDatum] = need;
    }
    for (int i = 0; i < widths.size() && i < DocumentModel::kColumnCount; ++i) Gr->setColumnWidth(i, widths[i]);
}

void TPl::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    stlpce();
}

void TPl::NastavKlavesnicu() {
    // The desktop owns the keyboard layout here; a program cannot switch it for itself, so the
    // stored layout name is kept and shown in the settings but not applied.
}

void TPl::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    Gr->setFocus();
    stlpce();
    NastavKlavesnicu();
}

void TPl::closeEvent(QCloseEvent* e) {
    tab_.Setup.setValue(SetupField::PoslednaMena, mena());
    tab_.UlozSetup();
    QMainWindow::closeEvent(e);
}

void TPl::kontrolaDB() {
    const auto result = tab_.DataDB().kontrolaDB();
    if (result == database::CheckResult::OpenFailed) {
        // A table that could neither be opened nor repaired: the program cannot go on with it.
        close();
        return;
    }
    if (result != database::CheckResult::Done) {
        model_->reread();
        return;
    }
    Filter();
    tab_.dialogs().SpravaInfo(QStringLiteral("Kontrola bola dokončená."));
}

startup::TTab::Ui StartupForms() {
    startup::TTab::Ui ui;
    ui.chooseCompany = [](startup::TTab& tab) {
        TSelDir form(tab);
        return form.exec() == QDialog::Accepted;
    };
    ui.login = [](startup::TTab& tab) {
        TLog form(tab);
        form.exec();
    };
    return ui;
}

}  // namespace morvane::forms
