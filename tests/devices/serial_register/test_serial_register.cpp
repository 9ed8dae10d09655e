// The emulated register through our link library over a pseudo-terminal, in-process and as
// the program the other tests start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstring>
#include <thread>

#include "devices/serial_register/serial_register.h"
#include "links/varlek/varlek.h"
#include "platform/clock.h"
#include "platform/pty.h"
#include "support/temp_dir.h"

namespace {

// Drives an emulated register end to end: the tests call the link library, which talks over a
// pseudo-terminal to an endpoint served on a second thread or to the emulator program in a child
// process. A write or read call starts a job, and RunToEnd polls it to its end; small helpers
// build the byte lines that go out and pick numbers out of what comes back. The port is found
// through a COMn_DEVICE environment variable, which must be set before the port is opened, so
// Running is built before Connect.
constexpr size_t kNameLength = 18;
// 18 + 14 = 32 bytes a line, with the line type in the last byte, at offset 31.
constexpr size_t kLineSize = kNameLength + 14;

// The register these tests were written against: model 74 (group 1), unless a test names
// another (the emulator's own default is another model).
constexpr uint16_t kTestModel = 74;

// A model of 0 counts as not named, so a test that sets other options, such as the group, still
// gets model 74.
emu::SerialRegisterOptions WithTestModel(emu::SerialRegisterOptions options) {
    if (options.model == 0) options.model = kTestModel;
    return options;
}

// Member order matters: device and pty_ are declared before endpoint_, whose initializer opens the
// one and refers to the other, and stop_ is initialized before the thread that reads it starts.
class Running {
public:
    explicit Running(emu::SerialRegisterOptions options)
        : device(WithTestModel(std::move(options))), endpoint_(Open(), device) {
        // Connect opens port 4, so the slave path has to be in COM4_DEVICE by the time the
        // constructor returns.
        setenv("COM4_DEVICE", pty_.SlavePath().c_str(), 1);
        server_ = std::thread([this] { while (!stop_) endpoint_.ServeOnce(10); });
    }
    // The thread uses endpoint_, device and stop_, so it is joined here, before the members are
    // destroyed. It notices stop_ between two ServeOnce calls.
    ~Running() { stop_ = true; server_.join(); }

    emu::SerialRegister device;

private:
    int Open() { EXPECT_TRUE(pty_.Open()); return pty_.MasterFd(); }
    platform::PseudoTerminal pty_;
    varlek::DeviceEndpoint endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// Polls while the job reports 1, which means still running, and returns its final status. A job
// that has not ended after 10000 ms gives -1, so a silent register fails a test instead of hanging
// it.
int32_t RunToEnd() {
    const platform::Millis start = platform::TickMs();
    int32_t status = 0;
    while ((status = VarlekPoll(nullptr)) == 1)
        if (platform::TickMs() - start > 10000) return -1;
    return status;
}

std::vector<uint8_t> Line(int type) {
    std::vector<uint8_t> line(kLineSize, 0);
    line[kLineSize - 1] = static_cast<uint8_t>(type);
    return line;
}

// Writes the low byte first whatever the host's byte order; going through uint32_t keeps the
// shifts of a negative value well defined.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// The document text starts at byte 5, right after the amount in bytes 1 to 4. It is copied without
// its terminator or a length check, so it must end before the type byte at 31, which leaves room
// for 26 characters.
std::vector<uint8_t> Payment(int32_t cents, const char* document) {
    auto line = Line(14);
    line[0] = 0;  // amount to pay
    PutI32(line, 1, cents);
    std::memcpy(line.data() + 5, document, std::strlen(document));
    return line;
}

// The price is in cents and the quantity in thousandths: 120 and 2000 are two pieces at 1.20,
// together 240 cents. The name has to fit in the first 18 bytes.
std::vector<uint8_t> Sale(const char* name, int32_t price, int32_t quantity) {
    auto line = Line(1);
    std::memcpy(line.data(), name, std::strlen(name));
    line[kNameLength + 2] = 1;
    PutI32(line, kNameLength + 3, price);
    PutI32(line, kNameLength + 7, quantity);
    return line;
}

// Writes lines as one online job; returns the final status and the marks.
int32_t SendLines(const std::vector<std::vector<uint8_t>>& lines, std::string* marks = nullptr, int code = 81) {
    std::vector<uint8_t> data;
    for (const auto& l : lines) data.insert(data.end(), l.begin(), l.end());
    char status[256];
    // This only starts the job, so 0 here says nothing about the lines themselves. data and status
    // stay in scope until RunToEnd has finished with the job, and the marks are copied after that.
    EXPECT_EQ(VarlekWriteRecords(code, 0, static_cast<int32_t>(lines.size()), data.data(),
                                 static_cast<int32_t>(data.size()), status, sizeof status), 0);
    int32_t result = RunToEnd();
    if (marks) *marks = status;
    return result;
}

// A failed ASSERT leaves this helper but not the test that called it, so later failures in that
// test may stem from here. The number and model have to match those of the register being served.
void Connect(int number = 7, uint16_t model = 74) {
    ASSERT_EQ(VarlekOpenPort(4, 9600), 0);
    ASSERT_EQ(InitEcrEx(number, model, 2), 0);
}

// Copied with memcpy because the doubles sit at unaligned offsets such as 33 and 43, where a cast
// pointer could not be read portably.
double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

}  // namespace

TEST(SerialRegister, OnlineSaleIsPrintedIntoTheJournalAndReadBack) {
    emu::SerialRegisterOptions options;
    options.number = 7;
    Running reg(options);
    Connect();
    std::string marks;
    // No closing line is sent, so the receipt stays open for the read that follows. Both lines are
    // taken, one '@' for each.
    EXPECT_EQ(SendLines({Sale("MILK", 120, 2000), Payment(12040, "FA-2026001")}, &marks), 0);
    EXPECT_EQ(marks, "@@");
    EXPECT_TRUE(reg.device.ReceiptOpen());

    std::vector<uint8_t> info(kNameLength + 41);
    // Reads use the table's code with 128 added, here and in the tests below.
    ASSERT_EQ(VarlekReadRecords(19 + 128, 0, 1, info.data(), static_cast<int32_t>(info.size())), 0);
    EXPECT_EQ(RunToEnd(), 0);
    EXPECT_EQ(info[0], 2);                                        // lines so far
    EXPECT_EQ(info[kNameLength + 14], 14);                        // type of the last line
    EXPECT_EQ(DoubleAt(info, kNameLength + 15), 12040.0);         // its amount
    // 120 cents times 2000 thousandths is 240, and 240 + 12040 gives 12280.
    EXPECT_EQ(DoubleAt(info, kNameLength + 25), 12280.0);         // the receipt so far

    // The line of type 3 closes the receipt. The journal is examined after it, when the total has
    // been printed.
    EXPECT_EQ(SendLines({Line(3)}, &marks, 18), 0);
    EXPECT_FALSE(reg.device.ReceiptOpen());
    std::string journal = reg.device.Journal();
    EXPECT_NE(journal.find("=== RECEIPT 1  REGISTER 7"), std::string::npos) << journal;
    EXPECT_NE(journal.find("FA-2026001"), std::string::npos) << journal;
    EXPECT_NE(journal.find("120.40"), std::string::npos) << journal;
    EXPECT_NE(journal.find("TOTAL"), std::string::npos);
    EXPECT_NE(journal.find("122.80"), std::string::npos) << journal;
}

TEST(SerialRegister, ReceiptRulesShowInMarksAndDeviceStatus) {
    Running reg({});
    Connect(1);
    std::string marks;
    // Clearing with no receipt open is taken; the register only reports status 16.
    EXPECT_EQ(SendLines({Line(9)}, &marks, 18), 0);
    EXPECT_EQ(VarlekGetDeviceStatus(), 16);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), 0);
    // A quantity of zero stops the job at that line.
    EXPECT_EQ(SendLines({Sale("A", 100, 1000), Sale("B", 100, 0), Sale("C", 100, 1000)}, &marks), 5);
    // The first sale is taken and the second refused; the third gets no mark because the job ended
    // before it. The receipt opened by the first sale stays open, which the refused writes below
    // depend on.
    EXPECT_EQ(marks, "@?");
    EXPECT_EQ(VarlekGetDeviceStatus(), 7);
    // A write while the receipt is open is refused as busy and stores nothing (a record the
    // register keeps as it comes, and a department table alike).
    std::vector<uint8_t> record(20, 0x31);
    std::vector<uint8_t> departments(8 * 20, 0x32);
    char status[8];
    // Starting the write succeeds even though the register will refuse it; the refusal appears as
    // the job's final status, 9.
    ASSERT_EQ(VarlekWriteRecords(65, 0, 1, record.data(), 20, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), 9);
    EXPECT_TRUE(reg.device.Record(65, 0).empty());
    ASSERT_EQ(VarlekWriteRecords(4, 0, 1, departments.data(), 160, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), 9);
    // The register holds the eight departments as rows of 52 bytes, not the 20 sent, so an
    // untouched table is 416 zero bytes.
    EXPECT_EQ(reg.device.Tables().Image(4), std::vector<uint8_t>(8 * 52, 0));
    // The blank line cancels the receipt; then the writes go in.
    EXPECT_EQ(SendLines({Line(9)}, &marks, 18), 0);
    ASSERT_EQ(VarlekWriteRecords(65, 0, 1, record.data(), 20, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), 0);
    EXPECT_EQ(reg.device.Record(65, 0), record);
    ASSERT_EQ(VarlekWriteRecords(4, 0, 1, departments.data(), 160, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), 0);
    // Only the first byte is compared, since the stored rows are longer than the ones sent.
    EXPECT_EQ(reg.device.Tables().Image(4)[0], 0x32);
}

TEST(SerialRegister, StateFolderKeepsRecordsJournalAndCounters) {
    testsupport::TempDir dir;
    emu::SerialRegisterOptions options;
    options.state = dir.path();
    options.number = 3;
    {
        // The inner scope ends the serving thread and destroys the register before its files are
        // read and a second register loads them.
        Running reg(options);
        Connect(3);
        std::vector<uint8_t> records(3 * 10);
        for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i);
        char status[8];
        ASSERT_EQ(VarlekWriteRecords(65, 5, 3, records.data(), 30, status, sizeof status), 0);
        EXPECT_EQ(RunToEnd(), 0);
        EXPECT_EQ(SendLines({Payment(500, "X1"), Line(3)}), 0);
        VarlekCloseLine();
    }
    EXPECT_NE(testsupport::ReadFile(dir / "journal.txt").find("X1"), std::string::npos);
    // One receipt was closed, so the counter stands at 1.
    EXPECT_EQ(testsupport::ReadFile(dir / "counters.txt"), "receipt=1\n");
    emu::SerialRegisterOptions again;
    again.state = dir.path();
    emu::SerialRegister reloaded(again);
    // The three 10-byte records went to numbers 5, 6 and 7 and were filled with 0 to 29, so number
    // 6 holds 10 to 19.
    EXPECT_EQ(reloaded.Record(65, 6), (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_NE(reloaded.Journal().find("X1"), std::string::npos);
    // These options bypass WithTestModel and name neither number 3 nor model 74, yet the register
    // accepts both.
    EXPECT_EQ(reloaded.OnInit(3, 74, 2), 0);   // the number came back from the state
}

TEST(SerialRegister, ProgramServesAPseudoTerminal) {
    testsupport::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        // The program prints the path of its terminal on standard output, which is turned into the
        // pipe here so that the parent can read it.
        dup2(out[1], 1);
        close(out[0]);
        std::string state = dir.path().string();
        execl(MORVANE_BIN_DIR "/emu-serial-register", "emu-serial-register", "--pty", "--state", state.c_str(),
              "--number", "5", "--model", "80", nullptr);
        // Reached only if execl fails. _exit ends the copied process at once, so it neither goes
        // on running tests nor flushes buffers inherited from the parent.
        _exit(127);
    }
    // With the parent's write end closed, the read loop sees the end of the pipe if the child dies
    // early; otherwise it would wait forever.
    close(out[1]);
    std::string path;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') path.push_back(c);
    ASSERT_FALSE(path.empty());
    setenv("COM6_DEVICE", path.c_str(), 1);
    ASSERT_EQ(VarlekOpenPort(6, 38400), 0);
    EXPECT_EQ(InitEcrEx(5, 74, 2), 2);   // not its model
    ASSERT_EQ(InitEcrEx(5, 80, 2), 0);
    EXPECT_EQ(SendLines({Payment(12345, "FA-77"), Line(3)}), 0);
    VarlekCloseLine();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // The program has to handle SIGTERM and leave with 0; death by the signal itself would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string journal = testsupport::ReadFile(dir / "journal.txt");
    EXPECT_NE(journal.find("FA-77"), std::string::npos) << journal;
    EXPECT_NE(journal.find("123.45"), std::string::npos) << journal;
    // Kept open until the child has ended, because writing to a pipe without a reader would raise
    // SIGPIPE in it.
    close(out[0]);
}

namespace {

// Returns just the bytes that arrived: the buffer starts at full capacity and is cut to
// ReceivedBytes. A negative count becomes 0, as it would otherwise turn into a huge size.
std::vector<uint8_t> Read(int code, uint32_t first, uint32_t count, int32_t capacity = 4096) {
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity));
    EXPECT_EQ(VarlekReadRecords(code, static_cast<int32_t>(first), static_cast<int32_t>(count), buffer.data(), capacity),
              0);
    EXPECT_EQ(RunToEnd(), 0);
    buffer.resize(static_cast<size_t>(std::max(0, VarlekQueryValue("ReceivedBytes", 0, 0))));
    return buffer;
}

// Expects the register to accept the record, so tests of refused writes call VarlekWriteRecords
// themselves.
void Write(int code, std::vector<uint8_t> record) {
    char status[8];
    ASSERT_EQ(VarlekWriteRecords(code, 0, 1, record.data(), static_cast<int32_t>(record.size()), status, sizeof status),
              0);
    EXPECT_EQ(RunToEnd(), 0);
}

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// 2 January 2026 at the given hour, in local time: tm_year counts from 1900 and the month left at
// 0 is January. With tm_isdst at -1, mktime works out daylight saving itself.
std::time_t Clock(int hour) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 2;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

// What the register keeps of its receipts: the journal in lines of its width, the receipt
// memory, the hourly totals; the clearing commands empty each, and the state folder keeps them.
TEST(SerialRegister, JournalReceiptsAndHoursAreKeptAndCleared) {
    testsupport::TempDir dir;
    // Atomic because the test changes it while the register is being served on another thread. It
    // is declared before the registers whose clock refers to it, so it outlives them.
    std::atomic<int> hour{9};
    emu::SerialRegisterOptions options;
    options.state = dir.path();
    options.group = 14;
    options.model = 69;   // journal lines of 18 bytes
    options.receipt.clock = [&hour] { return Clock(hour); };
    {
        Running reg(options);
        Connect(1, 69);
        EXPECT_EQ(SendLines({Payment(500, "X1"), Line(3)}), 0);
        hour = 15;
        EXPECT_EQ(SendLines({Payment(250, "X2"), Line(3)}), 0);

        const std::vector<uint8_t> length = Read(36 + 128, 0, 1);
        ASSERT_EQ(length.size(), 8u);
        // The answer is two 32-bit numbers: the one at 0 is used below as the count for code 32,
        // the one at 4 is the number of journal lines.
        const int32_t journalLines = I32At(length, 4);
        EXPECT_EQ(journalLines, 10) << "five lines a receipt";
        const std::vector<uint8_t> journal = Read(34 + 128, 0, static_cast<uint32_t>(journalLines));
        ASSERT_EQ(journal.size(), 18u * journalLines);
        // "RECEIPT 1" has 9 characters, and zeros fill the line to its 18 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(journal.data()), 18),
                  std::string("RECEIPT 1") + std::string(9, '\0'));
        EXPECT_EQ(Read(32 + 128, 0, static_cast<uint32_t>(I32At(length, 0))).size(), static_cast<size_t>(I32At(length, 0)));

        const std::vector<uint8_t> day = Read(51 + 128, 0, 24);
        // An hour's row is 12 bytes: a 32-bit count, then the amount as a double at offset 4.
        ASSERT_EQ(day.size(), 24u * 12u);
        EXPECT_EQ(I32At(day, 9 * 12), 1) << "a receipt at 9:00 counts in hour 10";
        EXPECT_EQ(DoubleAt(day, 9 * 12 + 4), 500.0);
        EXPECT_EQ(I32At(day, 15 * 12), 1);

        Write(13, {0});      // the day is closed
        // Closing the day empties the totals read with code 51 but leaves those of code 52.
        EXPECT_EQ(I32At(Read(51 + 128, 0, 24), 9 * 12), 0);
        EXPECT_EQ(I32At(Read(52 + 128, 0, 24), 9 * 12), 1) << "the period keeps counting";
        Write(33, std::vector<uint8_t>(8, 0));
        EXPECT_TRUE(reg.device.Receipts().empty());
        EXPECT_EQ(reg.device.JournalLines().size(), 10u) << "the journal has its own clearing";
        VarlekCloseLine();
    }
    emu::SerialRegisterOptions again = options;
    emu::SerialRegister reloaded(again);
    EXPECT_EQ(reloaded.JournalLines().size(), 10u);
    EXPECT_TRUE(reloaded.Receipts().empty());
    EXPECT_EQ(reloaded.Hourly().period[15].count, 1);
    EXPECT_EQ(reloaded.Hourly().period[15].value, 250);
}

TEST(SerialRegister, ModelParametersAndDefaultTextBlocks) {
    emu::SerialRegisterOptions options;
    options.pluCapacity = 0x1234;
    options.cashiers = 9;
    options.group = 10;
    Running reg(options);
    Connect(1);
    const std::vector<uint8_t> block = Read(127 + 128, 0, 1, 100);
    ASSERT_EQ(block.size(), 100u);
    // Two-byte numbers, low byte first. The halves of 0x1234 differ, so swapped bytes would be
    // noticed.
    EXPECT_EQ(block[36] | (block[37] << 8), 9);
    EXPECT_EQ(block[38] | (block[39] << 8), 0x1234);
    EXPECT_EQ(Read(56 + 128, 0, 1).size(), 1u + 24u * 9u) << "nine header lines from model group 9 on";
    EXPECT_EQ(Read(48 + 128, 0, 1).size(), 1u + 24u * 5u);
    VarlekCloseLine();
}

// A register answers the search only at its own rate; the link tries the rates the protocol
// variant's registers use.
TEST(SerialRegister, IdentityIsHeardOnlyAtTheRegistersRate) {
    // Ports 1 to 3 are pointed at a path that does not open, so the search can find the register
    // on port 4 alone, whatever the machine or earlier tests have set.
    for (int port = 1; port <= 3; ++port) setenv(("COM" + std::to_string(port) + "_DEVICE").c_str(), "/nonexistent", 1);
    emu::SerialRegisterOptions options;
    options.number = 7;
    options.model = 72;
    options.identBaud = 57600;
    Running reg(options);
    int32_t port = 0, baud = 0, model = 0;
    EXPECT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 1, 4), 1) << "57600 is no rate of a plain register";
    ASSERT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 27, 4), 0);
    EXPECT_EQ(port, 4);
    EXPECT_EQ(baud, 57600);
    EXPECT_EQ(model, 72);
    // The named list replaces the variant's own rates, so variant 1, which failed above, now finds
    // the register at 57600.
    VarlekSetOption("detect-rates=19200,57600");
    EXPECT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 1, 4), 0) << "the rates the host names";
    VarlekSetOption("detect-rates=9600,abc");   // a bad list: the variant's rates again
    EXPECT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 1, 4), 1);
}

// Behind a modem, the register hears frames only while a call is up; the call outlives a new
// opening of its port.
TEST(SerialRegister, BehindAModemFramesPassOnlyDuringACall) {
    emu::SerialRegisterOptions options;
    options.behindModem = true;
    Running reg(options);
    // Opened by hand because Connect would insist that the register answers, and without a call it
    // must not.
    ASSERT_EQ(VarlekOpenPort(4, 9600), 0);
    // Keeps the checks that expect silence short; the longer wait is set at the end so that it
    // does not stay this low.
    VarlekSetOption("timeout=150");
    EXPECT_EQ(InitEcrEx(1, 74, 1), 4) << "no call: no answer";
    ASSERT_EQ(VarlekDial("5551234"), 0);
    EXPECT_TRUE(reg.device.ModemConnected());
    EXPECT_EQ(InitEcrEx(1, 74, 1), 0);
    ASSERT_EQ(VarlekOpenPort(4, 9600), 0);
    EXPECT_EQ(InitEcrEx(1, 74, 1), 0) << "opening the dialled port again keeps the call";
    VarlekCloseLine();
    // The serving thread learns of the hang-up a little later, so this waits for it, for up to 200
    // times 10 ms.
    for (int i = 0; i < 200 && reg.device.ModemConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(reg.device.ModemConnected());
    ASSERT_EQ(VarlekOpenPort(4, 9600), 0);
    EXPECT_EQ(InitEcrEx(1, 74, 1), 4) << "hung up: nothing reaches the register";
    VarlekSetOption("timeout=2500");
    VarlekCloseLine();
}
