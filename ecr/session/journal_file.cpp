/*
 * Writes journal blocks to files, one file per run of blocks with the same id. WriteBlock checks
 * the block and its id, lets Open start a new file when the id changes or none is open, and
 * appends the bytes after the id. Open first closes the previous file, then takes its name from
 * NameFor and adds a numbered suffix while that name exists. fd_, currentId_ and currentFile_
 * describe the file in progress.
 */
#include "ecr/session/journal_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ecr {

namespace {

constexpr size_t kIdOffset = 1;
constexpr size_t kIdSize = 13;
constexpr size_t kDataOffset = kIdOffset + kIdSize;
constexpr uint8_t kBlockData = 1;
constexpr uint8_t kBlockLast = 252;
// With the plain name tried first, Open makes at most 257 attempts.
constexpr int kMaxSuffix = 256;

// Replaces every occurrence of `a` and of `b`; true when one was found.
bool ReplaceAll(std::string& text, const std::string& a, const std::string& b, const std::string& with) {
    bool found = false;
    for (const std::string* p : {&a, &b}) {
        size_t at = 0;
        while ((at = text.find(*p, at)) != std::string::npos) {
            text.replace(at, p->size(), with);
            // Going on behind the inserted text keeps a replacement from being searched again.
            at += with.size();
            found = true;
        }
    }
    return found;
}

// Position of the extension's "." in the last path component, npos when there is none.
size_t ExtensionAt(const std::string& name) {
    const size_t separator = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a directory: "/a.b/journal" has no extension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::string::npos;
    return dot;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// write() may take fewer bytes than asked, so the loop goes on with the rest; a call interrupted
// by a signal is repeated.
bool WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CJournalFile::CJournalFile(std::string pathTemplate, int32_t ecrNumber)
    : template_(std::move(pathTemplate)), ecrNumber_(ecrNumber) {}

// A close error is lost here; callers who need it call Close themselves.
CJournalFile::~CJournalFile() { Close(); }

bool CJournalFile::IsValidId(const std::string& id) {
    if (id.size() != kIdSize) return false;
    for (size_t i = 0; i < 8; ++i)
        if (!IsDigit(id[i])) return false;
    for (size_t i = 8; i < kIdSize; ++i)
        if (!IsAlnum(id[i])) return false;
    // The digit check above ensures that stoi gets numbers and cannot throw.
    const int year = std::stoi(id.substr(0, 4)), month = std::stoi(id.substr(4, 2)), day = std::stoi(id.substr(6, 2));
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    // February 29 passes for 2024 and 2000 but not for 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// Expects an id that passed IsValidId; substr throws for one shorter than 8 characters. Parts
// without a placeholder are added before the extension: "/j/<d>.bin" with id 20240315A0001 and
// register 3 gives "/j/2024-03-15_A0001_(3).bin".
std::string CJournalFile::NameFor(const std::string& id) const {
    const std::string date = id.substr(0, 4) + "-" + id.substr(4, 2) + "-" + id.substr(6, 2);
    const std::string number = id.substr(8, 5);
    const std::string reg = std::to_string(ecrNumber_);
    std::string name = template_;
    const bool datePlaced = ReplaceAll(name, "<d>", "<D>", date);
    const bool numberPlaced = ReplaceAll(name, "<n>", "<N>", number);
    // A register number of 0 is no number: its placeholder is dropped.
    bool regPlaced = ReplaceAll(name, "<e>", "<E>", ecrNumber_ != 0 ? reg : std::string());
    size_t off = name.find("</e>");
    if (off == std::string::npos) off = name.find("</E>");
    if (off != std::string::npos) {
        name.erase(off, 4);
        regPlaced = true;
    }
    if (ecrNumber_ == 0) regPlaced = true;
    const size_t dot = ExtensionAt(name);
    if (dot == std::string::npos) {
        if (!datePlaced) name += "_" + date;
        if (!numberPlaced) name += "_" + number;
        if (!regPlaced) name += "_" + reg;
    } else {
        std::string parts;
        if (!datePlaced) parts += "_" + date;
        if (!numberPlaced) parts += "_" + number;
        if (!regPlaced) parts += "_(" + reg + ")";
        name.insert(dot, parts);
    }
    return name;
}

int32_t CJournalFile::Open() {
    if (int32_t closed = Close(); closed != 0) return closed;
    const std::string base = NameFor(currentId_);
    // The suffix goes in at the same place for each k because it is always added to the unchanged
    // base.
    const size_t dot = ExtensionAt(base);
    for (int k = 0; k <= kMaxSuffix; ++k) {
        std::string name = base;
        if (k > 0) {
            const std::string suffix = "_[" + std::to_string(k) + "]";
            if (dot == std::string::npos) name += suffix;
            else name.insert(dot, suffix);
        }
        // Created new, never through a link and never over an existing file.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            currentFile_ = name;
            return 0;
        }
        // Another number helps just against a taken name; other errors end the search.
        if (errno != EEXIST) break;
    }
    currentId_.clear();
    return kErrJournalCreate;
}

int32_t CJournalFile::WriteBlock(const uint8_t* data, size_t length) {
    errno = 0;
    // A block needs at least 15 bytes: the kind, the 13 id characters and one byte to keep.
    if (!data || length <= kDataOffset || (data[0] != kBlockData && data[0] != kBlockLast)) return kErrJournalData;
    const std::string id(reinterpret_cast<const char*>(data + kIdOffset), kIdSize);
    if (!IsValidId(id)) return kErrJournalData;
    // A last block (252) is written like the others and leaves the file open until Close or a new
    // id.
    if (id != currentId_ || fd_ < 0) {
        currentId_ = id;
        if (int32_t opened = Open(); opened != 0) return opened;
    }
    return WriteAll(fd_, data + kDataOffset, length - kDataOffset) ? 0 : kErrJournalWrite;
}

int32_t CJournalFile::Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    // The descriptor is dropped even when close() fails, so it is not closed a second time.
    fd_ = -1;
    currentFile_.clear();
    return result == 0 ? 0 : kErrJournalWrite;
}

}  // namespace ecr
