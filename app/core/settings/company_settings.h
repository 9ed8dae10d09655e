#pragma once
// Per-company values ("Settings.ini" in the company folder, storage path "Main"): defaults for
// new documents and the texts of the custom document type.
#include <QString>

#include "app/core/utils/regular_file.h"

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

// Reads the values from `path`; keys that are missing or unreadable keep their defaults, and so
// does every key of a file that is refused (`status`: not a regular file, unreadable).
CompanySettings LoadCompanySettings(const QString& path, utils::FileStatus* status = nullptr);
// Writes all eleven values, replacing the file whole; false when it cannot be written or what
// lies under its name is no settings file.
bool SaveCompanySettings(const QString& path, const CompanySettings& s);

// Text -> bool as the storage reads it back: TRUE, YES, Y / FALSE, NO, N (any case).
// Anything else leaves `fallback`.
bool ParseStoredBool(const QString& text, bool fallback);

}  // namespace morvane::settings
