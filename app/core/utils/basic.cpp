/*
 * Stateless helpers for strings, standard folders, locale values and picture signatures. One
 * ordered language table serves both the lookup by locale name and the system locale item, so the
 * two agree on the id of the same locale. The functions that take a numeric id answer an unknown
 * one with an empty string and report no error.
 */
#include "app/core/utils/basic.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QStandardPaths>

namespace morvane::utils {

QString AkPlati(bool flag, const QString& text) { return flag ? text : QString(); }

QString Obal(const QString& prefix, const QString& middle, const QString& suffix) {
    // An empty middle drops the prefix and suffix too: "(", "", ")" gives "" and not "()".
    return middle.isEmpty() ? QString() : prefix + middle + suffix;
}

QString OrezVpravo(const QString& text) {
    // Counts back over UTF-16 units up to U+0020, so tabs and line ends go as well, while a
    // no-break space (U+00A0) stays. For "ab \r\n" n falls from 5 to 2.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).unicode() <= u' ') --n;
    return text.left(n);
}

QString BezMedzier(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

QString BezpecnyNazov(const QString& text) {
    QString out = text;
    // Each replacement is one character for one, so the length changes only in the final trim:
    // "a/b: c " becomes "a_b_ c".
    for (QChar& c : out) {
        switch (c.unicode()) {
            case u'<': case u'>': case u'|': case u'\\': case u':': case u'/': case u'"':
                c = QLatin1Char('_');
                break;
            default:
                break;
        }
    }
    return out.trimmed();
}

QString MD5Hex(const QString& text) {
    QByteArray ascii;
    ascii.reserve(text.size());
    // Walks code points and not UTF-16 units, so a character stored as a surrogate pair gives one
    // "?" and not two; "Č1" is hashed as "?1".
    for (const char32_t cp : text.toUcs4()) ascii.append(cp < 0x80 ? char(cp) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

QString SpecialnyPriecinok(int folderId) {
    QStandardPaths::StandardLocation loc;
    switch (folderId) {
        case kFolderDesktop: loc = QStandardPaths::DesktopLocation; break;
        case kFolderPersonal: loc = QStandardPaths::DocumentsLocation; break;
        case kFolderAppData: loc = QStandardPaths::GenericConfigLocation; break;
        case kFolderLocalAppData: loc = QStandardPaths::GenericDataLocation; break;
        default: return {};
    }
    return QStandardPaths::writableLocation(loc);
}

namespace {
struct LanguageRow { QLocale::Language language; QLocale::Territory territory; int id; };
// Territory AnyTerritory matches every territory of the language not listed before it.
constexpr LanguageRow kLanguages[] = {
    {QLocale::Slovak, QLocale::AnyTerritory, 0x041B},
    {QLocale::Czech, QLocale::AnyTerritory, 0x0405},
    {QLocale::English, QLocale::UnitedKingdom, 0x0809},
    {QLocale::English, QLocale::AnyTerritory, 0x0409},
    {QLocale::German, QLocale::Austria, 0x0C07},
    {QLocale::German, QLocale::AnyTerritory, 0x0407},
    {QLocale::Hungarian, QLocale::AnyTerritory, 0x040E},
    {QLocale::Polish, QLocale::AnyTerritory, 0x0415},
    {QLocale::Slovenian, QLocale::AnyTerritory, 0x0424},
    {QLocale::Ukrainian, QLocale::AnyTerritory, 0x0422},
    {QLocale::Russian, QLocale::AnyTerritory, 0x0419},
    {QLocale::French, QLocale::AnyTerritory, 0x040C},
    {QLocale::Italian, QLocale::AnyTerritory, 0x0410},
    {QLocale::Spanish, QLocale::AnyTerritory, 0x0C0A},
};
constexpr int kDefaultLanguageId = 0x0409;

int LanguageIdOfLocale(const QLocale& l) {
    // The first matching row wins, so row order decides the result: de_AT stops at 0x0C07, de_CH
    // passes that row and takes 0x0407, and a language without a row ends at the default.
    for (const auto& row : kLanguages) {
        if (row.language == l.language() &&
            (row.territory == QLocale::AnyTerritory || row.territory == l.territory()))
            return row.id;
    }
    return kDefaultLanguageId;
}
}  // namespace

int LanguageIdOf(const QString& localeName) { return LanguageIdOfLocale(QLocale(localeName)); }

QString InfoLokality(int item) {
    const QLocale l = QLocale::system();
    switch (item) {
        case kLocaleLanguage:
            // Pads to four lower-case hexadecimal digits, so 0x041B gives "041b".
            return QStringLiteral("%1").arg(LanguageIdOfLocale(l), 4, 16, QLatin1Char('0'));
        case kLocaleDecimal: return l.decimalPoint();
        case kLocaleThousand: return l.groupSeparator();
        case kLocaleCurrency: return l.currencySymbol();
        // The one item not taken from the locale: it is two digits whatever the system setting.
        case kLocaleCurrencyDigits: return QStringLiteral("2");
        case kLocaleShortDate: return l.dateFormat(QLocale::ShortFormat);
        default: return {};
    }
}

PictureClass PictureClassOf(const QByteArray& blob) {
    if (blob.size() < 3) return PictureClass::None;
    const auto b0 = static_cast<uint8_t>(blob[0]);
    const auto b1 = static_cast<uint8_t>(blob[1]);
    // Joins the bytes low byte first, so "BM" (0x42, 0x4D) becomes 0x4D42. The casts to uint8_t
    // above matter where char is signed: 0x89 would otherwise widen to a negative number and spoil
    // the OR.
    switch (static_cast<uint16_t>(b0 | (b1 << 8))) {
        case 0x4D42: return PictureClass::Bitmap;
        case 0x5089: return PictureClass::Png;
        case 0xD8FF: return PictureClass::Jpeg;
        case 0x4947: return PictureClass::Gif;
        case 0x0000: return PictureClass::Icon;
        case 0x0001:
        case 0xCDD7: return PictureClass::Metafile;
        default: return PictureClass::None;
    }
}

}  // namespace morvane::utils
