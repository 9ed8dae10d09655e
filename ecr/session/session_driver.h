#pragma once
// The second-family (session) driver (IFamilyDriver, bound to family 2 by the library's
// binding file). It turns the exports' steps into exchanges with the register through the
// session wrapper CLinkSession and libquintrel: device tables, settings objects, reports and
// jobs, journals, logos, the device status and auto-detection. The host's heads and values
// live in the frame's record (CRecordFamilyDriver).
//
// Its parts live in files of their own: session_driver.cpp (life, log-in, dispatch), session_jobs
// (reports and jobs), session_tables (device tables and the PLU link cache), session_objects
// (settings objects), session_download (journals), session_logo (logos, status, detection).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ecr/session/byte_stream.h"
#include "ecr/session/device_status.h"
#include "ecr/session/journal_file.h"
#include "ecr/session/link_session.h"
#include "ecr/session/session_device_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/session/tlv_codec.h"
#include "ecr/frame/frame_objects.h"
#include "ecr/frame/index_ranges.h"
#include "ecr/frame/record_family.h"

namespace ecr {

// The settings objects that hold a logo's row count; the chunks of its rows follow them (the
// upper logo, then the lower one).
inline constexpr uint16_t kLogoRowsObject = 651;
inline constexpr uint16_t kLogoDRowsObject = 701;

class CEcrConfig;
struct SessionDispatch;
struct ObjectEntry;

// One entry of the PLU link cache.
struct LinkEntry {
    bool inUse = false;
    uint16_t lpluId = 0;
    uint32_t pluId = 0;
    uint32_t links[6] = {};
};

class CSessionDriver : public CRecordFamilyDriver {
public:
    explicit CSessionDriver(const FrameObjects& frame);
    ~CSessionDriver() override;
    CSessionDriver(const CSessionDriver&) = delete;
    CSessionDriver& operator=(const CSessionDriver&) = delete;

    // ---- the family's steps as the frame calls them (IFamilyDriver) ----
    bool OpenLink(uint8_t port, uint32_t baud) override;
    void CloseLink() override;
    bool IsLinkOpen() const override { return session_.IsOpen(); }
    void Abort() override;
    void Clear() override { Reset(); }
    // The table's default heads, the write direction, the log-in and the preparation.
    bool BeginAction(int32_t tableId, int32_t type) override;
    const char* DefaultHeads(int32_t tableId, int32_t modelGroup) const override;
    void EndExchange(bool aborted) override;
    void Send() override;
    void Update() override { Send(); }
    void StartReceive() override { Receive(); }
    bool IsFinished() override { return finished_; }
    int AutoDetect() override;
    CIndexRanges& Ranges() override { return ranges_; }
    const CIndexRanges& Ranges() const override { return ranges_; }
    // The family's tables (session_frame_tables.h).
    std::span<const ValueRule> ValueRules() const override { return SessionValueRules(); }
    HeadsColumn CatalogueHeads() const override { return kSessionCatalogueHeads; }
    std::span<const ErrorLevel> ErrorLevels() const override { return SessionErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return FamilyTexts::Session; }
    std::span<const BaudRate> BaudRates() const override { return SessionBaudRates(); }
    CharsetChoice Charset(int32_t) const override { return SessionCharset(); }

    // ---- the driver's own entry points ----
    // 0 logged in, else the error code.
    int Login();
    void PrepareAction();
    void Receive();
    void Reset();
    // ECR_Close: completes pending link-cache and fiscal tax writes.
    void Finish();

private:
    // session_driver.cpp: transfers, aborts and dispatch.
    int32_t EndTransfer();
    void AbortNow();
    bool CheckAbortBefore();
    void CheckAbortAfter();
    void StateError();
    void StateErrorDetail(const std::string& field);
    // After a failed wrapper call: its state; 106 when no session is logged in; else
    // `fallback` (a job or table in the way when 0).
    void CallError(int32_t fallback = 0);
    const SessionDispatch* Dispatch() const;
    void DispatchReceive(const SessionDispatch& row);
    void DispatchSend(const SessionDispatch& row);
    bool FiscalPlain() const;   // FISCAL set and LANGUAGE not 1029

    // session_jobs.cpp: report runs, reports, jobs.
    int PrintMode() const;
    int DefaultPrintByte() const;
    bool ReportRun(uint16_t job, uint8_t first, uint8_t third, uint8_t print);
    void ReadReport(int period, bool grandTotals);
    void ReportByName();
    void ClearJournal(uint8_t kind);
    void LockOrUnlock(uint16_t job);
    void AddStock();
    void ReadMemoryImage();
    bool RequestJob(uint16_t code, const TlvMessage& request, int32_t& count);

    // session_tables.cpp: device tables and the PLU link cache.
    void ReadDeviceTable(int table);
    void WriteDeviceTable(int table);
    bool ClearDeviceTable(int table, int keyWidth, int keepRule);
    bool ClearBeforeSend();
    bool RequestPluRange();
    bool StartRead(int table);
    bool ReadMessage(bool first, const session::DeviceTable& def);
    bool AcceptMessage(int32_t count, uint32_t recordBytes);
    uint32_t ReadRecordBytes(const session::DeviceTable& def) const;
    bool TakeRecord(const session::DeviceTable& def, bool& endMark);
    void TableReport(int table);
    void WritePlu();
    bool LoadLinkCache();
    bool UpdateLinks();
    void WriteLinkCache();
    void AddLinkValues();
    // Value conversion by item type (also for the settings objects).
    std::string DecodeRawValue(uint8_t type, const uint8_t* bytes, uint16_t length);
    bool DecodeItemValue(const TlvMessage& m, uint16_t& pos, std::string& text);
    // Appends the value as `length` bytes of `type` (no item head); false (error 397 with the
    // field name) when it does not fit.
    bool EncodeRawValue(std::vector<uint8_t>& out, uint8_t type, uint16_t length, const std::string& text,
                        const std::string& field);
    // The value as an item of `type` and `length` at `pos`.
    bool EncodeItem(TlvMessage& m, uint16_t& pos, uint16_t type, uint16_t length, const std::string& text,
                    const std::string& field);

    // session_objects.cpp: settings objects.
    void ObjectError(const std::string& field);
    void ReadObjects(const ObjectEntry* list);
    void WriteObjects(const ObjectEntry* list);
    bool ReadObject(const std::string& name, uint16_t id);
    bool WriteObjectValue(const std::string& name, uint16_t id, const std::string& value);
    bool WriteObjectByName(const std::string& name, uint16_t id);
    void ReadRepeated(const ObjectEntry* list, int stride, int count, int base);
    void WriteRepeated(const ObjectEntry* list, int stride, int count, int base);
    void TaxRepeatShape(int& count, int& base) const;
    void ReadCurrency();
    void WriteCurrency();
    void ReadDateTime();
    void WriteDateTime();
    void ReadRounding();
    void WriteRounding();
    void ReadPrint();
    void WritePrint();
    void KeepFiscalTax();
    void WriteFiscalTax();
    bool TwoCallDone();

    // session_download.cpp: journals.
    void ReadJournal();
    bool StartDownload();
    bool DownloadStep(bool first);
    bool RequestBlock(bool first);
    bool TakePending();
    void HandOutReceipt();
    void EndDownload();
    bool ConfirmJournal();
    void DownloadFailed(int32_t error);
    bool ReadDeviceStatus();

    // session_logo.cpp and session_detect.cpp: logos and auto-detection.
    void UploadLogo();
    void ReadLogo();
    int Detect();

    // The frame's configuration; detection sets the table id and link settings in it.
    CEcrConfig& config_;
    // The frame's connection: the port it opens and the link settings detection tries.
    CEcrConnection& connection_;
    // The frame's error state: every step reports its outcome there.
    CEcrError& error_;
    // The frame's receipt lines, which a receipt read fills and hands out line by line.
    CReceiptLines& receiptLines_;
    CLinkSession session_;
    TlvMessage payload_{};
    std::vector<uint16_t> fieldList_;     // device field numbers (read) or triples (write)
    std::vector<int> fieldColumns_;       // field numbers of the list, in record order
    TransferBlock block_{1, 2, 3, 4};
    int32_t recordsPerMessage_ = 0;       // asked for and granted
    int32_t received_ = 0;                // records in the last message
    size_t recordLength_ = 0;             // of each of them
    int32_t remaining_ = 0;               // of them not yet decoded
    int step_ = -1;
    bool write_ = false;
    bool finished_ = false;
    CDeviceStatus status_;
    bool tableReadStarted_ = false;
    bool moreBlocks_ = false;
    uint16_t journalTotal_ = 0;
    uint16_t pending_ = 0;
    CByteStream stream_;
    std::FILE* rawFile_ = nullptr;
    std::unique_ptr<CJournalSink> sink_;
    bool downloadFailed_ = false;
    int lastReceiptClass_ = 0;
    std::vector<std::pair<std::string, std::string>> taxKept_;   // fiscal tax values by name
    bool abort_ = false;
    bool linksChanged_ = false;
    bool linkRefused_ = false;            // a PLU's links did not fit: reported at the close
    uint16_t linkCount_ = 0;              // n: the device's link table size
    std::vector<LinkEntry> linkCache_;    // 2n entries: read ones, then new and changed ones
    CIndexRanges ranges_;
};

}  // namespace ecr
