#pragma once
// For tests of code that once blocked for good (an open() or read() of a named pipe): the test
// process ends with SIGALRM when the guarded part has not returned within the time given, so
// such a fault fails the test instead of hanging the whole run.
#include <unistd.h>

namespace testsupport {

class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 30) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace testsupport
