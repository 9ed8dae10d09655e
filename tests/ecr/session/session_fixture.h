#pragma once
// A host of libecr against an emulated second-family register: the register serves the master
// side of a pseudo-terminal on a thread of this process, the library opens "COM4" whose device
// is the slave side. Every test runs in its own process and in a fresh working folder (the
// library writes its logs and files there).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/ecr_calls.h"
#include "ecr.h"
#include "register_line.h"
#include "support/temp_dir.h"
#include "support/ecr_load_state.h"

namespace sessiontest {

using ecrcalls::Data;
using ecrcalls::ErrorText;
using ecrcalls::Head;
using ecrcalls::Record;
using ecrcalls::Value;

constexpr int kPort = 4;
constexpr uint32_t kNumber = 3;

using Settings = std::vector<std::pair<const char*, const char*>>;

// Row 22 of the type tables is the second family's model.
inline const Settings kPlainSettings = {
    {"LANGUAGE", "1051"}, {"FISCAL", "0"},       {"ECR_TYPE", "22"},       {"COM_YN", "1"},
    {"ECR_NUMBER", "3"},  {"COM_Port", "COM4"},  {"COM_Baud", "38400"},    {"Decimal", "."},
};
inline const Settings kFiscalSettings = {
    {"LANGUAGE", "1051"}, {"FISCAL", "1"},       {"ECR_TYPE", "22"},       {"COM_YN", "1"},
    {"ECR_NUMBER", "3"},  {"COM_Port", "COM4"},  {"COM_Baud", "38400"},    {"Decimal", ","},
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() { ecrcalls::RestoreLoadState(); }
    void StartRegister(const Settings& settings = kPlainSettings) {
        emu::session::SessionRegisterOptions options;
        options.number = kNumber;
        options.state = dir_ / "register";
        line_ = std::make_unique<RegisterLine>(kPort, options);
        ASSERT_TRUE(line_->Ready());
        Configure(settings);
    }

    void TearDown() override {
        ECR_Close();
        line_.reset();
    }

    void Configure(const Settings& settings) {
        for (const auto& [name, value] : settings)
            ASSERT_EQ(ECR_ConfigSet(name, value), 1) << name << " = " << value << ": " << ErrorText();
    }

    emu::session::SessionRegister& Reg() { return line_->Register(); }
    std::vector<emu::session::CallRecord> Calls() { return Reg().Calls(); }
    void SetFaults(const emu::session::SessionFaults& faults) { Reg().SetFaults(faults); }

    // The requests the register saw as (job, request code, items).
    struct Seen {
        int job;
        int code;
        std::vector<uint8_t> items;
    };
    std::vector<Seen> Requests() {
        std::vector<Seen> out;
        for (const auto& c : Calls())
            if (c.op == quintrel::kOpRequest) out.push_back({c.job, c.number, c.bytes});
        return out;
    }
    std::vector<int> Jobs() {
        std::vector<int> out;
        for (const auto& c : Calls())
            if (c.op == quintrel::kOpOpenJob) out.push_back(c.number);
        return out;
    }
    std::vector<int> ObjectWrites() {
        std::vector<int> out;
        for (const auto& c : Calls())
            if (c.op == quintrel::kOpWriteObject) out.push_back(c.number);
        return out;
    }
    // A register record's value by field name.
    std::string RegisterValue(int table, size_t record, const std::string& field) {
        auto records = Reg().Records(table);
        if (record >= records.size()) return "<no record>";
        for (const auto& [name, value] : records[record])
            if (name == field) return value;
        return "<no field>";
    }

    static std::vector<std::string> AllData() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < ECR_DataCount(); ++i) out.push_back(Data(i));
        return out;
    }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    std::unique_ptr<RegisterLine> line_;
};

}  // namespace sessiontest
