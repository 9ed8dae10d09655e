/*
 * Finds the next row of a list that contains a text, comparing upper-cased code points instead of
 * bytes. TextSearch::find first scans the table with SQL and collects the rowids of matching rows,
 * then walks the view until it meets one of them. Needle and stored text go through the same
 * decoder, so they fold alike. fromStart_ carries the state between calls and chooses between row
 * 0 and the row after the current one.
 */
#include "app/core/lists/text_search.h"

#include <algorithm>
#include <unordered_set>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"

namespace morvane::lists {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Maps one code point to one code point, so a character whose capital is two letters ("ß") stays
// as it is.
char32_t Upper(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
    return QChar::toUpper(c);
}

// Decodes UTF-8 into upper-cased code points; a malformed byte stands for one replacement
// character, so damaged text still compares without reading past its end.
void DecodeUpper(std::string_view s, std::u32string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(Upper(b));
            ++i;
            continue;
        }
        // The lead byte gives the length, 0 meaning that it cannot start a character. For "ž",
        // bytes C5 BE, the length is 2 and the code point (5 << 6) | 3E = 17E, whose capital is
        // 17D.
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(kReplacement);
            // Steps over one byte, not len, so a good character right after a broken sequence is
            // still read.
            ++i;
            continue;
        }
        out.push_back(Upper(c));
        i += len;
    }
}

}  // namespace

std::u32string UpperCodePoints(const QString& text) {
    std::u32string out;
    const QByteArray utf8 = text.toUtf8();
    DecodeUpper(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), out);
    return out;
}

bool ContainsUpper(std::string_view utf8, const std::u32string& upperNeedle, std::u32string& scratch) {
    if (upperNeedle.empty()) return true;
    if (utf8.size() < upperNeedle.size()) return false;   // a character takes at least one byte
    DecodeUpper(utf8, scratch);
    return std::search(scratch.begin(), scratch.end(), upperNeedle.begin(), upperNeedle.end()) != scratch.end();
}

bool TextSearch::find(dataset::Table& table, const QString& text) {
    if (text.isEmpty() || table.isEmpty() || table.state() != dataset::DataState::Browse) return false;
    const std::u32string needle = UpperCodePoints(text);

    // One pass over the file finds every row holding the text; the walk below keeps to the
    // rows of the view, in its order.
    QStringList cols;
    for (const auto& f : fields_)
        if (table.def().field(f)) cols << dataset::sql::Quote(table.def().field(f)->name);
    std::unordered_set<qint64> hits;
    {
        dataset::sql::Stmt st(table.connection(), QStringLiteral("SELECT rowid,%1 FROM %2")
                                                      .arg(cols.join(QLatin1Char(',')), dataset::sql::Quote(table.name())));
        std::u32string scratch;
        while (st.step()) {
            for (int c = 1; c <= cols.size(); ++c) {
                // Values stored as numbers, blobs or NULL are not searched.
                if (sqlite3_column_type(st.get(), c) != SQLITE_TEXT) continue;
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
                const auto len = static_cast<size_t>(sqlite3_column_bytes(st.get(), c));
                if (ContainsUpper(std::string_view(p, len), needle, scratch)) {
                    hits.insert(st.int64(0));
                    break;
                }
            }
        }
    }
    const int count = table.recordCount();
    // Goes on from the table's current row, so moving the table between two searches moves the
    // starting point too.
    const int start = fromStart_ ? 0 : table.recNo() + 1;
    for (int i = start; i < count && !hits.empty(); ++i) {
        table.moveTo(i);
        if (hits.count(table.bookmark())) {
            fromStart_ = false;
            return true;
        }
    }
    // fromStart_ keeps its value: after an earlier hit, repeating the search starts past the last
    // row and fails again until textChanged().
    table.last();
    return false;
}

}  // namespace morvane::lists
