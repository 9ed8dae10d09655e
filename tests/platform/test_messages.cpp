#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"

using namespace platform;

namespace {

struct Received {
    WindowHandle window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

struct Recorder {
    std::vector<Received> got;
    static void Handle(void* context, WindowHandle window, uint32_t message, uintptr_t wparam,
                       intptr_t lparam) {
        static_cast<Recorder*>(context)->got.push_back({window, message, wparam, lparam});
    }
};

// Each test runs in its own process, but a test must still leave no hook behind for the next
// part of itself.
struct HookReset {
    ~HookReset() { SetPumpHook(nullptr, nullptr); }
};

}  // namespace

TEST(Messages, AMessagePostedDuringAWaitReachesItsHandler) {
    Recorder recorder;
    WindowHandle window = RegisterWindow(&Recorder::Handle, &recorder);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(IsWindow(window));

    // A device wait: poll and pump until the progress message came, as the libraries do.
    std::thread device([window] {
        SleepMs(50);
        EXPECT_TRUE(PostMessage(window, 0x8001, 0, 42));
    });
    const Millis start = TickMs();
    while (recorder.got.empty() && TickMs() - start < 2000) {
        PumpMessages();
        SleepMs(1);
    }
    device.join();
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].window, window);
    EXPECT_EQ(recorder.got[0].message, 0x8001u);
    EXPECT_EQ(recorder.got[0].wparam, 0u);
    EXPECT_EQ(recorder.got[0].lparam, 42);
    UnregisterWindow(window);
}

TEST(Messages, UnknownHandlesAndEmptyMessagesAreRefused) {
    Recorder recorder;
    WindowHandle window = RegisterWindow(&Recorder::Handle, &recorder);
    // The address of a real object is no handle: handles are keys, never dereferenced.
    for (WindowHandle bad : {WindowHandle{0}, window + 1000, reinterpret_cast<WindowHandle>(&recorder)})
        EXPECT_FALSE(PostMessage(bad, 1, 2, 3)) << bad;
    EXPECT_FALSE(PostMessage(window, 0, 2, 3));
    EXPECT_EQ(PendingMessages(), 0);

    // A window closed with messages still queued gets none of them, and later posts fail.
    EXPECT_TRUE(PostMessage(window, 1, 0, 0));
    EXPECT_TRUE(PostMessage(window, 2, 0, 0));
    EXPECT_EQ(PendingMessages(), 2);
    UnregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(PendingMessages(), 0);
    EXPECT_FALSE(PostMessage(window, 3, 0, 0));
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(recorder.got.empty());
    UnregisterWindow(window);  // twice is harmless

    // A new window never gets an old handle back.
    WindowHandle next = RegisterWindow(&Recorder::Handle, &recorder);
    EXPECT_NE(next, window);
    UnregisterWindow(next);
    EXPECT_EQ(RegisterWindow(nullptr, nullptr), 0u);
}

TEST(Messages, PostsFromAnotherThreadWaitForTheOwningThreadToPump) {
    Recorder mine;
    WindowHandle myWindow = RegisterWindow(&Recorder::Handle, &mine);

    std::atomic<int> otherDelivered{-1};
    std::atomic<bool> posted{false};
    std::atomic<bool> otherPumped{false};
    std::thread other([&] {
        while (!posted) SleepMs(1);
        // Another thread's pump must not deliver this thread's messages.
        otherDelivered = PumpMessages();
        otherPumped = true;
    });
    for (uintptr_t i = 1; i <= 3; ++i) {
        std::thread poster([&, i] { EXPECT_TRUE(PostMessage(myWindow, 0x400, i, -static_cast<intptr_t>(i))); });
        poster.join();
    }
    posted = true;
    other.join();
    EXPECT_EQ(otherDelivered, 0);
    EXPECT_TRUE(mine.got.empty());
    EXPECT_EQ(PendingMessages(), 3);

    EXPECT_EQ(PumpMessages(), 3);
    ASSERT_EQ(mine.got.size(), 3u);
    for (uintptr_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mine.got[i].wparam, i + 1) << "posts keep their order";
        EXPECT_EQ(mine.got[i].lparam, -static_cast<intptr_t>(i + 1));
    }
    UnregisterWindow(myWindow);
}

namespace {

struct Slow {
    int calls = 0;
    static void Handle(void* context, WindowHandle, uint32_t, uintptr_t, intptr_t) {
        ++static_cast<Slow*>(context)->calls;
        SleepMs(30);
    }
};

}  // namespace

TEST(Messages, TheBudgetStopsALongQueueAndTheRestWaits) {
    Slow slow;
    WindowHandle window = RegisterWindow(&Slow::Handle, &slow);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(PostMessage(window, 1, 0, 0));
    const Millis start = TickMs();
    int delivered = PumpMessages(100);
    const Millis took = TickMs() - start;
    // At least 30 ms each: the budget is passed after the fourth message at the latest (sooner
    // on a loaded machine) and it is checked after each one.
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, 4);
    EXPECT_LT(took, 2000);
    EXPECT_EQ(PendingMessages(), 20 - delivered);
    EXPECT_EQ(slow.calls, delivered);
    // A zero budget still delivers one message per call.
    EXPECT_EQ(PumpMessages(0), 1);
    UnregisterWindow(window);
}

namespace {

int hookCalls = 0;
void CountHook(void* context) {
    ++hookCalls;
    EXPECT_EQ(context, &hookCalls);
}

}  // namespace

TEST(Messages, TheHookRunsOncePerPump) {
    HookReset reset;
    EXPECT_EQ(SetPumpHook(&CountHook, &hookCalls), nullptr);
    Recorder recorder;
    WindowHandle window = RegisterWindow(&Recorder::Handle, &recorder);
    EXPECT_EQ(PumpMessages(), 0);  // empty queue: returns at once, hook still runs
    EXPECT_EQ(hookCalls, 1);
    for (int i = 0; i < 5; ++i) PostMessage(window, 7, 0, 0);
    EXPECT_EQ(PumpMessages(), 5);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(SetPumpHook(nullptr, nullptr), &CountHook);
    PumpMessages();
    EXPECT_EQ(hookCalls, 2);
    UnregisterWindow(window);
}

namespace {

// A window procedure that calls back into a waiting library: it posts, pumps again and
// finally closes its own window while a message for it is still queued.
struct Reentrant {
    WindowHandle self = 0;
    std::vector<uint32_t> order;
    static void Handle(void* context, WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
        auto* me = static_cast<Reentrant*>(context);
        me->order.push_back(message);
        if (message == 1) {
            PostMessage(window, 9, 0, 0);
            PumpMessages();
        }
        if (message == 9) {
            PostMessage(window, 10, 0, 0);
            UnregisterWindow(me->self);
        }
    }
};

}  // namespace

TEST(Messages, AHandlerMayPumpAgainAndCloseItsWindow) {
    Reentrant r;
    r.self = RegisterWindow(&Reentrant::Handle, &r);
    PostMessage(r.self, 1, 0, 0);
    PostMessage(r.self, 2, 0, 0);
    EXPECT_EQ(PumpMessages(), 1);
    // The nested pump delivers 2 and then 9; 9 closes the window, so 10 is dropped.
    EXPECT_EQ(r.order, (std::vector<uint32_t>{1, 2, 9}));
    EXPECT_FALSE(IsWindow(r.self));
    EXPECT_EQ(PendingMessages(), 0);
}

TEST(Messages, ASentMessageIsAnsweredAtOnceOnTheOwningThread) {
    struct Asked {
        std::vector<uintptr_t> questions;
        static intptr_t Answer(void* context, WindowHandle, uint32_t, uintptr_t wparam, intptr_t lparam) {
            static_cast<Asked*>(context)->questions.push_back(wparam);
            return wparam == 102 ? lparam + 1 : 0;
        }
    } asked;
    WindowHandle answering = RegisterAnsweringWindow(&Asked::Answer, &asked);
    ASSERT_NE(answering, 0u);
    EXPECT_EQ(SendMessage(answering, 0x40A, 102, 41), 42);
    EXPECT_EQ(SendMessage(answering, 0x40A, 103, 0), 0);
    EXPECT_EQ(asked.questions, (std::vector<uintptr_t>{102, 103}));
    EXPECT_EQ(PendingMessages(), 0);   // delivered, not queued

    // A handler that does not answer is still called; its answer counts as 0.
    Recorder plain;
    WindowHandle quiet = RegisterWindow(&Recorder::Handle, &plain);
    EXPECT_EQ(SendMessage(quiet, 0x40A, 102, 7), 0);
    ASSERT_EQ(plain.got.size(), 1u);
    EXPECT_EQ(plain.got[0].lparam, 7);

    EXPECT_EQ(SendMessage(0x7FFFFFFF, 0x40A, 102, 0), 0);
    EXPECT_EQ(SendMessage(answering, 0, 102, 0), 0);
    EXPECT_EQ(RegisterAnsweringWindow(nullptr, nullptr), 0u);

    // A window of another thread gets the message in its queue instead, answered by 0.
    std::atomic<WindowHandle> other{0};
    std::atomic<bool> sent{false};
    Recorder remote;
    std::thread owner([&] {
        other = RegisterWindow(&Recorder::Handle, &remote);
        while (!sent) SleepMs(1);
        PumpMessages(100);
    });
    while (other == 0) SleepMs(1);
    EXPECT_EQ(SendMessage(other, 0x40A, 105, 0), 0);
    sent = true;
    owner.join();
    ASSERT_EQ(remote.got.size(), 1u);
    EXPECT_EQ(remote.got[0].wparam, 105u);
}
