// Settings objects of the second family through libecr's exports: plain lists, taxes and
// printers, currency, date and time, rounding, print settings and the fiscal tax write.
#include "session_fixture.h"

using namespace sessiontest;

namespace {

// Picks the object numbers out of the recorded calls in the order they were made, so a test can
// check both which objects were read and in what sequence.
std::vector<int> ObjectReads(const std::vector<emu::session::CallRecord>& calls) {
    std::vector<int> out;
    for (const auto& c : calls)
        if (c.op == quintrel::kOpReadObject) out.push_back(c.number);
    return out;
}

}  // namespace

TEST_F(SessionTest, SettingsListsReadOnlyTheObjectsTheHeadsName) {
    StartRegister();
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, \x7F1 would be one escape instead of the byte 7F and the digit 1.
    ASSERT_TRUE(Reg().SetObjectText(251, "Obchod \x7F" "1"));
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    Record("Up1", {});
    // Cleared after the action, so that the list below holds only what the Receive itself read.
    // Object 251 alone must appear, because Up1 is the only head set.
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Up1"), "Obchod \xE8" "1");
    EXPECT_EQ(ObjectReads(Calls()), (std::vector<int>{251}));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(SessionTest, SettingsWritesTakeTheObjectsOwnTypeAndRefuseMisfits) {
    StartRegister();
    ASSERT_EQ(ECR_Action("IDENT", 2), 1) << ErrorText();
    Record("Id1;Print_Id1", {"Firma s.r.o.", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(201), "Firma s.r.o.");
    EXPECT_EQ(Reg().ObjectText(210), "1");
    // 300 does not fit in one byte and would wrap to 300 - 256 = 44. The write must be refused
    // with the field's name in the text, and object 210 must keep its 1.
    Record("Id1;Print_Id1", {"Iny text", "300"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 397);
    EXPECT_NE(ErrorText().find("Print_Id1"), std::string::npos) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(210), "1") << "not written wrapped";
}

TEST_F(SessionTest, TaxesReadAndWrittenBackStayAsTheyWere) {
    StartRegister();
    const char* rates[] = {"20", "10", "5", "0", "19", "7", "3"};
    // The rates lie four objects apart: TAX_ID n is object 151 + 4 * (n - 1), so TAX_ID 2 is
    // object 155. Seven are set, but only the first five are delivered.
    for (int k = 0; k < 7; ++k) ASSERT_TRUE(Reg().SetObjectText(static_cast<uint16_t>(151 + 4 * k), rates[k]));
    ASSERT_EQ(ECR_Action("TAX", 2), 1) << ErrorText();
    std::vector<std::pair<std::string, std::string>> read;
    while (ECR_Receive() == 1) read.emplace_back(Value("TAX_ID"), Value("tValue"));
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "20.00"}, {"2", "10.00"}, {"3", "5.00"}, {"4", "0.00"}, {"5", "19.00"}};
    EXPECT_EQ(read, expected);
    ECR_Close();

    // Drops the calls of the reading pass, so the writes listed below come from the write-back
    // alone.
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Action("TAX", 2), 1) << ErrorText();
    for (const auto& [id, rate] : read) {
        Record("TAX_ID;tValue", {id.c_str(), rate.c_str()});
        ASSERT_EQ(ECR_Send(), 1) << id << ": " << ErrorText();
    }
    // The rates were read with two decimals, such as 20.00, and must land as the register had
    // them, 20. The loop covers all seven, so it also shows that the two undelivered rates were
    // left alone.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Reg().ObjectText(static_cast<uint16_t>(151 + 4 * k)), rates[k]) << "tax " << k;
    EXPECT_EQ(ObjectWrites(), (std::vector<int>{151, 155, 159, 163, 167}));
    Record("TAX_ID;tValue", {"2", "12.5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(155), "12.5");
    // Each bad value has its own error: 395 for a TAX_ID too high, 396 for 0 and 397 for a rate
    // that does not fit.
    Record("TAX_ID;tValue", {"7", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 395);
    Record("TAX_ID;tValue", {"0", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 396);
    Record("TAX_ID;tValue", {"3", "120"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 397) << "a rate above 100 % is not written as 0";
    EXPECT_EQ(Reg().ObjectText(159), "5");
}

TEST_F(SessionTest, PrintersComeAsSevenRecordsThirteenObjectsApart) {
    StartRegister();
    ASSERT_TRUE(Reg().SetObjectText(963, "Kuchyna"));
    ASSERT_EQ(ECR_Action("PRINTER", 2), 1) << ErrorText();
    // Two heads give two object reads per printer. Printer k, counted from 0, has its Name at 950
    // + 13 * k and its Baud at 957 + 13 * k, so names[1] comes from object 963.
    Record("Name;Baud", {});
    std::vector<std::string> names;
    while (ECR_Receive() == 1) names.push_back(Value("Name"));
    EXPECT_EQ(ECR_ErrorCode(), 0);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[1], "Kuchyna");
    const auto reads = ObjectReads(Calls());
    // Must come before the comparison, since begin() + 4 on a shorter list would be undefined.
    ASSERT_GE(reads.size(), 4u);
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 4), (std::vector<int>{950, 957, 963, 970}));
}

TEST_F(SessionTest, DateAndTimeAreSixDigitObjects) {
    StartRegister();
    // Object 402 holds hour, minute and second, object 401 day, month and a two-digit year. 310512
    // is therefore 31 May 2012: the month keeps its leading zero and the year is widened to four
    // digits.
    ASSERT_TRUE(Reg().SetObjectText(402, "103015"));
    ASSERT_TRUE(Reg().SetObjectText(401, "310512"));
    ASSERT_TRUE(Reg().SetObjectText(608, "2"));
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Hour"), "10");
    EXPECT_EQ(Value("Minute"), "30");
    EXPECT_EQ(Value("Second"), "15");
    EXPECT_EQ(Value("Day"), "31");
    EXPECT_EQ(Value("Month"), "05");
    EXPECT_EQ(Value("Year"), "2012");
    EXPECT_EQ(Value("DateFormat"), "YYYY-MM-DD");
    EXPECT_EQ(Value("TimeFormat"), "HH:MM:SS");
    EXPECT_EQ(Value("GRLogoX"), "360");
    EXPECT_EQ(ECR_Receive(), 0);
    ECR_Close();

    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    // The time is a single object, so changing one part means starting from the register's current
    // value: 103015 with minute 45 gives 104515.
    Record("Minute", {"45"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(402), "104515") << "only the minutes change";
    ECR_Close();
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    // The object stays day first whatever DateFormat says: 1, 2, 2013 is padded to 010213, not
    // 020113. The format itself goes to object 608.
    Record("Day;Month;Year;DateFormat", {"1", "2", "2013", "mmddyy"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(401), "010213");
    EXPECT_EQ(Reg().ObjectText(608), "1");
    ECR_Close();
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    // Hour 24 is out of range. The error text names the field, and object 402 keeps the earlier
    // time.
    Record("Hour;Minute;Second", {"24", "0", "0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 49);
    EXPECT_NE(ErrorText().find("Hour"), std::string::npos);
    EXPECT_EQ(Reg().ObjectText(402), "104515");
}

TEST_F(SessionTest, CurrencyListsByBaseAndTheirForbiddenFields) {
    StartRegister();
    // Object 11 is the name of the base currency (Base 1), object 58 that of the other one (Base
    // 0). The base currency is delivered first.
    ASSERT_TRUE(Reg().SetObjectText(11, "EUR"));
    ASSERT_TRUE(Reg().SetObjectText(58, "CZK"));
    ASSERT_EQ(ECR_Action("CURRENCY", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Base"), "1");
    EXPECT_EQ(Value("Name"), "EUR");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Base"), "0");
    EXPECT_EQ(Value("Name"), "CZK");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    ECR_Close();

    // The base currency takes no Value, Base accepts only 0 or 1 of the values tried, and the last
    // row is a valid write. Its empty detail is found in any text, so the check on the error text
    // passes for it.
    struct Case {
        std::vector<const char*> values;
        int error;
        const char* detail;
    } cases[] = {
        {{"1", "EUR", "25.5"}, 398, "Value"},
        {{"2", "EUR", ""}, 397, "Base"},
        {{"0", "USD", "1.2"}, 0, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ECR_Action("CURRENCY", 1), 1) << ErrorText();
        Record("Base;Name;Value", c.values);
        EXPECT_EQ(ECR_Send(), c.error == 0 ? 1 : 0) << c.values[0];
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.values[0];
        EXPECT_NE(ErrorText().find(c.detail), std::string::npos) << ErrorText();
        ECR_Close();
    }
    EXPECT_EQ(Reg().ObjectText(58), "USD");
    EXPECT_EQ(Reg().ObjectText(51), "1.2");

    // With FISCAL set, a record with Base 0 is refused, although Base 0 was accepted just before.
    Configure({{"FISCAL", "1"}});
    ASSERT_EQ(ECR_Action("CURRENCY", 1), 1) << ErrorText();
    Record("Base;Name", {"0", "GBP"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 397);
}

TEST_F(SessionTest, RoundingAndPrintSettingsShareTheirObjects) {
    StartRegister();
    // One object feeds three fields on reading, DSubtotal, DPrice and DTAX, so writing DSubtotal
    // later replaces the value behind the others too.
    ASSERT_TRUE(Reg().SetObjectText(4, "2"));
    ASSERT_TRUE(Reg().SetObjectText(266, "1"));
    ASSERT_EQ(ECR_Action("ROUND", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DSubtotal"), "2");
    EXPECT_EQ(Value("DPrice"), "2");
    EXPECT_EQ(Value("DTAX"), "2");
    EXPECT_EQ(ECR_Receive(), 0);
    ECR_Close();
    ASSERT_EQ(ECR_Action("ROUND", 2), 1) << ErrorText();
    Record("DSubtotal;PPrice", {"1", "3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(4), "1");
    EXPECT_EQ(Reg().ObjectText(1), "3");
    ECR_Close();
    ASSERT_EQ(ECR_Action("PRINT", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Logo_ON_Journal"), "1");
    EXPECT_EQ(Value("BreakPrint"), "1");
    ECR_Close();
    ASSERT_EQ(ECR_Action("PRINT", 2), 1) << ErrorText();
    // Writing this one field sets two objects, 265 and 266; the latter was set to 1 at the start
    // and must now be 0.
    Record("Logo_ON_Journal", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Reg().ObjectText(265), "0");
    EXPECT_EQ(Reg().ObjectText(266), "0");
}

TEST_F(SessionTest, FiscalTaxesAreKeptAndWrittenAtTheClose) {
    StartRegister(kFiscalSettings);
    ASSERT_TRUE(Reg().SetObjectText(151, "20"));
    ASSERT_TRUE(Reg().SetObjectText(159, "5"));
    ASSERT_EQ(ECR_Action("TAX", 2), 1) << ErrorText();
    // In the fiscal variant the rate is given with a decimal comma and stored with a point. Send
    // only keeps the record; ECR_Close writes the taxes together in one request, job 41.
    Record("TAX_ID;tValue;Type", {"2", "10,5", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_TRUE(Requests().empty()) << "nothing written before the close";
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].job, 41);
    EXPECT_EQ(requests[0].code, 30);
    // Tax 1 (TAX_ID 2) took the new values; the others kept the register's.
    EXPECT_EQ(Reg().ObjectText(155), "10.5");
    // Type lands three objects after the rate of the same tax: 155 + 3 = 158.
    EXPECT_EQ(Reg().ObjectText(158), "1");
    EXPECT_EQ(Reg().ObjectText(151), "20");
    EXPECT_EQ(Reg().ObjectText(159), "5");

    // A tax outside 1 to 6 is refused; the close after that error writes nothing.
    ASSERT_EQ(ECR_Action("TAX", 2), 1) << ErrorText();
    // This valid record is held back until the close. The bad one after it must discard it as
    // well, which is why object 159 still has to read 5 and the request count stays at 1.
    Record("TAX_ID;tValue", {"3", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("TAX_ID;tValue", {"7", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 82);
    EXPECT_NE(ErrorText().find("TAX_ID = 7"), std::string::npos) << ErrorText();
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Reg().ObjectText(159), "5");
}
