// Configuration variables, the head and data record and the range checks as a host reaches
// them through the exports. (Owned with the record and configuration module.)
#include <string>

#include "api_support.h"
#include "platform/pty.h"

namespace {

using namespace apitest;

// Sets configuration variables and fills the head and data record through the exports, then reads
// both back as a host would. The first two tests need no device; the last two open a
// pseudo-terminal as COM1, because ECR_Action has to succeed before the PLU record can be cut or
// checked. In those two the type, port and speed are set before ECR_Action, and the record is
// filled after it.
class EcrRecordConfig : public ApiTest {};

TEST_F(EcrRecordConfig, ConfigSetResultsAndErrors) {
    struct Case { const char* name; const char* value; int result; int error; };
    // The rows run in order against one library state, and the accepted ones are read back after
    // the loop.
    const Case cases[] = {
        {"com_baud", "9600", 1, 0},
        {"SEPARATOR", ";;", 0, 34002},
        {"SEPARATOR", "", 0, 34005},
        {"DECIMAL_COUNT", "4", 0, 34002},
        {"DECIMAL_COUNT", "x", 0, 34005},
        {"DECIMAL_COUNT", "-1", 0, 34002},
        {"FISCAL", "TRUE", 1, 0},
        {"FISCAL", "yes", 0, 34005},
        {"FISCAL", "0", 1, 0},
        {"MODEM_YN", "yes", 0, 34000},
        {"ECR_TYPE", "", 0, 34005},
        {"ECR_TYPE", "36", 0, 34002},
        {"ECR_TYPE", "8", 0, 34001},
        {"COM_PORT", "COM", 0, 34001},
        {"COM_PORT", "COM0", 0, 34002},
        {"COM_PORT", "com3", 1, 0},
        {"COM_BAUD", "19200", 0, 34002},  // the default type is of the serial family
        {"MODEM_WAIT", "10000", 0, 34002},
        {"JOB", "1", 0, 34005},
        {"NOT_A_VARIABLE_ANYWHERE", "1", 0, 34003},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ECR_ConfigSet(c.name, c.value), c.result) << c.name << "=" << c.value;
        // Read after accepted values too: FISCAL=TRUE follows a refused DECIMAL_COUNT and must
        // bring the error back to 0.
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.name << "=" << c.value;
    }
    EXPECT_EQ(ECR_ConfigSet(nullptr, "1"), 0);
    EXPECT_EQ(ECR_ErrorCode(), 34005);
    // The value com3 is stored in capitals. The 9600 read next comes from the first row and has
    // survived the refused 19200.
    EXPECT_EQ(Config("COM_PORT"), "COM3");
    EXPECT_EQ(Config("com_baud"), "9600");
    EXPECT_EQ(Config("SECOND_CURR_DEC_CNT"), "2");
    EXPECT_EQ(Config("TCP_IP_YN"), "0");
    // This variable accepts a value but reads back empty.
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "raw"), 1);
    EXPECT_EQ(Config("STORE_RAW"), "");
}

TEST_F(EcrRecordConfig, HeadsAndValuesByPositionAndName) {
    ASSERT_EQ(ECR_ConfigSet("INDEX", "2"), 1);
    // The closing separator adds no fifth head. Names are stored in capitals, and Head counts from
    // 0 while INDEX counts from 1, so INDEX 2 and Head(1) mean the same field.
    ECR_HeadAdd("Type;PLU_id;Price;Name;");
    EXPECT_EQ(ECR_HeadCount(), 4);
    EXPECT_EQ(Head(1), "PLU_ID");
    ECR_DataAdd("0");
    ECR_DataAdd("17");
    char key[32] = "untouched";
    ECR_GetIndex(key, sizeof key);
    EXPECT_STREQ(key, "17");

    // Only positions 0 and 1 hold values so far. Setting NAME at position 3 fills position 2 with
    // an empty text.
    ECR_DataHeadSet("name", "Rozok");
    EXPECT_EQ(ECR_DataCount(), 4) << "the larger of heads and values";
    EXPECT_EQ(Data(2), "");
    EXPECT_EQ(Data(3), "Rozok");
    // All four heads have values by now, so this one is dropped, as is the value for an unknown
    // head.
    ECR_DataAdd("late");
    ECR_DataHeadSet("UNKNOWN", "x");
    EXPECT_EQ(ECR_DataCount(), 4);
    EXPECT_EQ(Data(4), "");

    // Adds two heads, A and ;B, because a separator directly after another stays in the name.
    ECR_HeadAdd("A;;B");
    EXPECT_EQ(ECR_HeadCount(), 6);
    EXPECT_EQ(Head(5), ";B");
}

TEST_F(EcrRecordConfig, LongNamesAreCutWhenAsked) {
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ::setenv("COM1_DEVICE", pty.SlavePath().c_str(), 1);
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "9"), 1);  // a serial model with 20-character names
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "1"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    ASSERT_EQ(ECR_ConfigSet("AUTO_CUT_LONG_NAME", "1"), 1);
    // The action supplies the PLU heads, so the value can be set by name only after it.
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    ECR_DataHeadSet("NAME", "Chlieb tmavy celozrnny 1 kg");
    char buffer[64];
    bool found = false;
    for (int i = 0; i < ECR_HeadCount(); ++i) {
        if (Head(i) != "NAME") continue;
        found = true;
        ECR_DataGet(i, buffer, sizeof buffer);
        // The name has 27 characters and is cut to the model's 20, in the middle of a word.
        EXPECT_STREQ(buffer, "Chlieb tmavy celozrn");
    }
    EXPECT_TRUE(found) << "the PLU heads of the type name the field";
    ECR_Close();
}

TEST_F(EcrRecordConfig, AheadTestRefusesASendAndNamesTheField) {
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ::setenv("COM1_DEVICE", pty.SlavePath().c_str(), 1);
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "0"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "1"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    ASSERT_EQ(ECR_ConfigSet("AHEAD_TEST", "1"), 1);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    // Replaces the heads the action brought, so the positions of the four values below are known.
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PLU_ID;NAME;SOLE;NUMBER");
    ECR_DataAdd("0");
    ECR_DataAdd("A name that is far too long");
    ECR_DataAdd("1");
    ECR_DataAdd("not checked");
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 83) << "the last failing field's error stays";
    char key[32];
    ECR_GetIndex(key, sizeof key);
    // After a refused send the index text is the name of the failing field, not a record key.
    EXPECT_STREQ(key, "NAME");
    ECR_Close();
}

}  // namespace
