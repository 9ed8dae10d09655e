#pragma once
// Table exchanges of the first family through the exports of libecr against the emulated
// register: the model rows a test runs on, and views of the register's own bytes.
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "serial_fixture.h"

// An export that must succeed; its error text otherwise.
#define ASSERT_ECR_OK(call) ASSERT_EQ((call), 1) << ErrorText()

namespace serialtest {

// A register model as the host chooses it: the type table (LANGUAGE, FISCAL) and the row, and
// the model code the emulated register then must have.
struct ModelRow {
    const char* what;       // for the test's messages: "group 4", "group 1 fiscal" ...
    const char* language;
    const char* fiscal;
    const char* row;
    uint16_t model;
};

// Test messages name a model by its description rather than by its bytes.
inline void PrintTo(const ModelRow& m, std::ostream* out) { *out << m.what; }

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

inline std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A text zero-padded (or cut) to a width, as hexadecimal bytes.
inline std::string TextHex(const std::string& text, size_t width) {
    std::vector<uint8_t> bytes(width, 0);
    for (size_t i = 0; i < text.size() && i < width; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    return Hex(bytes);
}

class TableTest : public SerialRegisterTest {
public:
    using Values = std::map<std::string, std::string>;

protected:
    // Starts the register of the model and sets the library to its row (register number 5).
    void Open(const ModelRow& m) {
        StartRegister(5, m.model);
        Configure({{"LANGUAGE", m.language}, {"FISCAL", m.fiscal}, {"ECR_TYPE", m.row}, {"COM_YN", "1"},
                   {"ECR_NUMBER", "5"}, {"COM_Port", "COM3"}, {"COM_Baud", "9600"}, {"Decimal", "."}});
    }

    // Runs `f` on the register's tables under its lock.
    template <class F>
    auto OnRegister(F&& f) {
        std::lock_guard lock(register_->Mutex());
        return f(register_->Tables());
    }

    // Every record of a receive, each as its heads and values; stops at the first ECR_Receive
    // that gives no record (or after `limit` records).
    std::vector<Values> ReceiveAll(size_t limit = 100000) {
        std::vector<Values> records;
        while (records.size() < limit && ECR_Receive() == 1) {
            Values values;
            for (int32_t i = 0; i < ECR_HeadCount(); ++i) values[Head(i)] = Data(i);
            records.push_back(std::move(values));
        }
        return records;
    }

    // The error text a host sees, in UTF-8.
    static std::string ErrorUtf8() { return platform::Cp1250ToUtf8(ErrorText()); }

    std::vector<emu::JobRecord> JobsWithCode(uint8_t code) {
        std::vector<emu::JobRecord> out;
        for (const auto& job : Jobs())
            if (job.code == code) out.push_back(job);
        return out;
    }
};

}  // namespace serialtest
