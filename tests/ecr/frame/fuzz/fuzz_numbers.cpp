// Number parsing: every parser of the frame gets the same text; results must stay within
// their stated bounds and formatting what was read must not fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ecr/frame/conversions.h"
#include "ecr/frame/index_ranges.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"

using namespace ecr;

namespace {

// Aborting instead of using assert keeps the check in builds with NDEBUG, and the fuzzer reports
// the abort as a crash with its input.
void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char decimal = static_cast<char>(data[0]);
    // The first byte serves as decimal separator and may be anything, even a digit or NUL. With
    // size 1 the text is empty, and NULs inside it end the text early for the parsers given
    // c_str().
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)ToInt(text);
    const int64_t big = ToBigInt(text);
    for (int places = 0; places <= 6; ++places) {
        const int64_t fixed = ParseFixed64(text, places, decimal);
        (void)ParseFixed(text, places, decimal);
        Require(!FormatFixed(fixed, places, decimal).empty());
    }
    const double d = ParseDouble(text, decimal);
    // NaN fails here too, because comparing it with 0 is false.
    Require(d >= 0);
    Require(!FormatDouble(d, ',').empty());
    for (int places = 0; places <= 6; ++places) Require(!FormatDoubleFixed(d, places, '.').empty());
    (void)FormatDoubleAuto(d, '.');
    (void)FormatDoubleN(d, static_cast<int>(data[0] % 20), '.');
    Require(!FormatInt64(big).empty());

    uint8_t u8 = 0;
    // The bound is checked only after a successful parse; a refused text promises nothing about
    // the output.
    if (ParseU8(text, u8, 200) == kParseOk) Require(u8 <= 200);
    uint16_t u16 = 0;
    if (ParseU16(text, u16, 60000) == kParseOk) Require(u16 <= 60000);
    uint32_t u32 = 0;
    if (ParseU32(text, u32, 4000000000u) == kParseOk) Require(u32 <= 4000000000u);
    uint64_t u64 = 0;
    (void)ParseU64(text, u64, UINT64_MAX);
    bool b = false;
    (void)ParseBool(text, b);
    uint8_t r = 0;
    if (ParseU8Range(text, r, 1, 3) == kConfigParseOk) Require(r >= 1 && r <= 3);
    uint32_t ui = 0;
    if (ParseUInt(text, ui) == kConfigParseOk) Require(ui <= 999999);
    int32_t si = 0;
    if (ParseSignedInt(text, si) == kConfigParseOk) Require(si >= -999999 && si <= 999999);
    (void)IsIntegerText(text.c_str());
    (void)IsDecimalText(text.c_str(), decimal);
    (void)ParseTruth(text);

    uint8_t bytes[16];
    (void)HexToBytes(bytes, sizeof bytes, text);
    // Sixteen bytes at three characters each make 48, whatever their values.
    Require(BytesToHex(bytes, sizeof bytes, true).size() == 48);

    char buffer[8];
    CopyToCaller(buffer, text.c_str(), sizeof buffer, "fuzz", 1);
    // The view runs to the first NUL, so a length of at most 7 shows that the terminator lies
    // within the 8 bytes.
    Require(std::string_view(buffer).size() < sizeof buffer);

    // Index ranges from texts, as ECR_IndexFieldSet gives them.
    CEcrConnection connection;
    CEcrConfig config(connection);
    CIndexRanges ranges(config);
    std::string list = text;
    std::string from, to;
    // Tokens are taken in pairs: "1;5;9" gives the range 1 to 5, then a last call with 9 and no
    // token left for its end.
    while (TakeToken(list, from, ';')) {
        TakeToken(list, to, ';');
        ranges.AddRangeText(from, to);
    }
    for (int i = 0; i + 1 < ranges.GetCount(); ++i) Require(ranges.GetStart(i) <= ranges.GetStart(i + 1));
    for (int i = 0; i < ranges.GetCount(); ++i) Require(ranges.GetStart(i) <= ranges.GetEnd(i));
    // Next returns 0 at the end of the ranges. The cap of 64 steps keeps one input with a huge
    // range from holding up the run.
    for (int steps = 0; steps < 64 && ranges.Next(true) != 0; ++steps) {
    }
    return 0;
}
