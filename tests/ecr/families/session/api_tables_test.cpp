// Device tables of the second family through libecr's exports against the emulated register.
#include "session_fixture.h"

using namespace sessiontest;

// Writes two departments in one action, closes it, then reads both back in a second action on the
// same table.
TEST_F(SessionTest, DepartmentWrittenAndReadBack) {
    StartRegister();
    ASSERT_EQ(ECR_Action("DPT", 1), 1) << ErrorText();
    Record("DPT_id;Name;Amount", {"4", "Pe\xE8ivo", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("DPT_id;Name;Amount", {"7", "Mlieko", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    // Byte E8 is held as 7F on the register; the read below must give E8 again.
    EXPECT_EQ(RegisterValue(1, 0, "Name"), "Pe\x7Fivo");
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    Record("DPT_id;Name;Amount", {});
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DPT_id"), "4");
    EXPECT_EQ(Value("Name"), "Pe\xE8ivo");
    EXPECT_EQ(Value("Amount"), "");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DPT_id"), "7");
    // Past the last department the answer is 0 with error code 0, unlike a failed read.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}
