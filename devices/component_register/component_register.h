#pragma once
// An emulated component-family register: the device our communication component talks to over
// the line of links/component/wire.h. It keeps tables, an online receipt, the printed journal,
// the sales journal as XML, report counters, fiscal memory, a logo and a clock; with a state
// folder it keeps all of them there as readable text files. Tests drive it in-process (through
// ComponentEndpoint on a pseudo-terminal); emu-component-register serves it as a program.
//
// Faults on request: any method can be made to answer a chosen status (and HRESULT) for its
// next calls instead of acting.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/component_register/counters.h"
#include "devices/component_register/online_receipt.h"
#include "devices/component_register/register_tables.h"
#include "links/component/wire.h"

namespace emu::component {

using Fields = std::map<std::string, std::string>;

struct ComponentRegisterOptions {
    std::filesystem::path state;   // empty: nothing is kept on disk
    int32_t model = 330;           // the model code the register answers Connect for
    int32_t ecrNumber = 1;
};

struct MethodFault {
    int32_t status = 0;
    int32_t hresult = 0;
    int remaining = 1;             // answers left; -1: every call
};

class ComponentRegister {
public:
    explicit ComponentRegister(ComponentRegisterOptions options);

    // One request of the line: the answer's payload (HRESULT, status, then the method's values).
    std::vector<uint8_t> Handle(uint8_t method, std::span<const uint8_t> payload);

    // The next `count` calls of `method` (-1: every call) answer `status` and `hresult` and do
    // nothing else.
    void SetFault(uint8_t method, int32_t status, int32_t hresult = 0, int count = 1);
    void ClearFaults();

    // What tests look at; each call takes the register's lock.
    std::vector<std::string> Calls() const;          // "Method(argument|argument)", secrets hidden
    void ClearCalls();
    std::vector<std::string> Journal() const;        // printed lines
    std::vector<std::string> Translog() const;       // XML elements
    std::vector<std::string> Reports() const;        // "Z_Report FINREPORT day print"
    std::vector<uint8_t> Logo() const;
    Counters CountersNow() const;
    bool ReceiptOpen() const;
    std::optional<Fields> Record(const std::string& table, int32_t key) const;

    // Seeding by tests.
    void PutRecord(const std::string& table, int32_t key, const Fields& fields);
    void AppendTranslog(const std::vector<std::string>& elements);
    void AppendJournal(const std::vector<std::string>& lines);
    // A further item of the fiscal information (listed by "fiscalinfo\gethead").
    void PutFiscalItem(const std::string& name, const std::string& value);

    // Where each call and its status are written as they happen (--verbose); null: nowhere.
    void SetLog(std::FILE* log);

private:
    struct Answer {
        int32_t status = 0;
        int32_t hresult = 0;
        kelvox::wire::Writer values;   // what follows HRESULT and status

        static Answer Of(int32_t status) {
            Answer a;
            a.status = status;
            return a;
        }
    };

    // Reads the call into `call`; acts on it only with `perform`.
    Answer Act(uint8_t method, std::span<const uint8_t> payload, std::string& call, bool perform);
    Answer OpenTable(const std::string& name);
    Answer SelectFields(const std::string& names);
    Answer CommitRanges();
    Answer NextValue(bool first);
    Answer GetValue(const std::string& key);
    Answer SetValue(const std::string& key, const std::string& values);
    Answer DeleteRecords(const std::string& first, const std::string& last);
    Answer Query(const std::string& path);
    Answer MakeReport(const std::string& name, const std::string& parameters);
    Answer ClearTable(const std::string& name);
    Answer OpenReceipt(const std::string& mode);
    Answer SendCommand(const std::string& code, const std::string& parameters);
    Answer CloseDocument();
    Answer ReadRaw(int32_t offset, int32_t most);
    Answer PutLogo(const std::vector<uint8_t>& bitmap);

    std::vector<int32_t> Keys(const TableDef& table) const;
    std::optional<std::string> Value(const TableDef& table, int32_t key, const std::string& field) const;
    std::string RecordText(const TableDef& table, int32_t key, const std::vector<std::string>& fields) const;
    ReceiptContext Context() const;
    void FinishReceipt(bool voided);
    void CloseReceiptDocument();
    void Print(const std::vector<std::string>& lines);
    std::string Now(const char* format) const;

    // State folder.
    void Load();
    void SeedDefaults();
    void SaveTable(const std::string& table) const;
    void SaveCounters() const;
    void SaveClock() const;
    void AppendLines(const char* file, const std::vector<std::string>& lines) const;
    void RewriteLines(const char* file, const std::vector<std::string>& lines) const;

    mutable std::mutex mutex_;
    ComponentRegisterOptions options_;
    std::map<std::string, std::map<int32_t, Fields>> tables_;
    std::vector<std::string> journal_, translog_, reports_, calls_;
    std::vector<uint8_t> logo_;
    Counters counters_;
    int64_t clockOffset_ = 0;   // seconds between the register's clock and the system's
    char decimal_ = '.';
    bool connected_ = false;
    OnlineReceipt receipt_;
    std::vector<std::string> lastReceipt_;
    std::vector<std::pair<std::string, std::string>> fiscalItems_;
    std::map<uint8_t, MethodFault> faults_;
    std::FILE* log_ = nullptr;

    struct OpenState {
        const TableDef* table = nullptr;
        std::vector<std::string> fields;
        std::vector<std::pair<int64_t, int64_t>> pending;
        bool sellOnly = false;
        bool committed = false;
        std::vector<int32_t> cursor;
        size_t position = 0;
    };
    OpenState open_;
};

}  // namespace emu::component
