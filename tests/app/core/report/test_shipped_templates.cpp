// The shipped document templates against what a reader checks on a printed invoice: every item
// line recomputes from its printed figures, the company's logo, stamp and IBAN are there, a
// conversion is printed when the settings give a rate, and the amount due's label, amount and
// words agree.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <optional>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/rounding.h"
#include "app/core/report/page_painter.h"
#include "app/core/report/printing.h"
#include "app/core/report/report_datasets.h"
#include "app/core/report/report_engine.h"
#include "app/core/report/report_template.h"
#include "report_fixture.h"

using namespace morvane;
using namespace morvane::report;
using amounts::Money;
using reporttest::Company;
using settings::SetupField;

namespace {

Money M(const char* text) { return Money::Parse(text).value(); }

// A printed number ("1 234,5678", "-3,5", "10%") as an amount.
Money Printed(QString text) {
    text.remove(QChar(0x00A0)).remove(QLatin1Char(' ')).remove(QLatin1Char('%'));
    const auto m = Money::Parse(text.toStdString());
    EXPECT_TRUE(m.has_value()) << text.toStdString();
    return m.value_or(Money());
}

struct Item {
    const char* mnoz;
    const char* cena;
    int zlava;
    int dph;   // VAT class
};

// A new invoice of `items` in EUR (10 % and 20 %), its bases the sums of its items' totals as
// the document editor makes them.
void Invoice(Company& c, const QString& cislo, const std::vector<Item>& items, int typ = 2) {
    auto& dok = c.t("Dok");
    dok.insert();
    dok.setValue("Typ", typ);
    dok.setValue("Mena", 2);
    dok.setValue("Odb", c.t("Adr").asInt("PC"));
    dok.setValue("Ucet", 1);
    dok.setValue("DVyst", QDate(2026, 2, 3));
    dok.setValue("Cislo", cislo);
    dok.setValue("D1", 10);
    dok.setValue("D2", 20);
    dok.setValue("Zaokr", 3);
    dok.post();
    dok.edit();
    dok.setValue("PC_", dok.asInt("PC"));
    dok.post();
    auto& dop = c.t("DoP");
    for (const auto& it : items) {
        dop.insert();
        dop.setValue("PCDok", dok.asInt("PC"));
        dop.setValue("PopisFree", QStringLiteral("Tovar"));
        dop.setValue("MJFree", QStringLiteral("ks"));
        dop.setValue("Mnoz", static_cast<qint64>(M(it.mnoz).raw()));
        dop.setValue("Cena", static_cast<qint64>(M(it.cena).raw()));
        dop.setValue("Zlava", it.zlava);
        dop.setValue("DPH", it.dph);
        dop.post();
    }
    qint64 s[3] = {0, 0, 0};
    for (dop.first(); !dop.eof(); dop.next()) s[dop.asInt("DPH")] += dop.asInt("xCS");
    dok.edit();
    dok.setValue("S0", s[0]);
    dok.setValue("S1", s[1]);
    dok.setValue("S2", s[2]);
    dok.post();
}

PreparedReport PrepareFile(Company& c, const QString& file) {
    ProgramReportData data(*c.tab, {});
    return Prepare(ReportTemplate::Load(c.tab->PthPrn + file), data.data());
}

// The texts of the item row whose description begins at `top`, by their left edge (mm).
std::map<int, QString> RowAt(const PreparedPage& page, double top) {
    std::map<int, QString> row;
    for (const auto& it : page.items)
        if (it.kind == PreparedItem::Kind::Text && std::abs(it.rect.top() - top) < 0.01)
            row[static_cast<int>(std::lround(it.rect.left()))] = it.text;
    return row;
}

QString TextOf(const PreparedReport& r, const QString& name) {
    for (const auto& p : r.pages)
        for (const auto& it : p.items)
            if (it.kind == PreparedItem::Kind::Text && it.text.startsWith(name)) return it.text;
    return {};
}

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfImages(const QString& pdf) {
    QProcess p;
    p.start("pdfimages", {"-list", pdf});
    p.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return std::max(0, static_cast<int>(lines.size()) - 2);   // two header lines
}

// What a reader checks on the printed invoice's item lines: each recomputes from its printed
// figures (quantity x price less discount at the printed total's precision `presnost`, its
// unit price shown with `decimals` places), the column adds up to the stored bases, and
// rounded to the cent it is the printed total without VAT.
void CheckItemLines(Company& c, const PreparedReport& r, size_t items, int presnost, int decimals) {
    ASSERT_EQ(r.pages.size(), 1u);
    const PreparedPage& page = r.pages[0];
    int lines = 0;
    Money column;
    for (const auto& it : page.items) {
        if (it.kind != PreparedItem::Kind::Text || it.text != "Tovar") continue;
        // Columns: quantity 81, unit price 107, VAT 129, discount 141, total 153, with VAT 177.
        const auto row = RowAt(page, it.rect.top());
        ASSERT_EQ(row.count(81) + row.count(107) + row.count(141) + row.count(153) + row.count(177), 5u);
        const Money q = Printed(row.at(81)), p = Printed(row.at(107)), total = Printed(row.at(153)),
                    gross = Printed(row.at(177));
        const Money z = row.at(141).isEmpty() ? Money() : Printed(row.at(141));
        const int vat = static_cast<int>(Printed(row.at(129)).raw() / Money::kScale);
        const QString shownPrice = row.at(107);
        EXPECT_EQ(shownPrice.size() - shownPrice.lastIndexOf(QRegularExpression("[,.]")) - 1, decimals) << shownPrice.toStdString();
        // The reader's own computation from what is printed: q × p less z %, at the
        // printed total's precision, and the total with its VAT.
        const amounts::ItemAmounts a =
            amounts::ComputeItem({p, q, z, vat == 0 ? 0 : vat == 10 ? 1 : 2}, 10, 20, presnost, presnost);
        EXPECT_EQ(a.xCS, total) << row.at(81).toStdString() << " x " << shownPrice.toStdString() << " = "
                                << row.at(153).toStdString();
        EXPECT_EQ(a.xCSsD, gross) << row.at(177).toStdString();
        column += total;
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<int>(items));
    // The column adds up to the document's bases, and rounded to the cent it is the printed
    // total without VAT.
    const auto& d = c.t("Dok");
    EXPECT_EQ(column.raw(), d.asInt("S0") + d.asInt("S1") + d.asInt("S2"));
    double labelTop = -1;
    for (const auto& it : page.items)
        if (it.kind == PreparedItem::Kind::Text && it.text == "Spolu bez DPH:") labelTop = it.rect.top();
    const auto totals = RowAt(page, labelTop);
    ASSERT_EQ(totals.count(165), 1u);
    EXPECT_EQ(Printed(totals.at(165)), amounts::ZaokruhliTyp(7, column)) << totals.at(165).toStdString();
}

}  // namespace

TEST(ShippedTemplates, EveryItemLineRecomputesFromItsPrintedFigures) {
    struct Precision {
        int presnost;             // settings index: 1 = three decimals, 2 = four
        std::vector<Item> items;  // unit prices at that precision, as the editors keep them
    };
    const Precision cases[] = {
        {1, {{"3", "12.345", 10, 2}, {"2.5", "7.777", 0, 1}, {"1.125", "0.999", 5, 2}, {"7", "1.001", 33, 0}}},
        {2, {{"3", "12.3456", 10, 2}, {"2.5", "7.7777", 0, 1}, {"1.125", "0.9999", 5, 2}, {"10", "0.1235", 50, 2}}},
    };
    for (const auto& pc : cases) {
        Company c(0);
        c.tab->Setup.setValue(SetupField::PresnostJC, pc.presnost);
        c.tab->Setup.setValue(SetupField::PresnostCC, pc.presnost);
        c.tab->NastavFormatJC();
        c.tab->NastavFormatCC();
        Invoice(c, "2026001", pc.items);
        CheckItemLines(c, PrepareFile(c, "Faktura/Faktúra.xml"), pc.items.size(), pc.presnost, pc.presnost + 2);
    }
}

// An invoice made while prices and item totals had three places, printed after the settings
// went down to two: its lines print as it stores them and still add up to its bases.
TEST(ShippedTemplates, AnOlderInvoicePrintsItsLinesAtThePlacesItWasMadeWith) {
    Company c(0);
    c.tab->Setup.setValue(SetupField::PresnostJC, 1);
    c.tab->Setup.setValue(SetupField::PresnostCC, 1);
    const std::vector<Item> items = {{"7", "0.999", 0, 2}, {"2", "1.001", 0, 2}, {"3", "12.345", 10, 1}};
    Invoice(c, "2026001", items);
    ASSERT_EQ(c.t("Dok").asInt("S2"), M("8.995").raw());   // 6.993 + 2.002
    c.tab->Setup.setValue(SetupField::PresnostJC, 0);
    c.tab->Setup.setValue(SetupField::PresnostCC, 0);
    c.tab->NastavFormatJC();
    c.tab->NastavFormatCC();

    // Printed as the program prints a document: its type's template list, the invoice chosen.
    std::optional<PreparedReport> printed;
    PrintUi ui;
    ui.chooseTemplate = [](const std::vector<TemplateEntry>& entries, const std::function<void(int)>& print) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].shown == QStringLiteral("Faktúra")) print(static_cast<int>(i));
    };
    ui.preview = [&printed](PrintJob& job) { printed = job.prepared; };
    TlacDokladu(*c.tab, 2, ui);
    ASSERT_TRUE(printed.has_value());
    CheckItemLines(c, *printed, items.size(), 1, 3);
}

TEST(ShippedTemplates, InvoicePrintsTheLogoTheStampAndTheIban) {
    Company c(2);
    const QByteArray stamp = reporttest::RedLogoPng();   // any picture the company loaded
    auto& fir = c.t("Fir");
    fir.first();
    fir.edit();
    fir.setValue("Peciatka", stamp + QByteArray());
    fir.post();
    auto& uct = c.t("Uct");
    uct.first();
    uct.edit();
    uct.setValue("IBAN", "SK31 1200 0000 1987 4263 7541");
    uct.setValue("Ost", "SWIFT: TATRSKBX");
    uct.post();
    Invoice(c, "2026/7", {{"1", "100", 0, 2}});
    const PreparedReport r = PrepareFile(c, "Faktura/Faktúra.xml");
    std::vector<QByteArray> pictures;
    for (const auto& it : r.pages[0].items)
        if (it.kind == PreparedItem::Kind::Picture && !it.picture.isEmpty()) pictures.push_back(it.picture);
    ASSERT_EQ(pictures.size(), 2u);   // the logo at the top, the stamp by the signature
    EXPECT_EQ(pictures[0], fir.value("Logo").toByteArray());
    EXPECT_EQ(pictures[1], stamp);

    const QString pdf = c.env.home + "/faktura.pdf";
    ASSERT_TRUE(ExportPdf(r, pdf, {"Faktúra (2026_7)", r.name, {}}));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("SK31 1200 0000 1987 4263 7541")) << text.toStdString();
    EXPECT_TRUE(text.contains("SWIFT: TATRSKBX")) << text.toStdString();
    EXPECT_TRUE(text.contains("Pečiatka a podpis")) << text.toStdString();
    EXPECT_EQ(PdfImages(pdf), 2);

    // Without a stamp or an IBAN nothing stands in their place.
    fir.edit();
    fir.setValue("Peciatka", QVariant());
    fir.post();
    uct.edit();
    uct.setValue("IBAN", "");
    uct.setValue("Ost", "");
    uct.post();
    const PreparedReport plain = PrepareFile(c, "Faktura/Faktúra.xml");
    int shown = 0;
    for (const auto& it : plain.pages[0].items) shown += it.kind == PreparedItem::Kind::Picture && !it.picture.isEmpty();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(TextOf(plain, "IBAN").isEmpty());
}

TEST(ShippedTemplates, AmountDueLabelAmountAndWordsAgreeOnTheSign) {
    struct Case {
        const char* file;
        int typ;
        const char* mnoz;
        const char* label;
    };
    const Case cases[] = {
        {"Faktura/Faktúra.xml", 2, "2", "K úhrade:"},
        {"Faktura/Faktúra.xml", 2, "-2", "Na vrátenie:"},
        {"Dobropis/Dobropis.xml", 3, "2", "Na vrátenie:"},   // a credit note returns its amount
        {"Dobropis/Dobropis.xml", 3, "-2", "K úhrade:"},
        {"Zalohova faktura/Zálohová faktúra.xml", 1, "-2", "Na vrátenie:"},
        {"Preddavkova faktura/Preddavková faktúra.xml", 0, "2", "K úhrade:"},
        {"Vlastny doklad/Vlastný doklad.xml", 8, "-2", "Na vrátenie:"},
    };
    for (const auto& k : cases) {
        Company c(0);
        Invoice(c, "D1", {{k.mnoz, "50", 0, 2}}, k.typ);   // 2 × 50 + 20 % = 120
        const PreparedReport r = PrepareFile(c, k.file);
        EXPECT_FALSE(TextOf(r, k.label).isEmpty()) << k.file << " " << k.mnoz;
        EXPECT_TRUE(TextOf(r, QString(k.label) == "K úhrade:" ? "Na vrátenie:" : "K úhrade:").isEmpty()) << k.file;
        QString due;
        for (const auto& it : r.pages[0].items)
            if (it.kind == PreparedItem::Kind::Text && it.text.endsWith(" EUR") && it.bold) due = it.text;
        EXPECT_EQ(due, "120,00 EUR") << k.file << " " << k.mnoz;   // the amount itself, without a sign
        EXPECT_EQ(TextOf(r, "Slovom:"), "Slovom: Jednostodvadsať EUR") << k.file;
    }
}

TEST(ShippedTemplates, ConversionIsPrintedWhenTheSettingsGiveARate) {
    Company c(0);
    Invoice(c, "K1", {{"1", "100", 0, 2}});
    EXPECT_TRUE(TextOf(PrepareFile(c, "Faktura/Faktúra.xml"), "Konverzný kurz").isEmpty());
    c.tab->Setup.setValue(SetupField::KonverznyKurz, static_cast<qint64>(M("30.126").raw()));
    for (const char* file : {"Faktura/Faktúra.xml", "PPD/Príjmový pokladničný doklad.xml", "Dobropis/Dobropis.xml"}) {
        // 120 EUR at 30,1260 Sk/EUR, in the user's number format (here its decimal mark only).
        QString line = TextOf(PrepareFile(c, file), "Konverzný kurz");
        line.replace('.', ',');
        EXPECT_TRUE(line.contains("30,1260 Sk/EUR")) << file << ": " << line.toStdString();
        QString compact = line;
        EXPECT_TRUE(compact.remove(QChar(0xA0)).remove(' ').contains("3615,12Sk")) << file << ": " << line.toStdString();
    }
}

TEST(ShippedTemplates, VatSummaryTellsEqualRatesApart) {
    struct Rates {
        int d1, d2;
        QStringList labels;   // of the summary's three rows, classes 0, 1, 2
    };
    const Rates rates[] = {
        {10, 20, {"0%", "10%", "20%"}},
        {0, 0, {"0% (sadzba 0)", "0% (sadzba 1)", "0% (sadzba 2)"}},
        {20, 20, {"0%", "20% (sadzba 1)", "20% (sadzba 2)"}},
    };
    for (const char* file : {"Faktura/Faktúra.xml", "Dobropis/Dobropis.xml", "Zalohova faktura/Zálohová faktúra.xml",
                             "Preddavkova faktura/Preddavková faktúra.xml", "Vlastny doklad/Vlastný doklad.xml",
                             "Ponukovy list/Ponukový list.xml", "Objednavka/Objednávka.xml"}) {
        Company c(0);
        Invoice(c, "S1", {{"1", "100", 0, 0}});
        auto& dok = c.t("Dok");
        for (const auto& r : rates) {
            dok.edit();
            dok.setValue("D1", r.d1);
            dok.setValue("D2", r.d2);
            dok.post();
            const PreparedReport printed = PrepareFile(c, file);
            // The texts under the summary's "Sadzba" header, where it names its rows.
            double column = -1;
            for (const auto& p : printed.pages)
                for (const auto& it : p.items)
                    if (it.kind == PreparedItem::Kind::Text && it.text == "Sadzba") column = it.rect.left();
            ASSERT_GE(column, 0) << file;
            QStringList texts;
            for (const auto& p : printed.pages)
                for (const auto& it : p.items)
                    if (it.kind == PreparedItem::Kind::Text && std::abs(it.rect.left() - column) < 0.01) texts << it.text;
            for (const QString& label : r.labels)
                EXPECT_EQ(texts.count(label), 1) << file << " " << r.d1 << "/" << r.d2 << ": " << label.toStdString();
            EXPECT_FALSE(texts.contains("0 %")) << file;
        }
    }
}

// Without colours the invoice prints in black and grey only (the logo keeps its colours), and the
// item table's header, white on dark blue in colour, is black on a light grey: readable on any
// printer.
TEST(ShippedTemplates, WithoutColoursTheItemHeaderPrintsBlackOnLightGrey) {
    Company c(3);
    const PreparedReport r = PrepareFile(c, "Faktura/Faktúra.xml");
    const PreparedPage& page = r.pages[0];
    QRectF header, logo;
    for (const auto& it : page.items) {
        if (it.kind == PreparedItem::Kind::Rect && it.fill == qRgb(0x1f, 0x4e, 0x79)) header = it.rect;
        if (it.kind == PreparedItem::Kind::Picture) logo = it.rect;
    }
    ASSERT_FALSE(header.isEmpty());
    constexpr double kPx = 8;   // pixels per mm, about 200 dpi
    auto paint = [&](bool withoutColours) {
        QImage img(static_cast<int>(page.width * kPx), static_cast<int>(page.height * kPx), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPage(p, page, kPx, {withoutColours});
        p.end();
        return img;
    };
    auto inside = [&](const QRectF& mm) {
        return QRect(QPoint(static_cast<int>(mm.left() * kPx) + 2, static_cast<int>(mm.top() * kPx) + 2),
                     QPoint(static_cast<int>(mm.right() * kPx) - 2, static_cast<int>(mm.bottom() * kPx) - 2));
    };
    const QRect head = inside(header), pic = inside(logo).adjusted(-4, -4, 4, 4);
    struct Tally { int coloured = 0, light = 0, dark = 0, all = 0; };
    auto tally = [&](const QImage& img, const QRect& area, bool skipLogo) {
        Tally t;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (skipLogo && pic.contains(x, y)) continue;
                const QColor px = img.pixelColor(x, y);
                const int hi = std::max({px.red(), px.green(), px.blue()}), lo = std::min({px.red(), px.green(), px.blue()});
                t.coloured += hi - lo > 12;
                t.light += lo >= 0xC0;
                t.dark += hi < 0x50;
                ++t.all;
            }
        return t;
    };
    const QImage colour = paint(false), grey = paint(true);
    // In colour the header is blue with light text.
    const Tally inColour = tally(colour, head, false);
    EXPECT_GT(inColour.coloured, inColour.all / 2);
    // Without colours: no coloured pixel anywhere but the logo; the header mostly a light
    // background with dark letters on it.
    EXPECT_EQ(tally(grey, grey.rect(), true).coloured, 0);
    const Tally header0 = tally(grey, head, false);
    EXPECT_GT(header0.light, header0.all * 7 / 10);
    EXPECT_GT(header0.dark, header0.all / 50);
    EXPECT_GT(tally(grey, pic, false).coloured, 0);   // the logo keeps its red
}

namespace {

void SetFields(morvane::dataset::Table& t, const std::vector<std::pair<const char*, QVariant>>& values) {
    t.edit();
    for (const auto& [field, value] : values) t.setValue(field, value);
    t.post();
}

// Every printed line of a report, texts split at their line breaks.
QStringList PrintedLines(const PreparedReport& r) {
    QStringList lines;
    for (const auto& p : r.pages)
        for (const auto& it : p.items)
            if (it.kind == PreparedItem::Kind::Text) lines << it.text.split('\n');
    return lines;
}

}  // namespace

// The common text of a document's type ("Spoločný text dokladov") prints on that type's
// documents, never another type's; the supplier's additional information (where a company
// gives its entry in the commercial register) on every document but the cash vouchers. Read
// back from the exported PDF, as a customer reads it.
TEST(ShippedTemplates, CommonTextOfTheTypeAndTheSuppliersInformationArePrinted) {
    struct Case {
        const char* file;
        int typ;
        bool supplierInfo;
    };
    const Case cases[] = {
        {"Preddavkova faktura/Preddavková faktúra.xml", 0, true},
        {"Zalohova faktura/Zálohová faktúra.xml", 1, true},
        {"Faktura/Faktúra.xml", 2, true},
        {"Dobropis/Dobropis.xml", 3, true},
        {"Dodaci list/Dodací list.xml", 4, true},
        {"Ponukovy list/Ponukový list.xml", 5, true},
        {"Objednavka/Objednávka.xml", 6, true},
        {"PPD/Príjmový pokladničný doklad.xml", 7, false},
        {"Vlastny doklad/Vlastný doklad.xml", 8, true},
        {"VPD/Výdavkový pokladničný doklad.xml", 9, false},
        {"Dodaci list/Dodací list.xml", 2, true},   // an invoice's delivery note: the invoices' text
    };
    Company c(0);
    SetFields(c.t("Fir"), {{"Info", "Zapísaná v Obchodnom registri Okresného súdu Bratislava I,\n"
                                    "oddiel Sro, vložka č. 12345/B"}});
    auto& dot = c.t("DoT");
    for (int typ = 0; typ <= 9; ++typ) {
        dot.insert();
        dot.setValue("TypDok", typ);
        dot.setValue("Info", QString("Spoločný text typu %1: tovar zostáva majetkom dodávateľa.").arg(typ));
        dot.post();
    }
    int n = 0;
    for (const auto& k : cases) {
        Invoice(c, QString("T%1").arg(++n), {{"1", "10", 0, 2}}, k.typ);
        dot.setRange({k.typ}, {k.typ});   // as the main window limits it to its list's type
        const QString pdf = c.env.home + QString("/doklad%1.pdf").arg(n);
        ASSERT_TRUE(ExportPdf(PrepareFile(c, k.file), pdf, {}));
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QString("Spoločný text typu %1: tovar zostáva majetkom dodávateľa.").arg(k.typ)))
            << k.file << " " << k.typ << "\n" << text.toStdString();
        EXPECT_EQ(text.count("Spoločný text typu"), 1) << k.file;
        EXPECT_EQ(text.contains("Zapísaná v Obchodnom registri Okresného súdu Bratislava I,"), k.supplierInfo) << k.file;
        EXPECT_EQ(text.contains("oddiel Sro, vložka č. 12345/B"), k.supplierInfo) << k.file;
    }

    // Without a common text of its type, or with an empty one, the invoice prints as before.
    Invoice(c, "T99", {{"1", "10", 0, 2}});
    dot.setRange({2}, {2});
    SetFields(dot, {{"Info", "  "}});
    const PreparedReport blank = PrepareFile(c, "Faktura/Faktúra.xml");
    dot.cancelRange();
    dot.setRange({10}, {10});
    const PreparedReport none = PrepareFile(c, "Faktura/Faktúra.xml");
    for (const PreparedReport* r : {&blank, &none}) {
        ASSERT_EQ(r->pages.size(), 1u);
        EXPECT_FALSE(PrintedLines(*r).join('\n').contains("Spoločný text")) << PrintedLines(*r).join('|').toStdString();
    }
}

// A label prints only with its value, and a line that would hold nothing is left out: an empty
// second name, an imported company without its numbers, a voucher without an address, an
// invoice without an account or a constant symbol. The own document type prints only what its
// editor shows (no due date, payment method or constant symbol).
TEST(ShippedTemplates, LabelsWithoutValuesAndEmptyLinesAreLeftOut) {
    using Change = std::function<void(Company&)>;
    const Change noNumbers = [](Company& c) {
        SetFields(c.t("Fir"), {{"ICO", QVariant()}, {"DIC", QVariant()}, {"ICDPH", QVariant()}});
        SetFields(c.t("Adr"), {{"ICO", QVariant()}, {"DIC", QVariant()}, {"ICDPH", QVariant()}});
    };
    const Change noAddress = [](Company& c) {
        SetFields(c.t("Fir"), {{"Ulica", QVariant()}, {"PSC", QVariant()}, {"Mesto", QVariant()}});
        SetFields(c.t("Adr"), {{"Ulica", QVariant()}, {"PSC", QVariant()}, {"Mesto", QVariant()}});
    };
    const Change noPaymentDetails = [](Company& c) {
        SetFields(c.t("Dok"), {{"KS", QVariant()}, {"Ucet", 0}, {"DSpl", QVariant()}});
    };
    const Change secondNames = [](Company& c) {
        SetFields(c.t("Fir"), {{"Nazov2", "Pobočka Sever"}});
        SetFields(c.t("Adr"), {{"Nazov2", "Sklad"}});
    };
    struct Case {
        const char* what;
        const char* file;
        int typ;
        Change change;
        QStringList present;   // whole printed lines
        QStringList absent;    // no printed line holds these
    };
    const Case cases[] = {
        {"no second names", "Faktura/Faktúra.xml", 2, {}, {"Hlavná 1", "Dlhá 5", "IČO: 87654321", "DIČ: 2020123456"}, {}},
        {"second names", "Faktura/Faktúra.xml", 2, secondNames, {"Pobočka Sever", "Sklad", "Hlavná 1", "Dlhá 5"}, {}},
        {"imported company", "Faktura/Faktúra.xml", 2, noNumbers, {"Dlhá 5"}, {"IČO", "DIČ", "IČ DPH"}},
        {"imported company", "PPD/Príjmový pokladničný doklad.xml", 7, noNumbers, {"Hlavná 1, 81101 Bratislava"}, {"IČO", "DIČ"}},
        {"voucher with addresses", "VPD/Výdavkový pokladničný doklad.xml", 9, {}, {"Hlavná 1, 81101 Bratislava", "Dlhá 5, 04001 Košice"}, {}},
        {"voucher without addresses", "PPD/Príjmový pokladničný doklad.xml", 7, noAddress, {"Dodávateľ s.r.o."}, {"Hlavná", "Dlhá"}},
        {"no account, due date or KS", "Faktura/Faktúra.xml", 2, noPaymentDetails, {"Variabilný symbol:", "Dátum vystavenia:"},
         {"Banka:", "Číslo účtu:", "Dátum splatnosti:", "Konštantný symbol:"}},
        {"no account, due date or KS", "Dodaci list/Dodací list.xml", 4, noPaymentDetails, {"Dátum vystavenia:"}, {"Dátum splatnosti:"}},
        {"own type", "Vlastny doklad/Vlastný doklad.xml", 8, {}, {"Dátum vystavenia:", "Variabilný symbol:"},
         {"Dátum splatnosti", "Forma úhrady", "Konštantný symbol", "0308", "17.2.2026"}},
    };
    // A label alone, or beside another label ("IČO:     DIČ:").
    const QRegularExpression bareLabel("(^|\\s)(IČO|DIČ|IČ DPH):\\s*(DIČ:|$)");
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.what) + " / " + k.file);
        Company c(0);
        SetFields(c.t("Uct"), {{"Banka", "Tatra banka"}, {"Ucet", "2620000000/1100"}});
        Invoice(c, "2026/7", {{"1", "100", 0, 2}}, k.typ);
        SetFields(c.t("Dok"), {{"KS", "0308"}, {"DSpl", QDate(2026, 2, 17)}, {"DDTS", QDate(2026, 2, 3)}, {"SpUhr", 1}});
        if (k.change) k.change(c);
        const PreparedReport r = PrepareFile(c, k.file);
        const QStringList lines = PrintedLines(r);
        for (const QString& want : k.present) EXPECT_TRUE(lines.contains(want)) << want.toStdString() << "\n" << lines.join('|').toStdString();
        for (const QString& no : k.absent)
            for (const QString& line : lines) EXPECT_FALSE(line.contains(no)) << no.toStdString() << " in \"" << line.toStdString() << '"';
        for (const auto& p : r.pages)
            for (const auto& it : p.items) {
                if (it.kind != PreparedItem::Kind::Text) continue;
                // No blank line opens, closes or splits a block of lines.
                if (it.text.contains('\n'))
                    for (const QString& line : it.text.split('\n')) EXPECT_FALSE(line.trimmed().isEmpty()) << '"' << it.text.toStdString() << '"';
                for (const QString& line : it.text.split('\n')) {
                    EXPECT_FALSE(bareLabel.match(line).hasMatch()) << line.toStdString();
                    EXPECT_FALSE(line.trimmed().startsWith(',') || line.trimmed().endsWith(',')) << line.toStdString();
                }
            }
        // The column of labels and the column of their values beside it keep in step: as many
        // labels as values.
        for (const auto& it : r.pages[0].items) {
            if (it.kind != PreparedItem::Kind::Text || !it.text.endsWith(':') || !it.text.contains(":\n")) continue;
            const PreparedItem* values = nullptr;
            for (const auto& v : r.pages[0].items)
                if (v.kind == PreparedItem::Kind::Text && std::abs(v.rect.top() - it.rect.top()) < 0.01 &&
                    std::abs(v.rect.left() - it.rect.right()) < 0.01)
                    values = &v;
            ASSERT_TRUE(values) << it.text.toStdString();
            EXPECT_EQ(values->text.count('\n'), it.text.count('\n')) << it.text.toStdString() << " | " << values->text.toStdString();
        }
    }
}
