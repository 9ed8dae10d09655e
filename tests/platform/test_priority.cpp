/*
 * Checks how priority classes and thread levels translate to nice values, and that PriorityGuard
 * applies one for a scope and puts the old value back. The guard's first argument selects the
 * process (true, with a class) or the calling thread (false, with a level from -2 to 2). The
 * restoring tests note the nice value first, open a guard in an inner scope and compare after it
 * ends. They skip when the user may not return to the starting value.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/priority.h"

using namespace platform;

namespace {

// Going back to a lower nice value needs privileges or a nice limit that allows it; without
// them no guard can restore, so the restoring tests have nothing to show.
bool CanLowerNiceTo(int nice) {
    if (geteuid() == 0) return true;
    rlimit limit{};
    // RLIMIT_NICE holds 20 minus the lowest nice value allowed: a limit of 20 permits 0 and a
    // limit of 30 permits -10. Infinity is tested first because it does not fit the int of the
    // subtraction.
    return getrlimit(RLIMIT_NICE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<int>(limit.rlim_cur) <= nice);
}

}  // namespace

TEST(Priority, ClassesAndLevelsMapToNiceValues) {
    struct Case { uint32_t priorityClass; int nice; };
    constexpr Case kClasses[] = {
        {kIdlePriorityClass, 19},       {kBelowNormalPriorityClass, 10}, {kNormalPriorityClass, 0},
        {kAboveNormalPriorityClass, -5}, {kHighPriorityClass, -10},      {kRealtimePriorityClass, -15},
    };
    for (const auto& c : kClasses) {
        // 99 lies outside the nice range, so a call that returns true without storing a result is
        // noticed.
        int nice = 99;
        EXPECT_TRUE(NiceForPriorityClass(c.priorityClass, &nice)) << c.priorityClass;
        EXPECT_EQ(nice, c.nice) << c.priorityClass;
    }
    // The register library's tables hold 60 and 100 in some rows: no class at all.
    for (uint32_t none : {0u, 60u, 100u, 0x41u, 0xFFFFFFFFu}) EXPECT_FALSE(NiceForPriorityClass(none, nullptr)) << none;

    // Starts above the highest nice value, 19, so the first level passes the comparison and each
    // later one must be strictly lower.
    int previous = 100;
    for (int level = -2; level <= 2; ++level) {
        int nice = 0;
        ASSERT_TRUE(NiceForThreadLevel(level, &nice));
        EXPECT_LT(nice, previous) << "a higher level runs at a lower nice value";
        previous = nice;
    }
    EXPECT_FALSE(NiceForThreadLevel(-3, nullptr));
    EXPECT_FALSE(NiceForThreadLevel(3, nullptr));
}

TEST(Priority, TheGuardRestoresOnEveryWayOut) {
    const int before = CurrentNice(true);
    if (!CanLowerNiceTo(before)) GTEST_SKIP() << "this user may not lower its nice value";
    {
        PriorityGuard guard(true, kBelowNormalPriorityClass);
        EXPECT_TRUE(guard.Changed());
        EXPECT_EQ(CurrentNice(true), 10);
    }
    EXPECT_EQ(CurrentNice(true), before);

    try {
        PriorityGuard guard(true, kIdlePriorityClass);
        EXPECT_EQ(CurrentNice(true), 19);
        // Unwinding destroys the guard before the handler is entered, so the check after the try
        // block sees the restored value.
        throw std::runtime_error("transfer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CurrentNice(true), before);

    // No class: nothing changes, yet whatever the scope did is undone.
    {
        PriorityGuard guard(true, 60);
        EXPECT_FALSE(guard.Changed());
        EXPECT_EQ(CurrentNice(true), before);
        // The change is made behind the guard's back: it must restore the value saved at its
        // construction even though Changed() is false.
        setpriority(PRIO_PROCESS, 0, before + 3);
    }
    EXPECT_EQ(CurrentNice(true), before);
}

TEST(Priority, ThreadModeChangesOnlyTheCallingThread) {
    const int mainBefore = CurrentNice(false);
    if (!CanLowerNiceTo(mainBefore)) GTEST_SKIP() << "this user may not lower its nice value";
    // -100 is no nice value, so a result the worker failed to store cannot pass for a real one.
    int inside = -100;
    int after = -100;
    int threadBefore = -100;
    // Linux keeps a nice value per thread. The worker only records its values; the main thread
    // reads them after join, which makes the plain ints visible without a lock.
    std::thread worker([&] {
        threadBefore = CurrentNice(false);
        {
            PriorityGuard guard(false, -2);
            inside = CurrentNice(false);
        }
        after = CurrentNice(false);
        // 7 is outside the levels, so this guard changes nothing.
        PriorityGuard none(false, 7);
        EXPECT_FALSE(none.Changed());
    });
    worker.join();
    int lowest = 0;
    ASSERT_TRUE(NiceForThreadLevel(-2, &lowest));
    EXPECT_EQ(inside, lowest);
    EXPECT_EQ(after, threadBefore);
    EXPECT_EQ(CurrentNice(false), mainBefore);
}
