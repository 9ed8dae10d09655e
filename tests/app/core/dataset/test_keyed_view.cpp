// Views of a counted index (the rows of each key counted in the file) against the same views
// read by their row ids: the same rows in the same order, the same count and positions, after
// every kind of change, whoever made it.
#include <QDate>
#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/dataset/table.h"
#include "tests/support/temp_dir.h"

using namespace morvane::dataset;
using testsupport::TempDir;

namespace {

TableDef DocDef(bool counted) {
    TableDef d;
    d.name = "Doc";
    d.fields = {{"PC", FieldType::AutoInc, 0}, {"Typ", FieldType::Smallint, 0}, {"Datum", FieldType::Date, 0},
                {"Cislo", FieldType::String, 10}};
    d.indexes = {{"idx", {"Typ", "Datum"}, false, false, counted}, {"idxPC", {"PC"}, false, false}};
    d.currentIndex = "idx";
    return d;
}

TableMeta Meta() {
    TableMeta m;
    m.description = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    return m;
}

void Add(Table& t, int typ, const QDate& datum, const QString& cislo) {
    t.insert();
    t.setValue("Typ", typ);
    if (datum.isValid()) t.setValue("Datum", datum);
    t.setValue("Cislo", cislo);
    t.post();
}

// Every row of the view, walked forward, as "id:number".
QStringList Rows(Table& t) {
    QStringList out;
    for (t.first(); !t.eof(); t.next()) out << QStringLiteral("%1:%2").arg(t.bookmark()).arg(t.asString("Cislo"));
    return out;
}

// The same, each row's values asked for before its id, as a reader going through the rows
// does: the window reads on in order before the row's key is looked at.
QStringList RowsInOrder(Table& t) {
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        const QString cislo = t.asString("Cislo");
        out << QStringLiteral("%1:%2").arg(t.bookmark()).arg(cislo);
    }
    return out;
}

QStringList RowsBackward(Table& t) {
    QStringList out;
    for (t.last(); !t.bof(); t.prior()) out.prepend(QStringLiteral("%1:%2").arg(t.bookmark()).arg(t.asString("Cislo")));
    return out;
}

const QDate kStart(2024, 1, 1);

class KeyedView : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());

    void SetUp() override {
        Table t(DocDef(true), folder);
        t.create(Meta());
        t.open();
        // Uneven keys: some days empty, some with many rows, rows of a day out of number order,
        // a few without a date (they sort first within their type).
        for (int i = 0; i < 300; ++i) {
            const int typ = i % 3 == 0 ? 4 : 2;
            const QDate d = i % 50 == 7 ? QDate() : kStart.addDays((i * 37) % 90);
            Add(t, typ, d, QStringLiteral("N%1").arg(i));
        }
    }

    // The same view, read by its row ids (the index not counted), as the reference.
    void ExpectLikeIds(Table& keyed, const View& v, const char* what) {
        Table ids(DocDef(false), folder);
        ids.open(v);
        SCOPED_TRACE(what);
        ASSERT_EQ(keyed.recordCount(), ids.recordCount());
        const QStringList want = Rows(ids);
        EXPECT_EQ(RowsInOrder(keyed), want);
        EXPECT_EQ(Rows(keyed), want);
        EXPECT_EQ(RowsBackward(keyed), want);
        // Jumps: the middle, the end, and back to a row by its id.
        if (!want.isEmpty()) {
            for (const int p : {keyed.recordCount() / 2, keyed.recordCount() - 1, 0, keyed.recordCount() / 3}) {
                keyed.moveTo(p);
                EXPECT_EQ(QStringLiteral("%1:%2").arg(keyed.bookmark()).arg(keyed.asString("Cislo")), want[p]) << p;
            }
            const qint64 id = want[want.size() * 2 / 3].section(':', 0, 0).toLongLong();
            keyed.first();
            ASSERT_TRUE(keyed.gotoBookmark(id));
            EXPECT_EQ(keyed.recNo(), want.size() * 2 / 3);
        }
    }
};

TEST_F(KeyedView, ViewsShowTheRowsOfTheirIdsInOrderWhereverTheCursorGoes) {
    Table t(DocDef(true), folder);
    t.open();
    const struct {
        const char* what;
        View view;
    } cases[] = {
        {"whole index", {"idx", {}, {}}},
        {"one type", {"idx", {2}, {2}}},
        {"one type, a month", {"idx", {2, kStart.addDays(10)}, {2, kStart.addDays(40)}}},
        {"two types from a day on", {"idx", {2, kStart.addDays(60)}, {4}}},
        {"one day", {"idx", {4, kStart.addDays(3)}, {4, kStart.addDays(3)}}},
        {"nothing", {"idx", {3}, {3}}},
    };
    for (const auto& c : cases) {
        t.setView(c.view);
        ExpectLikeIds(t, c.view, c.what);
    }
    // A row of another view is not found, and the cursor stays.
    t.setView({"idx", {4}, {4}});
    t.moveTo(5);
    Table other(DocDef(false), folder);
    other.open({"idx", {2}, {2}});
    other.first();
    EXPECT_FALSE(t.gotoBookmark(other.bookmark()));
    EXPECT_EQ(t.recNo(), 5);
    // Locate and the nearest key look rows up in the file and land on their positions.
    ASSERT_TRUE(t.locate({"Cislo"}, {QStringLiteral("N51")}));
    EXPECT_EQ(t.asString("Cislo"), "N51");
    const int at = t.recNo();
    t.first();
    t.moveTo(at);
    EXPECT_EQ(t.asString("Cislo"), "N51");
    t.findNearest({4, kStart.addDays(45)});
    EXPECT_GE(t.asDate("Datum"), kStart.addDays(45));
    t.prior();
    EXPECT_LT(t.asDate("Datum"), kStart.addDays(45));
}

TEST_F(KeyedView, SettingAViewReadsNoRowIdsAndAJumpReadsOnlyItsKeys) {
    Table t(DocDef(true), folder);
    t.open({"idx", {2}, {2}});
    EXPECT_EQ(t.idsRead(), 0);
    EXPECT_EQ(t.recordCount(), 200);
    t.last();
    t.asString("Cislo");
    // The last day of type 2 holds a handful of rows, not the 200 of the view.
    EXPECT_GT(t.idsRead(), 0);
    EXPECT_LT(t.idsRead(), 10);
}

TEST_F(KeyedView, CountsFollowEveryChangeOfThisAndOfAnotherWriter) {
    Table t(DocDef(true), folder);
    const View v{"idx", {2, kStart.addDays(20)}, {2, kStart.addDays(70)}};
    t.open(v);
    Table writer(DocDef(true), folder);   // another connection: as another program instance writes
    writer.open();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"added here", [&] { Add(t, 2, kStart.addDays(30), "here"); }},
        {"added there", [&] { Add(writer, 2, kStart.addDays(30), "there"); }},
        {"added on a new day", [&] { Add(writer, 2, kStart.addDays(85 - 20), "newday"); }},
        {"removed here",
         [&] {
             t.moveTo(3);
             t.remove();
         }},
        {"removed there, a day's last row",
         [&] {
             ASSERT_TRUE(writer.locate({"Cislo"}, {QStringLiteral("newday")}));
             writer.remove();
         }},
        {"re-dated here out of the view",
         [&] {
             t.moveTo(0);
             t.edit();
             t.setValue("Datum", kStart.addDays(80));
             t.post();
         }},
        {"re-dated there into the view",
         [&] {
             ASSERT_TRUE(writer.locate({"Cislo"}, {QStringLiteral("N1")}));
             writer.edit();
             writer.setValue("Datum", kStart.addDays(25));
             writer.post();
         }},
        {"type changed there",
         [&] {
             ASSERT_TRUE(writer.locate({"Cislo"}, {QStringLiteral("N3")}));
             writer.edit();
             writer.setValue("Typ", 2);
             writer.setValue("Datum", kStart.addDays(50));
             writer.post();
         }},
        {"date emptied there",
         [&] {
             ASSERT_TRUE(writer.locate({"Cislo"}, {QStringLiteral("there")}));
             writer.edit();
             writer.setValue("Datum", QVariant());
             writer.post();
         }},
    };
    for (const auto& c : changes) {
        c.change();
        t.refresh();
        ExpectLikeIds(t, v, c.what);
    }
    EXPECT_TRUE(Table::Verify(DocDef(true), folder).ok);
}

TEST_F(KeyedView, RowsGoneSinceTheViewWasSetReadAsGoneUntilItIsReadAgain) {
    Table t(DocDef(true), folder);
    t.open({"idx", {2}, {2}});
    const int count = t.recordCount();
    Table writer(DocDef(true), folder);
    writer.open({"idx", {2}, {2}});
    writer.last();
    const qint64 gone = writer.bookmark();
    writer.remove();
    // Its key's ids were not read yet: the view keeps its length, the row reads empty.
    t.last();
    EXPECT_EQ(t.recordCount(), count);
    t.refresh();
    EXPECT_EQ(t.recordCount(), count - 1);
    EXPECT_FALSE(t.gotoBookmark(gone));
    ExpectLikeIds(t, {"idx", {2}, {2}}, "after the refresh");
}

TEST_F(KeyedView, ReadingOnInOrderAgreesWithJumpsWhenAnotherWriterChangedTheKeysAhead) {
    const View v{"idx", {2}, {2}};
    Table writer(DocDef(true), folder);
    writer.open();
    auto moveRow = [&](const char* cislo, const QVariant& datum) {
        ASSERT_TRUE(writer.locate({"Cislo"}, {QString::fromLatin1(cislo)}));
        writer.edit();
        writer.setValue("Datum", datum);
        writer.post();
    };
    // Each after both readers below read their first window; `edge` is the day of the key that
    // window ends with.
    const struct {
        const char* what;
        std::function<void(const QDate& edge)> change;
    } changes[] = {
        {"a row added to the key the first window ends with", [&](const QDate& edge) { Add(writer, 2, edge, "edge"); }},
        {"a row added to a key ahead", [&](const QDate&) { Add(writer, 2, kStart.addDays(70), "ahead"); }},
        {"a row moved between two keys ahead", [&](const QDate&) { moveRow("N299", kStart.addDays(80)); }},
        {"a row of a key ahead removed",
         [&](const QDate&) {
             ASSERT_TRUE(writer.locate({"Cislo"}, {QStringLiteral("N298")}));
             writer.remove();
         }},
        {"a row ahead moved to the empty key", [&](const QDate&) { moveRow("N296", QVariant()); }},
        {"a row moved from the empty key to one ahead", [&](const QDate&) { moveRow("N7", kStart.addDays(85)); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        Table inOrder(DocDef(true), folder), jumps(DocDef(true), folder);
        inOrder.open(v);
        jumps.open(v);
        const int count = inOrder.recordCount();
        for (Table* t : {&inOrder, &jumps}) {
            t->first();
            t->asString("Cislo");
        }
        jumps.moveTo(63);   // in the first window: nothing more is read
        const QDate edge = jumps.asDate("Datum");
        c.change(edge);
        // On in order from the window read before the change, against every row read by id.
        const QStringList read = RowsInOrder(inOrder);
        EXPECT_EQ(RowsBackward(jumps), read);
        EXPECT_EQ(read.size(), count);   // the view keeps its length until it is read again
        // Every row read is found again by its id, where its key is now (a row moved to a key
        // ahead shows at both places until the view is read again).
        for (int p = 0; p < read.size(); ++p) {
            const qint64 id = read[p].section(':', 0, 0).toLongLong();
            if (id == 0) continue;   // a row gone since the view was set
            ASSERT_TRUE(inOrder.gotoBookmark(id)) << p;
            EXPECT_EQ(read[inOrder.recNo()], read[p]);
        }
        inOrder.refresh();
        ExpectLikeIds(inOrder, v, "read again");
    }
}

// 5,000 rows: longer than the largest window read in order (4,096 rows).
TEST_F(KeyedView, AKeyLongerThanAWindowReadsAlikeInOrderAndByJumps) {
    Table t(DocDef(true), folder);
    t.open();
    const char* many =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
        "INSERT INTO Doc(Typ,Datum,Cislo) SELECT 2,'2024-02-15','B'||i FROM n;"
        "COMMIT;";
    ASSERT_EQ(sqlite3_exec(t.connection(), many, nullptr, nullptr, nullptr), SQLITE_OK);
    const QDate day = kStart.addDays(45);
    const struct {
        const char* what;
        View view;
    } cases[] = {
        {"the type", {"idx", {2}, {2}}},
        {"the long key alone", {"idx", {2, day}, {2, day}}},
        {"days around it", {"idx", {2, day.addDays(-5)}, {2, day.addDays(5)}}},
    };
    for (const auto& c : cases) {
        t.setView(c.view);
        ExpectLikeIds(t, c.view, c.what);
    }
    EXPECT_TRUE(Table::Verify(DocDef(true), folder).ok);
}

TEST_F(KeyedView, AFileWithoutCountsGetsThemAndWrongCountsAreFoundAndRepaired) {
    // Made before the index was counted: rows and no counts.
    const QString folder2 = folder + QStringLiteral("/old");
    ASSERT_TRUE(QDir().mkpath(folder2));
    {
        Table old(DocDef(false), folder2);
        old.create(Meta());
        old.open();
        for (int i = 0; i < 40; ++i) Add(old, 2 + i % 2, kStart.addDays(i % 7), QStringLiteral("O%1").arg(i));
    }
    {
        Table t(DocDef(true), folder2);
        t.open({"idx", {3}, {3}});
        EXPECT_EQ(t.recordCount(), 20);
        EXPECT_EQ(t.idsRead(), 0);   // read from the counts made at the open
    }
    EXPECT_TRUE(Table::Verify(DocDef(true), folder2).ok);
    // Counts changed behind the triggers' back: the check finds it, the repair counts again.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder2 + "/Doc.dat").toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE \"_count.idx\" SET n=n+5 WHERE rowid=1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const VerifyResult check = Table::Verify(DocDef(true), folder2);
    EXPECT_FALSE(check.ok);
    RepairReport report;
    ASSERT_TRUE(Table::Repair(DocDef(true), folder2, nullptr, &report));
    EXPECT_TRUE(report.nothingLost());
    EXPECT_TRUE(Table::Verify(DocDef(true), folder2).ok);
    Table t(DocDef(true), folder2);
    t.open({"idx", {2}, {2}});
    EXPECT_EQ(t.recordCount(), 20);
}

}  // namespace
