#pragma once
// CComponentDriver: the component family's session driver. ECR_Open makes one for a row of the
// third family; while it exists every export reaches it first through the 29 slots of
// IEcrDriver, and ECR_Close deletes it. It drives the register through the communication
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
#include "ecr/frame/ecr_driver.h"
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

class CComponentDriver final : public IEcrDriver {
public:
    CComponentDriver(int32_t typeRow, kelvox::ICommLib& component);
    ~CComponentDriver() override;

    int32_t ConfigSet(const char* name, const char* value) override;
    void ConfigGet(const char* name, char* buffer, int32_t size) override;
    void Clear() override;
    int32_t Open() override;
    int32_t Close(bool& deleteMe) override;
    void Abort() override;
    int32_t Action(const char* table, int32_t type) override;
    void HeadRemoveAll() override;
    void HeadAdd(const char* heads) override;
    void HeadGet(int32_t index, char* buffer, int32_t size) override;
    int32_t HeadCount() override;
    void DataRemoveAll() override;
    void DataHeadSet(const char* head, const char* value) override;
    void DataHeadGet(const char* head, char* buffer, int32_t size) override;
    void DataAdd(const char* value) override;
    void DataGet(int32_t index, char* buffer, int32_t size) override;
    int32_t DataCount() override;
    int32_t Receive() override;
    int32_t Send() override;
    int32_t Update() override;
    void IndexFieldSet(const char* from, const char* to) override;
    void IndexFieldRemoveAll() override;
    void GetIndex(char* buffer, int32_t size) override;
    int32_t ErrorCode() override;
    int32_t ErrorLevel() override;
    void ErrorText(char* buffer, int32_t size, int32_t code) override;
    void ErrorWrite(int32_t code) override;
    std::string GetLibraryErrorText(int32_t code, int32_t language) override;
    void DeleteLog() override;

    // The reporters of every step: the error state from a number, a component status and a
    // context; 1 when the resulting error number is 0, else 0.
    int ReportLibraryError(int32_t number, int32_t status, const std::string& context = "");
    int ReportError(int32_t number, const std::string& context = "");

private:
    // Session (component_driver.cpp).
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
