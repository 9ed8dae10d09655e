#pragma once
// An emulated first-family register: it keeps its identity, records per command code and
// record index, an online receipt and its journal, and answers the link protocol through
// varlek::DeviceEndpoint. With a state folder everything is kept there as readable text,
// loaded at start and written as it changes (docs/emulators.md).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/serial_register/online_receipt.h"
#include "devices/serial_register/table_store.h"
#include "links/varlek/device_endpoint.h"

namespace emu {

struct SerialRegisterOptions {
    uint32_t number = 0;            // register number (ECR_NUMBER); 0: from the state, else 1
    uint16_t model = 0;             // model code announced and accepted; 0: from the state, else 74
    std::filesystem::path state;    // empty: keep nothing on disk
    ReceiptSettings receipt;
};

// Faults for the next jobs, set by tests or by the program's options.
struct JobFaults {
    int refuseInit = 0;             // 1 number refused, 2 model refused, 3 not ready; once
    int deviceStatus = -1;          // status number reported by the next jobs (-1: none)
    int finalStatus = -1;           // final status of the next jobs (-1: real one)
    int lastError = -1;             // result ("LastErrorCode") of the next jobs' close
    int jobs = 1;                   // how many jobs the three faults above last
};

// One greeting as the register saw it: the number, model code and protocol variant asked for.
struct Greeting {
    uint32_t number = 0;
    uint16_t model = 0;
    uint8_t variant = 0;
};

// One job as the register saw it, for tests that check codes, counts, bytes and timing.
struct JobRecord {
    bool write = false;
    uint8_t code = 0;               // as on the wire (reads: command code + 128)
    uint32_t first = 0, count = 0;
    uint32_t bytes = 0;             // record bytes written, or answer bytes of a read
    std::vector<uint8_t> data;      // the records written (the first 64 KiB)
    std::chrono::steady_clock::time_point opened, closed;
    bool isClosed = false;
};

class SerialRegister : public varlek::DeviceHandler {
public:
    explicit SerialRegister(SerialRegisterOptions options);

    int32_t OnInit(uint32_t ecrNumber, uint16_t model, uint8_t variant) override;
    std::optional<uint16_t> OnIdent(uint32_t ecrNumber, uint8_t variant) override;
    varlek::OpenAnswer OnWriteOpen(uint8_t code, uint32_t first, uint32_t count, uint16_t recordSize) override;
    uint16_t OnWriteRecords(uint32_t index, std::span<const uint8_t> records, uint16_t recordSize,
                            std::span<char> marks) override;
    varlek::CloseAnswer OnWriteClose() override;
    varlek::ReadAnswer OnReadOpen(uint8_t code, uint32_t first, uint32_t count) override;
    varlek::ReadAnswer OnJournalOpen(uint8_t code) override;
    varlek::CloseAnswer OnReadClose() override;
    void OnAbort() override;

    // Thread-safe views for tests.
    JobFaults& Faults() { return faults_; }
    std::string Journal();
    std::vector<uint8_t> Record(uint8_t code, uint32_t index);
    bool ReceiptOpen();
    std::vector<JobRecord> Jobs();
    std::vector<Greeting> Greetings();
    void ClearJobs();
    std::mutex& Mutex() { return mutex_; }
    // The register's tables and counters (lock Mutex() while using them from another thread).
    TableStore& Tables() { return *tables_; }
    void SaveTables();

private:
    void Load();
    void SaveRecords(uint8_t code);
    void SaveCounters();
    void AppendJournal(const std::string& text);
    uint16_t TakeDeviceStatus(uint16_t real);
    // Starts a job: takes the faults meant for it.
    void BeginJob(bool write, uint8_t code, uint32_t first, uint32_t count);
    void EndJob(varlek::CloseAnswer& answer);

    SerialRegisterOptions options_;
    std::mutex mutex_;
    JobFaults faults_;
    std::map<uint8_t, std::map<uint32_t, std::vector<uint8_t>>> records_;
    OnlineReceipt receipt_;
    std::string journal_;

    // The write job in progress.
    uint8_t code_ = 0;
    uint32_t first_ = 0;
    bool online_ = false;
    bool busy_ = false;           // a table write while a receipt is open
    uint16_t jobStatus_ = 0;
    int faultStatus_ = -1, faultFinal_ = -1, faultError_ = -1;   // of the job in progress
    std::vector<JobRecord> jobs_;
    std::vector<Greeting> greetings_;
    std::map<uint32_t, std::vector<uint8_t>> incoming_;
    std::unique_ptr<TableStore> tables_;
    bool tableWrite_ = false;     // the write in progress is one of the tables' (tables_)
};

}  // namespace emu
