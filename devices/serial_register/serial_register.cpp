/*
 * Plays the register's side of the serial protocol: it answers greetings, takes record writes,
 * serves reads and keeps its state in text files. A write job runs through OnWriteOpen,
 * OnWriteRecords and OnWriteClose; online sale lines reach the receipt at once, while other
 * records are staged and take effect at the close. Reads are answered in full when they are
 * opened, from the register's own state, the table store or the plain records, in that order. The
 * protocol handlers lock mutex_, and the helpers they call rely on that lock. Armed faults can
 * replace the statuses a job reports.
 */
#include "devices/serial_register/serial_register.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <fstream>
#include <sstream>

namespace emu {

namespace {

constexpr uint8_t kOnlineSingle = 18, kOnlineBatch = 81, kOnlineInfo = 19, kOnlineTax = 20;
constexpr uint8_t kJournalLines = 63, kReceiptLines = 62;
constexpr uint8_t kJournalLength = 36, kJournalRecords = 34, kReceiptRecords = 32;
constexpr uint8_t kJournalClear = 35, kReceiptClear = 33, kDailyClear = 13, kPeriodClear = 14;
constexpr uint8_t kHourlyDay = 51, kHourlyPeriod = 52;
constexpr uint8_t kLogoHeader = 56, kLogoFooter = 48;
// A read is asked for with this bit added to the command: code 164 is 128 + 36, the journal
// length.
constexpr uint8_t kReadFlag = 128;
// The model of the guide's first sale (fiscal row 1): one that takes the online sale.
constexpr uint16_t kDefaultModel = 75;

// Receipt header and footer text blocks: a line count, then lines of 24 bytes.
constexpr size_t kLogoLineSize = 24;
constexpr size_t kFooterLines = 5;
constexpr int kFirstGroupWithNineHeaderLines = 9;

// Protocol variants whose registers keep a fiscal number.
constexpr uint8_t kFiscalVariants[] = {18, 27};

// The text goes to a neighbouring ".new" file that is then renamed over the target, so the old
// content stays until the new file is written. A rename error is ignored.
void WriteWhole(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temp = file;
    temp += ".new";
    {
        // The inner scope closes and flushes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::error_code ignored;
    std::filesystem::rename(temp, file, ignored);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) { s.push_back(kDigits[b >> 4]); s.push_back(kDigits[b & 15]); }
    return s;
}

// Reverses Hex: "1F" gives 1 * 16 + 15 = 31. An odd length or a character that is no hex digit
// rejects the whole text, while an empty text gives an empty vector.
std::optional<std::vector<uint8_t>> FromHex(const std::string& text) {
    if (text.size() % 2) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        // The digit test comes first because std::stoi throws on text it can't convert; the cast
        // is needed because isxdigit is undefined for negative char values.
        int hi = std::isxdigit(static_cast<unsigned char>(text[i])) ? std::stoi(text.substr(i, 1), nullptr, 16) : -1;
        int lo = std::isxdigit(static_cast<unsigned char>(text[i + 1])) ? std::stoi(text.substr(i + 1, 1), nullptr, 16) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

}  // namespace

// OnReadOpen searches these rows before the table store and the plain records, so a command listed
// here is not answered from either, unless its own reader looks there.
const SerialRegister::ReadRow SerialRegister::kReads[] = {
    {kOnlineInfo, &SerialRegister::ReadOnlineInfo},
    {kOnlineTax, &SerialRegister::ReadOnlineTax},
    {kJournalLength, &SerialRegister::ReadJournalLength},
    {kJournalRecords, &SerialRegister::ReadJournal},
    {kReceiptRecords, &SerialRegister::ReadReceipts},
    {kHourlyDay, &SerialRegister::ReadHourlyDay},
    {kHourlyPeriod, &SerialRegister::ReadHourlyPeriod},
    {kLogoHeader, &SerialRegister::ReadLogoHeader},
    {kLogoFooter, &SerialRegister::ReadLogoFooter},
};

// Commands that act when their write job closes. The job's records are stored first, then the
// action runs; a job refused as busy triggers none.
const SerialRegister::WriteRow SerialRegister::kWrites[] = {
    {kJournalClear, &SerialRegister::ClearJournal},
    {kReceiptClear, &SerialRegister::ClearReceipts},
    {kDailyClear, &SerialRegister::ClearDayTotals},
    {kPeriodClear, &SerialRegister::ClearPeriodTotals},
};

// The store starts with a default format because the real one depends on the identity, which Load
// settles. Load must also run before the model lookup, which needs the final model and group. The
// receipt keeps a reference to its settings inside options_.
SerialRegister::SerialRegister(SerialRegisterOptions options)
    : options_(std::move(options)), receipt_(options_.receipt), store_(JournalFormat{}), modem_(options_.modem) {
    Load();
    RegisterModel model = FindRegisterModel(options_.model);
    // The row is a copy, so these overrides leave the shared model table alone. Negative capacity
    // and cashier options keep the model's own value; others are cut to 16 bits, so 70000 becomes
    // 4464.
    model.group = options_.group;
    if (options_.pluCapacity >= 0) model.pluCapacity = static_cast<uint32_t>(options_.pluCapacity & 0xFFFF);
    if (options_.cashiers >= 0) model.cashiers = static_cast<uint32_t>(options_.cashiers & 0xFFFF);
    tables_ = std::make_unique<TableStore>(options_.number, model);
    if (!options_.state.empty()) tables_->Load(options_.state / "tables.txt");
}

void SerialRegister::SaveTables() {
    if (!options_.state.empty()) tables_->Save(options_.state / "tables.txt");
}

// Restores state in a fixed order: identity, format, then saved contents. Settling the format
// replaces store_, so loading the journal or receipts before that would lose them. With no state
// directory only the defaults are settled and nothing is read.
void SerialRegister::Load() {
    // The journal's form follows the model, so it is settled once the identity is known.
    const auto settleFormat = [this] {
        // Zero means "not given". A value from the options wins over the identity file, and the
        // file wins over these defaults.
        if (options_.number == 0) options_.number = 1;
        if (options_.model == 0) options_.model = kDefaultModel;
        // Has to follow the model default, since the group is looked up from the model.
        if (options_.group == 0) options_.group = FindRegisterModel(options_.model).group;
        JournalFormat format;
        const int width = JournalLineWidth(options_.group, options_.model);
        if (width > 0) format.lineWidth = width;
        format.codeVariant = ReceiptCodeVariant(options_.group);
        format.taxRates = options_.receipt.taxRates;
        store_ = JournalStore(format);
    };
    if (options_.state.empty()) {
        settleFormat();
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(options_.state / "records", ignored);
    std::ifstream identity(options_.state / "identity.txt");
    for (std::string line; std::getline(identity, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "number" && options_.number == 0) options_.number = static_cast<uint32_t>(std::stoul(value));
        if (key == "model" && options_.model == 0) options_.model = static_cast<uint16_t>(std::stoul(value));
    }
    settleFormat();
    // Writing the identity back lets a later start without an explicit number or model come up as
    // the same register.
    WriteWhole(options_.state / "identity.txt",
               "number=" + std::to_string(options_.number) + "\nmodel=" + std::to_string(options_.model) + "\n");
    // Each file is named after its command code, so "56.txt" fills table 56. Names that give no
    // number, or one outside 0 to 255, are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(options_.state / "records", ignored)) {
        int code = -1;
        try { code = std::stoi(entry.path().stem().string()); } catch (...) { continue; }
        if (code < 0 || code > 255) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            uint32_t index = 0;
            std::string hex;
            // A line holds a decimal index and the record in hex; a line that lacks either is
            // passed over, as is one whose hex does not decode.
            if (!(fields >> index >> hex)) continue;
            if (auto bytes = FromHex(hex)) records_[static_cast<uint8_t>(code)][index] = *bytes;
        }
    }
    std::ifstream counters(options_.state / "counters.txt");
    for (std::string line; std::getline(counters, line);)
        if (line.rfind("receipt=", 0) == 0) receipt_.SetReceiptNumber(std::stoi(line.substr(8)));
    // A file that can't be opened yields an empty string, so a first start goes through the same
    // loading calls.
    const auto readAll = [this](const char* name) {
        std::ifstream in(options_.state / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    journal_ = readAll("journal.txt");
    store_.LoadJournal(readAll("ejournal.txt"));
    store_.LoadReceipts(readAll("receipts.txt"));
    hourly_.Load(readAll("hourly.txt"));
}

// Writes the electronic journal, the receipts and the hourly totals together, since one closed
// receipt goes into both the store and the totals.
void SerialRegister::SaveJournalState() {
    if (options_.state.empty()) return;
    WriteWhole(options_.state / "ejournal.txt", store_.SaveJournal());
    WriteWhole(options_.state / "receipts.txt", store_.SaveReceipts());
    WriteWhole(options_.state / "hourly.txt", hourly_.Save());
}

// The receipt is counted under the hour in its own closing time, not the hour at which this runs.
// Saving comes last so the files include both updates.
void SerialRegister::CloseReceipt(const StoredReceipt& receipt) {
    store_.Add(receipt);
    hourly_.Add(receipt.time.tm_hour, receipt.total);
    SaveJournalState();
}

void SerialRegister::ClearJournal() { store_.ClearJournal(); SaveJournalState(); }
void SerialRegister::ClearReceipts() { store_.ClearReceipts(); SaveJournalState(); }
void SerialRegister::ClearDayTotals() { hourly_.ClearDay(); SaveJournalState(); }
void SerialRegister::ClearPeriodTotals() { hourly_.ClearPeriod(); SaveJournalState(); }

int SerialRegister::HeaderLines() const { return options_.group >= kFirstGroupWithNineHeaderLines ? 9 : 6; }

// Rewrites the whole file of one command code. Index 3 with bytes 0A FF becomes the line "3 0AFF".
void SerialRegister::SaveRecords(uint8_t code) {
    if (options_.state.empty()) return;
    std::string text;
    for (const auto& [index, bytes] : records_[code]) text += std::to_string(index) + " " + Hex(bytes) + "\n";
    WriteWhole(options_.state / "records" / (std::to_string(code) + ".txt"), text);
}

void SerialRegister::SaveCounters() {
    if (options_.state.empty()) return;
    WriteWhole(options_.state / "counters.txt", "receipt=" + std::to_string(receipt_.ReceiptNumber()) + "\n");
}

// The file is extended rather than rewritten, so it must already match journal_ up to this point;
// Load sets that up by reading it back.
void SerialRegister::AppendJournal(const std::string& text) {
    journal_ += text;
    if (options_.state.empty()) return;
    std::ofstream out(options_.state / "journal.txt", std::ios::binary | std::ios::app);
    out << text;
}

// A negative faultStatus_ means no override. Despite the name, the override is not used up here:
// it covers each status of the job until EndJob or the next BeginJob resets it.
uint16_t SerialRegister::TakeDeviceStatus(uint16_t real) {
    return faultStatus_ < 0 ? real : static_cast<uint16_t>(faultStatus_);
}

// Starts the job's log entry and copies any armed faults into the job's own fields, so they hold
// for the whole job even if the armed set runs out here.
void SerialRegister::BeginJob(bool write, uint8_t code, uint32_t first, uint32_t count) {
    faultStatus_ = faultFinal_ = faultError_ = -1;
    if (faults_.jobs > 0 && (faults_.deviceStatus >= 0 || faults_.finalStatus >= 0 || faults_.lastError >= 0)) {
        faultStatus_ = faults_.deviceStatus;
        faultFinal_ = faults_.finalStatus;
        faultError_ = faults_.lastError;
        // With jobs at 2, the first job lowers it to 1 and the second to 0. The second still gets
        // its faults, copied above; then the set is disarmed and the counter goes back to 1.
        if (--faults_.jobs == 0) {
            faults_.deviceStatus = faults_.finalStatus = faults_.lastError = -1;
            faults_.jobs = 1;
        }
    }
    JobRecord job;
    job.write = write;
    job.code = code;
    job.first = first;
    job.count = count;
    job.opened = std::chrono::steady_clock::now();
    if (jobs_.size() < 100000) jobs_.push_back(job);
}

// Runs after the handler has filled in its answer, so an armed fault replaces even a busy status.
// The isClosed test keeps the first closing time if a close is repeated.
void SerialRegister::EndJob(varlek::CloseAnswer& answer) {
    if (faultFinal_ >= 0) answer.finalStatus = faultFinal_;
    if (faultError_ >= 0) answer.result = faultError_;
    faultStatus_ = faultFinal_ = faultError_ = -1;
    if (!jobs_.empty() && !jobs_.back().isClosed) {
        jobs_.back().closed = std::chrono::steady_clock::now();
        jobs_.back().isClosed = true;
    }
}

// Returns a copy made under the lock, so the caller can look through it while jobs go on.
std::vector<JobRecord> SerialRegister::Jobs() {
    std::lock_guard lock(mutex_);
    return jobs_;
}

// Empties the log of greetings as well as the log of jobs.
void SerialRegister::ClearJobs() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    greetings_.clear();
}

std::vector<Greeting> SerialRegister::Greetings() {
    std::lock_guard lock(mutex_);
    return greetings_;
}

// Returns 0 to accept, 1 for a wrong register number and 2 for a wrong model. The greeting is
// logged and the variant kept even when refused, but the tables change mode only on acceptance.
int32_t SerialRegister::OnInit(uint32_t ecrNumber, uint16_t model, uint8_t variant) {
    std::lock_guard lock(mutex_);
    if (greetings_.size() < 100000) greetings_.push_back({ecrNumber, model, variant});
    variant_ = variant;
    if (faults_.refuseInit) {
        int refusal = faults_.refuseInit;
        // An armed refusal works once: it is cleared before it is returned, so the next greeting
        // is judged normally.
        faults_.refuseInit = 0;
        return refusal;
    }
    if (ecrNumber != options_.number) return 1;
    if (model != options_.model) return 2;
    tables_->SetMode(ModeOfVariant(variant));
    return 0;
}

// Stays silent unless the number is its own; the reply is the model code.
std::optional<uint16_t> SerialRegister::OnIdent(uint32_t ecrNumber, uint8_t) {
    std::lock_guard lock(mutex_);
    if (ecrNumber != options_.number) return std::nullopt;
    return options_.model;
}

// An identBaud of 0 answers at every line speed.
bool SerialRegister::AnswersIdentAt(uint32_t lineBaud) {
    std::lock_guard lock(mutex_);
    return options_.identBaud == 0 || lineBaud == options_.identBaud;
}

// Commands get the carriage return that ends a modem command line, but "+++" is passed bare
// because it is an escape sequence, not a command line.
std::string SerialRegister::OnModemCommand(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!options_.behindModem) return DeviceHandler::OnModemCommand(line);
    // The endpoint frames the answer with line ends of its own.
    std::string answer = modem_.Feed(line == "+++" ? line : line + "\r");
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](char c) { return c == '\r' || c == '\n'; }),
                 answer.end());
    return answer;
}

// Without a modem the line counts as open at all times. Behind one it needs a connection and data
// mode, so a modem switched back to command mode closes it.
bool SerialRegister::LineOpen() {
    std::lock_guard lock(mutex_);
    return !options_.behindModem || (modem_.Connected() && modem_.OnlineData());
}

// Sets up the state the record and close calls work from. Staged records are cleared here so that
// leftovers of an unfinished job can't slip into this one.
varlek::OpenAnswer SerialRegister::OnWriteOpen(uint8_t code, uint32_t first, uint32_t count, uint16_t recordSize) {
    std::lock_guard lock(mutex_);
    BeginJob(true, code, first, count);
    code_ = code;
    first_ = first;
    online_ = code == kOnlineSingle || code == kOnlineBatch;
    // Only sale lines may arrive while a receipt is open. The job is still taken in and is refused
    // at the close, where its staged data is dropped.
    busy_ = !online_ && receipt_.IsOpen();
    jobStatus_ = 0;
    incoming_.clear();
    tableWrite_ = !online_ && TableStore::TakesWrite(code);
    varlek::OpenAnswer answer;
    if (tableWrite_) answer.result = tables_->OpenWrite(code, first, count, recordSize);
    return answer;
}

// Handles one mark per record; records must hold at least marks.size() * recordSize bytes. A
// rejected record is marked '?' and ends the call, leaving the records after it untouched. Records
// staged as plain data leave their marks as the caller set them.
uint16_t SerialRegister::OnWriteRecords(uint32_t index, std::span<const uint8_t> records, uint16_t recordSize,
                                        std::span<char> marks) {
    std::lock_guard lock(mutex_);
    if (!jobs_.empty()) {
        JobRecord& job = jobs_.back();
        job.bytes += static_cast<uint32_t>(records.size());
        // The limit is tested before appending, so the kept data may pass 65536 bytes by one
        // block; the byte count above still covers everything.
        if (job.data.size() < 65536) job.data.insert(job.data.end(), records.begin(), records.end());
    }
    for (size_t i = 0; i < marks.size(); ++i) {
        std::span<const uint8_t> record = records.subspan(i * recordSize, recordSize);
        if (tableWrite_) {
            marks[i] = tables_->TakeRecord(index + static_cast<uint32_t>(i), record);
            if (marks[i] == '?') return TakeDeviceStatus(jobStatus_);
            continue;
        }
        if (!online_) {
            // The index is relative to the job: with first 10, index 2 and i 1 the record is
            // staged under 13.
            incoming_[first_ + index + static_cast<uint32_t>(i)].assign(record.begin(), record.end());
            continue;
        }
        std::string printed;
        uint16_t status = receipt_.Take(record, static_cast<int>(options_.number), printed);
        if (!printed.empty()) {
            AppendJournal(printed);
            SaveCounters();
        }
        // Closed() holds only until the next line is taken, so the receipt has to be booked here,
        // inside the loop; a batch may close several.
        if (const StoredReceipt* closed = receipt_.Closed()) {
            CloseReceipt(*closed);
            tables_->CountSale(*closed);
            SaveTables();
        }
        if (status == kNoReceipt) {
            // Clearing or closing with no receipt open is harmless: the line is taken, the
            // register only says so in its status.
            jobStatus_ = status;
            continue;
        }
        if (status != kAccepted) {
            marks[i] = '?';
            jobStatus_ = status;
            return TakeDeviceStatus(status);
        }
        marks[i] = '@';
    }
    return TakeDeviceStatus(jobStatus_);
}

// Makes the staged data final. A busy job stores nothing and runs no action; online jobs have
// nothing left to store, because their lines took effect on arrival.
varlek::CloseAnswer SerialRegister::OnWriteClose() {
    std::lock_guard lock(mutex_);
    varlek::CloseAnswer answer;
    answer.deviceStatus = TakeDeviceStatus(jobStatus_);
    if (busy_) {
        answer.finalStatus = varlek::kStatusBusy;
        if (tableWrite_) tables_->AbortWrite();
    } else if (!online_) {
        if (tableWrite_) {
            const std::string printed = tables_->CloseWrite();
            if (!printed.empty()) AppendJournal(printed);
            SaveTables();
        } else {
            // Replaces records with the same index and keeps the table's others. The moved-from
            // entries are cleared below.
            for (auto& [index, bytes] : incoming_) records_[code_][index] = std::move(bytes);
            SaveRecords(code_);
        }
        for (const WriteRow& row : kWrites)
            if (row.command == code_) (this->*row.act)();
    }
    incoming_.clear();
    EndJob(answer);
    return answer;
}

// Collects the whole answer at once; an empty one from the register's own readers or the plain
// records is reported as no data.
varlek::ReadAnswer SerialRegister::OnReadOpen(uint8_t code, uint32_t first, uint32_t count) {
    std::lock_guard lock(mutex_);
    BeginJob(false, code, first, count);
    varlek::ReadAnswer answer;
    answer.deviceStatus = TakeDeviceStatus(0);
    uint8_t command = static_cast<uint8_t>(code - kReadFlag);
    const ReadRow* own = nullptr;
    for (const ReadRow& row : kReads)
        if (row.command == command) own = &row;
    // Tested before the lookup result is used, because the subtraction wraps for codes below 128:
    // 36 would become 164.
    if (code < kReadFlag) {
        answer.result = varlek::kBadCommand;
    } else if (own) {
        answer.bytes = (this->*own->read)(first, count);
        if (answer.bytes.empty()) answer.result = varlek::kNoData;
    } else if (TableStore::AnswersRead(command)) {
        if (auto bytes = tables_->Read(command, first, count)) answer.bytes = std::move(*bytes);
        else answer.result = varlek::kNoData;
    } else {
        auto table = records_.find(command);
        if (table == records_.end()) {
            answer.result = varlek::kNoData;
        } else {
            // Stops at the first gap: with records 1, 2 and 4 stored, a read of four from 1
            // returns only 1 and 2.
            for (uint32_t i = first; i < first + count; ++i) {
                auto record = table->second.find(i);
                if (record == table->second.end()) break;
                answer.bytes.insert(answer.bytes.end(), record->second.begin(), record->second.end());
            }
            if (answer.bytes.empty()) answer.result = varlek::kNoData;
        }
    }
    // BeginJob has just run, so the job log can't be empty here.
    jobs_.back().bytes = static_cast<uint32_t>(answer.bytes.size());
    return answer;
}

// Returns the complete text of the journal or the receipts, with no range. Unlike in OnReadOpen,
// an empty text is not turned into a "no data" result.
varlek::ReadAnswer SerialRegister::OnJournalOpen(uint8_t code) {
    std::lock_guard lock(mutex_);
    BeginJob(false, code, 0, 0);
    varlek::ReadAnswer answer;
    answer.deviceStatus = TakeDeviceStatus(0);
    uint8_t command = static_cast<uint8_t>(code - kReadFlag);
    std::string text;
    if (command == kJournalLines) {
        text = store_.JournalText();
    } else if (command == kReceiptLines) {
        text = store_.ReceiptText();
        // The extra line goes only into this answer; the stored receipts stay as they are.
        if (!faults_.extraReceiptLine.empty()) {
            // After each receipt's head line.
            std::string withExtra;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                withExtra += line + "\n";
                if (line.rfind("DOCHDR", 0) == 0) withExtra += faults_.extraReceiptLine + "\n";
            }
            text = withExtra;
        }
    } else {
        answer.result = varlek::kBadCommand;
    }
    answer.bytes.assign(text.begin(), text.end());
    jobs_.back().bytes = static_cast<uint32_t>(answer.bytes.size());
    return answer;
}

// ---- reads answered from the register's state ------------------------------------------------

std::vector<uint8_t> SerialRegister::ReadOnlineInfo(uint32_t, uint32_t) { return receipt_.InfoRecord(); }

std::vector<uint8_t> SerialRegister::ReadOnlineTax(uint32_t, uint32_t) { return receipt_.TaxRecord(); }

// Two 32-bit values, lowest byte first: receipt bytes at 0 to 3, journal records at 4 to 7. A
// receipt length of 300 is sent as 2C 01 00 00.
std::vector<uint8_t> SerialRegister::ReadJournalLength(uint32_t, uint32_t) {
    // Receipt memory in bytes, electronic journal in records.
    const bool fiscal = std::ranges::find(kFiscalVariants, variant_) != std::end(kFiscalVariants);
    // The form of the stream depends on the variant last greeted with. ReadReceipts must choose it
    // the same way, or the length given here would not fit the bytes read there.
    uint32_t receiptBytes = static_cast<uint32_t>(store_.ReceiptStream(fiscal).size());
    uint32_t journalRecords = static_cast<uint32_t>(store_.JournalLines().size());
    // An armed length changes only what is announced, not what can be read.
    if (faults_.announcedReceiptBytes >= 0) receiptBytes = static_cast<uint32_t>(faults_.announcedReceiptBytes);
    if (faults_.announcedJournalRecords >= 0) journalRecords = static_cast<uint32_t>(faults_.announcedJournalRecords);
    std::vector<uint8_t> out(8, 0);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>((receiptBytes >> (8 * i)) & 0xFF);
        out[4 + i] = static_cast<uint8_t>((journalRecords >> (8 * i)) & 0xFF);
    }
    return out;
}

std::vector<uint8_t> SerialRegister::ReadJournal(uint32_t first, uint32_t count) {
    return store_.JournalRecords(first, count);
}

std::vector<uint8_t> SerialRegister::ReadReceipts(uint32_t first, uint32_t count) {
    // The receipt memory is read as a run of bytes.
    const bool fiscal = std::ranges::find(kFiscalVariants, variant_) != std::end(kFiscalVariants);
    const std::vector<uint8_t> stream = store_.ReceiptStream(fiscal);
    if (first >= stream.size()) return {};
    // Added in 64 bits so a large count can't wrap, then cut to the stream: 100 bytes read from 90
    // with count 20 give the last 10.
    const size_t end = std::min<uint64_t>(stream.size(), uint64_t{first} + count);
    return {stream.begin() + first, stream.begin() + static_cast<long>(end)};
}

std::vector<uint8_t> SerialRegister::ReadHourlyDay(uint32_t, uint32_t) { return HourlyTotals::Records(hourly_.day); }

std::vector<uint8_t> SerialRegister::ReadHourlyPeriod(uint32_t, uint32_t) {
    return HourlyTotals::Records(hourly_.period);
}

// Header and footer blocks as written, or the register's own until then.
std::vector<uint8_t> SerialRegister::ReadLogoHeader(uint32_t, uint32_t) {
    // Only the record at index 0 counts as the header.
    auto stored = records_[kLogoHeader].find(0);
    if (stored != records_[kLogoHeader].end()) return stored->second;
    std::vector<uint8_t> block(1 + kLogoLineSize * static_cast<size_t>(HeaderLines()), 0);
    block[0] = 2;
    std::memcpy(block.data() + 1, "SHOP", 4);
    // The second line starts at byte 25, after the count byte and one line of 24.
    std::memcpy(block.data() + 1 + kLogoLineSize, "MAIN STREET 1", 13);
    return block;
}

std::vector<uint8_t> SerialRegister::ReadLogoFooter(uint32_t, uint32_t) {
    auto stored = records_[kLogoFooter].find(0);
    if (stored != records_[kLogoFooter].end()) return stored->second;
    // One count byte and five lines of 24 make 121 bytes; the unused lines stay zero.
    std::vector<uint8_t> block(1 + kLogoLineSize * kFooterLines, 0);
    block[0] = 1;
    std::memcpy(block.data() + 1, "THANK YOU", 9);
    return block;
}

varlek::CloseAnswer SerialRegister::OnReadClose() {
    std::lock_guard lock(mutex_);
    varlek::CloseAnswer answer;
    answer.deviceStatus = TakeDeviceStatus(0);
    EndJob(answer);
    return answer;
}

// Drops what was staged for the current job. Sale lines already taken are not undone, so a receipt
// opened by them stays open.
void SerialRegister::OnAbort() {
    std::lock_guard lock(mutex_);
    incoming_.clear();
    tables_->AbortWrite();
}

std::string SerialRegister::Journal() {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::vector<std::string> SerialRegister::JournalLines() {
    std::lock_guard lock(mutex_);
    return store_.JournalLines();
}

std::vector<StoredReceipt> SerialRegister::Receipts() {
    std::lock_guard lock(mutex_);
    return store_.Receipts();
}

HourlyTotals SerialRegister::Hourly() {
    std::lock_guard lock(mutex_);
    return hourly_;
}

bool SerialRegister::ModemConnected() {
    std::lock_guard lock(mutex_);
    return modem_.Connected();
}

std::vector<std::string> SerialRegister::ModemCommands() {
    std::lock_guard lock(mutex_);
    return modem_.Commands();
}

// Looks up with find because operator[] would create an empty table just by asking. An unknown
// code or index gives an empty vector, the same as an empty record.
std::vector<uint8_t> SerialRegister::Record(uint8_t code, uint32_t index) {
    std::lock_guard lock(mutex_);
    auto table = records_.find(code);
    if (table == records_.end()) return {};
    auto record = table->second.find(index);
    return record == table->second.end() ? std::vector<uint8_t>() : record->second;
}

bool SerialRegister::ReceiptOpen() {
    std::lock_guard lock(mutex_);
    return receipt_.IsOpen();
}

}  // namespace emu
