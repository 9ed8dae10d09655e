#include "app/core/settings/setup_record.h"

#include "app/core/dataset/file_steps.h"
#include "app/core/utils/regular_file.h"

namespace morvane::settings {

namespace {
using F = SetupField;
// Bounds: VAT rates and due days as the settings form offers them, list indexes within their
// lists (8 rounding modes, 14 skins, 3 precisions, 17 currencies, 14 register models, 255 ports,
// 2 speeds), flags 0 or 1, the conversion rate within the 12 whole digits the form takes.
constexpr int64_t kKurzMax = 9'999'999'999'999'999;
// A settings file is a record and perhaps a few bytes of another version's; anything near this
// size is not one, and is not rewritten.
constexpr qint64 kMostSetupBytes = 16 << 20;
constexpr std::array<SetupFieldDef, static_cast<size_t>(F::Count)> kLayout = {{
    {F::ZnizenaSadzba, "ZnizenaSadzba", 0x000, 1, false, 0, 0, 99},
    {F::ZakladnaSadzba, "ZakladnaSadzba", 0x001, 1, false, 20, 0, 99},
    {F::Zaokruhlenie, "Zaokruhlenie", 0x002, 1, false, 7, 0, 7},
    {F::UvodneOkno, "UvodneOkno", 0x003, 1, false, 1, 0, 1},
    {F::DniSplatnosti, "DniSplatnosti", 0x004, 1, false, 7, 0, 255},
    {F::Vzhlad, "Vzhlad", 0x005, 1, false, 12, 0, 13},
    {F::BezFarieb, "BezFarieb", 0x006, 1, false, 0, 0, 1},
    {F::KonverznyKurz, "KonverznyKurz", 0x5AD, 8, true, 0, -kKurzMax, kKurzMax},
    {F::ZatvarajZoznam, "ZatvarajZoznam", 0x5B5, 1, false, 1, 0, 1},
    {F::PresnostJC, "PresnostJC", 0x5B6, 1, false, 1, 0, 2},
    {F::PoslednaMena, "PoslednaMena", 0x5B7, 1, false, 2, 0, 16},
    {F::PresnostCC, "PresnostCC", 0x5B8, 1, false, 1, 0, 2},
    {F::PokladnaTyp, "PokladnaTyp", 0x5C9, 2, false, 11, 0, 13},
    {F::PokladnaCislo, "PokladnaCislo", 0x5CB, 2, false, 1, 0, 65535},
    {F::PokladnaPort, "PokladnaPort", 0x5CD, 2, false, 2, 0, 254},
    {F::PokladnaRychlost, "PokladnaRychlost", 0x5CF, 2, false, 1, 0, 1},
}};

constexpr bool LayoutIsSound() {
    for (size_t i = 0; i < kLayout.size(); ++i) {
        if (static_cast<size_t>(kLayout[i].field) != i) return false;
        if (kLayout[i].offset + kLayout[i].width > kSetupSize) return false;
        const bool overlapsKeyboard = kLayout[i].offset < kKlavesnicaOffset + 2 * kKlavesnicaUnits &&
                                      kKlavesnicaOffset < kLayout[i].offset + kLayout[i].width;
        if (overlapsKeyboard) return false;
        if (kLayout[i].defaultValue < kLayout[i].lowest || kLayout[i].defaultValue > kLayout[i].highest) return false;
    }
    return true;
}
static_assert(LayoutIsSound(), "settings record fields must be in order, inside the record, apart and valid by default");

const SetupFieldDef& Def(SetupField f) { return kLayout[static_cast<size_t>(f)]; }
}  // namespace

const std::array<SetupFieldDef, static_cast<size_t>(SetupField::Count)>& SetupLayout() { return kLayout; }

SetupRecord::SetupRecord() : data_(kSetupSize, '\0') {
    for (const auto& d : kLayout) setValue(d.field, d.defaultValue);
}

bool SetupRecord::fromBytes(const QByteArray& bytes) {
    if (bytes.size() != kSetupSize) return false;
    data_ = bytes;
    return true;
}

int64_t SetupRecord::value(SetupField f) const {
    const auto& d = Def(f);
    uint64_t v = 0;
    for (int i = d.width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(data_[d.offset + i]);
    if (d.isSigned && d.width < 8 && (v >> (8 * d.width - 1)) != 0)
        v |= ~uint64_t{0} << (8 * d.width);
    return static_cast<int64_t>(v);
}

void SetupRecord::setValue(SetupField f, int64_t v) {
    const auto& d = Def(f);
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < d.width; ++i) {
        data_[d.offset + i] = static_cast<char>(u & 0xFF);
        u >>= 8;
    }
}

QStringList SetupRecord::correctRanges() {
    QStringList corrected;
    for (const auto& d : kLayout) {
        const int64_t v = value(d.field);
        if (v >= d.lowest && v <= d.highest) continue;
        setValue(d.field, d.defaultValue);
        corrected << QString::fromLatin1(d.name);
    }
    return corrected;
}

QString SetupRecord::klavesnica() const {
    QString out;
    for (int i = 0; i < kKlavesnicaUnits; ++i) {
        const auto lo = static_cast<uint8_t>(data_[kKlavesnicaOffset + 2 * i]);
        const auto hi = static_cast<uint8_t>(data_[kKlavesnicaOffset + 2 * i + 1]);
        const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0) break;
        out.append(QChar(unit));
    }
    return out;
}

void SetupRecord::setKlavesnica(const QString& layout) {
    const QString cut = layout.left(kKlavesnicaUnits);
    for (int i = 0; i < kKlavesnicaUnits; ++i) {
        const char16_t unit = i < cut.size() ? cut.at(i).unicode() : 0;
        data_[kKlavesnicaOffset + 2 * i] = static_cast<char>(unit & 0xFF);
        data_[kKlavesnicaOffset + 2 * i + 1] = static_cast<char>(unit >> 8);
    }
}

SetupLoad NacitajSetup(const QString& path, SetupRecord& record, QString* error) {
    // A longer file still holds its record at the start; a shorter one holds none. Only a
    // regular file is read: a pipe in its place would block the start for good.
    QByteArray bytes;
    const utils::FileStatus status = utils::ReadRegularFile(path, kSetupSize, &bytes, utils::Links::Follow, true);
    if (status == utils::FileStatus::Missing) {
        record = SetupRecord();
        // Written whole under another name and renamed: a start killed meanwhile leaves no file
        // (made again next time) rather than an empty one that no start can read.
        QString why;
        if (!dataset::files::WriteWhole(path, record.bytes(), &why)) {
            if (error) *error = why;
            return SetupLoad::NotCreated;
        }
        return SetupLoad::Created;
    }
    if (status != utils::FileStatus::Ok) {
        if (error) *error = utils::FileStatusText(status);
        record = SetupRecord();
        return SetupLoad::Unreadable;
    }
    SetupRecord read;
    if (!read.fromBytes(bytes)) {
        if (error) *error = QStringLiteral("%1 bytes instead of %2").arg(bytes.size()).arg(kSetupSize);
        record = SetupRecord();
        return SetupLoad::Unreadable;
    }
    // A value the program cannot use (a VAT rate of 255 %, a currency past the list, a
    // conversion rate at the end of the int64 range) is never taken as it stands.
    const QStringList corrected = read.correctRanges();
    record = read;
    if (corrected.isEmpty()) return SetupLoad::Read;
    if (error) *error = corrected.join(QStringLiteral(", "));
    return SetupLoad::Corrected;
}

bool UlozSetup(const QString& path, const SetupRecord& record, QString* error) {
    // Only an existing file is written: a file removed while the program runs stays removed.
    // What a longer file holds beyond the record (another version's) is kept.
    QByteArray old;
    bool tooLarge = false;
    const utils::FileStatus status = utils::ReadRegularFile(path, kMostSetupBytes, &old, utils::Links::Follow, false, &tooLarge);
    if (status != utils::FileStatus::Ok) {
        if (error) *error = tooLarge ? QStringLiteral("larger than %1 bytes").arg(kMostSetupBytes) : utils::FileStatusText(status);
        return false;
    }
    QByteArray bytes = record.bytes();
    if (old.size() > kSetupSize) bytes += old.mid(kSetupSize);
    QString why;
    if (!dataset::files::WriteWhole(path, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace morvane::settings
