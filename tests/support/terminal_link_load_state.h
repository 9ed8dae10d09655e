#pragma once
// The terminal link library keeps its settings as long as the test process, apart from the
// register library's: a fixture that calls RestoreTerminalLinkLoadState() starts its test from
// the terminal link's settings at load and without index ranges, whatever the tests before it in the same process set.
#include <string>
#include <utility>
#include <vector>

#include "pos.h"

namespace terminallink {

class LoadState {
public:
    // As ecrcalls::RestoreLoadState: the first call reads the settings and changes nothing.
    static void Restore() {
        static bool first = true;
        static const LoadState atLoad;
        if (!first) atLoad.PutBack();
        first = false;
    }

private:
    // Every setting the terminal link reads back. The three link kinds exclude each other when
    // one is switched on, so they are put back apart, the one switched on last.
    static const std::vector<std::string>& Keys() {
        static const std::vector<std::string> keys = {
            "APP_NUMBER", "POS_NUMBER", "COMPLETE_PACKET", "DECIMAL", "DELETE_LOG_FILE",
            "IGNORE_POS_ERROR", "JOB_ONLY", "JOURNAL_PRINTOUTS", "LANGUAGE", "LOG_TO_FILE",
            "LOG_TO_FILE_BYTE", "LOG_TO_FILE_PACKET", "PASSWORD", "POS_CLEAR_BEFORE", "PRINT_REPORT",
            "PRINT_REPORT_JOURNAL", "PROTOCOL", "REPORT_TYPE", "RETRY", "SEPARATOR", "LPT_PORT",
            "COM_PORT", "COM_BAUD", "COM_PARIT_BIT", "COM_PARITY", "COM_STOP_BIT", "TCP_IP",
            "TCP_IP_PORT", "TIMEOUT", "WACK", "INDEX", "MODEM_YN", "MODEM_INIT", "PHONE_NUMBER",
            "MODEM_TIMEOUT", "MODEM_WAIT", "STORE_RAW", "FISCAL",
        };
        return keys;
    }
    static constexpr const char* kLinkKinds[] = {"COM_YN", "LPT_YN", "TCP_IP_YN"};

    static std::string Get(const std::string& key) {
        const char* value = POS_ConfigGet(key.c_str());
        return value ? value : "";
    }

    LoadState() {
        for (const std::string& key : Keys()) values_.emplace_back(key, Get(key));
        for (const char* kind : kLinkKinds) kinds_.emplace_back(kind, Get(kind));
    }
    // The index ranges too: the register library hands its ranges to the terminal link, and
    // removes them there only while a terminal row is current.
    void PutBack() const {
        POS_IndexFieldRemoveAll();
        for (const auto& [key, value] : values_)
            if (Get(key) != value) POS_ConfigSet(key.c_str(), value.c_str());
        for (const auto& [kind, value] : kinds_)
            if (value != "1") POS_ConfigSet(kind.c_str(), "0");
        for (const auto& [kind, value] : kinds_)
            if (value == "1") POS_ConfigSet(kind.c_str(), "1");
    }

    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::pair<std::string, std::string>> kinds_;
};

inline void RestoreTerminalLinkLoadState() { LoadState::Restore(); }

}  // namespace terminallink
