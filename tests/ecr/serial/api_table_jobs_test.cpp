// Table jobs that need no record layout of their own: the register's PLU count, the PLU clear
// by index ranges, and an update of a table whose records the driver does not encode yet.
#include <filesystem>
#include <fstream>

#include "serial_fixture.h"

namespace {

using namespace serialtest;

class TableJobs : public SerialRegisterTest {};

TEST_F(TableJobs, PluCountOfTheRegister) {
    // Three PLU records already kept by the register.
    std::filesystem::create_directories(dir_ / "register" / "records");
    std::ofstream(dir_ / "register" / "records" / "29.txt") << "0 0100\n1 0200\n2 0300\n";
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("PLU_COUNT", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("PLUCount"), "3");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].code, 24 + 128);
}

TEST_F(TableJobs, UpdateOfATableWithoutItsRecordLayoutFailsClearlyAndKeepsTheHostsHeads) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"12", "Rozok", "0.12"});
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 78);
    ASSERT_EQ(ECR_HeadCount(), 3);
    EXPECT_EQ(Head(1), "NAME");
    EXPECT_TRUE(Jobs().empty()) << "nothing reached the register";
}

TEST_F(TableJobs, PluClearRunsOneJobPerRangeThenTheOnlinePlus) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << ErrorText();
    ECR_IndexFieldSet("5", "7");
    ECR_IndexFieldSet("20", "20");
    Record("Print;ONLINE_PLU", {"1", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].code, 12);
    EXPECT_EQ(jobs[0].first, 4u);
    EXPECT_EQ(jobs[0].count, 3u);
    EXPECT_EQ(jobs[0].data, std::vector<uint8_t>(3, 1)) << "every record carries the print flag";
    EXPECT_EQ(jobs[1].code, 12);
    EXPECT_EQ(jobs[1].first, 19u);
    EXPECT_EQ(jobs[1].count, 1u);
    EXPECT_EQ(jobs[2].code, 151);
}

}  // namespace
