#pragma once
// Ownership of SQLite handles. Every connection belongs to exactly one object, a `Connection`,
// which closes it once, on every way out (return, exception, reassignment), with
// sqlite3_close_v2. The statements made on a connection are finalised by their own owners
// (`Stmt`, `StmtHandle`) before it; should one still be alive, close_v2 lets the connection go
// with the last of them rather than leaving it open, and never makes a caller touch a closed
// handle.
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace morvane::dataset::sql {

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
// A prepared statement kept beyond one call (a table's row and block reads).
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// How long a statement waits for another connection's lock before it fails as busy: a writer in
// another program instance holds the file for one short transaction at most.
constexpr int kBusyTimeoutMs = 5000;

class Connection {
public:
    Connection() = default;
    // Opens `path` with the SQLite open `flags` as every table connection is opened: busy
    // timeout, extended result codes, the Slovak collation. Throws DbError (NotAFile for a link,
    // pipe or folder under that name, which is never opened; Damaged for a file that is no
    // database; Io otherwise); nothing stays open when it throws.
    static Connection Open(const QString& path, int flags);

    ~Connection() { close(); }
    Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    void close();   // closes once; later calls do nothing

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// Prepares `text` on `db`; throws DbError.
StmtHandle Prepare(sqlite3* db, const QString& text);

}  // namespace morvane::dataset::sql
