#include "links/component/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace kelvox {

std::string ResolveHostFile(const std::string& name) {
    if (name.empty() || name.back() == '/') return "";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "";
    // Every step between slashes is looked at: "..", alone, would climb out of the folder the
    // name is meant to stay in.
    size_t start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        const std::string step = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (step == "..") return "";
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return name;   // relative names stay relative: the working folder is their folder
}

namespace {

// Opens without following a link at any step (a linked folder on the way would carry the
// write elsewhere as surely as a linked file) and without waiting on a pipe or device, then
// insists on a regular file; -1 otherwise.
int OpenRegular(const std::string& path, int flags) {
    const int fd = platform::OpenNoLinks(path, flags | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool WriteHostFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ResolveHostFile(name);
    if (path.empty()) return false;
    Descriptor file{OpenRegular(path, O_WRONLY | O_CREAT)};
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadHostFile(const std::string& name, std::vector<uint8_t>& bytes, size_t most) {
    const std::string path = ResolveHostFile(name);
    if (path.empty()) return false;
    Descriptor file{OpenRegular(path, O_RDONLY)};
    if (file.fd < 0) return false;
    bytes.clear();
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // A file larger than the register can take is refused rather than cut.
        if (bytes.size() + static_cast<size_t>(n) > most) return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace kelvox
