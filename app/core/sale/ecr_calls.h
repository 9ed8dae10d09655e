#pragma once
// The nine register-library calls the cash-register sale makes, the abort, and the two that
// read a table back (the register's journal, when a sale's answer never came), behind one
// interface: the program talks to libecr through LibraryEcr(); tests of the exact call order
// put a recorder in its place. Texts are the program's QStrings here; the Windows-1250
// conversion happens once, in the library implementation.
#include <QString>

namespace morvane::sale {

class EcrCalls {
public:
    virtual ~EcrCalls() = default;
    virtual int ConfigSet(const QString& name, const QString& value) = 0;
    virtual int Action(const QString& action, int type) = 0;
    virtual void HeadRemoveAll() = 0;
    virtual void HeadAdd(const QString& heads) = 0;
    virtual void DataAdd(const QString& value) = 0;
    virtual int Send() = 0;
    virtual int Close() = 0;
    virtual int ErrorCode() = 0;
    // The text of `code` as the library writes it into an 80-byte buffer.
    virtual QString ErrorText(int code) = 0;
    // Asks a waiting call to give up (the user closed the form during a sale).
    virtual void Abort() = 0;
    // One record of the table opened for reading: 1 while records come, 0 at the end or on
    // a failure (ErrorCode tells them apart).
    virtual int Receive() = 0;
    // Value `index` of the record received last.
    virtual QString DataGet(int index) = 0;
};

// The register library linked into the program.
EcrCalls& LibraryEcr();

// Size of the buffer the program gives ECR_ErrorText.
constexpr int kErrorTextSize = 80;
// Size of the buffer a received value is read into (a journal line is far shorter).
constexpr int kValueSize = 512;

}  // namespace morvane::sale
