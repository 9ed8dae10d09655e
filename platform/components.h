#pragma once
// In-process components by ProgID, in place of COM. A registry maps a ProgID to a shared
// object; only objects inside the trusted component folder are loaded (by default the
// "components" folder beside libplatform.so, i.e. build/lib/components; the environment
// variable MORVANE_COMPONENT_DIR may name another folder, which must be owned by root or
// the current user and not writable by others). A component exports
//     extern "C" void* MorvaneCreateComponent(const char* progId, const char* interfaceId);
// and the caller owns what it returns through the interface it asked for.
#include <string>
#include <vector>

#include "platform/api.h"

namespace platform {

// The registry file is "<component dir>/registry.txt" with lines "ProgID=file.so"; the file
// name must be a bare name. Blank lines and lines starting with '#' are ignored.
PLATFORM_API std::string ComponentDirectory();
PLATFORM_API std::vector<std::string> RegisteredProgIds();

// Creates an instance: nullptr (and a reason in `error` when given) when the ProgID is not
// registered, the object cannot be loaded or has no factory, or the factory refuses.
PLATFORM_API void* CreateComponent(const std::string& progId, const std::string& interfaceId,
                                   std::string* error = nullptr);

}  // namespace platform
