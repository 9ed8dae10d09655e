// Values of the host that the register's records cannot take never reach it: an online line or
// a PLU record whose number is no number, or does not fit its field, is refused by ECR_Send with
// error 82 naming the field, whether or not AHEAD_TEST is set, and nothing is written; an index
// range that is no number is refused instead of reading as index 0.
#include "platform/codepage.h"
#include "serial_fixture.h"

namespace {

using namespace serialtest;

class RefusedValues : public SerialRegisterTest {
protected:
    size_t WriteJobs() {
        size_t n = 0;
        for (const auto& job : Jobs()) n += job.write ? 1 : 0;
        return n;
    }
};

constexpr const char* kSaleHeads = "Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number";

TEST_F(RefusedValues, OnlineLinesWithNumbersTheirFieldsCannotHoldAreRefused) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    struct Case {
        std::vector<const char*> values;   // kSaleHeads, or Type;PLU_id;Price;Name for type 14
        const char* field;
    };
    const Case refused[] = {
        {{"1", "5", "Chlieb", "0", "1", "1", "99999999999999999999", "1"}, "PRICE"},
        {{"1", "5", "Chlieb", "0", "1", "1", "21474836.48", "1"}, "PRICE"},
        {{"1", "5", "Chlieb", "0", "1", "1", "nan", "1"}, "PRICE"},
        {{"1", "5", "Chlieb", "0", "1", "1", "0x10", "1"}, "PRICE"},
        {{"1", "5", "Chlieb", "0", "1", "1", "1.20", "99999999999999"}, "NUMBER"},
        {{"1", "5", "Chlieb", "0", "1", "1", "1.20", "2 kg"}, "NUMBER"},
        {{"1", "70000", "Chlieb", "0", "1", "1", "1.20", "1"}, "PLU_ID"},
        {{"1", "5", "Chlieb", "0", "300", "1", "1.20", "1"}, "DPT_ID"},
        {{"14", "0", "1e5", "FA"}, "PRICE"},
        {{"14", "256", "1.00", "FA"}, "PLU_ID"},
    };
    for (const bool aheadTest : {false, true}) {
        ASSERT_EQ(ECR_ConfigSet("AHEAD_TEST", aheadTest ? "1" : "0"), 1);
        for (const Case& c : refused) {
            ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
            Record(c.values.size() == 4 ? "Type;PLU_id;Price;Name" : kSaleHeads, c.values);
            EXPECT_EQ(ECR_Send(), 0) << c.field << " ahead " << aheadTest;
            EXPECT_EQ(ECR_ErrorCode(), 82) << c.field;
            EXPECT_EQ(ErrorText(), platform::Utf8ToCp1250("82: Číslo nie je v požadovanom rozsahu ( ") + c.field + " )");
            ECR_Close();
        }
    }
    EXPECT_EQ(WriteJobs(), 0u) << "no line reached the register";
    EXPECT_EQ(Journal().find("Chlieb"), std::string::npos);
}

TEST_F(RefusedValues, NumbersAtTheLimitsOfTheirFieldsGoThrough) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    // 2^31 - 1 hundredths, the quantity with its three decimals, blanks around a number.
    Record(kSaleHeads, {"1", "65535", "Chlieb", "255", "255", "1", "21474836.47", " 2147483.647 "});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    Record(kSaleHeads, {"1", "5", "Rozok", "0", "1", "1", "", "1"});
    EXPECT_NE(ECR_ErrorCode(), 82) << "an empty value is the field's default, not refused";
    ECR_Close();
}

// The fiscal model takes its decimal character from DECIMAL, and a PLU record's price and
// stock are held to their 32-bit fields just as an online line's.
TEST_F(RefusedValues, PluPriceAndStockAreHeldToTheirFields) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"1", "Chlieb", "99999999999"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorText(), platform::Utf8ToCp1250("82: Číslo nie je v požadovanom rozsahu ( PRICE )"));
    char key[32];
    ECR_ConfigSet("INDEX", "1");
    ECR_GetIndex(key, sizeof key);
    EXPECT_STREQ(key, "PRICE") << "the refused field is the key text";
    ECR_Close();
    EXPECT_EQ(WriteJobs(), 0u);

    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"1", "Chlieb", "1,20"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();
}

// A department's price goes into the same 32-bit field as a PLU's: a price it cannot hold, or
// no number at all, is refused before the department table is written, with AHEAD_TEST or not.
TEST_F(RefusedValues, DepartmentPriceIsHeldToItsField) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    for (const bool aheadTest : {false, true}) {
        ASSERT_EQ(ECR_ConfigSet("AHEAD_TEST", aheadTest ? "1" : "0"), 1);
        for (const char* price : {"99999999999999999999", "21474836.48", "-21474836.49", "nan", "0x10", "1e5"}) {
            ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
            Record("DPT_id;Name;Price", {"2", "Pecivo", price});
            EXPECT_EQ(ECR_Send(), 0) << price << " ahead " << aheadTest;
            EXPECT_EQ(ECR_ErrorCode(), 82) << price;
            EXPECT_EQ(ErrorText(), platform::Utf8ToCp1250("82: Číslo nie je v požadovanom rozsahu ( PRICE )")) << price;
            ECR_Close();
        }
    }
    EXPECT_EQ(WriteJobs(), 0u) << "no department reached the register";

    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    Record("DPT_id;Name;Price", {"2", "Pecivo", "21474836.47"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();
    EXPECT_EQ(WriteJobs(), 1u);
}

// The ranges that were taken still hold for the receive: the refusal is a bad input parameter
// (49), whose level lets the next transfer go on.
TEST_F(RefusedValues, IndexRangesThatAreNoNumbersAreRefused) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    for (const char* plu : {"1", "2", "3"}) {
        Record("PLU_id;Name;Price", {plu, "Rozok", "0,10"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    }
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();

    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    struct Range { const char* from; const char* to; };
    for (const Range r : {Range{"abc", "def"}, Range{"2", "x"}, Range{"", "3"}, Range{"-1", "3"}, Range{"1.5", ""}}) {
        ECR_IndexFieldSet(r.from, r.to);
        EXPECT_EQ(ECR_ErrorCode(), 49) << r.from << "-" << r.to;
        EXPECT_EQ(ErrorText(), platform::Utf8ToCp1250("49: Zlý vstupný parameter ( ECR_IndexFieldSet() )"));
    }
    ECR_IndexFieldSet(" 2 ", "");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("PLU_id"), "2");
    EXPECT_EQ(Value("Name"), "Rozok");
    EXPECT_EQ(ECR_Receive(), 0) << "one PLU asked, one delivered";
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

}  // namespace
