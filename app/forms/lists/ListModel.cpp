/*
 * Serves grid cells from a cache of rows already turned into text. reset() takes the row count and
 * empties the cache; data() and pcAt() then go through row(), which answers from the cache or has
 * readPage() move the table's cursor over a block of rows. That cursor is shared with the rest of
 * the form, so rows are read only while the table is in Browse state.
 */
#include "app/forms/lists/ListModel.h"

#include <algorithm>

#include "app/core/dataset/table.h"

namespace morvane::forms {

namespace {
// Rows read at once around the one asked for: about a screenful.
constexpr int kPage = 64;
// Rows kept in display form.
constexpr int kCachedRows = 4096;
const QString kPC = QStringLiteral("PC");
}  // namespace

ListModel::ListModel(dataset::Table& table, QList<ListColumn> columns, bool readWhole, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)), readWhole_(readWhole) {}

void ListModel::reset() {
    beginResetModel();
    cache_.clear();
    // The count stays fixed until the next reset, whatever happens to the table in between.
    rows_ = table_.isOpen() ? table_.recordCount() : 0;
    if (readWhole_ && rows_ > 0 && table_.state() == dataset::DataState::Browse) readPage(0, rows_);
    endResetModel();
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(columns_.size()); }

void ListModel::readPage(int from, int count) const {
    // The cache is dropped as a whole when a page might overfill it: with 4050 rows held, a page
    // of 64 would make 4114, above 4096.
    if (!readWhole_ && cache_.size() + count > kCachedRows) cache_.clear();
    const int keep = table_.recNo();
    // Bounded by the table's present count as well, since it may have lost rows since the reset.
    const int to = std::min(from + count, std::min(rows_, table_.recordCount()));
    for (int r = from; r < to; ++r) {
        if (cache_.contains(r)) continue;
        table_.moveTo(r);
        Row row;
        row.pc = table_.asInt(kPC);
        for (const auto& c : columns_) row.cells << (c.text ? c.text(table_) : table_.asString(c.field));
        cache_.insert(r, row);
    }
    if (keep >= 0) table_.moveTo(keep);
}

// The pointer leads into cache_, which a later page read may clear or rearrange, so use it before
// asking for another row.
const ListModel::Row* ListModel::row(int r) const {
    auto it = cache_.constFind(r);
    if (it != cache_.constEnd()) return &*it;
    // While a row is being edited the cursor stays where it is; rows not read before show
    // empty until then. A list read whole is read again only at its reset.
    if (readWhole_ || !table_.isOpen() || table_.state() != dataset::DataState::Browse || r >= table_.recordCount())
        return nullptr;
    // A quarter of the page lies before the wanted row, to help scrolling up: row 100 reads 84 to
    // 147, row 5 reads 0 to 63.
    readPage(std::max(0, r - kPage / 4), kPage);
    it = cache_.constFind(r);
    return it != cache_.constEnd() ? &*it : nullptr;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
    if (role == Qt::TextAlignmentRole)
        return columns_[index.column()].alignRight ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const Row* r = row(index.row());
    return r ? r->cells.value(index.column()) : QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return section >= 0 && section < columns_.size() ? columns_[section].caption : QVariant();
}

qint64 ListModel::pcAt(int r) const {
    const Row* x = row(r);
    return x ? x->pc : 0;
}

}  // namespace morvane::forms
