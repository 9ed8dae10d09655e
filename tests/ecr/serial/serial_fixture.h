#pragma once
// A host of libecr against an emulated first-family register: the register serves the master
// side of a pseudo-terminal on a thread of this process, the library opens "COM3" whose device
// is the slave side. Every test runs in its own process and in a fresh working folder (the
// library writes its logs there).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ecr_calls.h"
#include "devices/serial_register/serial_register.h"
#include "ecr.h"
#include "links/varlek/device_endpoint.h"
#include "platform/pty.h"
#include "support/temp_dir.h"
#include "support/ecr_load_state.h"

namespace serialtest {

using ecrcalls::Data;
using ecrcalls::ErrorText;
using ecrcalls::Head;
using ecrcalls::Record;
using ecrcalls::Value;

class SerialRegisterTest : public ::testing::Test {
protected:
    SerialRegisterTest() { ecrcalls::RestoreLoadState(); }
    // Starts the register with its number and model code.
    void StartRegister(uint32_t number, uint16_t model, int taxOrder = 0) {
        emu::SerialRegisterOptions options;
        options.number = number;
        options.model = model;
        options.receipt.taxOrder = taxOrder;
        StartRegister(std::move(options));
    }
    // Starts the register with options of the test's own (its state folder is the fixture's).
    void StartRegister(emu::SerialRegisterOptions options) {
        ASSERT_TRUE(pty_.Open());
        ::setenv("COM3_DEVICE", pty_.SlavePath().c_str(), 1);
        options.state = dir_ / "register";
        register_ = std::make_unique<emu::SerialRegister>(options);
        endpoint_ = std::make_unique<varlek::DeviceEndpoint>(pty_.MasterFd(), *register_);
        server_ = std::thread([this] {
            while (!stop_) endpoint_->ServeOnce(5);
        });
    }

    void TearDown() override {
        ECR_Close();
        stop_ = true;
        if (server_.joinable()) server_.join();
    }

    // The program's configuration calls: each must succeed.
    void Configure(const std::vector<std::pair<const char*, const char*>>& settings) {
        for (const auto& [name, value] : settings)
            ASSERT_EQ(ECR_ConfigSet(name, value), 1) << name << " = " << value << ": " << ErrorText();
    }


    void SetFaults(const emu::JobFaults& faults) {
        std::lock_guard lock(register_->Mutex());
        register_->Faults() = faults;
    }

    std::vector<emu::JobRecord> Jobs() { return register_->Jobs(); }
    std::string Journal() { return register_->Journal(); }
    varlek::DeviceFaults& LineFaults() { return endpoint_->Faults(); }

    static double Millis(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    platform::PseudoTerminal pty_;
    std::unique_ptr<emu::SerialRegister> register_;
    std::unique_ptr<varlek::DeviceEndpoint> endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// The program's settings for a fiscal sale (model row 1 of the fiscal table: group 4, model
// code 75, name length 14) and for a plain one (row 1 of the plain table: group 4, model 1).
inline const std::vector<std::pair<const char*, const char*>> kFiscalSettings = {
    {"LANGUAGE", "1051"}, {"FISCAL", "1"}, {"ECR_TYPE", "1"}, {"COM_YN", "1"}, {"ECR_NUMBER", "5"},
    {"COM_Port", "COM3"}, {"COM_Baud", "9600"}, {"Decimal", ","},
};
inline const std::vector<std::pair<const char*, const char*>> kPlainSettings = {
    {"LANGUAGE", "1051"}, {"FISCAL", "0"}, {"ECR_TYPE", "1"}, {"COM_YN", "1"}, {"ECR_NUMBER", "5"},
    {"COM_Port", "COM3"}, {"COM_Baud", "9600"}, {"Decimal", "."},
};
constexpr uint16_t kFiscalModel = 75;
constexpr uint16_t kPlainModel = 1;

}  // namespace serialtest
