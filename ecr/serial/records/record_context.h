#pragma once
// What a record codec of the serial driver needs besides the bytes: the host's record, the
// configuration, the model of the current type row and the few driver values a layout depends
// on. Codecs are free functions over a Pole (or a byte block) and this context, so they can be
// run without a link (tests, fuzzing).
#include <cstdint>
#include <string>
#include <string_view>

namespace ecr {

class CEcrConfig;
class CEcrRecord;
struct EcrTypeRow;

struct RecordContext {
    CEcrRecord& record;
    const CEcrConfig& config;
    const EcrTypeRow& row;
    uint32_t pluCapacity = 0;    // the PLU capacity in force (the row's or the register's)
    uint32_t cashierCount = 6;   // the cashier count in force
    bool updating = false;       // an update (read, merge, write back) is running

    int32_t Group() const;
    uint16_t Model() const;      // the low 16 bits of the row's model code
    // FISCAL set with a LANGUAGE other than Czech: the registers of that mode know other fields.
    bool FiscalOtherLanguage() const;
    // Models 64 and 80 carry no barcode.
    bool NoBarcode() const;

    bool Has(std::string_view head) const;
    // The host's value under the head, or the table's default when the record lacks it.
    std::string Value(std::string_view head) const;
    // The same in the register's code page.
    std::string DeviceValue(std::string_view head) const;
    int32_t IntValue(std::string_view head) const;
    void Set(std::string_view head, std::string_view value) const;
    void SetFromDevice(std::string_view head, std::string_view value) const;
};

}  // namespace ecr
