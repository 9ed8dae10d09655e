#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include "app/core/report/page_painter.h"
#include "app/core/report/prepared_report.h"
#include "app/core/report/printing.h"
#include "app/core/report/report_datasets.h"
#include "app/core/report/report_engine.h"
#include "app/core/report/report_template.h"
#include "report_fixture.h"

using namespace morvane::report;
using reporttest::Company;

namespace {

const PreparedItem* FindText(const PreparedPage& page, const QString& contains) {
    for (const auto& it : page.items)
        if (it.kind == PreparedItem::Kind::Text && it.text.contains(contains)) return &it;
    return nullptr;
}
int CountText(const PreparedReport& r, const QString& contains) {
    int n = 0;
    for (const auto& p : r.pages)
        for (const auto& it : p.items)
            if (it.kind == PreparedItem::Kind::Text && it.text.contains(contains)) ++n;
    return n;
}

PreparedReport PrepareInvoice(Company& c) {
    ProgramReportData data(*c.tab, {});
    return Prepare(ReportTemplate::Load(c.faktura()), data.data());
}

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(ReportEngine, InvoiceOfARealCompanyLaysOutItsTexts) {
    Company c(3);
    const PreparedReport r = PrepareInvoice(c);
    ASSERT_EQ(r.pages.size(), 1u);
    const PreparedPage& p = r.pages[0];
    EXPECT_EQ(r.name, "Faktúra");

    // The title sits right-aligned at the top margin, the supplier and customer blocks below it.
    const PreparedItem* title = FindText(p, "Faktúra č. 2012/05");
    ASSERT_TRUE(title);
    EXPECT_DOUBLE_EQ(title->rect.top(), 10.0);
    EXPECT_DOUBLE_EQ(title->rect.right(), 200.0);
    EXPECT_EQ(title->align, 2);
    ASSERT_TRUE(FindText(p, "Dodávateľ s.r.o."));
    ASSERT_TRUE(FindText(p, "Odberateľ a.s."));
    EXPECT_LT(FindText(p, "Dodávateľ s.r.o.")->rect.left(), FindText(p, "Odberateľ a.s.")->rect.left());
    EXPECT_TRUE(FindText(p, "14.5.2012"));

    // Items one below the other, in order, under their header.
    const PreparedItem* head = FindText(p, "Cena/MJ");
    const PreparedItem* i1 = FindText(p, "Položka 0001");
    const PreparedItem* i3 = FindText(p, "Položka 0003");
    ASSERT_TRUE(head && i1 && i3);
    EXPECT_LT(head->rect.top(), i1->rect.top());
    EXPECT_NEAR(i3->rect.top() - i1->rect.top(), 12.0, 0.01);   // two rows of 6 mm

    // Amounts: item totals 20 + 22 + 24 = 66, VAT 20 % = 13.20, total 79.20 in words.
    EXPECT_TRUE(FindText(p, "24,00"));
    EXPECT_TRUE(FindText(p, "66,00"));
    EXPECT_TRUE(FindText(p, "13,20"));
    EXPECT_TRUE(FindText(p, "79,20"));
    EXPECT_TRUE(FindText(p, "Sedemdesiatdeväť"));
    EXPECT_TRUE(FindText(p, "Strana 1 / 1"));

    // The logo is a picture with the company's bytes.
    int pictures = 0;
    for (const auto& it : p.items) pictures += it.kind == PreparedItem::Kind::Picture && !it.picture.isEmpty();
    EXPECT_EQ(pictures, 1);
}

TEST(ReportEngine, LongItemListsBreakPagesAndRepeatHeaders) {
    Company c(120);
    auto& dok = c.t("Dok");
    const qint64 dokBefore = dok.bookmark();
    auto& dop = c.t("DoP");
    dop.moveTo(5);
    const qint64 dopBefore = dop.bookmark();

    const PreparedReport r = PrepareInvoice(c);
    ASSERT_GE(r.pages.size(), 3u);
    const int n = static_cast<int>(r.pages.size());
    EXPECT_EQ(CountText(r, "Cena/MJ"), n);                     // item header on every page
    EXPECT_EQ(CountText(r, "Faktúra č. 2012/05"), 1);          // title once
    EXPECT_EQ(CountText(r, "Položka "), 120);                  // every item once
    EXPECT_TRUE(FindText(r.pages.back(), QString("Strana %1 / %1").arg(n)));
    EXPECT_TRUE(FindText(r.pages.front(), QString("Strana 1 / %1").arg(n)));
    for (const auto& page : r.pages)
        for (const auto& it : page.items)
            if (it.text.startsWith("Položka ")) {
                EXPECT_LE(it.rect.bottom(), 297.0 - 10 - 8 + 1e-6) << it.text.toStdString();
            }
    // Sum of 120 items: 2 * (10 + ... + 129) = 16680 + VAT 20 % = 20016.
    EXPECT_TRUE(FindText(r.pages.back(), "20 016,00"));
    // The program's cursors are where they were.
    EXPECT_EQ(dok.bookmark(), dokBefore);
    EXPECT_EQ(dop.bookmark(), dopBefore);
    EXPECT_FALSE(dok.eof());
    EXPECT_FALSE(dop.eof());
}

TEST(ReportEngine, AListThatRunsThroughDocumentsLeavesTheCurrentOneForTheNextPrint) {
    Company c(2);
    c.addInvoice("2012/06", 1);
    c.t("Dok").last();    // the row a run through the list ends on
    ProgramReportData list(*c.tab, {});
    const PreparedReport l = Prepare(ReportTemplate::Load(c.tab->PthPrn + "Vsetky doklady/Zoznam dokladov.xml"), list.data());
    EXPECT_TRUE(FindText(l.pages[0], "2012/05") && FindText(l.pages[0], "2012/06"));
    EXPECT_TRUE(FindText(l.pages[0], "Počet dokladov: 2"));
    EXPECT_FALSE(c.t("Dok").eof());
    const PreparedReport r = PrepareInvoice(c);
    EXPECT_TRUE(FindText(r.pages[0], "Faktúra č. 2012/06"));
    EXPECT_EQ(CountText(r, "Položka "), 1);
}

TEST(ReportEngine, EveryShippedTemplatePreparesOverARealCompany) {
    Company c(2);
    QDirIterator it(c.tab->PthPrn, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString f = it.next();
        ProgramReportData data(*c.tab, {});
        try {
            const PreparedReport r = Prepare(ReportTemplate::Load(f), data.data());
            EXPECT_GE(r.pages.size(), 1u) << f.toStdString();
            const QString pdf = c.env.home + QString("/%1.pdf").arg(count);
            EXPECT_TRUE(ExportPdf(r, pdf, {}));
            EXPECT_TRUE(PdfText(pdf).contains("Dodávateľ s.r.o.")) << f.toStdString();   // every print names the company
        } catch (const std::exception& e) {
            ADD_FAILURE() << f.toStdString() << ": " << e.what();
        }
        ++count;
    }
    EXPECT_EQ(count, 14);
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 200, 300, 400})
        EXPECT_FALSE(ListTemplates(c.tab->PthPrn, type).empty()) << type;
}

TEST(ReportEngine, CustomDocumentTypeUsesTheCompanysLabels) {
    Company c(1);
    auto& s = c.tab->Stp;
    s.UNazov = "Výdajka";
    s.UOdb = "Príjemca";
    s.UBDDTS = false;
    s.UDDTS = "Vydané";
    s.UVyst = "Vydal";
    s.UPrev = "Prijal";
    ProgramReportData data(*c.tab, {});
    const PreparedReport r = Prepare(ReportTemplate::Load(c.tab->PthPrn + "Vlastny doklad/Vlastný doklad.xml"), data.data());
    for (const char* text : {"Výdajka č. 2012/05", "Príjemca:", "Vydal:", "Prijal:"})
        EXPECT_TRUE(FindText(r.pages[0], text)) << text;
    EXPECT_FALSE(FindText(r.pages[0], "Vydané"));
    EXPECT_FALSE(FindText(r.pages[0], "Dátum dodania"));
}

TEST(ReportEngine, TemplatesNeverSeePasswords) {
    Company c(1);
    ReportTemplate t = ReportTemplate::FromBytes(
        "<report name='x'><band type='master' name='U' dataset='Usr' height='5'>"
        "<text x='0' y='0' w='50' h='5'>[Usr.\"Meno\"]</text></band></report>");
    ProgramReportData data(*c.tab, {});
    EXPECT_EQ(CountText(Prepare(t, data.data()), "Administrator"), 1);
    // Aggregates do not nest: a sum of sums would read rows times rows times rows.
    t.bands[0].objects[0].text = "[SUM(SUM(1, 'Usr'), 'Usr')]";
    EXPECT_THROW(Prepare(t, data.data()), ExprError);
    t.bands[0].objects[0].text = "[SUM(1, 'Usr') + COUNT('Usr')]";
    EXPECT_EQ(CountText(Prepare(t, data.data()), "2"), 1);
    for (const char* field : {"Heslo", "KSO"}) {
        t.bands[0].objects[0].text = QString("[Usr.\"%1\"]").arg(field);
        EXPECT_THROW(Prepare(t, data.data()), ExprError) << field;
    }
}

// A sum that leaves the range of an amount stops the preparation (the template is reported as
// damaged) instead of printing a wrapped-around number.
TEST(ReportEngine, SumBeyondTheRangeOfAnAmountIsAFault) {
    Company c(3);
    ReportTemplate t = ReportTemplate::FromBytes(
        "<report name='x'><band type='summary' name='S' height='5'>"
        "<text x='0' y='0' w='90' h='5'>[SUM(90000000000000 * 4, 'DoP')]</text></band></report>");
    ProgramReportData data(*c.tab, {});
    EXPECT_THROW(Prepare(t, data.data()), ExprError);
    t.bands[0].objects[0].text = "[SUM(90000000000000 * 3, 'DoP')]";
    EXPECT_EQ(CountText(Prepare(t, data.data()), "810000000000000"), 1);
}

TEST(ReportEngine, PdfExportCarriesNumberWordsAndTotal) {
    Company c(3);
    const PreparedReport r = PrepareInvoice(c);
    const QString pdf = c.env.home + "/faktura.pdf";
    QString error;
    ASSERT_TRUE(ExportPdf(r, pdf, {"Faktúra (2012_05)", "Faktúra", {}}, &error)) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("2012/05")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sedemdesiatdeväť")) << text.toStdString();
    EXPECT_TRUE(text.contains("79,20")) << text.toStdString();

    // A folder that cannot be written is reported, not claimed as done.
    EXPECT_FALSE(ExportPdf(r, c.env.home + "/missing/dir/x.pdf", {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportEngine, PreparedReportRoundTripAndDamagedFiles) {
    Company c(3);
    const PreparedReport r = PrepareInvoice(c);
    const QByteArray bytes = r.toBytes();
    const PreparedReport back = PreparedReport::FromBytes(bytes);
    ASSERT_EQ(back.pages.size(), r.pages.size());
    EXPECT_EQ(back.toBytes(), bytes);

    // Every cut-short file and a few flipped bytes give an error, never a crash.
    for (int len : {0, 4, 8, 12, 40, static_cast<int>(bytes.size()) / 2, static_cast<int>(bytes.size()) - 1})
        EXPECT_THROW(PreparedReport::FromBytes(bytes.left(len)), PreparedError) << len;
    QByteArray huge = bytes;
    const int countAt = 8 + 4 + static_cast<int>(r.name.toUtf8().size());
    huge[countAt + 3] = char(0x7F);    // page count far beyond the file
    EXPECT_THROW(PreparedReport::FromBytes(huge), PreparedError);
    EXPECT_THROW(PreparedReport::FromBytes(bytes + "x"), PreparedError);
}

TEST(ReportEngine, WithoutColoursTextsPrintBlackAndPicturesKeepTheirs) {
    reporttest::EnsureGuiApp();
    PreparedPage page;
    PreparedItem text;
    text.kind = PreparedItem::Kind::Text;
    text.rect = QRectF(5, 5, 100, 30);
    text.text = "████████";
    text.size = 60;
    text.color = qRgb(0, 0, 255);
    PreparedItem pic;
    pic.kind = PreparedItem::Kind::Picture;
    pic.rect = QRectF(120, 5, 60, 30);
    pic.picture = reporttest::RedLogoPng();
    page.items = {text, pic};

    auto render = [&](bool black) {
        QImage img(210 * 4, 60 * 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPage(p, page, 4, {black});
        p.end();
        int blue = 0, red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                blue += px.blue() > 200 && px.red() < 60;
                red += px.red() > 200 && px.green() < 60 && px.blue() < 60;
            }
        return std::pair{blue, red};
    };
    const auto [blueColour, redColour] = render(false);
    const auto [blueBlack, redBlack] = render(true);
    EXPECT_GT(blueColour, 100);
    EXPECT_EQ(blueBlack, 0);
    EXPECT_GT(redColour, 100);
    EXPECT_EQ(redBlack, redColour);
}

TEST(ReportEngine, PageLists) {
    struct Case { const char* list; int pages; std::vector<int> expected; bool ok; };
    const Case cases[] = {
        {"1,3,5-12", 20, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}, true},
        {"1,3,5-12", 6, {1, 3, 5, 6}, true},
        {" 2 - 3 , 2", 5, {2, 3}, true},
        {"", 5, {}, true},
        {"3-1", 5, {}, false},
        {"a", 5, {}, false},
        {"1,,2", 5, {1, 2}, true},
        {"1-999999999", 3, {1, 2, 3}, true},
    };
    for (const auto& c : cases) {
        std::vector<int> pages;
        EXPECT_EQ(ParsePageList(c.list, c.pages, pages), c.ok) << c.list;
        if (c.ok) {
            EXPECT_EQ(pages, c.expected) << c.list;
        }
    }
}

// The invoice of a thousand items as a reader of the PDF sees it: every item once, on a line with
// its own unit price and total, and every page numbered of the right count.
TEST(ReportEngine, ThousandItemInvoiceReadsBackFromItsPdf) {
    Company c(1000);
    const PreparedReport r = PrepareInvoice(c);
    const QString pdf = c.env.home + "/faktura-1000.pdf";
    ASSERT_TRUE(ExportPdf(r, pdf, {"Faktúra", "Faktúra", {}}));
    const QStringList lines = PdfText(pdf).split('\n');
    const int pages = static_cast<int>(r.pages.size());
    ASSERT_GE(pages, 10);
    QHash<QString, QString> lineOf;
    int pageFooters = 0;
    for (const QString& l : lines) {
        static const QRegularExpression item("Položka (\\d{4})");
        if (const auto m = item.match(l); m.hasMatch()) {
            EXPECT_FALSE(lineOf.contains(m.captured(1))) << m.captured(1).toStdString();
            lineOf.insert(m.captured(1), l);
        }
        if (l.contains(QString("Strana %1 / %2").arg(pageFooters + 1).arg(pages))) ++pageFooters;
    }
    EXPECT_EQ(pageFooters, pages);
    ASSERT_EQ(lineOf.size(), 1000);
    for (int i = 0; i < 1000; ++i) {
        const QString l = lineOf.value(QString("%1").arg(i + 1, 4, 10, QChar('0')));
        const QString price = FormatNumber(PriceFormat(c.tab->DecimalsJC), amounts::Money::FromUnits(10 + i));
        const QString total = FormatNumber(PriceFormat(c.tab->DecimalsCC), amounts::Money::FromUnits(2 * (10 + i)));
        const qsizetype at = l.indexOf(" " + price + " ");
        ASSERT_GE(at, 0) << l.toStdString();
        EXPECT_GT(l.indexOf(" " + total, at + price.size()), at) << l.toStdString();
    }
}

// The first pass only counts pages and skips the texts that cannot stretch their band; the
// pages it counts must still be those of the full pass (long wrapped texts push rows onto new
// pages and the footer prints the total), and a faulty template reports the fault a full pass
// meets first, not the first one among the texts the counting pass reads.
TEST(ReportEngine, PageCountingPassAgreesWithTheFullLayout) {
    Company c(6);
    const QString longText = QString("slovo ").repeated(400);
    ReportTemplate t = ReportTemplate::FromBytes(
        QString("<report name='x'>"
                "<band type='master' name='P' dataset='DoP' height='6' stretch='1'>"
                "<text x='0' y='0' w='40' h='5'>riadok [Line]</text>"
                "<text x='50' y='0' w='60' h='5' wrap='1' stretch='1'>[IIF(Line = 2, '%1', 'krátky')]</text>"
                "</band>"
                "<band type='pageFooter' name='F' height='6'>"
                "<text x='0' y='0' w='60' h='5'>strana [Page] z [TotalPages]</text></band></report>")
            .arg(longText)
            .toUtf8());
    ProgramReportData data(*c.tab, {});
    const PreparedReport r = Prepare(t, data.data());
    ASSERT_GE(r.pages.size(), 2u);
    const int total = static_cast<int>(r.pages.size());
    for (int n = 1; n <= total; ++n)
        EXPECT_TRUE(FindText(r.pages[n - 1], QString("strana %1 z %2").arg(n).arg(total))) << n;
    // The long second row does not fit under the first one: it starts the next page, and every
    // row is printed once.
    EXPECT_TRUE(FindText(r.pages[0], "riadok 1"));
    EXPECT_FALSE(FindText(r.pages[0], "riadok 2"));
    EXPECT_TRUE(FindText(r.pages[1], "riadok 2"));
    for (int line = 1; line <= 6; ++line) EXPECT_EQ(CountText(r, QString("riadok %1").arg(line)), 1) << line;

    // Two faults in one band: the plain text's comes first.
    t.bands[0].objects[0].text = "[Usr.\"Heslo\"]";
    t.bands[0].objects[1].text = "[DoP.\"NiejeTakePole\"]";
    try {
        Prepare(t, data.data());
        ADD_FAILURE() << "no fault";
    } catch (const ExprError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains("Heslo")) << e.what();
    }
}

// The page count is filled into the texts that print it after the pages are laid out, unless
// it is read where it can move bands (a band shown by it, a stretched text) or together with the
// data; every way must print the count of the pages made.
TEST(ReportEngine, PageCountIsPrintedWhereverTheTemplateReadsIt) {
    Company c(6);
    const QString longText = QString("slovo ").repeated(400);
    struct Case {
        const char* what;
        QString footer;       // the page footer's text; must print "strana n z total"
        QString extraBand;    // another band
        QString extraText;    // a text that band prints, or empty
    } cases[] = {
        {"footer alone", "strana [Page] z [TotalPages]", {}, {}},
        {"footer with a field", "strana [Page] z [TotalPages] [Dok.\"Cislo\"]", {}, {}},
        {"footer with an aggregate", "strana [Page] z [TotalPages] ([COUNT('DoP')])", {}, {}},
        {"title choosing by the count", "strana [Page] z [TotalPages]",
         "<band type='title' name='T' height='6'><text x='0' y='0' w='60' h='5'>[IIF(TotalPages > 1, 'viac strán', "
         "'jedna strana')]</text></band>",
         "viac strán"},
        {"band shown by the count", "strana [Page] z [TotalPages]",
         "<band type='summary' name='S' height='6' visible='TotalPages &gt; 1'><text x='0' y='0' w='60' "
         "h='5'>súhrn</text></band>",
         "súhrn"},
        {"stretched text printing the count", "strana [Page] z [TotalPages]",
         "<band type='summary' name='S' height='6' stretch='1'><text x='0' y='0' w='60' h='5' wrap='1' "
         "stretch='1'>spolu strán: [TotalPages]</text></band>",
         "spolu strán: "},
    };
    for (const Case& k : cases) {
        const ReportTemplate t = ReportTemplate::FromBytes(
            QString("<report name='x'>%3"
                    "<band type='master' name='P' dataset='DoP' height='6' stretch='1'>"
                    "<text x='0' y='0' w='40' h='5'>riadok [Line]</text>"
                    "<text x='50' y='0' w='60' h='5' wrap='1' stretch='1'>[IIF(Line = 2, '%1', 'krátky')]</text>"
                    "</band>"
                    "<band type='pageFooter' name='F' height='6'>"
                    "<text x='0' y='0' w='60' h='5'>%2</text></band></report>")
                .arg(longText, k.footer.toHtmlEscaped(), k.extraBand)
                .toUtf8());
        ProgramReportData data(*c.tab, {});
        const PreparedReport r = Prepare(t, data.data());
        ASSERT_GE(r.pages.size(), 2u) << k.what;
        const int total = static_cast<int>(r.pages.size());
        for (int n = 1; n <= total; ++n)
            EXPECT_TRUE(FindText(r.pages[n - 1], QString("strana %1 z %2").arg(n).arg(total))) << k.what << " " << n;
        if (!k.extraText.isEmpty()) {
            EXPECT_EQ(CountText(r, k.extraText), 1) << k.what;
            if (k.extraText.startsWith("spolu")) EXPECT_EQ(CountText(r, QString("spolu strán: %1").arg(total)), 1);
        }
        for (int line = 1; line <= 6; ++line) EXPECT_EQ(CountText(r, QString("riadok %1").arg(line)), 1) << k.what;
    }
}

// A template asks for the same fields on every row; the datasets remember what each name stands
// for, and every answer must stay what the first one was: a money amount scaled, a calculated
// field computed, a print field, a name in any case, and a hidden or unknown field refused.
TEST(ReportDatasets, FieldsAnswerTheSameEveryTimeTheyAreAsked) {
    Company c(3);
    ProgramReportData data(*c.tab, {});
    c.t("Dok").last();
    c.t("DoP").first();
    struct Case { const char* dataset; const char* field; bool known; const char* text; };
    const Case cases[] = {
        {"Dok", "Cislo", true, "2012/05"},
        {"Dok", "CISLO", true, "2012/05"},
        {"Dok", "S2", true, "66"},              // stored in ten-thousandths: 2 x (10 + 11 + 12)
        {"DoP", "Cena", true, "10"},
        {"DoP", "xCS", true, "20"},             // calculated: 2 x 10
        {"DoP", "PopisFree", true, "Položka 0001"},
        {"Dok", "xSadzba2", true, "20%"},
        {"Usr", "Meno", true, nullptr},
        {"Usr", "Heslo", false, nullptr},
        {"Dok", "Nepoznane", false, nullptr},
    };
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            const Case& k = cases[round == 0 ? i : std::size(cases) - 1 - i];
            ReportDataset* ds = data.data().datasets.at(k.dataset);
            SCOPED_TRACE(std::string(k.dataset) + "." + k.field + " round " + std::to_string(round));
            EXPECT_EQ(ds->hasField(k.field), k.known);
            if (!k.known) {
                EXPECT_THROW(ds->value(k.field), ExprError);
                continue;
            }
            const Value v = ds->value(k.field);
            if (k.text) EXPECT_EQ(v.toText(), QString::fromUtf8(k.text));
        }
}

// A text marked to leave out its empty lines drops a line whose expressions all come out empty
// or blank, its literal label with it; lines without expressions and lines with any value stay.
// Unmarked texts print every line as written.
TEST(ReportEngine, EmptyLinesOfAMarkedTextAreLeftOut) {
    reporttest::EnsureGuiApp();
    struct Case {
        const char* text;
        bool skipEmpty;
        const char* printed;
    };
    const Case cases[] = {
        {"[Prazdne]\n[Ulica]\n[Psc] [Mesto]", true, "Hlavná 1\n811 01 Bratislava"},
        {"[Prazdne]\n[Ulica]\n[Psc] [Mesto]", false, "\nHlavná 1\n811 01 Bratislava"},
        {"IČO: [Ico]\nDIČ: [Prazdne]\nIČ DPH: [Medzery]", true, "IČO: 12345678"},
        {"Odberateľ\n[Prazdne]", true, "Odberateľ"},                          // no expression: kept
        {"[Prazdne][Ulica]\n[Prazdne]", true, "Hlavná 1"},                   // one value fills the line
        {"[Prazdne]\n[Viac]\n[Prazdne]", true, "riadok 1\n\nriadok 3"},      // a value's own lines stay
        {"[Prazdne]\n[Prazdne]", true, ""},
        {"[IIF(Ico <> '',\n'IČO: ' + Ico, '')]\n[Prazdne]", true, "IČO: 12345678"},   // an expression over two lines
    };
    ReportData data;
    data.variables.insert("Prazdne", Value::Text(""));
    data.variables.insert("Medzery", Value::Text("   "));
    data.variables.insert("Ulica", Value::Text("Hlavná 1"));
    data.variables.insert("Psc", Value::Text("811 01"));
    data.variables.insert("Mesto", Value::Text("Bratislava"));
    data.variables.insert("Ico", Value::Text("12345678"));
    data.variables.insert("Viac", Value::Text("riadok 1\n\nriadok 3"));
    for (const auto& k : cases) {
        ReportTemplate t;
        Band b;
        ReportObject o;
        o.w = 90;
        o.h = 20;
        o.text = QString::fromUtf8(k.text);
        o.skipEmpty = k.skipEmpty;
        b.objects.push_back(o);
        t.bands.push_back(b);
        // The mark survives the template file.
        const ReportTemplate back = ReportTemplate::FromBytes(t.toBytes());
        EXPECT_EQ(back.bands[0].objects[0].skipEmpty, k.skipEmpty) << k.text;
        const PreparedReport r = Prepare(back, data);
        ASSERT_EQ(r.pages.size(), 1u);
        ASSERT_EQ(r.pages[0].items.size(), 1u);
        EXPECT_EQ(r.pages[0].items[0].text, QString::fromUtf8(k.printed)) << k.text;
    }
}

namespace {

// Rows of named values that remember what they were told and whether a value was read before.
class RecordingDataset : public ReportDataset {
public:
    explicit RecordingDataset(int rows) : rows_(rows) {}
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() const override { return row_ >= rows_; }
    bool hasField(const QString&) const override { return true; }
    Value value(const QString& field) override {
        if (told.isEmpty()) readBeforeTold = true;
        return Value::Text(field);
    }
    QVariant position() const override { return row_; }
    void setPosition(const QVariant& position) override { row_ = position.toInt(); }
    void willRead(const QStringList& fields) override { told << fields; }
    QList<QStringList> told;   // per telling
    bool readBeforeTold = false;

private:
    int rows_;
    int row_ = 0;
};

}  // namespace

// Before a value is read, each dataset is told the fields the template names in it: in every
// band, object and visibility, branches never taken and aggregates included, each name once.
TEST(ReportEngine, DatasetsAreToldTheFieldsTheTemplateNamesBeforeAnyIsRead) {
    reporttest::EnsureGuiApp();
    RecordingDataset a(3), b(2), unused(1);
    ReportData data;
    data.datasets = {{"A", &a}, {"B", &b}, {"C", &unused}};
    ReportTemplate t;
    Band title;
    ReportObject o;
    o.w = 90;
    o.h = 5;
    o.text = "[A.\"X\"] [IIF(false, A.Y, B.V)] [A.X]";
    title.objects.push_back(o);
    Band master;
    master.type = Band::Type::Master;
    master.name = "Rows";
    master.dataset = "A";
    master.visible = "A.Z <> ''";
    o.text = "[A.W] [SUM(Length(B.U), 'B')]";
    master.objects.push_back(o);
    t.bands = {title, master};
    const PreparedReport r = Prepare(t, data);
    ASSERT_EQ(r.pages.size(), 1u);
    ASSERT_FALSE(a.told.isEmpty());
    for (const QStringList& told : a.told) EXPECT_EQ(told, QStringList({"X", "Y", "Z", "W"}));
    ASSERT_FALSE(b.told.isEmpty());
    for (const QStringList& told : b.told) EXPECT_EQ(told, QStringList({"V", "U"}));
    EXPECT_FALSE(a.readBeforeTold);
    EXPECT_FALSE(b.readBeforeTold);
    EXPECT_TRUE(unused.told.isEmpty());
}

// A first print reads the rows of its tables as often as every later one: the fields its
// template and the calculated fields read are read with the rows, not added one by one. A row
// the program had read before the print (the document, the company) is read once more.
TEST(ReportDatasets, AFirstPrintReadsNoRowMoreThanTheNext) {
    Company c(100);
    struct Case {
        const char* table;
        int readBefore;   // rows of the table read before the print
    };
    const Case cases[] = {{"DoP", 0}, {"Usr", 0}, {"Dok", 1}, {"Fir", 1}};
    std::map<std::string, qint64> first;
    for (const Case& k : cases) first[k.table] = c.t(k.table).rowsFetched();
    ASSERT_EQ(CountText(PrepareInvoice(c), "Položka "), 100);
    std::map<std::string, qint64> second;
    for (const Case& k : cases) second[k.table] = c.t(k.table).rowsFetched();
    ASSERT_EQ(CountText(PrepareInvoice(c), "Položka "), 100);
    for (const Case& k : cases)
        EXPECT_EQ(second[k.table] - first[k.table], c.t(k.table).rowsFetched() - second[k.table] + k.readBefore) << k.table;
}
