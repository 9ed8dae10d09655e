#pragma once
// CFieldRow: one record of a component-family table as the driver holds it, with the host's
// field names and the component's side by side. Position 0 is the record key. The heads a host
// adds select library fields; values are kept by name position, while the host reads and
// writes them by head position (the order in which it added the heads). A head the map does
// not know still counts as a position with a value of its own, but is never sent.
#include <cstdint>
#include <string>
#include <vector>

namespace ecr {

class CFieldRow {
public:
    // Both lists ";"-separated; every library field unselected, every value empty.
    bool Define(const std::string& hostList, const std::string& libList);
    void Reset();

    bool ClearHeads();
    bool AddHeads(const std::string& names);
    bool ClearValues();
    bool AddValue(const std::string& value);
    bool SetValue(const std::string& head, const std::string& value);
    bool GetValue(const std::string& head, std::string& value) const;
    bool GetHeadAt(int position, std::string& name) const;
    bool GetValueAt(int position, std::string& value) const;
    int GetPositionCount() const { return headCount_; }
    int FindHead(const std::string& name) const;
    int FindLibField(const std::string& name) const;

    bool IsLibFieldSelected(const std::string& libName) const;
    bool GetLibValue(const std::string& libName, std::string& value) const;
    bool SetLibValue(const std::string& libName, const std::string& value);
    int32_t GetLibInt(const std::string& libName, int32_t fallback) const;

    bool GetKey(std::string& key) const;
    bool SetKey(const std::string& key);
    bool GetSelectedLibFields(std::string& names) const;
    bool GetSelectedValues(std::string& key, std::string& values) const;
    bool SetFromLibraryLine(const std::string& key, const std::string& line);
    bool SetSecondValue(const std::string& text);

    // The host and library names at name position `index` ("" outside).
    std::string HostNameAt(int index) const;
    std::string LibNameAt(int index) const;
    // The name position the next AddValue fills, or -1 when every head has its value.
    int NextValuePosition() const;
    int FieldCount() const { return fieldCount_; }

private:
    std::vector<std::string> hostNames_;
    std::vector<std::string> libNames_;
    std::vector<std::string> values_;
    std::vector<int> order_;
    std::vector<uint8_t> flags_;
    int fieldCount_ = 0;
    int headCount_ = 0;
    int valueCursor_ = 0;
    int highest_ = 0;
};

}  // namespace ecr
