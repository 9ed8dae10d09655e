// The session engine as the terminal sees it: the frames of known jobs, full send and receive
// exchanges, retries against a silent terminal, terminal errors, acknowledgement codes and
// damaged answers.
#include <gtest/gtest.h>

#include "terminal_fixture.h"

using namespace pos;
using namespace postest;
using posemu::Fault;

namespace {

// Takes int so that hex literals need no cast; char(b) then keeps one byte for each.
Bytes H(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out += char(b);
    return out;
}

// The member order matters: the session is built from config and log, so both must be constructed
// before it and destroyed after it. Tests change config after construction and the session follows
// those changes.
struct Engine {
    CPosConfig config;
    RecordingLog log;
    Session session{config, log};
};

// Sets up the smallest full send: two field names and one record with a value for each. In the
// default packet mode it goes out as ENQ, JOB, HEAD and VAR, which is what the fault tests below
// count on.
void DescribeSend(Session& s) {
    s.job = 10;
    s.head = {"PLU_ID", "NAME"};
    s.toSend = Values({"1", "Chlieb"});
}

}  // namespace

TEST(SessionSend, SendsTheOpeningAndTheRecordAsKnownFramesThenEndsWithEot) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    DescribeSend(e.session);
    ASSERT_EQ(e.session.Send(), 0);
    const auto frames = t.terminal.ReceivedFrames();
    ASSERT_EQ(frames.size(), 4u);
    // Byte 1 is the packet type and byte 3 the whole frame's length, here 0x11 for 17 bytes. Byte
    // 4 is the XOR of the four before it: 02^05^00^11 = 16. The last two bytes are the XOR of the
    // preceding bytes at even and at odd positions, counted from 0, here 16 and 09. Any change to
    // a frame's content therefore means recomputing these bytes too.
    EXPECT_EQ(frames[0], H({0x02, 0x05, 0x00, 0x11, 0x16, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14,
                            0x03, 0x16, 0x09}));
    // After 0x14 the payload reads 1, 10, 0, 1, 5, each value between 0x0A and 0x0B. The second
    // one is the job number.
    EXPECT_EQ(frames[1], H({0x02, 0x0F, 0x00, 0x21, 0x2C, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14,
                            0x0A, 0x31, 0x0B, 0x0A, 0x31, 0x30, 0x0B, 0x0A, 0x30, 0x0B, 0x0A, 0x31, 0x0B, 0x0A,
                            0x35, 0x0B, 0x03, 0x13, 0x09}));
    // Field names are enclosed in 0x08 and 0x09, not in the 0x0A and 0x0B used for values, so a
    // receiver can tell the two apart.
    EXPECT_EQ(frames[2], H({0x02, 0x18, 0x00, 0x1F, 0x05, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14,
                            0x08, 0x50, 0x4C, 0x55, 0x5F, 0x49, 0x44, 0x09, 0x08, 0x4E, 0x41, 0x4D, 0x45, 0x09,
                            0x03, 0x56, 0x55}));
    EXPECT_EQ(frames[3], H({0x02, 0x19, 0x00, 0x1C, 0x07, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14,
                            0x0A, 0x31, 0x0B, 0x0A, 0x43, 0x68, 0x6C, 0x69, 0x65, 0x62, 0x0B, 0x03, 0x44, 0x43}));
    EXPECT_EQ(e.session.state, kStateDataAcked);
    // Send empties toSend once the record is acknowledged, so the caller fills it afresh for the
    // next record and nothing goes out twice.
    EXPECT_TRUE(e.session.toSend.empty());

    // A second record goes out alone, then the close sends EOT and the terminal answers EOT.
    e.session.toSend = Values({"2", "Mlieko"});
    // The exchange is still open in kStateDataAcked, so this call skips ENQ, JOB and HEAD. The
    // list of types below shows each of them once for two records.
    ASSERT_EQ(e.session.Send(), 0);
    e.session.Close();
    EXPECT_EQ(e.log.last, 0);
    EXPECT_TRUE(e.session.IsFinished());
    EXPECT_EQ(Types(t.terminal.ReceivedFrames()),
              (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kVar, kEot}));
    const auto table = t.terminal.GetTable(10);
    EXPECT_EQ(table.names, (std::vector<std::string>{"PLU_ID", "NAME"}));
    EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"1", "Chlieb"}, {"2", "Mlieko"}}));
}

TEST(SessionSend, CompletePacketsCarryNamesAndNoHead) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    e.config.completePacket = true;
    e.session.job = 10;
    // Each value is preceded by its own name, which makes a HEAD packet needless. The job's first
    // value also changes, from 1 to 0.
    e.session.toSend.clear();
    AppendName(e.session.toSend, "PLU_ID");
    AppendValue(e.session.toSend, "1");
    ASSERT_EQ(e.session.Send(), 0);
    const auto frames = t.terminal.ReceivedFrames();
    EXPECT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kComp}));
    EXPECT_EQ(PayloadOf(frames[1]), Values({"0", "10", "0", "1", "5"}));
    EXPECT_EQ(t.terminal.GetTable(10).rows, (std::vector<std::vector<std::string>>{{"1"}}));
}

// The first Receive opens the exchange and returns the first record. Each later call acknowledges
// the record before it and reads what comes next, so one call gives at most one record.
TEST(SessionReceive, ReceivesRecordByRecordOverThePtyAndEndsOnTheTerminalsAck4) {
    PtyTerminal t;
    t.terminal.SetTable(21, {{"PLU_ID", "NAME"}, {{"1", "Chlieb"}, {"2", "Mlieko"}}});
    Engine e;
    t.Configure(e.config);
    e.session.job = 21;
    e.session.head = {"PLU_ID", "NAME"};
    ASSERT_EQ(e.session.Receive(), 0);
    EXPECT_EQ(e.session.received, Values({"1", "Chlieb"}));
    EXPECT_EQ(e.session.state, kStateAnswered);
    ASSERT_EQ(e.session.Receive(), 0);
    EXPECT_EQ(e.session.received, Values({"2", "Mlieko"}));
    // The terminal answers the acknowledgement of the last record with an ACK instead of a record.
    // Receive still returns 0, so a caller must look at the state to learn that the data has
    // ended.
    ASSERT_EQ(e.session.Receive(), 0);
    EXPECT_EQ(e.session.state, kStateClosed);
    EXPECT_TRUE(e.session.IsFinished());
    EXPECT_EQ(e.session.packetCounter, 3);

    const auto frames = t.terminal.ReceivedFrames();
    EXPECT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kHead, kAck, kAck, kAck, kEot}));
    // Receiving: direction 1, print flag 1, option REPORT_TYPE + 2 x submode.
    EXPECT_EQ(PayloadOf(frames[1]), Values({"1", "21", "1", "1", "0"}));
    EXPECT_EQ(PayloadOf(frames[3]), Values({"4"}));   // the first acknowledgement carries 4
    EXPECT_EQ(PayloadOf(frames[4]), Values({"0"}));
}

TEST(SessionReceive, JobOnlySendsEnqJobAndEot) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    e.config.jobOnly = true;
    e.session.job = 21;
    // A field name is set on purpose: in this mode it must not lead to a HEAD packet, and no
    // record is asked for either.
    e.session.head = {"PLU_ID"};
    ASSERT_EQ(e.session.Receive(), 0);
    const auto frames = t.terminal.ReceivedFrames();
    EXPECT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kEot}));
    // The job's first value is 2 here, against 1 for an exchange with HEAD and VAR and 0 for
    // complete packets.
    EXPECT_EQ(PayloadOf(frames[1]), Values({"2", "21", "1", "1", "4"}));
}

TEST(SessionReceive, ReportJobsStopThePrintFlagForTheProcessAndIndexFieldsGoOut) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    e.session.job = 22;
    e.session.submode = 1;
    // The index list travels in an IND packet of its own after HEAD. Table 22 was not filled, so
    // the acknowledgement is followed directly by the end of the exchange.
    e.session.indexList = {"PLU_ID", "1-5"};
    e.config.reportType = true;
    ASSERT_EQ(e.session.Receive(), 0);
    // The session changes the caller's configuration, so the cleared flag outlasts this exchange.
    EXPECT_FALSE(e.config.printReport);
    const auto frames = t.terminal.ReceivedFrames();
    EXPECT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kHead, kInd, kAck, kEot}));
    // The fourth value is the cleared print flag. The last one is 3: 1 for reportType plus 2 x 1
    // for the submode.
    EXPECT_EQ(PayloadOf(frames[1]), Values({"1", "22", "1", "0", "3"}));
    EXPECT_EQ(PayloadOf(frames[3]), Values({"PLU_ID", "1-5"}));
}

TEST(SessionRetries, SilentTerminalGetsTheSameFrameAgainUntilTheRoundsRunOut) {
    struct Case { const char* link; int expected; };
    // The same silence has a different error code on each link, so both are run through one body.
    for (const auto& c : {Case{"tcp", kErrTcpNoAnswer}, Case{"pty", kErrNoAnswer}}) {
        std::unique_ptr<TcpTerminal> tcp;
        std::unique_ptr<PtyTerminal> pty;
        Engine e;
        // Points into whichever fixture is created below. Both owners are declared before the
        // engine, so they are destroyed after the session that talks to them.
        posemu::PosTerminal* terminal;
        if (std::string(c.link) == "tcp") {
            tcp = std::make_unique<TcpTerminal>();
            tcp->Configure(e.config);
            terminal = &tcp->terminal;
        } else {
            pty = std::make_unique<PtyTerminal>();
            pty->Configure(e.config);
            terminal = &pty->terminal;
        }
        // Must follow Configure, which sets up the same configuration, so that the short waits are
        // the ones in force.
        FastTimeouts(e.config);
        // Ten silent answers are more than the three tries use up, so no try can succeed by
        // accident.
        terminal->InjectFault({Fault::Silence, 10});
        DescribeSend(e.session);
        EXPECT_EQ(e.session.Send(), c.expected) << c.link;
        const auto frames = terminal->ReceivedFrames();
        ASSERT_EQ(frames.size(), 3u) << c.link;   // RETRY 2: the first try and two resends
        EXPECT_EQ(frames[1], frames[0]) << c.link;
        EXPECT_EQ(frames[2], frames[0]) << c.link;
        EXPECT_TRUE(e.session.IsFinished());
    }
}

TEST(SessionRetries, OneLostAnswerIsRecoveredByResending) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    FastTimeouts(e.config);
    // Faults are used up in the order they are injected. Three passes let the answers to ENQ, JOB
    // and HEAD through, so the silence hits the answer to the first VAR. The tests below aim their
    // faults the same way.
    t.terminal.InjectFault({Fault::Pass, 3});
    t.terminal.InjectFault({Fault::Silence, 1});
    DescribeSend(e.session);
    EXPECT_EQ(e.session.Send(), 0);
    EXPECT_EQ(Types(t.terminal.ReceivedFrames()), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kVar}));
}

TEST(SessionTerminalError, ErrDuringSendIsAnsweredWithEotAndReturned) {
    // Runs the same ERR answer with and without ignoreTerminal. The code 63 reaches the log in
    // both cases; the setting only decides whether it becomes the result of Send.
    for (bool ignore : {false, true}) {
        TcpTerminal t;
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        e.log.ignoreTerminal = ignore;
        t.terminal.InjectFault({Fault::Pass, 3});
        Fault err{Fault::Err, 1, 63, "A", "B"};
        t.terminal.InjectFault(err);
        DescribeSend(e.session);
        if (!ignore) {
            EXPECT_EQ(e.session.Send(), 63);
            EXPECT_EQ(e.session.state, kStateTerminalError);
            // keptError holds the terminal's code after Send has returned, next to the state that
            // marks the exchange as ended by the terminal.
            EXPECT_EQ(e.session.keptError, 63);
            EXPECT_TRUE(e.session.IsFinished());
            EXPECT_EQ(Types(t.terminal.ReceivedFrames()), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kEot}));
            // Nothing more goes out in this state: closing sends no second EOT.
            e.session.Close();
            EXPECT_EQ(t.terminal.ReceivedFrames().size(), 5u);
        } else {
            // The terminal's error is not taken over: the answer is simply not the expected ACK.
            EXPECT_EQ(e.session.Send(), kErrUnexpectedPacket);
        }
        EXPECT_EQ(e.log.terminalCodes, std::vector<int>{63});
    }
}

TEST(SessionTerminalError, LogPacketIsTakenOverThenTheFrameIsRepeated) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    FastTimeouts(e.config);
    t.terminal.InjectFault({Fault::Pass, 3});
    // The LOG packet takes the place of the acknowledgement for VAR. Its code 20 goes to the log,
    // but it does not settle the record, so VAR is sent again and the normal answer makes Send
    // return 0.
    t.terminal.InjectFault({Fault::Log, 1, 20, "note", ""});
    DescribeSend(e.session);
    EXPECT_EQ(e.session.Send(), 0);
    EXPECT_EQ(Types(t.terminal.ReceivedFrames()), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kVar}));
    EXPECT_EQ(e.log.terminalCodes, std::vector<int>{20});
}

TEST(SessionAckCodes, RequestWaitAndEndOfPatience) {
    {   // ACK 1: the PC asks for a repeat with REQ; the terminal's ACK 0 settles it.
        TcpTerminal t;
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        t.terminal.InjectFault({Fault::Pass, 3});
        t.terminal.InjectFault({Fault::Ack, 1, 1});
        DescribeSend(e.session);
        EXPECT_EQ(e.session.Send(), 0);
        const auto frames = t.terminal.ReceivedFrames();
        // The record itself is not repeated: the frame after VAR is REQ, not a second VAR.
        ASSERT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kReq}));
        // REQ has no payload, so 0x14 is followed directly by 0x03 and the frame has the minimum
        // 17 bytes. Its type and its length are both 0x11, which is a coincidence.
        EXPECT_EQ(frames[4], H({0x02, 0x11, 0x00, 0x11, 0x02, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B,
                                0x14, 0x03, 0x02, 0x1D}));
    }
    {   // ACK 3 twice ("wait"), then ACK 0: the PC only reads, it sends nothing in between.
        TcpTerminal t;
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        t.terminal.InjectFault({Fault::Pass, 3});
        t.terminal.InjectFault({Fault::Wait, 2});
        DescribeSend(e.session);
        EXPECT_EQ(e.session.Send(), 0);
        EXPECT_EQ(Types(t.terminal.ReceivedFrames()), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar}));
        EXPECT_EQ(e.session.state, kStateDataAcked);
    }
    {   // More "wait" answers than WACK allows: the exchange is over, without an error.
        TcpTerminal t;
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        t.terminal.InjectFault({Fault::Pass, 3});
        // Five waits exceed the limit of 3. Send returns 0 although no ACK 0 arrived for the
        // record, so only kStateFinished, in place of kStateDataAcked, tells the caller that it
        // was not confirmed.
        t.terminal.InjectFault({Fault::Wait, 5});
        DescribeSend(e.session);
        EXPECT_EQ(e.session.Send(), 0);
        EXPECT_EQ(e.session.state, kStateFinished);
        EXPECT_TRUE(e.session.IsFinished());
    }
}

TEST(SessionDamagedAnswers, EachDamageGivesItsErrorAndDetail) {
    struct Case { Fault fault; int error; const char* detail; };
    const Case cases[] = {
        {{Fault::BadEtx, 5}, kErrBadSize, " [ t_ETX == 5 ]"},
        {{Fault::BadLight, 5}, kErrBadLight, ""},
        {{Fault::BadCheck, 5}, kErrBadCrc, nullptr},
        {{Fault::PartialClose, 1, 10}, kErrIncomplete, " 10/20"},
    };
    // Test sends ENQ alone, so the fault meets the very first answer and no passes are needed
    // before it.
    for (const auto& c : cases) {
        TcpTerminal t;
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        // The cut answer is injected once, so there is no resend and the error must come from that
        // answer. The other faults cover five answers, enough to damage both the first try and its
        // one resend.
        e.config.retry = c.fault.kind == Fault::PartialClose ? 0 : 1;
        t.terminal.InjectFault(c.fault);
        EXPECT_EQ(e.session.Test(), c.error) << c.fault.kind;
        // A null detail means the text is not compared, while an empty string demands an empty
        // one. The TCP link counts the whole frame, hence " 10/20", where the serial link counts
        // only what follows the head.
        if (c.detail) {
            EXPECT_EQ(e.log.details[c.error], c.detail) << c.fault.kind;
        }
        EXPECT_EQ(e.session.state, kStateClosed);
        // A failed Test leaves no link behind, so the next exchange has to open a new one.
        EXPECT_EQ(e.session.link(), nullptr);
    }
}

TEST(SessionDamagedAnswers, NoiseAndSplitAnswersAreReadOverBothLinks) {
    for (Fault::Kind kind : {Fault::Noise, Fault::Split}) {
        TcpTerminal tcp;
        PtyTerminal pty;
        // The fault covers four answers, one each for ENQ, JOB, HEAD and VAR, so every step of the
        // send has to cope with it. Each link gets a fresh engine.
        for (int which = 0; which < 2; ++which) {
            Engine e;
            which ? pty.Configure(e.config) : tcp.Configure(e.config);
            FastTimeouts(e.config);
            (which ? pty.terminal : tcp.terminal).InjectFault({kind, 4, 2});
            DescribeSend(e.session);
            EXPECT_EQ(e.session.Send(), 0) << kind << " link " << which;
            e.session.Close();
        }
    }
}

TEST(SessionSequence, TerminalNumberingSwitchesTheProtocolAndRepeatsAreRecognised) {
    {
        posemu::TerminalOptions options;
        options.sequence = true;
        TcpTerminal t(options);
        Engine e;
        t.Configure(e.config);
        DescribeSend(e.session);
        ASSERT_EQ(e.session.Send(), 0);
        // The terminal's first answer makes the session switch, and the new protocol is written
        // into the shared configuration.
        EXPECT_EQ(e.config.protocol, 20);
        // From the JOB on, our frames carry a sequence byte.
        const auto frames = t.terminal.ReceivedFrames();
        // Without a sequence byte, position 5 holds 0x0A, which opens the first address value. ENQ
        // goes out before the terminal's numbering is known and still has that form; JOB has
        // another byte there.
        EXPECT_EQ(uint8_t(frames[0][5]), 0x0A);
        EXPECT_NE(uint8_t(frames[1][5]), 0x0A);
        // The length byte counts the added sequence byte as well.
        EXPECT_EQ(size_t(uint8_t(frames[1][3])), frames[1].size());
    }
    {   // Receiving: each of our acknowledgements echoes the sequence byte of the record it answers.
        posemu::TerminalOptions options;
        options.sequence = true;
        TcpTerminal t(options);
        t.terminal.SetTable(21, {{"PLU_ID"}, {{"1"}, {"2"}}});
        Engine e;
        t.Configure(e.config);
        e.session.job = 21;
        e.session.head = {"PLU_ID"};
        // Three calls are needed for two records: one for each of them and one that meets the end
        // of the data.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(e.session.Receive(), 0);
        const auto ours = t.terminal.ReceivedFrames();
        const auto theirs = t.terminal.SentFrames();
        ASSERT_EQ(Types(ours), (std::vector<uint8_t>{kEnq, kJob, kHead, kAck, kAck, kAck, kEot}));
        ASSERT_EQ(Types(theirs), (std::vector<uint8_t>{kAck, kAck, kAck, kVar, kVar, kAck, kEot}));
        // The offset between the two lists comes from the ACK that asks for the first record:
        // ours[3] answers no record, so ours[4] belongs to the first VAR, theirs[3], and ours[5]
        // to the second.
        EXPECT_EQ(ours[4][5], theirs[3][5]);
        EXPECT_EQ(ours[5][5], theirs[4][5]);
    }
    {   // A terminal that keeps sending the same frame: synchronisation error.
        posemu::TerminalOptions options;
        options.sequence = true;
        TcpTerminal t(options);
        Engine e;
        t.Configure(e.config);
        FastTimeouts(e.config);
        // Presetting the protocol makes even the first frame numbered, and repeats can be
        // recognised only by that number.
        e.config.protocol = 20;
        t.terminal.InjectFault({Fault::Pass, 1});
        t.terminal.InjectFault({Fault::Repeat, 5});   // more than WACK (3) further reads
        DescribeSend(e.session);
        EXPECT_EQ(e.session.Send(), kErrRepeatedFrame);
    }
}

TEST(SessionDeferral, Job60RecordsShareOnePacketUntilFlushed) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    e.session.job = 60;
    e.session.toSend = Values({"1", "first"});
    e.session.moreData = true;
    // The result 0 means the record was taken, not sent: even ENQ has not gone out. The deferred
    // flag is what tells the two apart.
    EXPECT_EQ(e.session.Send(), 0);
    EXPECT_TRUE(e.session.deferred);
    EXPECT_TRUE(t.terminal.ReceivedFrames().empty());
    // The held values stay in toSend, so the second record is appended to them. Assigning a new
    // value here would lose the first record.
    AppendValue(e.session.toSend, "2");
    AppendValue(e.session.toSend, "second");
    e.session.Close();   // flushes the held packet, then ends the exchange
    const auto frames = t.terminal.ReceivedFrames();
    ASSERT_EQ(Types(frames), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kEot}));
    EXPECT_EQ(PayloadOf(frames[3]), Values({"1", "first", "2", "second"}));
}

TEST(SessionBreak, BreakIsAcknowledgedAndLeavesError16) {
    TcpTerminal t;
    Engine e;
    t.Configure(e.config);
    DescribeSend(e.session);
    ASSERT_EQ(e.session.Send(), 0);
    e.session.Break();
    // The break leaves its error in the log even though the terminal acknowledged it, so a caller
    // that checks the last error sees 16 and not 0.
    EXPECT_EQ(e.log.last, kErrBreak);
    EXPECT_EQ(TypeOf(t.terminal.ReceivedFrames().back()), kBrk);
    EXPECT_EQ(e.session.state, kStateFinished);
}
