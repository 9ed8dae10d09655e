// The data exports, settings through calls, number conversion and error texts: what a host
// puts in and gets out, checked on the wire and through the getters.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api_fixture.h"

using namespace apitest;

namespace {

// A terminal whose first data answer is `payload` (a VAR packet), then ACK 4.
Script Sends(const std::string& payload) {
    auto acks = std::make_shared<int>(0);
    return [payload, acks](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 4) return {Eot()};
        if (f.type == 6) return {++*acks == 1 ? MakeFrame(25, payload) : Ack(4)};
        return {Ack(0)};
    };
}

}  // namespace

TEST_F(PosApi, SettingsThroughCalls) {
    struct Case { const char* key; const char* value; const char* readKey; const char* expected; };
    const Case cases[] = {
        {"Protocol", "20", "protocol", "20"},
        {"INDEX", "3", "INDEX", "3"},
        {"DECIMAL", "", "DECIMAL", " "},
        {"SEPARATOR", "|x", "SEPARATOR", "|"},
        {"COM_STOP_BIT", "", "COM_STOP_BIT", "1"},
        {"COM_STOP_BIT", "2", "COM_STOP_BIT", "2"},
        {"IGNORE_POS_ERROR", "TRUE", "IGNORE_POS_ERROR", "0"},
        {"TIMEOUT", "250ms", "TIMEOUT", "250"},
        {"RETRY", "x", "RETRY", "0"},
        {"ECR_NUMBER", "7", "POS_NUMBER", "7"},
        {"LPT_PORT", "LPT2", "lpt_port", "LPT2"},
        {"NO_SUCH_KEY", "1", "NO_SUCH_KEY", ""},
    };
    for (const auto& c : cases) {
        POS_ConfigSet(c.key, c.value);
        EXPECT_EQ(Text(POS_ConfigGet(c.readKey)), c.expected) << c.key << "=" << c.value;
    }
    struct Flag { const char* value; const char* expected; };
    for (const Flag& f : {Flag{"true", "1"}, Flag{"TRUE", "1"}, Flag{"1", "1"}, Flag{"7", "1"},
                          Flag{"yes", "0"}, Flag{"", "0"}, Flag{"0", "0"}}) {
        POS_ConfigSet("LOG_TO_FILE_BYTE", f.value);
        EXPECT_EQ(Text(POS_ConfigGet("LOG_TO_FILE_BYTE")), f.expected) << f.value;
    }
    // One result buffer: an earlier result pointer shows the later value.
    const char* first = POS_ConfigGet("APP_NUMBER");
    POS_ConfigGet("POS_NUMBER");
    EXPECT_EQ(Text(first), "7");
}

// The three text results share one buffer that each call overwrites in place: a pointer from
// an earlier call stays readable (it never points into freed memory) and shows the latest
// result. The values are longer than a short string keeps inline.
TEST_F(PosApi, ResultPointersStayValidAndShowTheLatestResult) {
    POS_ConfigSet("TCP_IP", "terminal-with-a-long-host-name.example");
    POS_ConfigSet("PASSWORD", "a password long enough to need the heap");
    const char* first = POS_ConfigGet("TCP_IP");
    const char* second = POS_ConfigGet("PASSWORD");
    EXPECT_EQ(Text(first), "a password long enough to need the heap");
    EXPECT_EQ(Text(second), Text(first));

    const char* timeout = POS_ErrorText(6);
    const char* aborted = POS_ErrorText(16);
    EXPECT_EQ(Text(timeout), "User terminated communication");
    EXPECT_EQ(std::string(timeout) + "|" + aborted, "User terminated communication|User terminated communication");

    // A result longer than the buffer arrives cut and terminated.
    const std::string huge(3 * POS_RESULT_BUFFER, 'x');
    POS_ConfigSet("STORE_RAW", huge.c_str());
    EXPECT_EQ(std::strlen(POS_ConfigGet("STORE_RAW")), static_cast<size_t>(POS_RESULT_BUFFER - 1));
    EXPECT_EQ(std::strlen(first), static_cast<size_t>(POS_RESULT_BUFFER - 1));
}

// A number a setting cannot hold is refused: the setting keeps its value, the last error is
// 34002 and its text names the key. The next setting that is taken ends the refusal.
TEST_F(PosApi, NumbersASettingCannotHoldAreRefused) {
    struct Case { const char* key; const char* good; const char* bad; };
    const Case refused[] = {
        {"PROTOCOL", "20", "99999999999"},  {"RETRY", "4", "-5"},       {"COM_BAUD", "9600", "-9600"},
        {"TCP_IP_PORT", "4000", "99999999"}, {"TIMEOUT", "300", "-1"},    {"COM_PARIT_BIT", "7", "256"},
        {"COM_PARITY", "2", "-1"},           {"WACK", "5", "4294967296"}, {"LANGUAGE", "1033", "-1051"},
        {"INDEX", "2", "3000000000"},        {"MODEM_WAIT", "12", "-30"},  {"IGNORE_POS_ERROR", "1", "2147483648"},
    };
    for (const auto& c : refused) {
        POS_ConfigSet(c.key, c.good);
        ASSERT_EQ(POS_ErrorCode(), 0) << c.key;
        POS_ConfigSet(c.key, c.bad);
        EXPECT_EQ(Text(POS_ConfigGet(c.key)), c.good) << c.key << "=" << c.bad;
        EXPECT_EQ(POS_ErrorCode(), 34002) << c.key << "=" << c.bad;
        EXPECT_EQ(Text(POS_ErrorText(34002)), std::string("Entered value is out of valid range (") + c.key + ")");
        POS_ConfigSet("APP_NUMBER", "999");   // taken: the refusal is over
        EXPECT_EQ(POS_ErrorCode(), 0) << c.key;
    }
    // The bounds themselves are numbers the settings hold.
    const Case held[] = {{"TCP_IP_PORT", "65535", ""}, {"COM_PARITY", "255", ""}, {"PROTOCOL", "2147483647", ""},
                         {"IGNORE_POS_ERROR", "-2147483648", ""}, {"TIMEOUT", "0", ""}};
    for (const auto& c : held) {
        POS_ConfigSet(c.key, c.good);
        EXPECT_EQ(Text(POS_ConfigGet(c.key)), c.good) << c.key;
        EXPECT_EQ(POS_ErrorCode(), 0) << c.key;
    }
    POS_ConfigSet("LANGUAGE", "1051");
    POS_ConfigSet("TIMEOUT", "-1");
    EXPECT_EQ(Text(POS_ErrorText(34002)), "Zadan\xE1 hodnota je mimo povolen\xE9ho rozsahu (TIMEOUT)");
    // An error of an exchange is no refusal: a setting leaves it.
    POS_ErrorWrite(6);
    POS_ConfigSet("TIMEOUT", "500");
    EXPECT_EQ(POS_ErrorCode(), 6);
}

TEST_F(PosApi, LinkKindsExcludeEachOther) {
    struct Step { const char* key; const char* value; const char* com, *lpt, *tcp, *kind; };
    const Step steps[] = {
        {"COM_LPT_TCP", "2", "0", "0", "1", "2"},
        {"COM_LPT_TCP", "1", "0", "1", "0", "1"},
        {"COM_LPT_TCP", "7", "0", "1", "0", "1"},
        {"LPT_YN", "0", "0", "0", "0", ""},
        {"COM_YN", "1", "1", "0", "0", "0"},
        {"TCP_IP_YN", "true", "0", "0", "1", "2"},
    };
    for (const auto& s : steps) {
        POS_ConfigSet(s.key, s.value);
        EXPECT_EQ(Text(POS_ConfigGet("COM_YN")), s.com) << s.key << "=" << s.value;
        EXPECT_EQ(Text(POS_ConfigGet("LPT_YN")), s.lpt) << s.key << "=" << s.value;
        EXPECT_EQ(Text(POS_ConfigGet("TCP_IP_YN")), s.tcp) << s.key << "=" << s.value;
        EXPECT_EQ(Text(POS_ConfigGet("COM_LPT_TCP")), s.kind) << s.key << "=" << s.value;
    }
}

TEST_F(PosApi, DecimalConversionBothWays) {
    POS_ConfigSet("DECIMAL", ",");
    struct Case { const char* in; int toDot; const char* out; bool valid; };
    const Case cases[] = {
        {"-12,50", 1, "-12.50", true},
        {" 1,5", 1, " 1,5", false},      // no leading blanks towards the dot
        {"  12.5", 0, "  12,5", true},   // up to ten blanks the other way
        {"1.2.3", 0, "1.2.3", false},
        {"1,2,3", 1, "1,2,3", false},
        {"", 1, "", false},
        {"-", 1, "-", false},
        {"12", 1, "12", true},
    };
    for (const auto& c : cases) {
        PosString s{};
        s.text = strdup(c.in);
        s.length = std::strlen(c.in);
        EXPECT_EQ(POS_ConvNumber(&s, c.toDot) != 0, c.valid) << c.in;
        EXPECT_EQ(std::string(s.text, s.length), c.out) << c.in;
        PosStringFree(&s);
        char buf[32];
        std::strcpy(buf, c.in);
        POS_ConvNumberA(buf, c.toDot);
        EXPECT_EQ(std::string(buf), c.out) << c.in;
    }
    POS_ConfigSet("DECIMAL", ".");
    PosString s{};
    s.text = strdup("abc");
    s.length = 3;
    EXPECT_TRUE(POS_ConvNumber(&s, 1));   // with "." nothing is checked
    PosStringFree(&s);
}

TEST_F(PosApi, ErrorTextsInThreeLanguagesAsCodePageBytes) {
    struct Case { int language; int code; const char* text; };
    const Case cases[] = {
        {1051, 25, "Zariadenie na TCP/IP adrese neodpoved\xE1"},
        {0, 25, "Requested POS not found"},
        {0, 40, "Unknown communication error"},
        {1051, 40, "Nezn\xE1ma chyba"},
        {1047, 40, "Nezanana napaka v komunikaciji"},
        {1047, 10, "Komunikacija nemogo\xC0" "a"},
        {1051, 19, "POS poslal  neo\xE8" "ak\xE1van\xFA odpove\xEF"},
        {0, 36, "TCP/IP communication error number: "},
        {1047, 33, "Modem isn't available"},
        {1029, 0, "Communication finished OK"},
        {1051, 0, "Prenos ukon\xE8" "en\xFD spr\xE1vne"},
        {0, 151, "Parameter \"STORE_RAW\" not given. This parameter is neccessary for storing of signed journal data."},
    };
    for (const auto& c : cases) {
        POS_ConfigSet("LANGUAGE", std::to_string(c.language).c_str());
        EXPECT_EQ(Text(POS_ErrorText(c.code)), c.text) << c.language << "/" << c.code;
    }
}

TEST_F(PosApi, ReceivedValuesThroughEveryGetter) {
    Peer peer;
    peer.ListenTcp(Sends(Val("12.50") + Val("AB") + Unhex("0C 00 41 00 E1 00 0D") + Val("tail")));
    UseTcp(peer);
    POS_SetJob(21, 0);
    for (const char* h : {"PRICE", "CODE", "NAME", "LAST"}) POS_HeadAdd(h);
    ASSERT_EQ(POS_Receive(), 0);

    EXPECT_EQ(Text(POS_GetDataFox()), "12.50;PRICE");

    char wide[POS_WIDE_BUFFER];
    char name[POS_VALUE_BUFFER];
    int zero = 5;
    EXPECT_EQ(POS_GetDataW(wide, &zero, name), 2);
    EXPECT_EQ(std::string(wide, 6), std::string("\0A\0B\0\0", 6));
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(std::string(name), "CODE");

    PosString value{}, nm{};
    EXPECT_EQ(POS_GetDataU(&value, &nm), 3);
    EXPECT_EQ(std::string(value.text, value.length), std::string("\0A\0\xE1", 4));
    PosStringFree(&value);
    PosStringFree(&nm);

    char a[POS_VALUE_BUFFER];
    EXPECT_EQ(POS_GetDataA(a, name), 4);
    EXPECT_EQ(std::string(a), "tail");
    EXPECT_EQ(std::string(name), "LAST");
    EXPECT_EQ(POS_GetDataA(a, name), 0);
    EXPECT_EQ(Text(POS_HeadGet(-1)), "");
    EXPECT_EQ(Text(POS_HeadGet(4)), "");
    EXPECT_EQ(Text(POS_HeadGet(3)), "LAST");
}

// Reading stops where the values stop: a record with fewer values than HEAD names, and the
// empty payload after the last receive, give 0 however many names remain.
TEST_F(PosApi, GettersAnswerZeroWhenNoValueIsLeft) {
    Peer peer;
    peer.ListenTcp(Sends(Val("1") + Val("Bread")));
    UseTcp(peer);
    POS_SetJob(20, 0);
    for (const char* h : {"PLU_ID", "NAME", "PRICE"}) POS_HeadAdd(h);
    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_FALSE(POS_IsFinish());
    char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
    EXPECT_EQ(POS_GetDataA(value, name), 1);
    EXPECT_EQ(POS_GetDataA(value, name), 2);
    EXPECT_EQ(std::string(value), "Bread");
    EXPECT_EQ(POS_GetDataA(value, name), 0) << "PRICE has no value in this record";

    ASSERT_EQ(POS_Receive(), 0);
    EXPECT_TRUE(POS_IsFinish());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(POS_GetDataA(value, name), 0) << i;
        EXPECT_EQ(std::string(value), "") << i;
    }
    PosString v{}, n{};
    EXPECT_EQ(POS_GetData(&v, &n), 0);
    EXPECT_EQ(POS_GetDataU(&v, &n), 0);
    PosStringFree(&v);
    PosStringFree(&n);
    EXPECT_EQ(Text(POS_GetDataFox()), ";PLU_ID") << "no value part; the name at the cursor";
}

// The A getter hands each value and name over exactly: nothing of a longer value read before
// is left behind a shorter one, and the end of the packet empties both buffers.
TEST_F(PosApi, EachValueReplacesTheOneBeforeInTheCallersBuffers) {
    Peer peer;
    peer.ListenTcp(Sends(Val("a much longer first value") + Val("x") + Val("")));
    UseTcp(peer);
    POS_SetJob(21, 0);
    for (const char* h : {"A_LONG_FIELD_NAME", "S", "E"}) POS_HeadAdd(h);
    ASSERT_EQ(POS_Receive(), 0);
    char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
    const std::pair<const char*, const char*> expected[] = {
        {"a much longer first value", "A_LONG_FIELD_NAME"}, {"x", "S"}, {"", "E"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(POS_GetDataA(value, name), i + 1);
        EXPECT_EQ(std::string(value), expected[i].first) << i;
        EXPECT_EQ(std::string(name), expected[i].second) << i;
    }
    EXPECT_EQ(POS_GetDataA(value, name), 0);
    EXPECT_EQ(std::string(value), "");
    EXPECT_EQ(std::string(name), "");
}

TEST_F(PosApi, UtfValueComesBackInTheCodePage) {
    Peer peer;
    peer.ListenTcp(Sends(Unhex("0C 00 41 00 E1 01 0D 00 0D")));
    UseTcp(peer);
    POS_SetJob(21, 0);
    POS_HeadAdd("NAME");
    ASSERT_EQ(POS_Receive(), 0);
    PosString value{}, name{};
    EXPECT_EQ(POS_GetData(&value, &name), 1);
    EXPECT_EQ(std::string(value.text, value.length), "A\xE1\xE8");   // U+010D is 0xE8
    PosStringFree(&value);
    PosStringFree(&name);
}

TEST_F(PosApi, IndexValueFromItsPositionOrThePacketCounter) {
    Peer peer;
    peer.ListenTcp(Sends(Val("A") + Val("B;x") + Val("C")));
    UseTcp(peer);
    POS_ConfigSet("INDEX", "2");
    POS_SetJob(21, 0);
    for (const char* h : {"F1", "F2", "F3"}) POS_HeadAdd(h);
    ASSERT_EQ(POS_Receive(), 0);
    char v[POS_VALUE_BUFFER], n[POS_VALUE_BUFFER];
    while (POS_GetDataA(v, n) != 0) {}
    EXPECT_EQ(Text(POS_GetIndex()), "B");
    POS_ConfigSet("INDEX", "1");
    EXPECT_EQ(Text(POS_GetIndex()), "1");

    // The cursor is 8 bits: 300 is position 44, where the next value becomes the index value.
    POS_ConfigSet("INDEX", "45");
    POS_HeadSetStart(300);
    POS_SetData("at44;rest");
    EXPECT_EQ(Text(POS_GetIndex()), "at44");
}

// A packet may hold more values than a byte can count: every one of them is read, each step
// answers its position, and only the value at the INDEX position becomes the index value.
TEST_F(PosApi, EveryValueOfALongPacketIsRead) {
    constexpr int kValues = 300;
    std::string payload;
    for (int i = 0; i < kValues; ++i) payload += Val("v" + std::to_string(i));
    Peer peer;
    peer.ListenTcp(Sends(payload));
    UseTcp(peer);
    POS_ConfigSet("INDEX", "2");
    POS_SetJob(21, 0);
    for (int i = 0; i < kValues; ++i) POS_HeadAdd(("F" + std::to_string(i)).c_str());
    ASSERT_EQ(POS_Receive(), 0);
    char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
    int read = 0;
    for (int step; (step = POS_GetDataA(value, name)) != 0; ++read) {
        ASSERT_EQ(step, read + 1);
        ASSERT_EQ(std::string(value), "v" + std::to_string(read));
        ASSERT_EQ(std::string(name), "F" + std::to_string(read));
    }
    EXPECT_EQ(read, kValues);
    EXPECT_EQ(Text(POS_GetIndex()), "v1");
}

TEST_F(PosApi, KeyValuePairs) {
    Peer peer;
    peer.ListenTcp(Sends(Val("K1") + Val("V1") + Val("K2") + Val("V2")));
    UseTcp(peer);
    POS_SetJob(21, 0);
    ASSERT_EQ(POS_Receive(), 0);
    char value[POS_VALUE_BUFFER] = "keep", key[POS_VALUE_BUFFER];
    EXPECT_EQ(POS_GetDataKeybA(value, key), 1);
    EXPECT_EQ(std::string(key) + "=" + value, "K1=V1");
    PosString v{}, k{};
    EXPECT_EQ(POS_GetDataKeyb(&v, &k), 2);
    EXPECT_EQ(std::string(k.text) + "=" + v.text, "K2=V2");
    EXPECT_EQ(POS_GetDataKeyb(&v, &k), 0);
    EXPECT_EQ(std::string(v.text), "V2");   // untouched when none is left
    PosStringFree(&v);
    PosStringFree(&k);
}

TEST_F(PosApi, OverlongValuesNeverOverrunTheCallersBuffer) {
    // A HEAD name has no protocol limit; the buffer gets at most POS_MAX_VALUE bytes. In
    // job-only mode the name is handed out even when no value is left.
    POS_SetJob(43, 0);
    const std::string longName(5000, 'n');
    POS_HeadAdd(longName.c_str());
    std::vector<char> value(POS_VALUE_BUFFER + 16, 'G'), name(POS_VALUE_BUFFER + 16, 'G');
    POS_GetDataA(value.data(), name.data());
    EXPECT_EQ(std::strlen(name.data()), static_cast<size_t>(POS_MAX_VALUE));
    EXPECT_EQ(name[POS_VALUE_BUFFER], 'G');
}

TEST_F(PosApi, EveryWayOfSettingAValueOnTheWire) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_SetJob(10, 0);
    POS_SetDataAL("a\0b", 3);
    POS_SetDataU("\x01\x0D", 2);

    POS_VARIANT r8{};
    r8.vt = POS_VT_R8;
    r8.dblVal = 2.5;
    POS_SetDataOle(r8);
    POS_VARIANT i4{};
    i4.vt = POS_VT_I4;
    i4.lVal = -42;
    POS_SetDataOle(i4);
    POS_VARIANT b{};
    b.vt = POS_VT_BOOL;
    b.boolVal = -1;
    POS_SetDataOle(b);
    POS_VARIANT s{};
    s.vt = POS_VT_BSTR;
    s.bstrVal = static_cast<uint16_t*>(std::malloc(4 * sizeof(uint16_t)));
    const uint16_t chars[] = {0x010C, 'a', 'j', 0};   // "Čaj", freed by the library
    std::memcpy(s.bstrVal, chars, sizeof chars);
    POS_SetDataOle(s);
    POS_VARIANT empty{};
    POS_SetDataOle(empty);
    double d = 1.25;
    POS_VARIANT ref{};
    ref.vt = POS_VT_R8 | POS_VT_BYREF;
    ref.pdblVal = &d;
    POS_SetDataOle(ref);

    ASSERT_EQ(POS_Send(), 0);
    POS_Close();
    const auto f = peer.Frames();
    ASSERT_GE(f.size(), 4u);   // ENQ, JOB, HEAD, VAR
    EXPECT_EQ(Hex(f[3].payload), Hex(std::string("\x0A" "a\0b\x0B", 5) + std::string("\x0C\x01\x0D\x00\x0D", 5) +
                                     Val("2.500") + Val("-42") + Val("1") +
                                     Unhex("0C 01 0C 00 61 00 6A 00 0D") + Val("") + Val("1.250")));
}
