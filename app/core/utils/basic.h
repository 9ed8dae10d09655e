#pragma once
// Small text, folder and locale helpers shared by the whole program.
#include <QByteArray>
#include <QString>

namespace morvane::utils {

// `text` when `flag` is set, else "".
QString AkPlati(bool flag, const QString& text);
// prefix + middle + suffix, or "" when middle is empty.
QString Obal(const QString& prefix, const QString& middle, const QString& suffix);
// Without trailing blanks and control characters.
QString OrezVpravo(const QString& text);
// Without any blank.
QString BezMedzier(const QString& text);
// Usable as a file name: < > | \ : / " become "_", leading and trailing blanks go.
QString BezpecnyNazov(const QString& text);
inline int Vacsie(int a, int b) { return a > b ? a : b; }

// MD5 of the text folded to 7-bit ASCII (every other character becomes "?"), as 32 upper-case
// hexadecimal digits. Kept for the rights check value; passwords use app/core/users.
QString MD5Hex(const QString& text);

// Shell folder ids the program asks for.
enum ShellFolder {
    kFolderDesktop = 0x0000,
    kFolderPersonal = 0x0005,     // documents
    kFolderAppData = 0x001A,      // per-user roaming settings
    kFolderLocalAppData = 0x001C,
};
// The folder's path (no trailing separator), or "" for an unknown id or when there is none.
QString SpecialnyPriecinok(int folderId);

// Locale item ids the program asks for.
enum LocaleItem {
    kLocaleLanguage = 0x0001,     // language id as 4 hexadecimal digits, e.g. "041b"
    kLocaleDecimal = 0x000E,
    kLocaleThousand = 0x000F,
    kLocaleCurrency = 0x0014,
    kLocaleCurrencyDigits = 0x0019,
    kLocaleShortDate = 0x001F,
};
// The item's text for the user's default locale ("" for an unknown id).
QString InfoLokality(int item);
// Language id of a locale name such as "sk_SK" (1033 when the language is not in the table).
int LanguageIdOf(const QString& localeName);

// Class of a picture stored in a blob, told by its first two bytes.
enum class PictureClass { None, Bitmap, Png, Jpeg, Gif, Icon, Metafile };
PictureClass PictureClassOf(const QByteArray& blob);

}  // namespace morvane::utils
