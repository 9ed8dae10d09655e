#pragma once
// Journals and receipts leave the library as plain text lines under the single head "LINE":
// the record type digit, then every value, each followed by SEPARATOR. The receipt line store
// collects the fields of the decoded records in seven line tables (types 0 to 5 and 9), keeps
// the order in which the records arrived, and hands the lines out one by one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ecr/frame/table_ids.h"

namespace ecr {

class CEcrConfig;
class CEcrRecord;

class CLineTable {
public:
    CLineTable() = default;
    virtual ~CLineTable();

    void AddField(std::string_view name);
    void ClearFields();
    int FindField(std::string_view name) const;
    int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    int NewRow();
    void SetField(std::string_view name, std::string_view value);
    std::string GetField(std::string_view name) const;
    std::string GetRowField(int row, std::string_view name) const;
    bool SetRowField(int row, std::string_view name, std::string_view value);
    int GetRowCount() const { return static_cast<int>(rows_.size()); }
    void RemoveRow(int index);
    void ClearRows();
    // The first row's values, each followed by `separator`; the row is removed.
    std::string TakeFirstRowText(char separator);

private:
    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    int current_ = -1;  // -1: no current row
};

class CReceiptLines {
public:
    static constexpr int kTableCount = 7;  // tables 0..5 for types 0..5, table 6 for type 9

    explicit CReceiptLines(const CEcrConfig& config);
    virtual ~CReceiptLines();

    // Takes the record's heads as field names of the tables their first character names and
    // replaces the heads by the single head "LINE".
    void LoadFieldDefs(CEcrRecord& record);
    void Clear();
    void Reset();
    bool AddLine(int table);
    bool SetField(std::string_view name, std::string_view value, bool normalise);
    // Fills the one missing field of "2_Brutto", "2_Netto" and "2_TAX" from the other two,
    // with their signs (a refund gives a negative tax).
    bool CompleteTotals();
    bool IsEmpty() const { return order_.empty(); }
    std::string TakeLine();
    bool RemapReceiptType();

    CLineTable& Table(int index) { return tables_[index]; }
    const std::string& OrderText() const { return order_; }

private:
    const CEcrConfig& config_;
    CLineTable tables_[kTableCount];
    std::string order_;
};

// Code tables the drivers use to fill type fields.
int ReceiptTypeFromSerial(int kind, int mode);
int ReceiptTypeFromFlags(uint8_t flags);
int PayTypeFromSession(int code);
int PosReceiptType(int code);
int PosSaleType(int code);
int PosPayType(int code);

extern CReceiptLines theReceiptLines;  // defined with the other globals (see config.h)

}  // namespace ecr
