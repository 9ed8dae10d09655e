#include "platform/messages.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

struct Window {
    MessageHandler handler;       // one of the two is set
    AnsweringHandler answering;
    void* context;
    std::thread::id owner;

    intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) const {
        if (answering) return answering(context, window, message, wparam, lparam);
        handler(context, window, message, wparam, lparam);
        return 0;
    }
};

struct Message {
    WindowHandle window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

struct Registry {
    std::mutex mutex;
    // Handles count up from a base and are never reused, so a stale handle a host kept after
    // unregistering can never reach a newer window.
    WindowHandle nextHandle = 0x10001;
    std::unordered_map<WindowHandle, Window> windows;
    std::map<std::thread::id, std::deque<Message>> queues;
    PumpHook hook = nullptr;
    void* hookContext = nullptr;
    // Mirrors of "any message queued for any thread" and "a hook is set", changed under the
    // mutex, so that a pump with nothing to do (the common case, once per read and write of a
    // link) takes no lock. A message posted from another thread while a pump looks is taken
    // by the next pump, as if it had come just after this one.
    std::atomic<size_t> queued{0};
    std::atomic<bool> hooked{false};
};

// Built on first use and never destroyed, so posts from other libraries' static destructors
// still find it.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

namespace {

WindowHandle Register(const Window& window) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    WindowHandle handle = r.nextHandle++;
    r.windows.emplace(handle, window);
    return handle;
}

}  // namespace

WindowHandle RegisterWindow(MessageHandler handler, void* context) {
    if (!handler) return 0;
    return Register(Window{handler, nullptr, context, std::this_thread::get_id()});
}

WindowHandle RegisterAnsweringWindow(AnsweringHandler handler, void* context) {
    if (!handler) return 0;
    return Register(Window{nullptr, handler, context, std::this_thread::get_id()});
}

void UnregisterWindow(WindowHandle window) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return;
    auto queue = r.queues.find(it->second.owner);
    if (queue != r.queues.end()) {
        const size_t removed =
            std::erase_if(queue->second, [window](const Message& m) { return m.window == window; });
        r.queued.fetch_sub(removed, std::memory_order_release);
        if (queue->second.empty()) r.queues.erase(queue);
    }
    r.windows.erase(it);
}

bool IsWindow(WindowHandle window) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.windows.count(window) != 0;
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == 0 || message == 0) return false;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return false;
    r.queues[it->second.owner].push_back(Message{window, message, wparam, lparam});
    r.queued.fetch_add(1, std::memory_order_release);
    return true;
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == 0 || message == 0) return 0;
    Registry& r = TheRegistry();
    Window target;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.windows.find(window);
        if (it == r.windows.end()) return 0;
        if (it->second.owner != std::this_thread::get_id()) {
            r.queues[it->second.owner].push_back(Message{window, message, wparam, lparam});
            r.queued.fetch_add(1, std::memory_order_release);
            return 0;
        }
        target = it->second;
    }
    // Called without the lock, as from the pump.
    return target.Deliver(window, message, wparam, lparam);
}

namespace {

// Delivers the calling thread's queued messages until the queue is empty or the budget is
// spent: the count delivered.
int DeliverQueued(Registry& r, Millis budget) {
    const auto self = std::this_thread::get_id();
    const Millis start = TickMs();
    int delivered = 0;
    for (;;) {
        Message m;
        Window target;
        {
            std::lock_guard lock(r.mutex);
            auto queue = r.queues.find(self);
            if (queue == r.queues.end() || queue->second.empty()) break;
            m = queue->second.front();
            queue->second.pop_front();
            r.queued.fetch_sub(1, std::memory_order_release);
            if (queue->second.empty()) r.queues.erase(queue);
            auto it = r.windows.find(m.window);
            if (it == r.windows.end()) continue;
            target = it->second;
        }
        // Called without the lock: a handler may post, pump again or unregister its window.
        target.Deliver(m.window, m.message, m.wparam, m.lparam);
        ++delivered;
        if (TickMs() - start > budget) break;
    }
    return delivered;
}

}  // namespace

int PumpMessages(Millis budget) {
    Registry& r = TheRegistry();
    const int delivered = r.queued.load(std::memory_order_acquire) != 0 ? DeliverQueued(r, budget) : 0;
    if (!r.hooked.load(std::memory_order_acquire)) return delivered;
    PumpHook hook;
    void* context;
    {
        std::lock_guard lock(r.mutex);
        hook = r.hook;
        context = r.hookContext;
    }
    if (hook) hook(context);
    return delivered;
}

PumpHook SetPumpHook(PumpHook hook, void* context) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    PumpHook previous = r.hook;
    r.hook = hook;
    r.hookContext = hook ? context : nullptr;
    r.hooked.store(hook != nullptr, std::memory_order_release);
    return previous;
}

int PendingMessages() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto queue = r.queues.find(std::this_thread::get_id());
    return queue == r.queues.end() ? 0 : static_cast<int>(queue->second.size());
}

}  // namespace platform
