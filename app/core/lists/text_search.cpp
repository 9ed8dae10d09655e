#include "app/core/lists/text_search.h"

#include "app/core/dataset/table.h"

namespace morvane::lists {

bool TextSearch::rowContains(const dataset::Table& table, const QString& upperText) const {
    for (const auto& f : fields_) {
        const QString v = table.asString(f);
        if (!v.isEmpty() && v.toUpper().contains(upperText)) return true;
    }
    return false;
}

bool TextSearch::find(dataset::Table& table, const QString& text) {
    if (text.isEmpty() || table.isEmpty() || table.state() != dataset::DataState::Browse) return false;
    const QString needle = text.toUpper();
    const int count = table.recordCount();
    const int start = fromStart_ ? 0 : table.recNo() + 1;
    for (int i = start; i < count; ++i) {
        table.moveTo(i);
        if (rowContains(table, needle)) {
            fromStart_ = false;
            return true;
        }
    }
    table.last();
    return false;
}

}  // namespace morvane::lists
