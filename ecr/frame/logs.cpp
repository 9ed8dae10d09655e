// The three log files of the error state: the day log, "Modem.dat" and the raw byte log. Each
// is opened, appended to and closed for every line, so nothing stays open between calls, and
// none is opened through a symbolic link.
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "ecr/frame/error_state.h"
#include "platform/files.h"

namespace ecr {
namespace {

void AppendBytes(const std::string& path, const void* bytes, size_t length) {
    std::FILE* file = platform::OpenForAppend(path);
    if (!file) return;  // a log that cannot be opened is skipped; the caller's work goes on
    const size_t written = length ? std::fwrite(bytes, 1, length, file) : 0;
    const bool closed = std::fclose(file) == 0;
    if (written != length || !closed)
        throw std::runtime_error("write error on log file " + path);
}

}  // namespace

std::string CEcrError::GetLogName() const { return platform::FormatTime("Log_ecr%y%m%d.dat"); }

std::string CEcrError::GetLogStamp() const {
    int32_t first = context_.EcrNumber();
    int32_t second = context_.AppNumber();
    if (sendFlag_ == 1) std::swap(first, second);
    return std::to_string(first) + ";" + std::to_string(second) + ";" + context_.IndexText() + ";" +
           platform::FormatTime("%d/%m/%y;%I:%M:%S");
}

void CEcrError::AppendLogLine(const std::string& line, const std::string& fileName) const {
    // Texts in a line come from hosts and devices too; a line break inside one would start a
    // forged line, so the line is kept on one line.
    const std::string text = platform::OneLine(line) + "\r\n";
    AppendBytes(fileName.empty() ? GetLogName() : fileName, text.data(), text.size());
}

void CEcrError::LogModem(const std::string& text) const {
    if (context_.ModemLog()) AppendLogLine(text, kModemLogName);
}

void CEcrError::AppendRawLog(const uint8_t* bytes, uint16_t length,
                             const std::string& fileName) const {
    const std::string name = platform::SanitiseFileName(fileName.empty() ? kRawLogName : fileName);
    if (name.empty() || (!bytes && length)) return;
    AppendBytes(name, bytes, length);
}

void CEcrError::DeleteFile(const std::string& fileName) const {
    struct stat st;
    if (::lstat(fileName.c_str(), &st) != 0) return;
    (void)::unlink(fileName.c_str());  // a file that cannot be removed stays; nothing reports it
}

void CEcrError::DeleteLogs(bool forced) const {
    if (!forced && !context_.DeleteLogFile()) return;
    DeleteFile(GetLogName());
    DeleteFile(kModemLogName);
}

}  // namespace ecr
