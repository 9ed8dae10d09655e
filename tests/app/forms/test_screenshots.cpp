// Every form of the program in its default size, as a user first sees it, measured: no text
// wider than the room it has, no long field shown from its end, Tab in reading order, and
// disabled controls told apart from enabled ones in every colour scheme. When MORVANE_SCREENSHOTS
// names a folder, a picture of each form is written there for a person to look at as well.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPrinter>
#include <QTest>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/editing/document_editing.h"
#include "app/core/report/printing.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include "app/forms/dialogs/message_box.h"
#include "app/forms/editors/TEdDoP.h"
#include "app/forms/editors/TEdDoT.h"
#include "app/forms/editors/TEdDok.h"
#include "app/forms/editors/TEdPrD.h"
#include "app/forms/editors/TEdUhr.h"
#include "app/forms/editors/TFPol.h"
#include "app/forms/help/TAbo.h"
#include "app/forms/import/TKonv.h"
#include "app/forms/lists/GroupedListForm.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/RegisterListForm.h"
#include "app/forms/lists/TAdr.h"
#include "app/forms/lists/TEdAdr.h"
#include "app/forms/lists/TEdFir.h"
#include "app/forms/lists/TEdUct.h"
#include "app/forms/lists/TEdUsP.h"
#include "app/forms/lists/TEdUsT.h"
#include "app/forms/lists/TPrec.h"
#include "app/forms/lists/TUsP.h"
#include "app/forms/lists/lists_ui.h"
#include "app/forms/main/TSelObd.h"
#include "app/forms/report/TPrnDlg.h"
#include "app/forms/report/TPrnPreview.h"
#include "app/forms/report/TPrt.h"
#include "app/forms/report/TRepDesigner.h"
#include "app/forms/report/file_dialogs.h"
#include "app/forms/report/printing_ui.h"
#include "app/forms/sale/erp.h"
#include "app/forms/settings/Skins.h"
#include "app/forms/settings/TOst.h"
#include "app/forms/settings/TStp.h"
#include "app/forms/startup/TEdDir.h"
#include "app/forms/startup/TSelDir.h"
#include "app/forms/users/TEdHes.h"
#include "app/forms/users/TEdUsr.h"
#include "app/forms/users/TLog.h"
#include "app/forms/users/TLogn.h"
#include "app/forms/users/TUsr.h"
#include "form_checks.h"
#include "forms_fixture.h"
#include "tests/app/core/report/report_fixture.h"
#include "tests/app/core/sale/recording_ecr.h"

using namespace morvane;
using dataset::Table;

namespace {

// A customer's name on two lines as long as they may be, as real company names are.
const QString kLongName1 = QStringLiteral("Stredoslovenská energetická distribúcia");
const QString kLongName2 = QStringLiteral("a. s., Žilina, divízia Západ");
// A bank account as a Slovak company writes it: the IBAN in groups and the bank's full name.
const QString kLongAccount = QStringLiteral("SK31 1200 0000 1987 4263 7541");
const QString kLongBank = QStringLiteral("Slovenská sporiteľňa, a. s., pobočka Banská Bystrica");

// Looks at one form: the texts, fields and Tab order in the default scheme, the disabled
// controls in every scheme; writes its picture when asked to.
class Looker {
public:
    QStringList faults;
    QStringList looked;

    void look(QWidget* w, const QString& name) {
        if (!w->isVisible()) w->show();
        QApplication::processEvents();
        looked << name;
        const auto add = [&](const QStringList& found, const QString& what) {
            for (const QString& f : found) faults << name + " [" + what + "] " + f;
        };
        add(formstest::CutTexts(w), "cut");
        add(formstest::Gaps(w), "gap");
        add(formstest::FieldsShownFromTheEnd(w), "field");
        add(formstest::TabOutOfOrder(w), "tab");
        add(formstest::MenusWithoutLetters(w), "menu");
        const QString out = qEnvironmentVariable("MORVANE_SCREENSHOTS");
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            w->grab().save(out + "/" + name + ".png");
        }
        add(formstest::TabTraps(w), "keys");
        for (int vzhlad = 0; vzhlad <= forms::kNoSkin; ++vzhlad) {
            forms::NahrajSkin(vzhlad);
            QApplication::processEvents();
            add(formstest::DisabledLikeEnabled(w), forms::SkinNames()[vzhlad]);
        }
        forms::NahrajSkin(kDefaultSkin);
        QApplication::processEvents();
    }

    static constexpr int kDefaultSkin = 12;
};

}  // namespace

TEST(Screenshots, EveryForm) {
    formstest::App();
    reporttest::Company c(3);
    forms::NahrajSkin(Looker::kDefaultSkin);
    forms::Seams() = {};
    c.tab->AddToLog("Usr", "Poznámka k editácii");
    // A customer with a long name, chosen on the invoice; a catalogue item with a long name.
    Table& adr = c.t("Adr");
    adr.insert();
    adr.setValue("PCSk", 1);
    adr.setValue("Nazov1", kLongName1);
    adr.setValue("Nazov2", kLongName2);
    // No phone, a mobile and a fax; a web address but no e-mail.
    adr.setValue("Mobil", QStringLiteral("+421 905 123 456"));
    adr.setValue("Fax", QStringLiteral("+421 41 562 33 44"));
    adr.setValue("WWW", QStringLiteral("www.ssd.sk"));
    adr.post();
    const qint64 longCustomer = adr.lastAutoInc();
    // A customer with no number to call, his e-mail under his address.
    adr.insert();
    adr.setValue("PCSk", 1);
    adr.setValue("Nazov1", QStringLiteral("Ján Kováč"));
    adr.setValue("Ulica", QStringLiteral("Hlavná 12"));
    adr.setValue("Mesto", QStringLiteral("Martin"));
    adr.setValue("Email", QStringLiteral("jan.kovac@post.sk"));
    adr.setValue("ICO", QStringLiteral("12345678"));
    adr.post();
    const qint64 noPhoneCustomer = adr.lastAutoInc();
    Table& uct = c.t("Uct");
    uct.first();
    uct.edit();
    uct.setValue("Ucet", kLongAccount);
    uct.setValue("Banka", kLongBank);
    uct.post();
    ASSERT_TRUE(adr.locate({"PC"}, {longCustomer}));
    const QString longName = adr.asString("xNazov");
    Table& dok = c.t("Dok");
    dok.first();
    dok.edit();
    dok.setValue("Odb", longCustomer);
    dok.setValue("DVyst", QDate::currentDate());   // in the main window's period
    dok.setValue("Ucet", uct.asInt("PC"));
    dok.post();
    Table& usp = c.t("UsP");
    usp.insert();
    usp.setValue("PCSk", 1);
    usp.setValue("Popis", QStringLiteral("Skrutka so zapustenou hlavou nerezová A2 M6 x 40 mm"));
    usp.setValue("MJ", "ks");
    usp.setValue("Cena", qint64(5000));
    usp.post();
    Looker looker;

    // Start-up and users.
    {
        // The company choice lists the program's data folder (before a company is chosen).
        const QString company = c.tab->PthData;
        c.tab->PthData = company + "../";
        forms::TSelDir f(*c.tab);
        looker.look(&f, "TSelDir");
        c.tab->PthData = company;
    }
    { forms::TEdDir f(c.tab->PthData + "../"); looker.look(&f, "TEdDir"); }
    { forms::TLog f(*c.tab); looker.look(&f, "TLog"); }
    { forms::TUsr f(*c.tab); looker.look(&f, "TUsr"); }
    c.t("Usr").first();
    c.t("Usr").edit();
    { forms::TEdUsr f(*c.tab); looker.look(&f, "TEdUsr"); f.reject(); }
    { forms::TEdHes f(*c.tab); looker.look(&f, "TEdHes"); }
    c.tab->LimitLgn("Usr");
    { forms::TLogn f(*c.tab); looker.look(&f, "TLogn"); }
    { forms::TStp f(*c.tab); looker.look(&f, "TStp"); f.reject(); }
    { forms::TOst f(*c.tab); looker.look(&f, "TOst"); }
    {
        std::unique_ptr<forms::MessageBox> b(forms::VytvorDialog(
            "Databáza \"Dok\" je poškodená ! Mám sa pokúsiť o jej opravu ?", utils::DialogKind::Question,
            utils::DialogButton::Ano | utils::DialogButton::Nie));
        looker.look(b.get(), "SpravaOtazka");
    }

    // The main window, narrowed to the customer with the long name.
    {
        forms::TPl pl(*c.tab);
        auto formulare = forms::PripojeneFormulare();
        formulare.chooseCustomer = [&](forms::TPl&, qint64& pc, QString& text) {
            pc = longCustomer;
            text = longName;
            return true;
        };
        pl.setFormulare(formulare);
        pl.VyberOdberatela();
        looker.look(&pl, "TPl");
        forms::TSelObd period(pl.FDOd, pl.FDDo, &pl);
        looker.look(&period, "TSelObd");
    }

    // The editors on the invoice and its items.
    dok.first();
    dok.edit();
    {
        forms::TEdDok f(*c.tab);
        looker.look(&f, "TEdDok");
        Table& dop = c.t("DoP");
        dop.first();
        dop.edit();
        {
            forms::TEdDoP item(*c.tab, 0, &f);
            looker.look(&item, "TEdDoP-volna");
            item.reject();
        }
        dop.edit();
        dop.setValue("PCUsP", usp.lastAutoInc());
        {
            forms::TEdDoP item(*c.tab, 0, &f);
            looker.look(&item, "TEdDoP-sortiment");
            item.reject();
        }
        f.reject();
    }
    // A new invoice row made directly: no customer yet and no due date.
    dok.insert();
    dok.setValue("Typ", 2);
    dok.setValue("Mena", 2);
    dok.setValue("Cislo", "?");
    dok.setValue("D1", 0);
    dok.setValue("D2", 20);
    { forms::TEdDok f(*c.tab); looker.look(&f, "TEdDok-novy"); f.reject(); }
    dok.first();
    dok.edit();
    { forms::TEdUhr f(*c.tab); looker.look(&f, "TEdUhr"); f.reject(); }
    for (const int typ : {7, 9}) {
        dok.insert();
        dok.setValue("Typ", typ);
        dok.setValue("Mena", 2);
        dok.setValue("Odb", longCustomer);
        dok.setValue("D1", 10);
        dok.setValue("D2", 20);
        forms::TEdPrD f(*c.tab);
        looker.look(&f, QStringLiteral("TEdPrD-%1").arg(typ));
        f.reject();
    }
    Table& dot = c.t("DoT");
    dot.insert();
    dot.setValue("TypDok", 2);
    { forms::TEdDoT f(*c.tab, "Faktúry"); looker.look(&f, "TEdDoT"); f.reject(); }
    dok.first();
    editing::FillOverview(c.tab->DataDB());
    { forms::TFPol f(*c.tab, "EUR"); looker.look(&f, "TFPol"); }
    editing::DropOverview(c.tab->DataDB());
    // The chooser the editors open for a customer: the address book.
    formstest::WhenShown<forms::GroupedListForm>([&](forms::GroupedListForm* list) {
        looker.look(list, "TAdr-vyber");
        list->reject();
    });
    forms::ChooseCustomer(*c.tab, longCustomer, nullptr);

    // The lists and their editors.
    { forms::TAdr f(*c.tab, longCustomer); looker.look(&f, "TAdr"); f.reject(); }
    { forms::TAdr f(*c.tab, noPhoneCustomer); looker.look(&f, "TAdr-bez-telefonu"); f.reject(); }
    {
        forms::TUsP f(*c.tab);
        looker.look(&f, "TUsP");
        { forms::TPrec p(*c.tab, f.list(), &f); looker.look(&p, "TPrec"); }
        f.reject();
    }
    { forms::TUct f(*c.tab); looker.look(&f, "TUct"); f.reject(); }
    { forms::TSpc f(*c.tab); looker.look(&f, "TSpc"); f.reject(); }
    { forms::TUsT f(*c.tab); looker.look(&f, "TUsT"); f.reject(); }
    ASSERT_TRUE(adr.locate({"PC"}, {longCustomer}));
    adr.edit();
    { forms::TEdAdr f(*c.tab); looker.look(&f, "TEdAdr"); f.reject(); }
    c.t("AdS").first();
    c.t("AdS").edit();
    { forms::TEdAdS f(*c.tab); looker.look(&f, "TEdAdS"); f.reject(); }
    c.t("UsS").first();
    c.t("UsS").edit();
    { forms::TEdUsS f(*c.tab); looker.look(&f, "TEdUsS"); f.reject(); }
    usp.first();
    usp.edit();
    { forms::TEdUsP f(*c.tab); looker.look(&f, "TEdUsP"); f.reject(); }
    c.t("Uct").first();
    c.t("Uct").edit();
    { forms::TEdUct f(*c.tab); looker.look(&f, "TEdUct"); f.reject(); }
    c.t("Spc").insert();
    { forms::TEdSpc f(*c.tab); looker.look(&f, "TEdSpc"); f.reject(); }
    c.t("UsT").insert();
    { forms::TEdUsT f(*c.tab); looker.look(&f, "TEdUsT"); f.reject(); }
    c.t("Fir").first();
    c.t("Fir").edit();
    { forms::TEdFir f(*c.tab); looker.look(&f, "TEdFir"); f.reject(); }
    {
        forms::TKonv f(*c.tab);
        f.LStav->setText("Konvertujem " + f.FrDi->text() + "/Faktúry.dat");
        f.PB->setRange(0, 120);
        f.PB->setValue(45);
        looker.look(&f, "TKonv");
    }
    { forms::TAbo f; looker.look(&f, "TAbo"); }

    // The cash-register sale.
    {
        dok.first();
        saletest::RecordingEcr ecr;
        forms::TERP f(*c.tab, ecr);
        looker.look(&f, "TERP");
    }

    // Printing: the template list, the preview, the print dialog and the designer.
    forms::Seams().printer = [&] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(c.env.home + "/tlac.pdf");
        return p;
    };
    formstest::WhenShown<forms::TPrt>([&](forms::TPrt* list) {
        looker.look(list, "TPrt");
        formstest::WhenShown<forms::TPrnPreview>([&](forms::TPrnPreview* p) {
            p->attach();
            looker.look(p, "TPrnPreview");
            formstest::WhenShown<forms::TPrnDlg>([&](forms::TPrnDlg* d) {
                looker.look(d, "TPrnDlg");
                d->reject();
            }, p);
            p->button(forms::TPrnPreview::Print)->click();
            formstest::WhenShown<forms::TRepDesigner>([&](forms::TRepDesigner* d) {
                looker.look(d, "TRepDesigner");
                d->reject();
            }, p);
            p->button(forms::TPrnPreview::Design)->click();
            p->reject();
        }, list);
        list->printSelected();
        list->reject();
    });
    dok.first();
    forms::PrintDocument(nullptr);

    const QStringList expected = {"TSelDir", "TEdDir", "TLog", "TUsr", "TEdUsr", "TEdHes", "TLogn", "TStp",
                                  "TOst", "SpravaOtazka", "TPl", "TSelObd", "TEdDok", "TEdDoP-volna",
                                  "TEdDoP-sortiment", "TEdDok-novy", "TEdUhr", "TEdPrD-7", "TEdPrD-9", "TEdDoT", "TFPol",
                                  "TAdr-vyber", "TAdr", "TAdr-bez-telefonu", "TUsP", "TPrec", "TUct", "TSpc", "TUsT", "TEdAdr", "TEdAdS",
                                  "TEdUsS", "TEdUsP", "TEdUct", "TEdSpc", "TEdUsT", "TEdFir", "TKonv", "TAbo", "TERP", "TPrt", "TPrnPreview", "TPrnDlg", "TRepDesigner"};
    EXPECT_EQ(looker.looked, expected);
    EXPECT_TRUE(looker.faults.isEmpty()) << looker.faults.join("\n").toStdString();
}
