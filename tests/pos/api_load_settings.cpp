// What happens when the library is loaded: the settings file of the current folder, read once
// and winning over later calls, the built-in defaults, and an export table of exactly the 45
// POS_ functions. The library is loaded here with dlopen after the test has chosen its
// working folder, so this executable does not link it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

class LoadedLibrary {
public:
    LoadedLibrary() {
        handle_ = dlopen(POS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) ADD_FAILURE() << dlerror();
        set_ = reinterpret_cast<void (*)(const char*, const char*)>(Symbol("POS_ConfigSet"));
        get_ = reinterpret_cast<const char* (*)(const char*)>(Symbol("POS_ConfigGet"));
    }
    // Unloaded again, so the next test's load reads its own folder's settings file: a library
    // left loaded would be handed back as it is by the next dlopen.
    ~LoadedLibrary() {
        if (handle_) dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    void* Symbol(const char* name) { return handle_ ? dlsym(handle_, name) : nullptr; }
    void Set(const char* key, const char* value) { set_(key, value); }
    std::string Get(const char* key) { return get_(key); }

private:
    void* handle_ = nullptr;
    void (*set_)(const char*, const char*) = nullptr;
    const char* (*get_)(const char*) = nullptr;
};

using testsupport::WriteFile;

}  // namespace

TEST(PosLoad, SettingsFileWinsOverCallsForTheLifeOfTheProcess) {
    testsupport::TempDir dir;
    WriteFile(dir / "POSdll.cfg",
              "TIMEOUT=500\r\n"
              "timeout=700\r\n"
              "\r\n"
              "RETRY = 3\r\n"          // blanks belong to the key: matches nothing
              "Protocol=20\r\n"
              "LANGUAGE=1051\r\n"
              "COM_LPT_TCP=2\r\n"
              "no equals sign\r\n"
              "WACK=-3\r\n"           // a number the setting cannot hold: the default stays
              "APP_NUMBER=12=3");      // the value is everything after the first "="
    testsupport::WorkingDir cwd(dir.path());
    LoadedLibrary pos;
    struct Case { const char* key; const char* expected; };
    const Case loaded[] = {{"TIMEOUT", "700"}, {"RETRY", "10"}, {"PROTOCOL", "20"}, {"LANGUAGE", "1051"},
                           {"TCP_IP_YN", "1"}, {"COM_YN", "0"}, {"COM_LPT_TCP", "2"}, {"APP_NUMBER", "12=3"},
                           {"WACK", "50"}};
    for (const auto& c : loaded) EXPECT_EQ(pos.Get(c.key), c.expected) << c.key;

    pos.Set("TIMEOUT", "2000");
    pos.Set("timeout", "2000");
    pos.Set("protocol", "17");
    pos.Set("RETRY", "4");
    pos.Set("COM_YN", "1");   // a key the file does not hold
    EXPECT_EQ(pos.Get("TIMEOUT"), "700");
    EXPECT_EQ(pos.Get("PROTOCOL"), "20");
    EXPECT_EQ(pos.Get("RETRY"), "4");
    EXPECT_EQ(pos.Get("COM_YN"), "1");
    EXPECT_EQ(pos.Get("TCP_IP_YN"), "0");
}

TEST(PosLoad, DefaultsWithoutASettingsFile) {
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd(dir.path());
    LoadedLibrary pos;
    struct Case { const char* key; const char* expected; };
    const Case defaults[] = {
        {"APP_NUMBER", "999"}, {"POS_NUMBER", "1"}, {"ECR_NUMBER", "1"}, {"COM_YN", "1"},
        {"COMPLETE_PACKET", "0"}, {"DELETE_LOG_FILE", "1"}, {"IGNORE_POS_ERROR", "0"}, {"JOB_ONLY", "0"},
        {"JOURNAL_PRINTOUTS", "0"}, {"LANGUAGE", "0"}, {"LOG_TO_FILE", "1"}, {"LOG_TO_FILE_BYTE", "0"},
        {"LOG_TO_FILE_PACKET", "0"}, {"LPT_YN", "0"}, {"PASSWORD", ""}, {"POS_CLEAR_BEFORE", "0"},
        {"PRINT_REPORT", "1"}, {"PRINT_REPORT_JOURNAL", "1"}, {"PROTOCOL", "17"}, {"REPORT_TYPE", "0"},
        {"RETRY", "10"}, {"SEPARATOR", ";"}, {"LPT_PORT", "LPT1"}, {"COM_PORT", "COM2"},
        {"COM_BAUD", "115200"}, {"COM_PARIT_BIT", "8"}, {"COM_PARITY", "0"}, {"COM_STOP_BIT", "1"},
        {"TCP_IP", "127.0.0.1"}, {"TCP_IP_PORT", "0"}, {"TCP_IP_YN", "0"}, {"TIMEOUT", "1000"},
        {"WACK", "50"}, {"INDEX", "0"}, {"MODEM_YN", "0"}, {"MODEM_INIT", "ATE0V1"}, {"PHONE_NUMBER", ""},
        {"MODEM_TIMEOUT", "55"}, {"MODEM_WAIT", "30"}, {"STORE_RAW", ""}, {"FISCAL", "1"},
        {"COM_LPT_TCP", "0"},
    };
    EXPECT_EQ(std::size(defaults), 42u);
    for (const auto& c : defaults) EXPECT_EQ(pos.Get(c.key), c.expected) << c.key;
}

TEST(PosLoad, ExportTableHoldsExactlyThe45Functions) {
    const std::vector<std::string> expected = {
        "POS_Break", "POS_Clear", "POS_Close", "POS_ConfigGet", "POS_ConfigSet", "POS_ConvNumber",
        "POS_ConvNumberA", "POS_DataRemoveAll", "POS_DeleteLog", "POS_ErrorCode", "POS_ErrorText",
        "POS_ErrorWrite", "POS_GetData", "POS_GetDataA", "POS_GetDataFox", "POS_GetDataKeyb",
        "POS_GetDataKeybA", "POS_GetDataU", "POS_GetDataW", "POS_GetIndex", "POS_GetJob", "POS_GetLogPath",
        "POS_HeadAdd", "POS_HeadGet", "POS_HeadGetCount", "POS_HeadRemoveAll", "POS_HeadSetStart",
        "POS_IndexFieldRemoveAll", "POS_IndexFieldSet", "POS_IsFinish", "POS_ModemCall", "POS_ModemHangUp",
        "POS_ModemStatus", "POS_Receive", "POS_Send", "POS_Server_Connect", "POS_Server_Listen",
        "POS_Server_Stop", "POS_SetData", "POS_SetDataAL", "POS_SetDataOle", "POS_SetDataU", "POS_SetJob",
        "POS_Set_HWND", "POS_Test"};
    ASSERT_EQ(expected.size(), 45u);
    FILE* nm = popen("nm -D --defined-only " POS_LIBRARY_FILE, "r");
    ASSERT_NE(nm, nullptr);
    std::vector<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) != 3) continue;
        std::string symbol(name);
        // The version node the linker adds names the version, not a function.
        if (std::string(type) == "A") continue;
        exported.push_back(symbol.substr(0, symbol.find('@')));
    }
    pclose(nm);
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, expected);
}
