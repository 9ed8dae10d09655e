// What lies under a table's file names: only a regular file of the table's own folder is ever
// opened as the table (never a named pipe, which blocks, nor a link, which would put the table
// where its locks are not), and what interrupted writes leave beside a closed table goes when
// the table is held alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/core/dataset/stale_journals.h"
#include "app/core/dataset/table.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

using namespace morvane::dataset;
using testsupport::TempDir;

namespace {

TableDef ItemsDef() {
    TableDef d;
    d.name = "Polozka";
    d.fields = {{"PC", FieldType::AutoInc, 0}, {"Popis", FieldType::String, 30}};
    d.indexes = {{"idxPopis", {"Popis"}, true, true}};
    d.currentIndex = "idxPopis";
    return d;
}

TableMeta Meta() {
    TableMeta m;
    m.description = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    m.locale = 1051;
    return m;
}

void Make(const QString& folder, const char* popis) {
    QDir().mkpath(folder);
    Table t(ItemsDef(), folder);
    t.create(Meta());
    t.open();
    t.insert();
    t.setValue("Popis", QString::fromUtf8(popis));
    t.post();
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t Kind(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST(TableFiles, ALinkOrAPipeUnderTheTablesNameIsNeverOpened) {
    testsupport::HangGuard guard;
    TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    const QString here = root + "/tu", other = root + "/inde";
    Make(other, "cudzia");
    const QString file = here + "/Polozka.dat";
    struct Kind_ {
        const char* what;
        std::function<void()> put;
    };
    const Kind_ kinds[] = {
        {"a link to another folder's table", [&] { ASSERT_TRUE(QFile::link(other + "/Polozka.dat", file)); }},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0644), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(file)); }},
    };
    const QByteArray otherBefore = Bytes(other + "/Polozka.dat");
    for (const Kind_& k : kinds) {
        QDir(here).removeRecursively();
        QDir().mkpath(here);
        k.put();
        const mode_t kind = Kind(file);
        for (const bool exclusive : {false, true}) {
            Table t(ItemsDef(), here);
            try {
                t.open(exclusive);
                ADD_FAILURE() << k.what << " opened";
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), DbError::Kind::NotAFile) << k.what << ": " << e.text().toStdString();
            }
        }
        try {
            Table::ReadMeta(here, "Polozka");
            ADD_FAILURE() << k.what << " read";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::NotAFile) << k.what;
        }
        EXPECT_THROW(Table::MissingFields(ItemsDef(), here), DbError) << k.what;
        EXPECT_FALSE(Table::Verify(ItemsDef(), here).ok) << k.what;
        EXPECT_FALSE(Table::Repair(ItemsDef(), here)) << k.what;
        EXPECT_FALSE(RemoveStaleJournals(ItemsDef(), here)) << k.what;
        // Nothing was put in its place, and the table it points at is as it was.
        EXPECT_EQ(Kind(file), kind) << k.what;
        EXPECT_FALSE(QFileInfo::exists(file + ".damaged")) << k.what;
    }
    EXPECT_EQ(Bytes(other + "/Polozka.dat"), otherBefore);
}

// Lists of journals naming journals that are gone, and empty journals, stay beside a table that
// nobody opens alone; they go when the table is held the way its exclusive open holds it, and
// not while someone else has it open.
TEST(TableFiles, WhatInterruptedWritesLeftGoesWhenTheTableIsHeldAlone) {
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    Make(folder, "prvá");
    const QString file = folder + "/Polozka.dat";
    const QStringList leftovers = {"Polozka.dat-journal", "Polozka.dat-mj0A1B2C3D", "Polozka.dat-mj00000002"};
    auto leave = [&] {
        for (const QString& name : leftovers) {
            QFile f(folder + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (name.contains("-mj")) f.write(file.toUtf8() + "-journal" + '\0' + folder.toUtf8() + "/Ina.dat-journal" + '\0');
        }
    };
    leave();
    {
        Table user(ItemsDef(), folder);
        user.open();
        EXPECT_FALSE(RemoveStaleJournals(ItemsDef(), folder));
        for (const QString& name : leftovers) EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    }
    EXPECT_TRUE(RemoveStaleJournals(ItemsDef(), folder));
    for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    Table t(ItemsDef(), folder);
    t.open();
    t.first();
    EXPECT_EQ(t.asString("Popis"), "prvá");
}
