#pragma once
// The files that keep a fiscal journal's signed blocks byte for byte. A block is its kind (1,
// or 252 for a journal's last block), a 13-character journal id (yyyymmdd and a five-character
// number) and the bytes to keep. A file is started whenever the id changes; its name comes
// from the STORE_RAW template, and an existing file is never overwritten.
//
// The id comes from the register: it reaches a file name only when its first eight characters
// are a valid date and the other five are letters or digits, so a register cannot choose
// where a file lands.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ecr/frame/error_codes.h"

namespace ecr {

class CJournalSink {
public:
    virtual ~CJournalSink() = default;
    // 0, 701 (no file could be made), 702 (a write or close failed), 710 (a block that is too
    // short, of an unknown kind, or with an id that is no date and number).
    virtual int32_t WriteBlock(const uint8_t* data, size_t length) = 0;
    virtual int32_t Close() = 0;
};

class CJournalFile : public CJournalSink {
public:
    // Placeholders of the template (either case): <d> the date yyyy-mm-dd, <n> the number,
    // <e> the register number; </e> is removed and leaves the register number out.
    CJournalFile(std::string pathTemplate, int32_t ecrNumber);
    ~CJournalFile() override;
    CJournalFile(const CJournalFile&) = delete;
    CJournalFile& operator=(const CJournalFile&) = delete;

    int32_t WriteBlock(const uint8_t* data, size_t length) override;
    int32_t Close() override;

    // The file name for an id before the "_[k]" suffix of an existing file (for tests).
    std::string NameFor(const std::string& id) const;
    // The file now open ("" when none).
    const std::string& CurrentFile() const { return currentFile_; }

    static bool IsValidId(const std::string& id);

private:
    int32_t Open();

    std::string template_;
    int32_t ecrNumber_;
    std::string currentId_;
    std::string currentFile_;
    int fd_ = -1;
};

}  // namespace ecr
