#pragma once
// The second family's one caller of the session library (libquintrel.so): one method per
// library call, each checking the session's flags and state first, passing the register's
// address and the caller's buffers, and folding the library's status, the register's device
// code and its reply word into one state word that the driver hands to the error state.
// Methods return true for success; none throws.
#include <array>
#include <cstdint>
#include <string>

#include "ecr/session/tlv_codec.h"
#include "ecr/frame/error_codes.h"

namespace ecr {

// State values that are not device codes. The state word goes to the error state as it is, so
// each is the library's error number of its case.
inline constexpr int32_t kLinkPortFailed = kErrPortOpen;
inline constexpr int32_t kLinkTimedOut = kErrLinkTimeout;          // sticky until Reset
inline constexpr int32_t kLinkNotConnected = kErrNotConnected;
inline constexpr int32_t kLinkAborted = kErrUserAbort;
inline constexpr int32_t kLinkReplyRefused = kErrSessionReplyRefused;
inline constexpr int32_t kLinkHardwareBase = kErrSessionDeviceBase;   // + a device code from 1 to 4095
inline constexpr int32_t kReplyOk = 100;

// Log-in protocol selectors: plain and fiscal.
inline constexpr int kProtocolPlain = 4;
inline constexpr int kProtocolFiscal = 5;

using TransferBlock = std::array<uint32_t, 4>;

class CLinkSession {
public:
    bool Open(uint8_t port, uint16_t baud);
    bool Close();
    bool Login(int selector, uint32_t address, const std::string& name);
    // Login; when the register says a session is already established, Logout and Login once
    // more. True when the state is then 0.
    bool LoginRetry(int selector, uint32_t address, const std::string& name);
    bool Logout();
    bool OpenJob(uint16_t job);
    bool CloseJob();
    bool OpenTable(uint16_t table);
    bool CloseTable();
    bool ClearTable();
    bool RequestRange(uint32_t first, uint32_t last, bool soldOnly);
    bool StartTransfer(int32_t& count, TransferBlock& block);
    // Field lists: `count` numbers (read) or triples (write) from `fields`.
    bool SetWriteFields(uint16_t count, const uint16_t* fields);
    bool SetReadFields(uint16_t count, const uint16_t* fields);
    bool ReadFirst(int32_t& count, TransferBlock& block, TlvMessage& payload);
    bool ReadNext(int32_t& count, TransferBlock& block, TlvMessage& payload);
    bool DeleteRecord(const TlvMessage& key);
    bool PutRecord(const TlvMessage& message);
    // The request, then polls (the caller's messages are pumped between them, so an abort
    // can arrive), then the answer's items and their number.
    bool Request(uint16_t code, const TlvMessage& request, int32_t& answerCount, TlvMessage& answer);
    bool ReadObject(uint16_t id, TlvMessage& payload);
    bool WriteObject(uint16_t id, const TlvMessage& payload);

    // An abort seen by an abortable call turns the state into 16.
    bool IsAborted();
    void Abort();
    // Close, then a clean state: the only way out of state 10.
    void Reset();
    // Reason 0 state 0, 1 state 106, 2 state 504; nothing while the state is 16.
    void MapReplyStatus(int reason);

    bool IsOpen() const { return opened_; }
    bool IsLoggedIn() const { return loggedIn_; }
    bool IsJobOpen() const { return jobOpen_; }
    bool IsTableOpen() const { return tableOpen_; }
    int32_t State() const { return state_; }
    uint32_t Address() const { return address_; }

    // The log-in protocol text of a selector ("" for an unknown one).
    static const char* ProtocolText(int selector);

private:
    enum class Need { Nothing, Opened, LoggedIn, Free, Job, Table };
    // Steps before a library call: false (nothing called) when the call may not run.
    bool Begin(Need need, bool checkAbort);
    bool Flags(Need need) const;
    // Steps after it: folds the status and device code, then checks the reply word.
    bool Finish(int32_t status, int32_t deviceCode, bool abortable, const int32_t* reply);
    bool MapLinkStatus(int32_t status, int32_t deviceCode, bool abortable);

    bool opened_ = false;
    bool loggedIn_ = false;
    bool jobOpen_ = false;
    bool tableOpen_ = false;
    bool abortSeen_ = false;
    int32_t state_ = 0;
    uint32_t address_ = 0;
    int32_t reply_ = kReplyOk;
};

}  // namespace ecr
