#pragma once
// The main window "Doklady": the documents of one type and currency within a period, narrowed
// to a customer, a specification and a payment state, and the starting point of every action.
// The list logic lives in app/core/documents; this form binds it to the filter bar and grid.
#include <QDate>
#include <QMainWindow>
#include <functional>

#include "app/core/documents/document_list.h"
#include "app/core/startup/ttab.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QTableView;
class QToolButton;
class QLabel;
class QTimer;

namespace morvane::forms {

class DocumentModel;
class TPl;

// Forms of other parts of the program that the main window opens. Each is connected in one
// place, PripojeneFormulare() (app/forms/main/TPlForms.cpp); an action whose form is not
// connected stays visibly disabled.
struct TPlFormulare {
    // The document editor on the current `Dok` row in insert or edit mode: the cash-voucher
    // editor for types 7 and 9, the document editor for the others. It posts or cancels.
    std::function<void(TPl&, int typ)> editDocument;
    std::function<void(TPl&)> payment;            // payment note on the current `Dok` row in edit
    std::function<void(TPl&)> commonText;         // text editor on the `DoT` row in edit or insert
    std::function<void(TPl&)> copyItems;          // copy the current document's items
    std::function<void(TPl&)> itemOverview;       // items of the listed documents
    // Template choice and preview for a print type (the document's type, or 100 for the list).
    std::function<void(TPl&, int printType)> print;
    std::function<void(TPl&)> cashRegister;       // cash-register receipt of the current document
    // Choosers: true when closed with OK; `pc` comes in as the current filter value.
    std::function<bool(TPl&, qint64& pc, QString& text)> chooseCustomer;
    std::function<bool(TPl&, qint64& pc, QString& text)> chooseSpecification;
    std::function<void(TPl&)> addressBook;
    std::function<void(TPl&)> userTexts;
    std::function<void(TPl&)> catalogue;
    std::function<void(TPl&)> specifications;
    std::function<void(TPl&)> company;            // company editor on the `Fir` row in edit mode
    std::function<void(TPl&)> bankAccounts;
    std::function<void(TPl&)> backup;
    std::function<void(TPl&)> restore;
    std::function<void(TPl&)> importOld;
    std::function<void(TPl&)> about;
    std::function<void(TPl&)> help;
};
TPlFormulare PripojeneFormulare();

class TPl : public QMainWindow {
    Q_OBJECT
public:
    explicit TPl(startup::TTab& tab, QWidget* parent = nullptr);   // FormCreate
    ~TPl() override;

    // Replaces the connected forms (tests connect scripted ones) and enables their actions.
    void setFormulare(const TPlFormulare& formulare);

    void NastavKlavesnicu();
    int mena() const;                            // currency index of the filter
    void setMena(int index);

    void Filter();
    void OnOffERP();
    // Proposes DalsieCislo over the listed documents (with the information box when it cannot).
    void VypocitajDalsieCislo();
    documents::Filter currentFilter() const;
    startup::TTab& tab() { return tab_; }
    DocumentModel* model() const { return model_; }

    // Filter state.
    qint64 FOdb = 0;
    qint64 FSpc = 0;
    QDate FDOd, FDDo;
    int ClickCol = 0;
    QString DalsieCislo = QStringLiteral("?");
    qint64 CopDok = 0;

    // Filter bar and grid.
    QComboBox* FiTyp;
    QComboBox* FiMena;
    QComboBox* CBUhr;
    QLineEdit* FiObd;
    QToolButton* SObd;
    QLineEdit* FiOdb;
    QToolButton* SOdb;
    QToolButton* COdb;
    QLineEdit* FiSpc;
    QToolButton* SSpc;
    QToolButton* CSpc;
    QTableView* Gr;
    QLabel* LKop;      // which document's items are in memory, after a copy

    // Menu "Doklady".
    QAction* AIDok;    // "Nový"
    QAction* AEDok;    // "Oprav"
    QAction* ADDok;    // "Vymaž"
    QAction* AUDok;    // "Prehľad editácii a interných poznámok"
    QAction* APrn;     // "Tlač doklad"
    QAction* APrnDok;  // "Tlač zoznam dokladov"
    QAction* AERP;     // "Pokladničný doklad o úhrade hotovostnej faktúry"
    QAction* ACopy;    // "Kopíruj položky dokladu"
    QAction* AFPol;    // "Prehľad položiek"
    QAction* AUhr;     // "Úhrada"
    // Menu "Pomocné evidencie".
    QAction* AAdr;
    QAction* AUsT;
    QAction* AUsP;
    QAction* ASpc;
    // Menu "Dodávateľ".
    QAction* ADod;
    QAction* AUct;
    QAction* AOst;     // "Ostatné nastavenia"
    // Menu "Servis".
    QAction* AStp;     // "Nastavenie programu"
    QAction* MUs;      // "Užívatelia programu"
    QAction* ADoT;
    QAction* AZal;
    QAction* AObn;
    QAction* MRep;     // "Kontrola databázy"
    QAction* AKon;
    // Menu "Pomoc".
    QAction* AAb;
    QAction* AHlp;

    // Action handlers (public so the keys, the menus and tests reach the same code).
    void NovyDoklad();
    void OpravDoklad();
    void VymazDoklad();
    void TlacDokladu();
    void TlacZoznamu();
    void Uhrada();
    void SpolocnyText();
    void ZakladneUdaje();
    void VyberObdobie();
    void VyberOdberatela();
    void ZrusOdberatela();
    void VyberSpecifikaciu();
    void ZrusSpecifikaciu();
    using ChooseFn = std::function<bool(TPl&, qint64& pc, QString& text)>;
    void VyberFilter(const ChooseFn& choose, qint64& filter, QLineEdit* text);
    void ZrusFilter(qint64& filter, QLineEdit* text);

protected:
    void showEvent(QShowEvent* e) override;     // FormShow
    void closeEvent(QCloseEvent* e) override;   // FormClose
    void resizeEvent(QResizeEvent* e) override; // FormResize
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGridLayout* buildFilterBar(QWidget* parent);
    void buildActions();
    void povolAkcie();
    void kontrolaDB();
    // The database check asked for after a storage failure: run once the user is back in this
    // window (no dialog open, no table being edited).
    void poziadajKontrolu();
    void ziadanaKontrola();
    // The document the grid shows selected, found afresh by its number (PC) as the current row
    // of Dok: every action on a document works on the one the user sees. When someone deleted
    // it meanwhile the user is told so, the list is read again, and false returned.
    bool zobrazenyDoklad();
    void dokladZmizol(const QString& cislo);   // the message, then the list read again
    // Takes the current document's row lock; a document gone or held elsewhere is said and false.
    bool upravujDoklad(dataset::Table& d);
    void obnovDoklady();        // re-read the documents and keep the grid on the current one
    void ukazAktualny();        // select the grid row of the current document
    // After an editor: the saved document `pc` current in the list, or a note naming it when
    // its date put it outside the period shown.
    void ukazUlozeny(qint64 pc);
    void stlpce();
    dataset::Table& dok();
    bool listEmpty();

    startup::TTab& tab_;
    TPlFormulare formulare_;
    DocumentModel* model_ = nullptr;
    QTimer* obnova_ = nullptr;
    bool syncing_ = false;
    bool kontrolaZiadana_ = false;
    bool vyberZoZoznamu_ = false;   // a filter box's opened list has just closed
};

// The modal forms start-up shows: the company choice and the login.
startup::TTab::Ui StartupForms();

}  // namespace morvane::forms
