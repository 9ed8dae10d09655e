// Whole jobs through the exports against the emulated terminal over loopback TCP: a table
// written and read back, a logo and a memory image carried both ways.
#include "api_fixture.h"
#include "support/loopback_server.h"
#include "devices/pos_terminal/pos_terminal.h"

using namespace apitest;

namespace {

// Serves one emulated terminal on a loopback port, one connection after another.
class EmulatorOnTcp {
public:
    EmulatorOnTcp() = default;
    // A connection being served ends first, then the server.
    ~EmulatorOnTcp() { terminal.Stop(); }
    int Port() const { return server_.Port(); }
    posemu::PosTerminal terminal;

private:
    testsupport::LoopbackServer server_{[this](int fd) {
        pos::FdLink link(fd);
        terminal.Serve(link);
    }};
};

void UseEmulator(const EmulatorOnTcp& emu) {
    POS_ConfigSet("COM_LPT_TCP", "2");
    POS_ConfigSet("TCP_IP_PORT", std::to_string(emu.Port()).c_str());
    POS_ConfigSet("TIMEOUT", "1000");
    POS_ConfigSet("RETRY", "2");
}

}  // namespace

TEST_F(PosApi, TableWrittenAndReadBackThroughTheEmulator) {
    EmulatorOnTcp emu;
    UseEmulator(emu);
    const std::vector<std::vector<std::string>> records = {{"1", "Chlieb"}, {"2", "Ro\x9Eok"}, {"3", "a;b"}};
    POS_Clear();
    POS_SetJob(10, 0);
    POS_HeadAdd("PLU_ID");
    POS_HeadAdd("NAME");
    for (const auto& r : records) {
        POS_DataRemoveAll();
        for (const auto& v : r) POS_SetData(v.c_str());
        ASSERT_EQ(POS_Send(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
    }
    POS_Close();
    ASSERT_EQ(emu.terminal.GetTable(10).rows.size(), 3u);

    POS_Clear();
    POS_SetJob(10, 0);
    POS_HeadRemoveAll();
    POS_HeadAdd("PLU_ID");
    POS_HeadAdd("NAME");
    std::vector<std::vector<std::string>> back;
    // The host's loop: receive, read the values, until the terminal has no more.
    for (int guard = 0; guard < 10; ++guard) {
        ASSERT_EQ(POS_Receive(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
        if (POS_IsFinish()) break;
        std::vector<std::string> row;
        char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
        while (POS_GetDataA(value, name) != 0) row.push_back(value);
        back.push_back(row);
    }
    POS_Close();
    EXPECT_EQ(back, records);
}

TEST_F(PosApi, LogoAndMemoryImageThroughTheEmulator) {
    EmulatorOnTcp emu;
    UseEmulator(emu);
    std::vector<std::string> rows;
    for (int r = 0; r < 20; ++r) rows.push_back(r % 2 ? "FF00AA55" : "0123ABCD");
    emu.terminal.SetLogoRows(rows);
    POS_SetJob(43, 0);
    POS_SetData("logo.bmp");
    ASSERT_EQ(POS_Receive(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
    emu.terminal.SetLogoRows({});
    POS_DataRemoveAll();
    POS_SetData("logo.bmp");
    ASSERT_EQ(POS_Send(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
    POS_Close();
    EXPECT_EQ(emu.terminal.LogoRows(), rows);

    std::string image;
    for (int i = 0; i < 1000; ++i) image.push_back(static_cast<char>(i * 7));
    emu.terminal.SetMemoryImage(image);
    POS_SetJob(71, 0);
    POS_DataRemoveAll();
    POS_SetData("memory.bin");
    ASSERT_EQ(POS_Receive(), 0) << Text(POS_ErrorText(POS_ErrorCode()));
    EXPECT_EQ(File("memory.bin"), image);
}
