#pragma once
// What the tests through the exports share: the library's settings at load, a fresh temporary
// working folder per test (the library writes its logs there), the environment as it was, and
// small readers of the library's output texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/ecr_calls.h"
#include "support/ecr_load_state.h"
#include "ecr.h"
#include "platform/codepage.h"
#include "support/fresh_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace apitest {

class ApiTest : public ::testing::Test {
protected:
    ApiTest() { ecrcalls::RestoreLoadState(); }

    // The devices and component folder a test points the library at are its own.
    testsupport::KeptEnv env_{"COM1_DEVICE", "COM2_DEVICE", "COM3_DEVICE", "MORVANE_COMPONENT_DIR"};
    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};

    std::string File(const std::string& name) const { return testsupport::ReadFile(dir_ / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
};

using ecrcalls::Config;
using ecrcalls::Cp;
using ecrcalls::Data;
using ecrcalls::ErrorText;
using ecrcalls::Head;

inline std::string DayLogName() {
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "Log_ecr%y%m%d.dat", &local);
    return name;
}

}  // namespace apitest
