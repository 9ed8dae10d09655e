#pragma once
// A library linked into the test program lives as long as the process, and some of its state
// cannot be put back through its interface once a test changed it (a port, once chosen, cannot
// be unset; the order of the numbers in a log line follows the last exchange's direction). A
// test that needs the library exactly as loaded starts with
//
//     if (!testsupport::InProcessAsLoaded()) return;
//
// As the first test of its process (one test at a time under ctest) it runs here. After other
// tests, it runs again alone in a new process of the same program, whose failures become its
// own, and the caller returns.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testsupport {

namespace freshprocess {

inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Whether this is the first test the process runs (the one under way counts as run).
inline bool FirstTestOfProcess() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    static bool used = false;   // a repeated run (--gtest_repeat) starts its counts again
    const bool first = !used && unit.successful_test_count() + unit.failed_test_count() +
                                        unit.skipped_test_count() <= 1;
    used = true;
    return first;
}

}  // namespace freshprocess

inline bool InProcessAsLoaded() {
    const std::string name = freshprocess::CurrentTestName();
    if (freshprocess::FirstTestOfProcess()) return true;

    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "no pipe for a new process";
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "no new process";
        return false;
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        const std::string filter = "--gtest_filter=" + name;
        ::execl("/proc/self/exe", "test", filter.c_str(), "--gtest_color=no", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;)
        if (n > 0) output.append(chunk, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        output.find("[  PASSED  ] 1 test.") != std::string::npos;
    EXPECT_TRUE(passed) << name << " in a new process:\n" << output;
    return false;
}

}  // namespace testsupport
