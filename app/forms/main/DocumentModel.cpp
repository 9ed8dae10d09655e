#include "app/forms/main/DocumentModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "app/core/dataset/table.h"

namespace morvane::forms {

namespace {
// Rows kept in display form; the grid shows a few dozen at a time.
constexpr int kCachedRows = 2000;
}  // namespace

DocumentModel::DocumentModel(std::unique_ptr<dataset::Table> view, QObject* parent)
    : QAbstractTableModel(parent), view_(std::move(view)) {}

DocumentModel::~DocumentModel() = default;

void DocumentModel::setView(std::unique_ptr<dataset::Table> view) {
    beginResetModel();
    view_ = std::move(view);
    cache_.clear();
    endResetModel();
}

void DocumentModel::setFilter(const documents::Filter& filter) {
    beginResetModel();
    if (view_) documents::ApplyRange(*view_, filter);
    cache_.clear();
    rowsRead_ = 0;
    endResetModel();
}

void DocumentModel::reread() {
    if (!view_) return;
    const int before = view_->recordCount();
    view_->refresh();
    cache_.clear();
    if (view_->recordCount() != before) {
        beginResetModel();
        endResetModel();
    } else if (before > 0) {
        emit dataChanged(index(0, 0), index(before - 1, kColumnCount - 1));
    }
}

int DocumentModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !view_ ? 0 : view_->recordCount();
}

int DocumentModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

const DocumentModel::Row& DocumentModel::row(int r) const {
    auto it = cache_.find(r);
    if (it != cache_.end()) return *it;
    if (cache_.size() >= kCachedRows) cache_.clear();
    view_->moveTo(r);
    ++rowsRead_;
    Row row;
    const QDate d = view_->asDate(QStringLiteral("DVyst"));
    row.cells[kDatum] = d.isValid() ? locale_.toString(d, QLocale::ShortFormat) : QString();
    row.cells[kCislo] = view_->asString(QStringLiteral("Cislo"));
    row.cells[kPopis] = view_->asString(QStringLiteral("Popis"));
    row.cells[kOdberatel] = view_->asString(QStringLiteral("xOdb"));
    row.cells[kSuma] = amounts::FormatMoney(amounts::Money::FromRaw(view_->asInt(QStringLiteral("xU"))), 2, format_);
    row.cells[kU] = view_->asString(QStringLiteral("xUx"));
    return *cache_.insert(r, row);
}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !view_ || index.row() >= view_->recordCount()) return {};
    switch (role) {
        case Qt::DisplayRole: return row(index.row()).cells[index.column()];
        case Qt::TextAlignmentRole:
            if (index.column() == kSuma) return int(Qt::AlignRight | Qt::AlignVCenter);
            if (index.column() == kU) return int(Qt::AlignCenter);
            return {};
        case Qt::BackgroundRole:
            // Overdue ("!") in red, unpaid ("?") in blue.
            if (index.column() == kU) {
                const QString& u = row(index.row()).cells[kU];
                if (u == QLatin1String("!")) return QBrush(Qt::red);
                if (u == QLatin1String("?")) return QBrush(Qt::blue);
            }
            return {};
        case Qt::ForegroundRole:
            if (index.column() == kU && !row(index.row()).cells[kU].isEmpty()) return QBrush(Qt::white);
            return {};
        case Qt::FontRole:
            if (index.column() == kU && !row(index.row()).cells[kU].isEmpty()) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default: return {};
    }
}

QVariant DocumentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kTitles[kColumnCount] = {"Dátum", "Číslo", "Popis", "Odberateľ", "Suma", "U"};
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

}  // namespace morvane::forms
