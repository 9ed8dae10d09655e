// What a table shows: its index (the order) and the range of keys within it, and the SQL that
// selects and orders those rows.
#include "app/core/dataset/table.h"

#include <algorithm>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"

namespace morvane::dataset {

using sql::Quote;

// Turns the table's index and key range into the SQL that picks and orders its rows. keyExpr
// writes a key field the same way for the order and for the range, so both compare text by one
// collation. viewTerms splits the range into equal fields and bounds, which whereClause joins. The
// setters store the new index or range and, on an open table, load the rows again before notifying
// the details.
QString Table::keyExpr(const QString& field, bool ci) const {
    const FieldDef* f = def_.field(field);
    QString e = Quote(f ? f->name : field);
    if (ci && f && IsTextType(f->type)) e += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
    return e;
}

QString Table::orderClause() const {
    const IndexDef* idx = index_.isEmpty() ? nullptr : def_.index(index_);
    if (!idx || format::IndexIsRowOrder(def_, *idx)) return QStringLiteral(" ORDER BY rowid");
    QStringList parts;
    for (const auto& f : idx->fields) parts << keyExpr(f, idx->caseInsensitive);
    // The row id comes last so that rows with equal keys have a fixed order; prepareInOrder relies
    // on it to go on after the last row read.
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1Char(',')) + QStringLiteral(",rowid");
}

// Without an index the key is the auto-increment field; with neither it is empty, and range values
// then produce no terms.
Table::OrderKey Table::orderKey() const {
    OrderKey key;
    if (const IndexDef* idx = def_.index(index_)) {
        key.fields = idx->fields;
        key.ci = idx->caseInsensitive;
    } else if (!def_.autoIncField().isEmpty()) {
        key.fields << def_.autoIncField();
    }
    return key;
}

// Compares the key fields as one row value, the first difference deciding: (a,b)>=(2,5) lets in
// (2,7) and (3,1) but not (2,4). Fewer values than fields bound just the leading ones, and with
// none left the result is empty and binds is untouched.
QString Table::keyTuple(const OrderKey& key, int from, const QVariantList& values, const char* op,
                        std::vector<QVariant>& binds) const {
    const int n = std::min<int>(values.size(), key.fields.size());
    if (n <= from) return {};
    QStringList l, r;
    for (int i = from; i < n; ++i) {
        l << keyExpr(key.fields[i], key.ci);
        r << QStringLiteral("?");
        binds.push_back(sql::ToStorage(def_.field(key.fields[i])->type, values[i]));
    }
    return QStringLiteral("(%1)%2(%3)").arg(l.join(QLatin1Char(',')), QLatin1String(op), r.join(QLatin1Char(',')));
}

Table::ViewTerms Table::viewTerms() const {
    ViewTerms t;
    const OrderKey key = orderKey();
    const QVariantList& lo = rangeLow_;
    const QVariantList& hi = rangeHigh_;
    auto typeOf = [&](int i) { return def_.field(key.fields[i])->type; };
    int eq = 0;
    // Leading fields with the same value at both ends become plain equalities. Low (7,1) and high
    // (7,9) give a=7, then b>=1 and b<=9, with equalFields 1; prepareInOrder takes the fields from
    // there on as the ones that still vary.
    while (eq < lo.size() && eq < hi.size() && eq < key.fields.size() &&
           sql::ToStorage(typeOf(eq), lo[eq]) == sql::ToStorage(typeOf(eq), hi[eq])) {
        t.equal << keyExpr(key.fields[eq], key.ci) + QStringLiteral("=?");
        t.equalBinds.push_back(sql::ToStorage(typeOf(eq), lo[eq]));
        ++eq;
    }
    t.equalFields = eq;
    t.low = keyTuple(key, eq, lo, ">=", t.lowBinds);
    t.high = keyTuple(key, eq, hi, "<=", t.highBinds);
    return t;
}

QString Table::whereClause(std::vector<QVariant>& binds) const {
    if (!rangeActive_) return {};
    if (linkEmpty_) return QStringLiteral(" WHERE 0");
    ViewTerms t = viewTerms();
    QStringList terms = t.equal;
    // Placeholders are matched by position, so the binds must follow the order of the terms:
    // equal, low, high.
    binds.insert(binds.end(), t.equalBinds.begin(), t.equalBinds.end());
    if (!t.low.isEmpty()) {
        terms << t.low;
        binds.insert(binds.end(), t.lowBinds.begin(), t.lowBinds.end());
    }
    if (!t.high.isEmpty()) {
        terms << t.high;
        binds.insert(binds.end(), t.highBinds.begin(), t.highBinds.end());
    }
    // A range that is active but has no values at either end restricts nothing.
    if (terms.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void Table::setIndex(const QString& name) {
    if (!name.isEmpty() && !def_.index(name))
        throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no index %2").arg(def_.name, name));
    index_ = name.isEmpty() ? QString() : def_.index(name)->name;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        loadRows(0);
        notifyDetails();
    }
}

void Table::checkView(const QString& index, const QVariantList& low, const QVariantList& high) const {
    const IndexDef* idx = index.isEmpty() ? nullptr : def_.index(index);
    if (!index.isEmpty() && !idx)
        throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no index %2").arg(def_.name, index));
    // Without an index a range can hold one value at each end. The two ends need not be equally
    // long.
    const int n = idx ? static_cast<int>(idx->fields.size()) : 1;
    if (low.size() > n || high.size() > n)
        throw DbError(DbError::Kind::Value, QStringLiteral("range of %1 has more values than its index").arg(def_.name));
    // In SQL a comparison with null is never true, so a null bound would silently empty the view.
    for (const auto& v : low + high)
        if (!v.isValid() || v.isNull()) throw DbError(DbError::Kind::Value, QStringLiteral("range of %1 with an empty value").arg(def_.name));
}

void Table::setRange(const QVariantList& low, const QVariantList& high) {
    // Checked before any member changes, so a refused range leaves the view as it was.
    checkView(index_, low, high);
    rangeLow_ = low;
    rangeHigh_ = high;
    rangeActive_ = true;
    linkEmpty_ = false;
    if (isOpen()) {
        loadRows(0);
        notifyDetails();
    }
}

void Table::setView(const View& view) {
    // The values are checked against the index they arrive with, not the current one. Setting both
    // together also loads the rows once instead of twice.
    checkView(view.index, view.low, view.high);
    index_ = view.index.isEmpty() ? QString() : def_.index(view.index)->name;
    rangeLow_ = view.low;
    rangeHigh_ = view.high;
    rangeActive_ = !view.low.isEmpty() || !view.high.isEmpty();
    linkEmpty_ = false;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        loadRows(0);
        notifyDetails();
    }
}

void Table::cancelRange() {
    rangeActive_ = false;
    linkEmpty_ = false;
    rangeLow_.clear();
    rangeHigh_.clear();
    if (isOpen()) {
        // The current row still belongs to the wider view, so its id is passed on, where a new
        // index or range passes 0.
        loadRows(bookmark());
        notifyDetails();
    }
}

}  // namespace morvane::dataset
