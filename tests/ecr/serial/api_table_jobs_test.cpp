// Table jobs around the PLU memory: the register's count of sold PLUs, the PLU clear by index
// ranges, and an update of a PLU the memory cannot hold.
#include <filesystem>
#include <fstream>

#include "serial_fixture.h"

namespace {

using namespace serialtest;

class TableJobs : public SerialRegisterTest {};

TEST_F(TableJobs, PluCountOfTheRegister) {
    // Four PLUs kept by the register, three of them sold: the count is of the sold ones.
    std::filesystem::create_directories(dir_ / "register");
    std::ofstream(dir_ / "register" / "tables.txt") << "plu 1 0100 125 1000\nplu 2 0200 0 0\nplu 3 0300 0 2000\n"
                                                       "plu 4 0400 90 1000\n";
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

TEST_F(TableJobs, UpdateOfAPluOutsideTheMemoryFailsClearlyAndKeepsTheHostsHeads) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"99999", "Rozok", "0.12"});
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 391) << ErrorText();
    EXPECT_NE(ErrorText().find("PLU_ID = 99999"), std::string::npos) << ErrorText();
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
