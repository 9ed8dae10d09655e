/*
 * A small fixed hash table with linear probing: lookups and inserts walk the same short run of
 * slots, and a slot once filled is never emptied.
 */
#include "app/core/dataset/field_names.h"

#include <cstring>

namespace morvane::dataset {

std::size_t FieldNames::Hash(QStringView name) {
    // FNV-1a over the UTF-16 units: field names are a handful of characters.
    std::size_t h = 14695981039346656037ull;
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

// An empty slot ends the search, since remember() would have used it. With a hash that falls on
// slot 254, the probes are 254, 255, then 0 to 5.
int FieldNames::find(QStringView name) const {
    const std::size_t h = Hash(name);
    for (int p = 0; p < kProbes; ++p) {
        const Slot& s = slots_[(h + static_cast<std::size_t>(p)) % kSlots];
        if (s.handle == kNotCached) return kNotCached;
        if (s.hash == h && s.name.size() == name.size() &&
            (s.name.constData() == name.data() ||
             std::memcmp(s.name.constData(), name.data(), static_cast<std::size_t>(name.size()) * sizeof(QChar)) == 0))
            return s.handle;
    }
    return kNotCached;
}

// Passing kNotCached as the handle would make the slot look empty and hide names stored further
// along its run.
void FieldNames::remember(const QString& name, int handle) {
    const std::size_t h = Hash(name);
    Slot* target = &slots_[h % kSlots];   // when every probed slot is taken, the first gives way
    for (int p = 0; p < kProbes; ++p) {
        Slot& s = slots_[(h + static_cast<std::size_t>(p)) % kSlots];
        if (s.handle == kNotCached || (s.hash == h && s.name == name)) {
            target = &s;
            break;
        }
    }
    target->name = name;
    target->hash = h;
    target->handle = handle;
}

}  // namespace morvane::dataset
