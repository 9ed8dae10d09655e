// serial_bench: the first-family road under a real line rate. An emulated register serves a
// pseudo-terminal throttled to the baud rate (both directions take their line time); the
// benchmark sends online receipts through the exports of libecr, and blocks of records
// straight through the serial-link library, and prints payload bytes, bytes on the wire and
// the elapsed time against the line-rate limit (bits on the wire / baud).
//   serial_bench [--lines N] [--records N] [--block N] [--baud B ...]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/serial_register/register_model.h"
#include "devices/serial_register/serial_register.h"
#include "ecr.h"
#include "links/varlek/device_endpoint.h"
#include "links/varlek/varlek.h"
#include "bench/serial/paced_register.h"

namespace {

constexpr int kReceiptLines = 200;   // the driver's online-receipt buffer
constexpr uint16_t kModel = 75;      // fiscal row 1: group 4, name length 14
constexpr double kTableGapMs = 2000; // the driver's gap between table jobs for this model
constexpr int32_t kVariant = 27;   // the mode the host greets the register in
// A PLU record without its stock, as the register of kModel takes it in that mode.
const int kRecordSize = emu::MeasuresOf(emu::FindRegisterModel(kModel), emu::ModeOfVariant(kVariant)).pluNoStock;


void Report(const char* what, int baud, uint64_t payload, uint64_t wire, double elapsedMs, int jobs, double gapMs) {
    const double limitMs = static_cast<double>(wire) * 10.0 * 1000.0 / baud;   // 8N1: 10 bits a byte
    std::printf("%-28s %6d Bd  payload %8llu B  wire %8llu B (x%.3f)  elapsed %9.0f ms  line limit %9.0f ms "
                "(x%.3f)  jobs %d  job gaps apart %.0f ms\n",
                what, baud, static_cast<unsigned long long>(payload), static_cast<unsigned long long>(wire),
                payload ? static_cast<double>(wire) / static_cast<double>(payload) : 0.0, elapsedMs, limitMs,
                limitMs > 0 ? elapsedMs / limitMs : 0.0, jobs, gapMs);
    std::fflush(stdout);
}

bool Set(const char* name, const char* value) {
    if (ECR_ConfigSet(name, value) == 1) return true;
    std::fprintf(stderr, "serial_bench: %s = %s refused\n", name, value);
    return false;
}

// Online receipts as the program sends them in a fiscal sale: sale lines collected by the
// driver, each receipt one job when its end line comes.
bool OnlineLines(int baud, int lines) {
    bench::PacedRegister line;
    if (!line.Start(kModel, baud)) return false;
    const std::string rate = std::to_string(baud);
    const char* settings[][2] = {{"LANGUAGE", "1051"}, {"FISCAL", "1"},         {"ECR_TYPE", "1"},
                                 {"COM_YN", "1"},      {"ECR_NUMBER", "5"},    {"COM_Port", "COM3"},
                                 {"COM_Baud", rate.c_str()}, {"Decimal", "."}};
    for (auto& s : settings)
        if (!Set(s[0], s[1])) return false;
    const auto start = std::chrono::steady_clock::now();
    if (ECR_Action("Online", 2) != 1) return false;
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number");
    int sent = 0, jobs = 0;
    while (sent < lines) {
        const bool end = (sent + 1) % kReceiptLines == 0 || sent + 1 == lines;
        if (end) {
            for (const char* v : {"3", "0", "", "0", "1", "0", "0", "1"}) ECR_DataAdd(v);
            ++jobs;
        } else {
            for (const char* v : {"1", "7", "Rozok", "0", "1", "1", "0.12", "1"}) ECR_DataAdd(v);
        }
        if (ECR_Send() != 1) {
            char text[512];
            ECR_ErrorText(text, sizeof text, -1);
            std::fprintf(stderr, "serial_bench: line %d: %s\n", sent, text);
            return false;
        }
        ++sent;
    }
    ECR_Close();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Report("online lines (receipt mode)", baud, static_cast<uint64_t>(lines) * 28, line.Wire(), elapsed, jobs, 0);
    return true;
}

// PLU records written in blocks, one link job per block.
bool RecordBlocks(int baud, int records, int block) {
    bench::PacedRegister line;
    // Room for every record: a PLU record names its own number, which the register checks
    // against its memory.
    if (!line.Start(kModel, baud, records)) return false;
    if (VarlekOpenPort(3, baud) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> data(static_cast<size_t>(block) * kRecordSize);
    std::vector<char> status(static_cast<size_t>(block) + 1);
    int jobs = 0;
    for (int first = 0; first < records; first += block) {
        const int count = std::min(block, records - first);
        for (int i = 0; i < count; ++i) {
            uint8_t* r = data.data() + static_cast<size_t>(i) * kRecordSize;
            std::memset(r, 0, kRecordSize);
            const int number = first + i + 1;
            r[0] = static_cast<uint8_t>(number & 0xFF);
            r[1] = static_cast<uint8_t>(number >> 8);
            std::snprintf(reinterpret_cast<char*>(r) + 2, kRecordSize - 2, "PLU %06d", number);
        }
        if (InitEcrEx(5, kModel, kVariant) != 0) return false;
        if (VarlekWriteRecords(29, first, count, data.data(), count * kRecordSize, status.data(),
                               static_cast<int32_t>(status.size())) != 0)
            return false;
        int32_t result = 0;
        while ((result = VarlekPoll(nullptr)) == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (result != 0) {
            std::fprintf(stderr, "serial_bench: block at %d ended with %d\n", first, result);
            return false;
        }
        ++jobs;
    }
    VarlekCloseLine();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Report(("PLU records of " + std::to_string(kRecordSize) + " B in blocks").c_str(), baud, static_cast<uint64_t>(records) * kRecordSize, line.Wire(), elapsed, jobs,
           kTableGapMs * (jobs - 1));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 1000, records = 10000, block = 1000;
    std::vector<int> bauds;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (value <= 0) {
            std::fprintf(stderr, "serial_bench: bad value for %s\n", arg.c_str());
            return 2;
        }
        if (arg == "--lines") lines = value;
        else if (arg == "--records") records = value;
        else if (arg == "--block") block = value;
        else if (arg == "--baud") bauds.push_back(value);
        else {
            std::fprintf(stderr, "usage: serial_bench [--lines N] [--records N] [--block N] [--baud B ...]\n");
            return 2;
        }
    }
    if (bauds.empty()) bauds = {9600, 38400};
    std::printf("elapsed against the line-rate limit (bits on the wire / baud); targets: wire <= 1.10 x payload for "
                "record blocks, elapsed <= 1.2 x the limit; the driver's gaps between table jobs are shown apart\n");
    for (int baud : bauds) {
        if (!OnlineLines(baud, lines)) return 1;
        if (!RecordBlocks(baud, records, block)) return 1;
    }
    return 0;
}
