// The modem on the register's side of the line (MODEM_ECR_YN) through the exports: the link
// dials the emulated modem, the register behind it is reached only over the call, the call
// outlives the exchanges and is hung up on purpose.
#include <algorithm>

#include "links/varlek/varlek.h"
#include "serial_fixture.h"

namespace {

using namespace serialtest;

class RegisterModem : public SerialRegisterTest {
protected:
    void SetUp() override {
        emu::SerialRegisterOptions options;
        options.number = 5;
        options.model = kPlainModel;
        options.behindModem = true;
        options.modem.busyDigit = '7';   // numbers ending in 7 are busy
        StartRegister(std::move(options));
        Configure(kPlainSettings);
        Configure({{"MODEM_ECR_YN", "1"}, {"PHONE_NUMBER", "0905 123 456"}});
    }
    bool ModemHeard(const std::string& command) {
        const auto commands = register_->ModemCommands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }
    // One invoice paid over the line.
    void Sale(const char* document) {
        ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
        Record("Type;PLU_id;Price;Name", {"14", "0", "10.00", document});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        Record("Type", {"3"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    }
};

TEST_F(RegisterModem, DialsReachesTheRegisterOverTheCallAndHangsUp) {
    // Without a call the register hears nothing (a short answer time keeps the test quick).
    VarlekSetOption("timeout=200");
    ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
    Record("Type;PLU_id;Price;Name", {"14", "0", "10.00", "FA-0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 107) << ErrorText();
    ECR_Close();
    EXPECT_TRUE(register_->Greetings().empty());

    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 0) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemStatus(), 1);
    EXPECT_TRUE(register_->ModemConnected());
    EXPECT_TRUE(ModemHeard("ATDT0905 123 456")) << "the stored number, dialled by the link";

    // While the dial holds the port, the line cannot be hung up.
    EXPECT_EQ(ECR_ModemHangUp(), 1);
    EXPECT_EQ(ECR_ErrorCode(), 270);
    EXPECT_TRUE(register_->ModemConnected());

    // Two exchanges over the one call: closing an exchange keeps the line.
    Sale("FA-1");
    EXPECT_TRUE(register_->ModemConnected());
    Sale("FA-2");
    const std::string journal = Journal();
    EXPECT_NE(journal.find("FA-1"), std::string::npos) << journal;
    EXPECT_NE(journal.find("FA-2"), std::string::npos) << journal;
    EXPECT_EQ(ECR_ModemStatus(), 1);

    EXPECT_EQ(ECR_ModemHangUp(), 0) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    // The modem acts on the hang-up as it arrives on its side of the line.
    for (int i = 0; i < 200 && register_->ModemConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(register_->ModemConnected());
    EXPECT_TRUE(ModemHeard("ATH")) << "the link's escape and hang-up reached the modem";
}

TEST_F(RegisterModem, ARefusedCallLeavesThePortFreeForTheNextTry) {
    EXPECT_EQ(ECR_ModemDialUp("5557"), 1);
    EXPECT_EQ(ECR_ErrorCode(), 9);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_EQ(ECR_ModemDialUp("5551"), 0) << ErrorText();
    EXPECT_EQ(ECR_ModemStatus(), 1);
    EXPECT_TRUE(ModemHeard("ATDT5551"));
}

TEST_F(RegisterModem, WithTheModemOnThePcSideTheLibrarysDialerDials) {
    // The library's own dialer starts with its init text; the link dials without one.
    Configure({{"MODEM_YN", "1"}});
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 0) << ErrorText();
    EXPECT_TRUE(ModemHeard("ATX0V0F1E0&A0"));
    EXPECT_TRUE(ModemHeard("ATDT0905 123 456"));
}

}  // namespace
