#pragma once
// One stage of the import written as one transaction. The stage's tables are opened as every
// table is (their locks keep a database check or a restore of another instance out); each new
// row is made in its table's insert buffer, so it is typed and cut as any saved row, and then
// written by one prepared statement of the stage. Nothing re-reads the table's view after a
// row, so a stage costs the same per row however many rows come in.
//
// A stage over two tables (user texts and the catalogue) writes the second file through the
// first one's connection, attached to it: SQLite then commits both files together or neither.
#include <QHash>
#include <QString>
#include <map>
#include <vector>

#include "app/core/dataset/connection.h"
#include "app/core/dataset/table.h"

namespace morvane::import {

class StageWriter {
public:
    // Begins the write transaction over `first` and, when given, `second` (all open).
    explicit StageWriter(dataset::Table& first, dataset::Table* second = nullptr);
    // Rolls back what was not committed.
    ~StageWriter();
    StageWriter(const StageWriter&) = delete;
    StageWriter& operator=(const StageWriter&) = delete;

    // Writes `t`'s insert buffer as a new row (an AutoInc field left empty gets the next
    // number) and leaves `t` browsing. Returns the row's id.
    qint64 append(dataset::Table& t);
    // Writes the non-empty fields of `t`'s insert buffer into the row `rowId`, or as a new row
    // under that id when there is none, and leaves `t` browsing.
    void put(dataset::Table& t, qint64 rowId);
    void commit();

private:
    QString target(const dataset::Table& t) const;     // the table as named in the statements
    sqlite3_stmt* statement(const QString& text);
    sqlite3* db_;
    bool attached_ = false;
    bool open_ = false;
    QHash<QString, QString> schemas_;                  // table name -> "main" or the attached one
    std::map<QString, dataset::sql::StmtHandle> statements_;
    struct Append {
        sqlite3_stmt* statement = nullptr;   // one of statements_
        std::vector<int> fields;             // the stored fields the file has, in its order
    };
    std::map<const dataset::Table*, Append> appends_;
};

}  // namespace morvane::import
