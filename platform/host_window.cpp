// The C interface of the window-message layer (include/host_window.h): what a host written in
// C needs to take part in the libraries' waits. Each function is the C++ one of messages.h.
#include "host_window.h"

#include "platform/messages.h"

extern "C" {

HOST_WINDOW HOST_RegisterWindow(HOST_MessageHandler handler, void* context) {
    return platform::RegisterWindow(handler, context);
}

HOST_WINDOW HOST_RegisterAnsweringWindow(HOST_AnsweringHandler handler, void* context) {
    return platform::RegisterAnsweringWindow(handler, context);
}

void HOST_UnregisterWindow(HOST_WINDOW window) { platform::UnregisterWindow(window); }

void HOST_SetPumpHook(HOST_PumpHook hook, void* context) { platform::SetPumpHook(hook, context); }

int HOST_PumpMessages(int32_t budgetMs) { return platform::PumpMessages(budgetMs < 0 ? 0 : budgetMs); }

}  // extern "C"
