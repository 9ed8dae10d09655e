/*
 * Turns a laid-out report into a flat little-endian byte string and back, and stores that string
 * in a file. Writing walks the pages and their items in one fixed order; reading has to take the
 * same fields in the same order, since nothing in the data names them. Reading checks lengths,
 * counts and number ranges as it goes and throws PreparedError at the first one that fails, so a
 * caller gets a complete report or none.
 */
#include "app/core/report/prepared_report.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include "app/core/utils/regular_file.h"

#include <cmath>
#include <cstring>

namespace morvane::report {

namespace {

// The last character is part of the comparison on load, so changing it makes files written before
// unreadable.
constexpr char kMagic[8] = {'M', 'O', 'R', 'V', 'P', 'R', 'P', '1'};
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxItems = 1000000;
// The product is computed in int and fits (536,870,912); a limit of 2048 MiB written this way
// would overflow.
constexpr qsizetype kMaxFile = 512 * 1024 * 1024;

// Reads with explicit limits instead of QDataStream's container operators, which would
// allocate whatever size a damaged file claims.
class Reader {
public:
    // Keeps a reference to the array, so the array must outlive the reader; a temporary passed
    // here would dangle.
    explicit Reader(const QByteArray& b) : b_(b) {}
    void need(qsizetype n) const {
        if (n < 0 || pos_ + n > b_.size()) throw PreparedError(QStringLiteral("Súbor je neúplný alebo poškodený"));
    }
    quint8 u8() { need(1); return static_cast<quint8>(b_[pos_++]); }
    quint32 u32() {
        need(4);
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<quint8>(b_[pos_++])) << (8 * i);
        return v;
    }
    // Both limits are allowed values. NaN passes neither comparison with lo and hi, so the
    // finiteness test is what refuses it.
    double dbl(double lo, double hi) {
        need(8);
        quint64 v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<quint64>(static_cast<quint8>(b_[pos_++])) << (8 * i);
        double d;
        std::memcpy(&d, &v, 8);
        if (!std::isfinite(d) || d < lo || d > hi) throw PreparedError(QStringLiteral("Súbor obsahuje nesprávnu hodnotu"));
        return d;
    }
    // The claimed length is checked against the bytes left before the copy is made, so a false
    // length of 4 GB allocates nothing.
    QByteArray bytes() {
        const quint32 n = u32();
        need(static_cast<qsizetype>(n));
        QByteArray out = b_.mid(pos_, n);
        pos_ += n;
        return out;
    }
    QString str() { return QString::fromUtf8(bytes()); }
    bool atEnd() const { return pos_ == b_.size(); }
    qsizetype remaining() const { return b_.size() - pos_; }

private:
    const QByteArray& b_;
    qsizetype pos_ = 0;
};

class Writer {
public:
    void u8(quint8 v) { out.append(static_cast<char>(v)); }
    // Shifts put the lowest byte first whatever the machine's byte order: 0x01020304 is written as
    // 04 03 02 01.
    void u32(quint32 v) { for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF)); }
    void dbl(double d) {
        quint64 v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void bytes(const QByteArray& b) { u32(static_cast<quint32>(b.size())); out.append(b); }
    void str(const QString& s) { bytes(s.toUtf8()); }
    QByteArray out;
};

}  // namespace

// Each field written here has its counterpart in FromBytes; adding, removing or moving one means
// changing both together.
QByteArray PreparedReport::toBytes() const {
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.str(name);
    w.u32(static_cast<quint32>(pages.size()));
    for (const PreparedPage& p : pages) {
        for (double d : {p.width, p.height, p.left, p.top, p.right, p.bottom}) w.dbl(d);
        w.u32(static_cast<quint32>(p.items.size()));
        for (const PreparedItem& it : p.items) {
            w.u8(static_cast<quint8>(it.kind));
            for (double d : {it.rect.x(), it.rect.y(), it.rect.width(), it.rect.height(), it.size, it.lineWidth}) w.dbl(d);
            // Five flags share one byte: bold with wrap gives 1 | 8 = 9, which FromBytes takes
            // apart with the same masks.
            w.u8(static_cast<quint8>(it.bold | it.italic << 1 | it.underline << 2 | it.wrap << 3 | it.frame << 4));
            w.u8(it.align);
            w.u8(it.valign);
            w.u32(it.color);
            w.u32(it.fill);
            w.str(it.text);
            w.str(it.font);
            w.bytes(it.picture);
        }
    }
    return w.out;
}

PreparedReport PreparedReport::FromBytes(const QByteArray& bytes) {
    if (bytes.size() < static_cast<qsizetype>(sizeof kMagic) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw PreparedError(QStringLiteral("Súbor nie je pripravená tlačová zostava"));
    // A named copy without the signature, because the reader only refers to it.
    const QByteArray body = bytes.mid(sizeof kMagic);
    Reader r(body);
    PreparedReport rep;
    rep.name = r.str();
    // The fixed part of a page is six 8-byte doubles and a 4-byte item count, 52 bytes, so a claim
    // of 10 pages needs at least 520 bytes to follow.
    const quint32 pages = r.u32();
    // Each page takes at least 52 bytes, each item at least 80: a count the rest of the file
    // cannot hold is refused before anything is reserved.
    if (pages > kMaxPages || static_cast<qsizetype>(pages) * 52 > r.remaining())
        throw PreparedError(QStringLiteral("Súbor je poškodený (počet strán)"));
    rep.pages.reserve(pages);
    for (quint32 i = 0; i < pages; ++i) {
        PreparedPage p;
        p.width = r.dbl(1, 5000);
        p.height = r.dbl(1, 5000);
        p.left = r.dbl(0, 5000);
        p.top = r.dbl(0, 5000);
        p.right = r.dbl(0, 5000);
        p.bottom = r.dbl(0, 5000);
        const quint32 items = r.u32();
        if (items > kMaxItems || static_cast<qsizetype>(items) * 80 > r.remaining())
            throw PreparedError(QStringLiteral("Súbor je poškodený (počet objektov)"));
        p.items.reserve(items);
        for (quint32 j = 0; j < items; ++j) {
            PreparedItem it;
            const quint8 kind = r.u8();
            // 3 is Picture, the last kind; a new kind needs this limit raised, or its items are
            // refused on load.
            if (kind > 3) throw PreparedError(QStringLiteral("Súbor je poškodený (druh objektu)"));
            it.kind = static_cast<PreparedItem::Kind>(kind);
            // Declared one after another so that they are read in file order; as arguments of
            // QRectF the four calls could run in any order. Negative sizes are allowed, as a line
            // may run upwards or to the left.
            const double x = r.dbl(-5000, 5000), y = r.dbl(-5000, 5000), w = r.dbl(-5000, 5000), h = r.dbl(-5000, 5000);
            it.rect = QRectF(x, y, w, h);
            it.size = r.dbl(0, 1000);
            it.lineWidth = r.dbl(0, 100);
            const quint8 flags = r.u8();
            it.bold = flags & 1; it.italic = flags & 2; it.underline = flags & 4; it.wrap = flags & 8; it.frame = flags & 16;
            // An alignment above 2 is taken as 2 instead of refusing the file.
            it.align = std::min<quint8>(r.u8(), 2);
            it.valign = std::min<quint8>(r.u8(), 2);
            it.color = r.u32();
            it.fill = r.u32();
            it.text = r.str();
            it.font = r.str();
            it.picture = r.bytes();
            p.items.push_back(std::move(it));
        }
        rep.pages.push_back(std::move(p));
    }
    // Bytes after the last page mean that the counts and the content disagree, so the file is
    // refused.
    if (!r.atEnd()) throw PreparedError(QStringLiteral("Súbor je poškodený (údaje navyše)"));
    return rep;
}

void PreparedReport::save(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes()) < 0 || !f.commit())
        throw PreparedError(QStringLiteral("Nemôžem zapísať súbor %1").arg(path));
}

PreparedReport PreparedReport::Load(const QString& path) {
    QByteArray bytes;
    bool tooLarge = false;
    const utils::FileStatus found = utils::ReadRegularFile(path, kMaxFile, &bytes, utils::Links::Follow, false, &tooLarge);
    // Tested before the status, so that a file over the limit gets its own message.
    if (tooLarge) throw PreparedError(QStringLiteral("Súbor je príliš veľký"));
    if (found == utils::FileStatus::NotRegular) throw PreparedError(QStringLiteral("Nie je to obyčajný súbor"));
    if (found != utils::FileStatus::Ok) throw PreparedError(QStringLiteral("Súbor sa nedá čítať"));
    return FromBytes(bytes);
}

}  // namespace morvane::report
