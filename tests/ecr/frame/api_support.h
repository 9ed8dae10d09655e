#pragma once
// What the tests through the exports share: a fresh temporary working folder per test (the
// library writes its logs there) and small readers of the library's output texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ecr.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace apitest {

class ApiTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};

    std::string File(const std::string& name) const { return testsupport::ReadFile(dir_ / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
};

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
    char buffer[256] = "untouched";
    ECR_DataGet(index, buffer, sizeof buffer);
    return buffer;
}

// Texts at the interface are Windows-1250; expectations are written in UTF-8.
inline std::string Cp(const char* utf8) { return platform::Utf8ToCp1250(utf8); }

inline std::string DayLogName() {
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "Log_ecr%y%m%d.dat", &local);
    return name;
}

}  // namespace apitest
