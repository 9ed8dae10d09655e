#include "app/core/lists/incremental_search.h"

#include "app/core/dataset/table.h"

namespace morvane::lists {

namespace {
constexpr char16_t kFirstCode = 32;
constexpr char16_t kLastCode = 255;
}  // namespace

bool IncrementalSearch::Accepts(const QString& typed) {
    if (typed.size() != 1) return false;
    const char16_t c = typed.at(0).unicode();
    return c >= kFirstCode && c <= kLastCode && c != u'*' && c != u'+' && c != u'-';
}

bool IncrementalSearch::type(const QString& typed, dataset::Table& table, const QVariantList& leadingKey) {
    if (!Accepts(typed) || table.isEmpty() || table.state() != dataset::DataState::Browse) return false;
    prefix_ += typed;
    table.findNearest(QVariantList(leadingKey) << prefix_);
    return true;
}

}  // namespace morvane::lists
