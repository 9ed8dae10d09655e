#pragma once
// A company's data: the 13 tables in the company folder and the two in-memory tables, their
// creation with the first rows, the table-set stamp, the upgrade of older tables, opening with
// the repair offer, the database check and the small table operations the forms use.
//
// Questions and messages go through the program's Dialogs seam (app/core/utils), so tests can
// answer them.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/core/amounts/document_inputs.h"
#include "app/core/amounts/money.h"
#include "app/core/database/item_precision.h"
#include "app/core/dataset/table.h"

namespace morvane::utils { class Dialogs; }

namespace morvane::database {

using dataset::Table;
using dataset::TableDef;

// The company tables in the order used everywhere (creation, opening, checking, backup).
const QStringList& CompanyTableNames();
// Definitions (fields, indexes, current index, calculated fields) of a company table or of the
// memory tables "Pol" and "DoPt". Throws std::out_of_range for another name.
const TableDef& CompanyTableDef(const QString& name);
const TableDef& MemoryTableDef(const QString& name);
// Edit-log code of a table ("Usr" 1 ... "DoP" 31); 0 for a table outside the list.
int TableCode(const QString& name);

// 30 characters drawn from 0-9 and A-Z.
QString NahodnyPopis();
// Folds one 30-character description into the stamp, position by position; `foldIndex` is
// the description's place in the fold order (1-12). Never cancels an earlier description.
QString PridajDoPecate(const QString& stamp, const QString& description, int foldIndex);

// The settings the money calculated fields depend on; read afresh on every row, so a change
// saved in the settings shows at the next read.
using AmountSettings = amounts::AmountSettings;

// Today's date for the calculated fields of many rows: the clock is asked at most once a
// second (asking it means reading the time zone each time).
QDate TodayForRows();

// What the calculated fields need from the rest of the program.
struct CalcContext {
    // The settings of the money fields; defaults (no rates, 2 decimals, no rate of exchange)
    // while unset.
    std::function<AmountSettings()> amountSettings;
    // Currency list text of the main window for `Mena`; empty while there is no main window.
    std::function<QString(int mena)> currencyText;
    QStringList paymentMethods;                      // LSpUhr, index = Dok.SpUhr
    std::function<QString(int typ)> typeName;        // GetTyp
    std::function<QDate()> today = TodayForRows;
    // Whether a stored `Heslo` means "no password" (Usr.xHes = "?"); users::IsNoPassword when unset.
    std::function<bool(const QString& heslo)> isNoPassword;
    QLocale locale;                                  // short date and time formats
};

// Result of KontrolaDB.
enum class CheckResult { Done, InUse, OpenFailed };

// The groups in which a document's calculated fields are computed (a group at a time, when one
// of its fields is first asked for); every calculated field of `Dok` is in exactly one.
const std::vector<std::vector<const char*>>& DokCalcGroupFields();

// Tells `t` (a company or memory table) and its master the stored fields the calculated
// fields of `t` read, so a reader about to read calculated fields (a print) reads their inputs
// with the rows at once. A table whose calculated fields are not listed is read as before.
void WantCalcInputs(Table& t);

class CompanyDb {
public:
    // `folder`: the company folder; `codePage`: language id given to created or upgraded tables.
    CompanyDb(QString folder, int codePage, utils::Dialogs& dialogs);
    ~CompanyDb();
    CompanyDb(const CompanyDb&) = delete;
    CompanyDb& operator=(const CompanyDb&) = delete;

    const QString& folder() const { return folder_; }
    int codePage() const { return codePage_; }
    CalcContext& calcContext() { return calc_; }

    // How many of the 13 table files exist in the folder.
    int countPresent() const;

    // Creates all 13 tables with their first rows and leaves them open (with OtvorDB's links
    // and handlers). The administrator gets no password and the check value of his rights.
    // The tables are made in a private folder beside the company folder and moved into place
    // in one step at the end: a creation cut short leaves the company folder as it was, and
    // two program instances creating the same company never mix their files. When another
    // instance has created the company meanwhile, its tables are kept and nothing is opened
    // (MadeByOther: the caller opens them as any existing company). Throws DbError.
    enum class Creation { Created, MadeByOther };
    Creation createAll();

    // PecatDB: the stamp computed from the 12 descriptions (warning for a bad one).
    QString computeStamp();
    // Whether the stamp matches DoT's description.
    bool stampMatches();

    // KonvertujTabulku for each table and the missing Uct.Ost, then OtvorDB. Returns false when
    // the program must end (a table could not be opened and was not repaired).
    bool upgradeAndOpen();
    // The view `name` opens in (OtvorDB, createAll): a table that is opened for one view
    // (the documents of the main window's first list) reads only that view's rows.
    void setOpenView(const QString& name, const dataset::View& view);
    // OtvorDB / OtvorTabulku with the repair offer. false = the program must end.
    bool openAll();
    bool openTable(const QString& name);
    void closeAll();

    // KontrolaDB: single-use test, verify each table, offer forced repair, reopen all. The
    // caller (main window) re-applies its filter and shows "Kontrola bola dokončená." on Done.
    CheckResult kontrolaDB();

    Table& table(const QString& name);               // company or memory table
    bool hasTable(const QString& name) const;
    // DoPt is created anew each time items are copied.
    Table& recreateDoPt();

    // DBToNumPC: edit-log code of the table and PC of its current row. An unsaved row gets a
    // number reserved for it (the same one its post will use). false (after the "?? Lgn : "
    // message) for a table outside the code list.
    bool DBToNumPC(const QString& tableName, int& code, qint64& pc);
    // Copies every stored, non-AutoInc field of the source's current row to the target's field
    // of the same name (target in edit or insert).
    static void KopirujZaznam(const Table& source, Table& target);
    // Switches the index and stays on the same row (by PC).
    static void ZmenIndex(Table& table, const QString& indexName);
    // Re-reads Dok, Adr, AdS, Uct, UsT, UsP, UsS, Spc for code 1-8; another code: "Refresh error !".
    void RefreshDB(int code);

    void SpravaZamknutyEdit();
    void SpravaZamknutyDelete();

private:
    // createAll's tables with their first rows, made in this folder for `companyName`.
    void buildTables(const QString& companyName);
    void installHandlers();
    void linkDetails();
    void openInView(Table& t, bool exclusive = false);
    void computeCalc(Table& t);
    void computeDokCalc(Table& t);
    AmountSettings amountSettings() const;
    std::unique_ptr<Table>& slot(const QString& name);

    QString folder_;
    int codePage_;
    utils::Dialogs& dialogs_;
    CalcContext calc_;
    std::map<QString, std::unique_ptr<Table>> tables_;
    std::map<QString, dataset::View> openViews_;
    std::map<QString, dataset::TableMeta> metasRead_;   // by the last check of the table set
    std::unique_ptr<dataset::MemoryDatabase> memory_;
    ItemPrecision itemPrecision_;
};

// Whether `name`, an entry of the data folder, is the private folder of a company creation
// under way (or cut short): never a company of its own.
bool IsCreationFolder(const QString& name);

// Stlpce: widths of a grid's columns. `clientWidth` is the grid's client width, `rows` the
// number of rows its data set holds, `percents` the n per-cent values. Returns n + 1 widths;
// the last column takes the rest.
QList<int> StlpceSirky(int clientWidth, int rows, const QList<int>& percents);
// Stlpce: as above for a grid with `columnCount` columns; when that is not n + 1 the information
// box grid name + " " + column count is shown first.
QList<int> Stlpce(const QString& gridName, int columnCount, int clientWidth, int rows,
                  const QList<int>& percents, utils::Dialogs& dialogs);

// Texts of the calculated fields that other code shows too.
QString SpojNazov(const QString& nazov1, const QString& nazov2);   // Fir/Adr.xNazov
QString VariabilnySymbol(const QString& cislo);                     // Dok.xVS

}  // namespace morvane::database
