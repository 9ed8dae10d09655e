// The edit log in a real company: the row of a saved row, whether the table still shows it or
// not, and an entry that cannot be stored leaving the log as it was.
#include <gtest/gtest.h>

#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/users/edit_log.h"
#include "tests/app/core/editing/editing_fixture.h"

using editingtest::Table;
using morvane::dataset::DataState;
using morvane::dataset::DbError;

namespace {

const QDateTime kAt(QDate(2026, 4, 5), QTime(8, 9, 10));
constexpr int kDok = 30;

struct SavedRowLog : ::testing::Test {
    editingtest::Company c;
    void SetUp() override { c.tab->now = [] { return kAt; }; }
    // The notes of the log rows of table code `code` and row `pc`, in the order written.
    QStringList notes(int code, qint64 pc) {
        Table& lgn = c.t("Lgn");
        lgn.refresh();
        QStringList out;
        for (lgn.first(); !lgn.eof(); lgn.next()) {
            if (lgn.asInt("DB") != code || lgn.asInt("PC") != pc) continue;
            EXPECT_EQ(lgn.value("Kedy").toDateTime(), kAt);
            EXPECT_EQ(lgn.asInt("Kto"), c.tab->AU);
            out << lgn.asString("Pozn");
        }
        return out;
    }
};

TEST_F(SavedRowLog, ASavedDocumentIsLoggedWhetherOrNotTheListStillShowsIt) {
    const qint64 customer = c.addCustomer(QStringLiteral("Odberateľ"));
    const qint64 march = c.saveDocument(2, QStringLiteral("FA-1"), customer, QDate(2026, 3, 10));
    const qint64 may = c.saveDocument(2, QStringLiteral("FA-2"), customer, QDate(2026, 5, 10));
    Table& dok = c.t("Dok");

    // The current row: logged through the table's own current row.
    ASSERT_TRUE(dok.locate({"PC"}, {march}));
    c.tab->LogSaved(QStringLiteral("Dok"), march, QStringLiteral("uložená"));
    // Saved with a date the list no longer shows: still logged under its own number.
    documents::Filter march2026;
    march2026.typ = 2;
    march2026.mena = documents::kCurrencyEur;
    march2026.od = QDate(2026, 3, 1);
    march2026.doDna = QDate(2026, 3, 31);
    documents::ApplyRange(dok, march2026);
    dok.first();
    ASSERT_EQ(dok.recordCount(), 1);
    c.tab->LogSaved(QStringLiteral("Dok"), may, QStringLiteral("mimo obdobia"));
    EXPECT_EQ(notes(kDok, march), QStringList{"uložená"});
    EXPECT_EQ(notes(kDok, may), QStringList{"mimo obdobia"});
    EXPECT_TRUE(c.dialogs.texts().isEmpty()) << c.dialogs.texts().join('\n').toStdString();
}

TEST_F(SavedRowLog, AnEntryThatCannotBeStoredLeavesTheLogAsItWas) {
    Table& lgn = c.t("Lgn");
    morvane::users::WriteLogEntry(lgn, {kDok, 7, kAt, 1, QStringLiteral("prvá")});
    // A table code beyond the stored field's range is refused while the row is made.
    EXPECT_THROW(morvane::users::WriteLogEntry(lgn, {70000, 7, kAt, 1, QStringLiteral("druhá")}), DbError);
    EXPECT_EQ(lgn.state(), DataState::Browse);
    morvane::users::WriteLogEntry(lgn, {kDok, 7, kAt, 1, QStringLiteral("tretia")});
    EXPECT_EQ(notes(kDok, 7), (QStringList{"prvá", "tretia"}));
}

}  // namespace
