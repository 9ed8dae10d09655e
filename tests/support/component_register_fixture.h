/*
 * Construction opens the terminal, publishes its path in the environment, and starts a thread that
 * serves the register until the destructor stops it. The variable belongs to the whole process, so
 * only one instance should live at a time.
 */
#pragma once
// An emulated component-family register serving the master side of a pseudo-terminal on a
// thread of this process; "COM3" names the slave side (COM3_DEVICE), as a host's port would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "devices/component_register/component_endpoint.h"
#include "devices/component_register/component_register.h"
#include "platform/pty.h"

namespace testsupport {

class ComponentRegisterOnPty {
public:
    // If no terminal opens, the test is marked failed and the register and endpoint stay null, so
    // device() and line() must not be called.
    explicit ComponentRegisterOnPty(emu::component::ComponentRegisterOptions options = {}) {
        if (!pty_.Open()) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        ::setenv("COM3_DEVICE", pty_.SlavePath().c_str(), 1);
        device_ = std::make_unique<emu::component::ComponentRegister>(std::move(options));
        endpoint_ = std::make_unique<emu::component::ComponentEndpoint>(pty_.MasterFd(), *device_);
        server_ = std::thread([this] {
            while (!stop_) endpoint_->ServeOnce(5);
        });
    }
    ~ComponentRegisterOnPty() {
        stop_ = true;
        // The thread uses this object's members, so it must end before they are destroyed; it was
        // never started if the terminal failed.
        if (server_.joinable()) server_.join();
        ::unsetenv("COM3_DEVICE");
    }
    ComponentRegisterOnPty(const ComponentRegisterOnPty&) = delete;
    ComponentRegisterOnPty& operator=(const ComponentRegisterOnPty&) = delete;

    emu::component::ComponentRegister& device() { return *device_; }
    emu::component::LineFaults& line() { return endpoint_->Faults(); }
    const std::string& slavePath() const { return pty_.SlavePath(); }

private:
    // Members are destroyed in reverse order, so the endpoint goes before the register and
    // terminal it was given.
    platform::PseudoTerminal pty_;
    std::unique_ptr<emu::component::ComponentRegister> device_;
    std::unique_ptr<emu::component::ComponentEndpoint> endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace testsupport
