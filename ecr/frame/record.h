#pragma once
// The head and data record: every value crosses the library's interface through it. The host
// fills and reads it by position and by field name; the drivers encode and decode register
// records from it. One object per process, `theRecord`, built after `theConfig` (see
// config.h for the order of the globals).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ecr {

class CEcrConfig;
class IFamilyDriver;

class CEcrRecord {
public:
    explicit CEcrRecord(const CEcrConfig& config);
    virtual ~CEcrRecord();
    CEcrRecord(const CEcrRecord&) = delete;
    CEcrRecord& operator=(const CEcrRecord&) = delete;

    // Heads.
    void RemoveAllHeads();
    // Upper-cases the text and splits it at ";" with the record's own rules: a trailing ";"
    // adds no empty head, and a remainder that starts with ";" is taken whole as one head.
    void AddHeads(std::string_view text);
    int GetHeadCount() const { return static_cast<int>(heads_.size()); }
    std::string GetHead(int index) const;               // "" outside 0 .. count - 1
    void SetHead(int index, std::string_view name);     // nothing outside 0 .. count - 1
    int FindHead(std::string_view name) const;          // first equal to the upper-cased name
    const std::vector<std::string>& Heads() const { return heads_; }
    // The default head list of the current table, as the family's driver gives it for the
    // current model group.
    void ResetHeadsForTable(const IFamilyDriver& family);

    // Values.
    void RemoveAllData();
    void RemoveValues(int start, int count);
    bool RemoveField(std::string_view name);
    // Appends by position; false when no head is left for it or the value was cut.
    bool AddValue(std::string_view value, bool raw = false);
    // Sets under the first head of that name (appended with auto-add); false only when the
    // value was cut. Without auto-add an unknown head stores nothing.
    bool SetValue(std::string_view name, std::string_view value);
    bool SetValueFromDevice(std::string_view name, std::string_view value);
    int GetValueCount() const { return static_cast<int>(values_.size()); }
    std::string GetValue(int index) const;              // "" outside 0 .. count - 1
    std::string GetValueForDevice(int index) const;
    std::string GetValueByName(std::string_view name, bool withDefault) const;
    std::string GetValueByNameForDevice(std::string_view name, bool withDefault) const;
    std::string GetDefaultValue(std::string_view name) const;
    const std::vector<std::string>& Values() const { return values_; }
    void SetAutoAdd(bool flag) { autoAdd_ = flag; }
    bool AutoAdd() const { return autoAdd_; }
    bool InvertFlag(std::string_view name);

    // Key text: the value last stored at the INDEX position (1-based).
    const std::string& KeyText() const { return keyText_; }
    void SetKeyText(std::string text) { keyText_ = std::move(text); }

    // Saved copy.
    void MoveToSaved();
    void RestoreSaved(bool rebuildHeads);
    void ApplySaved();
    bool SaveRestore(bool restore);
    const std::vector<std::string>& SavedHeads() const { return savedHeads_; }
    const std::vector<std::string>& SavedValues() const { return savedValues_; }

private:
    // Applies the NAME cut; true when the value was cut.
    bool CutName(std::string_view field, std::string& value) const;
    void CaptureKey(size_t position, const std::string& value);

    const CEcrConfig& config_;
    bool autoAdd_ = false;
    std::string keyText_;
    std::vector<std::string> heads_;
    std::vector<std::string> values_;
    std::vector<std::string> savedHeads_;
    std::vector<std::string> savedValues_;
};

// Sets a record's heads and values aside (MoveToSaved) for a step that reads into the record,
// and gives them back (auto-add off, RestoreSaved with the heads rebuilt) when the scope ends,
// on every way out, an exception included: a failed step never leaves the host with the
// device's heads in place of its own.
class CSavedRecord {
public:
    explicit CSavedRecord(CEcrRecord& record);
    ~CSavedRecord();
    CSavedRecord(const CSavedRecord&) = delete;
    CSavedRecord& operator=(const CSavedRecord&) = delete;

    // Gives the heads and values back now; the end of the scope then does nothing.
    void Restore();

private:
    CEcrRecord& record_;
    bool restored_ = false;
};

extern CEcrRecord theRecord;  // defined with the other globals (see config.h)

}  // namespace ecr
