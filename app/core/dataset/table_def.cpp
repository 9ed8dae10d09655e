/*
 * Finds a table definition's fields, calculated fields and indexes by name in any letter case,
 * walking the list to the first match or nullptr; the pointer leads into the definition's own
 * list, so it is good only while that list stays unchanged.
 */
#include "app/core/dataset/table_def.h"

namespace morvane::dataset {

const FieldDef* TableDef::field(const QString& n) const {
    for (const auto& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const FieldDef* TableDef::calcField(const QString& n) const {
    for (const auto& f : calcFields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const IndexDef* TableDef::index(const QString& n) const {
    for (const auto& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

QString TableDef::autoIncField() const {
    for (const auto& f : fields)
        if (f.type == FieldType::AutoInc) return f.name;
    return {};
}

bool IsTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}

}  // namespace morvane::dataset
