#pragma once
// A second program instance for tests: a forked child that runs `body` and talks to the test
// over two pipes (one line-free byte per message). The child only touches objects it makes
// itself after the fork and leaves with _exit, so nothing of the parent is run twice.
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ChildProcess {
public:
    // `body(child)` runs in the child; it uses child.send()/child.receive() towards the parent.
    explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            out_ = up[1];
            in_ = down[0];
            int rc = 99;
            try {
                rc = body(*this);
            } catch (...) {
                rc = 98;
            }
            _exit(rc);
        }
        ::close(up[1]);
        ::close(down[0]);
        in_ = up[0];
        out_ = down[1];
    }
    ~ChildProcess() {
        kill();
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool send(char c) { return ::write(out_, &c, 1) == 1; }
    // The next byte from the other side; 0 after `timeoutMs` or when the other side is gone.
    char receive(int timeoutMs = 10000) {
        pollfd p{in_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return 0;
        char c = 0;
        return ::read(in_, &c, 1) == 1 ? c : 0;
    }
    // Ends the child at once (as a crash would) and reaps it.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // Waits for the child to end; its exit code, or -1.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

}  // namespace testsupport
