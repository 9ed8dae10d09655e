#include "app/forms/main/DocumentModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

#include "app/core/dataset/table.h"

namespace morvane::forms {

namespace {
// Rows kept in display form; the grid shows a few dozen at a time.
constexpr int kCachedRows = 4096;
// Bounds of a page: a tiny grid still reads a few rows at once, a huge one no more than the
// cache holds.
constexpr int kMinPage = 8;
constexpr int kMaxPage = 512;
}  // namespace

DocumentModel::DocumentModel(dataset::Table& dok, dataset::Table& items, QObject* parent)
    : QAbstractTableModel(parent), dok_(dok), items_(items) {}

void DocumentModel::reset() {
    beginResetModel();
    rows_ = dok_.isOpen() ? dok_.recordCount() : 0;
    cache_.clear();
    shown_.clear();
    failure_.reset();
    rowsRead_ = 0;
    endResetModel();
}

void DocumentModel::reread() {
    const int count = dok_.isOpen() ? dok_.recordCount() : 0;
    // Rows shown so far stay on screen while the table cannot be read (a dialog has the current
    // document in edit), rather than going blank until it closes.
    shown_ = count == rows_ ? std::move(cache_) : QHash<int, Row>();
    cache_.clear();
    failure_.reset();
    if (count != rows_) {
        reset();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, kColumnCount - 1));
    }
}

void DocumentModel::setPageRows(int rows) { pageRows_ = std::clamp(rows, kMinPage, kMaxPage); }

int DocumentModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DocumentModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

void DocumentModel::readPage(int from) const {
    if (cache_.size() + pageRows_ > kCachedRows) cache_.clear();
    const int keep = dok_.recNo();
    // The items stay with the current document while the page is read: going over a page of
    // documents reads none of their items.
    const dataset::Table::DetailsHold hold(dok_);
    // The page and the customers, accounts and specifications its rows look up are read in one
    // read of each file.
    const dataset::ReadSnapshot snapshot;
    const int to = std::min(from + pageRows_, std::min(rows_, dok_.recordCount()));
    try {
        for (int r = from; r < to; ++r) {
            if (cache_.contains(r)) continue;
            dok_.moveTo(r);
            ++rowsRead_;
            Row row;
            const QDate d = dok_.asDate(QStringLiteral("DVyst"));
            row.cells[kDatum] = d.isValid() ? locale_.toString(d, QLocale::ShortFormat) : QString();
            row.cells[kCislo] = dok_.asString(QStringLiteral("Cislo"));
            row.cells[kPopis] = dok_.asString(QStringLiteral("Popis"));
            row.cells[kOdberatel] = dok_.asString(QStringLiteral("xOdb"));
            row.cells[kSuma] = amounts::FormatMoney(amounts::Money::FromRaw(dok_.asInt(QStringLiteral("xU"))), 2, format_);
            row.cells[kU] = dok_.asString(QStringLiteral("xUx"));
            row.pc = dok_.asInt(QStringLiteral("PC"));
            cache_.insert(r, row);
        }
    } catch (const dataset::DbError& e) {
        // Met while the grid paints: said once the paint is over, never from inside it.
        if (!failure_) {
            failure_ = e;
            failureReported_ = false;
            QMetaObject::invokeMethod(
                const_cast<DocumentModel*>(this),
                [this] {
                    if (!failureReported_) reportFailure();
                },
                Qt::QueuedConnection);
        }
    }
    // The cursor goes back to the document the user is on, whatever happened on the way.
    try {
        if (keep >= 0) dok_.moveTo(keep);
    } catch (const dataset::DbError&) {
    }
}

bool DocumentModel::reportFailure() const {
    if (!failure_) return false;
    failureReported_ = true;
    if (onFailure_) onFailure_(*failure_);
    return true;
}

DocumentModel::Shown DocumentModel::shownAt(int r) const {
    Shown s;
    if (r < 0 || r >= rows_) return s;
    if (const Row* row = this->row(r)) {
        s.pc = row->pc;
        s.cislo = row->cells[kCislo];
    }
    return s;
}

const DocumentModel::Row* DocumentModel::row(int r) const {
    auto it = cache_.constFind(r);
    if (it != cache_.constEnd()) return &*it;
    // While a document is being edited (or the tables are being checked) the cursor stays
    // where it is; rows show as they were read last, those never read empty until then.
    const auto before = [&]() -> const Row* {
        auto was = shown_.constFind(r);
        return was != shown_.constEnd() ? &*was : nullptr;
    };
    if (!dok_.isOpen() || dok_.state() != dataset::DataState::Browse || r >= dok_.recordCount()) return before();
    if (items_.isOpen() && items_.state() != dataset::DataState::Browse) return before();
    if (failure_) return nullptr;   // no new read until the list is read again
    // The grid asks for its rows from the top down, so a page starts at the row asked for;
    // when the row below is read already the grid is scrolling up and the page ends there.
    readPage(cache_.contains(r + 1) ? std::max(0, r - pageRows_ + 1) : r);
    it = cache_.constFind(r);
    if (it == cache_.constEnd()) return nullptr;
    shown_.remove(r);
    return &*it;
}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == kSuma) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == kU) return int(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole) return {};
    const Row* row = this->row(index.row());
    if (!row) return {};
    if (role == Qt::DisplayRole) return row->cells[index.column()];
    if (index.column() != kU || row->cells[kU].isEmpty()) return {};
    switch (role) {
        // Overdue ("!") in red, unpaid ("?") in blue, in white bold letters.
        case Qt::BackgroundRole: return QBrush(row->cells[kU] == QLatin1String("!") ? QColor(Qt::red) : QColor(Qt::blue));
        case Qt::ForegroundRole: return QBrush(Qt::white);
        default: {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
}

QVariant DocumentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kTitles[kColumnCount] = {"Dátum", "Číslo", "Popis", "Odberateľ", "Suma", "U"};
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

}  // namespace morvane::forms
