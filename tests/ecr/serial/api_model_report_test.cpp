// What a register reports about itself and its hours, and its receipt header and footer
// lines, through the exports against the emulated register: a fiscal model of group 12
// (model code 72) that reports its own PLU capacity, keeps hourly totals and nine header lines.
#include <atomic>
#include <cstring>
#include <ctime>

#include "serial_fixture.h"

namespace {

using namespace serialtest;

const std::vector<std::pair<const char*, const char*>> kGroup12Settings = {
    {"LANGUAGE", "1051"}, {"FISCAL", "1"},  {"ECR_TYPE", "29"},    {"COM_YN", "1"},
    {"ECR_NUMBER", "5"},  {"COM_Port", "COM3"}, {"COM_Baud", "9600"}, {"Decimal", "."},
};

std::time_t Today(int hour, int minute) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class Group12Register : public SerialRegisterTest {
protected:
    void Start(uint16_t capacity) {
        emu::SerialRegisterOptions options;
        options.number = 5;
        options.model = 72;
        options.group = 12;
        options.pluCapacity = capacity;
        options.receipt.clock = [this] { return now_.load(); };
        StartRegister(std::move(options));
        Configure(kGroup12Settings);
    }
    std::vector<uint8_t> WireCodes() {
        std::vector<uint8_t> codes;
        for (const auto& job : Jobs()) codes.push_back(job.code);
        return codes;
    }
    std::atomic<std::time_t> now_{0};
};

TEST_F(Group12Register, PluCapacityIsTheRegistersOwnReadOncePerClear) {
    Start(1500);
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].code, 127 + 128) << "the model parameter block";
    EXPECT_EQ(jobs[0].bytes, 100u);
    EXPECT_EQ(jobs[1].code, 12);
    EXPECT_EQ(jobs[1].first, 0u);
    EXPECT_EQ(jobs[1].count, 1500u) << "without ranges the whole capacity the register reported";
    EXPECT_EQ(jobs[2].code, 12) << "the capacity is kept: no second question";
    EXPECT_EQ(jobs[2].count, 1500u);

    // A new exchange starts from a clear: the register is asked again.
    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << ErrorText();
    ECR_IndexFieldSet("1", "1");
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{127 + 128, 12}));
}

TEST_F(Group12Register, ARegisterWithoutPlusServesNoPluTable) {
    Start(0);
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << ErrorText();
    Record("Print", {"0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{127 + 128})) << "asked, and nothing cleared";
}

TEST_F(Group12Register, HourlyReportOfTheDayAndThePeriod) {
    Start(1500);
    // Receipts at 9:10 and 9:50 count in hour 10, one at 17:30 in hour 18.
    const struct {
        int hour, minute;
        const char* price;
    } sales[] = {{9, 10, "10.00"}, {9, 50, "5.00"}, {17, 30, "1.20"}};
    for (const auto& sale : sales) {
        now_ = Today(sale.hour, sale.minute);
        ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
        Record("Type;PLU_id;Price;Name", {"14", "0", sale.price, "FA"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        Record("Type", {"3"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    }
    // The day is closed: its hours start again, the period's keep counting.
    ASSERT_EQ(ECR_Action("DAILY_CLR", 2), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    now_ = Today(17, 45);
    ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
    Record("Type;PLU_id;Price;Name", {"14", "0", "2.00", "FA"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();

    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("HOURLY", 0), 1) << ErrorText();
    std::vector<std::string> hours;
    for (int i = 0; i < 30 && ECR_Receive() == 1; ++i)
        hours.push_back(Value("Hour") + " " + Value("Hour_Num") + " " + Value("Hour_Value") + " " +
                        Value("PHour_Num") + " " + Value("PHour_Value"));
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(hours.size(), 24u) << "24 hours, then no record";
    EXPECT_EQ(hours[0], "1 0 0.00 0 0.00");
    EXPECT_EQ(hours[9], "10 0 0.00 2 15.00");
    EXPECT_EQ(hours[17], "18 1 2.00 2 3.20");
    EXPECT_EQ(hours[23], "24 0 0.00 0 0.00");
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{51 + 128, 52 + 128})) << "the day's run, then the period's";
    ECR_Close();

    // Only the period asked for: only its run is read, the day reads as nothing.
    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("HOURLY", 0), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Hour;PHour_Num;PHour_Value");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{52 + 128}));
}

TEST_F(Group12Register, HeaderAndFooterLines) {
    Start(1500);
    // The table's letter allows its sends and receives inside a job (action type 2).
    // One header line alone: the block is read first, so the other lines stay.
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    Record("Up3", {"Novy riadok"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{56 + 128, 56}));
    std::vector<uint8_t> header = register_->Record(56, 0);
    ASSERT_EQ(header.size(), 1u + 24u * 9u) << "nine header lines on model group 12";
    EXPECT_EQ(header[0], 2) << "the line count as the register had it";
    EXPECT_STREQ(reinterpret_cast<const char*>(header.data() + 1), "SHOP");
    EXPECT_STREQ(reinterpret_cast<const char*>(header.data() + 1 + 24), "MAIN STREET 1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + 1 + 48), 24),
              std::string("Novy riadok") + std::string(13, '\0'));

    // Every header line and the count: written without a read. A footer line alone: read first.
    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    Record("UpLines;Up1;Up2;Up3;Up4;Up5;Up6;Up7;Up8;Up9;Down2",
           {"3", "OBCHOD", "Hlavna 1", "Bratislava", "", "", "", "", "", "", "Dovidenia"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{56, 48 + 128, 48}));
    const std::vector<uint8_t> footer = register_->Record(48, 0);
    ASSERT_EQ(footer.size(), 1u + 24u * 5u);
    EXPECT_EQ(footer[0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(footer.data() + 1), "THANK YOU");
    EXPECT_STREQ(reinterpret_cast<const char*>(footer.data() + 1 + 24), "Dovidenia");

    // Read back: only the blocks the heads ask for.
    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("UpLines;Up1;Up3;Up9");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("UpLines"), "3");
    EXPECT_EQ(Value("Up1"), "OBCHOD");
    EXPECT_EQ(Value("Up3"), "Bratislava");
    EXPECT_EQ(Value("Up9"), "");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(WireCodes(), (std::vector<uint8_t>{56 + 128}));
}

}  // namespace
