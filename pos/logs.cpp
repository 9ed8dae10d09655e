/*
 * Appends packet traces, error lines and raw frames to files in the current folder, opening and
 * closing the file for each write. Frames pass through the password and card masks before they are
 * logged. The last error number and a single detail text are globals shared by all CPosLog objects
 * and by outside callers of SetErrorDetail; no lock here guards them. A detail must be set before
 * LogError is called, since that fetches the text through ErrorText. One stopwatch supplies the
 * elapsed times, and ElapsedText restarts it.
 */
#include "pos/logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "pos/frame.h"

namespace pos {
namespace {

int gLastError = 0;
int gDetailCode = 0;
std::string gDetailText;

// The steady clock keeps elapsed times right when the system time is changed.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string LocalTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[256];
    // strftime returns 0 when the text does not fit, which gives an empty string instead of
    // undefined buffer contents.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string Printf(const char* format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Texts of the terminal go into one log line: control characters become blanks.
std::string Blanked(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

std::string ErrorLine(int code, int job, const std::string& context, const std::string& first,
                      const std::string& second) {
    return Printf("%3d", code) + ";" + std::to_string(job) + ";" + context + ";\"" + first + "\";\"" +
           second + "\"";
}

// The item of a payment record that holds the card number (the code is item 0).
constexpr int kCardNumberItem = 6;

// Masks the card number of the value stored from `begin` to `end` in units of `width` bytes
// (1, or 2 for UTF-16 big-endian, where an ASCII character is a zero byte and its code).
void MaskPaymentValue(Bytes& bytes, size_t begin, size_t end, size_t width) {
    // Gives -1 for a two-byte character with a high byte other than zero, so it can match neither
    // a digit nor a semicolon.
    const auto charAt = [&](size_t unit) -> int {
        const size_t at = begin + unit * width;
        if (width == 1) return static_cast<unsigned char>(bytes[at]);
        return bytes[at] == 0 ? static_cast<unsigned char>(bytes[at + 1]) : -1;
    };
    const size_t units = (end - begin) / width;
    // Only a value starting with 7, a digit and a semicolon is a payment record. In
    // "71;a;b;c;d;e;1234;x" item 6 becomes "****"; separators and length stay unchanged.
    if (units < 3 || charAt(0) != '7' || charAt(1) < '0' || charAt(1) > '9' || charAt(2) != ';') return;
    int item = 1;
    for (size_t u = 3; u < units; ++u) {
        if (charAt(u) == ';') {
            if (++item > kCardNumberItem) return;
            continue;
        }
        if (item != kCardNumberItem) continue;
        const size_t at = begin + u * width;
        // The high byte is cleared too, so the pair reads as an asterisk whatever character stood
        // there.
        if (width == 2) bytes[at] = 0;
        bytes[at + width - 1] = '*';
    }
}

}  // namespace

Bytes MaskCardNumbers(std::string_view in) {
    Bytes out(in);
    size_t i = 0;
    while (i < out.size()) {
        const uint8_t b = static_cast<uint8_t>(out[i]);
        if (b == kValueOpen) {
            const size_t end = out.find(static_cast<char>(kValueClose), i + 1);
            if (end == Bytes::npos) break;
            MaskPaymentValue(out, i + 1, end, 1);
            // Continues behind the closing byte, so bytes inside a value are not taken for another
            // opening.
            i = end + 1;
        } else if (b == kUtf16Open) {
            size_t end = i + 1;
            // Steps by whole pairs so that only an aligned 00 0D closes the value. In 01 00 0D 41
            // the middle bytes belong to two characters and do not match.
            while (end + 1 < out.size() && !(out[end] == 0 && static_cast<uint8_t>(out[end + 1]) == kUtf16Close))
                end += 2;
            if (end + 1 >= out.size()) break;
            MaskPaymentValue(out, i + 1, end, 2);
            i = end + 2;
        } else {
            ++i;
        }
    }
    return out;
}

void SetErrorDetail(int code, std::string text) {
    gDetailCode = code;
    gDetailText = std::move(text);
}

std::string TakeErrorDetail(int code) {
    // A match leaves the detail in place, so the same code can be asked for again. Asking for any
    // other code discards it, which keeps an old detail from turning up with a later error.
    if (code == gDetailCode) return gDetailText;
    gDetailCode = 0;
    gDetailText.clear();
    return "";
}

// The log's name is fixed here, so lines written after midnight still go to the file of the day
// the object was made.
CPosLog::CPosLog(const CPosConfig& config)
    : config_(config), stopwatch_(NowMs()), dayLog_(LocalTime("Log%y%m%d.dat")) {}

int CPosLog::LastError() const { return gLastError; }
void CPosLog::SetLastError(int code) { gLastError = code; }
// The pos:: is needed: without it the call would find this member and recurse for ever.
void CPosLog::SetErrorDetail(int code, const std::string& text) { pos::SetErrorDetail(code, text); }

void CPosLog::RestartStopwatch() { stopwatch_ = NowMs(); }
int64_t CPosLog::SinceRestart() const { return NowMs() - stopwatch_; }

// Reading restarts the stopwatch, so call it once per trace line. After 35 ms it gives " (  35)".
std::string CPosLog::ElapsedText() {
    const int64_t ms = SinceRestart();
    RestartStopwatch();
    return Printf(" (%4d)", static_cast<int>(ms));
}

std::string CPosLog::LogFileName() { return LocalTime("Log%y%m%d.dat"); }

namespace {

// Appends the bytes to the file: false when it cannot be opened or written whole. A planted
// link must not redirect a log onto another file.
bool AppendBytes(const std::string& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return closed && done == bytes.size();
}

}  // namespace

bool CPosLog::AppendLine(const std::string& text, const std::string& file) {
    return AppendBytes(file, text + "\r\n");
}

void CPosLog::AppendLogLine(const std::string& line) { AppendLine(line, dayLog_); }

std::string CPosLog::ContextText() {
    // The sender's number comes first: application then terminal when the PC sends, the reverse
    // otherwise and when no context is set.
    const bool sends = context_ ? context_->PcSends() : false;
    const std::string& first = sends ? config_.appNumber : config_.posNumber;
    const std::string& second = sends ? config_.posNumber : config_.appNumber;
    const std::string index = context_ ? context_->IndexText() : std::string();
    return first + ";" + second + ";" + index + ";" + LocalTime("%d/%m/%y;%H:%M:%S");
}

void CPosLog::LogError(int code, bool replace) {
    // Without replace the first error stays the last error number, so errors that follow from it
    // do not hide it.
    if (replace || gLastError == 0) gLastError = code;
    const int64_t ms = SinceRestart();
    if (ms != 0) AppendLogLine(Printf("** Error ** (%4d)", static_cast<int>(ms)));
    const int job = context_ ? context_->JobForLog() : 0;
    const std::string line = ErrorLine(code, job, ContextText(), "", ErrorText(code));
    if (config_.logToFile) AppendLogLine(line);
}

void CPosLog::LogTerminalError(const Bytes& payload) {
    Bytes rest = payload;
    const std::string codeText = TakeField(rest, kValueOpen, kValueClose);
    std::string first = Blanked(TakeField(rest, kValueOpen, kValueClose));
    std::string second = Blanked(TakeField(rest, kValueOpen, kValueClose));
    const int code = static_cast<int>(CPosConfig::LeadingNumber(codeText));
    // A single text moves to the second column, leaving the first empty. Texts A and B are later
    // shown as "B ( A )", A alone as "A".
    if (second.empty()) second.swap(first);
    const int job = context_ ? context_->JobForLog() : 0;
    const std::string line = ErrorLine(code, job, ContextText(), first, second);
    if (config_.ignorePosError == 0) gLastError = code;
    if (config_.logToFile) AppendLogLine(line);
    if (!first.empty()) second += " ( " + first + " )";
    terminalCode_ = code;
    terminalText_ = second;
}

void CPosLog::ClearTerminalError() {
    terminalCode_ = 0;
    terminalText_.clear();
}

std::string CPosLog::ErrorText(int code) {
    // The terminal's own text replaces the table text for its code until ClearTerminalError is
    // called, and no detail is added to it.
    if (code != 0 && code == terminalCode_) return terminalText_;
    return ErrorTableText(code, config_.language) + TakeErrorDetail(code);
}

void CPosLog::WriteStartLine() {
    if (!config_.logToFilePacket) return;
    AppendLogLine("\r\n*************** Communication started at " + LocalTime("%c") + " ***************");
}

void CPosLog::WriteConnLine() {
    if (!config_.logToFilePacket) return;
    // Built before the branch so that both link kinds share it and the stopwatch is restarted
    // once.
    const std::string common = "<-CONN" + ElapsedText() + ": " + config_.posNumber + "," + config_.appNumber +
                               ",P-" + std::to_string(config_.protocol) + ",T-" +
                               std::to_string(config_.timeout) + ",R-" + std::to_string(config_.retry) + ",";
    if (config_.comYn) {
        AppendLogLine(common + config_.comPort + "," + std::to_string(config_.comBaud) + "," +
                      std::to_string(config_.comParitBit) + "," + std::to_string(config_.comParity) + "," +
                      config_.comStopBit);
    } else {
        AppendLogLine(common + config_.tcpIp + "," + std::to_string(config_.tcpIpPort));
    }
}

bool CPosLog::LogPacket(const Bytes& frameIn, bool sent) {
    if (!config_.logToFilePacket || frameIn.empty()) return true;
    // Masked before either line is built, so the hex and the character line both hide the same
    // bytes.
    const Bytes frame = MaskCardNumbers(MaskPassword(frameIn));
    std::string hexLine = sent ? "<-" : "->";
    // The type is the second byte. A single byte gets neither name nor time, and the stopwatch
    // runs on.
    if (frame.size() >= 2)
        hexLine += std::string(TraceName(static_cast<uint8_t>(frame[1]))) + ElapsedText() + ": ";
    std::string chars;
    chars.reserve(frame.size());
    char buf[8];
    for (unsigned char c : frame) {
        std::snprintf(buf, sizeof buf, "%x,", c);
        hexLine += buf;
        chars.push_back(c < 0x20 || c >= 0x80 ? '.' : static_cast<char>(c));
    }
    const bool hexWritten = AppendLine(hexLine, dayLog_);
    // The append stands before hexWritten so that the character line is tried even when the hex
    // line failed.
    return AppendLine(chars, dayLog_) && hexWritten;
}

bool CPosLog::WriteRawBytes(const Bytes& frame, bool sent) {
    if (!config_.logToFileByte || frame.empty()) return true;
    const Bytes masked = MaskCardNumbers(MaskPassword(frame));
    // No separator is added: frames follow each other directly, in one file per direction.
    return AppendBytes(sent ? "SendPOS.dat" : "RecPOS.dat", masked);
}

void CPosLog::LogModem(const std::string& text) {
    if (!config_.logToFilePacket) return;
    AppendLine(text, "Modem.dat");
}

int CPosLog::DeleteLogs() {
    if (!config_.deleteLogFile) return 0;
    const std::string files[] = {LogFileName(), "RecPOS.dat", "SendPOS.dat", "Error.dat", "Modem.dat"};
    for (const auto& file : files) {
        // A file that does not exist counts as deleted. The first real failure stops the loop,
        // leaving the remaining files in place.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) return 1;
    }
    return 0;
}

}  // namespace pos
