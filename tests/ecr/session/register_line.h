#pragma once
// An emulated second-family register on the far side of a real pseudo-terminal, served by a
// thread of the test process; the port "COM<n>" names its slave side.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "devices/session_register/session_register.h"
#include "links/quintrel/device_endpoint.h"
#include "platform/pty.h"

namespace sessiontest {

class RegisterLine {
public:
    explicit RegisterLine(int port, emu::session::SessionRegisterOptions options = {}) {
        if (!pty_.Open()) return;
        ::setenv(("COM" + std::to_string(port) + "_DEVICE").c_str(), pty_.SlavePath().c_str(), 1);
        reg_ = std::make_unique<emu::session::SessionRegister>(std::move(options));
        endpoint_ = std::make_unique<quintrel::SessionEndpoint>(pty_.MasterFd(), *reg_);
        server_ = std::thread([this] {
            while (!stop_) endpoint_->ServeOnce(5);
        });
    }
    ~RegisterLine() {
        stop_ = true;
        if (server_.joinable()) server_.join();
    }
    bool Ready() const { return reg_ != nullptr; }
    emu::session::SessionRegister& Register() { return *reg_; }
    quintrel::LineFaults& Faults() { return endpoint_->Faults(); }
    // The operations the register saw, by name, in order.
    std::vector<std::string> OpNames() {
        std::vector<std::string> names;
        for (const auto& call : reg_->Calls()) names.push_back(quintrel::OpName(call.op));
        return names;
    }

private:
    platform::PseudoTerminal pty_;
    std::unique_ptr<emu::session::SessionRegister> reg_;
    std::unique_ptr<quintrel::SessionEndpoint> endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace sessiontest
