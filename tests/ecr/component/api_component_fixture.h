#pragma once
// A host of libecr with the invoicing program's default register model (fiscal type row 32,
// the component family) against the emulated register on a pseudo-terminal named "COM3". Each
// test runs in its own process, in a working folder of its own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ecr_calls.h"
#include "ecr.h"
#include "links/component/wire.h"
#include "platform/codepage.h"
#include "support/component_register_fixture.h"
#include "support/temp_dir.h"
#include "support/ecr_load_state.h"

namespace componenttest {

using ecrcalls::Cp;
using ecrcalls::Data;
using ecrcalls::ErrorText;
using ecrcalls::Head;
using ecrcalls::Record;

class ComponentApi : public ::testing::Test {
protected:
    ComponentApi() { ecrcalls::RestoreLoadState(); }
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd{dir.path()};
    testsupport::ComponentRegisterOnPty ecr;

    void SetUp() override { Configure({{"LANGUAGE", "1051"}, {"FISCAL", "1"}, {"ECR_TYPE", "32"}, {"COM_YN", "1"},
                                       {"COM_PORT", "COM3"}, {"COM_BAUD", "38400"}}); }
    void TearDown() override { ECR_Close(); }

    static void Configure(const std::vector<std::pair<const char*, const char*>>& settings) {
        for (const auto& [name, value] : settings)
            ASSERT_EQ(ECR_ConfigSet(name, value), 1) << name << " = " << value << ": " << ErrorText();
    }



    // The component's calls that reached the register since the last look, without the
    // session's own greeting.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = ecr.device().Calls();
        ecr.device().ClearCalls();
        return calls;
    }
    // Whether `wanted` appear in this order among the calls (others may stand between them).
    static bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
        size_t at = 0;
        for (const auto& call : calls)
            if (at < wanted.size() && call == wanted[at]) ++at;
        return at == wanted.size();
    }
    static std::string Joined(const std::vector<std::string>& calls) {
        std::string text;
        for (const auto& call : calls) text += call + "\n";
        return text;
    }
    std::string JournalText() {
        std::string text;
        for (const auto& line : ecr.device().Journal()) text += line + "\n";
        return text;
    }
    // Reads every record of the action's table: the values of each, by head position.
    static std::vector<std::vector<std::string>> ReceiveAll(int heads, int most = 100) {
        std::vector<std::vector<std::string>> records;
        for (int i = 0; i < most && ECR_Receive() == 1; ++i) {
            std::vector<std::string> values;
            for (int h = 0; h < heads; ++h) values.push_back(Data(h));
            records.push_back(values);
        }
        return records;
    }
};

}  // namespace componenttest
