// The fields a reader announces before reading them: they join the set the row windows read.
#include "app/core/dataset/table.h"

namespace morvane::dataset {

void Table::wantFields(const QStringList& fields) {
    // Before the table is open there is no set to join: opening starts it empty.
    if (wanted_.size() != static_cast<size_t>(def_.fields.size()) || present_.size() != wanted_.size()) return;
    bool widened = false;
    for (const QString& name : fields) {
        const int i = columnIndex(name);
        if (i < 0 || !present_[static_cast<size_t>(i)] || wanted_[static_cast<size_t>(i)]) continue;
        wanted_[static_cast<size_t>(i)] = true;
        widened = true;
    }
    // The next window is read with the wider set; one already read keeps its cells, and a
    // field it lacks is read into it when first asked for, as before.
    if (widened) dropBlockStmts();
}

}  // namespace morvane::dataset
