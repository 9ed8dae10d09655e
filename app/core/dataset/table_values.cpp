// The values of the current row: stored fields from the window the cursor is in (or the edit
// buffer), calculated fields from the table's handler, and look-ups of other rows by one field.
#include "app/core/dataset/table.h"

#include <sqlite3.h>

#include "app/core/dataset/sql.h"

namespace morvane::dataset {

using sql::Quote;

// Reads the current row field by field; handles past the stored fields count on into the
// calculated ones. Stored values come from the edit buffer during an edit or insert, otherwise
// from the raw cells of the row window, converted on first ask and kept in row_, with converted_
// marking those made. The typed readers try a raw cell first and fall back to handleValue, so both
// share the window and its set of wanted fields. Calculated values are filled in by the handler,
// which stores them through setCalc. lookup uses its own prepared statements instead of the
// window.
QVariant Table::handleValue(int handle) const {
    const int i = handle;
    if (i < def_.fields.size()) {
        if (state_ == DataState::Edit || state_ == DataState::Insert) return buffer_[i];
        if (state_ == DataState::Inactive) return {};
        // A field's first ask before its row is read joins the block read at once.
        const bool rowInBlock = pos_ >= blockStart_ && pos_ < blockStart_ + block_.rows;
        if (!rowLoaded_ && !rowInBlock && !wanted_[i] && present_[i]) {
            wanted_[i] = true;
            // The prepared window statements name their columns, so they have to be made again
            // before a wider set can be read.
            dropBlockStmts();
        }
        readCurrent();
        if (!converted_.made(static_cast<size_t>(i))) {
            // A negative slot means the window was read without this field. Reading it again can
            // find the row gone and leave raw_ null, so raw_ is tested once more before the
            // conversion.
            if (raw_ && present_[i] && cellSlot_[static_cast<size_t>(i)] < 0) widenBlock(i);
            row_[i] = raw_ ? fromRaw(i) : QVariant();
            converted_.setMade(static_cast<size_t>(i));
        }
        return row_[i];
    }
    // With 5 stored fields, handle 7 is calculated field 2.
    const int c = i - static_cast<int>(def_.fields.size());
    // The handler may read calculated fields itself. While it runs they are returned as they
    // stand, which keeps it from being called again inside its own call.
    if (inCalc_) return calc_.value(c);
    if (!calcDone_) {
        calc_ = QVariantList(def_.calcFields.size());
        calcSet_.assign(static_cast<size_t>(def_.calcFields.size()), false);
        calcDone_ = true;
    }
    if (!calcSet_[static_cast<size_t>(c)]) {
        // In Browse a bookmark of 0 means there is no row to calculate from; an edit or insert
        // goes ahead without one, since its values are in the buffer.
        if (calcHandler_ && state_ != DataState::Inactive && (bookmark() != 0 || state_ != DataState::Browse)) {
            inCalc_ = true;
            calcAsked_ = c;
            try {
                calcHandler_(const_cast<Table&>(*this));
            } catch (...) {
                inCalc_ = false;
                calcAsked_ = -1;
                // Whatever the handler had set before it threw is dropped: the next ask starts
                // from empty values and calls it again.
                calcDone_ = false;
                throw;
            }
            inCalc_ = false;
            calcAsked_ = -1;
        }
        // Marked even if the handler did not run or left the field unset, so asking again for this
        // row does not repeat the call. Fields the handler set besides the asked one were marked
        // by setCalc and need no call of their own.
        calcSet_[static_cast<size_t>(c)] = true;
    }
    return calc_.value(c);
}

// Gives the stored cell itself, or null when the caller has to go through handleValue. The pointer
// leads into the window's cells, so it must be used before anything reads another window.
const Table::RawCell* Table::browseCellRead(int i) const {
    if (i >= def_.fields.size() || state_ != DataState::Browse || !present_[static_cast<size_t>(i)]) return nullptr;
    const bool rowInBlock = pos_ >= blockStart_ && pos_ < blockStart_ + block_.rows;
    if (!rowLoaded_ && !rowInBlock && !wanted_[i]) {
        wanted_[i] = true;
        dropBlockStmts();
    }
    readCurrent();
    // A value already made from the row (or a row that is gone) is read as it was made.
    if (!raw_ || converted_.made(static_cast<size_t>(i))) return nullptr;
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
        // A Boolean is brought down to 0 or 1, as the converted value would be: a stored 5 reads
        // as 1.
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
        // Booleans are left out because their converted value is a bool, whose text is "true" or
        // "false" and not the stored digit.
        if (c->kind == SQLITE_INTEGER && type != FieldType::Boolean) return QString::number(c->i);
        if (c->kind == SQLITE_NULL) return {};
    }
    const QVariant v = handleValue(field);
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QDate Table::asDate(int field) const {
    if (const RawCell* c = browseCell(checkedHandle(field))) {
        if (c->kind == SQLITE_TEXT && def_.fields[field].type == FieldType::Date) return sql::DateFromStorage(cellBytes(*c), c->len);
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
// Finds the first row, by row id, whose field equals the key, and returns its stored fields by
// name. The map is empty when the key is null, the field is not present or no row matches; an
// unknown field name throws.
QVariantMap Table::lookup(const QString& field, const QVariant& key) const {
    ensureOpen();
    const int i = columnIndex(field);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
    QVariantMap out;
    if (!present_[i] || key.isNull()) return out;
    const QVariant stored = sql::ToStorage(def_.fields[i].type, key);
    joinSnapshot();
    QString memoKey;
    // Answers are remembered only within a snapshot, empty ones included; outside it each call
    // asks the file again.
    if (inSnapshot_) {
        // The letter keeps text and other keys apart: on field 3 the text 12 gives "3s12" and the
        // number 12 gives "3n12".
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
    // SQLite refuses to bind to a statement that is still stepping.
    sqlite3_reset(st);
    sql::Bind(db_, st, 1, stored);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) sql::Fail(db_, rc, QStringLiteral("look up %1").arg(def_.name));
    if (rc == SQLITE_ROW) {
        // col counts selected columns, not fields, and moves on only for a present field: with
        // fields 0 and 2 present, field 2 is read from column 1.
        int col = 0;
        for (int f = 0; f < def_.fields.size(); ++f)
            if (present_[f]) out.insert(def_.fields[f].name, sql::FromStorage(def_.fields[f].type, st, col++));
    }
    if (inSnapshot_) snapshotLookups_.insert(memoKey, out);
    return out;
}

bool Table::isNull(const QString& field) const { return isNull(fieldIndex(field)); }

void Table::setCalc(const QString& field, const QVariant& v) {
    const int h = nameHandle(field) - static_cast<int>(def_.fields.size());
    if (const int c = h >= 0 ? h : calcColumn(field); c >= 0) {
        const FieldDef& f = def_.calcFields[c];
        QVariant s = v;
        // Text longer than the field's size is cut, not refused: with size 5, "abcdefg" is kept as
        // "abcde".
        if (f.type == FieldType::String && f.size > 0 && s.toString().size() > f.size) s = s.toString().left(f.size);
        // setCalc can be called before any calculated field was read, when neither list has its
        // size yet.
        if (calc_.size() != def_.calcFields.size()) calc_ = QVariantList(def_.calcFields.size());
        if (calcSet_.size() != static_cast<size_t>(def_.calcFields.size()))
            calcSet_.assign(static_cast<size_t>(def_.calcFields.size()), false);
        calc_[c] = s;
        calcSet_[static_cast<size_t>(c)] = true;
        return;
    }
    throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no calculated field %2").arg(def_.name, field));
}

// Lets the handler work out just the field being read. Outside a handler call calcAsked_ is -1 and
// the name is empty.
QString Table::askedCalc() const {
    return calcAsked_ >= 0 && calcAsked_ < def_.calcFields.size() ? def_.calcFields[calcAsked_].name : QString();
}

void Table::setCalcHandler(std::function<void(Table&)> handler) {
    calcHandler_ = std::move(handler);
    // Values made by the former handler are thrown away at the next ask.
    calcDone_ = false;
}

void Table::setNewRecordHandler(std::function<void(Table&)> handler) { newRecordHandler_ = std::move(handler); }

}  // namespace morvane::dataset
