#ifndef MORVANE_HOST_WINDOW_H
#define MORVANE_HOST_WINDOW_H
/*
 * The window-message layer as a host program sees it, for libecr and libpos alike.
 *
 * Neither library starts a thread: an exchange runs inside the host's call, and while it waits
 * for a device the library pumps the calling thread's messages. A host takes part in three ways:
 *
 *  - it registers a window: a callback and its context, answered by a handle (an opaque key,
 *    never an address, never reused). The handle is what ECR_SetMsgParams and POS_Set_HWND /
 *    POS_Server_Listen take; the libraries post or send their progress messages to it, and an
 *    unknown or unregistered handle gets nothing;
 *  - it installs a pump hook: called once each time a library (or the host) pumps, so the host
 *    can keep its own event loop alive during a long exchange, and may call ECR_Abort or
 *    POS_Break there to end it;
 *  - it pumps itself (HOST_PumpMessages) to deliver what was posted to its windows outside an
 *    exchange.
 *
 * Posted messages are delivered on the thread that registered the window, only while that
 * thread pumps. Handlers run without any lock held: they may post, pump again or unregister
 * their own window. Everything here is implemented by the platform library (libplatform.so),
 * which both libraries share in a process.
 */
#include <stdint.h>

#if defined(__GNUC__)
#define HOST_API __attribute__((visibility("default")))
#else
#define HOST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A registered window; 0 is never a window. The same value as ECR_WINDOW and POS_HWND. */
typedef uintptr_t HOST_WINDOW;

/* Receives the messages posted or sent to a window. */
typedef void (*HOST_MessageHandler)(void* context, HOST_WINDOW window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam);
/* The same for a window that answers what is sent to it (the terminal link's server questions
 * after POS_Server_Listen): the result is the answer; posted messages ignore it. */
typedef intptr_t (*HOST_AnsweringHandler)(void* context, HOST_WINDOW window, uint32_t message, uintptr_t wparam,
                                          intptr_t lparam);
/* Called once per pump. */
typedef void (*HOST_PumpHook)(void* context);

/* Registers a window of the calling thread; 0 for a null handler. */
HOST_API HOST_WINDOW HOST_RegisterWindow(HOST_MessageHandler handler, void* context);
HOST_API HOST_WINDOW HOST_RegisterAnsweringWindow(HOST_AnsweringHandler handler, void* context);
/* Forgets the window and drops its queued messages; safe from its own handler. */
HOST_API void HOST_UnregisterWindow(HOST_WINDOW window);

/* Installs the one pump hook of the process (a null hook removes it); the context is handed
 * to every call. */
HOST_API void HOST_SetPumpHook(HOST_PumpHook hook, void* context);

/* Delivers the messages queued for windows of the calling thread, then calls the pump hook.
 * Returns when the queue is empty or `budgetMs` milliseconds have passed (checked after each
 * message); the number of messages delivered. */
HOST_API int HOST_PumpMessages(int32_t budgetMs);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_HOST_WINDOW_H */
