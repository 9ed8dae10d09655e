#pragma once
// The second-family (session) driver as the frame sees it (IFamilyDriver, bound to family 2 by
// the library's binding file): the session link's port, the job flags and the index ranges;
// the host's heads and values live in the frame's record (CRecordFamilyDriver). The session
// protocol itself (log-in, requests, tables) is not built into this driver yet: every step
// that would talk to a register fails with error 78 ("this action is unsupported") and never
// pretends success.
#include <cstdint>

#include "ecr/frame/index_ranges.h"
#include "ecr/frame/record_family.h"
#include "platform/serial_port.h"

namespace ecr {

class CEcrConfig;

class CTlvDriver : public CRecordFamilyDriver {
public:
    explicit CTlvDriver(const CEcrConfig& config);
    ~CTlvDriver() override;
    CTlvDriver(const CTlvDriver&) = delete;
    CTlvDriver& operator=(const CTlvDriver&) = delete;

    bool OpenLink(uint8_t port, uint32_t baud) override;
    void CloseLink() override;
    bool IsOpen() const { return port_.IsOpen(); }

    void SetWriteFlag(bool write) { write_ = write; }
    bool WriteFlag() const { return write_; }

    void Abort() override;
    void Reset();

    // Steps that reach the register. Login: 0 logged in, non-zero failure.
    int Login();
    void PrepareAction();
    void Finish();
    void Send() override;
    void Receive();
    bool IsFinished() override { return finished_; }
    // 0 found, positive nothing found, negative the search ended early (an abort pending).
    int AutoDetect() override;

    CIndexRanges& Ranges() override { return ranges_; }
    const CIndexRanges& Ranges() const override { return ranges_; }

    // ---- the family's steps as the frame calls them (IFamilyDriver) ----
    bool IsLinkOpen() const override { return IsOpen(); }
    void Clear() override { Reset(); }
    // The table's default heads, the write flag, then the log-in (false when it fails) and
    // the preparation of the action.
    bool BeginAction(int32_t tableId, int32_t type) override;
    void EndExchange(bool) override { Finish(); }
    void Update() override { Send(); }
    void StartReceive() override { Receive(); }

private:
    void Unsupported();

    const CEcrConfig& config_;
    platform::SerialPort port_;
    CIndexRanges ranges_;
    bool write_ = false;
    bool finished_ = false;
    bool loggedIn_ = false;
    bool abortRequested_ = false;
};

}  // namespace ecr
