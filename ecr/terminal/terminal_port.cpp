/*
 * Adapts the C functions of pos.h to ITerminalPort: strings go in as C strings, and returned texts
 * come back as strings the caller owns. The class has no members and the functions take no handle,
 * so two ports would not be two separate sessions. The results of POS_SetJob, POS_SetData and
 * POS_Clear are dropped here, so callers learn nothing from those three calls.
 */
#include "ecr/terminal/terminal_port.h"

#include "pos.h"

namespace ecr {
namespace {

// The terminal link returns some texts in one shared result buffer that its next call
// overwrites: each is copied before anything else is asked.
std::string Copy(const char* text) { return text ? text : ""; }

class CPosTerminalPort final : public ITerminalPort {
public:
    void ConfigSet(const std::string& key, const std::string& value) override {
        POS_ConfigSet(key.c_str(), value.c_str());
    }
    std::string ConfigGet(const std::string& key) override { return Copy(POS_ConfigGet(key.c_str())); }
    void SetJob(int job, int submode) override { (void)POS_SetJob(job, submode); }
    void HeadRemoveAll() override { POS_HeadRemoveAll(); }
    void HeadAdd(const std::string& name) override { POS_HeadAdd(name.c_str()); }
    int HeadCount() override { return POS_HeadGetCount(); }
    void DataRemoveAll() override { POS_DataRemoveAll(); }
    void SetData(const std::string& value) override { (void)POS_SetData(value.c_str()); }
    bool GetData(std::string& value, std::string& name) override {
        // Both start zeroed, so a call that fills nothing leaves null texts, which become empty
        // strings below.
        PosString v{}, n{};
        const int cursor = POS_GetData(&v, &n);
        // Copied by length, so the text may contain zero bytes. The copies must be made before
        // PosStringFree releases the buffers.
        value = v.text ? std::string(v.text, v.length) : std::string();
        name = n.text ? std::string(n.text, n.length) : std::string();
        PosStringFree(&v);
        PosStringFree(&n);
        // A cursor of 0 means no value was left; value and name have been overwritten even then.
        return cursor != 0;
    }
    void IndexFieldSet(const std::string& from, const std::string& to) override {
        POS_IndexFieldSet(from.c_str(), to.c_str());
    }
    void IndexFieldRemoveAll() override { POS_IndexFieldRemoveAll(); }
    int Send() override { return POS_Send(); }
    int Receive() override { return POS_Receive(); }
    bool IsFinish() override { return POS_IsFinish() != 0; }
    std::string GetIndex() override { return Copy(POS_GetIndex()); }
    void Close() override { POS_Close(); }
    void Break() override { POS_Break(); }
    void Clear() override { (void)POS_Clear(); }
    int ErrorCode() override { return POS_ErrorCode(); }
    std::string ErrorText(int code) override { return Copy(POS_ErrorText(code)); }
    int DeleteLog() override { return POS_DeleteLog(); }
    int ModemCall() override { return POS_ModemCall(); }
    int ModemHangUp() override { return POS_ModemHangUp(); }
    int ModemStatus() override { return POS_ModemStatus(); }
};

}  // namespace

std::unique_ptr<ITerminalPort> MakePosTerminalPort() { return std::make_unique<CPosTerminalPort>(); }

}  // namespace ecr
