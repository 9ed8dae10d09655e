#pragma once
// A table and its cursor over SQLite: one file per table ("<name>.dat") with a lock file
// ("<name>.lck") beside it, or a table of the process's in-memory database.
//
// The cursor follows the current index (ORDER BY the index fields, then the row id), may be
// limited to a range of keys, and moves first/last/next/prior. Values are read from the current
// row; a change always starts with an explicit edit() or insert() and ends with post() (written
// and synced to disk before it returns) or cancel(). Editing or deleting a row holds an
// exclusive lock on that row in the lock file, so another program instance (or another Table
// object) cannot edit or delete it at the same time; an exclusive open holds the whole table.
// The locks are Linux open-file-description locks: they vanish with the process that held them.
//
// Every SQL value is a bound parameter; names of tables, fields and indexes come only from
// the table's definition.
#include <QDate>
#include <QDateTime>
#include <QByteArrayView>
#include <QHash>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/core/dataset/connection.h"
#include "app/core/dataset/field_names.h"
#include "app/core/dataset/made_fields.h"
#include "app/core/dataset/table_def.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace morvane::dataset {

class MemoryDatabase;

// Errors of the dataset layer. `kind` lets callers tell a locked row from a damaged file.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Missing,     // the table file does not exist
        Damaged,     // the file cannot be read as this table (not a database, corrupt, wrong schema)
        InUse,       // an exclusive open was refused: someone else has the table open (or vice versa)
        RowLocked,   // the row is being edited or deleted by someone else
        State,       // the operation does not fit the cursor state (e.g. setValue while browsing)
        Value,       // a value does not fit its field (range, type) or the field is unknown
        Gone,        // the row was deleted by someone else since the view was read
        LockFile,    // the table's lock file cannot be used (a link, a folder, no access)
        NotAFile,    // the table file is no regular file (a link, a pipe, a folder): never opened
        Io,          // any other storage failure
    };
    // `table`: the table's name when known (a failure of SQLite is named after its file).
    DbError(Kind kind, const QString& text, const QString& table = {});
    Kind kind() const { return kind_; }
    QString text() const { return QString::fromUtf8(what()); }
    const QString& table() const { return table_; }

private:
    Kind kind_;
    QString table_;
};

// What each table file keeps about itself beside its rows.
struct TableMeta {
    QString description;        // 30 random characters (the table-set stamp for DoT)
    int locale = 0;             // language id; 0 = none
    int userMajor = 1;
    int indexPageSize = 4096;
    int blobBlockSize = 64;
};

// Result of checking a table file's structure and its rows.
struct VerifyResult {
    bool ok = false;
    QString detail;             // first problem found, for the log
};

// What a forced repair kept and lost (Table::Repair).
struct RepairReport {
    qint64 kept = 0;            // rows in the repaired table
    // Rows the damaged file held that could not be read. When `lostExact` is false the count is
    // what the file still shows of them (its indexes), and there may be more; 0 then means
    // nothing tells how many.
    qint64 lost = 0;
    bool lostExact = true;
    QString damagedFile;        // where the damaged file was kept; empty when it was mended in place
    bool nothingLost() const { return lost == 0 && lostExact; }
};

enum class DataState { Inactive, Browse, Edit, Insert };

// What a table shows: the rows of an index, optionally within a range of its keys (see
// Table::setRange); no range when `low` and `high` are both empty.
struct View {
    QString index;
    QVariantList low, high;
};

// While one lives (they nest), the reads of every stored table share one read transaction per
// table, begun at its first read: a reader going over many rows and their look-ups sees each
// file as it was at that moment and starts a read once per file, not once per look-up or
// window. A write through a table first ends that table's shared read; nothing may be written
// to those files through any other table object while it lives (the write would wait for the
// read to end). Keep it short: another program instance saving into them waits as well.
class ReadSnapshot {
public:
    ReadSnapshot();
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
};

class Table {
public:
    // A table stored in `folder` as "<def.name>.dat".
    Table(TableDef def, QString folder);
    // A table of the process's in-memory database.
    Table(TableDef def, MemoryDatabase& memory);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDef& def() const { return def_; }
    const QString& name() const { return def_.name; }
    QString filePath() const;   // empty for an in-memory table

    // ----- files (stored tables) -----
    bool exists() const;                                  // the .dat file is present
    void create(const TableMeta& meta);                   // a new, empty file; throws if present
    void open(bool exclusive = false);                    // throws Missing, Damaged or InUse
    // Opens the table already showing `view`: its rows are looked up once, in that view, and
    // nothing outside it is read. A detail still shows its master's rows.
    void open(const View& view, bool exclusive = false);
    void close();
    bool isOpen() const { return state_ != DataState::Inactive; }
    bool isExclusive() const { return exclusive_; }

    TableMeta meta() const;                               // open table
    static TableMeta ReadMeta(const QString& folder, const QString& name);  // throws
    // Changes locale and user version in place, keeping the description and block sizes.
    // Needs the table open exclusively.
    void alterMeta(int locale, int userMajor);
    bool hasStoredField(const QString& name) const;       // present in the file, not only the def
    // Adds a field of the definition that the file lacks (upgrade). Needs exclusive open.
    void addMissingField(const QString& name);

    // Stored fields of `def` that the table file in `folder` lacks (an older file); throws
    // Missing or Damaged when the file cannot be read.
    static QStringList MissingFields(const TableDef& def, const QString& folder);
    // Structure and row check of a closed table file.
    static VerifyResult Verify(const TableDef& def, const QString& folder);
    // Forced repair of a closed table file: rebuild the indexes and, when the rows themselves
    // are damaged, copy every readable row into a fresh file that replaces the damaged one
    // (kept beside it as "<name>.dat.damaged"). Returns false when nothing could be saved or
    // someone else has the table open; `report` tells what a repair kept and lost.
    static bool Repair(const TableDef& def, const QString& folder, QString* detail = nullptr, RepairReport* report = nullptr);

    // In-memory tables: create or drop the table in the memory database.
    void createInMemory();
    void dropInMemory();
    bool existsInMemory() const;

    // ----- indexes and ranges -----
    QString indexName() const { return index_; }
    void setIndex(const QString& name);                   // empty = row order; keeps no position
    // Rows whose key (the current index's leading fields, as many as given) lies between `low`
    // and `high`, both inclusive. Text fields of a case-insensitive index compare in the Slovak
    // collation. An empty (null) value, or more values than the index has fields, is refused.
    void setRange(const QVariantList& low, const QVariantList& high);
    void cancelRange();
    bool hasRange() const { return rangeActive_; }
    // Index and range at once: the view is looked up once, not once per step.
    void setView(const View& view);

    // Detail of `master`: shows the rows whose `detailFields` equal the master's `masterFields`
    // of its current row, and follows the master as it moves. The detail's current index must
    // begin with `detailFields`. nullptr switches the link off.
    void setMaster(Table* master, const QStringList& masterFields, const QStringList& detailFields);
    Table* master() const { return master_; }

    // While a hold lives, moving this table leaves its details where they are (a reader going
    // over many rows, such as a grid painting them, does not re-read every row's details); when
    // the last hold ends they follow the row the table is then on, which costs nothing when
    // that is the row they already show.
    class DetailsHold {
    public:
        explicit DetailsHold(Table& master) : master_(master) { ++master_.detailsHeld_; }
        ~DetailsHold();
        DetailsHold(const DetailsHold&) = delete;
        DetailsHold& operator=(const DetailsHold&) = delete;

    private:
        Table& master_;
    };

    // ----- cursor -----
    void first();
    void last();
    void next();                                          // at the last row: eof() turns true
    void prior();                                         // at the first row: bof() turns true
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return rowCount() == 0; }
    int recordCount() const { return rowCount(); }
    int recNo() const { return pos_; }                    // 0-based; -1 when empty
    void moveTo(int position);
    qint64 bookmark() const;                              // row id of the current row, 0 when none
    bool gotoBookmark(qint64 rowId);                      // false when not in the current view
    void refresh();                                       // re-read rows; stays on the same row if it is there

    // First row (in current order, within the range) whose fields equal the values. With
    // `caseInsensitive` text compares in the Slovak collation, case ignored; with `partial`
    // a text value matches every field value that begins with it. Moves there and returns
    // true, or stays and returns false.
    bool locate(const QStringList& fields, const QVariantList& values,
                bool caseInsensitive = false, bool partial = false);
    // Moves to the first row whose key (leading fields of the current index) is not below
    // `values`, or to the last row when every key is below.
    void findNearest(const QVariantList& values);

    // ----- values -----
    // Stored or calculated field of the current row (or of the edit buffer while editing or
    // inserting). Date -> QDate, DateTime -> QDateTime, Currency -> qint64 ten-thousandths,
    // integers -> qint64, Boolean -> bool, String/Memo -> QString, Blob -> QByteArray;
    // null for an empty field. Throws Value for an unknown field.
    QVariant value(const QString& field) const;
    QString asString(const QString& field) const;
    qint64 asInt(const QString& field) const;
    bool asBool(const QString& field) const;
    QDate asDate(const QString& field) const;
    // Stored values of the first row (in row order) whose `field` equals `key`, by field name,
    // without moving the cursor; empty when there is none. For lookups of other tables' rows.
    QVariantMap lookup(const QString& field, const QVariant& key) const;
    bool isNull(const QString& field) const;
    // The same readers by a field's handle: a reader going over many rows looks its fields up
    // once with fieldIndex() and then reads by handle, skipping the name's look-up and, for the
    // typed readers of a stored field's value as stored, the QVariant. A handle names a stored
    // or calculated field for as long as the table object lives and reads exactly what the
    // name does. fieldIndex() throws Value for an unknown field, the readers for a handle that
    // names no field.
    int fieldIndex(const QString& field) const;
    QVariant value(int field) const;
    QString asString(int field) const;
    qint64 asInt(int field) const;
    bool asBool(int field) const;
    QDate asDate(int field) const;
    bool isNull(int field) const;
    // Only while editing or inserting. Strings are cut to their size; integers out of their
    // range and values of the wrong type throw Value.
    void setValue(const QString& field, const QVariant& value);
    // The stored fields a reader is about to read, told before it reads them (a report's
    // templates and calculated fields): the rows are then read with them at once, not read
    // again as each is first asked for. Names of no stored field are passed over.
    void wantFields(const QStringList& fields);

    // Calculated fields: the handler runs when a calculated field of a row is asked for and not
    // set yet for that row, and sets them with setCalc(). It may set only the group of fields the
    // asked one belongs to (askedCalc() names it); it then runs again for a field of another
    // group. A field the handler leaves unset reads as null.
    void setCalcHandler(std::function<void(Table&)> handler);
    void setCalc(const QString& field, const QVariant& value);
    // Inside the handler: the calculated field asked for (empty outside it).
    QString askedCalc() const;
    // Runs after insert() has prepared the empty buffer (e.g. to reserve keys).
    void setNewRecordHandler(std::function<void(Table&)> handler);

    // ----- changes -----
    DataState state() const { return state_; }
    void edit();                                          // throws RowLocked when held elsewhere
    void insert();
    void post();                                          // written and synced when it returns
    // post() inside one write transaction that runs `check` first, on this table's connection
    // (it may read the table through connection()). When `check` says no, nothing is written,
    // the table stays in edit or insert and false is returned. Another program instance doing
    // the same waits for this one, so no write of someone else comes between a check and the
    // write it allows (a number checked for duplicates and then stored).
    bool postIf(const std::function<bool()>& check);
    void cancel();
    void remove();                                        // throws RowLocked when held elsewhere
    // Changes `fields` of every row of the current view as one whole, in one write
    // transaction: each row is locked first, and when any of them is held elsewhere
    // (RowLocked), or any write fails, no row is changed. `change` gets a row's values of
    // `fields` (in that order) and sets the new ones in place; a value out of its field's
    // range fails the whole change (Value). Needs browse state; the table stays on its row.
    // Returns the number of rows written.
    int updateRows(const QStringList& fields, const std::function<void(QVariantList& values)>& change);

    // The AutoInc value most recently assigned (0 when none yet).
    qint64 lastAutoInc() const;
    // Reserves the next AutoInc value atomically across processes: no other insert, here or in
    // another program instance, will ever receive it. Used to give a new row its number before
    // it is posted.
    qint64 reserveAutoInc();

    // Low-level access for the data module's own queries (benchmarks, raw counts).
    sqlite3* connection() const { return db_; }
    // Rows whose values this table has read from its file since it was made: what browsing a
    // view really costs (setting a range reads none; the cursor reads a window at a time).
    qint64 rowsFetched() const { return rowsFetched_; }
    // Row ids this table has looked up for its views since it was made: what setting views
    // costs (a view of one period reads the ids of that period, not of the whole table).
    qint64 idsRead() const { return idsRead_; }

private:
    struct Lock;
    void loadRows(qint64 keepRowId);
    // The view's rows by position. A view of an index whose keys the file counts (see
    // IndexDef::counted) holds only its keys and their counts, read from the small count
    // table: its length and where each key's rows begin are known at once, and a key's row
    // ids are read from the index when a position among them is first asked for. Any other
    // view holds every row id, read when it is set.
    int rowCount() const { return keyed_ ? keyStart_.back() : static_cast<int>(rowIds_.size()); }
    qint64 idAt(int position) const { return keyed_ ? keyedIdAt(position) : rowIds_[static_cast<size_t>(position)]; }
    int positionOf(qint64 rowId) const;                   // -1 when not in the view
    std::vector<qint64> allIds() const;
    bool loadKeyed(qint64 keepRowId);                     // false: the view's index is not counted
    qint64 keyedIdAt(int position) const;
    int keyAt(int position) const;
    // The row ids of key `key`, as many as the key counts, read when first asked for.
    const qint64* keyIds(int key) const;
    int keyLength(int key) const { return keyStart_[static_cast<size_t>(key) + 1] - keyStart_[static_cast<size_t>(key)]; }
    QByteArrayView keyValue(int key) const {
        return QByteArrayView(keyBytes_).sliced(keyBytesAt_[static_cast<size_t>(key)],
                                                keyBytesAt_[static_cast<size_t>(key) + 1] - keyBytesAt_[static_cast<size_t>(key)]);
    }
    void dropKeys();
    // A reading in order learns the ids of every key its window holds whole from the rows it
    // reads (see inOrderRow), so its windows end where a key ends when that is near.
    int keyAlignedSize(int from, int size, int most) const;
    // Whether the row `id` that `st` is on, read in order at `position` by the window of
    // [from, end), is the view's row there; a key held whole by the window takes its ids from it.
    bool inOrderRow(int position, qint64 id, sqlite3_stmt* st, int from, int end) const;
    QStringList countedIndexes_;                          // indexes whose keys the file counts
    bool keyed_ = false;
    std::vector<int> keyStart_;                           // per key of the view its first position; then the length
    // Every key's values as stored, one after another (see AppendKey), and where each begins:
    // a view of a year has hundreds of keys, and a filter change sets views again and again.
    QByteArray keyBytes_;
    std::vector<qsizetype> keyBytesAt_;                   // per key; then the end
    mutable QHash<QByteArrayView, int> keyOf_;            // a key's values (in keyBytes_) -> the key's number, made when needed
    // The view's row ids by position, valid for the keys whose ids are read; memory kept for
    // the next view, as large as the largest view's length (positions of keys never read are
    // never touched).
    mutable std::unique_ptr<qint64[]> keyedIds_;
    size_t keyedIdsSize_ = 0;
    mutable std::vector<std::uint8_t> keyRead_;           // per key: its ids are in keyedIds_
    mutable int filling_ = -1;                            // the key a reading in order is taking ids of (see inOrderRow)
    QString keyIdsText_;                                  // the statement reading one key's ids, made with the view
    int keyFields_ = 0;                                   // fields of the view's index
    mutable int keyHint_ = 0;                             // the key last found by keyAt
    void readCurrent() const;
    void readCurrentFresh() const;
    void readBlock(int from) const;
    void invalidateBlock() const;
    void invalidateRow() const;
    void applyMasterRange();
    void notifyDetails();
    void checkView(const QString& index, const QVariantList& low, const QVariantList& high) const;
    friend class ReadSnapshot;
    void joinSnapshot() const;                             // before a read
    void leaveSnapshot() const;                            // before a write, and at the close
    mutable bool inSnapshot_ = false;
    int columnIndex(const QString& field) const;          // stored field index or -1
    int nameHandle(const QString& field) const;           // a field's handle by name, or -1
    mutable FieldNames names_;
    void ensureOpen() const;
    void ensureBrowseRow() const;
    QString orderClause() const;
    QString whereClause(std::vector<QVariant>& binds) const;
    // The view's range as its parts: the leading index fields it holds to one value, and the
    // tuples of the rest against the low and the high end (each empty when not bounded).
    struct ViewTerms {
        QStringList equal;
        std::vector<QVariant> equalBinds;
        QString low, high;
        std::vector<QVariant> lowBinds, highBinds;
        int equalFields = 0;
    };
    ViewTerms viewTerms() const;
    // The fields of the view's order: its index's, or the auto-increment field without one
    // (empty when the table has neither), and whether its text keys compare case-blind.
    struct OrderKey {
        QStringList fields;
        bool ci = false;
    };
    OrderKey orderKey() const;
    // "(a,b,...)op(?,?,...)" over the key's fields from `from` up to as many as `values` has,
    // binding those values as stored; empty when that leaves no field.
    QString keyTuple(const OrderKey& key, int from, const QVariantList& values, const char* op,
                     std::vector<QVariant>& binds) const;
    // The id of the first row in view order matching `where` (a whereClause() with terms
    // added), or 0 when none does.
    qint64 firstRowId(const QString& where, const std::vector<QVariant>& binds) const;
    void setPositionAfterLoad(qint64 rowId);
    void readSchema();
    void findKeyCounts(const QStringList& fileColumns);   // counts made where missing; countedIndexes_
    void closeConnection();
    QString keyExpr(const QString& field, bool ci) const;
    bool rowLock(qint64 rowId);
    void rowUnlock(qint64 rowId);
    qint64 writeBuffer();                                 // post's write; the row's id
    void finishPost(qint64 id);                           // post's state change after the write

    TableDef def_;
    QString folder_;
    MemoryDatabase* memory_ = nullptr;
    sql::Connection conn_;                                 // owned connection of a stored table
    sqlite3* db_ = nullptr;                                // conn_'s, or the memory database's
    std::unique_ptr<Lock> lock_;
    bool exclusive_ = false;
    QString index_;
    bool rangeActive_ = false;
    QVariantList rangeLow_, rangeHigh_;
    Table* master_ = nullptr;
    QStringList masterFields_, detailFields_;
    std::vector<Table*> details_;
    int detailsHeld_ = 0;

    DataState state_ = DataState::Inactive;
    std::vector<qint64> rowIds_;
    int pos_ = -1;
    bool eof_ = true, bof_ = true;

    // Current row, read on demand; calculated fields computed with it.
    mutable bool rowLoaded_ = false;
    mutable QVariantList row_;
    mutable bool rowFound_ = false;
    mutable bool calcDone_ = false;
    mutable bool inCalc_ = false;
    mutable QVariantList calc_;
    // Which calculated fields of the current row are set; the one the handler is running for.
    mutable std::vector<bool> calcSet_;
    mutable int calcAsked_ = -1;
    sql::StmtHandle readStmt_;
    // Rows are read in blocks of neighbours, one read transaction per block rather than per
    // row; an edit always reads its row afresh. A block reads only the fields asked for so far
    // on this table (SQLite then decodes just those columns); a field asked for the first time
    // widens the set and the block is read again.
    mutable sql::StmtHandle blockStmt_;
    mutable std::vector<std::uint8_t> wanted_;
    mutable std::vector<int> blockFields_;                 // field indices the block reads, in order
    mutable std::vector<int> cellSlot_;                    // field index -> its cell in a read row, or -1
    void prepareBlock() const;
    void dropBlockStmts() const;
    void widenBlock(int field) const;
    // A window that follows the one read before it (or opens the view) is read along the view's
    // own index: SQLite seeks once to the key of the last row read and steps on, instead of
    // probing the table once per held id. The rows must come in the held ids' order (in a
    // counted view, for a key whose ids are not read yet, each of the key at its place); when
    // they do not (the file changed since the ids were read, an empty key), the window is read
    // by id.
    struct Window;
    bool readBlockInOrder(int from, int n, Window& rows) const;
    void prepareInOrder() const;
    struct ValueFree {
        void operator()(sqlite3_value* v) const;
    };
    mutable bool inOrderReady_ = false;
    mutable sql::StmtHandle headStmt_;                     // the view's first rows
    mutable sql::StmtHandle afterStmt_;                    // the rows after the last one read: of its key, after its id
    mutable sql::StmtHandle beyondStmt_;                   // then those of the keys beyond it
    mutable std::vector<QVariant> headBinds_, tieBinds_, nextBinds_;
    mutable QString headText_, afterText_, beyondText_;     // the texts they were made from
    mutable int keyColumns_ = 0;                           // key fields after the equal ones
    mutable std::vector<int> keyColumn_;                   // each one's place in the select list
    mutable std::vector<std::unique_ptr<sqlite3_value, ValueFree>> lastKey_;
    mutable qint64 lastId_ = 0;
    mutable int inOrderNext_ = -1;                         // position whose predecessor is lastKey_
    mutable int blockStart_ = -1;
    mutable qint64 rowsFetched_ = 0;
    mutable qint64 idsRead_ = 0;
    // Lookups of other tables' rows by one field (calculated fields run them on every row
    // read): one prepared statement per field, kept while the connection lives.
    mutable std::vector<sql::StmtHandle> lookupStmts_;
    // Inside a read snapshot the file does not change: the same look-up gives the same row.
    mutable QHash<QString, QVariantMap> snapshotLookups_;
    // The view's own queries (its ids, locate, nearest key), by their text: a filter change
    // runs the same few shapes again and again.
    mutable std::map<QString, sql::StmtHandle> viewStmts_;
    std::vector<qint64> spareIds_;                        // the list before last, for its memory
    sqlite3_stmt* viewStmt(const QString& text) const;
    // A window of rows as read, in one compact form: per row one cell per field read (integers
    // and doubles in place, texts and blobs as a slice of the window's one byte arena, UTF-8 as
    // SQLite gave them), turned into field values only when asked for. Two windows take turns,
    // so reading the next one reuses the memory of the one before last.
    struct RawCell {
        union {
            qint64 i = 0;
            double d;
        };
        int off = 0, len = 0;  // into Window::bytes
        int kind = 0;          // SQLite fundamental type
    };
    struct Window {
        std::vector<RawCell> cells;                        // rows x width, the block's fields in blockFields_ order
        std::vector<char> bytes;
        std::vector<std::uint8_t> found;                   // per row: read (0: gone from the file)
        int width = 0;
        int rows = 0;
        void reset(int fields, int count);
    };
    mutable Window block_, spareBlock_;
    mutable const RawCell* raw_ = nullptr;                 // current row's first cell in the block
    mutable MadeFields converted_;
    QVariant fromRaw(int field) const;
    void fillRaw(Window& w, int row, sqlite3_stmt* stmt, int firstColumn) const;
    // The current row's cell of stored field `field` while browsing, or nullptr when the value
    // must come through value() (not browsing, a calculated field, a row that is gone, a value
    // already made). The row a reader is on, with the field read, is answered inline.
    const RawCell* browseCell(int field) const {
        if (rowLoaded_ && raw_ && static_cast<size_t>(field) < cellSlot_.size() && state_ == DataState::Browse) {
            const int slot = cellSlot_[static_cast<size_t>(field)];
            if (slot >= 0 && !converted_.made(static_cast<size_t>(field))) return raw_ + slot;
        }
        return browseCellRead(field);
    }
    const RawCell* browseCellRead(int field) const;
    // An empty text or blob reads as empty, never as null (an arena with no bytes has no data).
    const char* cellBytes(const RawCell& c) const { return c.len > 0 ? block_.bytes.data() + c.off : ""; }
    QVariant handleValue(int handle) const;                // value() of a field handle
    int checkedHandle(int handle) const {                  // the handle, or throws Value
        if (static_cast<unsigned>(handle) >= static_cast<unsigned>(handles_)) badHandle(handle);
        return handle;
    }
    [[noreturn]] void badHandle(int handle) const;
    int handles_ = 0;                                      // stored and calculated fields
    QHash<QString, int> fieldIndex_;                       // exact field name -> index
    QHash<QString, int> calcIndex_;                        // exact calculated field name -> index
    int calcColumn(const QString& field) const;            // calculated field index or -1
    std::vector<std::uint8_t> present_;                    // stored field exists in the file
    QString selectList_;                                   // present stored fields, in order
    bool linkEmpty_ = false;                               // master has no current row
    QVariantList linkValues_;

    QVariantList buffer_;                                  // edit/insert buffer
    qint64 editRowId_ = 0;
    std::function<void(Table&)> calcHandler_;
    std::function<void(Table&)> newRecordHandler_;
};

// The process's in-memory database ("Memory"): one SQLite connection shared by its tables.
class MemoryDatabase {
public:
    MemoryDatabase();
    ~MemoryDatabase();
    MemoryDatabase(const MemoryDatabase&) = delete;
    MemoryDatabase& operator=(const MemoryDatabase&) = delete;
    sqlite3* connection() const { return db_.get(); }

private:
    sql::Connection db_;
};

}  // namespace morvane::dataset
