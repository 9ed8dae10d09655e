// Graphic logos and the host's abort, through libecr's exports against the emulated register.
#include <string>
#include <vector>

#include "platform/messages.h"
#include "pos/bmp/cbmp.h"
#include "session_fixture.h"

using namespace sessiontest;

namespace {

// A one-bit bitmap of `width` x `height` whose row r is filled with the byte r.
std::vector<uint8_t> WriteLogo(const std::string& file, int width, int height) {
    std::vector<uint8_t> rows(size_t(width / 8) * height);
    for (int r = 0; r < height; ++r)
        std::fill(rows.begin() + r * (width / 8), rows.begin() + (r + 1) * (width / 8), static_cast<uint8_t>(r));
    pos::CBMP bitmap;
    EXPECT_TRUE(bitmap.SaveBits(file, rows.data(), width, height));
    return rows;
}

int gAbortAfterPumps = -1;
void AbortFromPump(void*) {
    if (gAbortAfterPumps >= 0 && gAbortAfterPumps-- == 0) ECR_Abort();
}

}  // namespace

TEST_F(SessionTest, LogoGoesInChunksCutToTheModelAndComesBack) {
    StartRegister();
    const auto rows = WriteLogo("logo.bmp", 360, 240);
    ASSERT_EQ(ECR_Action("GRLOGO", 2), 1) << ErrorText();
    Record("Name", {"logo.bmp"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    // The row count, then 10800 bytes in eight chunks of 1350.
    EXPECT_EQ(ObjectWrites(), (std::vector<int>{651, 652, 653, 654, 655, 656, 657, 658, 659}));
    EXPECT_EQ(Reg().Logo(0), rows);

    // A wider bitmap is sent cut to 360 dots: 45 bytes a row.
    WriteLogo("wide.bmp", 400, 24);
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Action("GRLOGOD", 2), 1) << ErrorText();
    Record("Name", {"wide.bmp"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    EXPECT_EQ(ObjectWrites(), (std::vector<int>{701, 702}));
    ASSERT_EQ(Reg().Logo(1).size(), 24u * 45u);
    EXPECT_EQ(Reg().Logo(1)[45], 1) << "row 1 starts at byte 45";

    ASSERT_EQ(ECR_Action("GRLOGO", 2), 1) << ErrorText();
    Record("Name", {"back.bmp"});
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    pos::CBMP back;
    ASSERT_TRUE(back.Load("back.bmp"));
    EXPECT_EQ(back.Width(), 360);
    EXPECT_EQ(back.Height(), 240);
    std::string row7;
    for (int i = 0; i < 45; ++i) row7 += "07";
    EXPECT_EQ(back.GetRowHex(7), row7);

    // A file that is no bitmap sends nothing.
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Action("GRLOGO", 2), 1) << ErrorText();
    Record("Name", {"missing.bmp"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 49);
    EXPECT_TRUE(ObjectWrites().empty());
}

TEST_F(SessionTest, AnAbortFromThePumpEndsTheReportAndTheSession) {
    StartRegister();
    ASSERT_EQ(ECR_Action("DAILY", 0), 1) << ErrorText();
    gAbortAfterPumps = 0;
    platform::SetPumpHook(&AbortFromPump, nullptr);
    EXPECT_EQ(ECR_Receive(), 0);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_FALSE(Reg().LoggedIn()) << "the session was ended";
    EXPECT_EQ(line_->OpNames().back(), "Logout");
    EXPECT_EQ(ECR_Close(), 16);
    // A new action starts clean.
    ASSERT_EQ(ECR_Action("DAILY", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
}
