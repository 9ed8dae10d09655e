#pragma once
// The error state of the register library: one per process (theError). Every failure ends
// here as a number; the full message a host sees is composed from the base texts by the
// family of the current type row. The state also writes the library's three log files.
#include <cstdint>
#include <string>

#include "ecr/frame/error_codes.h"

namespace ecr {

inline constexpr int32_t kLanguageCzech = 1029;
inline constexpr int32_t kLanguageSlovak = 1051;

// The base text of a number from the library's own tables, Slovak (true) or English;
// nullptr when the table does not list the number. Texts are Windows-1250 bytes.
const char* LookupBaseText(int32_t code, bool slovak);
// Every number the tables list, in ascending order (for the invariant tests).
int BaseTextCount();
int32_t BaseTextCodeAt(int i);

class CEcrError {
public:
    CEcrError() = default;
    virtual ~CEcrError() = default;

    void SetError(int32_t code);
    void SetErrorText(int32_t code, const std::string& text);
    void SetErrorDetail(int32_t code, const std::string& detail, bool parenthesised);
    int32_t GetError() const { return code_; }
    void Clear();
    int32_t GetLevel() const;
    int32_t WriteError(int32_t code);
    std::string GetFullText(int32_t code) const;
    // Language -1 means LANGUAGE.
    std::string GetBaseText(int32_t code, int32_t language = -1) const;
    std::string GetExceptionText(int32_t code) const;
    std::string GetFamilyText(int32_t code) const;
    std::string GetSerialText(int32_t code) const;
    std::string GetSessionText(int32_t code) const;

    void SetSendFlag(bool on) { sendFlag_ = on ? 1 : 0; }
    bool SendFlag() const { return sendFlag_ != 0; }

    // Logs (files in the current folder, opened and closed per line).
    std::string GetLogName() const;
    std::string GetLogStamp() const;
    // Appends line + CR LF; "" as the file name means the day log. A file that cannot be
    // opened is skipped; a write error on an open file throws.
    void AppendLogLine(const std::string& line, const std::string& fileName) const;
    void LogModem(const std::string& text) const;
    // Appends the bytes as they are; "" means "Binary.dat". The name is cut to a bare file
    // name, so a name from outside cannot write elsewhere.
    void AppendRawLog(const uint8_t* bytes, uint16_t length, const std::string& fileName) const;
    void DeleteFile(const std::string& fileName) const;
    void DeleteLogs(bool forced) const;

private:
    int32_t code_ = 0;
    int32_t textCode_ = -1;
    std::string fullText_;
    uint8_t sendFlag_ = 0;
};

// Names of the log files.
inline constexpr const char* kModemLogName = "Modem.dat";
inline constexpr const char* kRawLogName = "Binary.dat";

}  // namespace ecr
