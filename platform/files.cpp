/*
 * Opens files by path while refusing symbolic links, and shapes text for file names and log lines.
 * The stream openers go through OpenStream to OpenNoLinks, which asks the kernel in one call and
 * falls back to a walk from folder descriptor to folder descriptor. Failed opens report through
 * errno, so clean-up code saves it before closing. No state is kept between calls, and the caller
 * owns each descriptor or stream returned.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Closes its descriptor on every way out of a scope. A copy would close the same number twice, so
// ownership moves by swapping fd.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0 && fd != AT_FDCWD) ::close(fd);
    }
};

// The steps of a path between slashes, without empty and "." steps.
std::vector<std::string> Steps(const std::string& path) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string::npos ? path.size() : slash;
        std::string step = path.substr(start, end - start);
        // "/var//log/./a.txt" gives var, log, a.txt. A ".." is kept as a step and resolved by the
        // kernel from the folder reached so far.
        if (!step.empty() && step != ".") steps.push_back(std::move(step));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return steps;
}

// The descriptor is not inherited by programs the host starts.
std::FILE* OpenStream(const std::string& path, int flags, const char* mode) {
    int fd = OpenNoLinks(path, flags);
    if (fd < 0) return nullptr;
    // The stream owns the descriptor only once fdopen succeeds; until then it must be closed here.
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

}  // namespace

int OpenNoLinksStepwise(const std::string& path, int flags, unsigned mode) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> steps = Steps(path);
    // "/", "." and "logs/" name a folder, not a file to open.
    if (steps.empty() || path.back() == '/') {
        errno = EISDIR;
        return -1;
    }
    const std::string last = steps.back();
    steps.pop_back();
    Descriptor folder{path.front() == '/' ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD};
    // Compared with -1 exactly, because AT_FDCWD is itself negative and a valid start for relative
    // paths.
    if (folder.fd == -1) return -1;
    for (const std::string& step : steps) {
        // O_PATH with O_NOFOLLOW opens a link itself, so it can be told from a folder.
        Descriptor next{::openat(folder.fd, step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
        if (next.fd < 0) return -1;
        struct stat st {};
        if (fstat(next.fd, &st) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        // The step just checked becomes the current folder, and the previous one is closed as next
        // leaves scope. Later lookups start from this descriptor, so renaming a checked folder
        // cannot divert them.
        std::swap(folder.fd, next.fd);
    }
    return ::openat(folder.fd, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

int OpenNoLinks(const std::string& path, int flags, unsigned mode) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    // openat2 rejects a nonzero mode without a creating flag with EINVAL, so the default 0644 must
    // not reach it on a plain read.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // An older kernel, or a sandbox that filters the call: walk the path ourselves.
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return -1;
#endif
    return OpenNoLinksStepwise(path, flags, mode);
}

std::FILE* OpenForAppend(const std::string& path) {
    return OpenStream(path, O_WRONLY | O_CREAT | O_APPEND, "a");
}

std::FILE* OpenForWrite(const std::string& path) {
    // Truncate only after the open has proved the name is no link, and only a regular file.
    std::FILE* file = OpenStream(path, O_WRONLY | O_CREAT, "w");
    if (!file) return nullptr;
    struct stat st {};
    // Devices and pipes skip the truncation and are still returned as open streams.
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fileno(file), 0) != 0) {
        int err = errno;
        std::fclose(file);
        errno = err;
        return nullptr;
    }
    return file;
}

std::FILE* OpenForRead(const std::string& path) { return OpenStream(path, O_RDONLY, "r"); }

bool AppendToFile(const std::string& path, const std::string& text) {
    std::FILE* file = OpenForAppend(path);
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose flushes the buffer, so a full disk may show only here. It stands first in the
    // condition so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

std::string FormatTime(const std::string& pattern, std::time_t when) {
    if (pattern.empty()) return "";
    if (when == 0) when = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&when, &local)) return "";
    // strftime gives 0 both for a buffer too small and for an empty result, so grow a few
    // times and then accept the empty answer.
    std::vector<char> buffer(pattern.size() * 4 + 64);
    // A pattern of 16 characters starts with 128 bytes and ends with 131072 on the sixth try.
    for (int attempt = 0; attempt < 6; ++attempt) {
        size_t n = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &local);
        if (n > 0) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
    return "";
}

std::string SanitiseFileName(const std::string& name) {
    std::string::size_type cut = name.find_last_of("/\\");
    std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string out;
    out.reserve(bare.size());
    for (char c : bare) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and be dropped as
        // control characters.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    // Tested after the control characters are gone, since removing one from between two dots
    // leaves "..".
    if (out == "." || out == "..") return "";
    return out;
}

std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        // Each character is replaced singly, so the length stays the same and CR LF becomes two
        // blanks.
        if ((u < 0x20 && c != '\t') || u == 0x7F) c = ' ';
    }
    return out;
}

}  // namespace platform
