// Exchanges through the exports against a scripted terminal on loopback TCP: the exact frames
// on the wire, a full send and receive, the terminal's errors, silence and damaged frames.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "api_fixture.h"

using namespace apitest;

namespace {

// Each test plays the host program: it sets a job, a head and values, calls an export, then judges
// the outcome by the return code, the last error, the logs and the frames a Peer recorded. The
// Peer's script maps one received frame to the frames sent back, so a terminal's behaviour is a
// small function. UseTcp copies the peer's port into the settings and also writes TIMEOUT and
// RETRY, so a test that wants other values sets them afterwards. An exchange stays open over
// several sends or receives until POS_Close, an error, POS_Break or the end of the data finishes
// it.
const std::string kEnq = Unhex("02 05 00 11 16 0A 39 39 39 0B 0A 31 0B 14 03 16 09");

// A frame whose ETX is replaced, with check bytes computed over what is sent.
std::string WithEtx(std::string frame, char etx) {
    // A frame ends with ETX and two check bytes, so ETX sits at n - 3. In kEnq, 17 bytes long, it
    // is byte 14.
    const size_t n = frame.size();
    frame[n - 3] = etx;
    uint8_t even = 0, odd = 0;
    // Bytes at even positions fold by XOR into one check byte and those at odd positions into the
    // other, ETX included and the pair itself left out. For kEnq this gives 16 and 09. Because the
    // pair is computed after the ETX is replaced, the ETX is the only thing wrong with the result.
    for (size_t i = 0; i < n - 2; ++i) (i % 2 ? odd : even) ^= static_cast<uint8_t>(frame[i]);
    frame[n - 2] = static_cast<char>(even);
    frame[n - 1] = static_cast<char>(odd);
    return frame;
}

}  // namespace

TEST_F(PosApi, TestSendsOneEnqAndNoEot) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    EXPECT_EQ(POS_Test(), 0);
    // An EOT sent late would still be on its way when POS_Test returns; the pause lets it arrive
    // and spoil the count below.
    usleep(100000);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The fourth byte is the length of the whole frame, 11 hex or 17 bytes, and the fifth is the
    // XOR of the first four: 02 ^ 05 ^ 00 ^ 11 = 16. The two address values and 14 follow, then an
    // empty payload, as no password is set.
    EXPECT_EQ(Hex(frames[0].raw), Hex(kEnq));
    EXPECT_TRUE(POS_IsFinish());
}

TEST_F(PosApi, SendExchangePutsTheExactFramesOnTheWire) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_Clear();
    POS_SetJob(10, 0);
    POS_HeadRemoveAll();
    POS_HeadAdd("PLU_ID");
    POS_HeadAdd("NAME");
    POS_DataRemoveAll();
    POS_SetData("1");
    POS_SetData("Chlieb");
    // The values are used up by the send: the next POS_SetData starts a new record, which is why
    // the following frame holds "aapm" alone.
    ASSERT_EQ(POS_Send(), 0);
    // A value whose check pair would read as delimiters gets one "0" before the address.
    POS_SetData("aapm");
    // With the plain address the frame would be 17 hex bytes long and its check pair would come
    // out as 0A 09, both of them field delimiters. The added 30 makes it 18 bytes long and turns
    // the pair into 3C 0F.
    ASSERT_EQ(POS_Send(), 0);
    // TAB becomes a blank; a letter of the code page goes out as UTF-16.
    POS_SetData("a\tb");
    POS_SetData("\xE8" "aj");
    ASSERT_EQ(POS_Send(), 0);
    // A successful send leaves the exchange open for more records; it is POS_Close that sends the
    // EOT and finishes it.
    EXPECT_FALSE(POS_IsFinish());
    POS_Close();
    EXPECT_TRUE(POS_IsFinish());
    EXPECT_EQ(POS_ErrorCode(), 0);

    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(Hex(f[0].raw), Hex(kEnq));
    // The payload reads 1, 10, 0, 1, 5. The second value is the job number, and the third is 0 in
    // a send where the receive exchange has 1.
    EXPECT_EQ(Hex(f[1].raw), "02 0F 00 21 2C 0A 39 39 39 0B 0A 31 0B 14 0A 31 0B 0A 31 30 0B 0A 30 0B 0A 31 0B 0A 35 0B 03 13 09");
    EXPECT_EQ(Hex(f[2].raw), "02 18 00 1F 05 0A 39 39 39 0B 0A 31 0B 14 08 50 4C 55 5F 49 44 09 08 4E 41 4D 45 09 03 56 55");
    EXPECT_EQ(Hex(f[3].raw), "02 19 00 1C 07 0A 39 39 39 0B 0A 31 0B 14 0A 31 0B 0A 43 68 6C 69 65 62 0B 03 44 43");
    EXPECT_EQ(Hex(f[4].raw), "02 19 00 18 03 0A 30 39 39 39 0B 0A 31 0B 14 0A 61 61 70 6D 0B 03 3C 0F");
    // The UTF-16 field opens with 0C, puts the high byte first and closes with 00 0D. E8 of the
    // code page becomes 01 0D, so the byte 0D also occurs inside the text and cannot mark the end
    // by itself.
    EXPECT_EQ(Hex(f[5].payload), "0A 61 20 62 0B 0C 01 0D 00 61 00 6A 00 0D");
    EXPECT_EQ(f[6].type, 4);   // EOT
}

TEST_F(PosApi, CompletePacketsCarryNamesAndSkipTheHead) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_ConfigSet("COMPLETE_PACKET", "1");
    POS_SetJob(10, 0);
    POS_HeadAdd("PLU_ID");
    POS_HeadAdd("NAME");
    POS_SetData("1");
    POS_SetData("Chlieb");
    ASSERT_EQ(POS_Send(), 0);
    POS_Close();
    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 4u);   // ENQ, JOB, COMP, EOT
    ASSERT_FALSE(Values(f[1].payload).empty());
    // The first JOB value tells the packet form: 0 for complete packets here, 1 when a HEAD and
    // VAR packets follow, 2 for a job alone.
    EXPECT_EQ(Values(f[1].payload)[0], "0");
    EXPECT_EQ(f[2].type, 23);
    EXPECT_EQ(f[2].payload, Name("PLU_ID") + Val("1") + Name("NAME") + Val("Chlieb"));
}

TEST_F(PosApi, ReceiveExchangeHandsBackEveryValueByName) {
    Peer peer;
    int acks = 0;
    peer.ListenTcp([&](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 4) return {Eot()};
        // The library asks for each record with an ACK. The first one is answered with the record
        // and the next with ACK 4, which says that there is no more data.
        if (f.type == 6) return {++acks == 1 ? Var({"1", "Chlieb"}) : Ack(4)};
        return {Ack(0)};
    });
    UseTcp(peer);
    POS_Clear();
    POS_SetJob(21, 0);
    POS_HeadAdd("PLU_ID");
    POS_HeadAdd("NAME");
    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_FALSE(POS_IsFinish());

    PosString value{}, name{};
    // The return value is the position of the value just read, counted from 1, and 0 once the
    // record is used up, so a host can loop on it.
    EXPECT_EQ(POS_GetData(&value, &name), 1);
    EXPECT_EQ(std::string(value.text), "1");
    EXPECT_EQ(std::string(name.text), "PLU_ID");
    EXPECT_EQ(POS_GetData(&value, &name), 2);
    EXPECT_EQ(std::string(value.text), "Chlieb");
    EXPECT_EQ(std::string(name.text), "NAME");
    EXPECT_EQ(POS_GetData(&value, &name), 0);
    EXPECT_EQ(Text(POS_GetIndex()), "1");   // no INDEX: the data-packet counter
    PosStringFree(&value);
    PosStringFree(&name);

    // Running out of records is no error: the receive still returns 0, and only POS_IsFinish tells
    // the host to stop. The library sends the EOT itself here, without POS_Close.
    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_TRUE(POS_IsFinish());
    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 6u);   // ENQ, JOB, HEAD, ACK 4, ACK 0, EOT
    EXPECT_EQ(Hex(f[1].payload), "0A 31 0B 0A 32 31 0B 0A 31 0B 0A 31 0B 0A 30 0B");
    EXPECT_EQ(f[2].type, 24);
    EXPECT_EQ(f[3].type, 6);
    EXPECT_EQ(Values(f[3].payload), std::vector<std::string>{"4"});
    EXPECT_EQ(Values(f[4].payload), std::vector<std::string>{"0"});
    EXPECT_EQ(f[5].type, 4);
}

TEST_F(PosApi, JobOnlyIsEnqJobAndEot) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_ConfigSet("JOB_ONLY", "1");
    POS_SetJob(21, 0);
    POS_HeadAdd("PLU_ID");
    // The whole exchange happens inside this one call, EOT included, and the head that was set is
    // not sent.
    EXPECT_EQ(POS_Receive(), 0);
    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(Hex(f[1].payload), "0A 32 0B 0A 32 31 0B 0A 31 0B 0A 31 0B 0A 34 0B");
    EXPECT_EQ(f[2].type, 4);
    // Nothing came back, but job-only reading still names the field at the cursor.
    PosString value{}, name{};
    EXPECT_EQ(POS_GetData(&value, &name), 0);
    EXPECT_EQ(std::string(name.text), "PLU_ID");
    PosStringFree(&value);
    PosStringFree(&name);
    POS_Clear();
    // POS_Clear also switches job-only mode off, so a host has to set it again for the next such
    // job.
    EXPECT_EQ(Text(POS_ConfigGet("JOB_ONLY")), "0");
}

TEST_F(PosApi, TerminalErrorBecomesTheResultWithTheTerminalsText) {
    Peer peer;
    peer.ListenTcp([](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 25) return {Err(63, "A", "B")};
        if (f.type == 4) return {Eot()};
        return {Ack(0)};
    });
    UseTcp(peer);
    POS_SetJob(10, 0);
    POS_HeadAdd("PLU_ID");
    POS_SetData("1");
    EXPECT_EQ(POS_Send(), 63);
    EXPECT_EQ(POS_ErrorCode(), 63);
    EXPECT_TRUE(POS_IsFinish());
    EXPECT_EQ(Text(POS_ErrorText(63)), "B ( A )");
    const auto f = peer.Frames();
    ASSERT_GE(f.size(), 5u);
    // The earlier frames are ENQ, JOB, HEAD and the refused VAR, which makes five with the EOT.
    EXPECT_EQ(f.back().type, 4);   // the PC ends with EOT after the ERR
    const std::string log = DayLog();
    // The code is padded to three characters, then come the job and the two addresses, the sender
    // first. After a send that is the PC, 999.
    EXPECT_NE(log.find(" 63;10;999;1;"), std::string::npos) << log;
    EXPECT_NE(log.find(";\"A\";\"B\"\r\n"), std::string::npos) << log;
}

TEST_F(PosApi, SilentTerminalSeesTheSameFrameOncePerRound) {
    Peer peer;
    peer.ListenTcp([](const Frame&, int) { return std::vector<std::string>{}; });
    UseTcp(peer);
    // These replace the values UseTcp has just written. RETRY counts resends, so 2 gives three
    // identical ENQs in all.
    POS_ConfigSet("TIMEOUT", "300");
    POS_ConfigSet("RETRY", "2");
    POS_SetJob(10, 0);
    POS_SetData("1");
    EXPECT_EQ(POS_Send(), 25);
    EXPECT_EQ(Text(POS_ErrorText(25)), "Requested POS not found");
    const auto f = peer.WaitFrames(3);
    ASSERT_EQ(f.size(), 3u) << DayLog();
    for (const auto& frame : f) EXPECT_EQ(Hex(frame.raw), Hex(kEnq));

    peer.Stop();   // nothing listens any more
    // A refused connection gives the same code as a terminal that accepts and stays silent.
    EXPECT_EQ(POS_Test(), 25);
}

TEST_F(PosApi, DamagedAnswersGiveFrameErrorsWithTheirDetail) {
    Peer peer;
    peer.ListenTcp([](const Frame&, int) { return std::vector<std::string>{WithEtx(Ack(0), '\x05')}; });
    UseTcp(peer);
    EXPECT_EQ(POS_Test(), 2);
    EXPECT_EQ(Text(POS_ErrorText(2)), "Bad size of packet [ t_ETX == 5 ]");
    // The detail belongs to its code only: asking for another code drops it.
    EXPECT_EQ(Text(POS_ErrorText(1)), "Bad CRC");
    EXPECT_EQ(Text(POS_ErrorText(2)), "Bad size of packet");
}

TEST_F(PosApi, WrongCheckBytesAndLightCheck) {
    std::string badPair = Ack(0);
    badPair[badPair.size() - 1] ^= 0x01;
    std::string badLight = Ack(0);
    // Byte 4 is the light check over the four bytes before it. Changing it also upsets the even
    // check byte, yet the expected code is 21 and not 1, so the light check is judged first.
    badLight[4] ^= 0x01;
    struct Case { std::string answer; int code; std::string text; };
    const uint8_t even = static_cast<uint8_t>(badPair[badPair.size() - 2]);
    const uint8_t odd = static_cast<uint8_t>(badPair[badPair.size() - 1]);
    // The detail shows each check byte as received and as computed, in decimal. Only the odd one
    // was changed, so the even number appears twice and the odd one differs in its lowest bit. A
    // pair of 16 09 hex damaged to 16 08 would read "[ 22 / 22 ] [ 8 / 9 ]".
    const Case cases[] = {
        {badPair, 1, "Bad CRC [ " + std::to_string(even) + " / " + std::to_string(even) + " ] [ " +
                         std::to_string(odd) + " / " + std::to_string(odd ^ 1) + " ]"},
        {badLight, 21, "Bad light CRC"},
    };
    for (const auto& c : cases) {
        Peer peer;
        const std::string answer = c.answer;
        peer.ListenTcp([answer](const Frame&, int) { return std::vector<std::string>{answer}; });
        UseTcp(peer);
        EXPECT_EQ(POS_Test(), c.code);
        EXPECT_EQ(Text(POS_ErrorText(c.code)), c.text);
        EXPECT_EQ(peer.WaitFrames(2).size(), 2u);   // the ENQ and its one resend
    }
}

TEST_F(PosApi, BreakEndsTheExchangeWithError16) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_SetJob(10, 0);
    POS_SetData("1");
    ASSERT_EQ(POS_Send(), 0);
    POS_Break();
    EXPECT_EQ(POS_ErrorCode(), 16);
    EXPECT_TRUE(POS_IsFinish());
    // The break tells the terminal with a packet of type 21, and no EOT follows it.
    EXPECT_EQ(peer.Frames().back().type, 21);
    // Clearing forgets the error; the next exchange starts on a new link.
    POS_Clear();
    EXPECT_EQ(POS_ErrorCode(), 0);
    POS_SetData("2");
    ASSERT_EQ(POS_Send(), 0);
    EXPECT_EQ(peer.Connections(), 2);
}

TEST_F(PosApi, WithoutALinkKindNothingIsOpened) {
    POS_ConfigSet("COM_YN", "0");
    // Switching off the kind that is on selects no other one, so the choice reads back as empty.
    EXPECT_EQ(Text(POS_ConfigGet("COM_LPT_TCP")), "");
    POS_SetJob(10, 0);
    POS_SetData("1");
    EXPECT_EQ(POS_Send(), 9);
    EXPECT_EQ(POS_Test(), 9);
    EXPECT_EQ(POS_ModemCall(), 9);
    EXPECT_EQ(POS_ModemHangUp(), 9);
    EXPECT_EQ(Text(POS_ErrorText(9)), "Can't open communication device");
    EXPECT_NE(DayLog().find("  9;"), std::string::npos);
}

// The code a modem call answers with is the last error, with its text and its log line.
TEST_F(PosApi, ModemCallFailuresAreTheLastError) {
    POS_ConfigSet("COM_PORT", (dir_.path() / "no-such-port").c_str());
    EXPECT_EQ(POS_ModemCall(), 51);
    EXPECT_EQ(POS_ErrorCode(), 51);
    // Only the start is compared, because the text may carry a detail after it.
    EXPECT_EQ(Text(POS_ErrorText(POS_ErrorCode())).rfind("Can't open serial port", 0), 0u);
    // Clearing first makes sure that the 51 checked below comes from the hang-up and is not left
    // over from the call.
    POS_Clear();
    EXPECT_EQ(POS_ModemHangUp(), 51);
    EXPECT_EQ(POS_ErrorCode(), 51);
    EXPECT_NE(DayLog().find(" 51;"), std::string::npos);
}

TEST_F(PosApi, PasswordIsMaskedInEveryTrace) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_ConfigSet("LOG_TO_FILE_PACKET", "1");
    POS_ConfigSet("LOG_TO_FILE_BYTE", "1");
    POS_ConfigSet("PASSWORD", "secret");
    EXPECT_EQ(POS_Test(), 0);
    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].payload, Val("secret"));   // the terminal still gets it
    const std::string log = DayLog(), sent = File("SendPOS.dat");
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_NE(log.find("******"), std::string::npos) << log;
    EXPECT_NE(log.find("<-ENQ_"), std::string::npos) << log;
    // An empty file would pass the search for the password too, so the trace must first be shown
    // to hold something.
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent.find("secret"), std::string::npos);
}

TEST_F(PosApi, LogsAreDeletedOnlyWhenAllowed) {
    POS_ErrorWrite(40);
    EXPECT_EQ(POS_ErrorCode(), 40);
    const std::string log = DayLog();
    // The job is 0 because the clean start of each test ends with POS_Clear, and the terminal, 1,
    // stands first as the sender.
    EXPECT_NE(log.find(" 40;0;1;999;"), std::string::npos) << log;
    EXPECT_NE(log.find(";\"\";\"Unknown communication error\"\r\n"), std::string::npos) << log;

    POS_ConfigSet("DELETE_LOG_FILE", "0");
    // A deletion that is not allowed still returns 0; the host cannot tell from the result that
    // the log was kept.
    EXPECT_EQ(POS_DeleteLog(), 0);
    EXPECT_FALSE(DayLog().empty());
    POS_ConfigSet("DELETE_LOG_FILE", "1");
    EXPECT_EQ(POS_DeleteLog(), 0);
    EXPECT_TRUE(DayLog().empty());

    // A file that cannot be deleted stops the deletion and is reported; the rest stay.
    std::filesystem::create_directory(dir_.path() / "RecPOS.dat");
    // A plain delete would remove an empty folder, so the folder needs something in it to make the
    // deletion fail.
    std::filesystem::create_directory(dir_.path() / "RecPOS.dat" / "x");
    { std::ofstream(dir_.path() / "SendPOS.dat") << "kept"; }
    EXPECT_EQ(POS_DeleteLog(), 1);
    EXPECT_EQ(File("SendPOS.dat"), "kept");

    // With LOG_TO_FILE off only the elapsed-time marker is written.
    POS_ConfigSet("LOG_TO_FILE", "0");
    usleep(5000);
    POS_ErrorWrite(6);
    const std::string quiet = DayLog();
    EXPECT_NE(quiet.find("** Error ** ("), std::string::npos);
    EXPECT_EQ(quiet.find("  6;"), std::string::npos);
}

TEST_F(PosApi, IgnoredTerminalErrorIsAnUnexpectedAnswer) {
    Peer peer;
    peer.ListenTcp([](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 25) return {Err(63, "A", "B")};
        if (f.type == 4) return {Eot()};
        return {Ack(0)};
    });
    UseTcp(peer);
    POS_ConfigSet("IGNORE_POS_ERROR", "1");
    POS_SetJob(10, 0);
    POS_HeadAdd("PLU_ID");
    POS_SetData("1");
    // With the terminal's errors ignored, the ERR packet is just an answer that does not fit, and
    // the result is 19 in place of the terminal's own 63.
    EXPECT_EQ(POS_Send(), 19);
    // The terminal's error is still logged with its texts.
    EXPECT_NE(DayLog().find(" 63;10;999;1;"), std::string::npos);
}

// A received frame that cannot be written to the trace files the host asked for fails the
// receive with 10; the same settings with writable files receive the record.
TEST_F(PosApi, TraceFileThatCannotBeWrittenFailsTheReceiveWith10) {
    PosString path{};
    POS_GetLogPath(&path);
    // The text is copied out before PosStringFree gives it back. The name is needed up front,
    // since one case blocks this very file.
    const std::string dayLog(path.text, path.length);
    PosStringFree(&path);
    struct Case {
        const char* what;
        const char* setting;
        std::string blocked;   // made a folder, so it cannot be written as a file
        int code;
        bool logged;   // the day's log could be written and has the failure
    };
    // The last case expects no log entry because the day's log is itself the blocked file.
    const Case cases[] = {
        {"writable", "LOG_TO_FILE_BYTE", "", 0, false},
        {"raw bytes", "LOG_TO_FILE_BYTE", "RecPOS.dat", 10, true},
        {"packet trace", "LOG_TO_FILE_PACKET", dayLog, 10, false},
    };
    for (const Case& c : cases) {
        Peer peer;
        peer.ListenTcp([](const Frame& f, int) -> std::vector<std::string> {
            if (f.type == 4) return {Eot()};
            if (f.type == 6) return {Var({"1", "Chlieb"})};
            return {Ack(0)};
        });
        UseTcp(peer);
        // Both traces are switched off first, so that the only one active is the one this case
        // names.
        POS_ConfigSet("LOG_TO_FILE_BYTE", "0");
        POS_ConfigSet("LOG_TO_FILE_PACKET", "0");
        POS_ConfigSet(c.setting, "1");
        std::error_code ignored;
        if (!c.blocked.empty()) {
            // An earlier case may have left a real file under this name, and a folder cannot be
            // created while it is there.
            std::filesystem::remove(dir_ / c.blocked, ignored);
            std::filesystem::create_directory(dir_ / c.blocked);
        }
        POS_SetJob(21, 0);
        POS_HeadRemoveAll();
        POS_HeadAdd("PLU_ID");
        EXPECT_EQ(POS_Receive(), c.code) << c.what;
        EXPECT_EQ(POS_ErrorCode(), c.code) << c.what;
        if (c.logged) EXPECT_NE(DayLog().find("Impossible communication"), std::string::npos) << DayLog();
        POS_Close();
        // The folder goes away again so that a later case can write a file under the same name.
        if (!c.blocked.empty()) std::filesystem::remove(dir_ / c.blocked, ignored);
    }
}
