// serial_plu_bench: a whole PLU memory through libecr under a real line rate. 10,000 goods are
// written to an emulated register (group 4, memory of 10,000 PLUs) and read back through the
// exports; the same bytes are then moved straight through the serial-link library as the
// baseline of the same run. Printed: payload and wire bytes, and the elapsed time against the
// line-rate limit (bits on the wire / baud) plus the driver's gap between jobs.
//   serial_plu_bench [--records N] [--baud B]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/serial_register/serial_register.h"
#include "ecr.h"
#include "links/varlek/device_endpoint.h"
#include "links/varlek/varlek.h"
#include "bench/serial/paced_register.h"

namespace {

constexpr uint16_t kModel = 4;           // plain row 4: group 4, 10,000 PLUs, records of 34 / 44 bytes
constexpr const char* kRow = "4";
// Both sizes set the payload figures, and the baseline also lays out its buffers by them: 10,000
// goods make 340,000 bytes out and 440,000 bytes back.
constexpr int kWriteSize = 34, kReadSize = 44;
constexpr double kTableGapMs = 2000;     // the driver's gap between table jobs for this model
constexpr double kTarget = 1.2;

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }


// One direction of one run. `gapsMs` stays 0 unless the run had to wait between jobs, so the limit
// is then the line time alone.
struct Figures {
    uint64_t payload = 0, wire = 0;
    double elapsedMs = 0, gapsMs = 0;
};

// Judges a run by its wire bytes, not its payload, so framing overhead shows in the first ratio
// and lost time in the second. 360,000 wire bytes at 38400 Bd take 93,750 ms; with a 2,000 ms gap
// 95,750 ms are allowed, and the target is met up to 114,900 ms.
void Report(const char* what, int baud, const Figures& f, const Figures* baseline) {
    const double limitMs = static_cast<double>(f.wire) * 10.0 * 1000.0 / baud;   // 8N1: 10 bits a byte
    const double allowed = limitMs + f.gapsMs;
    std::printf("%-34s %6d Bd  payload %8llu B  wire %8llu B (x%.3f)  elapsed %9.0f ms  limit %9.0f ms + gaps %5.0f ms "
                "(x%.3f, target x%.1f %s)",
                what, baud, static_cast<unsigned long long>(f.payload), static_cast<unsigned long long>(f.wire),
                f.payload ? static_cast<double>(f.wire) / static_cast<double>(f.payload) : 0.0, f.elapsedMs, limitMs,
                f.gapsMs, allowed > 0 ? f.elapsedMs / allowed : 0.0, kTarget,
                allowed > 0 && f.elapsedMs <= kTarget * allowed ? "met" : "MISSED");
    // The gap is taken off first because the baseline's elapsed time holds none; what remains
    // compares the library's own cost with the bare link's.
    if (baseline && baseline->elapsedMs > 0)
        std::printf("  against the baseline x%.3f", (f.elapsedMs - f.gapsMs) / baseline->elapsedMs);
    std::printf("\n");
    std::fflush(stdout);
}

bool Set(const char* name, const char* value) {
    if (ECR_ConfigSet(name, value) == 1) return true;
    std::fprintf(stderr, "serial_plu_bench: %s = %s refused\n", name, value);
    return false;
}

std::string ErrorText() {
    char text[512];
    ECR_ErrorText(text, sizeof text, -1);
    return text;
}

// The goods through the exports: one send per PLU, the whole memory in one job at the close;
// then one receive per PLU from one read job.
bool ThroughTheLibrary(int baud, int records, Figures& write, Figures& read) {
    // A fresh register for this run, so its byte count starts at zero; its destructor stops and
    // joins the serving thread on every return path.
    bench::PacedRegister line;
    if (!line.Start(kModel, baud)) return false;
    const std::string rate = std::to_string(baud);
    // The table keeps a bare pointer into `rate`, which therefore has to outlive the loop below.
    const char* settings[][2] = {{"LANGUAGE", "1051"}, {"FISCAL", "0"},      {"ECR_TYPE", kRow},
                                 {"COM_YN", "1"},      {"ECR_NUMBER", "5"},  {"COM_Port", "COM3"},
                                 {"COM_Baud", rate.c_str()}, {"Decimal", "."}};
    for (auto& s : settings)
        if (!Set(s[0], s[1])) return false;

    auto start = Clock::now();
    if (ECR_Action("PLU", 1) != 1) return false;
    char number[16], name[32];
    for (int n = 1; n <= records; ++n) {
        // The heading is set anew for every PLU, inside the timed part. The seven values added
        // below follow its seven columns in order.
        ECR_HeadRemoveAll();
        ECR_HeadAdd("PLU_id;Barcode;Name;DPT_id;TAX_id;Price;Stock");
        std::snprintf(number, sizeof number, "%d", n);
        std::snprintf(name, sizeof name, "Tovar %05d", n);
        // The casts give every element the type const char*; without them the list would mix char*
        // and const char* and its type could not be deduced.
        for (const char* v : {static_cast<const char*>(number), "858000000000", static_cast<const char*>(name), "1", "1", "1.25", "10"})
            ECR_DataAdd(v);
        if (ECR_Send() != 1) {
            std::fprintf(stderr, "serial_plu_bench: PLU %d: %s\n", n, ErrorText().c_str());
            return false;
        }
    }
    // The clock is read only after the close, as that is where the goods travel; stopping it
    // earlier would time little more than the collecting.
    if (ECR_Close() != 1) {
        std::fprintf(stderr, "serial_plu_bench: close: %s\n", ErrorText().c_str());
        return false;
    }
    write.elapsedMs = Ms(Clock::now() - start);
    write.payload = static_cast<uint64_t>(records) * kWriteSize;
    write.wire = line.Wire();

    // The byte count runs on from the start of the register, so the read's share is the difference
    // from this mark.
    const uint64_t wireBefore = line.Wire();
    start = Clock::now();
    if (ECR_Action("PLU", 0) != 1) return false;
    const std::string last = std::to_string(records);
    ECR_IndexFieldSet("1", last.c_str());
    int received = 0;
    while (ECR_Receive() == 1) ++received;
    // The loop above ends on any result but 1, whether the data ran out or a receive failed; the
    // count and the error code together tell a full read from a broken one.
    if (received != records || ECR_ErrorCode() != 0) {
        std::fprintf(stderr, "serial_plu_bench: %d of %d read back: %s\n", received, records, ErrorText().c_str());
        return false;
    }
    ECR_Close();
    read.elapsedMs = Ms(Clock::now() - start);
    read.payload = static_cast<uint64_t>(records) * kReadSize;
    read.wire = line.Wire() - wireBefore;
    read.gapsMs = kTableGapMs;   // the read job waits the model's gap after the write
    return true;
}

// Polls until the link job is no longer running (1) and returns its final result, which the
// callers take as success when it is 0. The short sleep keeps the wait from spinning.
int32_t RunToEnd() {
    int32_t result = 0;
    while ((result = VarlekPoll(nullptr)) == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return result;
}

// The same runs of records straight through the link: what the line and the link allow.
bool Baseline(int baud, int records, Figures& write, Figures& read) {
    bench::PacedRegister line;
    if (!line.Start(kModel, baud)) return false;
    // Port 3 is the COM3 that Start has just mapped to the pseudo-terminal, so the register must
    // be started first.
    if (VarlekOpenPort(3, baud) != 0) return false;
    std::vector<uint8_t> data(static_cast<size_t>(records) * kWriteSize, 0);
    for (int n = 1; n <= records; ++n) {
        // Records lie back to back, the number low byte first: PLU 300 starts at byte 10,166 and
        // opens with 2C 01. Bytes not set here stay zero from the vector's fill.
        uint8_t* r = data.data() + static_cast<size_t>(n - 1) * kWriteSize;
        r[0] = static_cast<uint8_t>(n & 0xFF);
        r[1] = static_cast<uint8_t>(n >> 8);
        std::snprintf(reinterpret_cast<char*>(r + 9), 15, "Tovar %05d", n);
    }
    std::vector<char> status(static_cast<size_t>(records) + 1);
    auto start = Clock::now();
    // The register is addressed again before each job; 5 is the number PacedRegister gives it.
    if (InitEcrEx(5, kModel, 1) != 0) return false;
    // Polling starts only if the link accepted the job, since the second operand is skipped after
    // a refusal.
    if (VarlekWriteRecords(30, 0, records, data.data(), static_cast<int32_t>(data.size()), status.data(),
                           static_cast<int32_t>(status.size())) != 0 ||
        RunToEnd() != 0)
        return false;
    write.elapsedMs = Ms(Clock::now() - start);
    write.payload = data.size();
    write.wire = line.Wire();

    const uint64_t wireBefore = line.Wire();
    std::vector<uint8_t> buffer(static_cast<size_t>(records) * kReadSize);
    start = Clock::now();
    if (InitEcrEx(5, kModel, 1) != 0) return false;
    // The read names the same table as the write with 128 added, and covers the same run of
    // records.
    if (VarlekReadRecords(30 + 128, 0, records, buffer.data(), static_cast<int32_t>(buffer.size())) != 0 || RunToEnd() != 0)
        return false;
    read.elapsedMs = Ms(Clock::now() - start);
    read.payload = buffer.size();
    read.wire = line.Wire() - wireBefore;
    // Closed after the times are taken, and before main lets libecr use the same COM3.
    VarlekCloseLine();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int records = 10000, baud = 38400;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        // atoi gives 0 for text that is no number, so this also refuses words.
        if (value <= 0) {
            std::fprintf(stderr, "serial_plu_bench: bad value for %s\n", arg.c_str());
            return 2;
        }
        // Capped at the register's memory: a request for 20,000 runs with 10,000.
        if (arg == "--records") records = std::min(value, 10000);
        else if (arg == "--baud") baud = value;
        else {
            std::fprintf(stderr, "usage: serial_plu_bench [--records N] [--baud B]\n");
            return 2;
        }
    }
    std::printf("PLU memory of %d goods at %d Bd: elapsed against the line-rate limit (bits on the wire / baud) plus "
                "the driver's gap between jobs; target x%.1f\n",
                records, baud, kTarget);
    Figures baseWrite, baseRead, write, read;
    // The baseline runs first because the library's two reports are compared with its figures.
    if (!Baseline(baud, records, baseWrite, baseRead)) {
        std::fprintf(stderr, "serial_plu_bench: the baseline run failed\n");
        return 1;
    }
    Report("baseline: records through the link", baud, baseWrite, nullptr);
    Report("baseline: read back through the link", baud, baseRead, nullptr);
    if (!ThroughTheLibrary(baud, records, write, read)) return 1;
    Report("PLU write through libecr", baud, write, &baseWrite);
    Report("PLU read through libecr", baud, read, &baseRead);
    // Repeats the verdict of Report for the two library runs; the baseline's own verdicts do not
    // affect the exit status.
    const bool met = write.elapsedMs <= kTarget * (write.wire * 10000.0 / baud + write.gapsMs) &&
                     read.elapsedMs <= kTarget * (read.wire * 10000.0 / baud + read.gapsMs);
    return met ? 0 : 1;
}
