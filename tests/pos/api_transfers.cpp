// Signed journals, logos and memory images through the exports against a scripted terminal.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "api_fixture.h"
#include "support/scoped_env.h"
#include "platform/messages.h"
#include "pos/bmp/cbmp.h"

using namespace apitest;
namespace fs = std::filesystem;

namespace {

// A terminal that answers the opening ACK 4 of each exchange with `packet`, every later
// ACK with ACK 4, EOT with EOT and everything else with ACK 0.
Script Delivers(std::string packet) {
    // The script captures the packet by value because the returned function outlives this
    // function's parameter.
    return [packet](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 4) return {Eot()};
        // The whole field list is compared, so an ACK with another code, or with a further field
        // after the 4, gets ACK 4 and not a second copy of the packet.
        if (f.type == 6) return {Values(f.payload) == std::vector<std::string>{"4"} ? packet : Ack(4)};
        return {Ack(0)};
    };
}

}  // namespace

// Two different refusals: 151 while STORE_RAW is not set, 701 once it names a folder that does not
// exist. The connection count of zero proves that both are decided before the library dials the
// terminal, so no journal is asked for that could not be stored.
TEST_F(PosApi, FiscalJournalNeedsItsStorePathBeforeAnyExchange) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_SetJob(61, 0);
    EXPECT_EQ(POS_Receive(), 151);
    POS_ConfigSet("STORE_RAW", (dir_.path() / "missing" / "pos.jrn").c_str());
    EXPECT_EQ(POS_Receive(), 701);
    EXPECT_EQ(peer.Connections(), 0);
}

// The file name is built from the first value: for "1;15032024101500;12;7" the third field gives
// (12) and the day 15032024 is turned round to 20240315. The number in brackets goes up when the
// name is taken, which is why the same exchange runs twice.
TEST_F(PosApi, JournalPayloadsGoToOneFilePerIdentification) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"1;15032024101500;12;7", "A", "B"})));
    UseTcp(peer);
    POS_ConfigSet("FISCAL", "0");
    POS_ConfigSet("STORE_RAW", (dir_.path() / "pos.jrn").c_str());
    for (int exchange = 0; exchange < 2; ++exchange) {
        POS_Clear();
        POS_SetJob(61, 0);
        ASSERT_EQ(POS_Receive(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
        PosString value{}, name{};
        EXPECT_EQ(POS_GetData(&value, &name), 1);   // the values stay for the host too
        EXPECT_EQ(std::string(value.text), "1;15032024101500;12;7");
        PosStringFree(&value);
        PosStringFree(&name);
        POS_Close();
    }
    const std::string lines = "1;15032024101500;12;7\r\nA\r\nB\r\n";
    EXPECT_EQ(File("pos_(12)_20240315_[001].jrn"), lines);
    EXPECT_EQ(File("pos_(12)_20240315_[002].jrn"), lines);   // [001] existed
    // Frame 0 is the ENQ, so frame 1 is the JOB of the first exchange. Comparing hex text keeps
    // the control bytes readable when the check fails.
    EXPECT_EQ(Hex(peer.Frames()[1].payload), Hex(Val("2") + Val("61") + Val("1") + Val("0") + Val("0")));
}

// With a second value of "87654321;5" the file name carries its two fields in place of the date.
// The marker line is left out of the file, while the values on both sides of it, L1 and L2, are
// written.
TEST_F(PosApi, SignedJournalWithPartsCAndDAndTheEndMarker) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"9;15032024101500;12;7", "87654321;5", "L1", "\xA7\xA7\xA7", "L2"})));
    UseTcp(peer);
    POS_ConfigSet("STORE_RAW", (dir_.path() / "pos.jrn").c_str());
    POS_SetJob(62, 0);
    ASSERT_EQ(POS_Receive(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
    EXPECT_EQ(File("pos_(12)_87654321_5_[001].jrn"), "9;15032024101500;12;7\r\n87654321;5\r\nL1\r\nL2\r\n");
    char v[POS_VALUE_BUFFER], n[POS_VALUE_BUFFER];
    // Three reads use up the two header values and L1, so that the next read meets the marker.
    for (int i = 0; i < 3; ++i) POS_GetDataA(v, n);
    POS_GetDataA(v, n);
    EXPECT_EQ(std::string(v), "");   // the end marker reads as an empty value
}

// Here a value follows the end marker. The receive fails with 712, the journal file stops at the
// marker, which this time is written, and "late" survives only in the emergency file.
TEST_F(PosApi, UnexpectedJournalDataIsSavedInAnEmergencyFile) {
    const fs::path temp = dir_.path() / "tmp";
    fs::create_directory(temp);
    // TEMP points to a folder of the test's own, so whatever turns up there was put there by this
    // receive and can be counted.
    const testsupport::ScopedEnv tempFolder("TEMP", temp.c_str());
    const std::string packet = Var({"1;15032024101500;12;7", "A", "\xA7\xA7\xA7", "late"});
    Peer peer;
    peer.ListenTcp(Delivers(packet));
    UseTcp(peer);
    POS_ConfigSet("FISCAL", "0");
    POS_ConfigSet("STORE_RAW", (dir_.path() / "pos.jrn").c_str());
    POS_SetJob(61, 0);
    EXPECT_EQ(POS_Receive(), 712);
    EXPECT_EQ(File("pos_(12)_20240315_[001].jrn"), "1;15032024101500;12;7\r\nA\r\n\xA7\xA7\xA7\r\n");

    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(temp)) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    const std::string name = saved[0].filename().string();
    EXPECT_EQ(name.rfind("POS_Jrn_", 0), 0u) << name;
    EXPECT_NE(name.find("_[001].bin"), std::string::npos) << name;
    // The frame has 14 bytes before the payload and 3 after it, 17 in all: a frame of 100 bytes
    // would leave the 83 bytes from offset 14. The file must hold these wire bytes with their
    // field encoding, not the decoded values.
    EXPECT_EQ(testsupport::ReadFile(saved[0]), packet.substr(14, packet.size() - 17));   // the raw payload
    struct stat st {};
    ASSERT_EQ(::stat(saved[0].c_str(), &st), 0);
    // The mask drops the file type bits. What remains must let the owner alone read and write,
    // since the file holds journal data in a temporary folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Text(POS_ErrorText(712)),
              "Unexpected data in journal received. (Emergency journal save: \"" + saved[0].string() + "\".)");
}

// A received logo is written as a bitmap and the same file is then sent back. The row payloads of
// the send must match the ones delivered, which shows that row order, padding and palette cancel
// out between writing and reading.
TEST_F(PosApi, LogoRoundTrip) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"0", "A5C3", "1", "0F00"})));
    UseTcp(peer);
    Messages messages;
    POS_Set_HWND(messages.window);
    POS_SetJob(43, 0);
    POS_DataRemoveAll();
    POS_SetData("logo.bmp");
    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_TRUE(POS_IsFinish());
    // The size field 46 is 70 bytes: 62 of headers and palette plus two rows of 4. Row 1 (0F 00)
    // is stored before row 0 (A5 C3), and each is padded from two bytes to four.
    EXPECT_EQ(Hex(File("logo.bmp")),
              "42 4D 46 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 10 00 00 00 02 00 00 00 01 00 01 00 00 00 "
              "00 00 08 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 02 00 00 00 FF FF FF 00 00 00 00 00 0F 00 "
              "00 00 A5 C3 00 00");
    auto f = peer.Frames();
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(Values(f[1].payload), (std::vector<std::string>{"2", "43", "1", "1", "0"}));

    // The peer keeps the frames of both exchanges in one list, so the send is checked from this
    // offset on.
    const size_t before = f.size();
    POS_DataRemoveAll();
    POS_SetData("logo.bmp");
    ASSERT_EQ(POS_Send(), 0);
    f = peer.Frames();
    ASSERT_EQ(f.size(), before + 5);   // ENQ, JOB, row 0, row 1, EOT
    EXPECT_EQ(Values(f[before + 1].payload), (std::vector<std::string>{"2", "43", "0", "1", "5"}));
    EXPECT_EQ(f[before + 2].payload, Val("0") + Val("A5C3"));
    EXPECT_EQ(f[before + 3].payload, Val("1") + Val("0F00"));
    EXPECT_EQ(f[before + 4].type, 4);
    const auto seen = messages.Pumped();
    const std::vector<std::string> sendProgress = {"1034/1036/2", "1034/0/0", "1034/0/0"};
    ASSERT_GE(seen.size(), 3u);
    // The messages of the receive come first in the same list. The send is therefore compared with
    // the last three entries and the receive with the front one; the size check above keeps end()
    // - 3 inside the vector.
    EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()), sendProgress);
    EXPECT_EQ(seen.front(), "1034/1036/336");
}

TEST_F(PosApi, LogoRowsTravelAsRowZeroThenSixPerPacket) {
    std::vector<uint8_t> rows(13 * 2);
    // Each byte holds its own index, so a row's content tells its number: row 7 starts at byte 14
    // and must travel as 0E0F.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i);
    pos::CBMP bmp;
    ASSERT_TRUE(bmp.SaveBits((dir_.path() / "tall.bmp").string(), rows.data(), 16, 13));
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_SetJob(43, 0);
    POS_SetData("tall.bmp");
    ASSERT_EQ(POS_Send(), 0);
    const auto f = peer.Frames();
    ASSERT_EQ(f.size(), 6u);   // ENQ, JOB, three VAR, EOT
    const size_t perPacket[] = {1, 6, 6};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(f[2 + p].type, 25);
        // A row takes two fields, its number and its hex text, so packets of 1, 6 and 6 rows carry
        // 2, 12 and 12 values and cover all 13 rows.
        ASSERT_EQ(Values(f[2 + p].payload).size(), 2 * perPacket[p]) << p;
    }
    EXPECT_EQ(Values(f[3].payload)[0], "1");
    EXPECT_EQ(Values(f[4].payload)[0], "7");
    EXPECT_EQ(Values(f[4].payload)[1], "0E0F");
}

// Sending reads the file before it connects, hence no connection for a missing one. Receiving into
// a folder that does not exist ends in the same code 31.
TEST_F(PosApi, LogoFilesThatCannotBeReadOrWrittenFailWith31) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"0", "A5C3"})));
    UseTcp(peer);
    POS_SetJob(43, 0);
    POS_SetData("missing.bmp");
    EXPECT_EQ(POS_Send(), 31);
    EXPECT_EQ(peer.Connections(), 0);

    POS_DataRemoveAll();
    POS_SetData((dir_.path() / "no" / "such" / "folder.bmp").c_str());
    EXPECT_EQ(POS_Receive(), 31);
    EXPECT_EQ(Text(POS_ErrorText(31)), "Can't open bmp file with graphic logo");
}

// The values carry no row numbers, unlike a logo, and are simply joined. The lone digit "7" is no
// full hex pair and adds no byte, so the file ends after four.
TEST_F(PosApi, MemoryImageIsWrittenInArrivalOrder) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"0102", "A0FF", "7"})));
    UseTcp(peer);
    POS_SetJob(71, 0);
    POS_SetData("memory.bin");
    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_EQ(Hex(File("memory.bin")), "01 02 A0 FF");
    EXPECT_TRUE(POS_IsFinish());
}

TEST_F(PosApi, MemoryImageThatCannotBeKeptFailsBeforeTheExchange) {
    Peer peer;
    peer.ListenTcp(Delivers(Var({"0102"})));
    UseTcp(peer);
    POS_SetJob(71, 0);
    POS_SetData((dir_.path() / "no" / "memory.bin").c_str());
    EXPECT_EQ(POS_Receive(), 72);
    EXPECT_EQ(peer.Connections(), 0);
    EXPECT_EQ(Text(POS_ErrorText(72)), "Don't open BIN file (No such file or directory)");
    // An empty data list is refused with the same code as a path that cannot be opened.
    POS_DataRemoveAll();   // no name at all
    EXPECT_EQ(POS_Receive(), 72);
}
