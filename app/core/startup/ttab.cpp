/*
 * Takes the program from bare folders to a logged-in user, then serves the forms that reach it
 * through Instance(). DataModuleCreate fills the paths and loads Setup, chooseAndOpenCompany
 * extends PthData to the chosen company, openTables opens or creates the database there, and logIn
 * sets AU and AUS. The steps depend on members filled by earlier ones, so their order matters, and
 * a step that returns Ended stops the sequence. DataDB and table() throw while no database is
 * open. AddToLog and LogSaved write edit-log rows stamped with AU and now().
 */
#include "app/core/startup/ttab.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <utility>

#include "app/core/backup/restore.h"
#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/failure_texts.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/startup/company_folders.h"
#include "app/core/users/edit_log.h"
#include "app/core/users/passwords.h"
#include "app/core/users/users.h"
#include "app/core/utils/basic.h"
#include "app/core/utils/dialogs.h"
#include "app/core/utils/regular_file.h"

namespace morvane::startup {

namespace {
// Set by the constructor and cleared by the destructor of the same object; Instance() hands it out
// without owning it.
TTab* theInstance = nullptr;

// Paths are joined by plain concatenation throughout, so each folder must end in exactly one
// slash; "/" itself stays "/".
QString WithSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The position in this list is the number kept in Dok.SpUhr, counted from 0, so 2 means
// "Dobierka". Reordering or removing an entry would change what existing documents show; a new one
// belongs at the end.
const QStringList kPaymentMethods = {
    QStringLiteral("Hotovosť"),     QStringLiteral("Prevodný príkaz"), QStringLiteral("Dobierka"),
    QStringLiteral("Poštová poukážka"), QStringLiteral("Platobná karta"), QStringLiteral("Moneybookers"),
    QStringLiteral("Paypal"),       QStringLiteral("Paypay"),          QStringLiteral("Western Union"),
};

const QString kTablesDamaged = QStringLiteral("POZOR ! Databáza bola narušená, obnovte ju zo zálohy !");
const QString kTablesMissing = QStringLiteral("POZOR ! Chýba časť databázy, obnovte ju zo zálohy !");

// Maps the precision setting to decimals: 1 gives 3, 2 gives 4, and 0 or any other value gives 2.
int DecimalsFor(int64_t presnost) { return presnost == 1 ? 3 : presnost == 2 ? 4 : 2; }
}  // namespace

QString ProgramFolder() {
    const QByteArray home = qgetenv("MORVANE_HOME");
    // An empty variable counts as unset, and a relative path is resolved against the current
    // directory, so a later change of directory does not move the program folder.
    if (!home.isEmpty()) return WithSlash(QDir(QString::fromLocal8Bit(home)).absolutePath());
    return WithSlash(QCoreApplication::applicationDirPath());
}

QString PersonalFolder() {
    // GenericConfigLocation follows $XDG_CONFIG_HOME and falls back to ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty result tells DataModuleCreate that there is no per-user folder to make.
    if (base.isEmpty()) return {};
    return WithSlash(base) + QStringLiteral("Morvane/");
}

// The locale id arrives as hexadecimal text, so "041B" is read in base 16 as 1051. Text that does
// not parse gives 0.
int UserLanguageId() {
    bool ok = false;
    const int id = utils::InfoLokality(utils::kLocaleLanguage).toInt(&ok, 16);
    return ok ? id : 0;
}

// The instance is registered here, before DataModuleCreate runs, so the forms shown during
// start-up can already use Instance().
TTab::TTab(utils::Dialogs& dialogs, Ui ui) : dialogs_(dialogs), ui_(std::move(ui)) {
    theInstance = this;
}

TTab::~TTab() {
    // DataModuleDestroy: the database goes before the lists it was told about.
    if (db_) db_->closeAll();
    // The calculation context holds a callback that captures this object, so the database must be
    // gone before the members it reads.
    db_.reset();
    LSpUhr.clear();
    LBckTab.clear();
    // Only the registered object clears the pointer; if a later TTab has replaced it, that one
    // stays reachable.
    if (theInstance == this) theInstance = nullptr;
}

TTab* TTab::Instance() { return theInstance; }

QString TTab::Titulok(const QString& applicationTitle) const {
    return applicationTitle + QStringLiteral("  (") + AUS + QStringLiteral(")  -  ") + Firma;
}

// Throws std::logic_error rather than returning a null reference, so code that may run before
// openTables or after a failed start should ask hasDataDB() first.
database::CompanyDb& TTab::DataDB() {
    if (!db_) throw std::logic_error("no company database is open");
    return *db_;
}

dataset::Table& TTab::table(const QString& name) { return DataDB().table(name); }

// Needs PthPersonal, since setupPath() is built from it. An outcome other than Unreadable or
// Corrected passes without a message.
void TTab::NacitajSetup() {
    QString error;
    const settings::SetupLoad how = settings::NacitajSetup(setupPath(), Setup, &error);
    // A damaged record must not stop the program: it works on the defaults and says so.
    if (how == settings::SetupLoad::Unreadable) {
        // The file is examined again only to find a reason for the message. When its status is Ok,
        // no second line is added.
        const utils::FileStatus found = utils::RegularFileStatus(setupPath());
        dialogs_.SpravaChyba(QStringLiteral("Súbor s nastavením programu \"%1\" sa nedá prečítať, "
                                            "použije sa východiskové nastavenie.")
                                 .arg(QDir::toNativeSeparators(setupPath())) +
                             (found == utils::FileStatus::Ok ? QString() : QLatin1Char('\n') + utils::FileStatusText(found)));
    }
    else if (how == settings::SetupLoad::Corrected)
        dialogs_.SpravaChyba(QStringLiteral("Niektoré hodnoty v súbore s nastavením programu \"%1\" sú mimo povoleného "
                                            "rozsahu, použije sa pre ne východiskové nastavenie.")
                                 .arg(QDir::toNativeSeparators(setupPath())));
}

bool TTab::UlozSetup() { return settings::UlozSetup(setupPath(), Setup); }

bool TTab::UlozStp() { return settings::SaveCompanySettings(dodStorPath(), Stp); }

// Reads Setup, so it must run after NacitajSetup and again whenever the precision settings change;
// DecimalsJC does not follow them by itself.
void TTab::NastavFormatJC() { DecimalsJC = DecimalsFor(Setup.value(settings::SetupField::PresnostJC)); }
void TTab::NastavFormatCC() { DecimalsCC = DecimalsFor(Setup.value(settings::SetupField::PresnostCC)); }

// The paths come first because setupPath() needs PthPersonal, and Setup must be loaded before the
// company is chosen because UvodneOkno decides whether the choice is shown.
TTab::Start TTab::DataModuleCreate() {
    CodePage = UserLanguageId();

    PthApp = ProgramFolder();
    PthPrn = PthApp + QStringLiteral("PrintSets/");
    PthData = PthApp + QStringLiteral("Data/");
    PthPersonal = PersonalFolder();
    IniName = PthPersonal + QStringLiteral("Forms.ini");
    HlpFile = QStringLiteral("Morvane.pdf");

    // Failures are ignored here: a folder that already exists is the usual case, and one that
    // cannot be made shows up later where it is needed.
    QDir().mkdir(PthData);
    QDir().mkdir(PthPrn);
    // mkpath also makes missing parents such as ~/.config, while mkdir above makes just the last
    // level and relies on the program folder being there.
    if (!PthPersonal.isEmpty()) QDir().mkpath(PthPersonal);

    NacitajSetup();
    NastavFormatJC();
    NastavFormatCC();

    // Must be filled before openTables, which passes the list to the calculated fields of the
    // database.
    LSpUhr = kPaymentMethods;
    LBckTab = database::CompanyTableNames();

    if (chooseAndOpenCompany() == Start::Ended) return Start::Ended;
    if (openTables() == Start::Ended) return Start::Ended;
    return logIn();
}

// Appends the company to PthData, so it may run only once for each time DataModuleCreate resets
// that path; a second call would nest one company folder inside another.
TTab::Start TTab::chooseAndOpenCompany() {
    Firma = FirstCompanyFolder(PthData);
    // The choice is skipped only when a company folder exists and UvodneOkno is 0; the first
    // folder is then taken without asking.
    if (Firma.isEmpty() || Setup.value(settings::SetupField::UvodneOkno) != 0) {
        // Firma is tested again after the dialog, because an OK without a company would leave
        // PthData pointing at the common "Data/" folder.
        if (!ui_.chooseCompany || !ui_.chooseCompany(*this) || Firma.isEmpty()) return Start::Ended;
    }
    // With Firma "Alfa", PthData goes from ".../Data/" to ".../Data/Alfa/". dodStorPath() builds
    // on PthData, so the company settings can be loaded only after this line.
    PthData += Firma + QLatin1Char('/');
    utils::FileStatus found = utils::FileStatus::Ok;
    Stp = settings::LoadCompanySettings(dodStorPath(), &found);
    // A missing settings file is accepted silently; any other failure is reported, but the start
    // still goes on.
    if (found != utils::FileStatus::Ok && found != utils::FileStatus::Missing)
        dialogs_.SpravaChyba(QStringLiteral("Súbor s nastavením firmy \"%1\" sa nedá prečítať, použije sa "
                                            "východiskové nastavenie.\n")
                                 .arg(QDir::toNativeSeparators(dodStorPath())) +
                             utils::FileStatusText(found));
    return Start::Ready;
}

TTab::Start TTab::openTables() {
    // A database left from an earlier call is closed first, so that two CompanyDb objects never
    // hold tables at once.
    if (db_) {
        dialogs_.SpravaInfo(QStringLiteral("TQ-close DB!"));
        db_->closeAll();
        db_.reset();
    }
    // Only regular files of the company folder are its tables and their lock files: a link
    // would put a table or its locks in another company, a named pipe would block the start.
    for (const QString& name : database::CompanyTableNames()) {
        for (const auto& [suffix, kind] : {std::pair{".dat", dataset::DbError::Kind::NotAFile}, std::pair{".lck", dataset::DbError::Kind::LockFile}}) {
            // Only NotRegular stops the start here. A missing file passes, since a new company has
            // no tables yet and countPresent deals with gaps below.
            if (utils::RegularFileStatus(PthData + name + QLatin1String(suffix), utils::Links::Refuse) != utils::FileStatus::NotRegular)
                continue;
            dialogs_.SpravaChyba(QStringLiteral("Údaje firmy \"%1\" nie je možné otvoriť !\n").arg(Firma) + dataset::FailureText(kind, name));
            return Start::Ended;
        }
    }
    // A restore cut short is finished (or thrown away) before the tables are looked at.
    switch (backup::FinishInterruptedRestore(PthData, database::CompanyTableNames())) {
    // The one reported outcome that lets the start continue: the prepared tables were rejected and
    // the company's data stayed as it was before the restore.
    case backup::Recovery::Refused:
        dialogs_.SpravaChyba(QStringLiteral("Prerušenú obnovu údajov zo zálohy nebolo možné dokončiť, pretože pripravené "
                                            "tabuľky už nie sú v poriadku.\nÚdaje firmy zostali také, aké boli pred obnovou."));
        break;
    // Another process is restoring this company, so opening its tables now would collide with that
    // work.
    case backup::Recovery::InUse:
        dialogs_.SpravaInfo(QStringLiteral("Údaje firmy sa práve obnovujú zo zálohy. Spustite program neskôr."));
        return Start::Ended;
    case backup::Recovery::Failed:
        dialogs_.SpravaChyba(QStringLiteral("Obnovu údajov zo zálohy sa nepodarilo dokončiť !\nSkontrolujte prístupové práva k zložke ") +
                             QDir::toNativeSeparators(PthData));
        return Start::Ended;
    default:
        break;
    }
    try {
        db_ = std::make_unique<database::CompanyDb>(PthData, CodePage, dialogs_);
        // The context is filled before any table is created or opened below, so the calculated
        // fields have their callbacks from the first row read.
        auto& calc = db_->calcContext();
        calc.paymentMethods = LSpUhr;
        calc.isNoPassword = [](const QString& heslo) { return users::IsNoPassword(heslo); };
        calc.currencyText = documents::CurrencyText;
        calc.typeName = documents::GetTyp;
        // The money fields read the settings of this data module on every row, so a change of
        // rates or precisions shows at the next read wherever the rows are read.
        calc.amountSettings = [this, format = amounts::NumberFormat::System()] {
            database::AmountSettings s;
            // The number format is taken once, when the callback is made, whereas the rates and
            // precisions below are read from Setup at each call.
            s.format = format;
            s.znizenaSadzba = static_cast<int>(Setup.value(settings::SetupField::ZnizenaSadzba));
            s.zakladnaSadzba = static_cast<int>(Setup.value(settings::SetupField::ZakladnaSadzba));
            s.presnostJC = static_cast<int>(Setup.value(settings::SetupField::PresnostJC));
            s.presnostCC = static_cast<int>(Setup.value(settings::SetupField::PresnostCC));
            s.konverznyKurz = amounts::Money::FromRaw(Setup.value(settings::SetupField::KonverznyKurz));
            return s;
        };

        // The documents open in the list the main window starts with, so start-up reads the
        // documents of that list and no others, however long the company's history is.
        db_->setOpenView(QStringLiteral("Dok"),
                         documents::FilterView(documents::StartFilter(Setup.value(settings::SetupField::PoslednaMena),
                                                                      QDate::currentDate())));

        // The count decides the road: 0 tables means a new company to create, all of them means an
        // existing one to check and open, and anything between, such as 12 of 13, means part of
        // the database is missing.
        int present = db_->countPresent();
        bool created = false;
        if (present == 0) {
            created = db_->createAll() == database::CompanyDb::Creation::Created;
            if (!created) {
                // Another instance made the same company a moment ago: its tables are used.
                dialogs_.SpravaInfo(QStringLiteral("Firmu \"%1\" medzitým vytvoril iný užívateľ. Program bude pracovať s jej údajmi.").arg(Firma));
                // Counted again because the old value of 0 would send the company just made by the
                // other instance into the missing-tables branch.
                present = db_->countPresent();
            }
        }
        // Tables created by this call skip the checks below, which concern tables found on disk.
        if (!created) {
            if (present != database::CompanyTableNames().size()) {
                dialogs_.SpravaInfo(kTablesMissing);
                return Start::Ended;
            }
            // The stamp is compared before upgradeAndOpen, so a set of tables that does not belong
            // together is turned away before an upgrade can touch it.
            if (!db_->stampMatches()) {
                dialogs_.SpravaInfo(kTablesDamaged);
                return Start::Ended;
            }
            if (!db_->upgradeAndOpen()) return Start::Ended;
        }
    } catch (const dataset::DbError& e) {
        // An error that names no table is reported for the database as a whole.
        dialogs_.SpravaChyba(QStringLiteral("Údaje firmy \"%1\" nie je možné otvoriť !\n").arg(Firma) +
                             dataset::FailureText(e.kind(), e.table().isEmpty() ? QStringLiteral("databázy") : e.table()));
        return Start::Ended;
    }
    return Start::Ready;
}

TTab::Start TTab::logIn() {
    dataset::Table& usr = table(QStringLiteral("Usr"));
    // Puts the cursor on user 1, the administrator. LoginNeeded returns to this row, so AUS below
    // gets the right name when no login is asked.
    usr.locate({QStringLiteral("PC")}, {qint64{1}});
    // Reset to -1 so that the test after the dialog can tell a login from a cancelled one.
    AU = -1;
    // Anyone with a password must be asked for it, not only the administrator; with no password
    // anywhere the program starts as the administrator.
    if (users::LoginNeeded(usr)) {
        if (ui_.login) ui_.login(*this);
        if (AU == -1) return Start::Ended;
        // The login may have moved the cursor while listing and checking users, so the row of the
        // chosen user is looked up again before his name is read.
        usr.locate({QStringLiteral("PC")}, {qint64{AU}});
    } else {
        AU = 1;
    }
    AUS = usr.isEmpty() ? QString() : usr.asString(QStringLiteral("Meno")).left(60);
    // Starts on the last document of the view set in openTables.
    table(QStringLiteral("Dok")).last();
    return Start::Ready;
}

// Works on the current row of the table, so the caller must not move the cursor between saving and
// logging. A failed write is shown to the user and returned as false, not thrown.
bool TTab::AddToLog(const QString& tableName, const QString& note) {
    int code = 0;
    qint64 pc = 0;
    if (!DataDB().DBToNumPC(tableName, code, pc)) return false;
    try {
        users::WriteLogEntry(table(QStringLiteral("Lgn")), {code, pc, now(), AU, note});
    } catch (const dataset::DbError& e) {
        database::ReportFailure(dialogs_, e, QStringLiteral("Lgn"));
        return false;
    }
    return true;
}

void TTab::LogSaved(const QString& tableName, qint64 pc, const QString& note) {
    dataset::Table& t = table(tableName);
    // AddToLog takes the row number from the cursor, so it is used only when the cursor still
    // stands on the saved row; otherwise the note would be logged for a different row.
    if (!t.isEmpty() && t.asInt(QStringLiteral("PC")) == pc) {
        AddToLog(tableName, note);
        return;
    }
    // The saved row lies outside the table's current view: its row is written directly.
    try {
        users::WriteLogEntry(table(QStringLiteral("Lgn")), {database::TableCode(tableName), pc, now(), AU, note});
    } catch (const dataset::DbError& e) {
        database::ReportFailure(e);
    }
}

// Leaves Lgn on the index and range set here, with the cursor on the first matching row; when
// false is returned, Lgn is untouched.
bool TTab::LimitLgn(const QString& tableName) {
    int code = 0;
    qint64 pc = 0;
    if (!DataDB().DBToNumPC(tableName, code, pc)) return false;
    dataset::Table& lgn = table(QStringLiteral("Lgn"));
    lgn.setIndex(QStringLiteral("idxDBPC"));
    // Both ends of the range are the same key, so table code 5 and row 42 leave exactly the log
    // rows of that one record.
    lgn.setRange({code, pc}, {code, pc});
    lgn.first();
    return true;
}

}  // namespace morvane::startup
