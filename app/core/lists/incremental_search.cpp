#include "app/core/lists/incremental_search.h"

#include "app/core/dataset/table.h"
#include "platform/codepage.h"

namespace morvane::lists {

namespace {
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;
}  // namespace

bool IncrementalSearch::Accepts(const QString& typed) {
    if (typed.size() != 1) return false;
    // The codes are those of the program's own code page, Windows-1250, so Slovak letters such
    // as "č" (232) count; a character that code page lacks is ignored.
    const char16_t c = typed.at(0).unicode();
    const int code = platform::UnicodeToCp1250(c);
    return code >= kFirstCode && code <= kLastCode && c != u'*' && c != u'+' && c != u'-';
}

bool IncrementalSearch::type(const QString& typed, dataset::Table& table, const QVariantList& leadingKey) {
    if (!Accepts(typed) || table.isEmpty() || table.state() != dataset::DataState::Browse) return false;
    prefix_ += typed;
    table.findNearest(QVariantList(leadingKey) << prefix_);
    return true;
}

}  // namespace morvane::lists
