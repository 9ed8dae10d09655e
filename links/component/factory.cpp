// The component's one entry point for the platform's component registry.
#include <cstring>
#include <new>

#include "links/component/comm_lib_object.h"

extern "C" __attribute__((visibility("default"))) void* MorvaneCreateComponent(const char* progId,
                                                                               const char* interfaceId) {
    if (!progId || !interfaceId || std::strcmp(interfaceId, kelvox::kInterfaceId) != 0) return nullptr;
    return static_cast<kelvox::ICommLib*>(new (std::nothrow) kelvox::CCommLib());
}
