#pragma once
// The jobs that carry no table data: job 43 sends or receives the terminal's graphic logo,
// job 71 receives an image of its memory. The host names the file by one value it sets
// before the call; the exports read it back and pass it here. Each runs to the end of the
// terminal's data within one call and returns the last error.
#include <cstdio>
#include <string>

#include "pos/logs.h"
#include "pos/session.h"

namespace pos {

int SendLogo(Session& session, CPosLog& log, const std::string& fileName);
int ReceiveLogo(Session& session, CPosLog& log, const std::string& fileName);
int ReceiveImage(Session& session, CPosLog& log, const std::string& fileName);

// The writer of the memory image: bytes in arrival order, flushed after every write. The
// first failure is kept as text.
class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    bool Open(const std::string& name);
    bool Write(const uint8_t* bytes, size_t count);
    // Half the text's length in bytes, each from two hexadecimal characters.
    bool WriteHexLine(const std::string& text);
    void Close();
    bool Failed() const { return !lastError_.empty(); }
    const std::string& LastError() const { return lastError_; }

private:
    int fd_ = -1;
    std::string name_;
    std::string lastError_;
};

}  // namespace pos
