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

class PosApi : public ::testing::Test {
protected:
    PosApi() : cwd_(dir_.path()) {}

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
