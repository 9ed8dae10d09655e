#pragma once
// The second-family (session) driver as the frame sees it: the session link's port, the job
// flags and the index ranges. The session protocol itself (log-in, requests, tables) is not
// built into this driver yet: every step that would talk to a register fails with error 78
// ("this action is unsupported") and never pretends success.
#include <cstdint>

#include "ecr/frame/index_ranges.h"
#include "platform/serial_port.h"

namespace ecr {

class CEcrConfig;

class CTlvDriver {
public:
    explicit CTlvDriver(const CEcrConfig& config);
    virtual ~CTlvDriver();
    CTlvDriver(const CTlvDriver&) = delete;
    CTlvDriver& operator=(const CTlvDriver&) = delete;

    bool OpenLink(uint8_t port, uint32_t baud);
    void CloseLink();
    bool IsOpen() const { return port_.IsOpen(); }

    void SetWriteFlag(bool write) { write_ = write; }
    bool WriteFlag() const { return write_; }

    void Abort();
    void Reset();

    // Steps that reach the register. Login: 0 logged in, non-zero failure.
    int Login();
    void PrepareAction();
    void Finish();
    void Send();
    void Receive();
    bool IsFinished() const { return finished_; }
    // 0 found, positive nothing found, negative the search ended early (an abort pending).
    int AutoDetect();

    CIndexRanges& Ranges() { return ranges_; }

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
