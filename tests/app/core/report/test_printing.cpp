/*
 * Drives printing from the choice of a template to the preview, over a real company and real files
 * in its print folder. TlacDokladu finds the templates of a document type and either warns, prints
 * the only one or offers a list; Tlac prints one given file. Both reach the user through a
 * PrintUi, which FakeUi fills with callbacks that record titles and lists and let a test act as
 * the user. Messages are read from the company's scripted dialogs, and results from the files left
 * on disk.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "app/core/report/printing.h"
#include "report_fixture.h"

using namespace morvane::report;
using reporttest::Company;

namespace {

// Makes missing folders and replaces an existing file. The default content is no valid template,
// which is enough where files are only listed.
void Touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Reads the file as stored, without unpacking it, so a test can tell whether a template is still
// compressed.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The widgets as tests see them: what was previewed, and which entries the list offered.
struct FakeUi {
    std::vector<PrintJob*> seen;
    QStringList titles;
    std::vector<std::vector<TemplateEntry>> lists;
    std::function<void(PrintJob&)> onPreview;
    std::function<void(const std::vector<TemplateEntry>&, const std::function<void(int)>&)> onList;
    int busy = 0;

    // The callbacks hold `this`, so the FakeUi must outlive the PrintUi. They look up onPreview
    // and onList when called, so a test may change these between two print calls.
    PrintUi ui() {
        PrintUi u;
        // Counts switches on and off; zero means that each switch on has been paired with a switch
        // off.
        u.waitCursor = [this](bool on) { busy += on ? 1 : -1; };
        u.preview = [this](PrintJob& job) {
            EXPECT_EQ(busy, 0);   // the cursor is back before the preview shows
            titles << job.title;
            if (onPreview) onPreview(job);
        };
        u.chooseTemplate = [this](const std::vector<TemplateEntry>& e, const std::function<void(int)>& print) {
            lists.push_back(e);
            if (onList) onList(e, print);
        };
        return u;
    }
};

}  // namespace

TEST(Printing, TemplatesListedBySubFolderThenSortedWithin) {
    // Built without the shipped templates, so that the list holds just the files made here.
    Company c(1, false);
    const QString p = c.tab->PthPrn;
    Touch(p + "PPD/b.xml");
    Touch(p + "PPD/A.xml");
    Touch(p + "Dodaci list/Dodaci list.xml");
    Touch(p + "Faktura/Faktura.xml");
    Touch(p + "Faktura/čierna.xml");
    Touch(p + "Faktura/bez pripony");
    QDir().mkpath(p + "Faktura/podpriecinok.xml");   // folders are not templates
    Touch(p + "Dobropis/Dobropis.xml");                // another type's folder

    std::vector<TemplateEntry> e = ListTemplates(p, 2);
    QStringList shown;
    for (const auto& x : e) shown << x.shown;
    // Folders come in the order of the document type, not of the alphabet: Faktura, Dodaci list,
    // PPD. Within a folder the sort ignores case and follows the language: "čierna" stands before
    // "Faktura" and "A" before "b". A file without an extension is listed too.
    EXPECT_EQ(shown, (QStringList{"bez pripony", "čierna", "Faktura", "Dodaci list", "A", "b"}));
    EXPECT_EQ(e[2].path, p + "Faktura/Faktura.xml");

    EXPECT_EQ(PrintFolders(3), (QStringList{"Dobropis", "VPD"}));
    EXPECT_EQ(PrintFolders(400), (QStringList{"Sortiment"}));
    // A type with no folders gives an empty list, although the print folder holds templates.
    EXPECT_TRUE(PrintFolders(10).isEmpty());
    EXPECT_TRUE(ListTemplates(p, 10).empty());
}

TEST(Printing, NoneOneOrSeveralTemplates) {
    Company c(2, false);
    FakeUi ui;
    // None: the warning, nothing shown.
    TlacDokladu(*c.tab, 2, ui.ui());
    ASSERT_EQ(c.dialogs.texts().size(), 1);
    EXPECT_EQ(c.dialogs.texts().last(), "Neboli nájdené súbory s tlačovými zostavami !");
    EXPECT_TRUE(ui.titles.isEmpty());

    // One: straight to the preview, titled with the document number made safe.
    reporttest::CopyShippedTemplates(c.tab->PthPrn);
    // With these two gone, one template is left in the folders of type 2, so no list is offered.
    QFile::remove(c.tab->PthPrn + "Dodaci list/Dodací list.xml");
    QFile::remove(c.tab->PthPrn + "PPD/Príjmový pokladničný doklad.xml");
    TlacDokladu(*c.tab, 2, ui.ui());
    EXPECT_TRUE(ui.lists.empty());
    ASSERT_EQ(ui.titles.size(), 1);
    // The slash of the number 2012/05 becomes an underscore in the title.
    EXPECT_EQ(ui.titles[0], "Faktúra (2012_05)");

    // Several: the list, and printing from it uses the same report name.
    reporttest::CopyShippedTemplates(c.tab->PthPrn);
    // Plays a user who prints the second and the third entry; indexes count from zero in the order
    // of the list.
    ui.onList = [](const std::vector<TemplateEntry>&, const std::function<void(int)>& print) { print(1); print(2); };
    TlacDokladu(*c.tab, 2, ui.ui());
    ASSERT_EQ(ui.lists.size(), 1u);
    EXPECT_EQ(ui.lists[0].size(), 3u);
    // The first title comes from the single-template run above, so it is skipped.
    EXPECT_EQ(ui.titles.mid(1), (QStringList{"Dodací list (2012_05)", "Príjmový pokladničný doklad (2012_05)"}));
    // Still the one warning from the first run: printing added no message.
    EXPECT_EQ(c.dialogs.texts().size(), 1);
}

TEST(Printing, MissingAndDamagedTemplatesAreReported) {
    Company c(1);
    FakeUi ui;
    const QString missing = c.tab->PthPrn + "Faktura/nie je.xml";
    EXPECT_FALSE(Tlac(*c.tab, missing, "x", {}, ui.ui()));
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem nájsť súbor s tlačovou zostavou !\n(" + missing + ")");

    // Hostile templates: a 100 KB sum of 50,000 terms (once a stack overflow) and an 800 KB date
    // pattern (once minutes of formatting).
    QByteArray sum = "<report><band type='title' height='5'><text>[1";
    // Starts at 1 because the first term is already in the text, which gives exactly 50,000 terms.
    for (int i = 1; i < 50000; ++i) sum += "+1";
    sum += "]</text></band></report>";
    const QByteArray pattern = "<report><band type='title' height='5'><text>[FormatDateTime('" + QByteArray(800000, 'd') +
                               "', Date)]</text></band></report>";
    // The message names the file and, below it, the cause: the XML's line, the band and the
    // field, what is too long.
    struct Case { const char* name; QByteArray bytes; const char* cause; };
    // Each cause is compared as a prefix, so some end before a column number. "1 +" has three
    // characters, so its missing value is reported at position 4, just past the end. The gzip case
    // passes its length because the bytes contain a zero, where a plain C string would end: 4 + 7
    // bytes and the closing zero make 12.
    const Case cases[] = {
        {"long sum.xml", sum, "Hlavička zostavy: Výraz je príliš dlhý"},
        {"long date pattern.xml", pattern, "Hlavička zostavy: Výraz je príliš dlhý"},
        {"empty.xml", "", "Súbor je prázdny"},
        {"not xml.xml", "\x89PNG garbage", "Chybný zápis XML (riadok 1, stĺpec 1)"},
        {"cut.xml", "<report>\n<band type='title' height='5'>\n<text>Faktú", "Súbor sa končí uprostred zápisu XML (riadok 3)"},
        {"tags crossed.xml", "<report>\n<band type='title' height='5'>\n<text>a</band>\n</text></report>",
         "Chybný zápis XML (riadok 3, stĺpec"},
        {"element in text.xml", "<report>\n<band type='title' height='5'>\n<text>a<b/>c</text></band></report>",
         "Prvok na nesprávnom mieste (riadok 3"},
        {"bad expression.xml", "<report><band type='title' height='5'><text>[1 +]</text></band></report>",
         "Hlavička zostavy: Chyba výrazu na pozícii 4: chýba hodnota (1 +)"},
        {"unknown field.xml", "<report><band type='title' name='Hlavicka' height='5'><text>[Dok.\"Nic\"]</text></band></report>",
         "Hlavička zostavy „Hlavicka“: Neznáme pole Dok.\"Nic\""},
        {"bad gzip.xml", QByteArray("\x1f\x8b\x08\x00garbage", 12), "Skomprimovaný súbor je neúplný"},
    };
    for (const auto& k : cases) {
        const QString f = c.tab->PthPrn + "Faktura/" + k.name;
        Touch(f, k.bytes);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(Tlac(*c.tab, f, "x", {}, ui.ui())) << k.name;
        EXPECT_LT(clock.elapsed(), 3000) << k.name;
        const QString head = "Súbor s tlačovou zostavou je poškodený !\n(" + f + ")\n";
        const QString shown = c.dialogs.texts().last();
        // The head contains the file's own path, so a message left over from the previous case
        // cannot pass.
        EXPECT_TRUE(shown.startsWith(head) && shown.mid(head.size()).startsWith(QString::fromUtf8(k.cause)))
            << k.name << ": " << shown.toStdString();
        // The wait cursor must be given back on the error path as well.
        EXPECT_EQ(ui.busy, 0) << k.name;
    }
    EXPECT_TRUE(ui.titles.isEmpty());
}

TEST(Printing, MarginChangeIsSavedBackViewingLeavesTheFileAlone) {
    Company c(3);
    FakeUi ui;
    const QByteArray before = Bytes(c.faktura());
    // Looks at the pages without setting marginsChanged, so the file must stay the same byte for
    // byte.
    ui.onPreview = [](PrintJob& job) { EXPECT_EQ(job.prepared.pages.size(), 1u); };
    ASSERT_TRUE(Tlac(*c.tab, c.faktura(), "Faktúra (2012/05)", {}, ui.ui()));
    EXPECT_EQ(Bytes(c.faktura()), before);

    ui.onPreview = [](PrintJob& job) {
        job.tmpl.page.top = 25;
        // Changing the template alone does not touch the pages already laid out; prepareAgain lays
        // them out anew with the new margin.
        job.prepareAgain();
        EXPECT_DOUBLE_EQ(job.prepared.pages[0].top, 25);
        // This flag is what makes Tlac write the template back after the preview.
        job.marginsChanged = true;
    };
    ASSERT_TRUE(Tlac(*c.tab, c.faktura(), "Faktúra (2012/05)", {}, ui.ui()));
    const ReportTemplate saved = ReportTemplate::Load(c.faktura());
    EXPECT_DOUBLE_EQ(saved.page.top, 25);
    // Everything else survives the round trip.
    ReportTemplate original = ReportTemplate::FromBytes(before);
    original.page.top = 25;
    // Both sides go through the same writer, so only a difference in content counts, not the
    // layout of the shipped file.
    EXPECT_EQ(saved.toBytes(), original.toBytes());

    // A compressed template stays compressed.
    const QString gz = c.tab->PthPrn + "Faktura/Komprimovana.xml";
    Touch(gz, Gzip(before));
    // The onPreview set above is still in place, so the margin changes here too and the compressed
    // file is written again.
    ASSERT_TRUE(Tlac(*c.tab, gz, "x", {}, ui.ui()));
    EXPECT_TRUE(IsGzip(Bytes(gz)));
    EXPECT_DOUBLE_EQ(ReportTemplate::Load(gz).page.top, 25);
}

TEST(Printing, ScriptVariablesReachTheTemplate) {
    Company c(1);
    c.tab->Stp.UNazov = "Môj doklad";
    c.tab->Tx = "Faktúry 2012";
    auto& dop = c.t("DoP");
    dop.first();
    dop.edit();
    // A discount on the invoice's only item, which makes [BezZliav] print "Nie".
    dop.setValue("Zlava", 5);
    dop.post();
    const QString f = c.tab->PthPrn + "Vsetky doklady/Premenne.xml";
    Touch(f, "<report name='v'><band type='title' height='5'><text x='0' y='0' w='190' h='5'>"
             "[UsrNazov]|[PopFlt]|[PolFlt]|[BezZliav]|[Cop]</text></band></report>");
    FakeUi ui;
    QString text;
    ui.onPreview = [&](PrintJob& job) { text = job.prepared.pages[0].items[0].text; };
    // Leaves Premenne.xml as the only template of type 100. With two, the list would be offered,
    // and as onList is not set, nothing would be previewed.
    QFile::remove(c.tab->PthPrn + "Vsetky doklady/Zoznam dokladov.xml");
    // The last argument reaches the template as [PolFlt]; [UsrNazov] comes from Stp.UNazov and
    // [PopFlt] from Tx.
    TlacDokladu(*c.tab, 100, ui.ui(), "Kladivo");
    EXPECT_EQ(text, "Môj doklad|Faktúry 2012|Kladivo|Nie|" + CreditLine());
    EXPECT_FALSE(DocumentHasNoDiscount(*c.tab));
    // Edits without first(), so printing must have left the item as the current row of DoP.
    dop.edit();
    dop.setValue("Zlava", 0);
    dop.post();
    EXPECT_TRUE(DocumentHasNoDiscount(*c.tab));
}
