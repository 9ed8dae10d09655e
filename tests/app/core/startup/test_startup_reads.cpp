// What start-up reads of a company with a history: the documents of the main window's first
// list (this year's invoices in the last currency) and the items of the documents it stands
// on, never the ids of the whole history.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <algorithm>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "startup_fixture.h"

using morvane::dataset::Table;
using morvane::startup::TTab;
using morvane::utils::ScriptedDialogs;
using namespace startuptest;

namespace {

constexpr int kItemsPerDocument = 3;

struct Doc {
    int typ, mena;
    QDate dvyst;
};

// Writes the documents (numbered 1, 2, ... in the given order) and three items each straight
// into the files of a closed company, as years of work would have left them.
void WriteHistory(const QString& folder, const std::vector<Doc>& docs) {
    sqlite3* dok = nullptr;
    sqlite3* dop = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder + "Dok.dat").toUtf8().constData(), &dok, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2((folder + "DoP.dat").toUtf8().constData(), &dop, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    morvane::dataset::RegisterCollation(dok);
    morvane::dataset::RegisterCollation(dop);
    sqlite3_exec(dok, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(dop, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* d = nullptr;
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(dok, "INSERT INTO Dok(PC,PC_,Typ,Mena,DVyst,Cislo,D1,D2,S2,Uhr) VALUES(?1,?1,?2,?3,?4,?5,10,20,100000,0)", -1, &d, nullptr);
    sqlite3_prepare_v2(dop, "INSERT INTO DoP(PCDok,PCUsP,PopisFree,Cena,Mnoz,DPH,Zlava) VALUES(?1,0,?2,10000,10000,?3,0)", -1, &p, nullptr);
    for (size_t i = 0; i < docs.size(); ++i) {
        const int pc = static_cast<int>(i) + 1;
        const QByteArray date = docs[i].dvyst.toString(Qt::ISODate).toUtf8();
        const QByteArray cislo = QByteArray("D") + QByteArray::number(pc);
        sqlite3_bind_int(d, 1, pc);
        sqlite3_bind_int(d, 2, docs[i].typ);
        sqlite3_bind_int(d, 3, docs[i].mena);
        sqlite3_bind_text(d, 4, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 5, cislo.constData(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(d), SQLITE_DONE);
        sqlite3_reset(d);
        for (int k = 0; k < kItemsPerDocument; ++k) {
            const QByteArray text = cislo + "/" + QByteArray::number(k);
            sqlite3_bind_int(p, 1, pc);
            sqlite3_bind_text(p, 2, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(p, 3, k);   // VAT classes 0, 1 and 2
            ASSERT_EQ(sqlite3_step(p), SQLITE_DONE);
            sqlite3_reset(p);
        }
    }
    sqlite3_finalize(d);
    sqlite3_finalize(p);
    ASSERT_EQ(sqlite3_exec(dok, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(dop, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(dok);
    sqlite3_close(dop);
}

QStringList Numbers(Table& dok) {
    QStringList out;
    for (dok.first(); !dok.eof(); dok.next()) out << dok.asString("Cislo");
    return out;
}

QStringList ItemTexts(Table& dop) {
    QStringList out;
    for (dop.first(); !dop.eof(); dop.next()) out << dop.asString("xPopis") + " " + dop.asString("xDPHPerc");
    return out;
}

class StartUpReads : public ::testing::Test {
protected:
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    int year = QDate::currentDate().year();
    std::vector<Doc> docs;

    void SetUp() override {
        forms.company = "Firma A";
        {
            TTab first(dialogs, forms.ui());   // creates the company
            ASSERT_EQ(first.DataModuleCreate(), TTab::Start::Ready);
        }
        // Ten years of invoices in EUR before this year, other types and currencies this year,
        // and this year's five invoices in EUR spread among them.
        for (int i = 0; i < 400; ++i) {
            if (i % 80 == 40) docs.push_back({2, 2, QDate(year, 1 + i / 80, 10)});
            if (i % 20 == 0) docs.push_back({i % 40 == 0 ? 4 : 2, i % 40 == 0 ? 2 : 0, QDate(year, 2, 1 + i / 20)});
            docs.push_back({2, 2, QDate(year - 10, 1, 1).addDays(i * 9)});
        }
        WriteHistory(env.company("Firma A"), docs);
    }
};

TEST_F(StartUpReads, OnlyTheFirstListIsLookedUpAndItShowsTheSameRows) {
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready) << dialogs.texts().join("|").toStdString();
    Table& dok = tab.table("Dok");
    Table& dop = tab.table("DoP");

    // The ids of this year's five invoices in EUR, nothing of the 400 before them; the items of
    // at most the two documents the list stood on (its first row when the items opened, and the
    // last one, where start-up leaves it).
    EXPECT_EQ(dok.idsRead(), 5);
    EXPECT_LE(dop.idsRead(), 2 * kItemsPerDocument);
    EXPECT_EQ(dok.recNo(), dok.recordCount() - 1);

    // The same rows, in the same order, as the main window's start filter over the whole table.
    Table whole(morvane::database::CompanyTableDef("Dok"), env.company("Firma A"));
    whole.open();
    EXPECT_EQ(whole.recordCount(), static_cast<int>(docs.size()));
    documents::ApplyRange(whole, documents::StartFilter(2, QDate::currentDate()));
    const QStringList expected = Numbers(whole);
    ASSERT_EQ(expected.size(), 5);
    const qint64 lastPc = dok.asInt("PC");
    EXPECT_EQ(Numbers(dok), expected);
    EXPECT_EQ(QStringLiteral("D%1").arg(lastPc), expected.last());

    // The items are those of the current document, read through it (VAT per cent from its rates).
    dok.last();
    EXPECT_EQ(ItemTexts(dop), QStringList({expected.last() + "/0 0%", expected.last() + "/1 10%", expected.last() + "/2 20%"}));
}

TEST_F(StartUpReads, DocumentsOutsideTheFirstListAreFoundAfterAFilterChange) {
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    Table& dok = tab.table("Dok");
    Table& dop = tab.table("DoP");
    // The first invoice of ten years ago: not in this year's list.
    const auto oldest = std::find_if(docs.begin(), docs.end(), [&](const Doc& d) { return d.dvyst.year() == year - 10; });
    ASSERT_NE(oldest, docs.end());
    const QString old = QStringLiteral("D%1").arg(oldest - docs.begin() + 1);
    EXPECT_FALSE(dok.locate({"Cislo"}, {old}));

    documents::Filter f = documents::StartFilter(2, QDate::currentDate());
    f.od = QDate(year - 10, 1, 1);
    f.doDna = QDate(year - 10, 12, 31);
    documents::ApplyFilter(tab.DataDB(), f);
    EXPECT_EQ(dok.recordCount(), 41);             // every ninth day of that year
    ASSERT_TRUE(dok.locate({"Cislo"}, {old}));
    EXPECT_EQ(ItemTexts(dop), QStringList({old + "/0 0%", old + "/1 10%", old + "/2 20%"}));

    // Other types and currencies of this year, through another index of the table.
    f = documents::StartFilter(0, QDate::currentDate());
    documents::ApplyFilter(tab.DataDB(), f);
    EXPECT_EQ(dok.indexName(), "idx");
    EXPECT_EQ(dok.recordCount(), 10);
    f.stav = documents::kUnpaid;
    documents::ApplyFilter(tab.DataDB(), f);
    EXPECT_EQ(dok.indexName(), "idxU");
    EXPECT_EQ(dok.recordCount(), 10);
    ASSERT_FALSE(dok.isEmpty());
    const QString cislo = dok.asString("Cislo");
    EXPECT_EQ(ItemTexts(dop), QStringList({cislo + "/0 0%", cislo + "/1 10%", cislo + "/2 20%"}));
}

}  // namespace
