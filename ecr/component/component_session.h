#pragma once
// CComponentSession: the component family's session. ECR_Open makes one for a row of the third
// family; while it exists every export reaches it first through the family's driver
// (component_family.h), and ECR_Close deletes it. It drives the register through the communication
// component (links/component/comm_lib.h): its session, its tables record by record, its
// reports, logo and fiscal information, its sales journal as XML receipts, and the online sale.
//
// Everything the component answers is turned into the library's error numbers by one pair of
// reporters (ReportLibraryError, ReportError) over the status map.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ecr/component/component_field_row.h"
#include "ecr/component/component_record_builder.h"
#include "ecr/frame/frame_objects.h"
#include "ecr/frame/index_ranges.h"
#include "links/component/comm_lib.h"

namespace ecr {

struct EcrTypeRow;

// Transfer modes chosen by Action from the table.
enum class ComMode {
    None = 0,
    Records = 1,      // keyed records
    Devices = 2,      // device records by number
    Journal = 3,      // journal lines; the receipt table as XML receipts
    Logo = 4,
    Online = 5,
    FiscalInfo = 6,
    Report = 7,
    ClearReport = 8,
    ClearJournal = 9,
};

class CComponentSession final {
public:
    CComponentSession(const FrameObjects& frame, int32_t typeRow, kelvox::ICommLib& component);
    ~CComponentSession();

    // kDriverHandled for "store_raw", which the session keeps; 0 (the library sets it) for
    // every other name.
    int32_t ConfigSet(const char* name, const char* value);
    std::string ConfigGet(const char* name);
    void Clear();
    int32_t Open();
    int32_t Close();
    void Abort();
    int32_t Action(const char* table, int32_t type);
    void HeadRemoveAll();
    void HeadAdd(const char* heads);
    std::string HeadGet(int32_t index);
    int32_t HeadCount();
    void DataRemoveAll();
    void DataHeadSet(const char* head, const char* value);
    void DataAdd(const char* value);
    std::string DataGet(int32_t index);
    int32_t DataCount();
    int32_t Receive();
    int32_t Send();
    int32_t Update();
    void IndexFieldSet(const char* from, const char* to);
    void IndexFieldRemoveAll();
    std::string GetIndex();
    int32_t ErrorCode();
    std::string GetLibraryErrorText(int32_t code, int32_t language);
    void DeleteLog();

    // The reporters of every step: the error state from a number, a component status and a
    // context; 1 when the resulting error number is 0, else 0.
    int ReportLibraryError(int32_t number, int32_t status, const std::string& context = "");
    int ReportError(int32_t number, const std::string& context = "");

private:
    // Session (component_session.cpp).
    bool SetCfg(const std::string& name, const std::string& value, bool report);
    bool SetTableParam(const std::string& name, const std::string& value);
    const EcrTypeRow* TypeRow() const;
    bool RefuseControlCharacters(const std::string& value, int position);

    // Table transfer (component_transfer.cpp).
    bool ChooseTransferMode(const std::string& name, int32_t direction);
    bool LibraryTableName(int32_t tableId, std::string& name) const;
    bool IsSingleRecordTable() const;
    int32_t ReceiveTableData();
    int32_t SendTableData();
    int32_t StartRead();
    int32_t StartWrite();
    int32_t StartDevices(bool write);
    int32_t SelectRecordFields();
    int32_t NextRange();
    bool OpenTable(const std::string& name, int32_t& status, bool write);
    int32_t CloseTable();
    int32_t CloseReceipt();
    int32_t OpenReceipt(const std::string& document);
    int32_t CloseOpenDocuments(const char* context);
    int32_t ReadSingleRecords();
    int ReceiveSingleRecord();
    int32_t ReadAheadTable(const std::string& table, const std::string& fields, std::vector<std::string>& records);
    int32_t WriteSingleRecords(std::string key);
    int32_t WriteFieldList(const std::string& key, const std::string& table, const std::string& fields);
    int32_t WriteRecord(const std::string& key, const std::string& table, const std::string& names,
                        const std::string& values);
    int32_t RunReport();
    int32_t MakeReport(int32_t tableId);
    int32_t ExecuteMakeReport(const std::string& report, const std::string& parameters);
    int32_t ClearJournal();
    int32_t PutLogo();
    int32_t GetLogo();
    std::string LogoFileName() const;
    int32_t ReadFiscalInfo();
    int32_t ReadTranslog();
    int32_t EndOfData();

    // Field conversion (component_conversion.cpp).
    bool PrepareSendValues();
    bool AfterReceive();
    bool PrepareCurrency();
    bool PrepareDateTime();
    int32_t WriteDiscountSurcharge(const std::string& key);
    int32_t WriteDateTime();

    // The online sale (component_online.cpp).
    int32_t OnlineCommand();
    // False when no receipt could be opened for the command (the error is set).
    bool SendCommand(const std::string& code, const std::string& parameters, bool clear, int32_t& status);

    // Component calls: a failing call throws CComCallError (error 33998 at the export).
    int32_t ComOpenTable(const std::string& table);
    int32_t ComCloseDocument();
    int32_t ComSelectFields(const std::string& names);
    int32_t ComFirstOrNext(bool first, std::string& key, std::string& record);

    // The frame's configuration, read for the session's settings and the tables' modes.
    const CEcrConfig& config_;
    // The frame's error state, which the reporters set.
    CEcrError& error_;
    kelvox::ICommLib& com_;
    int32_t typeRow_;
    std::string libTableName_;
    int32_t tableId_ = -1;
    ComMode mode_ = ComMode::None;
    std::string storeRaw_;
    int64_t first_ = -1;
    int64_t last_ = -1;
    int64_t current_ = -1;
    bool clearing_ = false;
    bool endReached_ = false;
    bool clearingDue_ = false;
    bool tableOpen_ = false;
    bool connected_ = false;
    bool receiptOpen_ = false;
    bool training_ = false;
    CFieldRow row_;
    CIndexRanges ranges_;
    CRecordBuilder builder_;
    int32_t modelGroup_ = -1;
    // Single-record tables are read whole and handed out record by record.
    std::unique_ptr<std::vector<std::vector<std::string>>> readAhead_;
    std::vector<std::string> readAheadLists_;
    // A value was refused (397) since the record was last cleared: it must not be sent, or the
    // values after it would stand in the wrong fields.
    bool valueRefused_ = false;
};

}  // namespace ecr
