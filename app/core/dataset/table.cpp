// The table object itself: its making and ending, the memory database, the state checks every
// part makes, and the look-up of fields by name. The other parts of Table live beside it, one
// job per file: table_files.cpp (creating, opening and describing the file), table_repair.cpp
// (check and repair), table_locks.cpp, table_view.cpp (index and range), table_master.cpp
// (master and detail), table_cursor.cpp, table_window.cpp (the rows read around the cursor),
// table_values.cpp, table_changes.cpp and read_snapshot.cpp.
#include "app/core/dataset/table.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"
#include "app/core/dataset/table_lock.h"

namespace morvane::dataset {

using sql::Connection;
using sql::Quote;
using sql::Stmt;

DbError::DbError(Kind kind, const QString& text, const QString& table)
    : std::runtime_error(text.toStdString()), kind_(kind), table_(table) {}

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
    return format::TablePath(folder_, def_.name);
}

bool Table::exists() const { return !memory_ && QFileInfo::exists(filePath()); }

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
    format::CreateSchema(memory_->connection(), def_);
}

void Table::dropInMemory() {
    if (!memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 is a stored table").arg(def_.name));
    if (isOpen()) close();
    if (existsInMemory()) sql::Exec(memory_->connection(), QStringLiteral("DROP TABLE %1").arg(Quote(def_.name)));
}

// ----- state checks --------------------------------------------------------------------------

void Table::ensureOpen() const {
    if (state_ == DataState::Inactive) throw DbError(DbError::Kind::State, QStringLiteral("%1 is not open").arg(def_.name));
}

void Table::ensureBrowseRow() const {
    ensureOpen();
    if (state_ != DataState::Browse) throw DbError(DbError::Kind::State, QStringLiteral("%1 is being edited").arg(def_.name));
}

// ----- fields by name ------------------------------------------------------------------------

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

}  // namespace morvane::dataset
