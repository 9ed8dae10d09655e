#pragma once
// The serial driver's own default head lists: registers in fiscal other-language mode (FISCAL
// set, LANGUAGE not Czech) know other fields than the catalogue's family-1 lists name, so for
// those the driver gives lists of its own. Everywhere else the catalogue's list stays.
#include <cstdint>
#include <span>

namespace ecr {

struct SerialHeadList {
    int32_t tableId;
    const char* heads;
};
std::span<const SerialHeadList> FiscalOtherLanguageHeadLists();

// The driver's list of the table in the mode, or null (the catalogue's list then holds).
const char* SerialDefaultHeadList(int32_t tableId, bool fiscalOtherLanguage);

}  // namespace ecr
