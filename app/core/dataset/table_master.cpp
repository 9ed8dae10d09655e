// Master and detail: a detail shows the rows that belong to its master's current row and follows
// the master as it moves.
#include "app/core/dataset/table.h"

#include <algorithm>

namespace morvane::dataset {

void Table::setMaster(Table* master, const QStringList& masterFields, const QStringList& detailFields) {
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    masterFields_ = masterFields;
    detailFields_ = detailFields;
    linkValues_.clear();
    if (!master_) {
        if (rangeActive_ && isOpen()) cancelRange();
        rangeActive_ = false;
        return;
    }
    if (masterFields.size() != detailFields.size() || masterFields.isEmpty())
        throw DbError(DbError::Kind::Value, QStringLiteral("link of %1 needs matching fields").arg(def_.name));
    master_->details_.push_back(this);
    if (isOpen()) applyMasterRange();
}

void Table::applyMasterRange() {
    if (!master_) return;
    QVariantList vals;
    bool empty = !master_->isOpen() || (master_->isEmpty() && master_->state() == DataState::Browse);
    if (!empty)
        for (const auto& f : masterFields_) {
            const QVariant v = master_->value(f);
            if (v.isNull()) empty = true;
            vals << v;
        }
    if (isOpen() && rangeActive_ && linkValues_ == vals && linkEmpty_ == empty && !vals.isEmpty()) return;
    linkValues_ = vals;
    rangeActive_ = true;
    linkEmpty_ = empty;
    rangeLow_ = rangeHigh_ = empty ? QVariantList() : vals;
    if (isOpen()) {
        if (state_ != DataState::Browse) cancel();
        try {
            loadRows(0);
        } catch (...) {
            linkValues_.clear();  // not shown yet: the next move of the master tries again
            throw;
        }
        notifyDetails();
    }
}

void Table::notifyDetails() {
    if (detailsHeld_ > 0) return;  // they follow when the hold ends
    for (Table* d : details_)
        if (d->isOpen()) d->applyMasterRange();
}

Table::DetailsHold::~DetailsHold() {
    if (--master_.detailsHeld_ > 0 || !master_.isOpen()) return;
    try {
        master_.notifyDetails();
    } catch (const std::exception&) {
        // A detail that could not follow keeps no link values, so the next move of its master
        // reads it again; a destructor must not throw.
    }
}

}  // namespace morvane::dataset
