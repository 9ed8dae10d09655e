// The field-name cache: a name is found by its text wherever it lives, and never answers with
// another name's handle, however many names crowd it.
#include <QString>
#include <gtest/gtest.h>

#include "app/core/dataset/field_names.h"

using morvane::dataset::FieldNames;

namespace {

QString Built(const char* text) {
    QString s;
    for (const char* c = text; *c; ++c) s += QLatin1Char(*c);
    return s;
}

}  // namespace

TEST(FieldNames, FoundByTheTextWhereverItLives) {
    FieldNames names;
    const QString literal = QStringLiteral("DVyst");
    EXPECT_EQ(names.find(literal), FieldNames::kNotCached);
    names.remember(literal, 4);
    EXPECT_EQ(names.find(literal), 4);
    EXPECT_EQ(names.find(Built("DVyst")), 4);                       // another buffer, the same text
    EXPECT_EQ(names.find(QStringView(u"xDVyst").mid(1)), 4);       // inside a longer text
    EXPECT_EQ(names.find(QStringLiteral("DVys")), FieldNames::kNotCached);
    EXPECT_EQ(names.find(QStringLiteral("dvyst")), FieldNames::kNotCached);   // each spelling apart
    names.remember(QStringLiteral("Neznamy"), FieldNames::kUnknown);
    EXPECT_EQ(names.find(Built("Neznamy")), FieldNames::kUnknown);
    names.remember(Built("DVyst"), 7);                             // remembered again: one entry
    EXPECT_EQ(names.find(literal), 7);
}

TEST(FieldNames, ManyNamesNeverAnswerForEachOther) {
    // Far more names than slots: some are pushed out, none reads another's handle.
    FieldNames names;
    constexpr int kNames = 2000;
    for (int i = 0; i < kNames; ++i) names.remember(QStringLiteral("f%1").arg(i), i);
    int kept = 0;
    for (int i = 0; i < kNames; ++i) {
        const int h = names.find(QStringLiteral("f%1").arg(i));
        if (h == FieldNames::kNotCached) continue;
        EXPECT_EQ(h, i);
        ++kept;
    }
    EXPECT_GT(kept, 100);
    // A table's worth of names, asked for in turns, all stay.
    FieldNames table;
    for (int i = 0; i < 80; ++i) table.remember(QStringLiteral("x%1").arg(i), i);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 80; ++i) EXPECT_EQ(table.find(QStringLiteral("x%1").arg(i)), i);
}
