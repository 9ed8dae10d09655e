/*
 * Moves the per-company values between a CompanySettings and one group of an INI file, with
 * IniFile doing the disk work. Loading starts from a default-constructed struct and passes each
 * member as its own fallback, so a key that is absent or does not parse leaves the default
 * standing. Saving sets the values among what the file already held and then has IniFile replace
 * it.
 */
#include "app/core/settings/company_settings.h"

#include <QSettings>
#include <QStringList>

#include "app/core/settings/ini_file.h"

namespace morvane::settings {

namespace {
const QString kGroup = QStringLiteral("Main");

// A key present with no text counts as valid and gives an empty string, not the fallback. A stored
// Nitra,SR without quotes comes back as "Nitra, SR".
QString ReadText(const QSettings& ini, const char* key, const QString& fallback) {
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid()) return fallback;
    // An unquoted value with commas reads back as a list; it was one text.
    if (v.userType() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

bool ReadBool(const QSettings& ini, const char* key, bool fallback) {
    const QVariant v = ini.value(QLatin1String(key));
    return v.isValid() ? ParseStoredBool(v.toString(), fallback) : fallback;
}

// The whole trimmed text must be a decimal int: " 14 " gives 14, while "14 d", an empty value or
// 3000000000 gives the fallback.
int ReadInt(const QSettings& ini, const char* key, int fallback) {
    bool ok = false;
    const int n = ini.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}
}  // namespace

bool ParseStoredBool(const QString& text, bool fallback) {
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y")) return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N")) return false;
    return fallback;
}

CompanySettings LoadCompanySettings(const QString& path, utils::FileStatus* status) {
    CompanySettings s;
    IniFile file(path);
    // A refused file still yields an empty QSettings, so the reads below run and return the
    // defaults; only this status tells the caller.
    if (status) *status = file.status();
    QSettings& ini = file.values();
    ini.beginGroup(kGroup);
    s.UNazov = ReadText(ini, "UNazov", s.UNazov);
    s.UOdb = ReadText(ini, "UOdb", s.UOdb);
    s.UDDTS = ReadText(ini, "UDDTS", s.UDDTS);
    s.UBDDTS = ReadBool(ini, "UBDDTS", s.UBDDTS);
    s.UObj = ReadText(ini, "UObj", s.UObj);
    s.UBObj = ReadBool(ini, "UBObj", s.UBObj);
    s.UVyst = ReadText(ini, "UVyst", s.UVyst);
    s.UPrev = ReadText(ini, "UPrev", s.UPrev);
    s.Uhr = ReadInt(ini, "Uhr", s.Uhr);
    s.KS = ReadText(ini, "KS", s.KS);
    s.Ucet = ReadInt(ini, "Ucet", s.Ucet);
    return s;
}

bool SaveCompanySettings(const QString& path, const CompanySettings& s) {
    // Keys of other versions in the file are kept.
    IniFile file(path);
    QSettings& ini = file.values();
    ini.beginGroup(kGroup);
    // ParseStoredBool takes these words in any case; 1 or 0 would read back as the fallback.
    const auto boolText = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    ini.setValue(QStringLiteral("UNazov"), s.UNazov);
    ini.setValue(QStringLiteral("UOdb"), s.UOdb);
    ini.setValue(QStringLiteral("UDDTS"), s.UDDTS);
    ini.setValue(QStringLiteral("UBDDTS"), boolText(s.UBDDTS));
    ini.setValue(QStringLiteral("UObj"), s.UObj);
    ini.setValue(QStringLiteral("UBObj"), boolText(s.UBObj));
    ini.setValue(QStringLiteral("UVyst"), s.UVyst);
    ini.setValue(QStringLiteral("UPrev"), s.UPrev);
    ini.setValue(QStringLiteral("Uhr"), QString::number(s.Uhr));
    ini.setValue(QStringLiteral("KS"), s.KS);
    ini.setValue(QStringLiteral("Ucet"), QString::number(s.Ucet));
    ini.endGroup();
    return file.save();
}

}  // namespace morvane::settings
