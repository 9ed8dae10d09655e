#pragma once
// The Slovak collation for case-insensitive indexes and comparisons ("SK_CI" in SQL).
//
// Qt's QCollator asks ICU for the Slovak rules (c < č < d, h < ch < i, o < ô, s < š, z < ž;
// ď and ľ sort with d and l). When ICU has no Slovak data it quietly falls back to other
// rules, so the rules actually in effect are probed and recorded with each table file: an
// index built under one set of rules is rebuilt before it is read under another.
#include <QString>

struct sqlite3;

namespace morvane::dataset {

// Name of the collation as used in SQL.
inline constexpr const char* kCollationName = "SK_CI";

// Compares two texts in the Slovak collation, case ignored (<0, 0, >0).
int CompareSlovak(const QString& a, const QString& b);
// Whether ICU really applies the Slovak rules here.
bool SlovakRulesAvailable();
// Identifies the rules in effect; stored with every table file.
QString CollationIdentity();
// Registers SK_CI on a connection. Throws DbError on failure.
void RegisterCollation(sqlite3* db);

}  // namespace morvane::dataset
