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

#include "devices/modem/modem_emulator.h"
#include "devices/serial_register/hourly_totals.h"
#include "devices/serial_register/journal_store.h"
#include "devices/serial_register/online_receipt.h"
#include "devices/serial_register/table_store.h"
#include "links/varlek/device_endpoint.h"

namespace emu {

struct SerialRegisterOptions {
    uint32_t number = 0;            // register number (ECR_NUMBER); 0: from the state, else 1
    uint16_t model = 0;             // model code announced and accepted; 0: from the state, else 75
    std::filesystem::path state;    // empty: keep nothing on disk
    ReceiptSettings receipt;
    // Model group: decides the journal line width (with the model code), the receipt stream's
    // code variant, the number of header lines and the layouts of the tables. 0: the model's.
    int group = 0;
    // Reported in the model parameter block (the PLU memory the register keeps, and its cashier
    // count), 0 to 65535; -1: the model's own (register_model.h).
    int32_t pluCapacity = -1;
    int32_t cashiers = -1;
    // Detection: answer the identity request only at this line rate (0: at any).
    uint32_t identBaud = 0;
    // The register sits behind a modem: frames reach it only while a call is up; modem
    // commands are answered by the emulated modem.
    bool behindModem = false;
    devices::ModemOptions modem;
};

// Faults for the next jobs, set by tests or by the program's options.
struct JobFaults {
    int refuseInit = 0;             // 1 number refused, 2 model refused, 3 not ready; once
    int deviceStatus = -1;          // status number reported by the next jobs (-1: none)
    int finalStatus = -1;           // final status of the next jobs (-1: real one)
    int lastError = -1;             // result ("LastErrorCode") of the next jobs' close
    int jobs = 1;                   // how many jobs the three faults above last
    // The journal length record announces these counts in place of the real ones (-1: real).
    int64_t announcedReceiptBytes = -1;
    int64_t announcedJournalRecords = -1;
    // A line the receipt download carries after each receipt's first line ("": none).
    std::string extraReceiptLine = "";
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
    bool AnswersIdentAt(uint32_t lineBaud) override;
    std::string OnModemCommand(const std::string& line) override;
    bool LineOpen() override;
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
    std::string Journal();                       // receipts as printed
    std::vector<std::string> JournalLines();     // the electronic journal
    std::vector<StoredReceipt> Receipts();       // the receipt memory
    HourlyTotals Hourly();
    bool ModemConnected();
    std::vector<std::string> ModemCommands();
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
    // Reads answered from the register's own state rather than from stored records.
    using ReadFn = std::vector<uint8_t> (SerialRegister::*)(uint32_t first, uint32_t count);
    struct ReadRow {
        uint8_t command;
        ReadFn read;
    };
    static const ReadRow kReads[];
    std::vector<uint8_t> ReadOnlineInfo(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadOnlineTax(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadJournalLength(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadJournal(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadReceipts(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadHourlyDay(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadHourlyPeriod(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadLogoHeader(uint32_t first, uint32_t count);
    std::vector<uint8_t> ReadLogoFooter(uint32_t first, uint32_t count);
    // Writes that act on the register's state when their job closes.
    using WriteFn = void (SerialRegister::*)();
    struct WriteRow {
        uint8_t command;
        WriteFn act;
    };
    static const WriteRow kWrites[];
    void ClearJournal();
    void ClearReceipts();
    void ClearDayTotals();
    void ClearPeriodTotals();
    void CloseReceipt(const StoredReceipt& receipt);
    void SaveJournalState();
    int HeaderLines() const;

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
    JournalStore store_;
    HourlyTotals hourly_;
    devices::ModemEmulator modem_;
    uint8_t variant_ = 1;         // protocol variant of the last greeting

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
