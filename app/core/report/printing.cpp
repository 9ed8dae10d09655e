/*
 * Prints a document or a list through a report template. TlacDokladu finds the templates for a
 * print type, gathers the variables they can read and lets the user choose when there are several;
 * Tlac then loads the chosen file, prepares its pages and hands the job to the preview. The window
 * side is reached through the callbacks of PrintUi, which are checked before use and may be unset.
 * The functions that scan the item table move its shared cursor and put it back by bookmark.
 */
#include "app/core/report/printing.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "app/core/amounts/document_precision.h"
#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/editing/document_editing.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/basic.h"
#include "app/core/utils/dialogs.h"

namespace morvane::report {

namespace {

// A print type and the template folders searched for it, in the order they are offered; nullptr
// fills unused places.
struct PrintType {
    int type;
    const char* folders[3];
};
constexpr PrintType kPrintTypes[] = {
    {0, {"Preddavkova faktura", "Dodaci list", "PPD"}},
    {1, {"Zalohova faktura", "Dodaci list", "PPD"}},
    {2, {"Faktura", "Dodaci list", "PPD"}},
    {3, {"Dobropis", "VPD", nullptr}},
    {4, {"Dodaci list", nullptr, nullptr}},
    {5, {"Ponukovy list", nullptr, nullptr}},
    {6, {"Objednavka", nullptr, nullptr}},
    {7, {"PPD", nullptr, nullptr}},
    {8, {"Vlastny doklad", nullptr, nullptr}},
    {9, {"VPD", nullptr, nullptr}},
    {100, {"Vsetky doklady", nullptr, nullptr}},
    {200, {"Polozky dokladov", nullptr, nullptr}},
    {300, {"Adresar", nullptr, nullptr}},
    {400, {"Sortiment", nullptr, nullptr}},
};
// Adding or removing a row means changing this count too.
static_assert(std::size(kPrintTypes) == 14);

}  // namespace

// An unknown type gives an empty list, which ends in TlacDokladu's message that no templates were
// found.
QStringList PrintFolders(int printType) {
    QStringList out;
    for (const auto& t : kPrintTypes)
        if (t.type == printType)
            for (const char* f : t.folders)
                if (f) out << QString::fromUtf8(f);
    return out;
}

// Templates stay grouped by folder and are sorted by Slovak rules only within each one. The folder
// name is joined straight to pthPrn, so pthPrn must end with a separator. A folder that does not
// exist adds nothing.
std::vector<TemplateEntry> ListTemplates(const QString& pthPrn, int printType) {
    std::vector<TemplateEntry> out;
    QCollator coll(QLocale(QLocale::Slovak, QLocale::Slovakia));
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    for (const QString& folder : PrintFolders(printType)) {
        QDir dir(pthPrn + folder);
        QStringList paths;
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
            paths << fi.absoluteFilePath();
        std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) { return coll.compare(a, b) < 0; });
        for (const QString& p : paths) {
            const QString name = QFileInfo(p).fileName();
            // Only the last extension is cut: "Faktura.a.xml" is shown as "Faktura.a". A name
            // whose only dot comes first, such as ".xml", is kept whole.
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            out.push_back({dot > 0 ? name.left(dot) : name, p});
        }
    }
    return out;
}

// "Faktura" and "12" give "Faktura (12)"; without a number the brackets stay empty.
QString ReportName(const QString& shown, const QString& cislo) {
    return shown + QStringLiteral(" (") + cislo + QLatin1Char(')');
}

// True also when there is no data or no items. The scan stops at the first item with a nonzero
// Zlava.
bool DocumentHasNoDiscount(startup::TTab& tab) {
    if (!tab.hasDataDB()) return true;
    auto& dop = tab.DataDB().table(QStringLiteral("DoP"));
    if (dop.isEmpty()) return true;
    const qint64 bm = dop.bookmark();
    bool none = true;
    for (dop.first(); !dop.eof(); dop.next())
        if (dop.asInt(QStringLiteral("Zlava")) != 0) { none = false; break; }
    if (bm) dop.gotoBookmark(bm);
    return none;
}

// Prices get the most decimals that any item's Cena needs, and never fewer than the struct's
// default, from which the maximum starts. Without a document or items both defaults are returned.
DocumentDecimals DocumentPrintDecimals(startup::TTab& tab) {
    DocumentDecimals out;
    if (!tab.hasDataDB()) return out;
    auto& dok = tab.DataDB().table(QStringLiteral("Dok"));
    auto& dop = tab.DataDB().table(QStringLiteral("DoP"));
    if (dok.isEmpty() || dop.isEmpty()) return out;
    const qint64 bm = dop.bookmark();
    for (dop.first(); !dop.eof(); dop.next())
        out.prices = std::max(out.prices, amounts::DecimalsNeeded(amounts::Money::FromRaw(dop.asInt(QStringLiteral("Cena")))));
    // The cursor goes back before the table is handed to ItemPrecisionOf below.
    if (bm) dop.gotoBookmark(bm);
    const int current = static_cast<int>(tab.Setup.value(settings::SetupField::PresnostCC));
    out.totals = amounts::DecimalsOfPrecision(editing::ItemPrecisionOf(dok, dop, current));
    return out;
}

// False means that the template is missing or the pages could not be prepared. A failure to save
// changed margins is reported but still gives true, since the preview step is already over.
bool Tlac(startup::TTab& tab, const QString& file, const QString& reportName, const PrintVariables& vars,
          const PrintUi& ui) {
    auto& dialogs = tab.dialogs();
    if (!QFileInfo(file).isFile()) {
        dialogs.SpravaChyba(QStringLiteral("Nemôžem nájsť súbor s tlačovou zostavou !\n(") + file + QLatin1Char(')'));
        return false;
    }
    // Shared, because job.prepare below holds it too: a copy of the job can prepare pages again
    // after this function returns.
    auto data = std::make_shared<ProgramReportData>(tab, vars);
    PrintJob job;
    job.file = file;
    job.title = utils::BezpecnyNazov(reportName);
    job.withoutColours = tab.Setup.value(settings::SetupField::BezFarieb) != 0;
    if (ui.waitCursor) ui.waitCursor(true);
    try {
        job.tmpl = ReportTemplate::Load(file);
        job.prepared = Prepare(job.tmpl, data->data());
    } catch (const dataset::DbError& e) {
        // The data, not the template, failed to read (a damaged table).
        if (ui.waitCursor) ui.waitCursor(false);
        database::ReportFailure(dialogs, e);
        return false;
    } catch (const std::exception& e) {
        // The cause goes below the file: a broken line of XML, an unknown field and the like
        // are what the user (or whoever made the template) has to put right.
        if (ui.waitCursor) ui.waitCursor(false);
        dialogs.SpravaChyba(QStringLiteral("Súbor s tlačovou zostavou je poškodený !\n(") + file + QStringLiteral(")\n") +
                            QString::fromUtf8(e.what()));
        return false;
    }
    // The wait cursor is switched off on each way out of the preparation, before a dialog or the
    // preview opens.
    if (ui.waitCursor) ui.waitCursor(false);
    // Lets the preview lay the report out again from a template it has altered, with the same data
    // and variables.
    job.prepare = [data](const ReportTemplate& t) { return Prepare(t, data->data()); };
    if (ui.preview) ui.preview(job);
    // Read once, right after the preview callback returns; margins changed later are not written
    // to the template file.
    if (job.marginsChanged) {
        try {
            job.tmpl.save(file);
        } catch (const std::exception& e) {
            dialogs.SpravaChyba(QString::fromUtf8(e.what()));
        }
    }
    if (ui.processEvents) ui.processEvents();
    return true;
}

void TlacDokladu(startup::TTab& tab, int printType, const PrintUi& ui, const QString& polFlt) {
    const std::vector<TemplateEntry> entries = ListTemplates(tab.PthPrn, printType);
    if (entries.empty()) {
        tab.dialogs().SpravaChyba(QStringLiteral("Neboli nájdené súbory s tlačovými zostavami !"));
        return;
    }
    // The document number goes into every report name, whatever is printed.
    QString cislo;
    if (tab.hasDataDB()) {
        auto& dok = tab.DataDB().table(QStringLiteral("Dok"));
        if (!dok.isEmpty()) cislo = dok.asString(QStringLiteral("Cislo"));
    }
    PrintVariables vars;
    vars.polFlt = polFlt;
    // Types below 100 are single documents; the lists from 100 up keep the default decimals and do
    // not look at discounts.
    vars.bezZliav = printType < 100 && DocumentHasNoDiscount(tab);
    if (printType < 100) {
        const DocumentDecimals decimals = DocumentPrintDecimals(tab);
        vars.priceDecimals = decimals.prices;
        vars.totalDecimals = decimals.totals;
    }
    // Captures local variables by reference, so chooseTemplate must call it before returning, not
    // keep it for later. An index outside the list, such as -1, prints nothing.
    auto print = [&](int i) {
        if (i < 0 || i >= static_cast<int>(entries.size())) return;
        Tlac(tab, entries[i].path, ReportName(entries[i].shown, cislo), vars, ui);
    };
    // A single template is printed without asking. With several and no chooseTemplate callback,
    // nothing is printed.
    if (entries.size() == 1) print(0);
    else if (ui.chooseTemplate) ui.chooseTemplate(entries, print);
}

}  // namespace morvane::report
