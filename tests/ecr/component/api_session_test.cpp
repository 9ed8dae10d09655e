// The component family's session through libecr's exports: the greeting, its failures by
// error number and text, the configuration while a session is open, the abort of a wait, a
// failing component call, and the questions answered without a session.
#include <fstream>
#include <sstream>

#include "support/fresh_process.h"
#include "api_component_fixture.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"
#include "platform/clock.h"
#include "platform/messages.h"

using namespace componenttest;
using namespace kelvox;

namespace {

bool ComponentLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/components/kelvox.so") != std::string::npos;
}

}  // namespace

TEST_F(ComponentApi, ASessionGreetsTheRegisterOnceAndKeepsTheFramesConfiguration) {
    ASSERT_EQ(ECR_Open(), 1) << ErrorText();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Connect(0|0|330|SK|1.01F|.)"});
    EXPECT_EQ(ECR_Open(), 1);
    EXPECT_TRUE(Calls().empty()) << "an open session is not greeted again";

    // The host reads what it set, from the library's configuration.
    char buffer[64] = "untouched";
    ECR_ConfigGet("COM_BAUD", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "38400");
    EXPECT_EQ(ECR_ErrorCode(), 0);
    // The raw store path belongs to the session: the library's own variable stays as it was.
    EXPECT_EQ(ECR_ConfigSet("Store_Raw", "journal.raw"), 1);
    ECR_ConfigGet("STORE_RAW", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "journal.raw");
    EXPECT_EQ(ECR_Close(), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Disconnect()"});
    ECR_ConfigGet("STORE_RAW", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // Without the session the exports work on the library's own record again.
    EXPECT_EQ(ECR_HeadCount(), 0);
}

TEST_F(ComponentApi, SetUpFailuresBecomeErrorNumbersWithTheComponentsText) {
    struct Case {
        const char* what;
        int32_t status;
        int32_t hresult;
        int32_t error;
        const char* text;
    };
    const Case cases[] = {
        {"no answer", kStatusNoAnswer, 0, 10, "10: Pokladnica neodpovedá (Connect)"},
        {"port", kStatusPortNotOpen, 0, 4, "4: Port nie je možné otvoriť (Connect)"},
        {"aborted", kStatusAborted, 0, 16, "16: Komunikácia prerušená (Connect)"},
        {"another model", kStatusOtherModel, 0, 348, "348: Pokladnica je iného modelu (Connect)"},
        {"unlisted error", 0x50000000, 0, 0x50000000, "1342177280: Connect"},
        {"failed call", 0, kE_FAIL, 3480, "3480: hRes = -2147467259"},
    };
    for (const auto& c : cases) {
        ecr.device().SetFault(wire::kConnect, c.status, c.hresult);
        EXPECT_EQ(ECR_Open(), 0) << c.what;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.what;
        EXPECT_EQ(ErrorText(), Cp(c.text)) << c.what;
        ECR_Close();
    }
    // Without the serial link the component has no port to use.
    Configure({{"COM_YN", "0"}});
    EXPECT_EQ(ECR_Action("Online", 2), 0);
    EXPECT_EQ(ECR_ErrorCode(), 4);
    EXPECT_EQ(ErrorText(), Cp("4: Port nie je možné otvoriť (Q9V.SetCfg(port, ))"));
    ECR_Close();
    Configure({{"COM_YN", "1"}});
    // A register that stays silent.
    ecr.line().silent = true;
    EXPECT_EQ(ECR_Open(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 10);
}

TEST_F(ComponentApi, AnAbortFromTheHostsWindowEndsTheWaitWithErrorSixteen) {
    ecr.line().delayMs = 2500;
    const platform::Millis at = platform::TickMs() + 200;
    static platform::Millis abortAt;
    abortAt = at;
    platform::SetPumpHook(
        [](void*) {
            if (abortAt && platform::TickMs() >= abortAt) {
                abortAt = 0;
                ECR_Abort();
            }
        },
        nullptr);
    const platform::Millis start = platform::TickMs();
    EXPECT_EQ(ECR_Action("Online", 2), 0);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_LT(platform::TickMs() - start, 1500);
    EXPECT_EQ(ECR_ErrorCode(), 16);
}

TEST_F(ComponentApi, AComponentCallThatFailsAsACallIsErrorThirtyThreeNineNineEight) {
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ecr.device().SetFault(wire::kOpenTable, 0, kE_FAIL);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 33998);
    const std::string text = ErrorText();
    EXPECT_EQ(text.rfind("33998: Chyba COM komponentu Unspecified failure [ECR_Receive()] ECR (", 0), 0u) << text;
    // The session goes on: the next step that reaches the component works again.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

TEST_F(ComponentApi, TheComponentIsLoadedOnlyForARowOfItsFamily) {
    // Once loaded, the component stays loaded as long as the library.
    if (!testsupport::InProcessAsLoaded()) return;
    Configure({{"ECR_TYPE", "1"}});   // a first-family register
    ECR_Open();
    ECR_Close();
    EXPECT_FALSE(ComponentLoaded());
    Configure({{"ECR_TYPE", "32"}});
    ASSERT_EQ(ECR_Open(), 1) << ErrorText();
    EXPECT_TRUE(ComponentLoaded());
}

TEST(ComponentCapabilities, RowsOfTheFamilyAnswerFromTheFieldMapWithoutASession) {
    ASSERT_EQ(ECR_ConfigSet("FISCAL", "1"), 1);
    struct Case {
        const char* type;
        const char* table;
        int32_t answer;
    };
    const Case cases[] = {
        {"33", "MONTHLY", 0}, {"33", "DAILY", 1},   {"32", "FISC_INFO", 1}, {"33", "FISC_INFO", 0},
        {"32", "FM_HEADER", 1}, {"32", "REPORTS", 0}, {"32", "online", 1},   {"32", "PLU", 1},
        {"31", "LOGO", 1},    {"32", "YEARLY", 0},  {"32", "NOSUCH", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ECR_ActionCorrect(c.type, c.table), c.answer) << c.type << " " << c.table;
}
