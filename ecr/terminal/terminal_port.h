#pragma once
// The terminal link library as the terminal family uses it: the 24 functions it calls, with
// texts copied out of the library's result buffers at once. CPosTerminalPort calls libpos;
// tests drive the family's steps through a recording port of their own.
#include <memory>
#include <string>

namespace ecr {

class ITerminalPort {
public:
    virtual ~ITerminalPort() = default;

    virtual void ConfigSet(const std::string& key, const std::string& value) = 0;
    virtual std::string ConfigGet(const std::string& key) = 0;
    virtual void SetJob(int job, int submode) = 0;
    virtual void HeadRemoveAll() = 0;
    virtual void HeadAdd(const std::string& name) = 0;
    virtual int HeadCount() = 0;
    virtual void DataRemoveAll() = 0;
    virtual void SetData(const std::string& value) = 0;
    // The next received value and its name; false when none is left.
    virtual bool GetData(std::string& value, std::string& name) = 0;
    virtual void IndexFieldSet(const std::string& from, const std::string& to) = 0;
    virtual void IndexFieldRemoveAll() = 0;
    // Both return the terminal link's last error, 0 on success.
    virtual int Send() = 0;
    virtual int Receive() = 0;
    virtual bool IsFinish() = 0;
    virtual std::string GetIndex() = 0;
    virtual void Close() = 0;
    virtual void Break() = 0;
    virtual void Clear() = 0;
    virtual int ErrorCode() = 0;
    virtual std::string ErrorText(int code) = 0;
    virtual int DeleteLog() = 0;
    virtual int ModemCall() = 0;
    virtual int ModemHangUp() = 0;
    virtual int ModemStatus() = 0;
};

// The port over libpos.so.
std::unique_ptr<ITerminalPort> MakePosTerminalPort();

}  // namespace ecr
