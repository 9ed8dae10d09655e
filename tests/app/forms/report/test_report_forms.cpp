/*
 * Drives the print preview, the print dialog, the template list and the template designer as a
 * user would, and checks the result in the windows, in the template file on disk and in PDF files
 * read by pdfinfo and pdftotext. forms::PrintDocument returns only when its windows are closed, so
 * a test first registers a handler with WhenShown, then makes the call. The handler works on the
 * window and must close it at the end; what it noted in captured variables is checked after the
 * call. A window opened from another one, such as the designer from the preview, needs its handler
 * before the click that opens it. forms::Seams() is shared by the whole program and replaces the
 * file dialog, the printer and the print dialog, so it is reset around the tests that set it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "../forms_fixture.h"
#include "../../core/report/report_fixture.h"
#include "app/core/settings/setup_record.h"
#include "app/forms/report/PageView.h"
#include "app/forms/report/TPrnDlg.h"
#include "app/forms/report/TPrnPreview.h"
#include "app/forms/report/TPrt.h"
#include "app/forms/report/TRepDesigner.h"
#include "app/forms/report/file_dialogs.h"
#include "app/forms/report/printing_ui.h"

using namespace morvane;
using forms::TPrnPreview;
using formstest::WhenShown;

namespace {

// Returns the file's content unchanged, so comparing two results compares the files byte for byte.
// A file that cannot be opened gives an empty array.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Takes the page count from the line of pdfinfo that starts with "Pages:". That prefix has six
// characters, so for "Pages:   4" mid(6) leaves "   4", trimmed to 4. The result is -1 when there
// is no such line, for example when the PDF does not exist.
int PdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

// The "-" sends the text to standard output, and -layout keeps it arranged as on the page.
// pdftotext ends each page with a form feed, by which the printing test splits the result into
// pages.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A company whose invoice has one template (Faktúra) for its print type.
struct OneTemplate : reporttest::Company {
    // The comma expression makes the application before the base class is built, which no
    // statement in the constructor body could do. With the two other templates removed,
    // PrintDocument opens the preview at once; with several it shows the template list first.
    explicit OneTemplate(int items) : Company((formstest::App(), items)) {
        QFile::remove(tab->PthPrn + "Dodaci list/Dodací list.xml");
        QFile::remove(tab->PthPrn + "PPD/Príjmový pokladničný doklad.xml");
        forms::Seams() = {};
    }
    // The seams may hold lambdas that refer to local variables of the test, so they must not
    // outlive it.
    ~OneTemplate() { forms::Seams() = {}; }
};

// The user's documents folder as the desktop names it in the user's folder list ("" when it
// cannot be written).
QString UserDocuments(const reporttest::Company& c) {
    // Creates the folder under the test's home and enters it as XDG_DOCUMENTS_DIR in
    // user-dirs.dirs. The folder named by XDG_CONFIG_HOME is not created here, so it must exist
    // already; otherwise the file does not open and the callers stop at their check for an empty
    // result.
    const QString docs = c.env.home + "/Dokumenty";
    QDir().mkpath(docs);
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
    if (!dirs.open(QIODevice::WriteOnly)) return {};
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + docs + "\"\n").toUtf8());
    return docs;
}

bool Enabled(TPrnPreview* p, TPrnPreview::Button b) { return p->button(b)->isEnabled(); }

}  // namespace

TEST(PrintPreview, NavigationZoomAndTitle) {
    OneTemplate c(120);
    bool seen = false;
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        seen = true;
        p->attach();
        EXPECT_EQ(p->windowTitle(), "Faktúra (2012_05)");
        EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
        // The number of pages depends on the layout, so it is read and not fixed. At least three
        // are needed: one step from the first page must lead to a page that is not yet the last.
        const int n = p->pageCount();
        ASSERT_GE(n, 3);
        EXPECT_EQ(p->pageIndicator()->text(), QString("1 / %1").arg(n));
        EXPECT_EQ(p->topMargin()->text(), "10");
        EXPECT_EQ(p->bottomMargin()->text(), "10");
        EXPECT_FALSE(Enabled(p, TPrnPreview::First));
        EXPECT_FALSE(Enabled(p, TPrnPreview::Prior));
        EXPECT_TRUE(Enabled(p, TPrnPreview::Next));
        p->button(TPrnPreview::Next)->click();
        EXPECT_EQ(p->pageIndicator()->text(), QString("2 / %1").arg(n));
        EXPECT_TRUE(Enabled(p, TPrnPreview::First));
        p->button(TPrnPreview::Last)->click();
        // The view counts pages from 0, the indicator from 1.
        EXPECT_EQ(p->view()->page(), n - 1);
        EXPECT_FALSE(Enabled(p, TPrnPreview::Next));
        EXPECT_FALSE(Enabled(p, TPrnPreview::Last));
        p->button(TPrnPreview::First)->click();
        EXPECT_EQ(p->view()->page(), 0);

        // Zoom in by 0.2 while at most 3, out by 0.2 while at least 0.5.
        for (int i = 0; i < 20; ++i) p->button(TPrnPreview::ZoomIn)->click();
        // At 3.0 one more step is still allowed, so the zoom ends at 3.2, and the clicks left of
        // the twenty fall on a disabled button. Repeated steps of 0.2 are not exact in binary,
        // hence the tolerance.
        EXPECT_NEAR(p->view()->zoom(), 3.2, 1e-9);
        EXPECT_FALSE(Enabled(p, TPrnPreview::ZoomIn));
        for (int i = 0; i < 20; ++i) p->button(TPrnPreview::ZoomOut)->click();
        // From 3.2 thirteen steps lead to 0.6, which is still at least 0.5, so a fourteenth goes
        // to 0.4 and the button is disabled there.
        EXPECT_NEAR(p->view()->zoom(), 0.4, 1e-9);
        EXPECT_FALSE(Enabled(p, TPrnPreview::ZoomOut));
        EXPECT_TRUE(Enabled(p, TPrnPreview::ZoomIn));
        p->button(TPrnPreview::FourPages)->click();
        EXPECT_TRUE(p->view()->fourPages());
        // One click has to undo two things: the view of four pages and the zoom of 0.4 left from
        // above.
        p->button(TPrnPreview::Zoom100)->click();
        EXPECT_FALSE(p->view()->fourPages());
        EXPECT_DOUBLE_EQ(p->view()->zoom(), 1.0);
        QTest::keyClick(p, Qt::Key_Escape);
    });
    forms::PrintDocument(nullptr);
    // Fails when no preview came up, in which case none of the checks in the handler would have
    // run.
    EXPECT_TRUE(seen);
}

TEST(PrintPreview, MarginChangeRewritesTheTemplateViewingDoesNot) {
    OneTemplate c(3);
    // The content before the first preview; looking through the report and closing it must leave
    // the same bytes.
    const QByteArray before = Bytes(c.faktura());
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Next)->click();
        p->button(TPrnPreview::Close)->click();
    });
    forms::PrintDocument(nullptr);
    EXPECT_EQ(Bytes(c.faktura()), before);

    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->topMargin()->setText("25");
        // setText alone does not send editingFinished, which a line edit sends when the user
        // leaves the field or presses Enter, so the test sends it itself.
        emit p->topMargin()->editingFinished();
        p->bottomMargin()->setText("300");        // cut to 120 mm
        emit p->bottomMargin()->editingFinished();
        EXPECT_EQ(p->bottomMargin()->text(), "120");
        ASSERT_GE(p->pageCount(), 1);
        p->close();
    });
    forms::PrintDocument(nullptr);
    // Both margins are read back from the file, so this covers the limit of 120 as saved and not
    // only as shown in the field.
    const auto saved = report::ReportTemplate::Load(c.faktura());
    EXPECT_DOUBLE_EQ(saved.page.top, 25);
    EXPECT_DOUBLE_EQ(saved.page.bottom, 120);
    EXPECT_TRUE(c.dialogs.texts().isEmpty()) << c.dialogs.texts().join("|").toStdString();
}

TEST(PrintPreview, PdfExportProposesTheTitleInTheDocumentsFolder) {
    OneTemplate c(3);
    const QString docs = UserDocuments(c);
    ASSERT_FALSE(docs.isEmpty());
    QString proposed;
    // Given without an extension on purpose: the PDF is looked for below under this name with
    // ".pdf" added by the export.
    const QString target = c.env.home + "/vystup";
    // Stands in for the file dialog: it notes the proposed path and answers with the target as if
    // the user had chosen it.
    forms::Seams().fileName = [&](QWidget*, const QString&, const QString& p, const QString& filter, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(filter, "PDF (*.pdf)");
        proposed = p;
        return target;
    };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Pdf)->click();
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // The document's number is 2012/05 in the printed text but 2012_05 in the file name, where a
    // slash would separate folders.
    EXPECT_EQ(proposed, docs + "/Faktúra (2012_05).pdf");
    EXPECT_EQ(PdfPages(target + ".pdf"), 1);
    const QString text = PdfText(target + ".pdf");
    EXPECT_TRUE(text.contains("2012/05") && text.contains("79,20")) << text.toStdString();
}

TEST(PrintPreview, PrintsChosenPagesCopiesAndCollationToAFilePrinter) {
    OneTemplate c(120);
    const QString out = c.env.home + "/tlac.pdf";
    // Gives the preview a printer that writes a PDF, so the test needs no real one and can read
    // back what was printed. The printer passes to the caller, which the returned unique_ptr makes
    // plain.
    forms::Seams().printer = [&] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(out);
        return p;
    };
    // Registered before the preview's handler runs, because the click on Print there opens this
    // dialog and goes on only when it is closed.
    WhenShown<forms::TPrnDlg>([&](forms::TPrnDlg* d) {
        // The list field has a text from the start, although the range chosen at first is all
        // pages.
        EXPECT_EQ(d->pageList()->text(), "1,3,5-12");
        EXPECT_TRUE(d->rangeButton(forms::PrintOptions::Range::All)->isChecked());
        d->rangeButton(forms::PrintOptions::Range::List)->setChecked(true);
        d->pageList()->setText("1-3");
        d->whichButton(forms::PrintOptions::Which::Odd)->setChecked(true);
        d->copies()->setValue(2);
        d->collation()->click();                 // collated is first; a click makes it uncollated
        const auto o = d->options();
        EXPECT_FALSE(o.collate);
        d->accept();
    });
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Print)->click();
        // The click returns only after the printing has ended, so the PDF is complete once the
        // preview is closed.
        EXPECT_FALSE(p->isPrinting());
        p->reject();
    });
    forms::PrintDocument(nullptr);
    EXPECT_EQ(PdfPages(out), 4);                 // 1, 1, 3, 3
    // The form feed after the last page leaves an empty piece at the end, so four pages may split
    // into five pieces; hence at least four.
    const QStringList pages = PdfText(out).split('\f');
    ASSERT_GE(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains("Faktúra č. 2012/05"));
    EXPECT_TRUE(pages[1].contains("Faktúra č. 2012/05"));
    // The heading with the number stands on page 1 but not on page 3. Two pieces in a row with it
    // therefore show the order 1, 1, 3, 3; collated copies would come as 1, 3, 1, 3 and fail at
    // the second piece.
    EXPECT_FALSE(pages[2].contains("Faktúra č. 2012/05"));
    EXPECT_TRUE(pages[3].contains(QString("Strana 3 /")));

    std::vector<int> order;
    // From here on the choice of pages is checked without any window, for a report of 5 pages. The
    // options not set below keep their defaults.
    forms::PrintOptions o;
    o.copies = 2;
    o.range = forms::PrintOptions::Range::Current;
    o.currentPage = 2;
    ASSERT_TRUE(forms::PagesToPrint(o, 5, order));
    // The current page is counted from 1, and with two copies it comes twice.
    EXPECT_EQ(order, (std::vector<int>{2, 2}));
    o.range = forms::PrintOptions::Range::All;
    o.which = forms::PrintOptions::Which::Even;
    ASSERT_TRUE(forms::PagesToPrint(o, 5, order));
    // The even pages among 5 are 2 and 4. The copies are collated by default, so the whole set is
    // repeated instead of 2, 2, 4, 4. The result also shows that a call replaces what the vector
    // held before.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 2, 4}));
}

TEST(PrintPreview, ClosingWhilePrintingCancelsThePrintAndKeepsTheWindow) {
    OneTemplate c(120);
    const QString out = c.env.home + "/zrusena.pdf";
    forms::Seams().printer = [&] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(out);
        return p;
    };
    int printed = -1;
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        // Set inside the handler because it needs the preview. It accepts the options as they are
        // and leaves a zero timer behind, which fires when events are next processed, and that has
        // to happen while the pages are being printed. The timer belongs to p, so it would not
        // fire for a window already deleted.
        forms::Seams().printDialog = [p](QPrinter&, int, forms::PrintOptions&) {
            // Runs while the pages go out: the window stays, the print stops.
            QTimer::singleShot(0, p, [p] {
                EXPECT_TRUE(p->isPrinting());
                // The report cannot be paged through while it is being printed.
                EXPECT_FALSE(p->button(TPrnPreview::Next)->isEnabled());
                // During a print, closing asks for the print to stop and is otherwise refused, so
                // the window must still be visible on the next line.
                p->close();
                EXPECT_TRUE(p->isVisible());
            });
            return true;
        };
        p->button(TPrnPreview::Print)->click();
        EXPECT_FALSE(p->isPrinting());
        EXPECT_TRUE(p->isVisible());
        // A cancelled print may leave no file at all, which counts as zero pages.
        printed = QFileInfo::exists(out) ? PdfPages(out) : 0;
        // No print is running now, so this time the window does close and PrintDocument can
        // return.
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // A report of 120 items has at least three pages, as the navigation test requires, so fewer
    // than three means that the print was cut short.
    EXPECT_LT(printed, 3);
    EXPECT_TRUE(c.dialogs.texts().isEmpty()) << c.dialogs.texts().join("|").toStdString();
}

TEST(PrintPreview, WithoutPrintersTheUserIsTold) {
    // No printer is put in through the seams here, so the outcome depends on the machine; with
    // printers installed the message would not come.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
    OneTemplate c(1);
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Print)->click();
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // Comparing the whole list also makes sure that the message is shown just once.
    EXPECT_EQ(c.dialogs.texts(), QStringList{"Nie je nainštalovaná žiadna tlačiareň !"});
}

TEST(PrintPreview, PreparedReportSavedAndLoadedBack) {
    OneTemplate c(3);
    const QString file = c.env.home + "/zostava.mpr";
    // One answer for both dialogs: the report is saved to this file and then opened from it again.
    forms::Seams().fileName = [&](QWidget*, const QString&, const QString&, const QString&, bool) { return file; };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Save)->click();
        // Cut to half its length between saving and opening, so the file exists but its content
        // breaks off.
        QFile::resize(file, QFileInfo(file).size() / 2);     // damaged on disk
        p->button(TPrnPreview::Open)->click();
        EXPECT_EQ(p->pageCount(), 1);                          // the shown report is kept
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // Exactly one message is expected for the saving and the failed opening together.
    ASSERT_EQ(c.dialogs.texts().size(), 1);
}

TEST(PrintPreview, PreparedReportDialogsStartInTheDocumentsFolder) {
    OneTemplate c(3);
    const QString docs = UserDocuments(c);
    ASSERT_FALSE(docs.isEmpty());
    QStringList proposed;
    forms::Seams().fileName = [&](QWidget*, const QString&, const QString& p, const QString& filter, bool) {
        EXPECT_EQ(filter, "Pripravená zostava (*.mpr)");
        proposed << p;
        // An empty name is how the file dialog reports that the user cancelled.
        return QString();   // cancelled
    };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        p->button(TPrnPreview::Save)->click();
        p->button(TPrnPreview::Open)->click();
        EXPECT_EQ(p->pageCount(), 1);
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // In the order of the clicks: saving proposes the folder with the report's title as the file
    // name, opening only the folder, since there is no name to propose yet.
    EXPECT_EQ(proposed, QStringList({docs + "/Faktúra (2012_05).mpr", docs}));
    EXPECT_TRUE(c.dialogs.texts().isEmpty()) << c.dialogs.texts().join("|").toStdString();
}

TEST(TemplateList, SeveralTemplatesListedPrintedAndClosed) {
    // OneTemplate will not do here, as it removes the other templates, so its first steps are made
    // by hand: the application before the company, then empty seams.
    formstest::App();
    reporttest::Company c(2);
    forms::Seams() = {};
    // With 0 the list stays open after a print, so two templates can be printed from it in turn.
    c.tab->Setup.setValue(settings::SetupField::ZatvarajZoznam, 0);
    QStringList titles;
    int previews = 0;
    WhenShown<forms::TPrt>([&](forms::TPrt* list) {
        EXPECT_EQ(list->windowTitle(), "Tlačové zostavy");
        ASSERT_EQ(list->list()->count(), 3);
        EXPECT_EQ(list->list()->item(0)->text(), "Faktúra");
        EXPECT_EQ(list->list()->item(1)->text(), "Dodací list");
        EXPECT_EQ(list->list()->item(2)->text(), "Príjmový pokladničný doklad");
        EXPECT_EQ(list->list()->currentRow(), 0);
        // Used for both prints: it notes the title of the preview and closes it, which lets the
        // list go on.
        std::function<void(TPrnPreview*)> close = [&](TPrnPreview* p) { titles << p->windowTitle(); ++previews; p->reject(); };
        WhenShown<TPrnPreview>(close);
        // Return prints the current row, which is row 0 here; the button further down prints row
        // 1. The preview is already closed when the key press returns, so the visibility of the
        // list can be checked at once.
        QTest::keyClick(list->list(), Qt::Key_Return);     // prints Faktúra; the list stays
        EXPECT_TRUE(list->isVisible());
        list->list()->setCurrentRow(1);
        WhenShown<TPrnPreview>(close);
        list->printButton()->click();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    forms::PrintDocument(nullptr);
    // The titles name the templates in the order printed, so this also proves that each print took
    // the selected row.
    EXPECT_EQ(titles, (QStringList{"Faktúra (2012_05)", "Dodací list (2012_05)"}));

    // With ZatvarajZoznam the list closes after a print.
    c.tab->Setup.setValue(settings::SetupField::ZatvarajZoznam, 1);
    bool closed = false;
    WhenShown<forms::TPrt>([&](forms::TPrt* list) {
        WhenShown<TPrnPreview>([&](TPrnPreview* p) { p->reject(); });
        // Returns after the preview is closed, so the next line sees whether the list has closed
        // itself, before the handler ends.
        list->printSelected();
        closed = !list->isVisible();
    });
    forms::PrintDocument(nullptr);
    EXPECT_TRUE(closed);
}

TEST(TemplateDesigner, EditsSavesAndThePreviewPreparesAgain) {
    OneTemplate c(3);
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        WhenShown<forms::TRepDesigner>([&](forms::TRepDesigner* d) {
            // The tree holds the page, the bands and their objects.
            ASSERT_GT(d->tree()->topLevelItem(0)->childCount(), 3);
            const auto& bands = d->working().bands;
            // Looks for the object named Nadpis and notes its band and its place in that band, the
            // pair that select() takes. Both are set together, so checking object alone is enough
            // to know that it was found.
            int title = -1, object = -1;
            for (size_t b = 0; b < bands.size(); ++b)
                for (size_t o = 0; o < bands[b].objects.size(); ++o)
                    if (bands[b].objects[o].name == "Nadpis") { title = int(b); object = int(o); }
            ASSERT_GE(object, 0);
            d->select(title, object);
            // A broken expression is reported in the status line; editing goes on.
            EXPECT_TRUE(d->setProperty("text", "Faktúra [1 +"));
            // The bracket opened before "1 +" is never closed. The text is taken nevertheless, and
            // only the status line reports the error.
            EXPECT_TRUE(d->status()->text().contains("Chýba ]")) << d->status()->text().toStdString();
            EXPECT_TRUE(d->setProperty("text", "Daňový doklad [Dok.\"Cislo\"]"));
            // Unlike a broken expression, a size that is not a number is refused and setProperty
            // returns false.
            EXPECT_FALSE(d->setProperty("size", "abc"));
            EXPECT_TRUE(d->setProperty("size", "20"));
            ASSERT_EQ(d->previewReport().pages.size(), 1u);
            bool found = false;
            // The designer's own preview has to follow the edits before they are saved: the
            // expression in brackets is worked out to the document's number, 2012/05.
            for (const auto& it : d->previewReport().pages[0].items) found |= it.text == "Daňový doklad 2012/05";
            EXPECT_TRUE(found);
            d->addObject(report::ReportObject::Kind::Line);
            d->addBand(report::Band::Type::Summary);
            // Removing what is selected after these two additions must not touch Nadpis, which is
            // looked for in the saved file at the end.
            d->removeSelected();
            EXPECT_TRUE(d->save());
            d->accept();
        });
        p->button(TPrnPreview::Design)->click();
        // Prepared again from the saved template.
        bool shown = false;
        // The click on Design has returned, so the designer is closed and the preview, still open,
        // must already hold the new heading.
        for (const auto& it : p->job().prepared.pages[0].items) shown |= it.text == "Daňový doklad 2012/05";
        EXPECT_TRUE(shown);
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // The file has to hold the expression itself, not the number worked out from it.
    const auto saved = report::ReportTemplate::Load(c.faktura());
    bool found = false;
    for (const auto& b : saved.bands)
        for (const auto& o : b.objects) found |= o.name == "Nadpis" && o.text == "Daňový doklad [Dok.\"Cislo\"]" && o.size == 20;
    EXPECT_TRUE(found);
}

// "4 strany" shows four pages whole: in a row where the window is wide enough for them at the
// zoom, else smaller, never with a scroll bar; one page again at "100 %".
TEST(PrintPreview, FourPagesFitTheWindow) {
    // Enough items for the four pages that the check needs.
    OneTemplate c(200);
    // A window size with the grid expected in it; realSize tells whether the pages fit without
    // being made smaller. An A4 page has about 794 by 1123 pixels at 96 dots per inch, so a row of
    // four needs 3176 and fits into 3500. In 1280 by 800 a row allows a scale of about 0.40, two
    // by two only 0.36. In 900 by 1000 a row allows 0.28, two by two about 0.45, so two columns
    // are better there.
    struct Window { int w, h; int columns; bool realSize; };
    const Window windows[] = {
        {3500, 1400, 4, true},    // four A4 pages side by side at real size
        {1280, 800, 4, false},    // a usual screen: a row of four, smaller
        {900, 1000, 2, false},    // an upright window: two by two
    };
    bool seen = false;
    // A failed check must still close the window, or the test would wait for it.
    auto check = [&](TPrnPreview* p) {
        ASSERT_GE(p->pageCount(), 4);
        // A maximized window would not keep to the sizes set below.
        p->setWindowState(Qt::WindowNoState);
        forms::PageView* v = p->view();
        for (const auto& w : windows) {
            SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h));
            p->resize(w.w, w.h);
            // Each round starts from zoom 1.0, on which the scale expected in the widest window
            // rests.
            p->button(TPrnPreview::Zoom100)->click();
            p->button(TPrnPreview::FourPages)->click();
            // Lets the new size and layout reach the view before it is measured.
            QCoreApplication::processEvents();
            EXPECT_TRUE(v->fourPages());
            EXPECT_EQ(v->shownPages(), 4);
            EXPECT_EQ(v->columns(), w.columns);
            // A maximum of 0 means that there is nothing to scroll in that direction.
            EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
            EXPECT_LE(v->widget()->width(), v->viewport()->width());
            if (w.realSize) EXPECT_DOUBLE_EQ(v->shownScale(), 1.0);
            else EXPECT_LT(v->shownScale(), 1.0);
            // Zooming out goes below the fitting size; back at 100 % one page at real size.
            const double fit = v->shownScale();
            p->button(TPrnPreview::ZoomOut)->click();
            // Less or equal, because one step takes the zoom only from 1.0 to 0.8. In the widest
            // window this makes the pages smaller, but where they already had to shrink to about
            // 0.4 to fit, the scale can stay as it is.
            EXPECT_LE(v->shownScale(), fit);
            p->button(TPrnPreview::Zoom100)->click();
            EXPECT_FALSE(v->fourPages());
            EXPECT_EQ(v->shownPages(), 1);
            EXPECT_DOUBLE_EQ(v->shownScale(), 1.0);
        }
    };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        seen = true;
        p->attach();
        check(p);
        p->reject();
    });
    forms::PrintDocument(nullptr);
    EXPECT_TRUE(seen);
}

// The designer speaks Slovak: the band kinds in the list and the tree, the object kinds, and
// the properties' names, while the template file keeps the names it is written with.
TEST(TemplateDesigner, PropertiesAndBandKindsAreShownInSlovak) {
    OneTemplate c(3);
    // The property names as the template file writes them; none of them may appear in the
    // designer's table.
    const QStringList english = {"name", "width", "height", "left", "top", "right", "bottom", "dataset", "for", "visible",
                                 "stretch", "x", "y", "w", "h", "text", "font", "size", "bold", "italic", "underline",
                                 "align", "valign", "wrap", "frame", "skipempty", "color", "fill", "source"};
    const QStringList kinds = {"title", "pageHeader", "header", "master", "detail", "footer", "pageFooter", "summary",
                               "text", "picture", "line", "rect"};
    // A failed check must still close the designer, or the test would wait for it.
    auto check = [&](forms::TRepDesigner* d) {
        // Takes the first combo box found in the designer for the list of band kinds, so it must
        // be asked for before an editor in the table adds another.
        auto* bandKinds = d->findChild<QComboBox*>();
        ASSERT_TRUE(bandKinds);
        QStringList listed;
        for (int i = 0; i < bandKinds->count(); ++i) listed << bandKinds->itemText(i);
        EXPECT_EQ(listed, (QStringList{"Hlavička zostavy", "Hlavička strany", "Hlavička údajov", "Údaje", "Podriadené údaje",
                                       "Päta údajov", "Päta strany", "Záver zostavy"}));
        QTreeWidgetItem* root = d->tree()->topLevelItem(0);
        EXPECT_EQ(root->child(0)->text(0), "Hlavička zostavy: Hlavicka");
        QStringList objects;
        for (int b = 0; b < root->childCount(); ++b) {
            const QString band = root->child(b)->text(0);
            // A band's label is its kind, a colon and its name: from "Hlavička zostavy: Hlavicka"
            // the part before the colon is taken, which must not be a kind as the file writes it.
            EXPECT_FALSE(kinds.contains(band.section(':', 0, 0))) << band.toStdString();
            for (int o = 0; o < root->child(b)->childCount(); ++o)
                objects << root->child(b)->child(o)->text(0).section(':', 0, 0).section(' ', 0, 0);
        }
        // The template holds many objects of the same kind, in its own order. With repeats removed
        // and both lists sorted, only the set of kinds is compared.
        objects.removeDuplicates();
        QStringList want{"Text", "Obrázok", "Čiara", "Obdĺžnik"};
        objects.sort();
        want.sort();
        EXPECT_EQ(objects, want);

        // The property names of the page, a band and each kind of object.
        QTableWidget* props = d->properties();
        // Reads the names from the table anew at each call, because every select() may fill it
        // with other rows.
        auto names = [&] {
            QStringList n;
            for (int r = 0; r < props->rowCount(); ++r) n << props->item(r, 0)->text();
            return n;
        };
        // Without a band and an object the page itself is selected; below, a band with -1 for the
        // object selects the band.
        d->select(-1, -1);
        EXPECT_EQ(names(), (QStringList{"Názov zostavy", "Šírka strany (mm)", "Výška strany (mm)", "Ľavý okraj (mm)",
                                        "Horný okraj (mm)", "Pravý okraj (mm)", "Dolný okraj (mm)"}));
        const auto& bands = d->working().bands;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
            d->select(b, -1);
            for (const QString& n : names()) EXPECT_FALSE(english.contains(n)) << n.toStdString();
            for (int o = 0; o < static_cast<int>(bands[b].objects.size()); ++o) {
                d->select(b, o);
                for (const QString& n : names()) EXPECT_FALSE(english.contains(n)) << n.toStdString();
            }
        }

        // Editing a value in the table, by the keyboard, sets the property it names.
        int title = -1, object = -1;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b)
            for (int o = 0; o < static_cast<int>(bands[b].objects.size()); ++o)
                if (bands[b].objects[o].name == "Nadpis") { title = b; object = o; }
        ASSERT_GE(object, 0);
        d->select(title, object);
        // The row is found by the Slovak name that the user sees; indexOf gives -1 when no row has
        // it.
        const int row = static_cast<int>(names().indexOf("Veľkosť písma (body)"));
        ASSERT_GE(row, 0);
        props->setFocus();
        props->setCurrentCell(row, 1);
        QTest::keyClick(props, Qt::Key_F2);
        // F2 opens the cell's editor as a child of the table's viewport, so that is where it is
        // looked for.
        auto* editor = props->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        // Selects the old value first, so that typing replaces it wherever the cursor stands.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "18");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the view takes the edited value when its editor closes
        // The reference taken above still shows the designer's working copy, so the edited size
        // can be read through it.
        EXPECT_EQ(d->working().bands[title].objects[object].size, 18);
        EXPECT_TRUE(d->save());
    };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        WhenShown<forms::TRepDesigner>([&](forms::TRepDesigner* d) {
            check(d);
            d->accept();
        });
        p->button(TPrnPreview::Design)->click();
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // The file keeps its own names.
    const QByteArray saved = Bytes(c.faktura());
    // Looks at the raw text of the file, since loading it would not show which words it is written
    // with.
    EXPECT_TRUE(saved.contains("type=\"title\"") && saved.contains("type=\"pageFooter\"") && saved.contains("size=\"18\""));
    EXPECT_FALSE(saved.contains("Veľkosť") || saved.contains("Hlavička zostavy"));
    EXPECT_EQ(report::ReportTemplate::Load(c.faktura()).bands[0].type, report::Band::Type::Title);
}

// The switches and alignments show their values in Slovak and are chosen from a list of them;
// the file keeps the values it is written with, and a template saved unchanged is the same file.
TEST(TemplateDesigner, SwitchesAndAlignmentsAreShownInSlovakAndSavedAsTheFileWritesThem) {
    OneTemplate c(3);
    // The template as the program writes it, before the designer opens it.
    const QByteArray before = report::ReportTemplate::Load(c.faktura()).toBytes();
    ASSERT_FALSE(before.isEmpty());
    // For each property, under its name in the file, the values in the order in which its list
    // must offer them.
    const QMap<QString, QStringList> shownValues = {
        {"align", {"vľavo", "na stred", "vpravo"}}, {"valign", {"hore", "na stred", "dole"}},
        {"bold", {"nie", "áno"}},     {"italic", {"nie", "áno"}},   {"underline", {"nie", "áno"}},
        {"wrap", {"nie", "áno"}},     {"stretch", {"nie", "áno"}},  {"skipempty", {"nie", "áno"}},
        {"frame", {"nie", "áno"}},
    };
    QByteArray savedUnchanged;
    // A failed check must still close the designer, or the test would wait for it.
    auto check = [&](forms::TRepDesigner* d) {
        QTableWidget* props = d->properties();
        // The cell shows the Slovak name, so the row is found by the name from the file kept in
        // its user data. The result is -1 when the selected band or object has no such property.
        const auto rowOf = [&](const QString& name) {
            for (int r = 0; r < props->rowCount(); ++r)
                if (props->item(r, 0)->data(Qt::UserRole).toString() == name) return r;
            return -1;
        };
        // Every switch and alignment of every band and object shows one of its Slovak values.
        const auto& bands = d->working().bands;
        // Properties that a selection lacks are skipped below, so without this set one that is
        // missing everywhere would go unnoticed. At the end all nine must have been met.
        QSet<QString> seen;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b)
            for (int o = -1; o < static_cast<int>(bands[b].objects.size()); ++o) {
                // The inner loop starts at -1, which selects the band itself before its objects.
                d->select(b, o);
                for (auto it = shownValues.begin(); it != shownValues.end(); ++it) {
                    const int r = rowOf(it.key());
                    if (r < 0) continue;
                    seen.insert(it.key());
                    EXPECT_TRUE(it.value().contains(props->item(r, 1)->text()))
                        << it.key().toStdString() << ": " << props->item(r, 1)->text().toStdString();
                }
            }
        EXPECT_EQ(seen.size(), shownValues.size());
        // Saved as it was opened: the same file.
        EXPECT_TRUE(d->save());
        // Read now, before the edits that follow, because the second save writes over the same
        // file.
        savedUnchanged = Bytes(c.faktura());

        // The title: chosen from the lists by the keyboard, centred and not bold.
        int title = -1, object = -1;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b)
            for (int o = 0; o < static_cast<int>(bands[b].objects.size()); ++o)
                if (bands[b].objects[o].name == "Nadpis") { title = b; object = o; }
        ASSERT_GE(object, 0);
        d->select(title, object);
        // The title must start aligned to the right and bold; otherwise the edits below would
        // change nothing and prove nothing.
        ASSERT_EQ(props->item(rowOf("align"), 1)->text(), "vpravo");
        ASSERT_EQ(props->item(rowOf("bold"), 1)->text(), "áno");
        const struct { const char* name; const char* choose; } edits[] = {{"align", "na stred"}, {"bold", "nie"}};
        for (const auto& e : edits) {
            props->setFocus();
            props->setCurrentCell(rowOf(e.name), 1);
            // An editor is deleted only by a later event. Without this the search below could find
            // the combo box of the edit before.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the last edit's editor
            QTest::keyClick(props, Qt::Key_F2);
            auto* box = props->viewport()->findChild<QComboBox*>();
            ASSERT_TRUE(box) << e.name;
            QStringList offered;
            for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
            // Compares the order as well as the values.
            EXPECT_EQ(offered, shownValues[e.name]);
            box->setCurrentIndex(box->findText(QString::fromUtf8(e.choose)));
            // Choosing an entry changes only the box; Return closes the editor and hands the value
            // to the table.
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();   // the view takes the edited value when its editor closes
            EXPECT_EQ(props->item(rowOf(e.name), 1)->text(), QString::fromUtf8(e.choose));
        }
        // The working copy holds the value as the file writes it, "center", while the cell shows
        // "na stred".
        EXPECT_EQ(d->working().bands[title].objects[object].align, "center");
        EXPECT_FALSE(d->working().bands[title].objects[object].bold);
        // A value typed in Slovak counts as well; one outside the list is refused.
        props->item(rowOf("valign"), 1)->setText("Dole");
        // "Dole" with a capital letter counts as "dole", so letter case does not matter in a typed
        // value.
        EXPECT_EQ(d->working().bands[title].objects[object].valign, "bottom");
        props->item(rowOf("italic"), 1)->setText("možno");
        EXPECT_FALSE(d->working().bands[title].objects[object].italic);
        // The refused word does not stay in the cell either: it shows the value still in force
        // again.
        EXPECT_EQ(props->item(rowOf("italic"), 1)->text(), "nie");
        EXPECT_TRUE(d->save());
    };
    WhenShown<TPrnPreview>([&](TPrnPreview* p) {
        p->attach();
        WhenShown<forms::TRepDesigner>([&](forms::TRepDesigner* d) {
            check(d);
            d->accept();
        });
        p->button(TPrnPreview::Design)->click();
        p->reject();
    });
    forms::PrintDocument(nullptr);
    // Compares the save made before any edit, so opening the designer and saving must not alter a
    // single byte.
    EXPECT_EQ(savedUnchanged, before);
    const QByteArray saved = Bytes(c.faktura());
    // The quotes around nie limit the search to a whole attribute value, as those three letters
    // could also stand inside another word.
    EXPECT_FALSE(saved.contains("vľavo") || saved.contains("na stred") || saved.contains("áno") || saved.contains("\"nie\""));
    bool found = false;
    // The object must meet all the conditions at once: both choices from the lists, the typed
    // alignment, and italic left off after the refused word.
    for (const auto& b : report::ReportTemplate::Load(c.faktura()).bands)
        for (const auto& o : b.objects)
            found |= o.name == "Nadpis" && o.align == "center" && o.valign == "bottom" && !o.bold && !o.italic;
    EXPECT_TRUE(found);
}
