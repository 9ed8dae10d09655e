#include "app/core/dataset/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/file_steps.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/stale_journals.h"
#include "app/core/utils/regular_file.h"

namespace morvane::dataset {

using sql::Quote;
using sql::Connection;
using sql::Stmt;

namespace {

// Marks our table files; a file without it is not one of ours.
constexpr int kApplicationId = 0x4D4F5256;  // "MORV"
// Rows read together in one read transaction.
constexpr int kBlockRows = 64;
// The largest window of a reader walking on through a view in its order.
constexpr int kInOrderRowsMax = 512;
// Byte 0 of the lock file: shared by every normal open, exclusive for an exclusive open.
// Bytes from kRowLockBase + row id: held while that row is edited or deleted.
constexpr off_t kRowLockBase = 16;

// A statement of a table's cache in use: parameters bound, stepped, and reset on every way out
// (a statement left stepping would hold the file's read lock).
class Use {
public:
    Use(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~Use() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    void bind(int index, const QVariant& v) { sql::Bind(db_, st_, index, v); }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(st_);
        sql::Fail(db_, rc, QString::fromUtf8(sqlite3_sql(st_)));
    }
    qint64 int64(int col) const { return sqlite3_column_int64(st_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
};

// The largest id list (in ids) kept for the next view's ids: 2 MB.
constexpr size_t kSpareIds = 262144;

// Statements kept per table for its views; more shapes than this are not kept.
constexpr size_t kViewStatements = 32;

QString FieldSqlType(FieldType t) {
    switch (t) {
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Boolean:
    case FieldType::Currency: return QStringLiteral("INTEGER");
    case FieldType::Blob: return QStringLiteral("BLOB");
    default: return QStringLiteral("TEXT");
    }
}

QString ColumnSql(const FieldDef& f) { return Quote(f.name) + QLatin1Char(' ') + FieldSqlType(f.type); }

bool IndexIsRowOrder(const TableDef& def, const IndexDef& idx) {
    return idx.fields.size() == 1 && def.field(idx.fields[0]) &&
           def.field(idx.fields[0])->type == FieldType::AutoInc;
}

QString IndexSqlName(const TableDef& def, const IndexDef& idx) { return Quote(def.name + QLatin1Char('.') + idx.name); }

QString CreateIndexSql(const TableDef& def, const IndexDef& idx) {
    QStringList cols;
    for (const auto& f : idx.fields) {
        const FieldDef* fd = def.field(f);
        QString c = Quote(fd ? fd->name : f);
        if (idx.caseInsensitive && fd && IsTextType(fd->type)) c += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
        cols << c;
    }
    return QStringLiteral("CREATE INDEX %1 ON %2(%3)").arg(IndexSqlName(def, idx), Quote(def.name), cols.join(QLatin1Char(',')));
}

void CreateSchema(sqlite3* db, const TableDef& def) {
    QStringList cols;
    for (const auto& f : def.fields) cols << ColumnSql(f);
    sql::Exec(db, QStringLiteral("CREATE TABLE %1(%2)").arg(Quote(def.name), cols.join(QLatin1Char(','))));
    for (const auto& idx : def.indexes)
        if (!IndexIsRowOrder(def, idx)) sql::Exec(db, CreateIndexSql(def, idx));
}

void WriteMetaRows(sqlite3* db, const TableDef& def, const TableMeta& m) {
    sql::Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS _meta(key TEXT PRIMARY KEY, value)"));
    Stmt st(db, QStringLiteral("INSERT OR REPLACE INTO _meta(key, value) VALUES(?, ?)"));
    const QList<QPair<QString, QVariant>> rows = {
        {QStringLiteral("table"), def.name},
        {QStringLiteral("description"), m.description},
        {QStringLiteral("locale"), m.locale},
        {QStringLiteral("user_major"), m.userMajor},
        {QStringLiteral("index_page_size"), m.indexPageSize},
        {QStringLiteral("blob_block_size"), m.blobBlockSize},
        {QStringLiteral("collation"), CollationIdentity()},
    };
    for (const auto& [k, v] : rows) {
        st.reset();
        st.bind(1, k);
        st.bind(2, v);
        st.step();
    }
}

struct MetaRead {
    TableMeta meta;
    QString table;
    QString collation;
};

MetaRead ReadMetaRows(sqlite3* db) {
    MetaRead r;
    Stmt st(db, QStringLiteral("SELECT key, value FROM _meta"));
    while (st.step()) {
        const QString k = st.text(0);
        if (k == QLatin1String("table")) r.table = st.text(1);
        else if (k == QLatin1String("description")) r.meta.description = st.text(1);
        else if (k == QLatin1String("locale")) r.meta.locale = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("user_major")) r.meta.userMajor = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("index_page_size")) r.meta.indexPageSize = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("blob_block_size")) r.meta.blobBlockSize = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("collation")) r.collation = st.text(1);
    }
    return r;
}

// The file's own check of its pages and indexes.
bool IntegrityOk(sqlite3* db, QString* problem = nullptr) {
    Stmt chk(db, QStringLiteral("PRAGMA integrity_check"));
    const bool found = chk.step();
    if (found && chk.text(0) == QLatin1String("ok")) return true;
    if (problem) *problem = found ? chk.text(0) : QStringLiteral("no answer from the integrity check");
    return false;
}

// A connection that reads what it can of a damaged file, never writing to it: read-only, with
// SQLite's check of the page count against the file's size relaxed, so a file cut short reads
// as if its missing pages were empty and the rows on the pages still there can be copied.
Connection OpenForSalvage(const QString& path) {
    Connection conn = Connection::Open(path, SQLITE_OPEN_READONLY);
    sql::Exec(conn.get(), QStringLiteral("PRAGMA writable_schema=ON"));
    return conn;
}

// Durability: a save has reached the disk when post() returns; the journal is a plain file that
// exists only during a write, so a table file at rest is complete by itself (backup, swap).
void SetFilePragmas(sqlite3* db) {
    sql::Exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // Up to 16 MB of pages per table stay cached between reads: re-filtering a big table (the
    // main window's document list) then reads from memory. Small tables never fill it.
    sql::Exec(db, QStringLiteral("PRAGMA cache_size=-16000"));
    Stmt jm(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    jm.step();
}

// The stored columns present in a file.
QStringList FileColumns(sqlite3* db, const QString& table) {
    QStringList cols;
    Stmt st(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step()) cols << st.text(0);
    return cols;
}

bool ContainsCi(const QStringList& list, const QString& s) {
    return std::any_of(list.begin(), list.end(), [&](const QString& x) { return x.compare(s, Qt::CaseInsensitive) == 0; });
}

qint64 IntRangeLimit(FieldType t, bool high) {
    switch (t) {
    case FieldType::Smallint: return high ? SHRT_MAX : SHRT_MIN;
    case FieldType::Integer:
    case FieldType::AutoInc: return high ? INT_MAX : INT_MIN;
    default: return high ? LLONG_MAX : LLONG_MIN;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

DbError::DbError(Kind kind, const QString& text, const QString& table)
    : std::runtime_error(text.toStdString()), kind_(kind), table_(table) {}

namespace {
// The program works on one thread; the snapshot state is the process's.
int snapshotDepth = 0;
std::vector<const Table*> snapshotTables;
}  // namespace

ReadSnapshot::ReadSnapshot() { ++snapshotDepth; }

ReadSnapshot::~ReadSnapshot() {
    if (--snapshotDepth > 0) return;
    const std::vector<const Table*> tables = snapshotTables;
    for (const Table* t : tables) t->leaveSnapshot();
    snapshotTables.clear();
}

void Table::joinSnapshot() const {
    // Memory tables share one connection and take no file locks: nothing to gain there.
    if (snapshotDepth == 0 || inSnapshot_ || memory_ || !db_ || !sqlite3_get_autocommit(db_)) return;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return;   // reads go on one by one
    inSnapshot_ = true;
    snapshotTables.push_back(this);
}

void Table::leaveSnapshot() const {
    if (!inSnapshot_) return;
    inSnapshot_ = false;
    snapshotLookups_.clear();
    snapshotTables.erase(std::remove(snapshotTables.begin(), snapshotTables.end(), this), snapshotTables.end());
    // Nothing was written inside: ending the read cannot fail short of a broken connection.
    if (db_ && !sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

struct Table::Lock {
    int fd = -1;
    ~Lock() {
        if (fd >= 0) ::close(fd);  // closing the description releases every lock it holds
    }
    bool set(short type, off_t start) const {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = 1;
        return fcntl(fd, F_OFD_SETLK, &fl) == 0;
    }
};

MemoryDatabase::MemoryDatabase()
    : db_(Connection::Open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY)) {}

MemoryDatabase::~MemoryDatabase() = default;

Table::Table(TableDef def, QString folder) : def_(std::move(def)), folder_(std::move(folder)) {
    for (int i = 0; i < def_.fields.size(); ++i) fieldIndex_.insert(def_.fields[i].name, i);
    for (int i = 0; i < def_.calcFields.size(); ++i) calcIndex_.insert(def_.calcFields[i].name, i);
    handles_ = static_cast<int>(def_.fields.size() + def_.calcFields.size());
}

Table::Table(TableDef def, MemoryDatabase& memory) : def_(std::move(def)), memory_(&memory) {
    for (int i = 0; i < def_.fields.size(); ++i) fieldIndex_.insert(def_.fields[i].name, i);
    for (int i = 0; i < def_.calcFields.size(); ++i) calcIndex_.insert(def_.calcFields[i].name, i);
    handles_ = static_cast<int>(def_.fields.size() + def_.calcFields.size());
}

Table::~Table() {
    // Off its master without reading its own rows again, as switching the link off would: a
    // damaged file must not throw out of a destructor and end the program.
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
        master_ = nullptr;
    }
    for (Table* d : details_) d->master_ = nullptr;
    details_.clear();
    close();
}

QString Table::filePath() const {
    if (memory_) return {};
    return QDir(folder_).filePath(def_.name + QStringLiteral(".dat"));
}

bool Table::exists() const { return !memory_ && QFileInfo::exists(filePath()); }

// ----- files ---------------------------------------------------------------------------------

void Table::create(const TableMeta& meta) {
    if (memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 is an in-memory table").arg(def_.name));
    if (exists()) throw DbError(DbError::Kind::Io, QStringLiteral("%1 already exists").arg(filePath()));
    // Built under a temporary name and renamed at the end, so a half-made table never looks
    // like a present one.
    const QString tmp = filePath() + QStringLiteral(".new");
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    try {
        const Connection conn = Connection::Open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* db = conn.get();
        sql::Exec(db, QStringLiteral("PRAGMA page_size=%1").arg(meta.indexPageSize > 0 ? meta.indexPageSize : 4096));
        sql::Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        sql::Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(meta.userMajor));
        SetFilePragmas(db);
        sql::Exec(db, QStringLiteral("BEGIN"));
        WriteMetaRows(db, def_, meta);
        CreateSchema(db, def_);
        sql::Exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The connection is closed by now (it lived in the try block).
        QFile::remove(tmp);
        throw;
    }
    if (!files::RenameOver(tmp, filePath())) {
        QFile::remove(tmp);
        throw DbError(DbError::Kind::Io, QStringLiteral("cannot create %1").arg(filePath()));
    }
}

void Table::open(bool exclusive) { open(View{def_.currentIndex, {}, {}}, exclusive); }

void Table::open(const View& view, bool exclusive) {
    checkView(view.index, view.low, view.high);
    if (isOpen()) close();
    if (memory_) {
        if (!existsInMemory()) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(def_.name));
        db_ = memory_->connection();
    } else {
        if (!exists()) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(filePath()));
        auto lock = std::make_unique<Lock>();
        const QString lockPath = QDir(folder_).filePath(def_.name + QStringLiteral(".lck"));
        // Only a plain file of this folder can carry the locks: a link, a folder or a pipe in
        // its place is a lock problem to report, not a sign of damage or of another user.
        lock->fd = utils::OpenRegularFile(lockPath, O_RDWR | O_CREAT, utils::Links::Refuse);
        if (lock->fd < 0) throw DbError(DbError::Kind::LockFile, QStringLiteral("cannot use %1").arg(lockPath), def_.name);
        if (!lock->set(exclusive ? F_WRLCK : F_RDLCK, 0)) {
            if (errno != EAGAIN && errno != EACCES)
                throw DbError(DbError::Kind::LockFile, QStringLiteral("cannot lock %1").arg(lockPath), def_.name);
            throw DbError(DbError::Kind::InUse, QStringLiteral("%1 is in use").arg(def_.name), def_.name);
        }
        conn_ = Connection::Open(filePath(), SQLITE_OPEN_READWRITE);
        db_ = conn_.get();
        lock_ = std::move(lock);
        exclusive_ = exclusive;
    }
    try {
        readSchema();
        // Held alone: what crashes and kills left beside the file goes now.
        if (exclusive_ && !memory_) RemoveStaleJournals(db_, filePath());
        index_ = view.index.isEmpty() ? QString() : def_.index(view.index)->name;
        rangeLow_ = view.low;
        rangeHigh_ = view.high;
        rangeActive_ = !view.low.isEmpty() || !view.high.isEmpty();
        linkEmpty_ = false;
        state_ = DataState::Browse;
        if (master_) applyMasterRange();
        else loadRows(0);
        notifyDetails();
    } catch (...) {
        closeConnection();
        throw;
    }
}

void Table::readSchema() {
    if (!memory_) {
        SetFilePragmas(db_);
        Stmt app(db_, QStringLiteral("PRAGMA application_id"));
        if (!app.step() || app.int64(0) != kApplicationId)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 is not a table file").arg(filePath()));
        const MetaRead m = ReadMetaRows(db_);
        if (m.table != def_.name)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 holds table '%2'").arg(filePath(), m.table));
        if (m.collation != CollationIdentity() &&
            std::any_of(def_.indexes.begin(), def_.indexes.end(), [](const IndexDef& i) { return i.caseInsensitive; })) {
            // Sorting rules changed since the indexes were built: rebuild them before use.
            sql::Exec(db_, QStringLiteral("REINDEX ") + QLatin1String(kCollationName));
            Stmt up(db_, QStringLiteral("INSERT OR REPLACE INTO _meta(key, value) VALUES('collation', ?)"));
            up.bind(1, CollationIdentity());
            up.step();
        }
    }
    const QStringList cols = FileColumns(db_, def_.name);
    if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 has no table %2").arg(filePath(), def_.name));
    present_.assign(def_.fields.size(), false);
    QStringList select;
    for (int i = 0; i < def_.fields.size(); ++i) {
        present_[i] = ContainsCi(cols, def_.fields[i].name);
        if (present_[i]) select << Quote(def_.fields[i].name);
        else if (def_.fields[i].type == FieldType::AutoInc)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 lacks %2").arg(def_.name, def_.fields[i].name));
    }
    selectList_ = select.join(QLatin1Char(','));
    readStmt_.reset();
    dropBlockStmts();
    lookupStmts_.clear();
    viewStmts_.clear();
    readStmt_ = sql::Prepare(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(selectList_, Quote(def_.name)));
    wanted_.assign(def_.fields.size(), false);
    invalidateBlock();
}

void Table::closeConnection() {
    leaveSnapshot();
    // Statements first, then the connection they were made on (a memory table only lets go of
    // the process's shared connection).
    readStmt_.reset();
    dropBlockStmts();
    lookupStmts_.clear();
    viewStmts_.clear();
    invalidateBlock();
    block_ = Window{};   // a closed table keeps no window's memory
    spareBlock_ = Window{};
    conn_.close();
    db_ = nullptr;
    lock_.reset();
    exclusive_ = false;
    state_ = DataState::Inactive;
    rowIds_.clear();
    std::vector<qint64>().swap(spareIds_);
    pos_ = -1;
    eof_ = bof_ = true;
    editRowId_ = 0;
    invalidateRow();
}

void Table::close() {
    if (state_ == DataState::Edit && lock_) rowUnlock(editRowId_);
    closeConnection();
    for (Table* d : details_)
        if (d->isOpen()) d->applyMasterRange();
}

TableMeta Table::meta() const {
    ensureOpen();
    if (memory_) return {};
    return ReadMetaRows(db_).meta;
}

TableMeta Table::ReadMeta(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".dat"));
    if (!QFileInfo::exists(path)) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(path));
    MetaRead m;
    try {
        // A write that a crash left half done is rolled back from its journal before reading.
        const Connection db = Connection::Open(path, SQLITE_OPEN_READWRITE);
        m = ReadMetaRows(db.get());
    } catch (const DbError& e) {
        // A file cut short, or damaged elsewhere, may still hold its own description: the
        // table-set check then passes and opening the table offers the repair.
        try {
            const Connection db = OpenForSalvage(path);
            m = ReadMetaRows(db.get());
        } catch (const DbError&) {
            if (e.kind() == DbError::Kind::Io) throw DbError(DbError::Kind::Damaged, e.text());
            throw e;
        }
    }
    if (m.table != name) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 holds table '%2'").arg(path, m.table));
    return m.meta;
}

void Table::alterMeta(int locale, int userMajor) {
    leaveSnapshot();
    ensureOpen();
    if (!exclusive_) throw DbError(DbError::Kind::State, QStringLiteral("%1 must be open exclusively").arg(def_.name));
    TableMeta m = ReadMetaRows(db_).meta;
    m.locale = locale;
    m.userMajor = userMajor;
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        WriteMetaRows(db_, def_, m);
        sql::Exec(db_, QStringLiteral("PRAGMA user_version=%1").arg(userMajor));
        sql::Exec(db_, QStringLiteral("REINDEX"));
        sql::Exec(db_, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool Table::hasStoredField(const QString& name) const {
    ensureOpen();
    const int i = columnIndex(name);
    return i >= 0 && present_[i];
}

void Table::addMissingField(const QString& name) {
    leaveSnapshot();
    ensureOpen();
    if (!exclusive_ && !memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 must be open exclusively").arg(def_.name));
    const int i = columnIndex(name);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, name));
    if (present_[i]) return;
    sql::Exec(db_, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Quote(def_.name), ColumnSql(def_.fields[i])));
    readSchema();
    loadRows(bookmark());
}

QStringList Table::MissingFields(const TableDef& def, const QString& folder) {
    const QString path = QDir(folder).filePath(def.name + QStringLiteral(".dat"));
    if (!QFileInfo::exists(path)) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(path), def.name);
    QStringList cols;
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        cols = FileColumns(conn.get(), def.name);
    } catch (const DbError& e) {
        throw DbError(DbError::Kind::Damaged, e.text(), def.name);
    }
    if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 has no table %2").arg(path, def.name), def.name);
    QStringList missing;
    for (const auto& f : def.fields)
        if (!ContainsCi(cols, f.name)) missing << f.name;
    return missing;
}

VerifyResult Table::Verify(const TableDef& def, const QString& folder) {
    VerifyResult r;
    const QString path = QDir(folder).filePath(def.name + QStringLiteral(".dat"));
    if (!QFileInfo::exists(path)) {
        r.detail = QStringLiteral("missing");
        return r;
    }
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        sqlite3* db = conn.get();
        Stmt app(db, QStringLiteral("PRAGMA application_id"));
        if (!app.step() || app.int64(0) != kApplicationId) throw DbError(DbError::Kind::Damaged, QStringLiteral("not a table file"));
        const MetaRead m = ReadMetaRows(db);
        if (m.table != def.name) throw DbError(DbError::Kind::Damaged, QStringLiteral("holds table '%1'").arg(m.table));
        if (m.meta.description.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("no description"));
        const QStringList cols = FileColumns(db, def.name);
        for (const auto& f : def.fields)
            if (!ContainsCi(cols, f.name) && f.type == FieldType::AutoInc)
                throw DbError(DbError::Kind::Damaged, QStringLiteral("lacks %1").arg(f.name));
        if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("no rows table"));
        for (const auto& idx : def.indexes) {
            if (IndexIsRowOrder(def, idx)) continue;
            Stmt s(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?"));
            s.bind(1, def.name + QLatin1Char('.') + idx.name);
            if (!s.step() || s.int64(0) != 1) throw DbError(DbError::Kind::Damaged, QStringLiteral("lacks index %1").arg(idx.name));
        }
        QString problem;
        if (!IntegrityOk(db, &problem)) throw DbError(DbError::Kind::Damaged, problem);
        r.ok = true;
    } catch (const DbError& e) {
        r.detail = e.text();
    }
    return r;
}

namespace {

// The row ids an index of a damaged file still holds, walked as far as it can be read; the
// index alone is read (it holds every row's id), so it tells of rows whose own pages are gone.
// `whole`: the walk reached the index's end.
std::vector<qint64> IdsInIndex(sqlite3* src, const TableDef& def, const IndexDef& idx, bool& whole) {
    std::vector<qint64> ids;
    whole = false;
    try {
        Stmt s(src, QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2").arg(Quote(def.name), IndexSqlName(def, idx)));
        while (s.step()) ids.push_back(s.int64(0));
        whole = true;
    } catch (const DbError&) {
    }
    return ids;
}

// Copies every row that can still be read into `target`, row by row, so one bad page loses
// only the rows stored on it; counts what it kept and what the file shows it lost.
RepairReport SalvageRows(sqlite3* src, sqlite3* dst, const TableDef& def, const QStringList& srcCols) {
    RepairReport report;
    QStringList cols;
    for (const auto& f : def.fields)
        if (ContainsCi(srcCols, f.name)) cols << Quote(f.name);
    const QString list = cols.join(QLatin1Char(','));
    // The rows the indexes still know of: a row whose own page is gone is missed, not forgotten.
    std::vector<qint64> known;
    bool anIndexWhole = false;
    for (const auto& idx : def.indexes) {
        if (IndexIsRowOrder(def, idx) || !std::all_of(idx.fields.begin(), idx.fields.end(), [&](const QString& f) { return ContainsCi(srcCols, f); }))
            continue;
        bool whole = false;
        const std::vector<qint64> ids = IdsInIndex(src, def, idx, whole);
        known.insert(known.end(), ids.begin(), ids.end());
        anIndexWhole = anIndexWhole || whole;
    }
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    qint64 maxRow = known.empty() ? 0 : known.back();
    bool rowsWhole = false;   // the rows' own tree read to its last row
    for (const QString& q : {QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(def.name)),
                             QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?")}) {
        try {
            Stmt s(src, q);
            if (q.contains(QLatin1Char('?'))) s.bind(1, def.name);
            if (s.step()) maxRow = std::max(maxRow, s.int64(0));
            if (!q.contains(QLatin1Char('?'))) rowsWhole = true;
        } catch (const DbError&) {
        }
    }
    if (maxRow == 0 && !rowsWhole) {
        // The tree that knows the highest row is unreadable: bound the search by the file size.
        Stmt pc(src, QStringLiteral("PRAGMA page_count"));
        if (pc.step()) maxRow = pc.int64(0) * 256;
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    Stmt ins(dst, QStringLiteral("INSERT INTO %1(rowid,%2) VALUES(?,%3)").arg(Quote(def.name), list, marks.join(QLatin1Char(','))));
    Stmt get(src, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(list, Quote(def.name)));
    std::vector<qint64> kept;
    for (qint64 id = 1; id <= maxRow; ++id) {
        try {
            get.reset();
            get.bind(1, id);
            if (!get.step()) continue;
            ins.reset();
            ins.bind(1, id);
            for (int c = 0; c < cols.size(); ++c) {
                const int t = sqlite3_column_type(get.get(), c);
                QVariant v;
                if (t == SQLITE_INTEGER) v = static_cast<qint64>(sqlite3_column_int64(get.get(), c));
                else if (t == SQLITE_FLOAT) v = sqlite3_column_double(get.get(), c);
                else if (t == SQLITE_BLOB) v = QByteArray(static_cast<const char*>(sqlite3_column_blob(get.get(), c)), sqlite3_column_bytes(get.get(), c));
                else if (t == SQLITE_TEXT) v = get.text(c);
                ins.bind(c + 2, v);
            }
            ins.step();
            kept.push_back(id);
        } catch (const DbError&) {
            // unreadable row: skipped
            rowsWhole = false;
        }
    }
    report.kept = static_cast<qint64>(kept.size());
    // Every row of the rows' tree was read: nothing is lost. Otherwise the rows an index knows
    // of and that could not be read are lost, and there may be more unless an index was whole.
    if (!rowsWhole) {
        std::vector<qint64> missed;
        std::set_difference(known.begin(), known.end(), kept.begin(), kept.end(), std::back_inserter(missed));
        report.lost = static_cast<qint64>(missed.size());
        report.lostExact = anIndexWhole;
    }
    // Numbers already handed out are never given again.
    if (def.autoIncField().isEmpty()) return report;
    Stmt seq(dst, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE name=?"));
    seq.bind(1, maxRow);
    seq.bind(2, def.name);
    seq.step();
    return report;
}

}  // namespace

bool Table::Repair(const TableDef& def, const QString& folder, QString* detail, RepairReport* report) {
    const QString path = QDir(folder).filePath(def.name + QStringLiteral(".dat"));
    auto say = [&](const QString& s) {
        if (detail) *detail = s;
    };
    RepairReport done;
    if (!QFileInfo::exists(path)) {
        say(QStringLiteral("missing"));
        return false;
    }
    // The file may be replaced below: nobody else may have the table open meanwhile.
    Lock hold;
    const QString lockPath = QDir(folder).filePath(def.name + QStringLiteral(".lck"));
    hold.fd = utils::OpenRegularFile(lockPath, O_RDWR | O_CREAT, utils::Links::Refuse);
    if (hold.fd < 0 || !hold.set(F_WRLCK, 0)) {
        say(QStringLiteral("in use"));
        return false;
    }
    // First the cheap mend: damaged indexes are rebuilt from the rows.
    MetaRead meta;
    bool metaRead = false;
    QStringList cols;
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        sqlite3* db = conn.get();
        meta = ReadMetaRows(db);
        metaRead = true;
        if (meta.table != def.name) throw DbError(DbError::Kind::Damaged, QStringLiteral("holds table '%1'").arg(meta.table));
        cols = FileColumns(db, def.name);
        try {
            sql::Exec(db, QStringLiteral("REINDEX"));
        } catch (const DbError&) {
        }
        if (!cols.isEmpty() && IntegrityOk(db)) {
            say(QStringLiteral("indexes rebuilt"));
            if (report) {
                Stmt count(db, QStringLiteral("SELECT count(*) FROM %1").arg(Quote(def.name)));
                done.kept = count.step() ? count.int64(0) : 0;
                *report = done;
            }
            return true;
        }
    } catch (const DbError& e) {
        say(e.text());
    }
    // What the rows need, read as far as the file still allows (a file cut short included).
    if (!metaRead || cols.isEmpty()) {
        try {
            const Connection conn = OpenForSalvage(path);
            if (!metaRead) {
                meta = ReadMetaRows(conn.get());
                metaRead = true;
            }
            if (cols.isEmpty()) cols = FileColumns(conn.get(), def.name);
        } catch (const DbError& e) {
            say(e.text());
        }
    }
    // Without its own description the table cannot rejoin its set; a file that holds another
    // table may be the only copy of that table.
    if (!metaRead || meta.table != def.name || meta.meta.description.isEmpty()) return false;
    if (cols.isEmpty()) {
        say(QStringLiteral("row table unreadable"));
        return false;
    }
    // Then the rows: every readable one goes into a fresh file that replaces the damaged one.
    const QString fresh = path + QStringLiteral(".new");
    files::Remove(fresh);
    files::Remove(fresh + QStringLiteral("-journal"));
    try {
        const Connection srcConn = OpenForSalvage(path);
        const Connection dstConn = Connection::Open(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* src = srcConn.get();
        sqlite3* dst = dstConn.get();
        sql::Exec(dst, QStringLiteral("PRAGMA page_size=%1").arg(meta.meta.indexPageSize > 0 ? meta.meta.indexPageSize : 4096));
        sql::Exec(dst, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        sql::Exec(dst, QStringLiteral("PRAGMA user_version=%1").arg(meta.meta.userMajor));
        SetFilePragmas(dst);
        sql::Exec(dst, QStringLiteral("BEGIN"));
        WriteMetaRows(dst, def, meta.meta);
        // The fresh file gets the columns the old one had (an older table keeps lacking a field
        // until its upgrade adds it).
        TableDef shape = def;
        shape.fields.erase(std::remove_if(shape.fields.begin(), shape.fields.end(),
                                          [&](const FieldDef& f) { return !ContainsCi(cols, f.name); }),
                           shape.fields.end());
        CreateSchema(dst, shape);
        if (!shape.autoIncField().isEmpty()) {
            Stmt seq(dst, QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, 0)"));
            seq.bind(1, def.name);
            seq.step();
        }
        done = SalvageRows(src, dst, shape, cols);
        sql::Exec(dst, QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        // Both connections are closed by now: they lived in the try block.
        files::Remove(fresh);
        say(e.text());
        return false;
    }
    // The swap: the table's name stands for a whole file at every moment, so a crash at any
    // step leaves a table that opens (the repaired one) or that the next start repairs again
    // (the damaged one). The damaged file gets its second name first; then the fresh file is
    // renamed over the table's own name in one step.
    const QString kept = path + QStringLiteral(".damaged");
    files::Remove(kept);
    files::Remove(kept + QStringLiteral("-journal"));
    if (!files::Link(path, kept) && !QFile::copy(path, kept)) {
        files::Remove(fresh);
        say(QStringLiteral("cannot keep the damaged file"));
        return false;
    }
    // A journal left by the damaged file must never be played back into the fresh one.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !files::RenameOver(journal, kept + QStringLiteral("-journal"))) {
        files::Remove(fresh);
        say(QStringLiteral("cannot move the damaged file's journal"));
        return false;
    }
    if (!files::RenameOver(fresh, path)) {
        files::Remove(fresh);
        say(QStringLiteral("cannot replace the file"));
        return false;
    }
    files::SyncFolder(folder);
    say(QStringLiteral("rows copied"));
    done.damagedFile = kept;
    if (report) *report = done;
    return true;
}

// ----- memory tables -------------------------------------------------------------------------

bool Table::existsInMemory() const {
    if (!memory_) return false;
    Stmt st(memory_->connection(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
    st.bind(1, def_.name);
    return st.step() && st.int64(0) > 0;
}

void Table::createInMemory() {
    if (!memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 is a stored table").arg(def_.name));
    if (existsInMemory()) dropInMemory();
    CreateSchema(memory_->connection(), def_);
}

void Table::dropInMemory() {
    if (!memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 is a stored table").arg(def_.name));
    if (isOpen()) close();
    if (existsInMemory()) sql::Exec(memory_->connection(), QStringLiteral("DROP TABLE %1").arg(Quote(def_.name)));
}

// ----- indexes, ranges, links ----------------------------------------------------------------

QString Table::keyExpr(const QString& field, bool ci) const {
    const FieldDef* f = def_.field(field);
    QString e = Quote(f ? f->name : field);
    if (ci && f && IsTextType(f->type)) e += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
    return e;
}

QString Table::orderClause() const {
    const IndexDef* idx = index_.isEmpty() ? nullptr : def_.index(index_);
    if (!idx || IndexIsRowOrder(def_, *idx)) return QStringLiteral(" ORDER BY rowid");
    QStringList parts;
    for (const auto& f : idx->fields) parts << keyExpr(f, idx->caseInsensitive);
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1Char(',')) + QStringLiteral(",rowid");
}

Table::ViewTerms Table::viewTerms() const {
    ViewTerms t;
    const IndexDef* idx = def_.index(index_);
    QStringList fields;
    bool ci = false;
    if (idx) {
        fields = idx->fields;
        ci = idx->caseInsensitive;
    } else if (!def_.autoIncField().isEmpty()) {
        fields << def_.autoIncField();
    }
    const QVariantList& lo = rangeLow_;
    const QVariantList& hi = rangeHigh_;
    auto typeOf = [&](int i) { return def_.field(fields[i])->type; };
    int eq = 0;
    while (eq < lo.size() && eq < hi.size() && eq < fields.size() &&
           sql::ToStorage(typeOf(eq), lo[eq]) == sql::ToStorage(typeOf(eq), hi[eq])) {
        t.equal << keyExpr(fields[eq], ci) + QStringLiteral("=?");
        t.equalBinds.push_back(sql::ToStorage(typeOf(eq), lo[eq]));
        ++eq;
    }
    t.equalFields = eq;
    auto tuple = [&](const QVariantList& vals, const char* op, QString& term, std::vector<QVariant>& binds) {
        const int n = std::min<int>(vals.size(), fields.size());
        if (n <= eq) return;
        QStringList l, r;
        for (int i = eq; i < n; ++i) {
            l << keyExpr(fields[i], ci);
            r << QStringLiteral("?");
            binds.push_back(sql::ToStorage(typeOf(i), vals[i]));
        }
        term = QStringLiteral("(%1)%2(%3)").arg(l.join(QLatin1Char(',')), QLatin1String(op), r.join(QLatin1Char(',')));
    };
    tuple(lo, ">=", t.low, t.lowBinds);
    tuple(hi, "<=", t.high, t.highBinds);
    return t;
}

QString Table::whereClause(std::vector<QVariant>& binds) const {
    if (!rangeActive_) return {};
    if (linkEmpty_) return QStringLiteral(" WHERE 0");
    ViewTerms t = viewTerms();
    QStringList terms = t.equal;
    binds.insert(binds.end(), t.equalBinds.begin(), t.equalBinds.end());
    if (!t.low.isEmpty()) {
        terms << t.low;
        binds.insert(binds.end(), t.lowBinds.begin(), t.lowBinds.end());
    }
    if (!t.high.isEmpty()) {
        terms << t.high;
        binds.insert(binds.end(), t.highBinds.begin(), t.highBinds.end());
    }
    if (terms.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void Table::setIndex(const QString& name) {
    if (!name.isEmpty() && !def_.index(name))
        throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no index %2").arg(def_.name, name));
    index_ = name.isEmpty() ? QString() : def_.index(name)->name;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        loadRows(0);
        notifyDetails();
    }
}

void Table::checkView(const QString& index, const QVariantList& low, const QVariantList& high) const {
    const IndexDef* idx = index.isEmpty() ? nullptr : def_.index(index);
    if (!index.isEmpty() && !idx)
        throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no index %2").arg(def_.name, index));
    const int n = idx ? static_cast<int>(idx->fields.size()) : 1;
    if (low.size() > n || high.size() > n)
        throw DbError(DbError::Kind::Value, QStringLiteral("range of %1 has more values than its index").arg(def_.name));
    for (const auto& v : low + high)
        if (!v.isValid() || v.isNull()) throw DbError(DbError::Kind::Value, QStringLiteral("range of %1 with an empty value").arg(def_.name));
}

void Table::setRange(const QVariantList& low, const QVariantList& high) {
    checkView(index_, low, high);
    rangeLow_ = low;
    rangeHigh_ = high;
    rangeActive_ = true;
    linkEmpty_ = false;
    if (isOpen()) {
        loadRows(0);
        notifyDetails();
    }
}

void Table::setView(const View& view) {
    checkView(view.index, view.low, view.high);
    index_ = view.index.isEmpty() ? QString() : def_.index(view.index)->name;
    rangeLow_ = view.low;
    rangeHigh_ = view.high;
    rangeActive_ = !view.low.isEmpty() || !view.high.isEmpty();
    linkEmpty_ = false;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        loadRows(0);
        notifyDetails();
    }
}

void Table::cancelRange() {
    rangeActive_ = false;
    linkEmpty_ = false;
    rangeLow_.clear();
    rangeHigh_.clear();
    if (isOpen()) {
        loadRows(bookmark());
        notifyDetails();
    }
}

void Table::setMaster(Table* master, const QStringList& masterFields, const QStringList& detailFields) {
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    masterFields_ = masterFields;
    detailFields_ = detailFields;
    linkValues_.clear();
    if (!master_) {
        if (rangeActive_ && isOpen()) cancelRange();
        rangeActive_ = false;
        return;
    }
    if (masterFields.size() != detailFields.size() || masterFields.isEmpty())
        throw DbError(DbError::Kind::Value, QStringLiteral("link of %1 needs matching fields").arg(def_.name));
    master_->details_.push_back(this);
    if (isOpen()) applyMasterRange();
}

void Table::applyMasterRange() {
    if (!master_) return;
    QVariantList vals;
    bool empty = !master_->isOpen() || (master_->isEmpty() && master_->state() == DataState::Browse);
    if (!empty)
        for (const auto& f : masterFields_) {
            const QVariant v = master_->value(f);
            if (v.isNull()) empty = true;
            vals << v;
        }
    if (isOpen() && rangeActive_ && linkValues_ == vals && linkEmpty_ == empty && !vals.isEmpty()) return;
    linkValues_ = vals;
    rangeActive_ = true;
    linkEmpty_ = empty;
    rangeLow_ = rangeHigh_ = empty ? QVariantList() : vals;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        try {
            loadRows(0);
        } catch (...) {
            linkValues_.clear();  // not shown yet: the next move of the master tries again
            throw;
        }
        notifyDetails();
    }
}

void Table::notifyDetails() {
    if (detailsHeld_ > 0) return;  // they follow when the hold ends
    for (Table* d : details_)
        if (d->isOpen()) d->applyMasterRange();
}

Table::DetailsHold::~DetailsHold() {
    if (--master_.detailsHeld_ > 0 || !master_.isOpen()) return;
    try {
        master_.notifyDetails();
    } catch (const std::exception&) {
        // A detail that could not follow keeps no link values, so the next move of its master
        // reads it again; a destructor must not throw.
    }
}

// ----- cursor --------------------------------------------------------------------------------

void Table::loadRows(qint64 keepRowId) {
    joinSnapshot();
    std::vector<QVariant> binds;
    const QString where = whereClause(binds);
    // Only the row ids of the view, in index order: SQLite answers them from the index alone.
    // A row's values are read when the cursor reaches it, a window of neighbours at a time, so
    // setting a range costs the same whether its rows are ever looked at or not.
    Use st(db_, viewStmt(QStringLiteral("SELECT rowid FROM %1").arg(Quote(def_.name)) + where + orderClause()));
    for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
    // The ids go into the list kept from the view before last: a filter change then fills memory
    // it already has, without growing a new list step by step.
    std::vector<qint64> ids;
    ids.swap(spareIds_);
    ids.clear();
    ids.reserve(rowIds_.size());
    while (st.step()) ids.push_back(st.int64(0));
    idsRead_ += static_cast<qint64>(ids.size());
    rowIds_.swap(ids);
    if (ids.capacity() <= kSpareIds) spareIds_.swap(ids);
    invalidateBlock();
    inOrderReady_ = false;
    inOrderNext_ = -1;
    setPositionAfterLoad(keepRowId);
}

sqlite3_stmt* Table::viewStmt(const QString& text) const {
    auto it = viewStmts_.find(text);
    if (it == viewStmts_.end()) {
        if (viewStmts_.size() >= kViewStatements) viewStmts_.clear();
        it = viewStmts_.emplace(text, sql::Prepare(db_, text)).first;
    }
    return it->second.get();
}

void Table::setPositionAfterLoad(qint64 rowId) {
    invalidateRow();
    if (rowIds_.empty()) {
        pos_ = -1;
        eof_ = bof_ = true;
        return;
    }
    int p = 0;
    if (rowId > 0) {
        const auto it = std::find(rowIds_.begin(), rowIds_.end(), rowId);
        if (it != rowIds_.end()) p = static_cast<int>(it - rowIds_.begin());
        else p = std::clamp(pos_, 0, static_cast<int>(rowIds_.size()) - 1);
    }
    pos_ = p;
    eof_ = bof_ = false;
}

void Table::ensureOpen() const {
    if (state_ == DataState::Inactive) throw DbError(DbError::Kind::State, QStringLiteral("%1 is not open").arg(def_.name));
}

void Table::ensureBrowseRow() const {
    ensureOpen();
    if (state_ != DataState::Browse) throw DbError(DbError::Kind::State, QStringLiteral("%1 is being edited").arg(def_.name));
}

void Table::first() {
    ensureBrowseRow();
    pos_ = rowIds_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rowIds_.empty();
    invalidateRow();
    notifyDetails();
}

void Table::last() {
    ensureBrowseRow();
    pos_ = static_cast<int>(rowIds_.size()) - 1;
    eof_ = true;
    bof_ = rowIds_.empty();
    invalidateRow();
    notifyDetails();
}

void Table::next() {
    ensureBrowseRow();
    if (pos_ + 1 < static_cast<int>(rowIds_.size())) {
        ++pos_;
        bof_ = eof_ = false;
        invalidateRow();
        notifyDetails();
    } else {
        eof_ = true;
    }
}

void Table::prior() {
    ensureBrowseRow();
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
        invalidateRow();
        notifyDetails();
    } else {
        bof_ = true;
    }
}

void Table::moveTo(int position) {
    ensureBrowseRow();
    if (rowIds_.empty()) return;
    pos_ = std::clamp(position, 0, static_cast<int>(rowIds_.size()) - 1);
    bof_ = eof_ = false;
    invalidateRow();
    notifyDetails();
}

qint64 Table::bookmark() const {
    if (pos_ < 0 || pos_ >= static_cast<int>(rowIds_.size())) return 0;
    return rowIds_[pos_];
}

bool Table::gotoBookmark(qint64 rowId) {
    ensureBrowseRow();
    const auto it = std::find(rowIds_.begin(), rowIds_.end(), rowId);
    if (it == rowIds_.end()) return false;
    moveTo(static_cast<int>(it - rowIds_.begin()));
    return true;
}

void Table::refresh() {
    ensureOpen();
    if (state_ != DataState::Browse) return;
    loadRows(bookmark());
    notifyDetails();
}

bool Table::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive, bool partial) {
    ensureBrowseRow();
    if (fields.size() != values.size() || fields.isEmpty())
        throw DbError(DbError::Kind::Value, QStringLiteral("locate on %1 needs a value per field").arg(def_.name));
    std::vector<QVariant> binds;
    QString where = whereClause(binds);
    if (linkEmpty_ && rangeActive_) return false;
    QStringList terms;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef* f = def_.field(fields[i]);
        if (!f) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, fields[i]));
        const QVariant v = sql::ToStorage(f->type, values[i]);
        const bool text = IsTextType(f->type);
        if (v.isNull()) {
            terms << Quote(f->name) + QStringLiteral(" IS NULL");
        } else if (text && partial) {
            // Prefix match: the field's first characters, compared as the whole value is.
            terms << QStringLiteral("substr(%1,1,?)%2=?").arg(Quote(f->name),
                                                             caseInsensitive ? QStringLiteral(" COLLATE ") + QLatin1String(kCollationName) : QString());
            binds.push_back(static_cast<qint64>(v.toString().size()));
            binds.push_back(v);
        } else {
            terms << keyExpr(f->name, caseInsensitive && text) + QStringLiteral("=?");
            binds.push_back(v);
        }
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + terms.join(QStringLiteral(" AND "));
    qint64 id = 0;
    {
        Use st(db_, viewStmt(QStringLiteral("SELECT rowid FROM %1").arg(Quote(def_.name)) + where + orderClause() +
                             QStringLiteral(" LIMIT 1")));
        for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
        if (!st.step()) return false;
        id = st.int64(0);
    }
    if (gotoBookmark(id)) return true;
    // Written by someone else since our rows were read.
    loadRows(id);
    notifyDetails();
    return bookmark() == id;
}

void Table::findNearest(const QVariantList& values) {
    ensureBrowseRow();
    if (rowIds_.empty()) return;
    const IndexDef* idx = def_.index(index_);
    QStringList fields;
    bool ci = false;
    if (idx) {
        fields = idx->fields;
        ci = idx->caseInsensitive;
    } else {
        fields << def_.autoIncField();
    }
    const int n = std::min<int>(values.size(), fields.size());
    if (n == 0 || fields[0].isEmpty()) {
        first();
        return;
    }
    std::vector<QVariant> binds;
    QString where = whereClause(binds);
    QStringList l, r;
    for (int i = 0; i < n; ++i) {
        l << keyExpr(fields[i], ci);
        r << QStringLiteral("?");
        binds.push_back(sql::ToStorage(def_.field(fields[i])->type, values[i]));
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
             QStringLiteral("(%1)>=(%2)").arg(l.join(QLatin1Char(',')), r.join(QLatin1Char(',')));
    qint64 id = 0;
    {
        Use st(db_, viewStmt(QStringLiteral("SELECT rowid FROM %1").arg(Quote(def_.name)) + where + orderClause() +
                             QStringLiteral(" LIMIT 1")));
        for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
        if (st.step()) id = st.int64(0);
    }
    if (id == 0 || !gotoBookmark(id)) last();
}

// ----- values --------------------------------------------------------------------------------

int Table::calcColumn(const QString& field) const {
    if (const auto it = calcIndex_.constFind(field); it != calcIndex_.constEnd()) return *it;
    for (int c = 0; c < def_.calcFields.size(); ++c)
        if (def_.calcFields[c].name.compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

int Table::columnIndex(const QString& field) const {
    const int h = nameHandle(field);
    return h < static_cast<int>(def_.fields.size()) ? h : -1;
}

int Table::nameHandle(const QString& field) const {
    if (const int h = names_.find(field); h != FieldNames::kNotCached) return h;
    int h = FieldNames::kUnknown;
    if (const auto it = fieldIndex_.constFind(field); it != fieldIndex_.constEnd()) {
        h = *it;
    } else {
        for (int i = 0; i < def_.fields.size() && h < 0; ++i)
            if (def_.fields[i].name.compare(field, Qt::CaseInsensitive) == 0) h = i;
        if (h < 0)
            if (const int c = calcColumn(field); c >= 0) h = static_cast<int>(def_.fields.size()) + c;
    }
    names_.remember(field, h);
    return h;
}

void Table::invalidateRow() const {
    rowLoaded_ = false;
    calcDone_ = false;
}

void Table::Window::reset(int fields, int count) {
    width = fields;
    rows = count;
    cells.resize(static_cast<size_t>(fields) * static_cast<size_t>(count));
    bytes.clear();
    found.assign(static_cast<size_t>(count), false);
}

void Table::invalidateBlock() const {
    blockStart_ = -1;
    block_.reset(0, 0);
    raw_ = nullptr;
    rowLoaded_ = false;
}

void Table::prepareBlock() const {
    blockFields_.clear();
    cellSlot_.assign(def_.fields.size(), -1);
    QStringList cols;
    cols << QStringLiteral("rowid");
    for (int i = 0; i < def_.fields.size(); ++i)
        if (present_[i] && wanted_[i]) {
            cellSlot_[static_cast<size_t>(i)] = static_cast<int>(blockFields_.size());
            blockFields_.push_back(i);
            cols << Quote(def_.fields[i].name);
        }
    QStringList marks;
    for (int i = 0; i < kBlockRows; ++i) marks << QStringLiteral("?");
    blockStmt_ = sql::Prepare(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                                       .arg(cols.join(QLatin1Char(',')), Quote(def_.name), marks.join(QLatin1Char(','))));
}

void Table::widenBlock(int field) const {
    wanted_[field] = true;
    dropBlockStmts();
    // Values already made from the row stay; the rest come from the block read again.
    const int start = blockStart_;
    try {
        readBlock(start);
    } catch (...) {
        rowLoaded_ = false;
        throw;
    }
    rowLoaded_ = true;
    const int i = pos_ - blockStart_;
    rowFound_ = i >= 0 && i < block_.rows && block_.found[static_cast<size_t>(i)];
    raw_ = rowFound_ ? block_.cells.data() + static_cast<size_t>(i) * static_cast<size_t>(block_.width) : nullptr;
}

void Table::ValueFree::operator()(sqlite3_value* v) const { sqlite3_value_free(v); }

void Table::dropBlockStmts() const {
    blockStmt_.reset();
    headStmt_.reset();
    afterStmt_.reset();
    beyondStmt_.reset();
    inOrderReady_ = false;
    inOrderNext_ = -1;
}

void Table::prepareInOrder() const {
    headStmt_.reset();
    afterStmt_.reset();
    beyondStmt_.reset();
    headBinds_.clear();
    tieBinds_.clear();
    nextBinds_.clear();
    inOrderReady_ = true;
    if (rangeActive_ && linkEmpty_) return;
    QStringList cols;
    cols << QStringLiteral("rowid");
    for (const int f : blockFields_) cols << Quote(def_.fields[f].name);
    const IndexDef* idx = index_.isEmpty() ? nullptr : def_.index(index_);
    const bool rowOrder = !idx || IndexIsRowOrder(def_, *idx);
    const ViewTerms t = rangeActive_ ? viewTerms() : ViewTerms{};
    // The key fields the view does not hold to one value, as the order compares them.
    QStringList keys, keyEqual;
    if (!rowOrder) {
        for (int i = t.equalFields; i < idx->fields.size(); ++i) {
            const FieldDef* f = def_.field(idx->fields[i]);
            const int column = columnIndex(idx->fields[i]);
            if (!f || column < 0 || !present_[static_cast<size_t>(column)]) return;
            keys << keyExpr(idx->fields[i], idx->caseInsensitive);
            keyEqual << keys.back() + QStringLiteral("=?");
            cols << Quote(f->name);
        }
    }
    keyColumns_ = static_cast<int>(keys.size());
    keyColumn_ = 1 + static_cast<int>(blockFields_.size());
    std::vector<QVariant> binds;
    const QString where = whereClause(binds);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), Quote(def_.name));
    const QString order = orderClause() + QStringLiteral(" LIMIT ?");
    headStmt_ = sql::Prepare(db_, select + where + order);
    headBinds_ = binds;
    // The rows after the last one read: those of the last key after its row id, where the whole
    // key is given so SQLite seeks to the row id in the index, then those of the keys beyond it,
    // where the key tuple is the seek. Two plain statements, each stepping the index directly
    // (one compound statement would pass every row through a subquery's copy). The view's ends
    // that the last key already lies within are left out, or SQLite would seek by them and
    // sort; in row order the row id alone is the key and the first statement is all.
    QStringList tie = keys.isEmpty() ? QStringList() : t.equal + keyEqual;
    tie << QStringLiteral("rowid>?");
    tieBinds_ = keys.isEmpty() ? binds : t.equalBinds;
    const QString tieWhere = keys.isEmpty() && !where.isEmpty() ? where + QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    afterStmt_ = sql::Prepare(db_, select + tieWhere + tie.join(QStringLiteral(" AND ")) + order);
    if (!keys.isEmpty()) {
        QStringList next = t.equal;
        nextBinds_ = t.equalBinds;
        if (!t.high.isEmpty()) {
            next << t.high;
            nextBinds_.insert(nextBinds_.end(), t.highBinds.begin(), t.highBinds.end());
        }
        QStringList marks;
        for (int i = 0; i < keyColumns_; ++i) marks << QStringLiteral("?");
        next << QStringLiteral("(%1)>(%2)").arg(keys.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        beyondStmt_ = sql::Prepare(db_, select + QStringLiteral(" WHERE ") + next.join(QStringLiteral(" AND ")) + order);
    }
}

bool Table::readBlockInOrder(int from, int n, Window& rows) const {
    if (!inOrderReady_) prepareInOrder();
    if (!headStmt_) return false;
    rows.reset(static_cast<int>(blockFields_.size()), n);
    int got = 0;
    // Steps `st` (bound, up to `limit` rows) into the window; false when a row is not the held
    // id at its place (the file changed since the ids were read).
    auto take = [&](sqlite3_stmt* st) {
        int rc = SQLITE_DONE;
        while (got < n && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st, 0);
            if (id != rowIds_[static_cast<size_t>(from + got)]) {
                sqlite3_reset(st);
                return false;
            }
            fillRaw(rows, got, st, 1);
            if (got == n - 1) {
                lastKey_.clear();
                for (int k = 0; k < keyColumns_; ++k)
                    lastKey_.emplace_back(sqlite3_value_dup(sqlite3_column_value(st, keyColumn_ + k)));
                lastId_ = id;
            }
            ++got;
        }
        if (got < n && rc != SQLITE_DONE) {
            sqlite3_reset(st);
            sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
        }
        sqlite3_reset(st);
        return true;
    };
    if (from == 0) {
        sqlite3_stmt* st = headStmt_.get();
        sqlite3_reset(st);
        int p = 1;
        for (const QVariant& v : headBinds_) sql::Bind(db_, st, p++, v);
        sqlite3_bind_int(st, p, n);
        if (!take(st)) return false;
    } else {
        // Row values compare unknown against an empty key: such a view is read by id.
        if (static_cast<int>(lastKey_.size()) != keyColumns_) return false;
        for (const auto& v : lastKey_)
            if (!v || sqlite3_value_type(v.get()) == SQLITE_NULL) return false;
        // Both statements are bound before either steps: the first one's last row replaces
        // lastKey_.
        sqlite3_stmt* st = afterStmt_.get();
        sqlite3_reset(st);
        int p = 1;
        for (const QVariant& v : tieBinds_) sql::Bind(db_, st, p++, v);
        for (const auto& v : lastKey_) sqlite3_bind_value(st, p++, v.get());
        sqlite3_bind_int64(st, p++, lastId_);
        sqlite3_bind_int(st, p++, n);
        sqlite3_stmt* beyond = keyColumns_ > 0 ? beyondStmt_.get() : nullptr;
        if (beyond) {
            sqlite3_reset(beyond);
            p = 1;
            for (const QVariant& v : nextBinds_) sql::Bind(db_, beyond, p++, v);
            for (const auto& v : lastKey_) sqlite3_bind_value(beyond, p++, v.get());
            sqlite3_bind_int(beyond, p++, n);
        }
        if (!take(st)) return false;
        if (beyond && got < n && !take(beyond)) return false;
    }
    return got == n;
}

void Table::readBlock(int from) const {
    joinSnapshot();
    const int follows = inOrderNext_;
    const int lastSize = block_.rows;
    // The window before last gives its memory to this one.
    std::swap(block_, spareBlock_);
    invalidateBlock();
    inOrderNext_ = -1;
    const int n = std::min<int>(kBlockRows, static_cast<int>(rowIds_.size()) - from);
    if (n <= 0 || !db_) return;
    if (!blockStmt_) prepareBlock();
    Window& rows = spareBlock_;
    if (from == 0 || from == follows) {
        // A reader walking on through the view gets ever larger windows: fewer reads of the file.
        const int size = from == 0 ? n
                                   : std::min<int>(std::min(std::max(kBlockRows, 2 * lastSize), kInOrderRowsMax),
                                                   static_cast<int>(rowIds_.size()) - from);
        if (readBlockInOrder(from, size, rows)) {
            rowsFetched_ += size;
            rows.found.assign(static_cast<size_t>(size), true);
            std::swap(block_, rows);
            blockStart_ = from;
            inOrderNext_ = from + size;
            return;
        }
    }
    sqlite3_stmt* const st = blockStmt_.get();
    sqlite3_reset(st);
    for (int i = 0; i < kBlockRows; ++i) sqlite3_bind_int64(st, i + 1, i < n ? rowIds_[from + i] : 0);
    // SQLite answers an IN list in row id order; each answer finds its place in the window.
    std::pair<qint64, int> slot[kBlockRows];
    for (int i = 0; i < n; ++i) slot[i] = {rowIds_[from + i], i};
    std::sort(slot, slot + n);
    rows.reset(static_cast<int>(blockFields_.size()), n);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        const auto it = std::lower_bound(slot, slot + n, std::pair<qint64, int>{id, INT_MIN});
        if (it == slot + n || it->first != id) continue;
        fillRaw(rows, it->second, st, 1);
        rows.found[static_cast<size_t>(it->second)] = true;
        ++rowsFetched_;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    std::swap(block_, rows);
    blockStart_ = from;
}

void Table::fillRaw(Window& w, int row, sqlite3_stmt* st, int col) const {
    RawCell* cell = w.cells.data() + static_cast<size_t>(row) * static_cast<size_t>(w.width);
    // Each column is fetched once as SQLite holds it and then read through the value calls,
    // which skip the statement's per-call checks (the connection is used by one thread at a
    // time, the only condition SQLite sets on reading such a value). A text stays where SQLite
    // put it while the statement is on the row; it is copied once, into the window's arena.
    for (int f = 0; f < w.width; ++f, ++cell, ++col) {
        sqlite3_value* const v = sqlite3_column_value(st, col);
        cell->len = 0;
        cell->kind = sqlite3_value_type(v);
        const char* p;
        if (cell->kind == SQLITE_INTEGER) {
            cell->i = sqlite3_value_int64(v);
            continue;
        } else if (cell->kind == SQLITE_FLOAT) {
            cell->d = sqlite3_value_double(v);
            continue;
        } else if (cell->kind == SQLITE_TEXT) {
            p = reinterpret_cast<const char*>(sqlite3_value_text(v));  // texts are measured in UTF-8
        } else if (cell->kind == SQLITE_BLOB) {
            p = static_cast<const char*>(sqlite3_value_blob(v));
        } else {
            continue;
        }
        cell->len = sqlite3_value_bytes(v);
        cell->off = static_cast<int>(w.bytes.size());
        if (cell->len > 0) w.bytes.insert(w.bytes.end(), p, p + cell->len);
    }
}

namespace {

// Dates are stored as yyyy-MM-dd; anything else goes the long way.
QDate ParseDate(const char* d, int len) {
    auto digits = [d](int from, int count) {
        int v = 0;
        for (int k = from; k < from + count; ++k) {
            if (d[k] < '0' || d[k] > '9') return -1;
            v = v * 10 + (d[k] - '0');
        }
        return v;
    };
    if (len == 10 && d[4] == '-' && d[7] == '-') {
        const int y = digits(0, 4), m = digits(5, 2), day = digits(8, 2);
        if (y >= 0 && m >= 0 && day >= 0) return QDate(y, m, day);
    }
    return QDate::fromString(QString::fromUtf8(d, len), Qt::ISODate);
}

}  // namespace

QVariant Table::fromRaw(int field) const {
    const int cell = cellSlot_[static_cast<size_t>(field)];
    if (cell < 0) return {};  // not in the file
    const RawCell& c = raw_[cell];
    const FieldType type = def_.fields[field].type;
    auto text = [&] { return QString::fromUtf8(cellBytes(c), c.len); };
    switch (c.kind) {
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Boolean: return c.i != 0;
        case FieldType::String:
        case FieldType::Memo: return QString::number(c.i);
        default: return c.i;
        }
    case SQLITE_FLOAT: return c.d;
    case SQLITE_TEXT:
        switch (type) {
        case FieldType::Date: return ParseDate(cellBytes(c), c.len);
        case FieldType::DateTime: return QDateTime::fromString(text(), Qt::ISODateWithMs);
        case FieldType::Blob: return QByteArray(cellBytes(c), c.len);
        default: return text();
        }
    case SQLITE_BLOB: return QByteArray(cellBytes(c), c.len);
    default: return {};
    }
}

void Table::readCurrent() const {
    if (rowLoaded_) return;
    const size_t n = static_cast<size_t>(def_.fields.size());
    if (static_cast<size_t>(row_.size()) != n) row_ = QVariantList(def_.fields.size());
    raw_ = nullptr;
    rowFound_ = false;
    rowLoaded_ = true;
    if (pos_ >= 0 && pos_ < static_cast<int>(rowIds_.size())) {
        if (blockStart_ < 0 || pos_ < blockStart_ || pos_ >= blockStart_ + block_.rows) {
            // Moving backwards reads the block that ends here, so prior() is served too.
            const bool backwards = blockStart_ >= 0 && pos_ < blockStart_;
            try {
                readBlock(backwards ? std::max(0, pos_ - kBlockRows + 1) : pos_);
            } catch (...) {
                rowLoaded_ = false;
                throw;
            }
        }
        const int i = pos_ - blockStart_;
        rowFound_ = block_.found[static_cast<size_t>(i)];
        if (rowFound_) raw_ = block_.cells.data() + static_cast<size_t>(i) * static_cast<size_t>(block_.width);
    }
    // Values are made from the raw row when first asked for; a row that is gone reads empty.
    if (raw_) {
        converted_.assign(n, false);
    } else {
        for (auto& v : row_) v = QVariant();
        converted_.assign(n, true);
    }
}

void Table::readCurrentFresh() const {
    row_ = QVariantList(def_.fields.size());
    converted_.assign(def_.fields.size(), true);
    raw_ = nullptr;
    rowLoaded_ = true;
    rowFound_ = false;
    const qint64 id = bookmark();
    if (id == 0 || !readStmt_) return;
    sqlite3_stmt* const st = readStmt_.get();
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        rowFound_ = true;
        ++rowsFetched_;
        int col = 0;
        for (int i = 0; i < def_.fields.size(); ++i)
            if (present_[i]) row_[i] = sql::FromStorage(def_.fields[i].type, st, col++);
    } else if (rc != SQLITE_DONE) {
        rowLoaded_ = false;
        sqlite3_reset(st);
        sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    }
    sqlite3_reset(st);
}

QVariant Table::value(const QString& field) const {
    if (const int h = nameHandle(field); h >= 0) return handleValue(h);
    throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
}

int Table::fieldIndex(const QString& field) const {
    if (const int h = nameHandle(field); h >= 0) return h;
    throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
}

void Table::badHandle(int handle) const {
    throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field number %2").arg(def_.name).arg(handle));
}

QVariant Table::handleValue(int handle) const {
    const int i = handle;
    if (i < def_.fields.size()) {
        if (state_ == DataState::Edit || state_ == DataState::Insert) return buffer_[i];
        if (state_ == DataState::Inactive) return {};
        // A field's first ask before its row is read joins the block read at once.
        const bool rowInBlock = pos_ >= blockStart_ && pos_ < blockStart_ + block_.rows;
        if (!rowLoaded_ && !rowInBlock && !wanted_[i] && present_[i]) {
            wanted_[i] = true;
            dropBlockStmts();
        }
        readCurrent();
        if (!converted_[i]) {
            if (raw_ && present_[i] && cellSlot_[static_cast<size_t>(i)] < 0) widenBlock(i);
            row_[i] = raw_ ? fromRaw(i) : QVariant();
            converted_[i] = true;
        }
        return row_[i];
    }
    const int c = i - static_cast<int>(def_.fields.size());
    if (inCalc_) return calc_.value(c);
    if (!calcDone_) {
        calc_ = QVariantList(def_.calcFields.size());
        calcSet_.assign(static_cast<size_t>(def_.calcFields.size()), false);
        calcDone_ = true;
    }
    if (!calcSet_[static_cast<size_t>(c)]) {
        if (calcHandler_ && state_ != DataState::Inactive && (bookmark() != 0 || state_ != DataState::Browse)) {
            inCalc_ = true;
            calcAsked_ = c;
            try {
                calcHandler_(const_cast<Table&>(*this));
            } catch (...) {
                inCalc_ = false;
                calcAsked_ = -1;
                calcDone_ = false;
                throw;
            }
            inCalc_ = false;
            calcAsked_ = -1;
        }
        calcSet_[static_cast<size_t>(c)] = true;
    }
    return calc_.value(c);
}

const Table::RawCell* Table::browseCellRead(int i) const {
    if (i >= def_.fields.size() || state_ != DataState::Browse || !present_[static_cast<size_t>(i)]) return nullptr;
    const bool rowInBlock = pos_ >= blockStart_ && pos_ < blockStart_ + block_.rows;
    if (!rowLoaded_ && !rowInBlock && !wanted_[i]) {
        wanted_[i] = true;
        dropBlockStmts();
    }
    readCurrent();
    // A value already made from the row (or a row that is gone) is read as it was made.
    if (!raw_ || converted_[i]) return nullptr;
    if (cellSlot_[static_cast<size_t>(i)] < 0) {
        widenBlock(i);
        if (!raw_) return nullptr;
    }
    return raw_ + cellSlot_[static_cast<size_t>(i)];
}

// The typed readers take a stored value straight from the row's cell where the cell's kind and
// the field's type make the answer plain; every other case converts what value() gives, so
// both give what that conversion of value() gives.

QVariant Table::value(int field) const { return handleValue(checkedHandle(field)); }

qint64 Table::asInt(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        if (c->kind == SQLITE_INTEGER) return def_.fields[field].type == FieldType::Boolean ? c->i != 0 : c->i;
        if (c->kind == SQLITE_NULL) return 0;
    }
    return handleValue(field).toLongLong();
}

bool Table::asBool(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        if (c->kind == SQLITE_INTEGER) return c->i != 0;
        if (c->kind == SQLITE_NULL) return false;
    }
    return handleValue(field).toBool();
}

QString Table::asString(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        const FieldType type = def_.fields[field].type;
        if (c->kind == SQLITE_TEXT && type != FieldType::Date && type != FieldType::DateTime && type != FieldType::Blob)
            return QString::fromUtf8(cellBytes(*c), c->len);
        if (c->kind == SQLITE_INTEGER && type != FieldType::Boolean) return QString::number(c->i);
        if (c->kind == SQLITE_NULL) return {};
    }
    const QVariant v = handleValue(field);
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QDate Table::asDate(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        if (c->kind == SQLITE_TEXT && def_.fields[field].type == FieldType::Date) return ParseDate(cellBytes(*c), c->len);
        if (c->kind == SQLITE_NULL) return {};
    }
    return handleValue(field).toDate();
}

bool Table::isNull(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        if (c->kind == SQLITE_NULL) return true;
        if (c->kind == SQLITE_INTEGER || c->kind == SQLITE_FLOAT) return false;
    }
    return handleValue(field).isNull();
}

// By name: the field's handle, then the same road.
QString Table::asString(const QString& field) const { return asString(fieldIndex(field)); }
qint64 Table::asInt(const QString& field) const { return asInt(fieldIndex(field)); }
bool Table::asBool(const QString& field) const { return asBool(fieldIndex(field)); }
QDate Table::asDate(const QString& field) const { return asDate(fieldIndex(field)); }
QVariantMap Table::lookup(const QString& field, const QVariant& key) const {
    ensureOpen();
    const int i = columnIndex(field);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
    QVariantMap out;
    if (!present_[i] || key.isNull()) return out;
    const QVariant stored = sql::ToStorage(def_.fields[i].type, key);
    joinSnapshot();
    QString memoKey;
    if (inSnapshot_) {
        memoKey = QString::number(i) + QLatin1Char(stored.typeId() == QMetaType::QString ? 's' : 'n') + stored.toString();
        if (const auto it = snapshotLookups_.constFind(memoKey); it != snapshotLookups_.constEnd()) return *it;
    }
    if (lookupStmts_.size() != static_cast<size_t>(def_.fields.size())) lookupStmts_.resize(def_.fields.size());
    sql::StmtHandle& handle = lookupStmts_[static_cast<size_t>(i)];
    if (!handle)
        handle = sql::Prepare(db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3=? ORDER BY rowid LIMIT 1")
                                       .arg(selectList_, Quote(def_.name), Quote(def_.fields[i].name)));
    sqlite3_stmt* const st = handle.get();
    // Reset on every way out: a statement left stepping would hold the file's read lock.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};
    sqlite3_reset(st);
    sql::Bind(db_, st, 1, stored);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) sql::Fail(db_, rc, QStringLiteral("look up %1").arg(def_.name));
    if (rc == SQLITE_ROW) {
        int col = 0;
        for (int f = 0; f < def_.fields.size(); ++f)
            if (present_[f]) out.insert(def_.fields[f].name, sql::FromStorage(def_.fields[f].type, st, col++));
    }
    if (inSnapshot_) snapshotLookups_.insert(memoKey, out);
    return out;
}

bool Table::isNull(const QString& field) const { return isNull(fieldIndex(field)); }

void Table::setValue(const QString& field, const QVariant& v) {
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in edit or insert").arg(def_.name));
    const int i = columnIndex(field);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
    const FieldDef& f = def_.fields[i];
    QVariant stored;
    if (v.isValid() && !v.isNull()) {
        switch (f.type) {
        case FieldType::String: {
            QString s = v.toString();
            if (f.size > 0 && s.size() > f.size) s.truncate(f.size);
            stored = s;
            break;
        }
        case FieldType::Memo: stored = v.toString(); break;
        case FieldType::AutoInc:
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint:
        case FieldType::Currency: {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok || n < IntRangeLimit(f.type, false) || n > IntRangeLimit(f.type, true))
                throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: value out of range").arg(def_.name, f.name));
            stored = n;
            break;
        }
        case FieldType::Boolean: stored = v.toBool(); break;
        case FieldType::Date:
            if (!v.toDate().isValid()) throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: not a date").arg(def_.name, f.name));
            stored = v.toDate();
            break;
        case FieldType::DateTime:
            if (!v.toDateTime().isValid()) throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: not a time").arg(def_.name, f.name));
            stored = v.toDateTime();
            break;
        case FieldType::Blob: stored = v.toByteArray(); break;
        }
    }
    if (!present_[i] && stored.isValid())
        throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2 is not in the file yet").arg(def_.name, f.name));
    buffer_[i] = stored;
    calcDone_ = false;
    for (Table* d : details_)
        if (d->masterFields_.contains(f.name, Qt::CaseInsensitive) && d->isOpen()) d->applyMasterRange();
}

void Table::setCalc(const QString& field, const QVariant& v) {
    const int h = nameHandle(field) - static_cast<int>(def_.fields.size());
    if (const int c = h >= 0 ? h : calcColumn(field); c >= 0) {
        const FieldDef& f = def_.calcFields[c];
        QVariant s = v;
        if (f.type == FieldType::String && f.size > 0 && s.toString().size() > f.size) s = s.toString().left(f.size);
        if (calc_.size() != def_.calcFields.size()) calc_ = QVariantList(def_.calcFields.size());
        if (calcSet_.size() != static_cast<size_t>(def_.calcFields.size()))
            calcSet_.assign(static_cast<size_t>(def_.calcFields.size()), false);
        calc_[c] = s;
        calcSet_[static_cast<size_t>(c)] = true;
        return;
    }
    throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no calculated field %2").arg(def_.name, field));
}

QString Table::askedCalc() const {
    return calcAsked_ >= 0 && calcAsked_ < def_.calcFields.size() ? def_.calcFields[calcAsked_].name : QString();
}

void Table::setCalcHandler(std::function<void(Table&)> handler) {
    calcHandler_ = std::move(handler);
    calcDone_ = false;
}

void Table::setNewRecordHandler(std::function<void(Table&)> handler) { newRecordHandler_ = std::move(handler); }

// ----- changes -------------------------------------------------------------------------------

bool Table::rowLock(qint64 rowId) {
    if (!lock_) return true;
    return lock_->set(F_WRLCK, kRowLockBase + rowId);
}

void Table::rowUnlock(qint64 rowId) {
    if (lock_ && rowId > 0) lock_->set(F_UNLCK, kRowLockBase + rowId);
}

void Table::edit() {
    leaveSnapshot();
    ensureOpen();
    if (state_ == DataState::Edit || state_ == DataState::Insert) return;
    const qint64 id = bookmark();
    if (id == 0) throw DbError(DbError::Kind::State, QStringLiteral("%1 has no current row").arg(def_.name));
    if (!rowLock(id))
        throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id), def_.name);
    // Edit what is on disk now, not what was read before someone else saved.
    invalidateRow();
    invalidateBlock();
    try {
        readCurrentFresh();
    } catch (...) {
        rowUnlock(id);
        throw;
    }
    if (!rowFound_) {
        rowUnlock(id);
        refresh();
        throw DbError(DbError::Kind::Gone, QStringLiteral("%1: row %2 no longer exists").arg(def_.name).arg(id), def_.name);
    }
    buffer_ = row_;
    editRowId_ = id;
    state_ = DataState::Edit;
    calcDone_ = false;
}

void Table::insert() {
    ensureOpen();
    if (state_ == DataState::Edit || state_ == DataState::Insert) cancel();
    buffer_ = QVariantList(def_.fields.size());
    editRowId_ = 0;
    state_ = DataState::Insert;
    calcDone_ = false;
    if (newRecordHandler_) {
        try {
            newRecordHandler_(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    notifyDetails();
}

void Table::post() {
    leaveSnapshot();
    ensureOpen();
    if (state_ != DataState::Edit && state_ != DataState::Insert) return;
    finishPost(writeBuffer());
}

bool Table::postIf(const std::function<bool()>& check) {
    leaveSnapshot();
    ensureOpen();
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in edit or insert").arg(def_.name));
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    qint64 id = 0;
    try {
        if (!check()) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        id = writeBuffer();
        sql::Exec(db_, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    finishPost(id);
    return true;
}

qint64 Table::writeBuffer() {
    qint64 id = editRowId_;
    if (state_ == DataState::Insert) {
        QStringList cols, marks;
        std::vector<QVariant> binds;
        for (int i = 0; i < def_.fields.size(); ++i) {
            if (!present_[i] || buffer_[i].isNull()) continue;
            cols << Quote(def_.fields[i].name);
            marks << QStringLiteral("?");
            binds.push_back(sql::ToStorage(def_.fields[i].type, buffer_[i]));
        }
        const QString q = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(def_.name))
                                         : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                               .arg(Quote(def_.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        Stmt st(db_, q);
        for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
        st.step();
        id = sqlite3_last_insert_rowid(db_);
    } else {
        QStringList sets;
        std::vector<QVariant> binds;
        for (int i = 0; i < def_.fields.size(); ++i) {
            if (!present_[i]) continue;
            const QVariant nv = sql::ToStorage(def_.fields[i].type, buffer_[i]);
            if (nv == sql::ToStorage(def_.fields[i].type, row_[i]) && nv.isNull() == row_[i].isNull()) continue;
            sets << Quote(def_.fields[i].name) + QStringLiteral("=?");
            binds.push_back(nv);
        }
        if (!sets.isEmpty()) {
            Stmt st(db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(Quote(def_.name), sets.join(QLatin1Char(','))));
            int n = 1;
            for (const auto& b : binds) st.bind(n++, b);
            st.bind(n, id);
            st.step();
        }
    }
    return id;
}

void Table::finishPost(qint64 id) {
    if (state_ == DataState::Edit) rowUnlock(id);
    state_ = DataState::Browse;
    editRowId_ = 0;
    buffer_.clear();
    loadRows(id);
    notifyDetails();
}

void Table::cancel() {
    if (state_ != DataState::Edit && state_ != DataState::Insert) return;
    if (state_ == DataState::Edit) rowUnlock(editRowId_);
    state_ = DataState::Browse;
    editRowId_ = 0;
    buffer_.clear();
    invalidateRow();
    notifyDetails();
}

void Table::remove() {
    leaveSnapshot();
    ensureOpen();
    if (state_ == DataState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataState::Edit) cancel();
    const qint64 id = bookmark();
    if (id == 0) throw DbError(DbError::Kind::State, QStringLiteral("%1 has no current row").arg(def_.name));
    if (!rowLock(id)) throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id));
    try {
        Stmt st(db_, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(Quote(def_.name)));
        st.bind(1, id);
        st.step();
    } catch (...) {
        rowUnlock(id);
        throw;
    }
    rowUnlock(id);
    const int keep = pos_;
    loadRows(0);
    if (!rowIds_.empty()) {
        pos_ = std::clamp(keep, 0, static_cast<int>(rowIds_.size()) - 1);
        invalidateRow();
    }
    notifyDetails();
}

int Table::updateRows(const QStringList& fields, const std::function<void(QVariantList&)>& change) {
    leaveSnapshot();
    ensureBrowseRow();
    std::vector<int> cols;
    QStringList reads, sets;
    for (const auto& name : fields) {
        const int i = columnIndex(name);
        if (i < 0 || !present_[i] || def_.fields[i].type == FieldType::AutoInc)
            throw DbError(DbError::Kind::Value, QStringLiteral("%1 cannot change field %2").arg(def_.name, name));
        cols.push_back(i);
        reads << Quote(def_.fields[i].name);
        sets << Quote(def_.fields[i].name) + QStringLiteral("=?");
    }
    if (cols.empty()) return 0;
    // Every row of the view is held before anything is written, so a row someone is editing
    // refuses the whole change instead of leaving it half done.
    const std::vector<qint64> ids = rowIds_;
    std::vector<qint64> held;
    held.reserve(ids.size());
    auto release = [&] {
        for (const qint64 id : held) rowUnlock(id);
    };
    for (const qint64 id : ids) {
        if (!rowLock(id)) {
            release();
            throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id));
        }
        held.push_back(id);
    }
    int written = 0;
    try {
        sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            Stmt read(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(reads.join(QLatin1Char(',')), Quote(def_.name)));
            Stmt write(db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(Quote(def_.name), sets.join(QLatin1Char(','))));
            for (const qint64 id : ids) {
                read.reset();
                read.bind(1, id);
                if (!read.step()) continue;   // deleted before its lock was taken
                QVariantList values;
                for (size_t k = 0; k < cols.size(); ++k)
                    values << sql::FromStorage(def_.fields[cols[k]].type, read.get(), static_cast<int>(k));
                read.reset();
                change(values);
                if (values.size() != static_cast<int>(cols.size()))
                    throw DbError(DbError::Kind::Value, QStringLiteral("%1: a change must keep one value per field").arg(def_.name));
                write.reset();
                for (size_t k = 0; k < cols.size(); ++k) {
                    const FieldDef& f = def_.fields[cols[k]];
                    QVariant v = values[static_cast<int>(k)];
                    const bool integer = f.type == FieldType::Smallint || f.type == FieldType::Integer ||
                                         f.type == FieldType::Largeint || f.type == FieldType::Currency;
                    if (!v.isNull() && integer) {
                        bool ok = false;
                        const qint64 n = v.toLongLong(&ok);
                        if (!ok || n < IntRangeLimit(f.type, false) || n > IntRangeLimit(f.type, true))
                            throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: value out of range").arg(def_.name, f.name));
                    }
                    if (f.type == FieldType::String && f.size > 0 && v.toString().size() > f.size) v = v.toString().left(f.size);
                    write.bind(static_cast<int>(k) + 1, sql::ToStorage(f.type, v));
                }
                write.bind(static_cast<int>(cols.size()) + 1, id);
                write.step();
                ++written;
            }
            sql::Exec(db_, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    loadRows(bookmark());
    notifyDetails();
    return written;
}

qint64 Table::lastAutoInc() const {
    ensureOpen();
    if (def_.autoIncField().isEmpty()) {
        Stmt st(db_, QStringLiteral("SELECT coalesce(max(rowid),0) FROM %1").arg(Quote(def_.name)));
        return st.step() ? st.int64(0) : 0;
    }
    Stmt st(db_, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"));
    st.bind(1, def_.name);
    return st.step() ? st.int64(0) : 0;
}

qint64 Table::reserveAutoInc() {
    leaveSnapshot();
    ensureOpen();
    if (def_.autoIncField().isEmpty())
        throw DbError(DbError::Kind::State, QStringLiteral("%1 has no AutoInc field").arg(def_.name));
    // One write transaction: another instance doing the same waits (busy timeout) and then
    // sees the bumped counter, so the two never get the same number.
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        qint64 next = 0;
        {
            Stmt st(db_, QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name=?1),0),"
                                        "coalesce((SELECT max(rowid) FROM %1),0))+1").arg(Quote(def_.name)));
            st.bind(1, def_.name);
            st.step();
            next = st.int64(0);
        }
        Stmt up(db_, QStringLiteral("UPDATE sqlite_sequence SET seq=?1 WHERE name=?2"));
        up.bind(1, next);
        up.bind(2, def_.name);
        up.step();
        if (sqlite3_changes(db_) == 0) {
            Stmt ins(db_, QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?2, ?1)"));
            ins.bind(1, next);
            ins.bind(2, def_.name);
            ins.step();
        }
        sql::Exec(db_, QStringLiteral("COMMIT"));
        return next;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace morvane::dataset
