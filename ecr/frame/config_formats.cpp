// The configuration's reading of numbers and register texts: the conversions below it, given
// the places, the decimal character and the character table the configuration holds for the
// current row.
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

int DecimalPlaces(int selector, const CEcrConfig& config) { return config.DecimalPlaces(selector); }

int64_t ParseFixed64(std::string_view text, int selector, const CEcrConfig& config) {
    return ParseFixed64(text, config.DecimalPlaces(selector), config.Decimal());
}

int32_t ParseFixed(std::string_view text, int selector, const CEcrConfig& config) {
    return ParseFixed(text, config.DecimalPlaces(selector), config.Decimal());
}

std::string FormatFixed(int64_t value, int selector, const CEcrConfig& config) {
    return FormatFixed(value, config.DecimalPlaces(selector), config.Decimal());
}

std::string FormatDoubleFixed(double value, int selector, const CEcrConfig& config) {
    return FormatDoubleFixed(value, config.DecimalPlaces(selector), config.Decimal());
}

std::string FromDeviceCharset(std::string_view text, const CEcrConfig& config) {
    return FromDeviceCharset(text, config.FamilyDriver().Charset(config.CurrentGroup()),
                             config.IsLanguage(kLanguageCzech));
}

std::string ToDeviceCharset(std::string_view text, const CEcrConfig& config) {
    return ToDeviceCharset(text, config.FamilyDriver().Charset(config.CurrentGroup()),
                           config.IsLanguage(kLanguageCzech), config.UnknownCharacter());
}

}  // namespace ecr
