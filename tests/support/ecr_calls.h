#pragma once
// The register library's text results read into strings, for the export tests of every
// register family. A buffer starts as "untouched", so a call that writes nothing shows.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ecr.h"
#include "platform/codepage.h"

namespace ecrcalls {

inline std::string ErrorText(int32_t code = -1) {
    char buffer[1024] = "untouched";
    ECR_ErrorText(buffer, sizeof buffer, code);
    return buffer;
}

inline std::string Config(const char* name) {
    char buffer[256] = "untouched";
    ECR_ConfigGet(name, buffer, sizeof buffer);
    return buffer;
}

inline std::string Head(int32_t index) {
    char buffer[256] = "untouched";
    ECR_HeadGet(index, buffer, sizeof buffer);
    return buffer;
}

inline std::string Data(int32_t index) {
    char buffer[512] = "untouched";
    ECR_DataGet(index, buffer, sizeof buffer);
    return buffer;
}

// One record to send: its heads, then its values by position.
inline void Record(const char* heads, const std::vector<const char*>& values) {
    ECR_HeadRemoveAll();
    ECR_HeadAdd(heads);
    for (const char* value : values) ECR_DataAdd(value);
}

// The value under a head (any case) of the record just received.
inline std::string Value(const char* head) {
    std::string wanted = head;
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int32_t i = 0; i < ECR_HeadCount(); ++i)
        if (Head(i) == wanted) return Data(i);
    return "<no head " + std::string(head) + ">";
}

// Texts cross the interface as Windows-1250 bytes; expectations are written in UTF-8.
inline std::string Cp(const std::string& utf8) { return platform::Utf8ToCp1250(utf8); }

}  // namespace ecrcalls
