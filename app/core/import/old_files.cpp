/*
 * Finds the data files of an older program, checks them against fixed layouts and turns them into
 * typed, sorted rows. LoadOldFile takes one of the static layouts, gets the real path from
 * FindOldFile and has ReadDataPacket parse the bytes. It then matches the wanted columns to the
 * file's fields with Fits, and only after that does Convert touch a value. Sorting comes last
 * because CompareValues works on converted values. The first problem met ends the load with an
 * exception, so a caller never receives part of a file.
 */
#include "app/core/import/old_files.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <QDir>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

#include "app/core/dataset/collation.h"
#include "app/core/import/data_packet.h"
#include "app/core/utils/regular_file.h"
#include "platform/codepage.h"

namespace morvane::import {

namespace {

QString Tr(const char* text) { return QString::fromUtf8(text); }

const QList<const OldFileSpec*>& Specs() {
    using W = Want;
    // Each name in a layout's last list must also be one of its columns: LoadOldFile resolves it
    // with column(), which throws std::out_of_range otherwise. The order of that list is the sort
    // order.
    static const OldFileSpec adr{"Adresár.dat", "OldAdr", "IdxFirma",
                                 {{"Firma", W::Text}, {"PC", W::Integer}, {"Dopln", W::Text}, {"Ulica", W::Text},
                                  {"Mesto", W::Text}, {"PSC", W::Text}, {"Tel", W::Text}, {"Fax", W::Text}, {"E", W::Text},
                                  {"Mob", W::Text}, {"W", W::Text}, {"Poz", W::Text}, {"ICO", W::Text}, {"DIC", W::Text}},
                                 {"Firma", "PC"}};
    static const OldFileSpec dok{"Faktúry.dat", "OldDok", "IdxTyp",
                                 {{"Typ", W::Integer}, {"PC", W::Integer}, {"Cislo", W::Text}, {"Popis", W::Text},
                                  {"KS", W::Text}, {"DVyst", W::Date}, {"DZdPL", W::Date}, {"DSpl", W::Date},
                                  {"Part", W::Integer}, {"Cez", W::Integer}, {"SpUhr", W::Integer}, {"Obj", W::Text},
                                  {"Text", W::Text}, {"DPH1", W::Integer}, {"DPH2", W::Integer}, {"S0", W::Money},
                                  {"S1", W::Money}, {"S2", W::Money}, {"Zal", W::Money}, {"KUhr", W::Money},
                                  {"Mena", W::Integer}, {"Uhr", W::Boolean}, {"PopUhr", W::Text}, {"RezC1", W::Money}},
                                 {"Typ", "PC"}};
    static const OldFileSpec tex{"Texty.dat", "OldTex", "IdxNazovPC",
                                 {{"Nazov", W::Text}, {"PC", W::Integer}, {"Typ", W::Integer}, {"Text", W::Text},
                                  {"MJ", W::Text}, {"DPH", W::Integer}, {"JC", W::Money}},
                                 {"Typ", "Nazov", "PC"}};
    static const OldFileSpec uct{"Ucty.dat", "OldUct", "idxPC",
                                 {{"PC", W::Integer}, {"Ucet", W::Text}, {"Banka", W::Text}, {"Swift", W::Text}},
                                 {"PC"}};
    // OldAddresses and the other accessors pick from this list by position, so reordering it means
    // changing their indexes too. The layouts are static, which lets OldRows keep a plain pointer
    // to one.
    static const QList<const OldFileSpec*> all = {&adr, &dok, &tex, &uct};
    return all;
}

// The kinds of stored field that can give what the import wants.
bool Fits(OldKind kind, Want want) {
    switch (want) {
    case Want::Text: return kind == OldKind::Text || kind == OldKind::Memo;
    case Want::Integer: return kind == OldKind::Integer;
    // Three stored kinds are accepted because Convert brings floats and whole numbers to the scale
    // that currency values already have.
    case Want::Money: return kind == OldKind::Currency || kind == OldKind::Float || kind == OldKind::Integer;
    case Want::Date: return kind == OldKind::Date || kind == OldKind::DateTime;
    case Want::Boolean: return kind == OldKind::Boolean || kind == OldKind::Integer;
    }
    return false;
}

// Relies on Fits having accepted the pair of `kind` and `want`. An empty value stays null whatever
// is wanted, so it never becomes 0 or false.
QVariant Convert(const QVariant& v, OldKind kind, Want want, const QString& field) {
    if (v.isNull()) return {};
    switch (want) {
    case Want::Text:
    case Want::Integer: return v;
    case Want::Boolean: return kind == OldKind::Boolean ? v : QVariant(v.toLongLong() != 0);
    case Want::Date: return kind == OldKind::Date ? v : QVariant(v.toDateTime().date());
    case Want::Money:
        switch (kind) {
        case OldKind::Currency: return v;
        case OldKind::Integer: {
            const qint64 units = v.toLongLong();
            // Scaling by 10000 must stay inside qint64: 9e14 becomes 9e18, just under the limit of
            // about 9.22e18. The break leads to the throw after the outer switch.
            if (units > 900000000000000 || units < -900000000000000) break;
            return QVariant::fromValue<qint64>(units * 10000);
        }
        case OldKind::Float: {
            const double d = v.toDouble();
            // NaN and infinity are refused along with sums that are too large, since llround has
            // no usable result for them. A value such as 1.23456 becomes 12345.6 and is rounded to
            // 12346.
            if (!std::isfinite(d) || std::fabs(d) > 9e14) break;
            return QVariant::fromValue<qint64>(std::llround(d * 10000.0));
        }
        default: break;
        }
        break;
    }
    throw OldFileError(Tr("Pole \"%1\" obsahuje sumu mimo rozsahu.").arg(field));
}

int CompareValues(const QVariant& a, const QVariant& b) {
    // Two nulls are equal, and a null sorts before any value.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    if (a.typeId() == QMetaType::QString) {
        const int c = dataset::CompareSlovak(a.toString(), b.toString());
        // Texts that the collation treats as equal, such as two that differ only in case, are
        // separated by an exact comparison. The result is therefore 0 only for identical strings,
        // and only then does the next key field decide.
        return c != 0 ? c : QString::compare(a.toString(), b.toString());
    }
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : x > y ? 1 : 0;
}

// A name as found on the disk: UTF-8 when it is valid UTF-8, else the old system's code page.
QString DecodeName(const char* raw) {
    const QByteArray bytes(raw);
    // Stateless makes a multi-byte sequence cut off at the end of the name count as an error
    // instead of waiting for more input. A Windows-1250 "á" is the single byte E1, which is not
    // valid UTF-8 before a plain letter, so such a name takes the fallback below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
    return QString::fromStdString(platform::Cp1250ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

// Composing first makes "á" stored as one character equal to "a" followed by a combining accent;
// case folding then removes the difference between capitals and small letters.
QString Folded(const QString& name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); }

}  // namespace

const OldFileSpec& OldAddresses() { return *Specs()[0]; }
const OldFileSpec& OldDocuments() { return *Specs()[1]; }
const OldFileSpec& OldTexts() { return *Specs()[2]; }
const OldFileSpec& OldAccounts() { return *Specs()[3]; }
const QList<const OldFileSpec*>& OldFiles() { return Specs(); }

// The position found serves for the layout and for each loaded row alike, because LoadOldFile
// builds rows in the layout's column order.
int OldRows::column(const char* name) const {
    for (int i = 0; i < spec->columns.size(); ++i)
        if (qstrcmp(spec->columns[i].name, name) == 0) return i;
    throw std::out_of_range(std::string("no old column ") + name);
}

QByteArray FindOldFile(const QString& folder, const QString& fileName) {
    const QByteArray dirPath = QFile::encodeName(folder);
    // The pointer closes the directory on every return. A folder that cannot be opened gives the
    // same empty result as a missing file.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(dirPath.constData()), &::closedir);
    if (!dir) return {};
    const QString wanted = Folded(fileName);
    // The first match wins. When several names fold to the same text, the choice depends on the
    // order in which the system lists them.
    while (const dirent* e = ::readdir(dir.get())) {
        if (Folded(DecodeName(e->d_name)) != wanted) continue;
        // The entry's own bytes, so a name in the old code page opens too.
        return dirPath + (dirPath.endsWith('/') ? "" : "/") + QByteArray(e->d_name);
    }
    return {};
}

OldRows LoadOldFile(const QString& folder, const OldFileSpec& spec) {
    OldRows out;
    out.spec = &spec;
    const QByteArray native = FindOldFile(folder, QString::fromUtf8(spec.fileName));
    if (native.isEmpty()) throw OldFileError(Tr("Súbor sa v zložke nenachádza."));
    // This path carries the layout's spelling and is meant for messages. The file itself is opened
    // through `native`, whose bytes may differ in case, accents or encoding.
    out.path = QDir(folder).filePath(QString::fromUtf8(spec.fileName));
    QFile file;
    utils::FileStatus found = utils::FileStatus::Failed;
    const int fd = utils::OpenRegularFile(native, O_RDONLY, utils::Links::Follow, &found);
    // Once opened, `file` owns the descriptor and closes it on every exit, including the throws
    // below. When QFile refuses it, it has to be closed by hand.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        throw OldFileError(found == utils::FileStatus::NotRegular ? utils::FileStatusText(found) : Tr("Súbor sa nedá čítať."));
    }
    if (file.size() > kMaxPacketBytes) throw OldFileError(Tr("Súbor je väčší, než môže byť tabuľka programu."));
    OldTable table;
    try {
        // One byte more than the limit is requested, so a file that grew after the size check
        // arrives as too long rather than cut to a length that looks acceptable.
        table = ReadDataPacket(file.read(kMaxPacketBytes + 1));
    } catch (const DataPacketError& e) {
        throw OldFileError(e.reason());
    }
    // Where each wanted column is in the file, and whether it holds what the import needs.
    std::vector<int> at;
    // at[c] becomes the file's position of layout column c. The check runs before any row is
    // converted, so a file with a missing or unsuitable field is refused even when it has no rows.
    for (const OldColumn& c : spec.columns) {
        const QString name = QString::fromUtf8(c.name);
        const int i = table.fieldIndex(name);
        if (i < 0) throw OldFileError(Tr("Súbor neobsahuje pole \"%1\".").arg(name));
        if (!Fits(table.fields[i].kind, c.want))
            throw OldFileError(Tr("Pole \"%1\" nemá očakávaný typ.").arg(name));
        at.push_back(i);
    }
    out.rows.reserve(table.rows.size());
    for (const QVariantList& row : table.rows) {
        QVariantList r;
        r.reserve(spec.columns.size());
        for (int c = 0; c < spec.columns.size(); ++c) {
            const QString name = QString::fromUtf8(spec.columns[c].name);
            r << Convert(row[at[static_cast<size_t>(c)]], table.fields[at[static_cast<size_t>(c)]].kind, spec.columns[c].want, name);
        }
        out.rows.push_back(std::move(r));
    }
    // The file keeps no index: its rows are put in the index's order here (texts in the Slovak
    // order, case ignored first).
    std::vector<int> key;
    for (const QString& f : spec.indexFields) key.push_back(out.column(f.toUtf8().constData()));
    // The first key field that differs decides. Rows equal in every key keep the order they had in
    // the file, because the sort is stable.
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        for (int k : key) {
            const int c = CompareValues(a[k], b[k]);
            if (c != 0) return c < 0;
        }
        return false;
    });
    return out;
}

}  // namespace morvane::import
