// Journals of the second family through libecr's exports: the text journal and binary receipts
// of the plain variant, the signed journal files of the fiscal variant, and what a failed
// download leaves on the register.
#include <filesystem>

#include "session_fixture.h"

using namespace sessiontest;

namespace {

// A sale that adds up: 2 x 12.5 = 25, and net 20.83 plus tax 4.17 is 25 again. The decode test
// depends on these exact values, so change them together with its expected rows.
const emu::session::Receipt kSale = {
    {"head", {{"flags", "1"}, {"sale", "1"}, {"pay", "1"}, {"number", "15"}, {"start", "310512093015"},
              {"cashier", "Jana"}}},
    {"sale", {{"plu", "17"}, {"quantity", "2"}, {"price", "12.5"}, {"total", "25"}}},
    {"tax", {{"id", "1"}, {"gross", "25"}, {"net", "20.83"}, {"tax", "4.17"}}},
    {"payment", {{"type", "11"}, {"number", "1"}, {"value", "25"}}},
    {"totals", {{"purchase", "25"}}},
};

// Tab-separated text that the fiscal receipt test expects to find byte for byte in the stored
// file, while the decoded fields show its 2.000 and 2.00 with a decimal comma.
const std::string kFiscalReceipt =
    "HEADER\tSALE\tFISCAL\n"
    "PLU\t17\tRozok\t1\t2.000\t1.000\t*\t1.00\t2.00\t\t\n"
    "PAYM\t1\tCASH\tCURN\t2.00\t2.00\n"
    "TRAILER\n";

}  // namespace

TEST_F(SessionTest, PlainTextJournalLineByLineThenClearedAfterAClearDownload) {
    StartRegister();
    {
        // The inner block gives the mutex back before the first export call, so the test does not
        // hold it while the library talks to the register.
        std::lock_guard lock(Reg().Mutex());
        // The byte 7F stands in the register's own character set and must reach the caller as E8.
        // The space after it also ends the hex escape, which would otherwise take in a following
        // hex digit.
        for (int i = 0; i < 70; ++i) Reg().JournalData().lines.push_back("Riadok \x7F " + std::to_string(i));
    }
    ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
    Configure({{"STORE_RAW", "raw.bin"}});
    std::vector<std::string> lines;
    // Receive returns 0 both at the end of the data and on an error, so the error code after the
    // loop tells a complete download from a broken one.
    while (ECR_Receive() == 1) {
        ASSERT_EQ(ECR_DataCount(), 1);
        lines.push_back(Data(0));
    }
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(lines.size(), 70u);
    EXPECT_EQ(lines[0], "Riadok \xE8 0");
    EXPECT_EQ(lines[69], "Riadok \xE8 69");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "raw.bin").size(), 70u * 32u) << "the raw copy";
    // The status, the first block, the following blocks in one job, then the clear.
    EXPECT_EQ(Jobs(), (std::vector<int>{22, 20, 21, 23}));
    std::lock_guard lock(Reg().Mutex());
    EXPECT_TRUE(Reg().JournalData().lines.empty());
}

TEST_F(SessionTest, BinaryReceiptsDecodeIntoExactLines) {
    StartRegister();
    // This status is why the price column stays empty below, although kSale carries a price of
    // 12.5.
    Reg().SetStatus(22, 0);   // the register keeps no unit prices
    {
        std::lock_guard lock(Reg().Mutex());
        Reg().JournalData().receipts = {kSale, kSale};
    }
    ASSERT_EQ(ECR_Action("RECEIPT", 0), 1) << ErrorText();
    ECR_HeadRemoveAll();
    // The digit before each underscore picks the kind of row a field belongs to, and the order of
    // the heads is the order of the values. Purchase_Value is asked for in row 0, although kSale
    // holds it in its totals record.
    ECR_HeadAdd("0_ECRType;0_ReceiptType;0_Receipt_num;0_DateStart;0_Cashier;0_Purchase_Value;"
                "1_PLU_id;1_Quantity;1_Price;1_Total_Price;2_Brutto;2_Netto;2_TAX;3_PayType;3_Value;9_Finish");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(AllData(), (std::vector<std::string>{"0;22;0;15;31052012093015;Jana;25;", "1;17;2.000;;25;",
                                                   "2;25;20.83;4.17;", "3;2;25;", "9;1;"}));
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    // One receipt gives five rows here: head, sale line, tax, payment and the closing row 9.
    EXPECT_EQ(ECR_DataCount(), 5);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

TEST_F(SessionTest, ADamagedReceiptIsReportedAndThePlainJournalKept) {
    StartRegister();
    {
        std::lock_guard lock(Reg().Mutex());
        // The damaged receipt stands between two good ones, so the test sees one delivery first
        // and then the error, with a good receipt still unread.
        Reg().JournalData().receipts = {kSale, {{"raw", {{"hex", "0B00"}}}}, kSale};
    }
    ASSERT_EQ(ECR_Action("RECEIPT", 1), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 250);
    // Reading on to the end and closing leave the journal on the register.
    for (int i = 0; i < 5; ++i) ECR_Receive();
    ECR_Close();
    // Job 23 is the clear. The action asked for it with its second argument 1, but a download that
    // met an error must not send it, neither on further reads nor at the close.
    for (int job : Jobs()) EXPECT_NE(job, 23);
    std::lock_guard lock(Reg().Mutex());
    EXPECT_EQ(Reg().JournalData().receipts.size(), 3u);
}

TEST_F(SessionTest, RecordsCountedButNotSentEndTheDownloadInsteadOfHangingIt) {
    StartRegister();
    emu::session::SessionFaults faults;
    // The register announces two records more than it holds, for the receipts as well as for the
    // text lines.
    faults.extraJournalRecords = 2;
    SetFaults(faults);
    {
        std::lock_guard lock(Reg().Mutex());
        Reg().JournalData().receipts = {kSale};
        Reg().JournalData().lines = {"one", "two"};
    }
    // Receipts: the one receipt comes, then the download ends on the empty stream.
    ASSERT_EQ(ECR_Action("RECEIPT", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ECR_Close();
    // Text lines: a line counted but missing is damaged data, and the journal is kept.
    ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    // Both real lines have come; the third is counted but absent. Unlike the receipts above, which
    // simply end, this is error 259.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 259);
    // Reading on after the error must not be taken for a finished download, which would clear the
    // journal.
    for (int i = 0; i < 3; ++i) ECR_Receive();
    ECR_Close();
    for (int job : Jobs()) EXPECT_NE(job, 23);
}

TEST_F(SessionTest, FiscalJournalGoesToSignedFilesAndIsConfirmed) {
    StartRegister(kFiscalSettings);
    {
        std::lock_guard lock(Reg().Mutex());
        auto& j = Reg().JournalData();
        // The id is a date and a number run together: 2012053100123 becomes 2012-05-31 and 00123
        // in the file name. Lines with the same id go to one file, so these three share a file and
        // the next id opens another.
        for (int i = 0; i < 3; ++i) j.fiscalLines.push_back({"2012053100123", "Riadok " + std::to_string(i) + "\n"});
        j.fiscalLines.push_back({"2012060100124", "Dalsi den\n"});
    }
    const auto folder = dir_ / "J";
    std::filesystem::create_directory(folder);
    // The action's second argument 0 leaves the journal on the register, so the second round
    // downloads the same lines and finds the first round's files in its way. It has to pick a new
    // name ending in _[1].
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ECR_Action("JOURNAL", 0), 1) << ErrorText();
        // The path built here is a temporary; it lives until the end of the whole statement, so
        // the pointer from c_str() is valid during the Configure call.
        Configure({{"STORE_RAW", (folder / "journal.bin").c_str()}});
        std::vector<std::string> lines;
        while (ECR_Receive() == 1) lines.push_back(Data(0));
        EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
        EXPECT_EQ(lines, (std::vector<std::string>{"Riadok 0", "Riadok 1", "Riadok 2", "Dalsi den"}));
        ECR_Close();
    }
    // The files keep the line ends that the caller's lines have lost. The (3) in the names is no
    // line count: the second file holds one line and has it too.
    EXPECT_EQ(testsupport::ReadFile(folder / "journal_2012-05-31_00123_(3).bin"), "Riadok 0\nRiadok 1\nRiadok 2\n");
    EXPECT_EQ(testsupport::ReadFile(folder / "journal_2012-06-01_00124_(3).bin"), "Dalsi den\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "journal_2012-05-31_00123_(3)_[1].bin")) << "never overwritten";
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    // Job 24, the confirmation, is the last request, with no clear after it.
    EXPECT_EQ(requests.back().job, 24);
    EXPECT_EQ(requests.back().items, (std::vector<uint8_t>{3, 0, 1, 0, 1, 3, 0, 1, 0, 0}));
    std::lock_guard lock(Reg().Mutex());
    EXPECT_EQ(Reg().JournalData().fiscalLines.size(), 4u) << "read, not cleared";
}

TEST_F(SessionTest, FiscalReceiptsWithTemplatePlaceholdersAndClearing) {
    StartRegister(kFiscalSettings);
    {
        std::lock_guard lock(Reg().Mutex());
        Reg().JournalData().fiscalReceipts = {{"2012053100123", kFiscalReceipt}};
    }
    // The folder that <d> will name has to exist before the download; the next test shows a
    // missing folder ending in an error.
    std::filesystem::create_directory(dir_ / "2012-05-31");
    ASSERT_EQ(ECR_Action("RECEIPT", 1), 1) << ErrorText();
    // <d> becomes 2012-05-31 and <n> becomes 00123_(3), so the date and number are not added to
    // the name a second time.
    Configure({{"STORE_RAW", (dir_ / "<d>" / "<n>.dat").c_str()}});
    ECR_HeadRemoveAll();
    ECR_HeadAdd("0_ReceiptType;1_PLU_id;1_Quantity;3_PayType;3_Value;9_Finish");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(AllData(), (std::vector<std::string>{"0;0;", "1;17;2,000;", "3;0;2,00;", "9;1;"}));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(testsupport::ReadFile(dir_ / "2012-05-31" / "00123_(3).dat"), kFiscalReceipt);
    // The clear has already been sent by the Receive that returned 0, before any ECR_Close.
    EXPECT_EQ(Jobs().back(), 23) << "confirmed, then cleared";
    std::lock_guard lock(Reg().Mutex());
    EXPECT_TRUE(Reg().JournalData().fiscalReceipts.empty());
}

TEST_F(SessionTest, AFiscalJournalThatCannotBeStoredIsNeitherConfirmedNorCleared) {
    StartRegister(kFiscalSettings);
    {
        std::lock_guard lock(Reg().Mutex());
        Reg().JournalData().fiscalLines = {{"2012053100123", "Riadok\n"}};
    }
    // No journal path at all.
    ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
    // Without STORE_RAW a fiscal download fails before it hands over a line, whereas the plain
    // variant needs no path for its receipts.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 109);
    ECR_Close();
    // A folder that does not exist: the register's journal is left as it was.
    ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
    Configure({{"STORE_RAW", (dir_ / "missing" / "j.bin").c_str()}});
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 701);
    ECR_Close();
    // Both attempts asked for clearing, yet neither may confirm (24) or clear (23), since the only
    // copy is still on the register.
    for (int job : Jobs()) {
        EXPECT_NE(job, 24);
        EXPECT_NE(job, 23);
    }
    std::lock_guard lock(Reg().Mutex());
    EXPECT_EQ(Reg().JournalData().fiscalLines.size(), 1u);
}

TEST_F(SessionTest, JournalIdsThatAreNoDateAndNumberNeverReachAFileName) {
    StartRegister(kFiscalSettings);
    {
        std::lock_guard lock(Reg().Mutex());
        // The id has 13 characters, as many as a good one, so a check of its length alone would
        // let the slashes and dots through into the path.
        Reg().JournalData().fiscalLines = {{"2012/../../xx", "Riadok\n"}};
    }
    ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
    Configure({{"STORE_RAW", (dir_ / "j.bin").c_str()}});
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 710);
    ECR_Close();
    size_t files = 0;
    // The search goes through subfolders as well; rfind with position 0 matches only names that
    // begin with j, the first letter of the configured name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        if (entry.path().filename().string().rfind("j", 0) == 0) ++files;
    EXPECT_EQ(files, 0u);
    for (int job : Jobs()) EXPECT_NE(job, 24);
}
