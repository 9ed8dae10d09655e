// A "POSdll.cfg" in the host's working folder that is not a settings file: a folder, a FIFO,
// a link to an endless device, a file far too large. Loading the library must neither abort,
// hang nor eat memory: the thing is ignored, the defaults stay and the day's log says why.
// Each load runs in a child process with a time limit (and, outside the sanitiser builds, a
// memory limit), so a library that hangs or grows fails the case instead of the machine.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

// The day's log of the library, named like the library names it.
std::string DayLogName() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[32];
    std::strftime(name, sizeof name, "Log%y%m%d.dat", &tm);
    return name;
}

// Runs `body` in a child process; its text (written to a pipe) comes back, or how the child
// ended when it did not finish: "signal N", "exit N" or "hung".
std::string InChild(const std::function<std::string()>& body, int seconds) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit memory{1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        const std::string text = body();
        [[maybe_unused]] ssize_t n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[4096];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0) text.append(buf, static_cast<size_t>(n));
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(out[0]);
        return "hung";
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    return text;
}

// In the child: load the library in `dir` and report what a host would see.
std::string LoadIn(const std::filesystem::path& dir) {
    if (::chdir(dir.c_str()) != 0) return "no chdir";
    void* pos = dlopen(POS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!pos) return std::string("dlopen: ") + dlerror();
    auto get = reinterpret_cast<const char* (*)(const char*)>(dlsym(pos, "POS_ConfigGet"));
    std::string seen = std::string("TIMEOUT=") + get("TIMEOUT");
    const std::string log = testsupport::ReadFile(dir / DayLogName());
    seen += log.find("\"POSdll.cfg\" ignored") != std::string::npos ? " logged" : " not logged: " + log;
    return seen;
}

void WriteLines(const std::filesystem::path& file, const std::string& line, size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::string block;
    while (block.size() < 65536) block += line;
    for (size_t written = 0; written < bytes; written += block.size()) out << block;
}

}  // namespace

TEST(PosLoad, ASettingsFileThatIsNoRegularFileOrTooLargeIsIgnoredAndLogged) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> plant;
    };
    const Case cases[] = {
        {"a folder", [](const auto& cfg) { std::filesystem::create_directory(cfg); }},
        {"a FIFO without a writer", [](const auto& cfg) { ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const auto& cfg) { std::filesystem::create_symlink("/dev/zero", cfg); }},
        {"16 MiB of settings lines", [](const auto& cfg) { WriteLines(cfg, "TIMEOUT=700\r\n", 16u << 20); }},
        {"a sparse file of 4 GiB", [](const auto& cfg) {
             const int fd = ::open(cfg.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(4) << 30), 0);
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        c.plant(dir / "POSdll.cfg");
        const auto started = std::chrono::steady_clock::now();
        const std::string seen = InChild([&] { return LoadIn(dir.path()); }, 20);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(seen, "TIMEOUT=1000 logged") << c.name;
        EXPECT_LT(took, std::chrono::seconds(5)) << c.name;
    }
}

TEST(PosLoad, ASettingsFileReachedThroughALinkIsStillRead) {
    testsupport::TempDir dir;
    { std::ofstream(dir / "settings.txt", std::ios::binary) << "TIMEOUT=700\r\n"; }
    std::filesystem::create_symlink(dir / "settings.txt", dir / "POSdll.cfg");
    const std::string seen = InChild(
        [&] {
            if (::chdir(dir.path().c_str()) != 0) return std::string("no chdir");
            void* pos = dlopen(POS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
            if (!pos) return std::string("dlopen: ") + dlerror();
            auto get = reinterpret_cast<const char* (*)(const char*)>(dlsym(pos, "POS_ConfigGet"));
            return std::string("TIMEOUT=") + get("TIMEOUT");
        },
        20);
    EXPECT_EQ(seen, "TIMEOUT=700");
}
