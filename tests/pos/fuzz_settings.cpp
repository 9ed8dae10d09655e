// Settings file: any text loads into settings that read back, and any number text converts
// or is refused without harm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pos/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pos::CPosConfig config;
    config.LoadText(text);
    for (const char* key : {"TIMEOUT", "INDEX", "DECIMAL", "COM_STOP_BIT", "COM_LPT_TCP", "PASSWORD"})
        (void)config.GetValue(key);
    config.SetValue("TIMEOUT", "1");
    std::string number(text.substr(0, 64));
    config.decimal = ',';
    config.ConvertDecimal(number, true);
    config.ConvertDecimal(number, false);
    return 0;
}
