// Our communication component against the emulated register on a pseudo-terminal: its
// configuration, the session, tables and receipts through the line, line faults, the wait's
// abort, the host's files and the creation by ProgID from the trusted component folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "links/component/comm_lib.h"
#include "links/component/comm_lib_object.h"
#include "links/component/statuses.h"
#include "links/component/status_texts.h"
#include "links/component/wire.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/messages.h"
#include "support/component_register_fixture.h"
#include "support/temp_dir.h"

using namespace kelvox;
namespace fs = std::filesystem;

namespace {

class Component : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd{dir.path()};
    testsupport::ComponentRegisterOnPty ecr;
    CCommLib lib;

    int32_t Configure(const char* port = "COM3:38400,n,8,1") {
        int32_t status = -1;
        EXPECT_EQ(lib.Initialize(u"SK", &status), kS_OK);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(lib.SetEcr(330, &status), kS_OK);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(lib.SetCfg(u"port", wire::FromUtf8(port), &status), kS_OK);
        return status;
    }

    int32_t Connect() {
        int32_t status = -1;
        EXPECT_EQ(lib.Connect(0, 0, &status), kS_OK);
        return status;
    }

    void Connected() {
        ASSERT_EQ(Configure(), 0);
        ASSERT_EQ(Connect(), 0);
    }

    int32_t Call(HRESULT (CCommLib::*method)(int32_t*)) {
        int32_t status = -1;
        EXPECT_EQ((lib.*method)(&status), kS_OK);
        return status;
    }

    // Reads every record of the open table after a commit.
    std::vector<std::pair<std::u16string, std::u16string>> ReadAll() {
        std::vector<std::pair<std::u16string, std::u16string>> records;
        Bstr key, record;
        int32_t status = 0;
        for (bool first = true;; first = false) {
            EXPECT_EQ(first ? lib.GetFirstValue(&key, &record, &status) : lib.GetNextValue(&key, &record, &status), kS_OK);
            if (status != 0) break;
            records.emplace_back(key, record);
        }
        EXPECT_EQ(status, kStatusNoMoreData);
        return records;
    }
};

TEST_F(Component, ConfigurationIsCheckedBeforeAnythingReachesTheRegister) {
    struct Case {
        const char16_t* name;
        const char16_t* value;
        int32_t status;
    };
    const Case cases[] = {
        {u"limit_protocol", u"1.01F", 0},
        {u"LIMIT_PROTOCOL", u"1.00NF", 0},
        {u"limit_protocol", u"2", kStatusBadValue},
        {u"port", u"COM3:38400,n,8,1", 0},
        {u"port", u"COM3", 0},
        {u"port", u"", kStatusPortNotOpen},
        {u"port", u"COM3:12345,n,8,1", kStatusBadValue},
        {u"port", u"COM3:9600,x,8,1", kStatusBadValue},
        {u"port", u"COM3:9600,n,9,1", kStatusBadValue},
        {u"port", u":9600", kStatusBadValue},
        {u"dec_sep", u",", 0},
        {u"dec_sep", u"ab", kStatusBadValue},
        {u"colour", u"red", kStatusUnknownTable},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(lib.SetCfg(c.name, c.value, &status), kS_OK);
        EXPECT_EQ(status, c.status) << wire::ToUtf8(c.name) << " = " << wire::ToUtf8(c.value);
    }
    int32_t status = -1;
    lib.SetEcr(331, &status);
    EXPECT_EQ(status, kStatusUnknownModel);
    lib.Initialize(u"DE", &status);
    EXPECT_EQ(status, kStatusBadValue);
    EXPECT_EQ(lib.SetEcr(330, nullptr), kE_POINTER);
    EXPECT_TRUE(ecr.device().Calls().empty()) << "configuration stays inside the component";
}

TEST_F(Component, ASessionGreetsTheRegisterWithItsModelAndEndsCleanly) {
    int32_t status = -1;
    // Nothing is sent before Connect; the register refuses calls of a host that did not greet it.
    lib.OpenTable(u"PLU", &status);
    EXPECT_EQ(status, kStatusNotConnected);
    Connected();
    EXPECT_EQ(Connect(), 0) << "a second Connect is taken as done";
    EXPECT_EQ(ecr.device().Calls(), std::vector<std::string>{"Connect(0|0|330|SK|1.00NF|.)"});
    EXPECT_EQ(Call(&CCommLib::Disconnect), 0);
    EXPECT_EQ(Call(&CCommLib::Disconnect), kStatusNotConnected);
    lib.OpenTable(u"PLU", &status);
    EXPECT_EQ(status, kStatusNotConnected);

    // A register of another model, and a port that does not exist.
    lib.SetEcr(332, &status);
    EXPECT_EQ(Connect(), kStatusOtherModel);
    lib.SetEcr(330, &status);
    lib.SetCfg(u"port", u"COM9", &status);
    ::setenv("COM9_DEVICE", (dir / "no-such-device").c_str(), 1);
    EXPECT_EQ(Connect(), kStatusPortNotOpen);
}

TEST_F(Component, TablesAreWrittenAndReadRecordByRecordInTheirRanges) {
    Connected();
    int32_t status = -1;
    lib.OpenTable(u"PLU", &status);
    EXPECT_EQ(status, kOpenReadWrite);
    lib.SelectFields(u"plu_name\tplu_price", &status);
    EXPECT_EQ(status, 0);
    const std::pair<const char16_t*, const char16_t*> goods[] = {
        {u"1", u"Chlieb ražný\t1.20"}, {u"2", u"Mlieko\t0.89"}, {u"5", u"Káva\t4.50"}, {u"9", u"Čaj\t2.10"}};
    for (const auto& [key, values] : goods) {
        lib.SetValue(key, values, &status);
        EXPECT_EQ(status, 0) << wire::ToUtf8(key);
    }
    lib.SetValue(u"2001", u"Too far\t1", &status);
    EXPECT_EQ(status, kStatusBadValue) << "beyond the model's PLU numbers";
    lib.SetValue(u"3", u"Bad price\tabc", &status);
    EXPECT_EQ(status, kStatusBadValue);

    // Two ranges, read after each commit; the reader's unknown field gives empty values.
    lib.SelectFields(u"plu_price\tplu_colour", &status);
    EXPECT_EQ(status, kStatusSomeFieldsUnknown);
    lib.AddRange(u"2", u"5", 0, &status);
    EXPECT_EQ(status, 0);
    int32_t last = -1;
    lib.CommitRanges(&last);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(ReadAll(), (std::vector<std::pair<std::u16string, std::u16string>>{{u"2", u"0.89\t"}, {u"5", u"4.50\t"}}));
    lib.AddRange(u"9", u"100", 0, &status);
    lib.CommitRanges(&last);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(ReadAll(), (std::vector<std::pair<std::u16string, std::u16string>>{{u"9", u"2.10\t"}}));
    // Without ranges, every record.
    lib.SelectFields(u"plu_name", &status);
    lib.CommitRanges(&last);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(ReadAll().front().second, u"Chlieb ražný");
    EXPECT_EQ(Call(&CCommLib::CloseDocument), 0);
    EXPECT_EQ(ecr.device().Record("PLU", 9)->at("plu_name"), "Čaj");

    bool exists = false;
    EXPECT_EQ(lib.CheckTable(u"FM_REPORT", &exists), kS_OK);
    EXPECT_TRUE(exists);
    lib.CheckTable(u"PRICECONFIG|TAXSETTING", &exists);
    EXPECT_FALSE(exists);
    lib.OpenTable(u"JOURNAL", &status);
    EXPECT_EQ(status, kOpenReadOnly);
    lib.SetValue(u"1", u"forged line", &status);
    EXPECT_EQ(status, kStatusReadOnly);
}

TEST_F(Component, AnInvoicePaymentIsPrintedAndKeptInTheSalesJournal) {
    Connected();
    int32_t status = -1;
    lib.SendCommand(u"INV", u"2024001\t25.5", &status);
    EXPECT_EQ(status, kStatusNoReceipt);
    lib.OpenReceipt(u"registration", u"ecrdll", &status);
    EXPECT_EQ(status, 0);
    lib.SendCommand(u"INV", u"2024001\t25.5", &status);
    EXPECT_EQ(status, 0);
    lib.SendCommand(u"XX", u"", &status);
    EXPECT_EQ(status, kStatusUnknownCommand);
    lib.SendCommand(u"PV", u"", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ecr.device().ReceiptOpen()) << "printed when its document is closed";
    EXPECT_EQ(Call(&CCommLib::CloseDocument), 0);
    EXPECT_FALSE(ecr.device().ReceiptOpen());
    const auto journal = ecr.device().Journal();
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "RECEIPT 1");
    EXPECT_EQ(journal[1].substr(0, 16), "INVOICE 2024001 ");
    EXPECT_EQ(journal[1].substr(journal[1].size() - 5), "25.50");
    const auto translog = ecr.device().Translog();
    EXPECT_EQ(translog.front(), "<document document_type=\"invoice_registration\">");
    EXPECT_EQ(translog.back(), "</document>");
    EXPECT_EQ(ecr.device().CountersNow().day.invoiceAmount, 2550);
}

TEST_F(Component, LostAndDamagedAnswersAreAskedForAgainWithoutASecondAct) {
    Connected();
    int32_t status = -1;
    lib.OpenReceipt(u"registration", u"ecrdll", &status);
    ecr.line().loseAnswers = 1;
    lib.SendCommand(u"SI", u"Chlieb\t1.20", &status);
    EXPECT_EQ(status, 0);
    ecr.line().damageAnswers = 2;
    lib.SendCommand(u"SI", u"Rožok\t0.10", &status);
    EXPECT_EQ(status, 0);
    lib.SendCommand(u"PV", u"", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Call(&CCommLib::CloseDocument), 0);
    // Each sale line was acted on once, however often it was sent.
    EXPECT_EQ(ecr.device().CountersNow().day.gross, 130);
    int sales = 0;
    for (const auto& call : ecr.device().Calls()) sales += call.rfind("SendCommand(SI", 0) == 0;
    EXPECT_EQ(sales, 2);
}

// A register that acts on a sale line for longer than the answer time-out says so, and the
// component waits for it: the line is sold once and the call succeeds. An answer lost at every
// sending leaves the line sold once and the call without an answer.
TEST_F(Component, ARegisterThatSaysItWorksIsWaitedForAndNeverAskedToActTwice) {
    Connected();
    int32_t status = -1;
    lib.OpenReceipt(u"registration", u"ecrdll", &status);
    ASSERT_EQ(status, 0);
    ecr.line().onlyMethod = wire::kSendCommand;
    ecr.line().delayMs = static_cast<int>(RegisterLink::kAnswerTimeout) + 1000;
    lib.SendCommand(u"SI", u"Chlieb\t1.20", &status);
    EXPECT_EQ(status, 0);
    ecr.line().delayMs = 0;
    ecr.line().loseAnswers = RegisterLink::kResends + 1;
    lib.SendCommand(u"SI", u"Rožok\t0.10", &status);
    EXPECT_EQ(status, kStatusNoAnswer);
    int sales = 0;
    for (const auto& call : ecr.device().Calls()) sales += call.rfind("SendCommand(SI", 0) == 0;
    EXPECT_EQ(sales, 2);
    lib.SendCommand(u"PV", u"", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Call(&CCommLib::CloseDocument), 0);
    EXPECT_EQ(ecr.device().CountersNow().day.gross, 130);
}

TEST_F(Component, ASilentRegisterEndsTheCallAndAnAbortEndsTheWaitAtOnce) {
    Connected();
    ecr.line().silent = true;
    int32_t status = -1;
    const platform::Millis start = platform::TickMs();
    lib.OpenTable(u"PLU", &status);
    const platform::Millis waited = platform::TickMs() - start;
    EXPECT_EQ(status, kStatusNoAnswer);
    EXPECT_GE(waited, (RegisterLink::kResends + 1) * RegisterLink::kAnswerTimeout - 100);

    // The host's window calls Abort while the component waits (here: from the pump hook).
    ecr.line().silent = false;
    ecr.line().delayMs = 2500;
    struct Hook {
        CCommLib* lib;
        platform::Millis at;
        int aborts = 0;
    } hook{&lib, platform::TickMs() + 200};
    platform::SetPumpHook(
        [](void* context) {
            auto* h = static_cast<Hook*>(context);
            int32_t result = -1;
            if (platform::TickMs() >= h->at && h->aborts == 0 && h->lib->Abort(&result) == kS_OK && result == 0)
                ++h->aborts;
        },
        &hook);
    const platform::Millis before = platform::TickMs();
    lib.OpenTable(u"PLU", &status);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(status, kStatusAborted);
    EXPECT_EQ(hook.aborts, 1);
    EXPECT_LT(platform::TickMs() - before, 2000);
}

TEST_F(Component, AChosenStatusOrCallFailureComesBackAsTheRegisterAnswersIt) {
    Connected();
    ecr.device().SetFault(wire::kSendCommand, kStatusNoSuchPlu);
    ecr.device().SetFault(wire::kOpenReceipt, 0, kE_FAIL);
    int32_t status = -1;
    EXPECT_EQ(lib.OpenReceipt(u"registration", u"ecrdll", &status), kE_FAIL);
    EXPECT_EQ(lib.OpenReceipt(u"registration", u"ecrdll", &status), kS_OK);
    EXPECT_EQ(status, 0);
    lib.SendCommand(u"DB", u"1", &status);
    EXPECT_EQ(status, kStatusNoSuchPlu);
    // Only the next call was meant: the one after acts again (PLU 1 does not exist either).
    lib.SendCommand(u"SI", u"Soľ\t0.40", &status);
    EXPECT_EQ(status, 0);
}

TEST_F(Component, TheRawJournalAndTheLogoGoToFilesOfTheHostButNeverThroughALink) {
    Connected();
    ecr.device().AppendJournal({"RECEIPT 7", "TOTAL 1.00", "=== END"});
    int32_t status = -1;
    lib.OpenTable(u"JOURNAL", &status);
    lib.SetTableParam(u"store_raw", u"", &status);
    EXPECT_EQ(status, 0) << "no file asked for";
    lib.SetTableParam(u"STORE_RAW", u"journal.raw", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "journal.raw"), "RECEIPT 7\r\nTOTAL 1.00\r\n=== END\r\n");

    fs::create_directory(dir / "sub");
    std::ofstream(dir / "target.txt") << "keep me";
    fs::create_symlink(dir / "target.txt", dir / "link.raw");
    // A linked folder on the way is refused like a linked file.
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    for (const char16_t* refused : {u"link.raw", u"../outside.raw", u"sub/../x.raw", u"sub/", u"bad\nname",
                                    u"linked/x.raw", u"sub/../linked/x.raw"}) {
        lib.SetTableParam(u"store_raw", refused, &status);
        EXPECT_EQ(status, kStatusBadValue) << wire::ToUtf8(refused);
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "target.txt"), "keep me");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.raw"));
    lib.SetTableParam(u"store_raw", wire::FromUtf8((dir / "sub" / "abs.raw").string()), &status);
    EXPECT_EQ(status, 0) << "an absolute name of the host's own";
    lib.SetTableParam(u"store_raw", wire::FromUtf8((dir / "linked" / "abs.raw").string()), &status);
    EXPECT_EQ(status, kStatusBadValue) << "an absolute name through a linked folder";
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

    // The logo: fetched, sent back, and a file that is no one-bit bitmap is refused.
    lib.GetGraphicLogo(u"DOWN_GRLOGO", u"logo.bmp", &status);
    EXPECT_EQ(status, 0);
    const std::string logo = testsupport::ReadFile(dir / "logo.bmp");
    EXPECT_EQ(logo.substr(0, 2), "BM");
    lib.GetGraphicLogo(u"DOWN_GRLOGO", u"link.raw", &status);
    EXPECT_EQ(status, kStatusBadValue);
    lib.PutGraphicLogo(u"DOWN_GRLOGO", u"logo.bmp", &status);
    EXPECT_EQ(status, 0);
    lib.PutGraphicLogo(u"DOWN_GRLOGO", u"target.txt", &status);
    EXPECT_EQ(status, kStatusBadValue);
    lib.PutGraphicLogo(u"DOWN_GRLOGO", u"missing.bmp", &status);
    EXPECT_EQ(status, kStatusBadValue);
    std::ofstream(dir / "huge.bmp") << std::string(wire::kMaxBlob + 1, 'x');
    lib.PutGraphicLogo(u"DOWN_GRLOGO", u"huge.bmp", &status);
    EXPECT_EQ(status, kStatusBadValue);
}

TEST(ComponentTexts, EveryStatusHasATextInEachLanguage) {
    ASSERT_GT(StatusTextCount(), 10);
    for (int i = 0; i < StatusTextCount(); ++i) {
        const int32_t status = StatusTextAt(i);
        for (Language language : {Language::Czech, Language::Slovak, Language::English}) {
            const char16_t* text = StatusText(status, language);
            ASSERT_NE(text, nullptr) << status;
            EXPECT_NE(text[0], u'\0') << status;
        }
        for (int j = 0; j < i; ++j) EXPECT_NE(StatusTextAt(j), status) << "listed twice";
    }
    CCommLib lib;
    Bstr text;
    int32_t result = -1, status = -1;
    lib.GetErrorText(kStatusNoAnswer, &text, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, u"Pokladnica neodpovedá");
    lib.Initialize(u"EN", &status);
    lib.GetErrorText(kStatusNoAnswer, &text, &result);
    EXPECT_EQ(text, u"The register does not answer");
    lib.GetErrorText(0x12345678, &text, &result);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(text.empty());
}

// The build puts the component and its registry line into the trusted folder beside the
// platform library; the platform creates it by ProgID, for this interface only.
TEST(ComponentRegistry, TheComponentIsCreatedByItsProgIdFromTheTrustedFolder) {
    ::unsetenv("MORVANE_COMPONENT_DIR");
    std::string error;
    std::unique_ptr<ICommLib> lib(static_cast<ICommLib*>(platform::CreateComponent(kProgId, kInterfaceId, &error)));
    ASSERT_TRUE(lib) << error;
    int32_t status = -1;
    EXPECT_EQ(lib->SetEcr(330, &status), kS_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform::CreateComponent(kProgId, "IOther", &error), nullptr);
    struct stat st {};
    ASSERT_EQ(stat(platform::ComponentDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << "the folder code is loaded from is ours alone";
}

}  // namespace
