#pragma once
// Failures that end a step inside the register library are thrown as C_ECR_Except (or one of
// its derived classes) and caught by value at the exports, which turn them into a numbered
// error: 32000 + 200 * category + value. No exception ever crosses the C interface.
//
// The classes are plain values (no virtual operations); a handler for C_ECR_Except catches
// every derived class.
#include <cstdint>
#include <string>

#include "ecr/frame/error_codes.h"

namespace ecr {

inline constexpr int kExceptCategoryStep = 200;

// Categories in use.
inline constexpr int kCategoryNoData = 1;         // a table has no (more) data
inline constexpr int kCategoryDeviceIo = 2;       // communication with the register
inline constexpr int kCategoryDeviceData = 3;     // record data cannot be converted
inline constexpr int kCategoryArgument = 4;       // invalid argument of an export
inline constexpr int kCategoryRecordBuffer = 5;   // record buffer (5 and 6)
inline constexpr int kCategoryRecordBuffer2 = 6;
inline constexpr int kCategoryWideBuffer = 7;     // bounded buffer
inline constexpr int kCategoryComponentLoad = 8;  // component-family driver cannot be loaded

// Values of the argument category.
inline constexpr int kArgumentBadBuffer = 0;  // null output buffer or size <= 0 (error 32800)
inline constexpr int kArgumentCopy = 1;       // the caller-buffer copy itself (error 32801)

// Error code a caught exception becomes at an export.
constexpr int ExceptErrorNumber(int category, int value) {
    return kErrExceptionBase + kExceptCategoryStep * category + value;
}

class C_ECR_Except {
public:
    C_ECR_Except(int category, int value, const char* sourceFile, int line, int detail)
        : category_(category), sourceFile_(sourceFile ? sourceFile : ""), line_(line),
          value_(value), detail_(detail) {}
    C_ECR_Except(int category, int value, int detail)
        : category_(category), line_(-1), value_(value), detail_(detail) {}
    C_ECR_Except(const C_ECR_Except&) = default;
    C_ECR_Except& operator=(const C_ECR_Except&) = default;

    int Category() const { return category_; }
    const std::string& SourceFile() const { return sourceFile_; }  // "" when not given
    int Line() const { return line_; }                              // -1 when not given
    int Value() const { return value_; }
    int Detail() const { return detail_; }                          // 0 when there is none

    // The error number the exports report for this exception.
    int ErrorNumber() const { return ExceptErrorNumber(category_, value_); }

private:
    int category_;
    std::string sourceFile_;
    int line_;
    int value_;
    int detail_;
};

// A table has no more data to give.
class CNoDataExcept : public C_ECR_Except {
public:
    explicit CNoDataExcept(int detail = 0) : C_ECR_Except(kCategoryNoData, 0, detail) {}
};

// A link or transfer failure of the serial family. The constructor (built with the global
// objects, globals.cpp) records the device error code (and, with the second form, the detail text in parentheses) in the error state at once,
// so a driver that catches the exception inside its own step still leaves that code; at an
// export the composed number replaces it.
class CVexaIOExcept : public C_ECR_Except {
public:
    CVexaIOExcept(int value, int errorCode, int detail);
    CVexaIOExcept(int value, int errorCode, const std::string& detailText, int detail);
};

// Record data of the serial family that cannot be converted; sets the device error code too.
class CVexaDataExcept : public C_ECR_Except {
public:
    CVexaDataExcept(int value, int errorCode, int detail);
};

// A call of the component-family's communication component that failed as a call (its
// result code is negative). The export's frame turns it into error 33998 with the message.
class CComCallError {
public:
    CComCallError(int32_t result, std::string message) : result_(result), message_(std::move(message)) {}
    int32_t Result() const { return result_; }
    const std::string& Message() const { return message_; }

private:
    int32_t result_;
    std::string message_;
};

}  // namespace ecr
