#pragma once
// The emulated first-family register behind a pseudo-terminal mapped as COM3, its endpoint
// pacing both directions at the given line rate: the line both serial benchmarks drive.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "devices/serial_register/serial_register.h"
#include "links/varlek/device_endpoint.h"
#include "platform/pty.h"

namespace bench {

struct PacedRegister {
    std::thread server;
    std::atomic<bool> stop{false};
    platform::PseudoTerminal pty;
    std::unique_ptr<emu::SerialRegister> device;
    std::unique_ptr<varlek::DeviceEndpoint> endpoint;

    // `pluCapacity` >= 0 gives the register room for that many PLUs instead of its model's.
    bool Start(uint16_t model, int baud, int32_t pluCapacity = -1) {
        if (!pty.Open()) return false;
        ::setenv("COM3_DEVICE", pty.SlavePath().c_str(), 1);
        emu::SerialRegisterOptions options;
        options.number = 5;
        options.model = model;
        options.pluCapacity = pluCapacity;
        device = std::make_unique<emu::SerialRegister>(options);
        endpoint = std::make_unique<varlek::DeviceEndpoint>(pty.MasterFd(), *device);
        endpoint->Faults().baud = baud;
        server = std::thread([this] {
            while (!stop) endpoint->ServeOnce(2);
        });
        return true;
    }
    ~PacedRegister() {
        stop = true;
        if (server.joinable()) server.join();
    }
    uint64_t Wire() const { return endpoint->BytesIn() + endpoint->BytesOut(); }
};

}  // namespace bench
