#pragma once
// Common set-up of the export tests: a temporary working folder (logs and relative files land
// there) and the library pointed at a scripted terminal on loopback TCP with short time-outs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_peer.h"
#include "platform/messages.h"
#include "pos.h"
#include "support/temp_dir.h"

namespace apitest {

// Every setting key of the library, the link kinds last (switching one on switches the others
// off, so they are put back after the rest).
inline const std::vector<std::string>& SettingKeys() {
    static const std::vector<std::string> keys = {
        "APP_NUMBER", "POS_NUMBER", "COMPLETE_PACKET", "DECIMAL", "DELETE_LOG_FILE", "IGNORE_POS_ERROR",
        "JOB_ONLY", "JOURNAL_PRINTOUTS", "LANGUAGE", "LOG_TO_FILE", "LOG_TO_FILE_BYTE", "LOG_TO_FILE_PACKET",
        "PASSWORD", "POS_CLEAR_BEFORE", "PRINT_REPORT", "PRINT_REPORT_JOURNAL", "PROTOCOL", "REPORT_TYPE",
        "RETRY", "SEPARATOR", "LPT_PORT", "COM_PORT", "COM_BAUD", "COM_PARIT_BIT", "COM_PARITY",
        "COM_STOP_BIT", "TCP_IP", "TCP_IP_PORT", "TIMEOUT", "WACK", "INDEX", "MODEM_YN", "MODEM_INIT",
        "PHONE_NUMBER", "MODEM_TIMEOUT", "MODEM_WAIT", "STORE_RAW", "FISCAL", "COM_YN", "LPT_YN", "TCP_IP_YN",
    };
    return keys;
}

// The library lives as long as the test process: every test starts from the settings and the
// session it had when it was loaded, whatever the tests before it changed.
class LoadState {
public:
    static void Restore() {
        static const LoadState atLoad;
        atLoad.PutBack();
    }

private:
    LoadState() {
        for (const std::string& key : SettingKeys()) values_.emplace_back(key, Text(POS_ConfigGet(key.c_str())));
    }
    void PutBack() const {
        POS_Close();
        POS_Set_HWND(0);
        // The day's log names the sender first, and the sender is whoever had the data of the
        // last exchange: a receive that starts (and is refused at once by a closed port, with
        // logging off) makes the terminal the sender again, as it is at load.
        POS_ConfigSet("LOG_TO_FILE", "0");
        POS_ConfigSet("DELETE_LOG_FILE", "0");
        POS_ConfigSet("TCP_IP_YN", "1");
        POS_ConfigSet("TCP_IP", "127.0.0.1");
        POS_ConfigSet("TCP_IP_PORT", "0");
        POS_Receive();
        POS_Close();
        for (const auto& [key, value] : values_) POS_ConfigSet(key.c_str(), value.c_str());
        // A link kind switched on clears the others: the ones that were on go last.
        for (const auto& [key, value] : values_)
            if (key.ends_with("_YN") && value == "1") POS_ConfigSet(key.c_str(), "1");
        POS_SetJob(21, 0);
        POS_HeadRemoveAll();
        POS_IndexFieldRemoveAll();
        POS_DataRemoveAll();
        POS_Clear();
    }
    static std::string Text(const char* text) { return text ? text : ""; }

    std::vector<std::pair<std::string, std::string>> values_;
};

class PosApi : public ::testing::Test {
protected:
    PosApi() : cwd_(dir_.path()) { LoadState::Restore(); }

    void UseTcp(Peer& peer) {
        POS_ConfigSet("TCP_IP_YN", "1");
        POS_ConfigSet("TCP_IP", "127.0.0.1");
        POS_ConfigSet("TCP_IP_PORT", std::to_string(peer.Port()).c_str());
        POS_ConfigSet("TIMEOUT", "500");
        POS_ConfigSet("RETRY", "1");
        POS_ConfigSet("WACK", "3");
    }

    // A terminal that acknowledges everything and answers EOT with EOT.
    static Script Agreeable() {
        return [](const Frame& f, int) -> std::vector<std::string> {
            if (f.type == 4) return {Eot()};
            return {Ack(0)};
        };
    }

    std::string File(const std::string& name) { return testsupport::ReadFile(dir_ / name); }
    std::string DayLog() {
        PosString path{};
        POS_GetLogPath(&path);
        std::string name(path.text, path.length);
        PosStringFree(&path);
        return File(name);
    }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_;
};

inline std::string Text(const char* text) { return text ? std::string(text) : std::string("<null>"); }

// A host window that records every message it gets, sent or posted, as "message/wparam/lparam".
struct Messages {
    static void Record(void* self, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam) {
        static_cast<Messages*>(self)->seen.push_back(std::to_string(message) + "/" + std::to_string(wparam) + "/" +
                                                     std::to_string(lparam));
    }
    Messages() { window = platform::RegisterWindow(Record, this); }
    ~Messages() { platform::UnregisterWindow(window); }
    std::vector<std::string> Pumped() {
        platform::PumpMessages(100);
        return seen;
    }
    platform::WindowHandle window;
    std::vector<std::string> seen;
};

}  // namespace apitest
