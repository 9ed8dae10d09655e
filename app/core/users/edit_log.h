#pragma once
// The edit log (the Lgn table): who changed which row when, with the note the user gave on
// saving. Every road that logs a save writes its row here.
#include <QDateTime>
#include <QString>

namespace morvane::dataset { class Table; }

namespace morvane::users {

struct LogEntry {
    int table = 0;     // the logged table's code (database::TableCode)
    qint64 pc = 0;     // the logged row's number
    QDateTime when;
    int user = -1;     // Usr.PC of who saved it
    QString note;
};

// Appends `entry` to the edit log `lgn`. On a failure the half-made row is dropped, so `lgn`
// is back in browse, and the dataset layer's error is thrown for the caller to tell.
void WriteLogEntry(dataset::Table& lgn, const LogEntry& entry);

}  // namespace morvane::users
