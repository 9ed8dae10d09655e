#pragma once
// The error state of the register library: one per process (theError). Every failure ends
// here as a number; the full message a host sees is composed from the base texts by the
// family of the current type row. The state also writes the library's three log files.
#include <cstdint>
#include <span>
#include <string>

#include "ecr/frame/error_codes.h"
#include "ecr/frame/family_tables.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

// The base text of a number from the library's own tables, Slovak (true) or English;
// nullptr when the table does not list the number. Texts are Windows-1250 bytes.
const char* LookupBaseText(int32_t code, bool slovak);
// Every number the tables list, in ascending order (for the invariant tests).
int BaseTextCount();
int32_t BaseTextCodeAt(int i);

// What the error state reads of the session it reports for: the current type row, the open
// session, and the configuration values of its texts and logs. The frame answers it from its
// objects (globals.cpp). The answers here are those of an error state built without one: no
// row (its family's levels and texts are the frame's defaults), no session, no log deleted or
// written to Modem.dat, zeros in a log line's stamp.
class ErrorContext {
public:
    virtual ~ErrorContext() = default;

    // LANGUAGE: the language of the base texts.
    virtual int32_t Language() const { return 0; }
    // The current type row: its family's levels and texts (IFamilyDriver) and its display name.
    virtual std::span<const ErrorLevel> ErrorLevels() const { return {}; }
    virtual FamilyTexts ErrorTextKind() const { return FamilyTexts::Exception; }
    virtual std::string FamilyErrorText(int32_t code) const { (void)code; return ""; }
    virtual std::string TypeName() const { return ""; }
    // The open session's text for a number the library's tables do not list; "" without one.
    virtual std::string SessionErrorText(int32_t code, int32_t language) const {
        (void)code;
        (void)language;
        return "";
    }
    // The stamp of a log line: ECR_NUMBER, APP_NUMBER and the record's index text.
    virtual int32_t EcrNumber() const { return 0; }
    virtual int32_t AppNumber() const { return 0; }
    virtual std::string IndexText() const { return ""; }
    // DELETE_LOG_FILE; whether the modem dialogue is logged (LOG_TO_FILE with LOG_TO_FILE_PACKET).
    virtual bool DeleteLogFile() const { return false; }
    virtual bool ModemLog() const { return false; }
};

class CEcrError {
public:
    // Without a context the state reads ErrorContext's own answers; `context` outlives it.
    CEcrError();
    explicit CEcrError(const ErrorContext& context) : context_(context) {}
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
    const ErrorContext& context_;
    int32_t code_ = 0;
    int32_t textCode_ = -1;
    std::string fullText_;
    uint8_t sendFlag_ = 0;
};

// Names of the log files.
inline constexpr const char* kModemLogName = "Modem.dat";
inline constexpr const char* kRawLogName = "Binary.dat";

}  // namespace ecr
