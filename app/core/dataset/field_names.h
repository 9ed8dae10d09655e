#pragma once
// What a table's field names stand for, remembered by their text: readers ask for the same few
// names row after row, spelt as literals, copies or strings built on the spot, and each costs
// the same short hash and compare wherever its characters live.
#include <QString>
#include <QStringView>
#include <cstddef>

namespace morvane::dataset {

class FieldNames {
public:
    static constexpr int kUnknown = -1;   // a name no field answers to
    static constexpr int kNotCached = -2;

    // The handle remembered for `name`, or kNotCached.
    int find(QStringView name) const;
    // Remembers `handle` (a field's handle or kUnknown) for `name`.
    void remember(const QString& name, int handle);

private:
    static std::size_t Hash(QStringView name);
    struct Slot {
        QString name;
        std::size_t hash = 0;
        int handle = kNotCached;
    };
    // A table has up to a few dozen fields; the slots are twice as many as the biggest needs,
    // probed a few at a time, so the names read together do not push each other out.
    static constexpr int kSlots = 256;
    static constexpr int kProbes = 8;
    Slot slots_[kSlots];
};

}  // namespace morvane::dataset
