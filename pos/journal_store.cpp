/*
 * Splits journal payloads into values and writes them as lines to a file named after the journal's
 * identification, keeping that file open from one payload to the next. A payload with a new valid
 * identification closes the open file and starts another; one without continues the file already
 * open. On failure the whole raw payload goes to an emergency file, and the system error and that
 * file's path become the detail text of the returned code. Store works through members such as
 * fd_, ident_ and systemError_, so calls must not overlap, and Reset ends a journal.
 */
#include "pos/journal_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "pos/frame.h"
#include "pos/logs.h"
#include "pos/settings.h"

namespace pos {
namespace {

constexpr int kMaxCounter = 1000;

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Yields at least one part and keeps empty ones: "5;;7" gives "5", "", "7", and a closing
// semicolon adds an empty last part. The exact part counts tested by the callers depend on this.
std::vector<std::string> SplitParts(std::string text) {
    std::vector<std::string> parts;
    while (true) {
        const size_t at = text.find(';');
        if (at == std::string::npos) {
            parts.push_back(text);
            break;
        }
        parts.push_back(text.substr(0, at));
        text.erase(0, at + 1);
    }
    return parts;
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A record code: decimal without leading zeros or blanks.
bool RecordCode(const std::string& text, int& code) {
    // At most three digits, so atoi cannot overflow. "0" passes; "05" and "" do not.
    if (!AllDigits(text) || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return false;
    code = std::atoi(text.c_str());
    return true;
}

// The identification's common head: record code, 14-digit stamp, part A, part B.
bool CommonParts(const std::vector<std::string>& p) {
    return p.size() >= 4 && p[1].size() == 14 && AllDigits(p[1]) && AllDigits(p[2]) && AllDigits(p[3]);
}

// Part A "7" with the stamp "31122024153000" gives "(7)_20241231". The time is dropped, so
// separate files for one day are told apart only by the counter in their names.
std::string IdWithoutCd(const std::string& a, const std::string& stamp) {
    // The stamp reads day, month, year, time; the id keeps year, month, day.
    return "(" + a + ")_" + stamp.substr(4, 4) + stamp.substr(2, 2) + stamp.substr(0, 2);
}

bool PartsCd(const std::string& c, const std::string& d) {
    return c.size() == 8 && AllDigits(c) && AllDigits(d);
}

// Whether a file name is free: the file is absent and its folder exists. A missing folder
// is a real failure, not an absent file.
enum class Presence { Exists, Absent, Error };
Presence Probe(const std::string& name, int& systemError) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        ::close(fd);
        return Presence::Exists;
    }
    systemError = errno;
    if (errno == ELOOP) return Presence::Exists;   // a link in the way: never written through
    if (errno != ENOENT) return Presence::Error;
    // ENOENT also comes from a missing folder, so the folder is checked on its own. If that check
    // fails, systemError still holds the ENOENT of the open.
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Presence::Error;
    systemError = 0;
    return Presence::Absent;
}

bool WriteAll(int fd, const char* data, size_t size, int& systemError) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno and would repeat for ever, so it ends the loop as
        // EIO.
        if (n <= 0) {
            systemError = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A table text with its one "%d" or "%s" filled in.
std::string Fill(int textCode, const std::string& value) {
    std::string text = ErrorTableText(textCode, PosConfig().language);
    // The text is never used as a printf format: the first mark found is replaced, "%d" before
    // "%s". A text with neither comes back unchanged, without the value.
    for (const char* mark : {"%d", "%s"}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) return text.replace(at, 2, value);
    }
    return text;
}

std::string TempFolder() {
    for (const char* var : {"TEMP", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "/tmp";
}

// NUL bytes are dropped before the comparison, so A7 00 A7 00 A7 counts as the marker too.
bool IsEndMarker(const std::string& value) {
    std::string s;
    for (char c : value)
        if (c != '\0') s.push_back(c);
    return s == "\xA7\xA7\xA7";
}

// TakeField gives "" both for an empty value and for an exhausted string; looking for a remaining
// opening byte tells the two apart.
bool HasField(const std::string& rest) {
    return rest.find_first_of(std::string("\x0A\x0C", 2)) != std::string::npos;
}

}  // namespace

std::string JournalIdFor61(const std::string& field, bool fiscal) {
    const std::vector<std::string> p = SplitParts(field);
    int code = 0;
    if (p.empty() || !RecordCode(p[0], code)) return "";
    const bool low = code <= 5, hundred = code >= 100 && code <= 105, twoHundred = code >= 200 && code <= 205;
    if (!(low || ((hundred || twoHundred) && fiscal))) return "";
    if (!CommonParts(p)) return "";
    // Fiscal mode needs exactly six parts. Outside it four parts give the date form and six the
    // longer one; any other count is rejected, not cut down to four.
    if (fiscal || p.size() > 4) {
        if (p.size() != 6 || !PartsCd(p[4], p[5])) return "";
        return "(" + p[2] + ")_" + p[4] + "_" + p[5];
    }
    return IdWithoutCd(p[2], p[1]);
}

std::string JournalIdFor62(const std::string& firstIn, const std::string& secondIn, bool fiscal) {
    const std::vector<std::string> p = SplitParts(TrimTrailingBlanks(firstIn));
    const std::string second = TrimTrailingBlanks(secondIn);
    int code = 0;
    if (p.size() != 4 || !RecordCode(p[0], code)) return "";
    const bool allowed = code == 9 || (fiscal && (code == 8 || code == 108 || code == 109 || code == 209));
    if (!allowed || !CommonParts(p)) return "";
    // Outside fiscal mode the second field is optional, but once present it must be valid. With
    // part A "7", "00000012;3" gives "(7)_00000012_3"; a malformed one makes the identification
    // invalid instead of falling back to the date.
    if (fiscal || !second.empty()) {
        const std::vector<std::string> q = SplitParts(second);
        if (q.size() != 2 || !PartsCd(q[0], q[1])) return "";
        return "(" + p[2] + ")_" + q[0] + "_" + q[1];
    }
    return IdWithoutCd(p[2], p[1]);
}

std::string JournalFileName(const std::string& pattern, const std::string& id, int counter) {
    char number[16];
    std::snprintf(number, sizeof number, "%.03d", counter);
    const std::string insert = "_" + id + "_[" + number + "]";
    const size_t dot = pattern.rfind('.');
    // A dot in a folder name is no extension: "out.d/raw" gets the insert at its end, while
    // "out/raw.txt" with id "(7)_20241231" and counter 1 becomes "out/raw_(7)_20241231_[001].txt".
    const size_t sep = pattern.find_last_of("/\\");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return pattern.substr(0, dot) + insert + pattern.substr(dot);
    return pattern + insert;
}

// A flush or close error is lost here; call Reset first to learn of it.
CJournalStore::~CJournalStore() { CloseFile(); }

int CJournalStore::PreCheck() {
    const CPosConfig& config = PosConfig();
    if (!config.fiscal) return 0;
    if (config.storeRaw.empty()) return kErrStoreRawMissing;
    int systemError = 0;
    // The bare pattern is probed to test its folder. A file already there under that name is no
    // obstacle, since journal names also carry an id and a number.
    return Probe(config.storeRaw, systemError) == Presence::Error ? kErrJournalCreate : 0;
}

int CJournalStore::Store(int kind, std::string_view payload) {
    const CPosConfig& config = PosConfig();
    result_ = 0;
    systemError_ = 0;
    // A change of job ends the file. If closing fails, this payload is not written to a journal
    // file and goes straight to the emergency file.
    if (fd_ >= 0 && kind_ != kind) result_ = CloseFile();
    if (result_ == 0) {
        if (!config.storeRaw.empty()) {
            result_ = WriteLines(kind, std::string(payload));
        } else {
            Bytes rest(payload);
            const std::string first = TakeField(rest, kValueOpen, kValueClose);
            const std::string id = kind == 0 ? JournalIdFor61(first, config.fiscal)
                                             : JournalIdFor62(first, TakeField(rest, kValueOpen, kValueClose),
                                                              config.fiscal);
            result_ = id.empty() ? 0 : kErrStoreRawMissing;
        }
    }
    if (result_ == 0) return 0;

    std::string message;
    auto add = [&](const std::string& part) {
        if (!message.empty()) message += ' ';
        message += part;
    };
    // Must come before EmergencySave, which resets systemError_. This number belongs to the
    // journal failure, the one added further down to the emergency file.
    if (systemError_ != 0) add(Fill(kTextErrorCode, std::to_string(systemError_)));
    const int emergency = EmergencySave(payload);
    if (!emergencyPath_.empty())
        add(Fill(kTextEmergencySaved, emergencyPath_));
    else
        add(Fill(kTextEmergencyFailed, std::to_string(emergency)));
    if (systemError_ != 0) add(Fill(kTextErrorCode, std::to_string(systemError_)));
    if (!message.empty()) SetErrorDetail(result_, " (" + message + ")");
    return result_;
}

int CJournalStore::Reset() {
    const int result = CloseFile();
    ident_.clear();
    kind_ = 1;
    return result;
}

int CJournalStore::CheckIdent(int kind, const std::string& payload) {
    const bool fiscal = PosConfig().fiscal;
    Bytes rest = payload;
    const std::string first = TakeField(rest, kValueOpen, kValueClose);
    std::string id;
    if (kind == 0) {
        id = JournalIdFor61(first, fiscal);
    } else {
        id = JournalIdFor62(first, TakeField(rest, kValueOpen, kValueClose), fiscal);
    }
    if (!id.empty()) {
        // The same id continues the open file. With no file open even a known id opens one, which
        // allows a retry after a failed open, since ident_ is set before the attempt.
        if (fd_ < 0 || id != ident_) {
            ident_ = id;
            kind_ = kind;
            return OpenNewFile(id);
        }
        return 0;
    }
    return fd_ < 0 ? kErrJournalData : 0;
}

int CJournalStore::WriteLines(int kind, std::string payload) {
    int result = CheckIdent(kind, payload);
    if (result != 0) return result;
    // CheckIdent took fields from its own copy, so the identification is still in here and is
    // written as well.
    Bytes rest = payload;
    while (HasField(rest)) {
        std::string value = TakeField(rest, kValueOpen, kValueClose);
        // For job 62 the marker itself is not written: the values A, marker, B leave the lines A
        // and B, and a marker at the end leaves only A.
        if (kind == 1 && IsEndMarker(value)) {
            if (!HasField(rest)) break;
            value = TakeField(rest, kValueOpen, kValueClose);
        }
        result = WriteLine(value);
        if (result != 0) {
            Flush();
            return result;
        }
        // For job 61 the marker is written and must be the last value. Fields after it give
        // kErrJournalUnexpected, even when the flush failed too.
        if (kind == 0 && IsEndMarker(value)) {
            const int flushed = Flush();
            return HasField(rest) ? kErrJournalUnexpected : flushed;
        }
        // For job 62 an empty value may only come last. Its empty line is already in the file when
        // this is found.
        if (kind == 1 && value.empty() && HasField(rest)) {
            Flush();
            return kErrJournalUnexpected;
        }
    }
    return Flush();
}

int CJournalStore::OpenNewFile(const std::string& id) {
    int result = CloseFile();
    if (result != 0) return result;
    if (id.empty()) return kErrJournalIdent;
    const std::string& pattern = PosConfig().storeRaw;
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        const std::string name = JournalFileName(pattern, id, counter);
        const Presence presence = Probe(name, systemError_);
        if (presence == Presence::Error) return kErrJournalCreate;
        if (presence == Presence::Exists) continue;
        // O_EXCL covers the gap since Probe: a file or link that appeared meanwhile makes the open
        // fail instead of being overwritten.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            systemError_ = errno;
            return kErrJournalCreate;
        }
        fd_ = fd;
        fileName_ = name;
        return 0;
    }
    return kErrJournalCreate;
}

int CJournalStore::WriteLine(const std::string& text) {
    if (fd_ < 0) return kErrJournalWrite;
    // The value is cut at its first NUL. Without one, nul is npos and substr takes the whole
    // value.
    const size_t nul = text.find('\0');
    std::string line = text.substr(0, nul) + "\r\n";
    return WriteAll(fd_, line.data(), line.size(), systemError_) ? 0 : kErrJournalWrite;
}

int CJournalStore::Flush() {
    if (fd_ < 0) return 0;
    // EINVAL means that this kind of file cannot be synced, as with a pipe, and is not treated as
    // a failure.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        systemError_ = errno;
        return kErrJournalFlush;
    }
    return 0;
}

int CJournalStore::CloseFile() {
    if (fd_ < 0) return 0;
    int result = Flush();
    // The first error is kept; a close error fills in only what the flush left unset. The
    // descriptor is forgotten in either case, because closing it again could hit a number already
    // reused.
    const int before = systemError_;
    if (::close(fd_) != 0) {
        if (before == 0) systemError_ = errno;
        if (result == 0) result = kErrJournalClose;
    }
    fd_ = -1;
    fileName_.clear();
    return result;
}

int CJournalStore::EmergencySave(std::string_view payload) {
    emergencyPath_.clear();
    systemError_ = 0;
    const std::string folder = TempFolder();
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%y-%m-%d_%H-%M-%S", &tm);
    // The stamp resolves to one second, so the counter separates saves made within the same
    // second.
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        char number[16];
        std::snprintf(number, sizeof number, "%.03d", counter);
        const std::string name = folder + "/POS_Jrn_" + stamp + "_[" + number + "].bin";
        // The temporary folder is shared: create exclusively, never through a link, and
        // readable by the user only, since the payload is the signed journal.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            systemError_ = errno;
            if (errno == EEXIST || errno == ELOOP) continue;
            return kErrJournalCreate;
        }
        // Clears the EEXIST or ELOOP of skipped numbers, which a successful save would otherwise
        // report.
        systemError_ = 0;
        if (!WriteAll(fd, payload.data(), payload.size(), systemError_)) {
            ::close(fd);
            return kErrJournalWrite;
        }
        // Set once every byte is written, so after a failed fsync or close Store still names the
        // file, along with the error.
        emergencyPath_ = name;
        if (::fsync(fd) != 0) {
            systemError_ = errno;
            ::close(fd);
            return kErrJournalFlush;
        }
        if (::close(fd) != 0) {
            systemError_ = errno;
            return kErrJournalClose;
        }
        return 0;
    }
    return kErrJournalCreate;
}

}  // namespace pos
