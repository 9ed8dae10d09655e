// Card numbers of a terminal's receipt payments reach the host but never a trace: the packet
// trace and the raw frame logs show them as asterisks, in both value forms.
#include <gtest/gtest.h>

#include <string>

#include "pos/frame.h"
#include "pos/logs.h"
#include "pos/settings.h"
#include "support/temp_dir.h"

using namespace pos;

namespace {

Bytes VarFrame(const Bytes& payload) {
    Bytes frame;
    uint8_t seq = 1;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. The counter starts at 1 in every call, so equal payloads give equal frames.
    EXPECT_EQ(BuildFrame(kVar, payload, FrameAddress{}, false, [&] { return seq++; }, frame), 0);
    return frame;
}

Bytes Value(const std::string& text) {
    Bytes out;
    // One byte above 7F switches the whole value to UTF-16, so the text alone decides which of the
    // two forms a test covers.
    if (HasHighByte(text)) AppendUtf16Value(out, Cp1250ToUtf16Be(text));
    else AppendValue(out, text);
    return out;
}

}  // namespace

TEST(CardMasking, PaymentRecordsLoseTheirCardNumberOnly) {
    struct Case { const char* value; const char* traced; };
    // Only the seventh field of records that start with 70, 71 or 72 is masked, one asterisk per
    // character, even if part of it is masked already. The other rows must pass unchanged: 79 has
    // an empty seventh field, "70;2.00" stops before it, and 21 and 7 are other records although
    // their seventh fields hold digits.
    const Case cases[] = {
        {"72;4.40;1;EUR;1;1;4111111111111111;A1B2C3;1", "72;4.40;1;EUR;1;1;****************;A1B2C3;1"},
        {"71;2.00;1;EUR;1;1;************1111;;1", "71;2.00;1;EUR;1;1;****************;;1"},
        {"70;2.00;1;EUR;1;1;4111", "70;2.00;1;EUR;1;1;****"},
        {"79;1;2;3;4;5;;7;1", "79;1;2;3;4;5;;7;1"},
        {"70;2.00", "70;2.00"},
        {"21;4111111111111111;1;2;3;4;5555;6", "21;4111111111111111;1;2;3;4;5555;6"},
        {"7;1;2;3;4;5;4111;7", "7;1;2;3;4;5;4111;7"},
        {"0;15032024101500;3;1", "0;15032024101500;3;1"},
    };
    for (const auto& c : cases) {
        const Bytes frame = VarFrame(Value("0;15032024101500;3;1") + Value(c.value));
        const Bytes masked = MaskCardNumbers(frame);
        // Masking replaces characters one for one, so the frame keeps its length and its fields
        // their places.
        EXPECT_EQ(masked.size(), frame.size()) << c.value;
        EXPECT_NE(masked.find(Value(c.traced)), Bytes::npos) << c.value;
        EXPECT_NE(masked.find(Value("0;15032024101500;3;1")), Bytes::npos) << c.value;
    }
    // A currency name with an accent sends the whole record in the UTF-16 form.
    const Bytes wide = VarFrame(Value("72;4.40;1;K\xE8;1;1;4111111111111111;X;1"));
    const Bytes maskedWide = MaskCardNumbers(wide);
    // The digits are searched for in their UTF-16 form, as a search for the plain text would find
    // nothing in this frame even without masking.
    EXPECT_EQ(maskedWide.find(Cp1250ToUtf16Be("4111111111111111")), Bytes::npos);
    EXPECT_NE(maskedWide.find(Cp1250ToUtf16Be("1;****************;X;1")), Bytes::npos);
    // Noise, cut frames and an ENQ pass without harm.
    EXPECT_EQ(MaskCardNumbers("\x55\x0A" "72;1;2"), "\x55\x0A" "72;1;2");
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    EXPECT_EQ(MaskCardNumbers(std::string_view("\x0C\x00", 2)), std::string("\x0C\x00", 2));
    EXPECT_EQ(MaskCardNumbers(""), "");
}

TEST(CardMasking, TracesAndRawLogsNeverHoldTheCardNumber) {
    testsupport::TempDir dir;
    // The logs are looked for in this folder, so the test must work inside it before anything is
    // logged.
    testsupport::WorkingDir cwd(dir.path());
    CPosConfig config;
    config.logToFilePacket = true;
    config.logToFileByte = true;
    CPosLog log(config);
    const Bytes frame = VarFrame(Value("72;4.40;1;EUR;1;1;4111111111111111;A1;1"));
    log.LogPacket(frame, false);
    log.WriteRawBytes(frame, false);
    const std::string trace = testsupport::ReadFile(dir / log.DayLogName());
    const std::string raw = testsupport::ReadFile(dir / "RecPOS.dat");
    // An empty log would pass the check that the number is absent, so both must first be shown to
    // hold something.
    ASSERT_FALSE(trace.empty());
    ASSERT_FALSE(raw.empty());
    for (const auto& text : {trace, raw}) {
        EXPECT_EQ(text.find("4111111111111111"), std::string::npos);
        EXPECT_NE(text.find("****************;A1"), std::string::npos);
    }
}
