#pragma once
// The first-family (serial) driver. It reaches the register through our serial-link library
// (libvarlek.so): every exchange is a run of jobs, each one device command over a run of
// records, started and polled to its end while the caller's messages are pumped. The frame
// reaches it through IFamilyDriver (bound to family 1 by the library's binding file); the
// host's heads and values live in the frame's record (CRecordFamilyDriver).
#include <cstdint>
#include <optional>
#include <string>

#include "ecr/frame/frame_objects.h"
#include "ecr/frame/index_ranges.h"
#include "ecr/frame/record_family.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/serial/tables/record_tables.h"

namespace ecr {

class CEcrConfig;
struct EcrTypeRow;

// Code maps of the job engine: {device code, driver error}; the first pair with device code 0
// after the first pair ends the map and holds the default.
struct CodePair {
    int32_t device;
    int32_t driver;
};
enum class CodeMap { LinkError, DeviceStatus, PollStatus };
// The driver error for `code`; `notFound` tells whether the default was taken (with `addCode`
// the default + the code).
int32_t MapDeviceCode(CodeMap map, int32_t code, bool& notFound, bool addCode);

class CSerialDriver : public CRecordFamilyDriver {
public:
    static constexpr int kStatusTextSize = 36000;

    explicit CSerialDriver(const FrameObjects& frame);
    ~CSerialDriver() override;
    CSerialDriver(const CSerialDriver&) = delete;
    CSerialDriver& operator=(const CSerialDriver&) = delete;

    // ---- entry points ----
    void Reset();
    // The link (port number, baud). True when open; else the library's code is the error.
    bool OpenPort(uint8_t port, uint32_t baud);
    void ClosePort();
    bool IsPortOpen() const { return portOpen_; }
    int GetLinkState() const { return (portOpen_ ? 1 : 0) | (modemLine_ ? 2 : 0); }
    // An option text for the link ("modem+").
    void SetLinkOption(const std::string& option);
    int AbortLink();

    void SetWriteJob(bool write) { writeJob_ = write; }
    bool WriteJob() const { return writeJob_; }
    bool WritePending() const { return writePending_; }
    bool Finished() const { return finished_; }

    void Receive();
    void AfterReceive();
    void Send() override;
    void Update() override;
    void FinishWrite();
    // 0 found and configured, positive nothing found, negative the search ended early.
    int AutoDetectSerial();

    // ---- the modem on the register's side of the line (register_modem.cpp) ----
    // Dials `phone` on the register's line: the error code (0 connected).
    int32_t ModemDial(const std::string& phone);
    // 2 while the port is open (an exchange runs), else the line is hung up: 0.
    int ModemHangUp();
    bool IsModemConnected() const { return modemLine_; }

    // ---- model parameters (model_parameters.cpp) ----
    // PLU capacity and cashier count: the type row's, or for the models that report their own
    // the register's (read once after each clear).
    uint32_t GetPluCapacity();
    uint16_t GetCashierCount();

    CIndexRanges& Ranges() override { return ranges_; }
    const CIndexRanges& Ranges() const override { return ranges_; }

    // ---- the family's steps as the frame calls them (IFamilyDriver) ----
    bool OpenLink(uint8_t port, uint32_t baud) override { return OpenPort(port, baud); }
    void CloseLink() override { ClosePort(); }
    bool IsLinkOpen() const override { return IsPortOpen(); }
    void LinkOption(const std::string& option) override { SetLinkOption(option); }
    void Abort() override { AbortLink(); }
    void Clear() override { Reset(); }
    // The table's default heads; a write action (type 1) makes the job a write job.
    bool BeginAction(int32_t tableId, int32_t type) override;
    const char* DefaultHeads(int32_t tableId, int32_t modelGroup) const override;
    // Sends what an online sale still holds, and logs the successful close.
    void EndExchange(bool aborted) override;
    // A lookup-PLU send runs as an update.
    bool SendRunsAsUpdate(int32_t tableId) const override;
    bool IsFinished() override { return finished_; }
    void ReceiveRecord() override { Receive(); }
    void FinishReceive() override { AfterReceive(); }
    int AutoDetect() override { return AutoDetectSerial(); }
    // The numbers an online line (by its type) and a PLU record's price and stock hold.
    std::optional<ValueCapacity> FieldCapacity(int32_t tableId, const std::string& head,
                                               const CEcrRecord& record) const override;
    // The family's tables (serial_frame_tables.h).
    std::span<const ValueRule> ValueRules() const override { return SerialValueRules(); }
    HeadsColumn CatalogueHeads() const override { return kSerialCatalogueHeads; }
    std::span<const ErrorLevel> ErrorLevels() const override { return SerialErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return FamilyTexts::Serial; }
    std::span<const BaudRate> BaudRates() const override { return SerialBaudRates(); }
    CharsetChoice Charset(int32_t modelGroup) const override { return SerialCharset(modelGroup); }
    std::span<const NameLimit> NameLimits() const override { return SerialNameLimits(); }
    bool StampsLogIndex() const override { return true; }
    int32_t RegisterModemDial(const std::string& phone) override { return ModemDial(phone); }
    int RegisterModemHangUp() override { return ModemHangUp(); }
    bool RegisterModemConnected() const override { return IsModemConnected(); }

    // ---- command codes ----
    int GetCommandCode(bool write);
    void SetCommandOverride(uint8_t wireCode) {
        overrideSet_ = true;
        overrideCode_ = wireCode;
    }
    uint8_t TakeCommandOverride() {
        overrideSet_ = false;
        return overrideCode_;
    }

    // ---- job engine ----
    // One job of `count` records from record index `first`. A write sends `length` bytes of
    // `data` (count records of length / count bytes); a read lands in `data`, at most
    // `length` bytes. Raises CVexaIOExcept on failure.
    void RunJob(int32_t first, int32_t count, uint8_t* data, int32_t length, bool write);
    int32_t Transfer(int32_t first, int32_t count, uint8_t* data, int32_t length, bool write, int32_t& outCode);
    void WaitJobGap();
    int FindFailedRecord() const;
    std::string DescribeFailedRecord(int32_t first, int32_t count);

private:
    friend class RecordTables;
    const EcrTypeRow& Row() const;
    int32_t Group() const;
    bool FiscalOtherLanguage() const;
    int32_t Variant() const;
    int32_t Table() const;
    void SetTable(int32_t id) const;

    // Record jobs on the current table through Pole.
    void ReadRecords(int32_t n, int32_t recordSize);
    void WriteRecords(int32_t n, int32_t recordSize);
    void ClearRangesIfAny();
    // The wait while the register reorganises its PLU memory after an update; ends with
    // CVexaIOExcept (error 16) when the host aborts, CVexaDataExcept for a model group without a
    // known reorganisation time.
    void WaitPluReorganisation(uint32_t capacity);
    // The PLU clear jobs: one per index range, then the online PLUs and the stock counters.
    void RunPluClear();
    void SetSingleRange(uint32_t from, uint32_t to);

    // Graphic logos (graphic_logo.cpp). The logo's width and height in dots; a model without
    // that logo raises CVexaIOExcept (error 999).
    void LogoSize(uint32_t& width, uint32_t& height) const;
    // The bitmap file: the record's Name, else the table's own default name.
    std::string LogoFileName() const;
    // The register's logo into the bitmap file; error 31 when the file cannot be written.
    void ReadGraphicLogo();
    // The bitmap file's rows to the register; error 31 and nothing sent when it cannot be read.
    void WriteGraphicLogo();

    // Journals and receipts (journal.cpp).
    void ReceiveJournal();
    void ReadJournalLines();
    void StartJournalDownload();
    // The next journal line from the link: its length, 0 at the end, negative on a failure.
    int ReadJournalLine(std::string& line);
    int DecodeReceiptLines();
    // The read reached its end without an error: the closing job, then the end of the data.
    [[noreturn]] void EndJournalRead(int32_t table);
    void ReadBinaryJournal();
    void TakeJournalCount();
    void ReadJournalRange();
    bool StoreRawJournal();
    void ReadJournalLength();
    uint32_t GetJournalRecordSize() const;

    // Model parameters, hourly report and logo line blocks.
    void ReadModelParameters();
    bool ReadHourly();
    void WriteLogoLines();
    void ReadLogoLines();
    void WriteLogoBlock(bool header);
    void ReadLogoBlock(bool header);
    // One block into Pole under a read override; a short answer is damaged data.
    void ReadLogoRecord(uint8_t wireCode, int32_t size);

    // Online sale.
    int OnlineLineSize() const;
    std::optional<ValueCapacity> OnlineFieldCapacity(const std::string& head, const CEcrRecord& record) const;
    uint8_t DefaultTaxIndex() const;
    void SendOnline();
    bool EncodeOnlineLine();
    bool IsOnlineReceiptMode();
    bool SendOnlineLines(bool flushOnly);
    bool ClearOnlineReceipt();
    void ReadOnlineInfo();
    void ReadOnlineTax();

    // The frame's configuration; the driver sets the table id and detection settings in it.
    CEcrConfig& config_;
    // The frame's connection: the port it opens and the link settings detection tries.
    CEcrConnection& connection_;
    // The frame's error state: every step reports its outcome there.
    CEcrError& error_;
    // The frame's receipt lines, which a receipt read fills and hands out line by line.
    CReceiptLines& receiptLines_;

    bool writeJob_ = false;
    bool finished_ = false;
    bool writePending_ = false;
    uint64_t lastJobTick_ = 0;
    bool waiting_ = false;
    CIndexRanges ranges_;
    Pole pole_;
    char statusText_[kStatusTextSize + 1];
    bool overrideSet_ = false;
    uint8_t overrideCode_ = 0;
    bool onlineReceiptFlag_ = false;
    bool portOpen_ = false;
    bool modemLine_ = false;
    // Set when the last receive step delivered its record without an error; the closing jobs
    // after a receive (which clear what was read on the register) run only then, so data the
    // host never received is not erased.
    bool receiveComplete_ = false;
    // The tables whose records the driver encodes and decodes.
    RecordTables tables_{*this};
    // Set when any step of the exchange's receive failed: the read then never clears the
    // register, even when later steps reach its end.
    bool readHadError_ = false;

    // A journal or receipt read in progress.
    struct JournalRead {
        bool started = false;
        bool storeRaw = false;        // the raw file is written with the first records
        uint32_t recordSize = 0;
    };
    JournalRead journal_;

    // What the register reports about itself (0: not read since the last clear).
    uint32_t registerPluCapacity_ = 0;
    uint16_t registerCashierCount_ = 0;
    // The hour counter of an hourly report.
    int32_t hour_ = 0;
};

}  // namespace ecr
