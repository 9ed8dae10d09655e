#include <QSet>
#include <gtest/gtest.h>

#include "app/core/dataset/failure_texts.h"

using morvane::dataset::DbError;
using morvane::dataset::FailureText;

// Every kind of failure has its own Slovak text naming the table, so the user can tell a
// damaged file, a full disk or a broken lock file from another user's lock or delete.
TEST(FailureTexts, EveryKindHasItsOwnTextNamingTheTable) {
    const DbError::Kind kinds[] = {DbError::Kind::Missing, DbError::Kind::Damaged, DbError::Kind::InUse,
                                   DbError::Kind::RowLocked, DbError::Kind::State, DbError::Kind::Value,
                                   DbError::Kind::Gone, DbError::Kind::LockFile, DbError::Kind::NotAFile, DbError::Kind::Io};
    QSet<QString> seen;
    for (const DbError::Kind k : kinds) {
        const QString text = FailureText(k, QStringLiteral("Dok"));
        EXPECT_TRUE(text.contains(QStringLiteral(" Dok "))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("%"))) << text.toStdString();
        seen.insert(text);
        // Only what another user does is put down to another user.
        const bool other = k == DbError::Kind::RowLocked || k == DbError::Kind::InUse || k == DbError::Kind::Gone;
        EXPECT_EQ(text.contains(QStringLiteral("iný užívateľ")), other) << text.toStdString();
    }
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(std::size(kinds)));
}
