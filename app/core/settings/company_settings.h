#pragma once
// Per-company values ("Settings.ini" in the company folder, storage path "Main"): defaults for
// new documents and the texts of the custom document type.
#include <QString>

namespace morvane::settings {

struct CompanySettings {
    QString UNazov;
    QString UOdb;
    QString UDDTS;
    bool UBDDTS = true;
    QString UObj;
    bool UBObj = true;
    QString UVyst;
    QString UPrev;
    int Uhr = 1;
    QString KS = QStringLiteral("0308");
    int Ucet = 1;

    bool operator==(const CompanySettings&) const = default;
};

// Reads the values from `path`; keys that are missing or unreadable keep their defaults.
CompanySettings LoadCompanySettings(const QString& path);
// Writes all eleven values; false when the file cannot be written.
bool SaveCompanySettings(const QString& path, const CompanySettings& s);

// Text -> bool as the storage reads it back: TRUE, YES, Y / FALSE, NO, N (any case).
// Anything else leaves `fallback`.
bool ParseStoredBool(const QString& text, bool fallback);

}  // namespace morvane::settings
