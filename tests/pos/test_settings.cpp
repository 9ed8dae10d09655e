// Reading the settings file: its cost grows with its length, not with the square of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "pos/settings.h"
#include "support/temp_dir.h"

namespace {

// The fastest of three loads of a file of `lines` lines, in microseconds.
long LoadMicros(const std::filesystem::path& file, size_t lines) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (size_t i = 0; i < lines; ++i) out << (i % 2 ? "WACK=5\n" : "RETRY=3\n");
    }
    long best = -1;
    for (int round = 0; round < 3; ++round) {
        pos::CPosConfig config;
        const auto start = std::chrono::steady_clock::now();
        config.LoadFile(file.string());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(config.GetValue("RETRY"), "3");
        EXPECT_EQ(config.GetValue("WACK"), "5");
        const long micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        best = best < 0 ? micros : std::min(best, micros);
    }
    return best;
}

}  // namespace

TEST(PosSettingsFile, ALargeFileIsReadInLinearTime) {
    testsupport::TempDir dir;
    const long small = LoadMicros(dir / "POSdll.cfg", 12000);
    const long large = LoadMicros(dir / "POSdll.cfg", 120000);
    // Linear reading takes well under a second for 120,000 lines even on a loaded machine or
    // under the sanitizers; reading that compares every line with every other one took about
    // 40 seconds. A bound far from both keeps the test free of timing noise (the ratio of the
    // two sizes swings with the load of the machine, so it is only printed).
    EXPECT_LT(large, 10'000'000) << "12,000 lines: " << small << " us, 120,000 lines: " << large << " us";
}
