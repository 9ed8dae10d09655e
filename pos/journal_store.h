#pragma once
// The signed-journal store: every payload of the journal jobs 61 and 62 is written, value by
// value, to one file per journal identification under the path pattern STORE_RAW, so that the
// signed data survives as received. When writing fails, the payload goes to an emergency file
// in the temporary folder and the error's detail text names it.
#include <string>
#include <string_view>

namespace pos {

class CJournalStore {
public:
    CJournalStore() = default;
    ~CJournalStore();
    CJournalStore(const CJournalStore&) = delete;
    CJournalStore& operator=(const CJournalStore&) = delete;

    // Before the exchange of job 61 or 62: 0, 151 (STORE_RAW needed) or 701 (unusable path).
    int PreCheck();
    // One received payload; kind 0 for job 61, 1 for job 62. 0 or an error code (Its detail
    // text is set for the code).
    int Store(int kind, std::string_view payload);
    // Closes the open file (0, 702 or 703) and forgets the identification.
    int Reset();

    // For tests and the session's log lines.
    bool FileOpen() const { return fd_ >= 0; }
    const std::string& OpenFileName() const { return fileName_; }
    const std::string& EmergencyPath() const { return emergencyPath_; }

private:
    int WriteLines(int kind, std::string payload);
    int CheckIdent(int kind, const std::string& payload);
    int OpenNewFile(const std::string& id);
    int WriteLine(const std::string& text);
    int Flush();
    int CloseFile();
    int EmergencySave(std::string_view payload);

    int result_ = 0;
    int kind_ = 1;
    int systemError_ = 0;
    int fd_ = -1;
    std::string ident_;
    std::string fileName_;
    std::string emergencyPath_;
};

// The journal id of an identification ("" when it is not valid), by the job's form.
// Exposed for tests: the parsing rules decide which files are made.
std::string JournalIdFor61(const std::string& field, bool fiscal);
std::string JournalIdFor62(const std::string& first, const std::string& second, bool fiscal);
// STORE_RAW with "_", id and "_[NNN]" inserted before the extension of its last component.
std::string JournalFileName(const std::string& pattern, const std::string& id, int counter);

}  // namespace pos
