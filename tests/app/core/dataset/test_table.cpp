// The dataset layer against real table files in a temp folder.
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <QSet>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/dataset/kill_points.h"
#include "tests/app/core/dataset/sqlite_watch.h"
#include "tests/support/temp_dir.h"

using namespace morvane::dataset;
using testsupport::ChildProcess;
using testsupport::OpenFiles;
using testsupport::SqliteLog;
using testsupport::TempDir;

namespace {

TableDef PeopleDef() {
    TableDef d;
    d.name = "Osoba";
    d.fields = {{"PC", FieldType::AutoInc, 0},   {"Meno", FieldType::String, 10}, {"Vek", FieldType::Smallint, 0},
                {"Datum", FieldType::Date, 0},   {"Suma", FieldType::Currency, 0}, {"Aktivny", FieldType::Boolean, 0},
                {"Pozn", FieldType::Memo, 0},    {"Foto", FieldType::Blob, 0},     {"Kedy", FieldType::DateTime, 0},
                {"Velke", FieldType::Largeint, 0}};
    d.indexes = {{"idxMeno", {"Meno"}, true, true}, {"idxVekDat", {"Vek", "Datum"}, false, false}, {"idxPC", {"PC"}, false, false}};
    d.currentIndex = "idxMeno";
    d.calcFields = {{"xPopis", FieldType::String, 20}};
    return d;
}

TableMeta Meta(const QString& description = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")) {
    TableMeta m;
    m.description = description;
    m.locale = 1051;
    return m;
}

struct Person {
    const char* meno;
    int vek;
    QDate datum;
};

void AddPeople(Table& t, std::initializer_list<Person> people) {
    for (const auto& p : people) {
        t.insert();
        t.setValue("Meno", QString::fromUtf8(p.meno));
        t.setValue("Vek", p.vek);
        if (p.datum.isValid()) t.setValue("Datum", p.datum);
        t.post();
    }
}

QStringList Names(Table& t) {
    QStringList out;
    for (t.first(); !t.eof(); t.next()) out << t.asString("Meno");
    return out;
}

class TableTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
    // For a test that writes many rows or files, each synced: its tables go to a memory file
    // system when the machine has one (what it shows does not hang on the disk's flushes).
    std::unique_ptr<TempDir> memory;
    void inMemory() {
        memory = std::make_unique<TempDir>(TempDir::Medium::Memory);
        folder = QString::fromStdString(memory->path().string());
    }
    std::unique_ptr<Table> make() { return std::make_unique<Table>(PeopleDef(), folder); }
    std::unique_ptr<Table> created() {
        auto t = make();
        t->create(Meta());
        t->open();
        return t;
    }
};

// Raw access to a table file, to damage it the way a disk or a crash would.
int RootPage(const QString& path, const QString& objectName) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name=?", -1, &st, nullptr);
    const QByteArray n = objectName.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), -1, SQLITE_TRANSIENT);
    const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

void SmashPage(const QString& path, int page) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(page - 1) * 4096));
    f.write(QByteArray(64, '\xA5'));
}

// The page holding a text that only one row has.
int PageWith(const QString& path, const QByteArray& marker) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray all = f.readAll();
    const qsizetype at = all.indexOf(marker);
    return at < 0 ? 0 : static_cast<int>(at / 4096) + 1;
}

// Adds rows to a table file under a collation that sorts backwards, as a program with other
// sorting rules would: the rows are sound, but the case-insensitive index is out of order.
void AddRowsInReverseCollation(const QString& path, const QStringList& names) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_create_collation(db, kCollationName, SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
        const int c = memcmp(a, b, static_cast<size_t>(std::min(la, lb)));
        return c != 0 ? -c : lb - la;
    });
    for (const QString& n : names) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Osoba(Meno) VALUES(?)", -1, &st, nullptr);
        const QByteArray b = n.toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

}  // namespace

TEST_F(TableTest, FieldsKeepTheirTypesAndSizes) {
    auto t = created();
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 120));
    t->insert();
    t->setValue("Meno", QStringLiteral("Ďurčanský Ľubomír"));
    t->setValue("Vek", 42);
    t->setValue("Datum", QDate(2012, 12, 31));
    t->setValue("Suma", Q_INT64_C(1234567));            // 123.4567 in ten-thousandths
    t->setValue("Aktivny", true);
    t->setValue("Pozn", QString(5000, QChar(u'ž')));
    t->setValue("Foto", QByteArray("\x00\x01\xff", 3));
    t->setValue("Kedy", when);
    t->setValue("Velke", Q_INT64_C(9000000000));
    t->post();

    auto again = make();  // what another reader sees on disk
    again->open();
    EXPECT_EQ(again->asString("Meno"), QStringLiteral("Ďurčanský "));  // cut to 10 characters
    EXPECT_EQ(again->asInt("Vek"), 42);
    EXPECT_EQ(again->asDate("Datum"), QDate(2012, 12, 31));
    EXPECT_EQ(again->asInt("Suma"), 1234567);
    EXPECT_TRUE(again->asBool("Aktivny"));
    EXPECT_EQ(again->asString("Pozn").size(), 5000);
    EXPECT_EQ(again->value("Foto").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(again->value("Kedy").toDateTime(), when);
    EXPECT_EQ(again->asInt("Velke"), Q_INT64_C(9000000000));
    EXPECT_EQ(again->asInt("PC"), 1);
}

TEST_F(TableTest, ValuesOutsideTheirFieldAreRefused) {
    auto t = created();
    EXPECT_THROW(t->setValue("Meno", "x"), DbError);  // no edit started
    t->insert();
    struct Case {
        const char* field;
        QVariant value;
    };
    const Case bad[] = {{"Vek", 40000}, {"Vek", -40000}, {"PC", Q_INT64_C(5000000000)}, {"Datum", QDate()},
                        {"Vek", QStringLiteral("abc")}, {"Neznamy", 1}};
    for (const auto& c : bad) {
        try {
            t->setValue(c.field, c.value);
            ADD_FAILURE() << c.field << " accepted " << c.value.toString().toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Value) << c.field;
        }
    }
    t->cancel();
    EXPECT_TRUE(t->isEmpty());
}

TEST_F(TableTest, OpeningNeverCreatesAMissingTable) {
    auto t = make();
    try {
        t->open();
        FAIL() << "opened a missing table";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Missing);
    }
    EXPECT_FALSE(t->exists());
    t->create(Meta());
    EXPECT_THROW(t->create(Meta()), DbError);
}

TEST(Collation, SlovakLettersSortInTheirPlace) {
    ASSERT_TRUE(SlovakRulesAvailable()) << "ICU lacks the Slovak rules here: " << CollationIdentity().toStdString();
    const QStringList ordered = {"cesta", "čaj", "Čas", "ďateľ", "dom", "hora", "chata", "Chrbát", "ihla",
                                 "ľad", "lano", "ortuť", "ovca", "ôsmy", "sova", "šatka", "zima", "žaba"};
    for (int i = 0; i + 1 < ordered.size(); ++i)
        EXPECT_LT(CompareSlovak(ordered[i], ordered[i + 1]), 0) << ordered[i].toStdString() << " / " << ordered[i + 1].toStdString();
    EXPECT_EQ(CompareSlovak("ČAJ", "čaj"), 0);  // case is ignored
}

TEST_F(TableTest, CaseInsensitiveIndexOrdersLocatesAndFindsNearestInSlovak) {
    auto t = created();
    AddPeople(*t, {{"žaba", 1, {}}, {"chata", 2, {}}, {"Čas", 3, {}}, {"hora", 4, {}}, {"cesta", 5, {}},
                   {"ôsmy", 6, {}}, {"ovca", 7, {}}, {"ľad", 8, {}}, {"lano", 9, {}}, {"šatka", 10, {}},
                   {"sova", 11, {}}, {"ďateľ", 12, {}}, {"dom", 13, {}}, {"ihla", 14, {}}, {"Zima", 15, {}}});
    EXPECT_EQ(Names(*t), QStringList({"cesta", "Čas", "ďateľ", "dom", "hora", "chata", "ihla", "ľad", "lano",
                                      "ovca", "ôsmy", "sova", "šatka", "Zima", "žaba"}));

    struct Near {
        const char* key;
        const char* found;
    };
    const Near nearest[] = {{"ch", "chata"}, {"CI", "Čas"}, {"i", "ihla"}, {"č", "Čas"}, {"H", "hora"},
                            {"ov", "ovca"},  {"ô", "ôsmy"},  {"s", "sova"}, {"š", "šatka"}, {"zz", "žaba"}, {"ž", "žaba"}};
    for (const auto& n : nearest) {
        t->findNearest({QString::fromUtf8(n.key)});
        EXPECT_EQ(t->asString("Meno"), QString::fromUtf8(n.found)) << n.key;
    }
    t->findNearest({QStringLiteral("žžž")});
    EXPECT_EQ(t->asString("Meno"), QStringLiteral("žaba"));  // past every key: the last row

    EXPECT_TRUE(t->locate({"Meno"}, {QStringLiteral("ČAS")}, true));
    EXPECT_EQ(t->asInt("Vek"), 3);
    EXPECT_FALSE(t->locate({"Meno"}, {QStringLiteral("ČAS")}, false));
    EXPECT_TRUE(t->locate({"Meno"}, {QStringLiteral("CH")}, true, true));
    EXPECT_EQ(t->asString("Meno"), QStringLiteral("chata"));  // "ch" is its own letter, not c + h
    EXPECT_TRUE(t->locate({"Meno"}, {QStringLiteral("c")}, true, true));
    EXPECT_EQ(t->asString("Meno"), QStringLiteral("cesta"));
    EXPECT_TRUE(t->locate({"Meno", "Vek"}, {QStringLiteral("lano"), 9}));
    EXPECT_FALSE(t->locate({"Meno", "Vek"}, {QStringLiteral("lano"), 8}));
    EXPECT_EQ(t->asString("Meno"), QStringLiteral("lano"));  // a failed locate stays put
}

TEST_F(TableTest, IndexesBuiltUnderOtherSortRulesAreRebuilt) {
    auto t = created();
    AddPeople(*t, {{"chata", 1, {}}, {"hora", 2, {}}, {"cesta", 3, {}}});
    t->close();
    {
        // As if the file came from a system whose ICU lacked the Slovak rules: its index holds
        // the plain order (chata before hora).
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(t->filePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_create_collation(db, "SK_CI", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
            const int r = memcmp(a, b, static_cast<size_t>(std::min(la, lb)));
            return r != 0 ? r : la - lb;
        });
        ASSERT_EQ(sqlite3_exec(db, "REINDEX SK_CI; UPDATE _meta SET value='fallback-C' WHERE key='collation'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    t->open();
    EXPECT_EQ(Names(*t), QStringList({"cesta", "hora", "chata"}));
    EXPECT_TRUE(Table::Verify(PeopleDef(), folder).ok);
}

TEST_F(TableTest, ValuesAreBoundNeverSpliced) {
    auto t = created();
    const QString tricky = QStringLiteral("a' OR '1'='1");
    AddPeople(*t, {{"a' OR '1", 1, {}}, {"b", 2, {}}});
    EXPECT_FALSE(t->locate({"Meno"}, {tricky}));
    EXPECT_TRUE(t->locate({"Meno"}, {QStringLiteral("a' OR '1")}));
    t->setRange({QStringLiteral("\" OR 1=1 --")}, {QStringLiteral("\" OR 1=1 --")});
    EXPECT_TRUE(t->isEmpty());
}

TEST_F(TableTest, CompoundIndexRangesAndNavigation) {
    auto t = created();
    const QDate d0(2025, 1, 1);
    AddPeople(*t, {{"a", 30, d0.addDays(10)}, {"b", 30, d0.addDays(2)}, {"c", 31, d0}, {"d", 29, d0.addDays(5)},
                   {"e", 30, d0.addDays(40)}, {"f", 30, d0.addDays(2)}});
    t->setIndex("idxVekDat");
    EXPECT_EQ(Names(*t), QStringList({"d", "b", "f", "a", "e", "c"}));  // ties follow insertion (row) order

    t->setRange({30, d0}, {30, d0.addDays(30)});
    EXPECT_EQ(Names(*t), QStringList({"b", "f", "a"}));
    EXPECT_EQ(t->recordCount(), 3);

    t->setRange({30}, {31});  // a key prefix
    EXPECT_EQ(Names(*t), QStringList({"b", "f", "a", "e", "c"}));
    t->setRange({29, d0.addDays(6)}, {30, d0.addDays(10)});  // a range across the first field
    EXPECT_EQ(Names(*t), QStringList({"b", "f", "a"}));
    t->setRange({40}, {50});
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->bookmark(), 0);
    EXPECT_THROW(t->setRange({30, d0, 1}, {30}), DbError);  // more values than the index has

    t->cancelRange();
    t->first();
    EXPECT_TRUE(t->bof());
    t->prior();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->asString("Meno"), "d");
    t->last();
    EXPECT_EQ(t->asString("Meno"), "c");
    t->next();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->asString("Meno"), "c");
    t->prior();
    EXPECT_EQ(t->asString("Meno"), "e");
    t->moveTo(1);
    EXPECT_EQ(t->asString("Meno"), "b");
    EXPECT_EQ(t->recNo(), 1);

    t->setIndex("idxPC");  // the AutoInc order
    EXPECT_EQ(Names(*t), QStringList({"a", "b", "c", "d", "e", "f"}));
    t->setIndex("");
    EXPECT_EQ(Names(*t), QStringList({"a", "b", "c", "d", "e", "f"}));
    EXPECT_THROW(t->setIndex("idxNic"), DbError);
}

TEST_F(TableTest, BigViewReadsAlikeForwardBackwardAndByJumps) {
    auto t = created();
    t->setIndex("idxPC");
    for (int i = 1; i <= 300; ++i) AddPeople(*t, {{"x", i, {}}});
    t->close();
    t->open();  // a whole table: rows are read in blocks as the cursor visits them
    t->setIndex("idxPC");
    QList<qint64> forward, backward;
    for (t->first(); !t->eof(); t->next()) forward << t->asInt("Vek");
    for (t->last(); !t->bof(); t->prior()) backward << t->asInt("Vek");
    ASSERT_EQ(forward.size(), 300);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    for (int pos : {250, 3, 299, 64, 63, 128, 0}) {
        t->moveTo(pos);
        EXPECT_EQ(t->asInt("Vek"), pos + 1) << pos;
    }

    // A row deleted by someone else after this view was read: it reads empty, nothing breaks,
    // and a refresh drops it.
    auto other = make();
    other->open();
    other->setIndex("idxPC");
    other->moveTo(200);
    other->remove();
    t->moveTo(150);
    EXPECT_EQ(t->asInt("Vek"), 151);
    t->moveTo(200);
    EXPECT_TRUE(t->isNull("Vek"));
    EXPECT_THROW(t->edit(), DbError);
    EXPECT_EQ(t->recordCount(), 299);  // the failed edit re-read the view
    t->moveTo(200);
    EXPECT_EQ(t->asInt("Vek"), 202);
}

// A reader walking on through a view reads it along the view's index, from the last row's key
// on; what it reads must be what reading each row by its id gives, in every kind of view (runs
// of keys equal but for case, empty keys, an equal leading field, ranges ending inside a key,
// row order), and also when another writer changes the file under the ids the view holds.
TEST_F(TableTest, WalkingOnThroughAViewReadsWhatReadingEachRowByIdReads) {
    inMemory();
    {
        auto t = created();
        for (int i = 1; i <= 700; ++i) {
            t->insert();
            if (i % 50 != 0) t->setValue("Meno", QString(i % 3 ? "meno%1" : "MENO%1").arg(i % 7));
            t->setValue("Vek", i % 4);
            if (i % 9 != 0) t->setValue("Datum", QDate(2026, 1, 1).addDays(i % 40));
            t->post();
        }
    }
    auto row = [](Table& t) {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(t.asInt("PC"))
            .arg(t.isNull("Meno") ? QStringLiteral("-") : t.asString("Meno"))
            .arg(t.isNull("Vek") ? QStringLiteral("-") : QString::number(t.asInt("Vek")))
            .arg(t.isNull("Datum") ? QStringLiteral("-") : t.asString("Datum"));
    };
    // By id: each row on its own, from the last to the first, so no window follows another.
    auto jumped = [&](Table& t, int from, int to) {
        QStringList out;
        for (int p = to - 1; p >= from; --p) {
            t.moveTo(p);
            out.prepend(row(t));
        }
        return out;
    };
    struct Case {
        const char* index;
        QVariantList low, high;
    };
    const Case views[] = {
        {"idxMeno", {}, {}},
        {"idxVekDat", {}, {}},
        {"idxVekDat", {2}, {2}},
        {"idxVekDat", {1, QDate(2026, 1, 5)}, {3, QDate(2026, 1, 20)}},
        {"idxPC", {100}, {650}},
        {"", {}, {}},
    };
    int change = 0;
    for (const Case& c : views) {
        const View view{c.index, c.low, c.high};
        auto walker = make(), reader = make();
        walker->open(view);
        reader->open(view);
        const int count = walker->recordCount();
        ASSERT_GT(count, 150) << c.index;  // more than one window
        QStringList walked;
        for (walker->first(); !walker->eof(); walker->next()) walked << row(*walker);
        EXPECT_EQ(walked.join('\n'), jumped(*reader, 0, count).join('\n')) << c.index;

        // After the first window of a second walk, another writer deletes a row ahead, moves one
        // ahead to another key, changes one behind and adds one: the walk goes on over the held
        // ids from the key it had reached (a window keeps the values it read).
        walked.clear();
        walker->first();
        walked << row(*walker);
        QStringList expected = jumped(*reader, 0, 64);
        {
            auto other = make();
            other->open(view);
            other->moveTo(130);
            other->remove();
            other->moveTo(100);
            other->edit();
            other->setValue("Meno", QStringLiteral("zmena%1").arg(++change));
            other->setValue("Vek", 3);
            other->setValue("Datum", QDate(2026, 1, 25));
            other->post();
            other->moveTo(20);
            other->edit();
            other->setValue("Vek", 0);
            other->post();
            AddPeople(*other, {{"meno1", 2, QDate(2026, 1, 10)}});
        }
        for (walker->next(); !walker->eof(); walker->next()) walked << row(*walker);
        ASSERT_EQ(walked.size(), count) << c.index;
        EXPECT_EQ(walked.mid(0, 64).join('\n'), expected.join('\n')) << c.index;
        EXPECT_EQ(walked.mid(64).join('\n'), jumped(*reader, 64, count).join('\n')) << c.index;
        EXPECT_EQ(walker->recordCount(), count) << c.index;
    }
}

TEST_F(TableTest, EditInsertPostCancelDelete) {
    auto t = created();
    AddPeople(*t, {{"Adam", 1, {}}, {"Beata", 2, {}}, {"Cyril", 3, {}}});
    ASSERT_TRUE(t->locate({"Meno"}, {QStringLiteral("Beata")}));
    t->edit();
    EXPECT_EQ(t->state(), DataState::Edit);
    t->setValue("Vek", 20);
    EXPECT_EQ(t->asInt("Vek"), 20);  // the buffer while editing
    EXPECT_THROW(t->next(), DbError);
    t->cancel();
    EXPECT_EQ(t->asInt("Vek"), 2);

    t->edit();
    t->setValue("Meno", QStringLiteral("Zuzana"));
    t->post();
    EXPECT_EQ(t->asString("Meno"), "Zuzana");  // stays on the row, now in its new place
    EXPECT_EQ(t->recNo(), 2);

    t->insert();
    t->setValue("Meno", QStringLiteral("Bohuš"));
    t->cancel();
    EXPECT_EQ(t->recordCount(), 3);

    ASSERT_TRUE(t->locate({"Meno"}, {QStringLiteral("Cyril")}));
    t->remove();
    EXPECT_EQ(t->asString("Meno"), "Zuzana");  // the next row
    auto again = make();
    again->open();
    EXPECT_EQ(Names(*again), QStringList({"Adam", "Zuzana"}));
}

TEST_F(TableTest, AutoIncNumbersAreNeverReusedAndCanBeReserved) {
    auto t = created();
    EXPECT_EQ(t->lastAutoInc(), 0);
    AddPeople(*t, {{"a", 1, {}}, {"b", 2, {}}, {"c", 3, {}}});
    t->last();
    t->remove();  // "c", PC 3
    EXPECT_EQ(t->lastAutoInc(), 3);
    AddPeople(*t, {{"d", 4, {}}});
    EXPECT_EQ(t->asInt("PC"), 4);

    const qint64 reserved = t->reserveAutoInc();
    EXPECT_EQ(reserved, 5);
    AddPeople(*t, {{"e", 5, {}}});
    EXPECT_EQ(t->asInt("PC"), 6);  // the reserved number is not handed out again
    t->insert();
    t->setValue("PC", reserved);
    t->setValue("Meno", QStringLiteral("r"));
    t->post();
    EXPECT_EQ(t->asInt("PC"), 5);
    EXPECT_EQ(t->lastAutoInc(), 6);
}

TEST_F(TableTest, ReservationsOfTwoProcessesNeverMeet) {
    created();
    auto reserveMany = [&](ChildProcess& c) {
        Table t(PeopleDef(), folder);
        t.open();
        c.receive();
        for (int i = 0; i < 40; ++i) {
            const qint64 n = t.reserveAutoInc();
            if (!c.send(static_cast<char>(n & 0x7f)) || !c.send(static_cast<char>((n >> 7) & 0x7f))) return 1;
        }
        return 0;
    };
    ChildProcess a(reserveMany), b(reserveMany);
    ASSERT_TRUE(a.started() && b.started());
    a.send('g');
    b.send('g');
    QSet<int> seen;
    for (ChildProcess* c : {&a, &b})
        for (int i = 0; i < 40; ++i) {
            const int lo = static_cast<unsigned char>(c->receive());
            const int hi = static_cast<unsigned char>(c->receive());
            seen.insert(lo | (hi << 7));
        }
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(seen.size(), 80);
    EXPECT_FALSE(seen.contains(0));
}

TEST_F(TableTest, RowLocksKeepASecondEditorOut) {
    auto first = created();
    AddPeople(*first, {{"Anna", 1, {}}, {"Boris", 2, {}}});
    auto second = make();
    second->open();

    ASSERT_TRUE(first->locate({"Meno"}, {QStringLiteral("Anna")}));
    first->edit();
    ASSERT_TRUE(second->locate({"Meno"}, {QStringLiteral("Anna")}));
    for (auto op : {&Table::edit, &Table::remove}) {
        try {
            (second.get()->*op)();
            ADD_FAILURE() << "a row held by another editor was changed";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::RowLocked);
        }
    }
    EXPECT_EQ(second->state(), DataState::Browse);
    second->next();
    second->edit();  // another row is free
    second->cancel();

    first->setValue("Vek", 10);
    first->post();  // posting frees the row
    second->refresh();
    ASSERT_TRUE(second->locate({"Meno"}, {QStringLiteral("Anna")}));
    second->edit();
    EXPECT_EQ(second->asInt("Vek"), 10);  // an edit starts from what is on disk
    second->cancel();
}

TEST_F(TableTest, ExclusiveOpenNeedsTheTableToItself) {
    auto a = created();
    auto b = make();
    try {
        b->open(true);
        FAIL() << "exclusive open while another user has the table";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::InUse);
    }
    a->close();
    b->open(true);
    EXPECT_TRUE(b->isExclusive());
    try {
        a->open();
        FAIL() << "open while the table is held exclusively";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::InUse);
    }
    b->close();
    a->open();
}

// What interrupted transactions leave beside a table file goes at its next exclusive open, and
// only what nobody can need: a list of journals stays while a journal it names could still be
// played back, and nothing of another table or behind a link is touched.
TEST_F(TableTest, ExclusiveOpenRemovesOnlyStaleJournals) {
    {
        auto t = created();
        t->insert();
        t->setValue("Meno", "Eva");
        t->post();
    }
    const QDir d(folder);
    const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto names = [&](std::initializer_list<const char*> journals) {
        QByteArray list;
        for (const char* j : journals) list += d.filePath(j).toUtf8() + '\0';
        return list;
    };
    put("Inny.dat-journal", magic + QByteArray(504, '\x01'));     // another table's, may be played back
    put("Treti.dat-journal", QByteArray(512, '\0'));               // another table's, header never written
    put("elsewhere", "not ours");
    ASSERT_TRUE(QFile::link(d.filePath("elsewhere"), d.filePath("Osoba.dat-mjLINK")));
    struct Case { const char* name; QByteArray bytes; bool stays; };
    const Case cases[] = {
        {"Osoba.dat-journal", QByteArray(512, '\0'), false},
        {"Osoba.dat-mj00000001", names({"Osoba.dat-journal", "Zmizla.dat-journal"}), false},
        {"Osoba.dat-mj00000002", names({"Osoba.dat-journal", "Treti.dat-journal"}), false},
        {"Osoba.dat-mj00000003", names({"Osoba.dat-journal", "Inny.dat-journal"}), true},
        {"Osoba.dat-mj00000004", QByteArray(), false},
    };
    for (const Case& c : cases) put(c.name, c.bytes);

    auto t = make();
    t->open();   // shared with others: nothing may go
    for (const Case& c : cases) EXPECT_TRUE(d.exists(c.name)) << c.name;
    t->close();
    t->open(true);
    for (const Case& c : cases) EXPECT_EQ(d.exists(c.name), c.stays) << c.name;
    for (const char* other : {"Inny.dat-journal", "Treti.dat-journal", "Osoba.dat-mjLINK", "elsewhere"}) EXPECT_TRUE(d.exists(other)) << other;
    EXPECT_EQ(Names(*t), QStringList{"Eva"});
}

TEST_F(TableTest, LocksOfAnotherProcessHoldAndVanishWithIt) {
    auto t = created();
    AddPeople(*t, {{"Anna", 1, {}}});
    t->close();
    ChildProcess child([&](ChildProcess& c) {
        Table own(PeopleDef(), folder);
        own.open();
        own.first();
        own.edit();
        c.send('e');
        c.receive(60000);  // held until killed
        return 0;
    });
    ASSERT_EQ(child.receive(), 'e');
    t->open();
    t->first();
    EXPECT_THROW(t->edit(), DbError);
    EXPECT_THROW(t->remove(), DbError);
    auto excl = make();
    EXPECT_THROW(excl->open(true), DbError);

    child.kill();  // a crashed instance leaves no lock behind
    t->edit();
    t->cancel();
    t->close();
    excl->open(true);
}

TEST_F(TableTest, CalculatedFieldsFollowEveryRead) {
    auto t = created();
    int runs = 0;
    t->setCalcHandler([&](Table& row) {
        ++runs;
        row.setCalc("xPopis", row.asString("Meno") + "/" + QString::number(row.asInt("Vek")));
    });
    AddPeople(*t, {{"Adam", 1, {}}, {"Beata", 2, {}}});
    t->first();
    EXPECT_EQ(t->asString("xPopis"), "Adam/1");
    EXPECT_EQ(t->asString("xPopis"), "Adam/1");
    t->next();
    EXPECT_EQ(t->asString("xPopis"), "Beata/2");
    t->edit();
    t->setValue("Vek", 7);
    EXPECT_EQ(t->asString("xPopis"), "Beata/7");  // follows the edit buffer
    t->cancel();
    EXPECT_EQ(t->asString("xPopis"), "Beata/2");
    EXPECT_EQ(runs, 4);
}

TEST_F(TableTest, CalculatedFieldsAreComputedAGroupAtATimeAsAsked) {
    TableDef def = PeopleDef();
    def.name = "Skupiny";
    def.calcFields = {{"xMeno", FieldType::String, 20}, {"xVek", FieldType::String, 20}, {"xNic", FieldType::String, 20}};
    Table t(def, folder);
    t.create(Meta());
    t.open();
    QStringList asked;
    t.setCalcHandler([&](Table& row) {
        asked << row.askedCalc();
        if (row.askedCalc() == "xMeno") row.setCalc("xMeno", row.asString("Meno").toUpper());
        if (row.askedCalc() == "xVek") row.setCalc("xVek", QString::number(row.asInt("Vek") * 2));
        // xNic is never set: it reads as null and is not asked for again on the same row.
    });
    AddPeople(t, {{"Adam", 1, {}}, {"Beata", 2, {}}});
    asked.clear();
    t.first();
    EXPECT_EQ(t.asString("xMeno"), "ADAM");
    EXPECT_EQ(t.asString("xMeno"), "ADAM");
    EXPECT_EQ(t.asString("xVek"), "2");
    EXPECT_TRUE(t.value("xNic").isNull());
    EXPECT_TRUE(t.value("xNic").isNull());
    EXPECT_EQ(asked, QStringList({"xMeno", "xVek", "xNic"}));
    EXPECT_TRUE(t.askedCalc().isEmpty());  // only inside the handler
    asked.clear();
    t.next();  // a new row asks again, only for what is read
    EXPECT_EQ(t.asString("xVek"), "4");
    EXPECT_EQ(asked, QStringList({"xVek"}));
    t.edit();
    t.setValue("Meno", "Bea");
    EXPECT_EQ(t.asString("xMeno"), "BEA");  // follows the edit buffer
    t.cancel();
    EXPECT_EQ(t.asString("xMeno"), "BEATA");
}

TEST_F(TableTest, DetailFollowsItsMaster) {
    TableDef itemDef;
    itemDef.name = "Polozka";
    itemDef.fields = {{"PCOsoba", FieldType::Integer, 0}, {"PC", FieldType::AutoInc, 0}, {"Text", FieldType::String, 20}};
    itemDef.indexes = {{"idxOsoba", {"PCOsoba"}, false, false}};
    itemDef.currentIndex = "idxOsoba";
    Table items(itemDef, folder);
    items.create(Meta());
    items.open();
    auto people = created();
    AddPeople(*people, {{"Adam", 1, {}}, {"Beata", 2, {}}, {"Cyril", 3, {}}});
    for (auto [owner, text] : {std::pair{1, "a1"}, {2, "b1"}, {1, "a2"}, {2, "b2"}, {2, "b3"}}) {
        items.insert();
        items.setValue("PCOsoba", owner);
        items.setValue("Text", text);
        items.post();
    }
    items.setMaster(people.get(), {"PC"}, {"PCOsoba"});
    auto texts = [&] {
        QStringList out;
        for (items.first(); !items.eof(); items.next()) out << items.asString("Text");
        return out;
    };
    people->first();
    EXPECT_EQ(texts(), QStringList({"a1", "a2"}));
    people->next();
    EXPECT_EQ(texts(), QStringList({"b1", "b2", "b3"}));
    people->next();
    EXPECT_TRUE(items.isEmpty());
    people->insert();  // a new master row with its number already given
    people->setValue("PC", people->reserveAutoInc());
    items.insert();
    items.setValue("PCOsoba", people->value("PC"));
    items.setValue("Text", "n1");
    items.post();
    EXPECT_EQ(texts(), QStringList({"n1"}));
    people->cancel();
    people->setRange({QStringLiteral("x")}, {QStringLiteral("y")});
    EXPECT_TRUE(items.isEmpty());  // no master row: no details
    items.setMaster(nullptr, {}, {});
    EXPECT_EQ(items.recordCount(), 6);
}

TEST_F(TableTest, DamagedIndexIsFoundAndRebuilt) {
    auto t = created();
    AddPeople(*t, {{"Adam", 1, {}}, {"Beata", 2, {}}, {"Cyril", 3, {}}});
    t->close();
    SmashPage(t->filePath(), RootPage(t->filePath(), "Osoba.idxMeno"));

    try {
        t->open();
        FAIL() << "a damaged index went unnoticed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Damaged);
    }
    EXPECT_FALSE(Table::Verify(PeopleDef(), folder).ok);
    {
        // Never under someone who still has the table open (as any open holds its lock file).
        const int fd = ::open((folder + "/Osoba.lck").toUtf8().constData(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
        QString detail;
        EXPECT_FALSE(Table::Repair(PeopleDef(), folder, &detail));
        EXPECT_EQ(detail, "in use");
        ::close(fd);
    }
    EXPECT_TRUE(Table::Repair(PeopleDef(), folder));
    EXPECT_TRUE(Table::Verify(PeopleDef(), folder).ok);
    t->open();
    EXPECT_EQ(Names(*t), QStringList({"Adam", "Beata", "Cyril"}));
    EXPECT_EQ(t->meta().description, Meta().description);
}

TEST_F(TableTest, RepairKeepsEveryReadableRowAndItsNumbers) {
    auto t = created();
    for (int i = 1; i <= 30; ++i) {
        t->insert();
        t->setValue("Meno", QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
        t->setValue("Pozn", QStringLiteral("MARK-%1-").arg(i, 2, 10, QLatin1Char('0')) + QString(3000, QLatin1Char('x')));
        t->post();
    }
    t->close();
    const int page = PageWith(t->filePath(), "MARK-17-");
    ASSERT_GT(page, 1);
    SmashPage(t->filePath(), page);
    EXPECT_FALSE(Table::Verify(PeopleDef(), folder).ok);

    QString detail;
    ASSERT_TRUE(Table::Repair(PeopleDef(), folder, &detail)) << detail.toStdString();
    EXPECT_TRUE(Table::Verify(PeopleDef(), folder).ok);
    EXPECT_TRUE(QFile::exists(t->filePath() + ".damaged"));
    t->open();
    EXPECT_GE(t->recordCount(), 27);
    EXPECT_LT(t->recordCount(), 30);
    EXPECT_FALSE(t->locate({"Meno"}, {QStringLiteral("r17")}));
    ASSERT_TRUE(t->locate({"Meno"}, {QStringLiteral("r30")}));
    EXPECT_EQ(t->asInt("PC"), 30);  // rows keep their numbers
    EXPECT_EQ(t->lastAutoInc(), 30);
    EXPECT_EQ(t->meta().description, Meta().description);
}

// A repair replaces the damaged file with the repaired one. Stopped at any write on the way
// (a crash, a kill), it leaves a table under its own name that opens, or that the next start's
// repair mends: never a company without its table file.
TEST_F(TableTest, RepairCutShortAtAnyWriteLeavesTheTableToOpenOrRepairAgain) {
    inMemory();
    auto t = created();
    for (int i = 1; i <= 30; ++i) {
        t->insert();
        t->setValue("Meno", QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
        t->setValue("Pozn", QStringLiteral("MARK-%1-").arg(i, 2, 10, QLatin1Char('0')) + QString(3000, QLatin1Char('x')));
        t->post();
    }
    t->close();
    SmashPage(t->filePath(), PageWith(t->filePath(), "MARK-17-"));
    QFile damagedFile(t->filePath());
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();

    int repairedAtOnce = 0, repairedNextTime = 0;
    const auto run = testsupport::RunKillPoints(
        [&] {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            QFile f(folder + "/Osoba.dat");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        },
        [&] {
            if (!Table::Repair(PeopleDef(), folder)) throw std::runtime_error("repair failed");
        },
        [&](int point) {
            ASSERT_TRUE(QFile::exists(folder + "/Osoba.dat")) << "write " << point;
            if (Table::Verify(PeopleDef(), folder).ok) {
                ++repairedAtOnce;
            } else {
                ASSERT_TRUE(Table::Repair(PeopleDef(), folder)) << "write " << point;
                ++repairedNextTime;
            }
            Table again(PeopleDef(), folder);
            again.open();
            EXPECT_GE(again.recordCount(), 27) << "write " << point;
            EXPECT_FALSE(again.locate({"Meno"}, {QStringLiteral("r17")})) << "write " << point;
            ASSERT_TRUE(again.locate({"Meno"}, {QStringLiteral("r30")})) << "write " << point;
            EXPECT_EQ(again.asInt("PC"), 30) << "write " << point;
            EXPECT_EQ(again.meta().description, Meta().description) << "write " << point;
        });
    ASSERT_GT(run.writes, 0);
    EXPECT_GT(repairedNextTime, 0);   // the early points stop before the swap
    EXPECT_GT(repairedAtOnce, 0);     // the last ones after it
}

TEST_F(TableTest, FileThatIsNoTableCannotBeOpenedOrRepaired) {
    auto t = make();
    {
        QFile f(t->filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'z'));
    }
    try {
        t->open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Damaged);
    }
    EXPECT_FALSE(Table::Verify(PeopleDef(), folder).ok);
    EXPECT_FALSE(Table::Repair(PeopleDef(), folder));

    // A good file of another table under this name is not this table either.
    QFile::remove(t->filePath());
    TableDef other = PeopleDef();
    other.name = "Ina";
    Table ina(other, folder);
    ina.create(Meta());
    QFile::rename(ina.filePath(), t->filePath());
    EXPECT_THROW(t->open(), DbError);
}

// A table file that holds another table's rows (a file copied over another) is damage, found by
// every way in; none of them may touch its connection after closing it, or leave it open.
TEST_F(TableTest, FileOfAnotherTableIsDamageAndEveryConnectionIsClosedOnce) {
    SqliteLog log;
    TableDef other = PeopleDef();
    other.name = "Ina";
    {
        Table ina(other, folder);
        ina.create(Meta());
        ina.open();
        AddPeople(ina, {{"Adam", 1, {}}});
    }
    auto t = make();
    ASSERT_TRUE(QFile::copy(folder + "/Ina.dat", t->filePath()));
    const int before = OpenFiles();
    for (int round = 0; round < 3; ++round) {
        try {
            Table::ReadMeta(folder, "Osoba");
            ADD_FAILURE() << "another table's file was read as this one";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Damaged);
        }
        try {
            t->open();
            ADD_FAILURE() << "another table's file was opened as this one";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Damaged);
        }
        EXPECT_FALSE(t->isOpen());
        EXPECT_FALSE(Table::Verify(PeopleDef(), folder).ok);
        QString detail;
        EXPECT_FALSE(Table::Repair(PeopleDef(), folder, &detail));
        EXPECT_TRUE(detail.contains("Ina")) << detail.toStdString();
    }
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_EQ(log.misuses().join('\n').toStdString(), "");
    // The file itself is left as it was: it may be the only copy of the other table.
    EXPECT_EQ(Table::ReadMeta(folder, "Ina").description, Meta().description);
}

// A repair that only had to rebuild the indexes closes its file like every other way out.
TEST_F(TableTest, RepairOfIndexesLeavesNoFileOpen) {
    SqliteLog log;
    auto t = created();
    AddPeople(*t, {{"Cyril", 3, {}}, {"Dana", 4, {}}});
    t->close();
    const int before = OpenFiles();
    const QStringList added[] = {{"Adam", "Zuzana"}, {"Beata", "Viera"}, {"Emil", "Tomáš"}, {"Filip", "Sára"}, {"Gabriel", "Rudolf"}};
    for (const QStringList& names : added) {
        AddRowsInReverseCollation(t->filePath(), names);
        EXPECT_FALSE(Table::Verify(PeopleDef(), folder).ok);
        QString detail;
        ASSERT_TRUE(Table::Repair(PeopleDef(), folder, &detail));
        EXPECT_EQ(detail.toStdString(), "indexes rebuilt");
    }
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_TRUE(Table::Verify(PeopleDef(), folder).ok);
    t->open();
    EXPECT_EQ(Names(*t), QStringList({"Adam", "Beata", "Cyril", "Dana", "Emil", "Filip", "Gabriel", "Rudolf", "Sára",
                                      "Tomáš", "Viera", "Zuzana"}));
    t->close();
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_EQ(log.misuses().join('\n').toStdString(), "");
}

TEST_F(TableTest, MetaAlterAndMissingFieldUpgrade) {
    TableDef old = PeopleDef();
    old.fields.removeLast();  // an older file without "Velke"
    {
        Table t(old, folder);
        TableMeta m = Meta();
        m.locale = 0;
        t.create(m);
        t.open();
        AddPeople(t, {{"Adam", 1, {}}});
    }
    auto t = make();
    t->open();
    EXPECT_FALSE(t->hasStoredField("Velke"));
    EXPECT_TRUE(t->isNull("Velke"));
    EXPECT_THROW(t->addMissingField("Velke"), DbError);  // needs exclusive use
    t->close();
    t->open(true);
    t->addMissingField("Velke");
    t->alterMeta(1051, 1);
    t->close();
    EXPECT_EQ(Table::ReadMeta(folder, "Osoba").locale, 1051);
    EXPECT_EQ(Table::ReadMeta(folder, "Osoba").description, Meta().description);
    t->open();
    EXPECT_TRUE(t->hasStoredField("Velke"));
    t->edit();
    t->setValue("Velke", 5);
    t->post();
    EXPECT_EQ(t->asString("Meno"), "Adam");
    EXPECT_EQ(t->asInt("Velke"), 5);
}

TEST(MemoryTable, CreatedDroppedAndCreatedAnew) {
    MemoryDatabase memory;
    TableDef d = PeopleDef();
    Table t(d, memory);
    EXPECT_FALSE(t.existsInMemory());
    EXPECT_THROW(t.open(), DbError);
    t.createInMemory();
    t.open();
    AddPeople(t, {{"čaj", 1, {}}, {"cesta", 2, {}}});
    EXPECT_EQ(Names(t), QStringList({"cesta", "čaj"}));
    Table second(d, memory);  // the same table seen through a second cursor
    second.open();
    EXPECT_EQ(second.recordCount(), 2);
    second.close();
    t.dropInMemory();
    EXPECT_FALSE(t.isOpen());
    t.createInMemory();
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.filePath().isEmpty());
}

TEST_F(TableTest, BigRangeIsReadOnlyWhereTheCursorGoes) {
    // 100,000 rows of age 30 over 1,000 days, and rows of age 31 outside the range. Velke keeps
    // each row's number, so a position's row is known: ordered by (Vek, Datum, row id), day k
    // holds the rows k, k+1000, ... (day 0 the rows 1000, 2000, ...).
    const QDate d0(2020, 1, 1);
    auto expected = [](int pos) -> qint64 {
        const int day = pos / 100, nth = pos % 100;
        return day == 0 ? 1000LL * (nth + 1) : day + 1000LL * nth;
    };
    created()->close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((folder + "/Osoba.dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        RegisterCollation(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Osoba(PC,Meno,Vek,Datum,Velke) VALUES(?1,?2,?3,?4,?1)", -1, &st, nullptr);
        for (int i = 1; i <= 101000; ++i) {
            const QByteArray meno = QByteArray("n") + QByteArray::number(i);
            const QByteArray datum = d0.addDays(i % 1000).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, meno.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, i <= 100000 ? 30 : 31);
            sqlite3_bind_text(st, 4, datum.constData(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto t = make();
    t->open();
    t->setIndex("idxVekDat");
    t->first();
    t->asInt("Velke");  // the fields read below, so no visit reads its window twice for a new one
    t->asString("Meno");
    const qint64 atStart = t->rowsFetched();
    t->setRange({30}, {30});
    EXPECT_EQ(t->recordCount(), 100000);
    EXPECT_EQ(t->rowsFetched(), atStart);  // setting the range read no row's values

    // Each visit reads at most a window of neighbours; moving within it reads nothing more.
    const qint64 window = 64;
    int visits = 0;
    t->first();
    EXPECT_EQ(t->asInt("Velke"), expected(0));
    ++visits;
    for (int pos = 1; pos < 10; ++pos) {
        t->next();
        EXPECT_EQ(t->asInt("Velke"), expected(pos));
    }
    EXPECT_LE(t->rowsFetched() - atStart, window * visits);
    for (int pos : {99999, 50000, 49999, 12345, 70000}) {
        t->moveTo(pos);
        EXPECT_EQ(t->asInt("Velke"), expected(pos)) << pos;
        EXPECT_EQ(t->asString("Meno"), "n" + QString::number(expected(pos))) << pos;
        ++visits;
    }
    t->last();
    EXPECT_EQ(t->asInt("Velke"), expected(99999));
    for (int pos = 99998; pos > 99900; --pos) {  // backwards across a window's edge
        t->prior();
        ASSERT_EQ(t->asInt("Velke"), expected(pos)) << pos;
    }
    visits += 2;
    EXPECT_LE(t->rowsFetched() - atStart, window * visits);

    // Searching, editing and posting inside the range keep to the rows they touch.
    t->findNearest({30, d0.addDays(500)});
    EXPECT_EQ(t->recNo(), 50000);
    EXPECT_EQ(t->asInt("Velke"), 500);
    ASSERT_TRUE(t->locate({"Velke"}, {70123}));
    EXPECT_EQ(t->recNo(), 12300 + 70);
    t->edit();
    t->setValue("Meno", "zmeneny");
    t->post();
    EXPECT_EQ(t->recNo(), 12370);
    EXPECT_EQ(t->asString("Meno"), "zmeneny");
    EXPECT_EQ(t->recordCount(), 100000);
    visits += 4;
    EXPECT_LE(t->rowsFetched() - atStart, window * visits);
}

TEST_F(TableTest, FieldAskedLateIsReadForEveryRowOfTheWindow) {
    auto t = created();
    t->setIndex("idxPC");
    for (int i = 1; i <= 150; ++i) AddPeople(*t, {{QByteArray("p" + QByteArray::number(i)).constData(), i, {}}});
    t->close();
    t->open();
    t->setIndex("idxPC");
    t->setRange({1}, {150});
    // Vek alone first: the window is read without the other fields.
    for (int pos : {0, 10, 70, 69}) {
        t->moveTo(pos);
        EXPECT_EQ(t->asInt("Vek"), pos + 1);
    }
    // Meno asked only now, on a row whose window is already read, and then on its neighbours.
    EXPECT_EQ(t->asString("Meno"), "p70");
    EXPECT_EQ(t->asInt("Vek"), 70);
    t->prior();
    EXPECT_EQ(t->asString("Meno"), "p69");
    t->moveTo(0);
    EXPECT_EQ(t->asString("Meno"), "p1");
    // A row gone since the window was read: a field first asked on it reads empty.
    auto other = make();
    other->open();
    other->setIndex("idxPC");
    other->moveTo(3);
    other->remove();
    t->moveTo(3);
    EXPECT_TRUE(t->value("Datum").isNull());
    EXPECT_TRUE(t->isNull("Suma"));
    t->moveTo(4);
    EXPECT_EQ(t->asString("Meno"), "p5");
    EXPECT_TRUE(t->isNull("Suma"));
    EXPECT_EQ(t->asInt("Vek"), 5);
    t->edit();  // an edit sees every field of the row as stored
    EXPECT_EQ(t->asString("Meno"), "p5");
    EXPECT_EQ(t->asInt("Vek"), 5);
    t->cancel();
}

TEST_F(TableTest, FieldsToldBeforehandAreReadWithTheRowsOnce) {
    auto t = created();
    t->setIndex("idxPC");
    for (int i = 1; i <= 150; ++i) AddPeople(*t, {{QByteArray("p" + QByteArray::number(i)).constData(), i, QDate(2020, 1, 1).addDays(i)}});
    t->close();
    t->wantFields({"Meno"});  // closed: nothing to tell yet, and no fault
    // A walk over the view reading three fields on every row: told beforehand, each row is read
    // once; not told, the first window is read again for each field first asked after Vek.
    // Names of no stored field (a calculated one, an unknown one) are passed over.
    for (const bool told : {true, false}) {
        t->open();
        t->setIndex("idxPC");
        t->setRange({1}, {150});
        if (told) t->wantFields({"Vek", "xPopis", "meno", "NoSuchField", "Datum"});
        const qint64 atStart = t->rowsFetched();
        int n = 0;
        for (t->first(); !t->eof(); t->next()) {
            ++n;
            EXPECT_EQ(t->asInt("Vek"), n);
            EXPECT_EQ(t->asString("Meno"), QStringLiteral("p%1").arg(n));
            EXPECT_EQ(t->asDate("Datum"), QDate(2020, 1, 1).addDays(n));
        }
        EXPECT_EQ(n, 150);
        if (told) {
            EXPECT_EQ(t->rowsFetched() - atStart, 150);
        } else {
            EXPECT_GT(t->rowsFetched() - atStart, 150);
        }
        t->close();
    }
    // Told while a window is read: the row it is on still reads every field as stored, and
    // the windows read after it carry the new field from the start.
    t->open();
    t->setIndex("idxPC");
    t->moveTo(0);
    EXPECT_EQ(t->asInt("Vek"), 1);
    t->wantFields({"Meno"});
    EXPECT_EQ(t->asString("Meno"), "p1");
    EXPECT_EQ(t->asInt("Vek"), 1);
    const qint64 before = t->rowsFetched();
    t->moveTo(100);
    EXPECT_EQ(t->asInt("Vek"), 101);
    EXPECT_EQ(t->asString("Meno"), "p101");
    EXPECT_EQ(t->rowsFetched() - before, 50);  // the window from 100 to the end, read once
}

namespace {

// Every typed reader of a field, by handle and by name, against what it stands for: the
// conversion of the field's value(). Each typed reader is the first to ask for the value on the
// row (a value once made is kept for the row), so its own road is what is compared. A
// difference names the field and the reader.
void ExpectTypedReadersAsValue(Table& t, const QString& where) {
    auto fresh = [&t] {
        if (t.state() == DataState::Browse) t.moveTo(t.recNo());
    };
    for (int f = 0; f < t.def().fields.size() + t.def().calcFields.size(); ++f) {
        const QString name = f < t.def().fields.size() ? t.def().fields[f].name : t.def().calcFields[f - t.def().fields.size()].name;
        const int h = t.fieldIndex(name);
        const std::string at = (where + QLatin1Char(' ') + name).toStdString();
        ASSERT_EQ(h, f) << at;
        auto same = [&](const char* reader, auto byHandle, auto byName, auto fromValue) {
            fresh();
            const auto handle = byHandle();
            fresh();
            const auto named = byName();
            fresh();
            const auto expected = fromValue(t.value(name));
            EXPECT_EQ(handle, expected) << at << ' ' << reader << " by handle";
            EXPECT_EQ(named, expected) << at << ' ' << reader << " by name";
        };
        same("value", [&] { return t.value(h); }, [&] { return t.value(name); }, [](const QVariant& v) { return v; });
        same("isNull", [&] { return t.isNull(h); }, [&] { return t.isNull(name); }, [](const QVariant& v) { return v.isNull(); });
        same("asString", [&] { return t.asString(h); }, [&] { return t.asString(name); }, [](const QVariant& v) {
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        });
        same("asInt", [&] { return t.asInt(h); }, [&] { return t.asInt(name); }, [](const QVariant& v) { return v.toLongLong(); });
        same("asBool", [&] { return t.asBool(h); }, [&] { return t.asBool(name); }, [](const QVariant& v) { return v.toBool(); });
        same("asDate", [&] { return t.asDate(h); }, [&] { return t.asDate(name); }, [](const QVariant& v) { return v.toDate(); });
    }
}

// What a row holds, read through the handles, one text per field.
QStringList RowByHandle(Table& t) {
    QStringList out;
    for (int f = 0; f < t.def().fields.size(); ++f) {
        switch (t.def().fields[f].type) {
        case FieldType::Date: out << t.asDate(f).toString(Qt::ISODate); break;
        case FieldType::Blob: out << QString::fromLatin1(t.value(f).toByteArray().toHex()); break;
        case FieldType::DateTime: out << t.value(f).toDateTime().toString(Qt::ISODateWithMs); break;
        case FieldType::String:
        case FieldType::Memo: out << (t.isNull(f) ? QStringLiteral("<null>") : t.asString(f)); break;
        default: out << (t.isNull(f) ? QStringLiteral("<null>") : QString::number(t.asInt(f)));
        }
    }
    return out;
}

}  // namespace

// Rows of every kind of value, many windows of them, read by handle while walking on (windows
// read along the index), jumping backwards (windows read by id) and in an edit (the row read
// afresh, by its own statement): all three give the values as they were written, and every
// typed reader what the conversion of value() gives.
TEST_F(TableTest, FieldsReadByHandleGiveWhatWasWrittenInEveryWindow) {
    inMemory();
    const QDateTime when(QDate(2026, 3, 31), QTime(23, 59, 59, 999));
    struct Case {
        QVariantMap set;          // fields written; the rest stay empty
        QStringList expected;     // as RowByHandle gives it
    };
    const Case cases[] = {
        {{}, {"?", "<null>", "<null>", "", "<null>", "<null>", "<null>", "", "", "<null>"}},
        {{{"Meno", QStringLiteral("Ťažký Ďuro")}, {"Vek", 32767}, {"Datum", QDate(2024, 2, 29)},
          {"Suma", Q_INT64_C(-922337203685477580)}, {"Aktivny", true}, {"Pozn", QStringLiteral("ľščťžýáíéúäôň ĽŠČŤŽÝÁÍÉÚÄÔŇ")},
          {"Foto", QByteArray("\x00\xc5\xa0\x00", 4)}, {"Kedy", when}, {"Velke", std::numeric_limits<qint64>::max()}},
         {"?", "Ťažký Ďuro", "32767", "2024-02-29", "-922337203685477580", "1", "ľščťžýáíéúäôň ĽŠČŤŽÝÁÍÉÚÄÔŇ", "00c5a000",
          "2026-03-31T23:59:59.999", "9223372036854775807"}},
        {{{"Meno", QString("")}, {"Vek", -32768}, {"Aktivny", false}, {"Pozn", QString(3000, QChar(u'ô'))},
          {"Velke", std::numeric_limits<qint64>::min()}},
         {"?", "", "-32768", "", "<null>", "0", QString(3000, QChar(u'ô')), "", "", "-9223372036854775808"}},
        {{{"Meno", QStringLiteral("a")}, {"Vek", 0}, {"Suma", Q_INT64_C(9007199254740993)}, {"Velke", Q_INT64_C(-9007199254740993)},
          {"Foto", QByteArray()}},
         {"?", "a", "0", "", "9007199254740993", "<null>", "<null>", "", "", "-9007199254740993"}},
    };
    constexpr int kRows = 700;   // windows of 64 rows and more, walking on
    {
        auto t = created();
        for (int i = 0; i < kRows; ++i) {
            t->insert();
            for (auto it = cases[i % 4].set.begin(); it != cases[i % 4].set.end(); ++it) t->setValue(it.key(), it.value());
            t->post();
        }
    }
    auto t = make();
    t->open(View{"idxPC", {}, {}});
    ASSERT_EQ(t->recordCount(), kRows);
    auto expected = [&](int pos) {
        QStringList e = cases[pos % 4].expected;
        e[0] = QString::number(pos + 1);
        return e;
    };
    int pos = 0;
    for (t->first(); !t->eof(); t->next(), ++pos) {
        ASSERT_EQ(RowByHandle(*t).join('|'), expected(pos).join('|')) << "walking, row " << pos;
        if (pos % 97 == 0) ExpectTypedReadersAsValue(*t, QStringLiteral("walking, row %1").arg(pos));
    }
    EXPECT_EQ(pos, kRows);
    for (int p = kRows - 1; p >= 0; p -= 37) {
        t->moveTo(p);
        ASSERT_EQ(RowByHandle(*t).join('|'), expected(p).join('|')) << "jumping, row " << p;
        ExpectTypedReadersAsValue(*t, QStringLiteral("jumping, row %1").arg(p));
        t->edit();
        EXPECT_EQ(RowByHandle(*t).join('|'), expected(p).join('|')) << "editing, row " << p;
        ExpectTypedReadersAsValue(*t, QStringLiteral("editing, row %1").arg(p));
        t->cancel();
    }
}

// Values a table file may hold that its fields do not write (another program, an older
// version): a text in a number's field, a fraction in an amount, a blob in a text, a date that
// is no date. The typed readers, by handle and by name, give what the conversion of value()
// gives, every time.
TEST_F(TableTest, TypedReadersGiveTheirConversionOfTheValueWhateverTheFileHolds) {
    const char* const updates[] = {
        "UPDATE Osoba SET Vek='abc', Suma=1.5, Velke=x'00ff', Aktivny=2",
        "UPDATE Osoba SET Aktivny='áno', Meno=x'c5a0', Datum='2026-02-30', Kedy='nonsense'",
        "UPDATE Osoba SET Datum='2026-1-5', Pozn='', Suma=-0.5, Vek=2.75",
        "UPDATE Osoba SET Datum='2026-01-05', Aktivny=0, Velke=9223372036854775807, Meno='Ôsmy'",
        "UPDATE Osoba SET Datum=20260105, Meno=NULL, Aktivny=1.0, Foto='text'",
    };
    int round = 0;
    for (const char* sql : updates) {
        SCOPED_TRACE(sql);
        {
            auto t = created();
            AddPeople(*t, {{"Adam", 1, QDate(2026, 1, 1)}});
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((folder + "/Osoba.dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        RegisterCollation(db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        auto t = make();
        t->setCalcHandler([](Table& row) { row.setCalc("xPopis", row.asString("Meno") + row.asString("Datum")); });
        t->open();
        ExpectTypedReadersAsValue(*t, QString::fromLatin1(sql));
        t->close();
        QFile::remove(folder + "/Osoba.dat");
        QFile::remove(folder + "/Osoba.lck");
        ++round;
    }
    EXPECT_EQ(round, 5);
}

// A stored date's text is read at once when it is plainly yyyy-MM-dd; whatever it holds, the
// answer is Qt's own reading of that text as an ISO date.
TEST(StoredDates, ReadAsQtReadsTheirText) {
    const QByteArray texts[] = {"2026-12-18", "0001-01-01", "9999-12-31", "2024-02-29", "2026-02-29", "2026-13-01",
                                "2026-00-10", "2026-12-32", "20x6-01-01", "2026-1-018", "2026/12/18", "2026-12-1",
                                "2026-12-180", "", " 2026-12-1", "2026-12-1\xff", "\xd9" "026-12-18", "+026-12-18",
                                "2026-12-:8", "2026-12-/8", "-2026-12-1"};
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(sql::DateFromStorage(text.constData(), static_cast<int>(text.size())),
                  QDate::fromString(QString::fromUtf8(text), Qt::ISODate));
    }
}

// A window read by handle, then the file changed by another writer: the window keeps what it
// read until the view is read again, and then every row, in any window, shows the change —
// texts longer and shorter than before (the window's byte arena), values gone and come.
TEST_F(TableTest, WindowReadByHandleIsRefilledAfterTheFileChanges) {
    {
        auto t = created();
        for (int i = 1; i <= 300; ++i) AddPeople(*t, {{QByteArray("r" + QByteArray::number(i)).constData(), i % 100, QDate(2026, 1, 1)}});
    }
    auto t = make();
    t->open(View{"idxPC", {}, {}});
    const int meno = t->fieldIndex("meno"), vek = t->fieldIndex("VEK"), datum = t->fieldIndex("Datum"),
              velke = t->fieldIndex("Velke");
    t->moveTo(10);
    EXPECT_EQ(t->asString(meno), "r11");
    EXPECT_EQ(t->asInt(vek), 11);
    EXPECT_EQ(t->asDate(datum), QDate(2026, 1, 1));
    EXPECT_EQ(t->asInt(velke), 0);   // asked first here: the window is read again with it
    struct Change {
        int position;
        QVariant meno, vek, velke;
    };
    const Change changes[] = {
        {10, QStringLiteral("Ľudovít Š"), 99, Q_INT64_C(-1)},
        {11, QVariant(), QVariant(), std::numeric_limits<qint64>::max()},
        {12, QStringLiteral("x"), 0, QVariant()},
        {200, QStringLiteral("Čučoriedka"), -5, Q_INT64_C(1) << 62},
    };
    {
        auto other = make();
        other->open(View{"idxPC", {}, {}});
        for (const Change& c : changes) {
            other->moveTo(c.position);
            other->edit();
            other->setValue("Meno", c.meno);
            other->setValue("Vek", c.vek);
            other->setValue("Velke", c.velke);
            other->setValue("Datum", QVariant());
            other->post();
        }
    }
    t->moveTo(11);   // same window: as it was read
    EXPECT_EQ(t->asString(meno), "r12");
    EXPECT_EQ(t->asInt(vek), 12);
    t->refresh();
    EXPECT_EQ(t->recNo(), 11);
    for (const Change& c : changes) {
        t->moveTo(c.position);
        const std::string at = std::to_string(c.position);
        EXPECT_EQ(t->asString(meno), c.meno.toString()) << at;
        EXPECT_EQ(t->isNull(meno), c.meno.isNull()) << at;
        EXPECT_EQ(t->asInt(vek), c.vek.toLongLong()) << at;
        EXPECT_EQ(t->isNull(vek), c.vek.isNull()) << at;
        EXPECT_EQ(t->asInt(velke), c.velke.toLongLong()) << at;
        EXPECT_TRUE(t->isNull(datum)) << at;
        EXPECT_FALSE(t->asDate(datum).isValid()) << at;
    }
    // The rows around the changed ones, read walking on, keep their own values.
    int checked = 0;
    for (t->first(); !t->eof(); t->next()) {
        const int p = t->recNo();
        if (p == 10 || p == 11 || p == 12 || p == 200) continue;
        ASSERT_EQ(t->asString(meno), QStringLiteral("r%1").arg(p + 1)) << p;
        ASSERT_EQ(t->asInt(vek), (p + 1) % 100) << p;
        ASSERT_EQ(t->asDate(datum), QDate(2026, 1, 1)) << p;
        ++checked;
    }
    EXPECT_EQ(checked, 296);
}

TEST_F(TableTest, FieldHandlesNameStoredAndCalculatedFieldsAndRefuseOthers) {
    auto t = created();
    t->setCalcHandler([](Table& row) { row.setCalc("xPopis", row.asString("Meno") + "!"); });
    AddPeople(*t, {{"Žofia", 30, {}}});
    const int calc = t->fieldIndex("xPopis");
    EXPECT_EQ(calc, t->def().fields.size());   // after the stored fields
    EXPECT_EQ(t->fieldIndex("MENO"), t->fieldIndex("Meno"));
    t->first();
    EXPECT_EQ(t->asString(calc), "Žofia!");
    for (int bad : {-1, static_cast<int>(t->def().fields.size() + t->def().calcFields.size()), 1000}) {
        try {
            t->asInt(bad);
            ADD_FAILURE() << "read field number " << bad;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Value) << bad;
        }
    }
    try {
        t->fieldIndex("Neznamy");
        ADD_FAILURE() << "an unknown field got a handle";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Value);
    }
    // Editing: the handle reads the edit buffer, and the calculated field follows it.
    const int meno = t->fieldIndex("Meno");
    t->edit();
    t->setValue("Meno", "Ján");
    EXPECT_EQ(t->asString(meno), "Ján");
    EXPECT_EQ(t->asString(calc), "Ján!");
    t->cancel();
    EXPECT_EQ(t->asString(meno), "Žofia");
    // Texts and a blob stored empty, alone in a first window: empty, not null, whichever way
    // read.
    t->edit();
    t->setValue("Meno", QString(""));
    t->setValue("Pozn", QString(""));
    t->setValue("Foto", QByteArray(""));
    t->post();
    for (const char* field : {"Meno", "Pozn", "Foto"}) {
        auto u = make();
        u->open();
        const int h = u->fieldIndex(field);
        if (u->def().fields[h].type == FieldType::Blob) {
            EXPECT_FALSE(u->value(h).toByteArray().isNull()) << field;
            EXPECT_FALSE(u->isNull(h)) << field;
        } else {
            EXPECT_FALSE(u->asString(h).isNull()) << field;
            EXPECT_TRUE(u->asString(h).isEmpty()) << field;
            EXPECT_FALSE(u->value(field).toString().isNull()) << field;
        }
    }
    t->close();
    EXPECT_TRUE(t->value(meno).isNull());   // a closed table reads empty, as by name
}

// Opening in a view and changing the whole view at once look up the ids of that view only.
TEST_F(TableTest, ViewsReadOnlyTheirOwnRowIds) {
    auto people = created();
    for (int i = 0; i < 60; ++i)
        AddPeople(*people, {{QByteArray("p" + QByteArray::number(i)).constData(), i % 3, QDate(2020, 1, 1).addDays(i)}});
    people->close();

    Table t(PeopleDef(), folder);
    const View ages1({"idxVekDat", {1, QDate(2020, 1, 1)}, {1, QDate(2020, 1, 31)}});
    t.open(ages1);
    EXPECT_EQ(t.indexName(), "idxVekDat");
    EXPECT_TRUE(t.hasRange());
    EXPECT_EQ(t.recordCount(), 10);   // ages 1 on the days 1, 4, ... 28 of January
    EXPECT_EQ(t.idsRead(), 10);
    QStringList opened;
    for (t.first(); !t.eof(); t.next()) opened << t.asString("Meno");

    // The same rows as opening the whole table and then setting index and range.
    Table whole(PeopleDef(), folder);
    whole.open();
    EXPECT_EQ(whole.idsRead(), 60);
    whole.setIndex("idxVekDat");
    whole.setRange(ages1.low, ages1.high);
    EXPECT_EQ(Names(whole), opened);

    // Another index and range in one step: one look-up of the new view's ids.
    const qint64 before = t.idsRead();
    t.setView({"idxMeno", {"p1"}, {"p2"}});
    EXPECT_EQ(Names(t), QStringList({"p1", "p10", "p11", "p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19", "p2"}));
    EXPECT_EQ(t.idsRead() - before, 12);
    t.setView({});   // natural order, no range
    EXPECT_FALSE(t.hasRange());
    EXPECT_EQ(t.recordCount(), 60);

    // A view that does not fit its index is refused before anything is opened.
    Table bad(PeopleDef(), folder);
    for (const View& v : {View{"idxNone", {}, {}}, View{"idxMeno", {"a", "b"}, {"c", "d"}}, View{"idxVekDat", {QVariant()}, {1}}}) {
        try {
            bad.open(v);
            ADD_FAILURE() << "opened in " << v.index.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Value) << v.index.toStdString();
        }
        EXPECT_FALSE(bad.isOpen());
    }
}

// A reader going over the master's rows under a hold leaves the details alone; when the hold
// ends they show the master's current row.
TEST_F(TableTest, DetailsHoldStillAndFollowWhenTheHoldEnds) {
    TableDef itemDef;
    itemDef.name = "Polozka";
    itemDef.fields = {{"PCOsoba", FieldType::Integer, 0}, {"PC", FieldType::AutoInc, 0}, {"Text", FieldType::String, 20}};
    itemDef.indexes = {{"idxOsoba", {"PCOsoba"}, false, false}};
    itemDef.currentIndex = "idxOsoba";
    Table items(itemDef, folder);
    items.create(Meta());
    items.open();
    for (int owner = 1; owner <= 20; ++owner)
        for (int k = 0; k < 3; ++k) {
            items.insert();
            items.setValue("PCOsoba", owner);
            items.setValue("Text", QStringLiteral("%1/%2").arg(owner).arg(k));
            items.post();
        }
    items.close();
    auto people = created();
    for (int i = 1; i <= 20; ++i) AddPeople(*people, {{QByteArray("p" + QByteArray::number(i)).constData(), i, {}}});
    people->setIndex("idxPC");
    people->first();

    // Linked before it opens: only the current person's items are ever looked up.
    items.setMaster(people.get(), {"PC"}, {"PCOsoba"});
    const qint64 atOpen = items.idsRead();   // the inserts above looked up their views
    items.open();
    EXPECT_EQ(items.idsRead() - atOpen, 3);
    items.last();
    EXPECT_EQ(items.asString("Text"), "1/2");

    const qint64 atHold = items.idsRead();
    {
        const Table::DetailsHold hold(*people);
        for (people->first(); !people->eof(); people->next()) people->asString("Meno");
        EXPECT_EQ(items.idsRead(), atHold);      // nothing looked up while the rows went by
        EXPECT_EQ(items.asString("Text"), "1/2");
        people->first();                          // back where the hold began
    }
    EXPECT_EQ(items.idsRead(), atHold);          // the same person: nothing to read again
    EXPECT_EQ(items.recNo(), 2);                 // and the items stay on their row

    {
        const Table::DetailsHold outer(*people);
        {
            const Table::DetailsHold inner(*people);
            people->moveTo(6);
        }
        EXPECT_EQ(items.idsRead(), atHold);      // still held by the outer hold
    }
    QStringList texts;
    for (items.first(); !items.eof(); items.next()) texts << items.asString("Text");
    EXPECT_EQ(texts, QStringList({"7/0", "7/1", "7/2"}));
}

// Look-ups keep their statement between calls; they see what others saved, change with the
// file's fields, and hold no lock on the file between calls.
TEST_F(TableTest, LookupsSeeOtherWritersAndHoldNoLock) {
    auto t = created();
    AddPeople(*t, {{"Adam", 30, {}}, {"Beata", 40, {}}});
    EXPECT_TRUE(t->lookup("Meno", "Cyril").isEmpty());
    EXPECT_TRUE(t->lookup("Meno", QVariant()).isEmpty());
    const qint64 beata = t->lookup("Meno", "Beata").value("PC").toLongLong();   // a row found
    ASSERT_GT(beata, 0);

    auto other = make();
    other->open();
    ASSERT_TRUE(other->locate({"PC"}, {beata}));
    other->edit();          // a write right after a look-up: no lock of the look-up is in the way
    other->setValue("Vek", 41);
    other->post();
    EXPECT_EQ(t->lookup("PC", beata).value("Vek").toLongLong(), 41);
    EXPECT_EQ(t->lookup("Meno", "Beata").value("Vek").toLongLong(), 41);

    t->close();
    t->open();
    EXPECT_EQ(t->lookup("PC", beata).value("Meno").toString(), "Beata");
    t->close();
    other->close();
    try {
        t->lookup("PC", beata);
        ADD_FAILURE() << "a closed table answered a look-up";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::State);
    }
}

// A shared read: look-ups and windows inside it answer as outside; a write through the same
// table ends that table's read first and is seen by what follows; when the last (outer) one ends
// no lock is left for other writers.
TEST_F(TableTest, ReadSnapshotAnswersAsOutsideAndLeavesNoLock) {
    auto t = created();
    AddPeople(*t, {{"Adam", 30, {}}, {"Beata", 40, {}}, {"Cyril", 50, {}}});
    const qint64 beata = t->lookup("Meno", "Beata").value("PC").toLongLong();
    {
        const ReadSnapshot outer;
        {
            const ReadSnapshot inner;
            EXPECT_EQ(Names(*t), QStringList({"Adam", "Beata", "Cyril"}));
            EXPECT_EQ(t->lookup("PC", beata).value("Vek").toLongLong(), 40);
            EXPECT_EQ(t->lookup("PC", beata).value("Vek").toLongLong(), 40);   // the kept answer
            EXPECT_TRUE(t->lookup("Meno", "Dana").isEmpty());
        }
        ASSERT_TRUE(t->locate({"PC"}, {beata}));
        t->edit();
        t->setValue("Vek", 41);
        t->post();
        EXPECT_EQ(t->lookup("PC", beata).value("Vek").toLongLong(), 41);   // not the kept 40
        AddPeople(*t, {{"Dana", 20, {}}});
        EXPECT_EQ(t->lookup("Meno", "Dana").value("Vek").toLongLong(), 20);
    }
    auto other = make();
    other->open();
    ASSERT_TRUE(other->locate({"PC"}, {beata}));
    other->edit();   // the shared read has ended: nothing is in the way of another writer
    other->setValue("Vek", 42);
    other->post();
    EXPECT_EQ(t->lookup("PC", beata).value("Vek").toLongLong(), 42);
    other->close();
    t->close();
}

TEST_F(TableTest, FieldsReadByNameWhateverTheNameIsHeldIn) {
    auto t = created();
    t->setCalcHandler([](Table& row) { row.setCalc(QString::fromLatin1("xPop") + "is", row.asString("Meno") + "!"); });
    AddPeople(*t, {{"Anna", 30, QDate(2020, 1, 2)}, {"Boris", 41, QDate(2021, 3, 4)}, {"Cyril", 52, {}}});
    const QStringList fields = {"PC", "Meno", "Vek", "Datum", "Aktivny", "xPopis"};
    // Every field by three spellings held in three places, read in turns on every row: each
    // gives what its handle gives.
    for (t->first(); !t->eof(); t->next()) {
        for (const QString& f : fields) {
            const QVariant byHandle = t->value(t->fieldIndex(f));
            QString copy = f;
            copy.detach();
            const QString upper = f.toUpper();
            for (const QString& name : {f, copy, upper}) {
                EXPECT_EQ(t->value(name), byHandle) << name.toStdString();
                EXPECT_EQ(t->asString(name), t->asString(t->fieldIndex(f))) << name.toStdString();
            }
        }
        for (int i = 0; i < 2; ++i) {   // an unknown name stays unknown when asked again
            EXPECT_THROW(t->value(QStringLiteral("Neznamy")), DbError);
            EXPECT_THROW(t->asInt(QString("Nez") + "namy"), DbError);
        }
    }
}
