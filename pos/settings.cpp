/*
 * Keeps the settings as text keys mapped onto typed public fields, and converts values between
 * text, the user's decimal separator and POS_VARIANT. PosConfig builds the one object, takes the
 * decimal separator from the locale and calls LoadFile, which goes through ReadFile to LoadText.
 * LoadText first records the lines and then replays them through SetValue, the method that later
 * calls use too. SetValue looks a key up in lastLineOf_ and fileValues_ before it uses the value
 * passed in, so a file line beats later calls. GetValue turns the fields back into text.
 */
#include "pos/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

namespace pos {
namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string IntText(long value) { return std::to_string(value); }

// The numbers each number key can hold. The leading number of a value is read without
// wrapping, so a value outside these bounds is refused rather than stored cut or negative.
struct NumberRange {
    const char* key;
    long minimum;
    long maximum;
};
constexpr long kInt32Min = -2147483647L - 1;
constexpr long kInt32Max = 2147483647L;
// Each key that SetValue stores through a cast to int or uint8_t has a row here, so the cast
// cannot cut the number. A new number key needs a row too, as NumberFits accepts keys it does not
// find. INDEX starts one above the int minimum: -2147483647 less 1 still fits.
constexpr NumberRange kNumberRanges[] = {
    {"IGNORE_POS_ERROR", kInt32Min, kInt32Max},
    {"LANGUAGE", 0, kInt32Max},
    {"PROTOCOL", 0, kInt32Max},
    {"RETRY", 0, kInt32Max},
    {"COM_BAUD", 0, kInt32Max},
    {"COM_PARIT_BIT", 0, 255},
    {"COM_PARITY", 0, 255},
    {"TCP_IP_PORT", 0, 65535},
    {"TIMEOUT", 0, kInt32Max},
    {"WACK", 0, kInt32Max},
    {"INDEX", kInt32Min + 1, kInt32Max},   // stored less 1
    {"MODEM_TIMEOUT", 0, kInt32Max},
    {"MODEM_WAIT", 0, kInt32Max},
};

bool NumberFits(std::string_view key, long number) {
    for (const NumberRange& range : kNumberRanges)
        if (key == range.key) return number >= range.minimum && number <= range.maximum;
    return true;
}

// Number text check of the decimal conversion: optional leading blanks (up to `blanks`), one
// optional "-", then at least one character, each a digit or the one allowed `find`.
bool CheckNumberText(std::string& text, int blanks, char find, char replacement) {
    if (text.empty()) return false;
    size_t i = 0;
    while (i < text.size() && static_cast<int>(i) < blanks && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '-') ++i;
    if (i >= text.size()) return false;
    // Only the first `find` is allowed; a second one is refused because `found` is already set.
    // With find ',' the text "12,50" passes and "1,2,5" does not.
    size_t found = std::string::npos;
    for (size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') continue;
        if (c == find && found == std::string::npos) {
            found = k;
            continue;
        }
        return false;
    }
    // The replacement waits until the whole text has passed, so a refused text comes back
    // unchanged.
    if (found != std::string::npos) text[found] = replacement;
    return true;
}

// snprintf writes the decimal separator of the process locale, which is why VariantToText hands
// by-value numbers on to ConvertDecimal. The buffer has room for the longest double, which has 309
// digits before the separator.
std::string FormatReal(const char* format, double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// An automation date: days since 30 December 1899, the fraction the time of day.
std::string DateText(double date) {
    // NaN, infinity and far-off values must not reach the conversion to long below, where the
    // result could be undefined. The lower bound also keeps z at 36465 or more, so the divisions
    // work on positive numbers.
    if (!std::isfinite(date) || date < -657434.0 || date > 2958466.0) return "";
    double dayPart = std::floor(date);
    // Rounding can reach the end of the day: 1.999999 leaves 86399.91 seconds, which become 86400.
    // The carry below turns that into midnight of day 2 instead of a time of 24:00:00.
    long seconds = std::lround((date - dayPart) * 86400.0);
    if (seconds >= 86400) {
        dayPart += 1;
        seconds -= 86400;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    long z = static_cast<long>(dayPart) - 25569 + 719468;
    // 25569 is the day number of 1970-01-01 on this date scale, and 719468 moves the start to 1
    // March of year 0, so that a leap day ends its year. An era is 400 years or 146097 days. Date
    // 2.0 gives z = 693901, era 4 and doe 109513.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. In the example (109513 - 75 + 2 - 0) / 365 =
    // 299, and y becomes 299 + 1600 = 1899.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. The example has doy 306, so mp = 1532 / 153 = 10, d = 306 -
    // 306 + 1 = 1 and m = 1.
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before. Here 1899 becomes 1900, and date
    // 2.0 prints as 01.01.1900.
    if (m <= 2) ++y;
    char buf[128];
    if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%02ld.%02ld.%04ld", d, m, y);
    else
        std::snprintf(buf, sizeof buf, "%02ld.%02ld.%04ld %02ld:%02ld:%02ld", d, m, y, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    return buf;
}

// Reads up to the first zero unit, not by a stored length, so text after an embedded zero is
// dropped. A null pointer gives "". Looking at p[1] stays inside the string, because *p is not
// zero and the terminator follows at the latest.
std::string BstrText(const uint16_t* bstr) {
    std::string out;
    if (!bstr) return out;
    for (const uint16_t* p = bstr; *p; ++p) {
        char32_t cp = *p;
        // A surrogate pair is one character; the code page has none of them.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ++p;
            out.push_back('?');
            continue;
        }
        const int byte = platform::UnicodeToCp1250(cp);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

}  // namespace

CPosConfig::CPosConfig() = default;

bool CPosConfig::ParseFlag(std::string_view text) {
    if (EqualNoCase(text, "TRUE")) return true;
    return LeadingNumber(text) != 0;
}

long CPosConfig::LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value reaches 100000000000, further digits are skipped, so it never grows past
        // twelve digits. That is still far above the int range, so NumberFits refuses it, where a
        // wrapped number might have passed.
        if (value < 100000000000L) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Repeated calls walk through a text: "a;b;c" returns "a" and leaves "b;c", and the third call
// returns "c" and leaves "". An empty field also returns "", so the end shows only in `text`.
std::string CPosConfig::SplitField(std::string& text, char separator) {
    const size_t at = text.find(separator);
    std::string field;
    if (at == std::string::npos) {
        field.swap(text);
    } else {
        field = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return field;
}

void CPosConfig::LoadFile(const std::string& path) {
    // The library reads this while it is being loaded: nothing may escape into the host.
    try {
        ReadFile(path);
    } catch (...) {
        // PosConfig sets `decimal` from the locale before the load, so it has to survive the
        // reset. The other members return to their defaults, the recorded lines and fileLoaded_
        // included, so a half-applied file no longer overrides later calls.
        const char keptDecimal = decimal;
        *this = CPosConfig();
        decimal = keptDecimal;
        loadNote_ = "\"" + path + "\" ignored: it could not be read";
    }
}

void CPosConfig::ReadFile(const std::string& path) {
    loadNote_.clear();
    const std::string ignored = "\"" + path + "\" ignored: ";
    // Only a regular file is a settings file. A folder, a FIFO or a device of that name
    // (planted or by accident) would abort, block or endlessly feed the host at load: the
    // name is looked at before anything is opened, and again on what was opened.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (errno != ENOENT) loadNote_ = ignored + std::strerror(errno);
        return;
    }
    if (!S_ISREG(before.st_mode)) {
        loadNote_ = ignored + "not a regular file";
        return;
    }
    if (before.st_size > static_cast<off_t>(kMaxSettingsFileBytes)) {
        loadNote_ = ignored + "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
        return;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the name has become a FIFO since the
    // stat. O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs the host starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        loadNote_ = ignored + std::strerror(errno);
        return;
    }
    struct stat opened {};
    std::string text;
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!ok) loadNote_ = ignored + "not a regular file";
    // A file that grew after the check is stopped at the cap all the same.
    while (ok) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            loadNote_ = ignored + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxSettingsFileBytes) {
            loadNote_ = ignored + "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
            ok = false;
        }
    }
    ::close(fd);
    // Text reaches LoadText only after a complete read, so a failure halfway sets a note and
    // leaves the settings alone.
    if (ok) LoadText(text);
}

void CPosConfig::LoadText(std::string_view text) {
    // Must be set before the replay below, because SetValue ignores the recorded lines while it is
    // false.
    fileLoaded_ = true;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A file written on Windows ends its lines with CR LF; the CR is no part of the value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) {
            // Splits at the first '=', so "STORE_RAW=a=b" has the value "a=b". Blanks are kept, so
            // "RETRY =5" has the key "RETRY " and sets nothing. A line without '=' is a key with
            // an empty value.
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) {
                fileKeys_.emplace_back(line);
                fileValues_.emplace_back();
            } else {
                fileKeys_.emplace_back(line.substr(0, eq));
                fileValues_.emplace_back(line.substr(eq + 1));
            }
            // The last line that names a key (ignoring case) is the one that wins.
            lastLineOf_[Upper(fileKeys_.back())] = fileKeys_.size() - 1;
        }
        pos = end + 1;
    }
    for (size_t i = 0; i < fileKeys_.size(); ++i) {
        // The empty value is a placeholder: SetValue finds the key in lastLineOf_ and takes the
        // value of its last line. With "RETRY=3" and later "retry=5" both calls store 5, which
        // works only because every line is recorded first. The calls still run in file order,
        // which decides between COM_YN=1 and LPT_YN=1.
        if (SetValue(fileKeys_[i], "")) continue;
        // The default stays; the day's log says which line was not taken.
        if (!loadNote_.empty()) loadNote_ += "; ";
        loadNote_ += "\"" + fileKeys_[i] + "=" + fileValues_[i] + "\" refused: the number is out of range";
    }
}

bool CPosConfig::SetValue(std::string_view keyIn, std::string_view valueIn) {
    std::string value(valueIn);
    std::string key = Upper(keyIn);
    if (fileLoaded_) {
        // The file's last line for the key wins over the caller.
        const auto line = lastLineOf_.find(key);
        if (line != lastLineOf_.end()) value = fileValues_[line->second];
    }

    // Turns the combined key into the matching single key with value "1", so the code below stores
    // it and switches the other two links off: COM_LPT_TCP=2 becomes TCP_IP_YN=1. An empty value
    // reads as 0 and picks COM; other numbers change nothing and still return true.
    if (key == "COM_LPT_TCP") {
        switch (LeadingNumber(value)) {
            case 0: comYn = true; key = "COM_YN"; break;
            case 1: lptYn = true; key = "LPT_YN"; break;
            case 2: tcpIpYn = true; key = "TCP_IP_YN"; break;
            default: return true;
        }
        value = "1";
    }

    const bool flag = ParseFlag(value);
    const long number = LeadingNumber(value);
    // Runs before the assignments below, so a refused number leaves the fields as they were,
    // whether it came from the caller or from the file.
    if (!NumberFits(key, number)) return false;
    const char first = value.empty() ? ' ' : value[0];
    if (key == "APP_NUMBER") appNumber = value;
    if (key == "POS_NUMBER") posNumber = value;
    if (key == "ECR_NUMBER") posNumber = value;
    if (key == "COM_YN") comYn = flag;
    if (key == "COMPLETE_PACKET") completePacket = flag;
    if (key == "DECIMAL") decimal = first;
    if (key == "DELETE_LOG_FILE") deleteLogFile = flag;
    if (key == "IGNORE_POS_ERROR") ignorePosError = static_cast<int>(number);
    if (key == "JOB_ONLY") jobOnly = flag;
    if (key == "JOURNAL_PRINTOUTS") journalPrintouts = flag;
    if (key == "LANGUAGE") language = static_cast<int>(number);
    if (key == "LOG_TO_FILE") logToFile = flag;
    if (key == "LOG_TO_FILE_BYTE") logToFileByte = flag;
    if (key == "LOG_TO_FILE_PACKET") logToFilePacket = flag;
    if (key == "LPT_YN") lptYn = flag;
    if (key == "PASSWORD") password = value;
    if (key == "POS_CLEAR_BEFORE") posClearBefore = flag;
    if (key == "PRINT_REPORT") printReport = flag;
    if (key == "PRINT_REPORT_JOURNAL") printReportJournal = flag;
    if (key == "PROTOCOL") protocol = static_cast<int>(number);
    if (key == "REPORT_TYPE") reportType = flag;
    if (key == "RETRY") retry = static_cast<int>(number);
    if (key == "SEPARATOR") separator = first;
    if (key == "LPT_PORT") lptPort = value;
    if (key == "COM_PORT") comPort = value;
    if (key == "COM_BAUD") comBaud = static_cast<int>(number);
    if (key == "COM_PARIT_BIT") comParitBit = static_cast<uint8_t>(number);
    if (key == "COM_PARITY") comParity = static_cast<uint8_t>(number);
    if (key == "COM_STOP_BIT") comStopBit = value.empty() ? std::string("1") : value.substr(0, 1);
    if (key == "TCP_IP") tcpIp = value;
    if (key == "TCP_IP_PORT") tcpIpPort = static_cast<int>(number);
    if (key == "TCP_IP_YN") tcpIpYn = flag;
    if (key == "TIMEOUT") timeout = number;
    if (key == "WACK") wack = static_cast<int>(number);
    // Callers count from 1 and the field from 0: INDEX=3 stores 2, and INDEX=0 stores -1 for none.
    // GetValue adds the 1 back.
    if (key == "INDEX") index = static_cast<int>(number) - 1;
    if (key == "MODEM_YN") modemYn = flag;
    if (key == "MODEM_INIT") modemInit = value;
    if (key == "PHONE_NUMBER") phoneNumber = value;
    if (key == "MODEM_TIMEOUT") modemTimeout = static_cast<int>(number);
    if (key == "MODEM_WAIT") modemWait = static_cast<int>(number);
    if (key == "STORE_RAW") storeRaw = value;
    if (key == "FISCAL") fiscal = flag;

    // The three link kinds exclude each other when one is switched on; switching one off
    // leaves the others, so all three may end up off.
    if (key == "COM_YN" && comYn) lptYn = tcpIpYn = false;
    if (key == "LPT_YN" && lptYn) comYn = tcpIpYn = false;
    if (key == "TCP_IP_YN" && tcpIpYn) comYn = lptYn = false;
    return true;
}

std::string CPosConfig::GetValue(std::string_view keyIn) const {
    const std::string key = Upper(keyIn);
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    if (key == "APP_NUMBER") return appNumber;
    if (key == "POS_NUMBER" || key == "ECR_NUMBER") return posNumber;
    if (key == "COM_YN") return b(comYn);
    if (key == "COMPLETE_PACKET") return b(completePacket);
    if (key == "DECIMAL") return std::string(1, decimal);
    if (key == "DELETE_LOG_FILE") return b(deleteLogFile);
    if (key == "IGNORE_POS_ERROR") return IntText(ignorePosError);
    if (key == "JOB_ONLY") return b(jobOnly);
    if (key == "JOURNAL_PRINTOUTS") return b(journalPrintouts);
    if (key == "LANGUAGE") return IntText(language);
    if (key == "LOG_TO_FILE") return b(logToFile);
    if (key == "LOG_TO_FILE_BYTE") return b(logToFileByte);
    if (key == "LOG_TO_FILE_PACKET") return b(logToFilePacket);
    if (key == "LPT_YN") return b(lptYn);
    if (key == "PASSWORD") return password;
    if (key == "POS_CLEAR_BEFORE") return b(posClearBefore);
    if (key == "PRINT_REPORT") return b(printReport);
    if (key == "PRINT_REPORT_JOURNAL") return b(printReportJournal);
    if (key == "PROTOCOL") return IntText(protocol);
    if (key == "REPORT_TYPE") return b(reportType);
    if (key == "RETRY") return IntText(retry);
    if (key == "SEPARATOR") return std::string(1, separator);
    if (key == "LPT_PORT") return lptPort;
    if (key == "COM_PORT") return comPort;
    if (key == "COM_BAUD") return IntText(comBaud);
    if (key == "COM_PARIT_BIT") return IntText(comParitBit);
    if (key == "COM_PARITY") return IntText(comParity);
    if (key == "COM_STOP_BIT") return comStopBit;
    if (key == "TCP_IP") return tcpIp;
    if (key == "TCP_IP_PORT") return IntText(tcpIpPort);
    if (key == "TCP_IP_YN") return b(tcpIpYn);
    if (key == "TIMEOUT") return IntText(timeout);
    if (key == "WACK") return IntText(wack);
    if (key == "INDEX") return IntText(index + 1);
    if (key == "MODEM_YN") return b(modemYn);
    if (key == "MODEM_INIT") return modemInit;
    if (key == "PHONE_NUMBER") return phoneNumber;
    if (key == "MODEM_TIMEOUT") return IntText(modemTimeout);
    if (key == "MODEM_WAIT") return IntText(modemWait);
    if (key == "STORE_RAW") return storeRaw;
    if (key == "FISCAL") return b(fiscal);
    // The reverse of the translation in SetValue, worked out from the three flags and "" when none
    // of them is on.
    if (key == "COM_LPT_TCP") {
        if (comYn) return "0";
        if (lptYn) return "1";
        if (tcpIpYn) return "2";
        return "";
    }
    return "";
}

bool CPosConfig::ConvertDecimal(std::string& number, bool toDot) const {
    if (decimal == '.') return true;
    // With decimal ',' this direction turns "3,75" into "3.75" and the other turns " 3.75" into "
    // 3,75". A leading blank is refused here.
    if (toDot) return CheckNumberText(number, 0, decimal, '.');
    return CheckNumberText(number, 10, '.', decimal);
}

std::string CPosConfig::VariantToText(const POS_VARIANT& v) const {
    const bool byRef = (v.vt & POS_VT_BYREF) != 0;
    const int type = v.vt & ~POS_VT_BYREF;
    std::string text;
    // Set only for by-value I2, I4, R4 and R8, so referenced numbers keep the separator that
    // snprintf wrote. Integer text passes through unchanged, as it holds only digits and a sign.
    bool convert = false;
    switch (type) {
        case POS_VT_I2:
            if (byRef) { if (v.piVal) text = IntText(*v.piVal); }
            else { text = IntText(v.iVal); convert = true; }
            break;
        case POS_VT_I4:
            if (byRef) { if (v.plVal) text = IntText(*v.plVal); }
            else { text = IntText(v.lVal); convert = true; }
            break;
        case POS_VT_UI1:
            if (byRef) { if (v.pbVal) text = IntText(*v.pbVal); }
            else text = IntText(v.bVal);
            break;
        case POS_VT_R4:
            if (byRef) { if (v.pfltVal) text = FormatReal("%0.4f", *v.pfltVal); }
            else { text = FormatReal("%0.4f", v.fltVal); convert = true; }
            break;
        case POS_VT_R8:
            if (byRef) { if (v.pdblVal) text = FormatReal("%0.3f", *v.pdblVal); }
            else { text = FormatReal("%0.3f", v.dblVal); convert = true; }
            break;
        case POS_VT_BOOL:
            if (byRef) { if (v.pboolVal) text = *v.pboolVal ? "1" : "0"; }
            else text = v.boolVal ? "1" : "0";
            break;
        case POS_VT_BSTR:
            text = BstrText(byRef ? (v.pbstrVal ? *v.pbstrVal : nullptr) : v.bstrVal);
            break;
        case POS_VT_DATE:
            if (byRef) { if (v.pdate) text = DateText(*v.pdate); }
            else text = DateText(v.date);
            break;
        default:
            break;
    }
    if (convert) ConvertDecimal(text, true);
    return text;
}

void CPosConfig::ClearVariant(POS_VARIANT& v) {
    // With the by-reference flag set the comparison fails, so a string that belongs to someone
    // else is not freed. A by-value string must be the start of a malloc block, or null. The reset
    // below keeps a second call from freeing it again.
    if (v.vt == POS_VT_BSTR) std::free(v.bstrVal);
    v = POS_VARIANT{};
}

CPosConfig& PosConfig() {
    // An object of the library, not of the heap: a host that unloads the library gets its
    // memory back, and the session, built after it, is gone before it.
    static CPosConfig config;
    static CPosConfig& loaded = [](CPosConfig& c) -> CPosConfig& {
        // The decimal separator follows the user's locale, which the library switches to at
        // load for the whole process.
        std::setlocale(LC_ALL, "");
        const std::lconv* lc = std::localeconv();
        // Comes before LoadFile so that a DECIMAL line in the file can replace the locale's
        // separator. Only its first byte is used.
        if (lc && lc->decimal_point && lc->decimal_point[0]) c.decimal = lc->decimal_point[0];
        c.LoadFile("POSdll.cfg");
        return c;
    }(config);
    return loaded;
}

}  // namespace pos
