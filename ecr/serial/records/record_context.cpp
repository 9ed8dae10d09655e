/*
 * Gives the record codecs one way to reach the host's record, the configuration and the model row.
 * The methods keep no state of their own: they forward to the referenced objects, which must
 * outlive the context.
 */
#include "ecr/serial/records/record_context.h"

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {
// ChoosePluShape tests the same two models by number, so a change here must be made there too.
constexpr uint16_t kModelsWithoutBarcode[] = {64, 80};
}

int32_t RecordContext::Group() const { return row.group; }

uint16_t RecordContext::Model() const { return static_cast<uint16_t>(row.model & 0xFFFF); }

// Both conditions are needed: a fiscal register in Czech counts as plain here.
bool RecordContext::FiscalOtherLanguage() const { return config.Fiscal() && config.Language() != kLanguageCzech; }

bool RecordContext::NoBarcode() const {
    for (uint16_t model : kModelsWithoutBarcode)
        if (Model() == model) return true;
    return false;
}

bool RecordContext::Has(std::string_view head) const { return record.FindHead(head) >= 0; }

std::string RecordContext::Value(std::string_view head) const { return record.GetValueByName(head, true); }

std::string RecordContext::DeviceValue(std::string_view head) const {
    return record.GetValueByNameForDevice(head, true);
}

int32_t RecordContext::IntValue(std::string_view head) const { return ToInt(Value(head)); }

void RecordContext::Set(std::string_view head, std::string_view value) const { record.SetValue(head, value); }

// Const although it changes the record, since the context holds only a reference to it.
void RecordContext::SetFromDevice(std::string_view head, std::string_view value) const {
    record.SetValueFromDevice(head, value);
}

}  // namespace ecr
