#pragma once
// The receipt lines of the component family's sales journal are assembled here: a header
// section (0) and four line sections (1 sale items, 2 taxes, 3 payments, 4 adjustments), each a
// list of named values. A finished receipt comes out as its header line first, then the
// section lines in the order they were made; every value is followed by ";".
#include <string>
#include <vector>

namespace ecr {

class CNameValueList {
public:
    void Clear();
    void ClearValues();
    int Find(const std::string& name) const;   // without regard to case; "" gives -1
    bool Add(const std::string& name);         // false (and nothing changes) when present
    bool Set(const std::string& name, const std::string& value);
    bool Get(const std::string& name, std::string& value) const;
    std::string GetOr(const std::string& name) const;
    std::string Join(char separator) const;    // each value followed by the separator
    int Count() const { return static_cast<int>(names_.size()); }

private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

class CRecordBuilder {
public:
    static constexpr int kHeader = 0;
    static constexpr int kSections = 5;

    void Reset();
    void ClearValues();
    // Definitions "<section digit>_<name>" joined by ";"; false when one of them is not of
    // that form (the good ones are still taken) or the text is empty.
    bool DefineFields(const std::string& definitions);
    bool Begin();
    bool End();
    bool RemapReceiptType();
    int GetLineCount() const;
    std::string PopLine();
    bool SelectSection(int section);
    bool EmitSection();
    bool SetField(const std::string& name, const std::string& value);
    bool GetField(const std::string& name, std::string& value) const;
    bool SetHeaderField(const std::string& name, const std::string& value);
    bool GetHeaderField(const std::string& name, std::string& value) const;
    bool IsOpen() const { return open_; }

private:
    std::vector<std::string> lines_;
    CNameValueList sections_[kSections];
    int selected_ = -1;
    bool open_ = false;
};

}  // namespace ecr
