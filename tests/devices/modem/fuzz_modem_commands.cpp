// Any bytes from the PC side: the emulated modem answers or stays silent, never more than a
// bounded answer per byte, and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/modem/modem_emulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    devices::ModemOptions options;
    options.busyDigit = size > 0 ? static_cast<char>(data[0]) : '\0';
    devices::ModemEmulator modem(options);
    const std::string answer = modem.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.size() > 32 * (size + 1)) std::abort();
    return 0;
}
