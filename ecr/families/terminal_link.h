#pragma once
// The fourth-family driver: POS terminals reached through the terminal link library
// (libpos.so). Every export of a terminal row comes here and goes on to the terminal link:
// configuration keys and tables become its settings and jobs, heads and values pass one by
// one, the tables the terminal keeps in another form are reshaped on their way, and journals
// and receipts come back as lines. Configuration, clearing and deleting logs reach the
// terminal link whatever the family.
#include <cstdint>
#include <memory>
#include <string>

#include "ecr/families/terminal_exchange.h"
#include "ecr/families/terminal_port.h"

namespace ecr {

class CEcrConfig;

class CTerminalLink {
public:
    explicit CTerminalLink(const CEcrConfig& config);
    virtual ~CTerminalLink();
    CTerminalLink(const CTerminalLink&) = delete;
    CTerminalLink& operator=(const CTerminalLink&) = delete;

    // 34000 accepted, 1 read back different, 0 not accepted.
    int ConfigSet(const std::string& name, const std::string& value);
    std::string ConfigGet(const std::string& name);

    bool IsOpen() const { return true; }  // the terminal link opens and closes its link itself
    void Close();
    void Break();
    void Clear();
    void SetJob(int32_t tableId, int32_t type);
    void ResetHeads();
    void Send();
    void Receive();
    bool IsFinish();

    void HeadAdd(const std::string& heads);
    int32_t HeadCount();
    std::string HeadGet(int32_t index);
    void HeadRemoveAll();
    void DataAdd(const std::string& value);
    int32_t DataCount();
    std::string DataGet(int32_t index);
    void DataHeadSet(const std::string& head, const std::string& value);
    void DataRemoveAll();
    // The host's range: to the terminal link now and kept for the next receive.
    void IndexFieldSet(const std::string& from, const std::string& to);
    void IndexFieldRemoveAll();
    std::string GetIndex();
    int32_t ErrorCode();
    std::string ErrorText(int32_t code);
    void DeleteLogs();
    int ModemCall();
    int ModemHangUp();
    int ModemStatus();

    CIndexRanges& Ranges() { return exchange_.Ranges(); }

private:
    std::unique_ptr<ITerminalPort> port_;
    CTerminalExchange exchange_;
};

}  // namespace ecr
