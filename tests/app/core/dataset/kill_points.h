#pragma once
// Kill points: a piece of work run in a child process that ends itself right after its N-th
// write to disk, as a kill -9 at that moment would, for N = 1, 2, ... up to the last write. A write is
// every write, truncation and removal SQLite makes (counted through its table of system calls)
// and every rename, link and removal of the program's own (its file-step hook): between two of
// them the disk holds nothing new, so these are all the states a kill can leave behind.
//
// By default `quick` points spread over the whole work and every one of the last `quick` / 2
// (where a work swaps its result into place) are tried; with the environment variable
// MORVANE_TEST_ROUNDS set, every one of them.
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/core/dataset/file_steps.h"

namespace testsupport {

namespace killpoints {

constexpr int kKilled = 77;
constexpr int kFinished = 0;
constexpr int kThrew = 98;

inline int limit = INT_MAX;
inline int count = 0;

inline void Tick() {
    if (++count >= limit) _exit(kKilled);
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using UnlinkFn = int (*)(const char*);
using TruncateFn = int (*)(int, off_t);
inline sqlite3_syscall_ptr realWrite, realPwrite, realPwrite64, realUnlink, realTruncate;

// Each call is made first and counted after: the process stops right after its N-th write.
template <typename R>
R Counted(R result) {
    Tick();
    return result;
}
inline ssize_t Write(int fd, const void* b, size_t n) { return Counted(reinterpret_cast<WriteFn>(realWrite)(fd, b, n)); }
inline ssize_t Pwrite(int fd, const void* b, size_t n, off_t o) { return Counted(reinterpret_cast<PwriteFn>(realPwrite)(fd, b, n, o)); }
inline ssize_t Pwrite64(int fd, const void* b, size_t n, off_t o) { return Counted(reinterpret_cast<PwriteFn>(realPwrite64)(fd, b, n, o)); }
inline int Unlink(const char* p) { return Counted(reinterpret_cast<UnlinkFn>(realUnlink)(p)); }
inline int Truncate(int fd, off_t n) { return Counted(reinterpret_cast<TruncateFn>(realTruncate)(fd, n)); }

// In the child: count every write from here on and end the process at write `n`.
inline void Arm(int n) {
    limit = n;
    count = 0;
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    auto hook = [&](const char* name, sqlite3_syscall_ptr& real, sqlite3_syscall_ptr mine) {
        real = vfs->xGetSystemCall(vfs, name);
        if (real) vfs->xSetSystemCall(vfs, name, mine);
    };
    hook("write", realWrite, reinterpret_cast<sqlite3_syscall_ptr>(&Write));
    hook("pwrite", realPwrite, reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite));
    hook("pwrite64", realPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite64));
    hook("unlink", realUnlink, reinterpret_cast<sqlite3_syscall_ptr>(&Unlink));
    hook("ftruncate", realTruncate, reinterpret_cast<sqlite3_syscall_ptr>(&Truncate));
    morvane::dataset::files::SetStepHook([](const char*) { Tick(); });
}

// Runs `work` in a child armed at `n`; the child's exit code (kKilled when it was stopped).
inline int RunChild(int n, const std::function<void()>& work, int* writes = nullptr) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        Arm(n);
        int rc = kFinished;
        try {
            work();
        } catch (...) {
            rc = kThrew;
        }
        const int done = count;
        [[maybe_unused]] auto w = ::write(pipefd[1], &done, sizeof done);
        _exit(rc);
    }
    ::close(pipefd[1]);
    int done = 0;
    if (::read(pipefd[0], &done, sizeof done) == sizeof done && writes) *writes = done;
    ::close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace killpoints

struct KillPointRun {
    int writes = 0;   // writes of the whole work
    int tried = 0;    // kill points tried
};

// For each kill point tried: `prepare()` (in this process) sets the scene afresh, `work()` runs
// in a child stopped at that point, `check(n)` (in this process) looks at what it left behind.
// `work` must finish in a child that is never stopped, else the run reports writes = -1.
inline KillPointRun RunKillPoints(const std::function<void()>& prepare, const std::function<void()>& work,
                                  const std::function<void(int point)>& check, int quick = 40) {
    KillPointRun run;
    prepare();
    if (killpoints::RunChild(INT_MAX, work, &run.writes) != killpoints::kFinished) {
        run.writes = -1;
        return run;
    }
    std::set<int> points;
    if (std::getenv("MORVANE_TEST_ROUNDS") || run.writes <= quick) {
        for (int n = 1; n <= run.writes; ++n) points.insert(n);
    } else {
        for (int i = 0; i < quick; ++i) points.insert(1 + static_cast<int>(static_cast<long long>(i) * (run.writes - 1) / (quick - 1)));
        // Every one of the last writes: there a work swaps its result into place.
        for (int n = std::max(1, run.writes - quick / 2); n <= run.writes; ++n) points.insert(n);
    }
    for (const int n : points) {
        prepare();
        killpoints::RunChild(n, work);
        check(n);
        ++run.tried;
    }
    return run;
}

// Rounds of a race test: MORVANE_TEST_ROUNDS when set, else `quick`.
inline int Rounds(int quick) {
    const char* v = std::getenv("MORVANE_TEST_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : quick;
}

}  // namespace testsupport
