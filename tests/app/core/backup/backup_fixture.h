/*
 * Makes companies as folders of SQLite files, one file per table, and turns them into maps that
 * tests can compare. MakeCompany lets CompanyDb create the tables and closes it again, then Fill
 * writes the rows straight into the files, with one connection and one transaction per table.
 * FillThroughTables goes the other way, through a CompanyDb that the caller has already opened.
 * FileDigests tells whether files are identical, Contents whether rows are, and
 * OrphanItemsAndDocuments whether documents and items fit together. The helpers share no state but
 * the files on disk.
 */
#pragma once
// Companies on disk for the backup and restore tests: filled with rows of every kind, copied,
// and compared by their files and by their rows.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <utility>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/utils/dialogs.h"

namespace backuptest {

using morvane::database::CompanyDb;
using morvane::dataset::Table;

inline void AddRow(Table& t, std::initializer_list<std::pair<const char*, QVariant>> values) {
    t.insert();
    for (const auto& [f, v] : values) t.setValue(f, v);
    t.post();
}

// A document with two items, saved as the program saves one: the document first, then its items.
inline void SaveDocument(CompanyDb& db, int i, const QString& tag) {
    Table& dok = db.table("Dok");
    Table& dop = db.table("DoP");
    dok.insert();
    dok.setValue("Typ", 2);
    dok.setValue("Mena", 2);
    // Stays within 1 to 3, as many values as the fill adds addresses: i = 1, 2, 3 gives 2, 3, 1.
    dok.setValue("Odb", 1 + i % 3);
    dok.setValue("DVyst", QDate(2024, 1, 1).addDays(i));
    // Pads to four digits, so 7 becomes FA-0007; a number from 10000 up grows wider and is not
    // cut.
    dok.setValue("Cislo", QStringLiteral("FA-%1").arg(i, 4, 10, QLatin1Char('0')));
    dok.setValue("S2", qint64{1000000} + i);
    dok.setValue("D2", 20);
    dok.setValue("Uhr", i % 2 == 0);
    dok.setValue("Text1", "Fakturujeme Vám " + tag);
    dok.post();
    // The items point to their document through PC_, which is read back from dok after the post,
    // so this loop cannot move above it.
    for (int k = 0; k < 2; ++k)
        AddRow(dop, {{"PCDok", dok.asInt("PC_")}, {"PopisFree", QStringLiteral("Položka č. %1").arg(k)}, {"Cena", qint64{12500}},
                     {"Mnoz", qint64{20000}}, {"DPH", 2}});
}

// Rows in every table that can hold them, saved through the program's tables: Slovak texts,
// money, dates, a blob, documents with items.
inline void FillThroughTables(CompanyDb& db, int documents, const QString& tag) {
    Table& fir = db.table("Fir");
    // Fir already holds its row when the tables have been created, so the row is edited here, as
    // Fill does with an UPDATE, and not inserted.
    fir.first();
    fir.edit();
    fir.setValue("Nazov2", tag + " s.r.o.");
    fir.setValue("Logo", QByteArray("\x89PNG\r\n\x1a\n\0\0logo", 16));
    fir.post();
    AddRow(db.table("Uct"), {{"Banka", "Tatra banka"}, {"Ucet", "2620000000/1100"}, {"IBAN", "SK3112000000198742637541"}});
    AddRow(db.table("UsT"), {{"Popis", "Poďakovanie"}, {"Text", "Ďakujeme za Vašu objednávku.\nŤažké časy."}});
    AddRow(db.table("UsP"), {{"PCSk", 1}, {"Popis", "Služba " + tag}, {"MJ", "hod"}, {"Cena", qint64{255000}}, {"DPH", 2}});
    AddRow(db.table("Spc"), {{"Popis", "Zákazka " + tag}});
    for (int i = 1; i <= 3; ++i)
        AddRow(db.table("Adr"), {{"PCSk", 1}, {"Nazov1", QStringLiteral("Odberateľ %1 %2").arg(tag).arg(i)}, {"Mesto", "Žilina"},
                                 {"ICDPH", "SK2020123456"}});
    for (int i = 1; i <= documents; ++i) SaveDocument(db, i, tag);
    AddRow(db.table("Lgn"), {{"DB", 30}, {"PC", 1}, {"Kedy", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))}, {"Kto", 1},
                             {"Pozn", "upravené"}});
    AddRow(db.table("DoT"), {{"TypDok", 2}, {"Info", "Spoločný text " + tag}});
}

// Runs `statements` on one table file in one transaction (fast: one sync for all of them).
inline void Sql(const QString& folder, const QString& table, const QStringList& statements) {
    sqlite3* db = nullptr;
    // ASSERT leaves only this function: the test is marked as failed, but the caller goes on with
    // its next table.
    ASSERT_EQ(sqlite3_open_v2(QDir(folder).filePath(table + ".dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // SQLite keeps collations per connection, so a connection that writes to tables using the
    // program's collation has to register it first.
    morvane::dataset::RegisterCollation(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& s : statements) {
        char* err = nullptr;
        // A failed statement marks the test as failed without leaving the loop, so the later
        // statements and the COMMIT still run. On success err stays null, which sqlite3_free
        // accepts.
        if (sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << s.toStdString() << ": " << err;
        sqlite3_free(err);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The same kinds of rows as FillThroughTables, written straight into the files.
inline void Fill(const QString& folder, int documents, const QString& tag) {
    // The tag goes into the SQL text as it stands, here and below, so it must not contain an
    // apostrophe. The UPDATE has no WHERE and relies on Fir holding the company's single row.
    Sql(folder, "Fir", {QStringLiteral("UPDATE Fir SET Nazov2='%1 s.r.o.', Logo=x'89504E470D0A1A0A00006C6F676F'").arg(tag)});
    Sql(folder, "Uct", {"INSERT INTO Uct(Banka,Ucet,IBAN) VALUES('Tatra banka','2620000000/1100','SK3112000000198742637541')"});
    Sql(folder, "UsT", {"INSERT INTO UsT(Popis,Text) VALUES('Poďakovanie','Ďakujeme za Vašu objednávku.' || char(10) || 'Ťažké časy.')"});
    Sql(folder, "UsP", {QStringLiteral("INSERT INTO UsP(PCSk,Popis,MJ,Cena,DPH) VALUES(1,'Služba %1','hod',255000,2)").arg(tag)});
    Sql(folder, "Spc", {QStringLiteral("INSERT INTO Spc(Popis) VALUES('Zákazka %1')").arg(tag)});
    QStringList adr;
    for (int i = 1; i <= 3; ++i)
        adr << QStringLiteral("INSERT INTO Adr(PCSk,Nazov1,Mesto,ICDPH) VALUES(1,'Odberateľ %1 %2','Žilina','SK2020123456')").arg(tag).arg(i);
    Sql(folder, "Adr", adr);
    QStringList dok, dop;
    for (int i = 1; i <= documents; ++i) {
        // arg() fills the lowest marker left, at each place it occurs, so the first call sets both
        // PC and PC_ and the items can refer to i. The tag comes last, so a percent sign in it
        // cannot catch a later value. For i = 5 the row starts 5, 5, 2, 2, 3, '2024-01-06',
        // 'FA-0005', 1000005.
        dok << QStringLiteral("INSERT INTO Dok(PC,PC_,Typ,Mena,Odb,DVyst,Cislo,S2,D2,Uhr,Text1) "
                              "VALUES(%1,%1,2,2,%2,'%3','FA-%4',%5,20,%6,'Fakturujeme Vám %7')")
                   .arg(i).arg(1 + i % 3).arg(QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate))
                   .arg(i, 4, 10, QLatin1Char('0')).arg(1000000 + i).arg(i % 2).arg(tag);
        for (int k = 0; k < 2; ++k)
            dop << QStringLiteral("INSERT INTO DoP(PCDok,PCUsP,PopisFree,Cena,Mnoz,DPH) VALUES(%1,0,'Položka č. %2',12500,20000,2)")
                       .arg(i).arg(k);
    }
    // Both lists are collected first so that each file is opened and synced once: 20000 documents
    // mean 20000 statements here and 40000 for the items.
    Sql(folder, "Dok", dok);
    Sql(folder, "DoP", dop);
    Sql(folder, "Lgn", {"INSERT INTO Lgn(DB,PC,Kedy,Kto,Pozn) VALUES(30,1,'2024-05-06T07:08:09.000',1,'upravené')"});
    Sql(folder, "DoT", {QStringLiteral("INSERT INTO DoT(TypDok,Info) VALUES(2,'Spoločný text %1')").arg(tag)});
}

// A new company in `folder` with its first rows and `documents` documents.
inline void MakeCompany(const QString& folder, int documents, const QString& tag) {
    QDir().mkpath(folder);
    {
        // The inner block ends the CompanyDb before Fill opens the same files through connections
        // of its own, so the two do not compete for locks.
        morvane::utils::ScriptedDialogs quiet;
        CompanyDb db(folder, 1051, quiet);
        db.createAll();
    }
    Fill(folder, documents, tag);
}

inline QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// SHA-256 of every table file; a missing file counts as "-".
inline QMap<QString, QString> FileDigests(const QString& folder) {
    QMap<QString, QString> m;
    for (const QString& name : morvane::database::CompanyTableNames()) {
        QFile f(QDir(folder).filePath(name + ".dat"));
        // A file that exists but cannot be opened gives "-" too, so two folders that both lack a
        // table compare as equal.
        m[name] = f.open(QIODevice::ReadOnly) ? Hex(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256))
                                               : QStringLiteral("-");
    }
    return m;
}

// Every row of every table, with its row number, and the table's own description, as text.
inline QMap<QString, QString> Contents(const QString& folder) {
    QMap<QString, QString> m;
    for (const QString& name : morvane::database::CompanyTableNames()) {
        sqlite3* db = nullptr;
        QString text;
        // A table file that does not open leaves an empty text under its name, so the map still
        // has an entry for it.
        if (sqlite3_open_v2(QDir(folder).filePath(name + ".dat").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // The 'collation' entry of _meta is left out, so two companies that differ just there
            // count as equal.
            for (const QString& q : {QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(name),
                                     QStringLiteral("SELECT key, value FROM _meta WHERE key <> 'collation' ORDER BY key")}) {
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db, q.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
                    text += "?";
                    continue;
                }
                while (sqlite3_step(st) == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c) {
                        // The type is taken before the value, because reading a number as a blob
                        // converts it, and its type is undefined from then on. The type also keeps
                        // equal bytes apart: the integer 20 gives "1:3230|", the text '20' gives
                        // "3:3230|", and NULL gives "5:|".
                        const int t = sqlite3_column_type(st, c);
                        const QByteArray v(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                        text += QString::number(t) + ":" + Hex(v) + "|";
                    }
                    text += "\n";
                }
                sqlite3_finalize(st);
            }
        }
        // SQLite normally hands out a connection even when the open fails, and that one has to be
        // closed as well.
        sqlite3_close(db);
        m[name] = text;
    }
    return m;
}

// Items of `folder` whose document is not there, and the number of documents.
inline std::pair<int, int> OrphanItemsAndDocuments(const QString& folder) {
    sqlite3* db = nullptr;
    // -1 stands for "not counted", so a failed open or query cannot pass for zero orphans.
    std::pair<int, int> r{-1, -1};
    if (sqlite3_open_v2(QDir(folder).filePath("DoP.dat").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return r;
    }
    morvane::dataset::RegisterCollation(db);
    // Items and documents lie in separate files, and attaching the second lets one query see both.
    // The path becomes an SQL string, hence the doubled apostrophes. If attaching fails, both
    // queries fail on d.Dok and the result stays -1, -1.
    const QByteArray attach = QStringLiteral("ATTACH '%1' AS d").arg(QDir(folder).filePath("Dok.dat").replace('\'', "''")).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    // out and queries belong together by index: the first query fills r.first, the second
    // r.second.
    int* out[] = {&r.first, &r.second};
    const char* queries[] = {"SELECT count(*) FROM DoP WHERE PCDok NOT IN (SELECT PC_ FROM d.Dok)", "SELECT count(*) FROM d.Dok"};
    for (int q = 0; q < 2; ++q) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, queries[q], -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            *out[q] = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return r;
}

inline void CopyTables(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : morvane::database::CompanyTableNames()) {
        // QFile::copy refuses to overwrite, so the target goes first. A table missing in the
        // source ends up missing in the target too, while other files there, such as journals or a
        // staging folder, are left alone.
        QFile::remove(QDir(to).filePath(name + ".dat"));
        QFile::copy(QDir(from).filePath(name + ".dat"), QDir(to).filePath(name + ".dat"));
    }
}

inline void Exec(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* err = nullptr;
    // SQLite can fail without giving a message, and then err is null and must not be streamed.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << (err ? err : "?");
    sqlite3_free(err);
    sqlite3_close(db);
}

}  // namespace backuptest
