#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

// O_NOFOLLOW refuses a link at the last component (ELOOP); the descriptor is not inherited by
// programs the host starts.
std::FILE* OpenNoFollow(const std::string& path, int flags, const char* mode) {
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

}  // namespace

std::FILE* OpenForAppend(const std::string& path) {
    return OpenNoFollow(path, O_WRONLY | O_CREAT | O_APPEND, "a");
}

std::FILE* OpenForWrite(const std::string& path) {
    // Truncate only after the open has proved the name is no link, and only a regular file.
    std::FILE* file = OpenNoFollow(path, O_WRONLY | O_CREAT, "w");
    if (!file) return nullptr;
    struct stat st {};
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fileno(file), 0) != 0) {
        int err = errno;
        std::fclose(file);
        errno = err;
        return nullptr;
    }
    return file;
}

std::FILE* OpenForRead(const std::string& path) { return OpenNoFollow(path, O_RDONLY, "r"); }

bool AppendToFile(const std::string& path, const std::string& text) {
    std::FILE* file = OpenForAppend(path);
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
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
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    if (out == "." || out == "..") return "";
    return out;
}

std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) c = ' ';
    }
    return out;
}

}  // namespace platform
