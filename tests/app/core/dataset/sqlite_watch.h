#pragma once
// Watching what the storage code leaves behind: SQLite's own log of misuses (a connection used
// after its close) and the files the process holds open (a connection never closed).
#include <QString>
#include <QStringList>
#include <filesystem>
#include <sqlite3.h>

namespace testsupport {

// Every message SQLite logs while the guard lives: a connection used after its close is logged
// as a misuse ("API call with invalid database connection pointer") before anything worse
// happens. SQLite takes its log hook only while it is shut down, so the guard belongs at the
// start of a test, before any connection is opened.
class SqliteLog {
public:
    SqliteLog() {
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_LOG, &SqliteLog::Hook, this);
        sqlite3_initialize();
    }
    ~SqliteLog() {
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_LOG, nullptr, nullptr);
        sqlite3_initialize();
    }
    QStringList misuses() const { return misuses_; }

private:
    static void Hook(void* self, int code, const char* text) {
        if ((code & 0xff) == SQLITE_MISUSE) static_cast<SqliteLog*>(self)->misuses_ << QString::fromUtf8(text);
    }
    QStringList misuses_;
};

// Open file descriptors of this process: a connection left open keeps its table file open.
inline int OpenFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace testsupport
