// The link library through its C functions, against a register endpoint served on the other
// side of a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "links/varlek/device_endpoint.h"
#include "links/varlek/varlek.h"
#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace varlek;

namespace {

class TestRegister : public DeviceHandler {
public:
    int32_t OnInit(uint32_t ecrNumber, uint16_t model, uint8_t) override {
        std::lock_guard lock(mutex);
        return ecrNumber != number ? 1 : model != modelCode ? 2 : 0;
    }
    std::optional<uint16_t> OnIdent(uint32_t ecrNumber, uint8_t) override {
        if (ecrNumber != number) return std::nullopt;
        return modelCode;
    }
    OpenAnswer OnWriteOpen(uint8_t code, uint32_t, uint32_t, uint16_t) override {
        std::lock_guard lock(mutex);
        writeCode = code;
        pending.clear();
        return {};
    }
    uint16_t OnWriteRecords(uint32_t index, std::span<const uint8_t> records, uint16_t size,
                            std::span<char> marks) override {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < marks.size(); ++i) {
            if (static_cast<int>(index + i) == refuseRecord) { marks[i] = '?'; return 12; }
            ++recordsTaken;
            pending.insert(pending.end(), records.begin() + i * size, records.begin() + (i + 1) * size);
        }
        return 0;
    }
    CloseAnswer OnWriteClose() override {
        std::lock_guard lock(mutex);
        tables[writeCode] = pending;
        return {};
    }
    ReadAnswer OnReadOpen(uint8_t code, uint32_t, uint32_t) override {
        std::lock_guard lock(mutex);
        auto it = tables.find(static_cast<uint8_t>(code - 128));
        if (it == tables.end()) return {kNoData, 0, {}};
        return {kOk, 0, it->second};
    }
    ReadAnswer OnJournalOpen(uint8_t) override {
        std::lock_guard lock(mutex);
        return {kOk, 0, std::vector<uint8_t>(journal.begin(), journal.end())};
    }
    CloseAnswer OnReadClose() override { return {kOk, 0, kStatusDone}; }
    std::string OnModemCommand(const std::string& line) override {
        std::lock_guard lock(mutex);
        modemLines.push_back(line);
        return line.rfind("ATD", 0) == 0 ? dialAnswer : "OK";
    }

    std::mutex mutex;
    uint32_t number = 7;
    uint16_t modelCode = 74;
    int refuseRecord = -1;
    std::string journal;
    std::string dialAnswer = "CONNECT 9600";
    std::vector<std::string> modemLines;
    uint8_t writeCode = 0;
    std::vector<uint8_t> pending;
    std::map<uint8_t, std::vector<uint8_t>> tables;
    int recordsTaken = 0;   // records of every write, resendings included
};

// A register on the far end of COM9.
// A register on a pseudo-terminal that the named port leads to. The library is process-wide:
// when the line goes, so do the port the test left open, its answer time-out and the device
// variable, so the next test starts as a fresh process would.
class Line {
public:
    explicit Line(const char* port = "COM9")
        : endpoint_(OpenPty(), reg), timeoutAtLoad_(TimeoutAtLoad()), device_(std::string(port) + "_DEVICE", pty_.SlavePath().c_str()) {
        server_ = std::thread([this] {
            while (!stop_) endpoint_.ServeOnce(10);
        });
    }
    ~Line() {
        VarlekCloseLine();
        VarlekSetOption(("timeout=" + std::to_string(timeoutAtLoad_)).c_str());
        stop_ = true;
        server_.join();
    }
    DeviceFaults& faults() { return endpoint_.Faults(); }

    TestRegister reg;

private:
    int OpenPty() {
        EXPECT_TRUE(pty_.Open());
        return pty_.MasterFd();
    }
    platform::PseudoTerminal pty_;
    DeviceEndpoint endpoint_;
    static int32_t TimeoutAtLoad() {
        static const int32_t atLoad = VarlekQueryValue("Timeout", 0, 0);
        return atLoad;
    }
    int32_t timeoutAtLoad_;
    testsupport::ScopedEnv device_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

int32_t RunToEnd(std::vector<int32_t>* progress = nullptr) {
    const platform::Millis start = platform::TickMs();
    int32_t value = 0, status = 0;
    while ((status = VarlekPoll(&value)) == kStatusRunning) {
        if (progress && (progress->empty() || progress->back() != value)) progress->push_back(value);
        if (platform::TickMs() - start > 20000) return -1;
    }
    return status;
}

void OpenAndGreet() {
    ASSERT_EQ(VarlekOpenPort(9, 115200), 0);
    ASSERT_EQ(InitEcrEx(7, 74, 2), 0);
}

std::vector<uint8_t> Records(int count, int size) {
    std::vector<uint8_t> data(static_cast<size_t>(count * size));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 5);
    return data;
}

}  // namespace

TEST(Varlek, TableWrittenInChunksReadsBackTheSame) {
    Line line;
    OpenAndGreet();
    auto data = Records(100, 44);
    std::vector<char> status(36000, 'x');
    ASSERT_EQ(VarlekWriteRecords(16, 0, 100, data.data(), static_cast<int32_t>(data.size()), status.data(), 36000), 0);
    std::vector<int32_t> progress;
    EXPECT_EQ(RunToEnd(&progress), kStatusDone);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), 0);
    EXPECT_EQ(std::string(status.data()), std::string(100, '.'));
    EXPECT_GT(progress.size(), 2u);  // several chunks, so progress moved on the way

    std::vector<uint8_t> back(4400);
    ASSERT_EQ(VarlekReadRecords(16 + 128, 0, 100, back.data(), 4400), 0);
    EXPECT_EQ(RunToEnd(), kStatusDone);
    EXPECT_EQ(VarlekQueryValue("ReceivedBytes", 0, 0), 4400);
    EXPECT_EQ(back, data);
}

TEST(Varlek, StartCallsRefuseWhatCannotRun) {
    uint8_t buffer[10];
    char status[10];
    EXPECT_EQ(VarlekReadRecords(144, 0, 1, buffer, 10), 2);    // no port
    EXPECT_EQ(InitEcrEx(7, 74, 2), 3);
    Line line;
    ASSERT_EQ(VarlekOpenPort(9, 9600), 0);
    EXPECT_EQ(VarlekReadRecords(144, 0, 1, buffer, 10), 7);    // not greeted
    EXPECT_EQ(InitEcrEx(8, 74, 2), 1);
    EXPECT_EQ(InitEcrEx(7, 75, 2), 2);
    ASSERT_EQ(InitEcrEx(7, 74, 2), 0);
    EXPECT_EQ(VarlekWriteRecords(16, 0, 3, buffer, 10, status, 10), 4);  // 10 bytes are not 3 records
    EXPECT_EQ(VarlekWriteRecords(16, 0, 1, nullptr, 10, status, 10), 4);
    EXPECT_EQ(VarlekReadRecords(144, 0, 1, buffer, 0), 4);
    ASSERT_EQ(VarlekReadRecords(200, 0, 1, buffer, 10), 0);
    EXPECT_EQ(VarlekReadRecords(144, 0, 1, buffer, 10), 1);    // one job at a time
    EXPECT_EQ(RunToEnd(), kStatusRefused);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kNoData);
    EXPECT_EQ(VarlekOpenPort(9, 12345), 3);
}

TEST(Varlek, RefusedRecordStopsTheWriteAndIsMarked) {
    Line line;
    line.reg.refuseRecord = 5;
    OpenAndGreet();
    auto data = Records(40, 20);
    char status[64];
    ASSERT_EQ(VarlekWriteRecords(16, 0, 40, data.data(), 800, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), kStatusRefused);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kRecordRefused);
    EXPECT_EQ(VarlekGetDeviceStatus(), 12);
    EXPECT_STREQ(status, ".....?");
}

TEST(Varlek, AnswerLargerThanTheBufferNeverOverrunsIt) {
    Line line;
    line.reg.tables[16] = Records(10, 50);
    OpenAndGreet();
    std::vector<uint8_t> small(200 + 8, 0xEE);
    ASSERT_EQ(VarlekReadRecords(144, 0, 10, small.data(), 200), 0);
    EXPECT_EQ(RunToEnd(), kStatusTooLarge);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kDoesNotFit);
    for (size_t i = 200; i < small.size(); ++i) EXPECT_EQ(small[i], 0xEE);
}

TEST(Varlek, LostAndDamagedAnswersAreRecoveredByResending) {
    Line line;
    line.reg.tables[16] = Records(50, 40);
    OpenAndGreet();
    VarlekSetOption("timeout=300");
    line.faults().damageAnswers = 2;
    line.faults().loseAnswers = 1;
    std::vector<uint8_t> back(2000);
    ASSERT_EQ(VarlekReadRecords(144, 0, 50, back.data(), 2000), 0);
    EXPECT_EQ(RunToEnd(), kStatusDone);
    EXPECT_EQ(back, line.reg.tables[16]);
}

TEST(Varlek, SilentRegisterEndsWithNoAnswerAfterTheRetries) {
    Line line;
    OpenAndGreet();
    VarlekSetOption("timeout=200");
    EXPECT_EQ(VarlekQueryValue("Timeout", 0, 0), 200);
    VarlekSetOption("timeout=5");  // out of range: ignored
    EXPECT_EQ(VarlekQueryValue("Timeout", 0, 0), 200);
    line.faults().silent = true;
    uint8_t buffer[16];
    const platform::Millis start = platform::TickMs();
    ASSERT_EQ(VarlekReadRecords(144, 0, 1, buffer, 16), 0);
    EXPECT_EQ(RunToEnd(), kStatusNoAnswer);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kNoAnswer);
    EXPECT_GE(platform::TickMs() - start, 4 * 200 - 50);
}

TEST(Varlek, AbortBetweenPollsEndsTheJob) {
    Line line;
    OpenAndGreet();
    line.faults().delayMs = 100;
    auto data = Records(200, 40);
    char status[256];
    ASSERT_EQ(VarlekWriteRecords(16, 0, 200, data.data(), 8000, status, sizeof status), 0);
    EXPECT_EQ(VarlekPoll(nullptr), kStatusRunning);
    VarlekAbort();
    EXPECT_EQ(VarlekPoll(nullptr), kStatusAborted);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kAborted);
    EXPECT_EQ(VarlekPoll(nullptr), kStatusAborted);  // stays the last final status
}

TEST(Varlek, JournalGoesToTheRawFileAndComesBackByLines) {
    testsupport::TempDir dir;
    Line line;
    line.reg.journal = "RECEIPT 1\r\nMILK 1,20\r\n" + std::string(300, 'x') + "\nTOTAL 1,20\r\n";
    OpenAndGreet();
    std::string raw = (dir / "journal.raw").string();
    char buffer[8192];
    EXPECT_EQ(VarlekReadJournalLine(buffer, sizeof buffer), -1);
    ASSERT_EQ(VarlekStartJournalRead(63 + 128, raw.c_str()), 0);
    EXPECT_EQ(RunToEnd(), kStatusDone);
    EXPECT_EQ(testsupport::ReadFile(raw), line.reg.journal);
    EXPECT_EQ(VarlekReadJournalLine(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "RECEIPT 1");
    EXPECT_EQ(VarlekReadJournalLine(buffer, sizeof buffer), 9);
    EXPECT_EQ(VarlekReadJournalLine(buffer, 100), -2);   // 300 characters do not fit
    EXPECT_EQ(VarlekReadJournalLine(buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "TOTAL 1,20");
    EXPECT_EQ(VarlekReadJournalLine(buffer, sizeof buffer), 0);
}

TEST(Varlek, JournalRefusesARawFileThatIsALink) {
    testsupport::TempDir dir;
    Line line;
    line.reg.journal = "LINE\n";
    OpenAndGreet();
    std::filesystem::path target = dir / "target";
    { std::FILE* f = std::fopen(target.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
    std::filesystem::create_symlink(target, dir / "raw");
    ASSERT_EQ(VarlekStartJournalRead(191, (dir / "raw").c_str()), 0);
    EXPECT_EQ(RunToEnd(), kStatusPort);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kFileError);
    EXPECT_EQ(testsupport::ReadFile(target), "keep");
}

TEST(Varlek, DialConnectsAndCloseHangsUp) {
    Line line;
    ASSERT_EQ(VarlekOpenPort(9, 9600), 0);
    EXPECT_EQ(VarlekDial("0905 123-456"), 0);
    VarlekCloseLine();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(line.reg.mutex);
    ASSERT_EQ(line.reg.modemLines.size(), 3u);
    EXPECT_EQ(line.reg.modemLines[0], "ATDT0905 123-456");
    EXPECT_EQ(line.reg.modemLines[1], "+++");
    EXPECT_EQ(line.reg.modemLines[2], "ATH");
}

TEST(Varlek, DialRefusals) {
    EXPECT_EQ(VarlekDial("123"), 2);
    Line line;
    line.reg.dialAnswer = "BUSY";
    ASSERT_EQ(VarlekOpenPort(9, 9600), 0);
    EXPECT_EQ(VarlekDial("123\r\nATZ"), 3);   // only dial characters reach the modem
    EXPECT_EQ(VarlekDial("123;"), 3);
    EXPECT_EQ(VarlekDial(nullptr), 3);
    EXPECT_EQ(VarlekDial("123"), 4);
    std::lock_guard lock(line.reg.mutex);
    EXPECT_EQ(line.reg.modemLines, (std::vector<std::string>{"ATDT123"}));
}

TEST(Varlek, AutoDetectFindsTheRegisterOnItsPort) {
    const testsupport::ScopedEnv noRegister("COM1_DEVICE", "/nonexistent/port");
    Line line("COM2");
    line.reg.modelCode = 1234;
    int32_t port = 0, baud = 0, model = 0;
    EXPECT_EQ(VarlekAutoDetect(8, &port, &baud, &model, 2, 2), 1);   // another register number
    ASSERT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 2, 4), 0);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(model, 1234);
    EXPECT_EQ(VarlekOpenPort(2, 9600), 0);   // detection closed the port again
    EXPECT_EQ(VarlekAutoDetect(7, &port, &baud, &model, 2, 4), 2);
}

// "In use" is decided by the kind of failure the port reports, not by its wording: a path or a
// translated message that happens to hold "busy" or "in use" is no other user, and a port held
// elsewhere is in use whatever language the process speaks.
TEST(Varlek, OpenPortTellsAPortInUseByTheKindOfFailure) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "busy");
    const std::string missing = (dir / "busy" / "ttyX").string();
    const std::string notATerminal = (dir / "in use").string();
    std::ofstream(notATerminal) << "plain file";

    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    platform::SerialPort holder;
    ASSERT_TRUE(holder.Open(pty.SlavePath(), {})) << holder.LastError();

    // Messages of the C library in another language, where it has them.
    const testsupport::ScopedEnv language("LANGUAGE", "sk");
    const testsupport::ScopedEnv device("COM9_DEVICE", nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");

    struct Case {
        std::string device;
        int32_t result;
    };
    const Case cases[] = {
        {missing, 1},
        {notATerminal, 1},
        {pty.SlavePath(), 2},
    };
    for (const Case& c : cases) {
        ::setenv("COM9_DEVICE", c.device.c_str(), 1);
        EXPECT_EQ(VarlekOpenPort(9, 9600), c.result) << c.device;
    }
    holder.Close();
    EXPECT_EQ(VarlekOpenPort(9, 9600), 0) << "free again once the other user lets go";
    VarlekCloseLine();
    std::setlocale(LC_ALL, "C");
}

// A register that acts longer on a request than the answer time-out is waited for while it
// says it works: each request reaches it once, and the job ends well.
TEST(Varlek, ARegisterThatSaysItWorksIsWaitedForPastTheAnswerTimeout) {
    Line line;
    OpenAndGreet();
    VarlekSetOption("timeout=300");
    line.faults().delayMs = 900;
    auto data = Records(3, 40);
    char status[16];
    ASSERT_EQ(VarlekWriteRecords(16, 0, 3, data.data(), 120, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), kStatusDone);
    EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kOk);
    EXPECT_STREQ(status, "...");
    std::lock_guard lock(line.reg.mutex);
    EXPECT_EQ(line.reg.recordsTaken, 3);
    EXPECT_EQ(line.reg.tables[16], data);
}

// When no answer comes back, the final status tells whether the register may have acted: a
// write whose records went out ends as a dropped line (status 10, never sent again as a new
// job), a job whose first request went unanswered as "no answer" (3).
TEST(Varlek, AWriteWhoseRecordsWentOutIsNeverReportedAsUnheard) {
    struct Case {
        const char* name;
        int onlyType;
        int32_t status;
        int recordsTaken;
    };
    const Case cases[] = {
        {"the open unanswered", kWriteOpen, kStatusNoAnswer, 0},
        {"the records unanswered", kWriteChunk, kStatusLineLost, 2},
        {"the close unanswered", kWriteClose, kStatusLineLost, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        OpenAndGreet();
        VarlekSetOption("timeout=150");
        line.faults().onlyType = c.onlyType;
        line.faults().loseAnswers = 4;   // the first sending and every resending
        auto data = Records(2, 40);
        char status[16];
        ASSERT_EQ(VarlekWriteRecords(16, 0, 2, data.data(), 80, status, sizeof status), 0);
        EXPECT_EQ(RunToEnd(), c.status);
        EXPECT_EQ(VarlekQueryValue("LastErrorCode", 0, 0), kNoAnswer);
        std::lock_guard lock(line.reg.mutex);
        EXPECT_EQ(line.reg.recordsTaken, c.recordsTaken) << "the resendings were answered, not acted on";
        VarlekCloseLine();
    }
}

// Each host process numbers its requests from the start. The greeting of a new process must
// not be taken for a resending of the last request of an earlier one, even when that request
// had the same number: here an earlier process's only request was a greeting the register
// refused.
TEST(Varlek, TheFirstGreetingOfAnotherProcessIsNeverAnsweredFromMemory) {
    Line line;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool refused = VarlekOpenPort(9, 115200) == 0 && InitEcrEx(8, 74, 2) == kVarlekInitNumberRefused;
        VarlekCloseLine();
        _exit(refused ? 0 : 1);
    }
    int childStatus = 0;
    ASSERT_EQ(waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << "the earlier process was refused";

    ASSERT_EQ(VarlekOpenPort(9, 115200), 0);
    ASSERT_EQ(InitEcrEx(7, 74, 2), kVarlekInitDone);
    auto data = Records(2, 40);
    char status[16];
    ASSERT_EQ(VarlekWriteRecords(16, 0, 2, data.data(), 80, status, sizeof status), 0);
    EXPECT_EQ(RunToEnd(), kStatusDone);
    VarlekCloseLine();
}
