// The session wrapper against the emulated register through the real session library over a
// pseudo-terminal: log-in fields, the retry on an established session, the state word, the
// sticky time-out, the flags that keep jobs and tables apart, and an abort from the pump.
#include <gtest/gtest.h>

#include "ecr/session/link_session.h"
#include "platform/messages.h"
#include "register_line.h"

using namespace ecr;
using sessiontest::RegisterLine;

namespace {

// The emulated line is built on this port and the session opens the same number, so the two must
// stay equal.
constexpr int kPort = 11;
// The emulated register gets this number in Options, so a Login with it is accepted and one with
// kAddress + 1 is refused.
constexpr uint32_t kAddress = 3;

emu::session::SessionRegisterOptions Options() {
    emu::session::SessionRegisterOptions o;
    o.number = kAddress;
    return o;
}

// The line is declared before the session, so it is built first and destroyed last. The Reset in
// the destructor therefore still has a register to talk to.
struct Connected {
    RegisterLine line{kPort, Options()};
    CLinkSession session;
    // A constructor cannot use ASSERT_TRUE, so a failed open is recorded here and the test body
    // runs on.
    Connected() { EXPECT_TRUE(session.Open(kPort, 38400)); }
    ~Connected() { session.Reset(); }
    // Codes are used up one per call of the given operation, and later calls succeed again. A
    // single code on kOpLogin makes the first Login fail and the second pass.
    void Fault(uint8_t op, std::deque<int32_t> codes) {
        emu::session::SessionFaults f;
        f.deviceCodes[op] = std::move(codes);
        line.Register().SetFaults(f);
    }
};

// Gives the text of the first recorded log-in, so a test needs a fresh register for each log-in it
// wants to look at. The placeholder makes a log-in that never arrived show up in the failed
// comparison.
std::string LoginText(RegisterLine& line) {
    for (const auto& c : line.Register().Calls())
        if (c.op == quintrel::kOpLogin) return c.text;
    return "<none>";
}

}  // namespace

TEST(LinkSession, LoginSendsTheProtocolTextAndAFixedNameField) {
    // The selector picks the version in the text, 4.00 or 5.00. An empty name is sent as ECR0, and
    // the 21 letters A to U are cut to the 20 that end with T.
    struct Case {
        int selector;
        std::string name;
        std::string seen;
    } cases[] = {
        {kProtocolPlain, "", "TZ4180K 4.00 00|ECR0"},
        {kProtocolFiscal, "Kasa 1", "TZ4180K 5.00 00|Kasa 1"},
        {kProtocolPlain, "ABCDEFGHIJKLMNOPQRSTU", "TZ4180K 4.00 00|ABCDEFGHIJKLMNOPQRST"},
    };
    for (const auto& c : cases) {
        Connected link;
        ASSERT_TRUE(link.session.Login(c.selector, kAddress, c.name)) << link.session.State();
        EXPECT_TRUE(link.session.IsLoggedIn());
        EXPECT_EQ(LoginText(link.line), c.seen);
    }
    Connected link;
    // This check comes first because it needs the state word still at 0; the wrong address below
    // leaves kLinkNotConnected in it.
    EXPECT_FALSE(link.session.Login(6, kAddress, ""));
    EXPECT_EQ(link.session.State(), 0) << "an unknown selector changes nothing";
    EXPECT_FALSE(link.session.Login(kProtocolPlain, kAddress + 1, ""));
    EXPECT_EQ(link.session.State(), kLinkNotConnected) << "another register's address";
    // A session that never opened its port reports kErrPortNotOpen, which callers can tell from
    // the refused address above.
    CLinkSession closed;
    EXPECT_FALSE(closed.Login(kProtocolPlain, kAddress, ""));
    EXPECT_EQ(closed.State(), kErrPortNotOpen);
}

TEST(LinkSession, AnEstablishedSessionIsEndedAndLoggedInAgainOnce) {
    {
        Connected link;
        // One code: the first Login is refused, the Logout ends the old session, and the second
        // Login finds no code left and passes.
        link.Fault(quintrel::kOpLogin, {kDeviceAlreadyConnected});
        EXPECT_TRUE(link.session.LoginRetry(kProtocolPlain, kAddress, ""));
        EXPECT_EQ(link.line.OpNames(), (std::vector<std::string>{"Login", "Logout", "Login"}));
    }
    Connected link;
    // With two codes the second Login is refused as well. The list of operations still ends there,
    // which shows that the retry runs once and does not loop.
    link.Fault(quintrel::kOpLogin, {kDeviceAlreadyConnected, kDeviceAlreadyConnected});
    EXPECT_FALSE(link.session.LoginRetry(kProtocolPlain, kAddress, ""));
    EXPECT_EQ(link.session.State(), kDeviceAlreadyConnected);
    EXPECT_EQ(link.line.OpNames(), (std::vector<std::string>{"Login", "Logout", "Login"}));
}

TEST(LinkSession, StateWordFoldsDeviceCodesLibraryStatusesAndReplies) {
    Connected link;
    ASSERT_TRUE(link.session.Login(kProtocolPlain, kAddress, ""));
    // Codes up to 4095 are moved up by 65536, so 5 becomes 65536 + 5 = 65541 and 4095 becomes
    // 69631. From 4096 on the code is kept as it is. The cases 4095 and 4096 hold that border.
    struct Case {
        int32_t code;
        int32_t state;
    } codes[] = {{5, 65541}, {4095, 69631}, {4096, 4096}, {12320, 12320}};
    for (const auto& c : codes) {
        // Set again on each pass, because the call below uses the code up.
        link.Fault(quintrel::kOpOpenJob, {c.code});
        EXPECT_FALSE(link.session.OpenJob(22));
        EXPECT_EQ(link.session.State(), c.state) << c.code;
        EXPECT_FALSE(link.session.IsJobOpen());
    }
    // The injected codes are spent, so this job opens, and CloseJob below has something to close.
    ASSERT_TRUE(link.session.OpenJob(22));
    emu::session::SessionFaults reply;
    reply.replyWord = 101;
    // Limited to one call so that OpenTable further down gets a normal reply again.
    reply.replyCalls = 1;
    link.line.Register().SetFaults(reply);
    EXPECT_FALSE(link.session.CloseJob());
    EXPECT_EQ(link.session.State(), kLinkReplyRefused);
    // An open job would make this fail, so its success also shows that the refused CloseJob still
    // cleared the job flag.
    ASSERT_TRUE(link.session.OpenTable(1));
    TlvMessage empty{};   // a record message without its length: the library refuses it
    EXPECT_FALSE(link.session.PutRecord(empty));
    // The library's own status, here 7, is added to kLinkStatusBase, which keeps it apart from the
    // device codes above.
    EXPECT_EQ(link.session.State(), kLinkStatusBase + 7);
}

TEST(LinkSession, JobsAndTablesNeverOpenTogether) {
    Connected link;
    ASSERT_TRUE(link.session.Login(kProtocolPlain, kAddress, ""));
    ASSERT_TRUE(link.session.OpenJob(12));
    // Counted after OpenJob, so an equal count later proves that the refusal was made in the
    // session and sent nothing.
    const size_t calls = link.line.Register().Calls().size();
    EXPECT_FALSE(link.session.OpenTable(1));
    EXPECT_EQ(link.session.State(), 0) << "refused without a call";
    EXPECT_EQ(link.line.Register().Calls().size(), calls);
    ASSERT_TRUE(link.session.CloseJob());
    ASSERT_TRUE(link.session.OpenTable(1));
    // The same exclusion in the other direction: an open table blocks a job.
    EXPECT_FALSE(link.session.OpenJob(12));
    EXPECT_TRUE(link.session.Logout()) << "closes the table first";
    EXPECT_EQ(link.line.OpNames().back(), "Logout");
    EXPECT_FALSE(link.session.IsTableOpen());
}

TEST(LinkSession, RangeRequestCarriesTheConditionsOfPluNumbersAndSales) {
    Connected link;
    ASSERT_TRUE(link.session.Login(kProtocolPlain, kAddress, ""));
    ASSERT_TRUE(link.session.OpenTable(0));
    // The two bounds and the flag become three conditions: two on field 0 for the numbers 5 and
    // 999999, and one on field 29 for the sales.
    ASSERT_TRUE(link.session.RequestRange(5, 999999, true));
    const auto call = link.line.Register().Calls().back();
    ASSERT_EQ(call.op, quintrel::kOpRequestRange);
    ASSERT_EQ(call.fields.size(), 3u);
    // (field, operator, item type) of each condition and its value.
    EXPECT_EQ(call.fields[0].field, 0);
    EXPECT_EQ(call.fields[0].type, 2);
    // The length member carries the item type of the value here: 5 is kTlvLong, and the 1 expected
    // for the third condition is kTlvQuantity.
    EXPECT_EQ(call.fields[0].length, 5);
    EXPECT_EQ(call.fields[1].type, 1);
    EXPECT_EQ(call.fields[2].field, 29);
    EXPECT_EQ(call.fields[2].type, 3);
    EXPECT_EQ(call.fields[2].length, 1);
    EXPECT_EQ(call.bytes[0], 5);
    // The second value starts at byte 8 with its low byte first: 999999 is 0x0F423F, so the bytes
    // are 3F, 42 and 0F.
    EXPECT_EQ(call.bytes[8] | (call.bytes[9] << 8) | (call.bytes[10] << 16), 999999);
}

TEST(LinkSession, SilenceIsStickyUntilReset) {
    Connected link;
    link.line.Faults().silent = true;
    EXPECT_FALSE(link.session.Login(kProtocolPlain, kAddress, ""));
    EXPECT_EQ(link.session.State(), kLinkTimedOut);
    // The line answers again from here on, so the refusals that follow come from the session's
    // remembered time-out and not from the line.
    link.line.Faults().silent = false;
    EXPECT_FALSE(link.session.Login(kProtocolPlain, kAddress, ""));
    EXPECT_FALSE(link.session.OpenJob(1));
    link.session.Close();
    EXPECT_FALSE(link.session.Open(kPort, 38400)) << "even a new port";
    EXPECT_EQ(link.session.State(), kLinkTimedOut);
    EXPECT_TRUE(link.line.Register().Calls().empty()) << "nothing reached the register";
    link.session.Reset();
    EXPECT_EQ(link.session.State(), 0);
    // Reset clears the time-out but the port was closed above, so it has to be opened again before
    // the log-in.
    ASSERT_TRUE(link.session.Open(kPort, 38400));
    EXPECT_TRUE(link.session.Login(kProtocolPlain, kAddress, ""));
}

TEST(LinkSession, AnAbortFromThePumpEndsTheRequestAndRefusesWhatFollows) {
    Connected link;
    ASSERT_TRUE(link.session.Login(kProtocolPlain, kAddress, ""));
    ASSERT_TRUE(link.session.OpenJob(22));
    // Being static, the pointer can be used in the hook's lambda without a capture.
    static CLinkSession* aborting = nullptr;
    aborting = &link.session;
    platform::SetPumpHook([](void*) { aborting->Abort(); }, nullptr);
    TlvMessage request{}, answer{};
    uint16_t pos = 0;
    // One byte item gives the request some content.
    TlvPutByte(request, pos, 0);
    int32_t count = 0;
    EXPECT_FALSE(link.session.Request(1, request, count, answer));
    // Taken out before the test ends, because the hook's pointer would otherwise outlive the
    // session it refers to.
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(link.session.State(), kLinkAborted);
    EXPECT_TRUE(link.session.IsAborted());
    // Taken after the aborted request, so the equal count below shows that ReadObject was refused
    // without reaching the register.
    const size_t calls = link.line.Register().Calls().size();
    EXPECT_FALSE(link.session.ReadObject(104, answer));
    EXPECT_EQ(link.line.Register().Calls().size(), calls);
    // Closing still ends the session and the line; the abort stays visible.
    EXPECT_FALSE(link.session.Close());
    // The result of Close is false because of the abort, yet the Logout did go out, so the
    // register is not left with an open session.
    EXPECT_EQ(link.line.OpNames().back(), "Logout");
    EXPECT_EQ(link.session.State(), kLinkAborted);
    link.session.Reset();
    EXPECT_EQ(link.session.State(), 0);
}
