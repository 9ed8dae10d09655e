#pragma once
// An emulated second-family register: it keeps a session per log-in, device tables, settings
// objects, two graphic logos, report counters, a status record and its electronic journal,
// and answers the session library's calls through quintrel::SessionEndpoint. With a state
// folder everything is kept there as readable text, loaded at start and written as it
// changes (docs/emulators.md).
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devices/session_register/journal.h"
#include "devices/session_register/objects.h"
#include "devices/session_register/tables.h"
#include "links/quintrel/device_endpoint.h"

namespace emu::session {

struct SessionRegisterOptions {
    uint32_t number = 1;            // the register's address (ECR_NUMBER)
    uint32_t portBaud = 9600;       // the rate its PC port announces (object 852)
    std::filesystem::path state;    // empty: keep nothing on disk
};

// The two log-in protocol texts the register accepts: plain and fiscal.
inline constexpr const char* kPlainProtocol = "TZ4180K 4.00 00";
inline constexpr const char* kFiscalProtocol = "TZ4180K 5.00 00";

// Faults for the next calls, set by tests or by the program's options.
struct SessionFaults {
    std::map<uint8_t, std::deque<int32_t>> deviceCodes;   // by operation: codes answered by its next calls
    int32_t replyWord = quintrel::kReplyAccepted;         // answered by the next replyCalls calls with a reply
    int replyCalls = 0;
    int busyPolls = 1;                                    // polls that answer "running" before "ready"
    std::set<std::pair<int, uint64_t>> undeletable;       // (device table, key) refused with 12320
    std::set<int> unclearable;                            // device tables whose clearing is refused (12320)
    uint32_t lockStatus = 0;                              // the status value of lock and unlock
    int extraJournalRecords = 0;                          // added to the record counts of journal blocks
};

// One call as the register saw it. `bytes` holds what the call carried: the request items,
// the record message, the key item or the object item; `fields` the field list.
struct CallRecord {
    uint8_t op = 0;
    uint32_t address = 0;
    int number = -1;       // table, job or object id; the request code for requests
    int job = -1;          // the job open at a request
    std::vector<uint8_t> bytes;
    std::vector<quintrel::FieldSpec> fields;
    std::string text;      // log-in: protocol and name, "|"-separated
    int32_t deviceCode = 0;
};

// Device codes the register answers.
inline constexpr int32_t kCodeOperator = 12293;
inline constexpr int32_t kCodeBadParameters = 12295;
inline constexpr int32_t kCodeNoConnection = 12300;
inline constexpr int32_t kCodeAlreadyConnected = 12301;
inline constexpr int32_t kCodeNoSuchSet = 12302;
inline constexpr int32_t kCodeInvalidOperation = 12303;
inline constexpr int32_t kCodeObjectSize = 12305;
inline constexpr int32_t kCodeObjectCount = 12306;
inline constexpr int32_t kCodeNoPrimaryKey = 12308;
inline constexpr int32_t kCodeFunctionCreated = 12311;
inline constexpr int32_t kCodeFunctionNotCreated = 12312;
inline constexpr int32_t kCodeNoSuchFunction = 12313;
inline constexpr int32_t kCodeFunctionRunning = 12314;
inline constexpr int32_t kCodeFunctionNotRunning = 12316;
inline constexpr int32_t kCodeFunctionParameters = 12317;
inline constexpr int32_t kCodeCannotErase = 12320;
inline constexpr int32_t kCodeConnectString = 12323;

class SessionRegister : public quintrel::SessionHandler {
public:
    explicit SessionRegister(SessionRegisterOptions options);

    using R = quintrel::CallResult;
    R Login(uint32_t address, std::span<const uint8_t> protocol, std::span<const uint8_t> name) override;
    R Logout(uint32_t address) override;
    R OpenTable(uint32_t address, uint16_t table, std::array<uint8_t, 20>& text1, std::array<uint8_t, 10>& text2) override;
    R CloseTable(uint32_t address) override;
    R ClearTable(uint32_t address) override;
    R RequestRange(uint32_t address, const std::vector<quintrel::Condition>& conditions) override;
    R StartTransfer(uint32_t address, int32_t& count, std::array<uint32_t, 4>& block) override;
    R SetWriteFields(uint32_t address, const std::vector<quintrel::FieldSpec>& fields) override;
    R SetReadFields(uint32_t address, const std::vector<uint16_t>& fields) override;
    R DeleteRecord(uint32_t address, const quintrel::Item& key) override;
    R PutRecord(uint32_t address, std::span<const uint8_t> message) override;
    R ReadRecords(uint32_t address, bool first, int32_t& count, std::array<uint32_t, 4>& block,
                  std::vector<uint8_t>& message) override;
    R OpenJob(uint32_t address, uint16_t job) override;
    R CloseJob(uint32_t address) override;
    R Request(uint32_t address, uint16_t code, std::span<const uint8_t> items) override;
    R Poll(uint32_t address, uint32_t& progress) override;
    R Fetch(uint32_t address, int32_t& count, std::vector<uint8_t>& answer) override;
    R ReadObject(uint32_t address, uint16_t id, std::vector<uint8_t>& item) override;
    R WriteObject(uint32_t address, uint16_t id, const quintrel::Item& item) override;

    // Thread-safe views and settings for tests (and the program's options).
    void SetFaults(const SessionFaults& faults);
    std::vector<CallRecord> Calls();
    void ClearCalls();
    bool LoggedIn();
    bool SetRecord(int table, const std::vector<std::pair<std::string, std::string>>& values);
    std::vector<std::vector<std::pair<std::string, std::string>>> Records(int table);
    std::optional<std::string> ObjectText(uint16_t id);
    bool SetObjectText(uint16_t id, const std::string& text);
    std::vector<uint8_t> Logo(int which);
    void SetMemoryObjects(int count);
    void SetStatus(int index, uint8_t value);
    void SetReport(int period, const std::string& name, const std::string& value);
    std::string Report(int period, const std::string& name);
    // The journal, to fill or inspect; hold the lock while using it.
    Journal& JournalData() { return journal_; }
    std::mutex& Mutex() { return mutex_; }
    void Save();

private:
    // Call bookkeeping: a fault code for the operation, or the session check.
    std::optional<R> Begin(uint8_t op, uint32_t address, CallRecord record, bool needsSession = true);
    R Done(R result);
    R Code(int32_t code) { return Done(R{code, quintrel::kReplyAccepted, false}); }
    bool UsesReply(uint8_t op) const;

    void Load();
    void SaveTable(int table);
    void SaveObjects();
    void SaveJournal();
    void SaveState();

    // Jobs: the answer of a request, or a device code refusing it.
    int32_t RunRequest(uint16_t code, std::span<const uint8_t> items, std::vector<uint8_t>& answer);
    int32_t ReportAnswer(int period, std::vector<uint8_t>& answer);
    int32_t StatusAnswer(std::vector<uint8_t>& answer);
    int32_t DownloadBlock(uint8_t kind, bool first, std::vector<uint8_t>& answer);
    int32_t FiscalTax(std::span<const uint8_t> items, std::vector<uint8_t>& answer);
    int32_t AddStock(std::span<const uint8_t> items, std::vector<uint8_t>& answer);

    // Table transfer helpers.
    const TableLayout* OpenDef() const;
    std::vector<uint64_t> MatchingKeys();
    uint32_t ReadRecordBytes() const;
    uint32_t WriteRecordBytes() const;

    SessionRegisterOptions options_;
    std::mutex mutex_;
    SessionFaults faults_;
    std::vector<CallRecord> calls_;
    CallRecord current_;

    // Session.
    bool loggedIn_ = false;
    bool fiscal_ = false;
    int job_ = -1;
    int table_ = -1;
    // The request in the open job.
    bool requestPending_ = false;
    int pollsLeft_ = 0;
    std::vector<uint8_t> answer_;
    // The table transfer.
    std::vector<uint16_t> readFields_;
    std::vector<quintrel::FieldSpec> writeFields_;
    bool writing_ = false;
    bool transferStarted_ = false;
    int32_t granted_ = 0;
    std::array<uint32_t, 4> block_{};
    struct RangeCondition {
        uint16_t field;
        uint16_t op;
        int64_t value;
    };
    std::vector<RangeCondition> conditions_;
    size_t cursor_ = 0;
    // The journal download in progress.
    std::vector<emu::session::JournalBlock> blocks_;
    size_t nextBlock_ = 0;

    TableStore tables_;
    ObjectStore objects_;
    Journal journal_;
    StatusRecord status_{};
    std::array<std::map<std::string, std::string>, 3> reports_;
};

}  // namespace emu::session
