/*
 * Interrupts one long sleep with a repeating SIGALRM and measures on the tick counter that it
 * still lasts its full time, then that zero and negative sleeps return at once.
 */
#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"

using namespace platform;

namespace {

std::atomic<int> alarms{0};
void CountAlarm(int) { ++alarms; }

}  // namespace

TEST(Clock, SleepLastsItsTimeEvenWhenSignalsArrive) {
    struct sigaction action {};
    action.sa_handler = &CountAlarm;  // no SA_RESTART: the signal does cut the sleep short
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
    // First expiry and interval are both 10000 µs, so a 150 ms sleep meets about 15 signals.
    itimerval every10ms{{0, 10000}, {0, 10000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every10ms, nullptr), 0);

    const Millis start = TickMs();
    SleepMs(150);
    const Millis took = TickMs() - start;
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);

    EXPECT_GT(alarms.load(), 3);
    EXPECT_GE(took, 150);
    EXPECT_LT(took, 1500);

    const Millis before = TickMs();
    SleepMs(0);
    SleepMs(-5);
    EXPECT_LT(TickMs() - before, 5);
    EXPECT_GE(TickMs(), before);
}
