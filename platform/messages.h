#pragma once
// Window messages without a windowing system. A host registers a window and gets an opaque
// handle; the libraries post (handle, message, wparam, lparam) to it. Posts go into the queue
// of the thread that registered the window and are delivered when that thread pumps.
// Pumping also calls the host's pump hook (the Qt program processes its events there), so a
// host window stays alive while a library call waits for a device.
#include <cstdint>

#include "platform/api.h"
#include "platform/clock.h"

namespace platform {

using WindowHandle = uintptr_t;   // 0 is never a window
using MessageHandler = void (*)(void* context, WindowHandle window, uint32_t message,
                                uintptr_t wparam, intptr_t lparam);
using PumpHook = void (*)(void* context);
// A handler that answers: what it returns is the result of SendMessage (posted messages
// ignore it).
using AnsweringHandler = intptr_t (*)(void* context, WindowHandle window, uint32_t message,
                                      uintptr_t wparam, intptr_t lparam);

// Registers a window of the calling thread. The handle is a key, never an address.
PLATFORM_API WindowHandle RegisterWindow(MessageHandler handler, void* context);
// The same for a window whose handler answers the messages sent to it.
PLATFORM_API WindowHandle RegisterAnsweringWindow(AnsweringHandler handler, void* context);
// Forgets the window and drops its queued messages. Safe to call from its own handler.
PLATFORM_API void UnregisterWindow(WindowHandle window);
PLATFORM_API bool IsWindow(WindowHandle window);

// Queues a message for the window; false (and nothing queued) for an unknown handle or a
// message id of 0. Never waits and never calls the handler directly.
PLATFORM_API bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Delivers one message at once and returns the handler's answer (0 from a handler that does
// not answer). Only a window of the calling thread is called this way: for a window of
// another thread the message is posted instead and the answer is 0. 0 for an unknown handle
// or a message id of 0.
PLATFORM_API intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Delivers the messages queued for windows of the calling thread, then calls the pump hook.
// Returns when the queue is empty or `budget` ms have passed (checked after each message).
// Returns the number of messages delivered. Re-entrant: a handler may pump again.
PLATFORM_API int PumpMessages(Millis budget = 500);

// Installs the hook that PumpMessages calls once per call (nullptr removes it). One hook per
// process; returns the previous one.
PLATFORM_API PumpHook SetPumpHook(PumpHook hook, void* context);

// Messages queued for windows of the calling thread.
PLATFORM_API int PendingMessages();

}  // namespace platform
