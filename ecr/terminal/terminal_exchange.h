#pragma once
// One exchange of the terminal family: the shared head and data record kept in step with the
// terminal link's head list and payload, configuration keys and tables translated into the
// terminal link's keys and jobs, the tables reshaped on their way, and journals and receipts
// handed to the host line by line. Everything reaches the terminal through a port, so the
// steps run the same against libpos and against a test's recording port.
#include <cstdint>
#include <string>

#include "ecr/frame/index_ranges.h"

namespace ecr {

class CEcrConfig;
class CEcrError;
class CEcrRecord;
class CReceiptLines;
class ITerminalPort;

class CTerminalExchange {
public:
    CTerminalExchange(ITerminalPort& port, CEcrRecord& record, CReceiptLines& lines, const CEcrConfig& config,
                      CEcrError& error);
    CTerminalExchange(const CTerminalExchange&) = delete;
    CTerminalExchange& operator=(const CTerminalExchange&) = delete;

    // 34000 when the terminal link reads the value back, 1 when it reads back another value
    // (its settings file holds the key), 0 when it does not keep the key at all.
    int ConfigSet(const std::string& name, const std::string& value);
    std::string ConfigGet(const std::string& name);

    // The job of a catalogue table (online jobs, type 2, go as submode 0). A table the
    // terminal has no job for is noted in the day log and leaves the previous job in force.
    void SetJob(int32_t tableId, int32_t type);
    // The terminal family's default heads of the current table, here and in the terminal link.
    void ResetHeads();

    void HeadRemoveAll();
    void HeadAdd(const std::string& heads);
    std::string HeadGet(int32_t index) const;
    int32_t HeadCount();

    void DataRemoveAll();
    void DataAdd(const std::string& value);
    void DataHeadSet(const std::string& name, const std::string& value);
    // Journals and receipts hand out one line at a time, as value 0.
    std::string DataGet(int32_t index) const;
    int32_t DataCount() const;

    // To the terminal link only ("" as `to` means `from`); the host's ranges are kept in
    // Ranges() and handed over at the next receive.
    void IndexFieldSet(const std::string& from, const std::string& to);
    void IndexFieldRemoveAll();
    CIndexRanges& Ranges() { return ranges_; }

    // A failing send leaves the terminal link's error in the register library's error state.
    void Send();
    // The receive's result becomes the register library's error (0 clears it).
    void Receive();
    bool IsFinish();

    std::string GetIndex();
    void Close();
    void Break();
    void Clear();
    int32_t ErrorCode();
    std::string ErrorText(int32_t code);
    void DeleteLog();
    // The terminal link's modem, for the connection's register-side steps. ModemDial: the
    // number goes to the terminal link as PHONE_NUMBER right before its call; 0 connected, else
    // the modem connection error (9). ModemHangUp: 0 hung up, kRegisterModemRefused when the
    // modem did not accept it (the terminal link's own error tells why).
    int32_t ModemDial(const std::string& phone);
    int ModemHangUp();
    bool ModemConnected() const;

    bool ValuesChanged() const { return changed_; }

private:
    void PutValue(const std::string& value);
    bool GetValue(std::string& value, std::string& name);
    void HandOverRanges();
    void ReadJournalLine();
    void ReadReceiptLine();
    void DecodeReceipt();
    bool TakeReceiptRecords();
    bool ServesOneLineAtATime() const;
    // Whether a send carries a record that the terminal must confirm.
    bool SendsARecord();

    ITerminalPort& port_;
    CEcrRecord& record_;
    CReceiptLines& lines_;
    const CEcrConfig& config_;
    CEcrError& error_;
    CIndexRanges ranges_;
    bool changed_ = false;
    // The packet that closed the last receipt may hold the next one.
    bool receiptPending_ = false;
};

}  // namespace ecr
