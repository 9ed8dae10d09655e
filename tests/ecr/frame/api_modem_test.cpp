// The PC-side modem dialer through ECR_ModemDialUp / ECR_ModemHangUp / ECR_ModemStatus,
// against the emulated modem on a pseudo-terminal: in this process (a thread serving the
// master side) and as the program emu-modem.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "api_support.h"
#include "devices/modem/modem_emulator.h"

namespace {

using namespace apitest;

// Dials and hangs up through the exports while an emulated modem answers on a pseudo-terminal,
// then compares what the library reports with what the modem received. UseModem starts the
// emulator, points COM1_DEVICE at its slave path and sets port, speed, modem switch and number, so
// it has to run before a dial. The emulator's command list shows what really went over the line,
// and that is how the tests tell a refused text from one that was sent and failed. The last test
// runs the emulator as a separate program and reads its state files instead.
bool Has(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class EcrModem : public ApiTest {
protected:
    void UseModem(devices::ModemOptions options) {
        // A second call in the same test replaces the server, and COM1_DEVICE then follows to the
        // new slave path.
        server_ = std::make_unique<devices::ModemPtyServer>(std::move(options));
        ASSERT_TRUE(server_->Start());
        ::setenv("COM1_DEVICE", server_->SlavePath().c_str(), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_PORT", "COM1"), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
        ASSERT_EQ(ECR_ConfigSet("MODEM_YN", "1"), 1);
        ASSERT_EQ(ECR_ConfigSet("PHONE_NUMBER", "5551234"), 1);
    }
    // A line a test left connected is hung up while its modem still answers, so the next test
    // of the process starts disconnected.
    void TearDown() override { ECR_ModemHangUp(); }
    // gtest runs TearDown before it destroys the fixture's members, so the hang-up still finds
    // this server alive unless the test reset it earlier.
    std::unique_ptr<devices::ModemPtyServer> server_;
};

TEST_F(EcrModem, DialsAndHangsUpTheEmulatedModem) {
    UseModem({});
    ASSERT_EQ(ECR_ConfigSet("LOG_TO_FILE_PACKET", "1"), 1);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 0) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemStatus(), 1);
    EXPECT_TRUE(server_->Connected());
    const auto dialled = server_->Commands();
    // An assertion rather than an expectation, since the two indexed reads below would run past
    // the end of a shorter list.
    ASSERT_GE(dialled.size(), 2u);
    EXPECT_EQ(dialled[0], "ATX0V0F1E0&A0");
    EXPECT_EQ(dialled[1], "ATDT5551234");
    // A second dial while connected does nothing.
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 0);
    EXPECT_EQ(server_->Commands().size(), dialled.size());

    EXPECT_EQ(ECR_ModemHangUp(), 0) << ErrorText();
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_FALSE(server_->Connected());
    EXPECT_TRUE(Has(server_->Commands(), "ATH0"));

    // The dialogue as the modem log shows it: commands and the printable part of replies
    // (numeric results after the init text's V0).
    const std::string log = File("Modem.dat");
    // The replies are Hayes result codes in numeric form: 0 is OK after the init text and 1 is
    // CONNECT after the dial.
    EXPECT_NE(log.find("ATX0V0F1E0&A0\r\n0\r\nATDT5551234\r\n1\r\nATH1\r\n"), std::string::npos) << log;
    // The escape +++ brings the modem back from data to command mode; ATH0 sent before it would
    // pass as data.
    EXPECT_NE(log.find("+++\r\n0\r\nATH0\r\n0\r\n"), std::string::npos) << log;
}

TEST_F(EcrModem, FailedDialsReportAModemErrorAndStayDisconnected) {
    struct Case {
        const char* name;
        devices::ModemOptions options;
        const char* number;
    };
    devices::ModemOptions busy;
    // The number 5557 carries the digit 7 and fails as busy, while 5551234 has no 7 in it.
    busy.busyDigit = '7';
    devices::ModemOptions noCarrier;
    noCarrier.dialAnswer = devices::DialAnswer::NoCarrier;
    devices::ModemOptions silent;
    silent.silent = true;
    const Case cases[] = {
        {"busy", busy, "5557"},
        {"no carrier", noCarrier, "5551234"},
        {"silent", silent, "5551234"},
    };
    for (const Case& c : cases) {
        UseModem(c.options);
        // Kept low because the silent modem sends no reply that could end the dial early.
        ASSERT_EQ(ECR_ConfigSet("MODEM_WAIT", "1"), 1);
        EXPECT_EQ(ECR_ModemDialUp(c.number), 1) << c.name;
        EXPECT_EQ(ECR_ErrorCode(), 9) << c.name;
        EXPECT_EQ(ECR_ModemStatus(), 0) << c.name;
        EXPECT_FALSE(Exists("Modem.dat")) << "the modem log is off by default";
        // Ends this case's emulator before the next pass starts its own. After the last pass
        // server_ stays null, and TearDown then hangs up a library that is already disconnected.
        server_.reset();
    }
}

TEST_F(EcrModem, VerbalRepliesAndAnEmptyInitText) {
    UseModem({});
    // Without the init text nothing sends V0, so the modem answers in words and the dial has to
    // understand those as well as numbers.
    ASSERT_EQ(ECR_ConfigSet("MODEM_INIT", ""), 1);
    EXPECT_EQ(ECR_ModemDialUp("0044 555,1"), 0) << ErrorText();
    const auto commands = server_->Commands();
    ASSERT_EQ(commands.size(), 1u) << "no init command is sent";
    EXPECT_EQ(commands[0], "ATDT0044 555,1");
    EXPECT_EQ(ECR_ModemStatus(), 1);
}

TEST_F(EcrModem, TextsThatWouldCarryFurtherCommandsAreRefused) {
    UseModem({});
    // The carriage return would end the dial command and let ATS0=1&W run as a command of its own.
    // The refusal leaves the number UseModem stored.
    EXPECT_EQ(ECR_ConfigSet("PHONE_NUMBER", "555\rATS0=1&W"), 0);
    EXPECT_EQ(ECR_ErrorCode(), 34001);
    EXPECT_EQ(Config("PHONE_NUMBER"), "5551234");
    EXPECT_EQ(ECR_ConfigSet("MODEM_INIT", "ATZ;S0=1"), 0);
    // A number passed straight to the dial does not go through ECR_ConfigSet, so it needs this
    // check of its own.
    EXPECT_EQ(ECR_ModemDialUp("123\r\nATS0=1"), 1);
    EXPECT_NE(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    // An empty list means that not even the init text was sent: the number is refused before any
    // traffic.
    EXPECT_TRUE(server_->Commands().empty()) << "nothing reached the modem";
}

TEST_F(EcrModem, ModemSwitchedOffOrMissingPort) {
    if (!testsupport::InProcessAsLoaded()) return;   // no port chosen yet
    EXPECT_EQ(ECR_ModemDialUp("5551234"), 1);
    // With no port chosen the dial fails by its result alone, and the error code stays 0. The
    // missing device below gives error 4 instead.
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemHangUp(), 1);
    EXPECT_EQ(ECR_ModemStatus(), 0);

    ::setenv("COM2_DEVICE", (dir_ / "no-such-port").c_str(), 1);
    // A bare number works like the COM1 form used above: 2 leads to COM2_DEVICE.
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "2"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    ASSERT_EQ(ECR_ConfigSet("MODEM_YN", "1"), 1);
    EXPECT_EQ(ECR_ModemDialUp("5551234"), 1);
    EXPECT_EQ(ECR_ErrorCode(), 4);
    EXPECT_EQ(ECR_ModemHangUp(), 1);
    EXPECT_EQ(ECR_ErrorCode(), 4);
    EXPECT_EQ(ECR_ModemStatus(), 0);
}

// The emulator as a program: the first line of its output is the port to open.
TEST_F(EcrModem, DialsTheEmulatorProgram) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string program = std::string(MORVANE_BIN_DIR) + "/emu-modem";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        const std::string state = dir_.path().string();
        ::execl(program.c_str(), "emu-modem", "--pty", "--busy-digit", "9", "--state", state.c_str(),
                "--baud", "9600", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has just closed its write end. If the program cannot start, the child's exit
    // closes the last one, read returns 0, and the empty path fails the test instead of leaving
    // the loop blocked.
    std::string path;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path.push_back(c);
    ASSERT_FALSE(path.empty());
    ::setenv("COM3_DEVICE", path.c_str(), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "3"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "38400"), 1);
    ASSERT_EQ(ECR_ConfigSet("MODEM_YN", "1"), 1);
    ASSERT_EQ(ECR_ConfigSet("MODEM_WAIT", "2"), 1);
    EXPECT_EQ(ECR_ModemDialUp("5559"), 1);
    EXPECT_EQ(ECR_ErrorCode(), 9);
    EXPECT_EQ(ECR_ModemDialUp("5551"), 0) << ErrorText();
    EXPECT_EQ(ECR_ModemStatus(), 1);
    EXPECT_EQ(File("state.txt"), "connected=1\nlast_number=5551\n");
    EXPECT_EQ(ECR_ModemHangUp(), 0) << ErrorText();
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_EQ(File("state.txt"), "connected=0\nlast_number=5551\n");
    // The busy dial to 5559 does not spare the next one its init text, so that appears twice. The
    // escape before ATH0 is not listed as a command.
    EXPECT_EQ(File("commands.txt"),
              "ATX0V0F1E0&A0\nATDT5559\nATX0V0F1E0&A0\nATDT5551\nATH0\n");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    // The program has to catch SIGTERM and exit with 0; death by the signal itself would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
