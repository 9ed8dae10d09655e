#pragma once
// The first-family (serial) driver as the frame sees it: the link (the serial-link library,
// which owns the port), the job flags and the index ranges of the exchange. The register's
// own protocol (records, jobs, journals, auto-detection) is not built into this driver yet:
// every step that would talk to a register fails with error 78 ("this action is
// unsupported") and never pretends success.
#include <cstdint>
#include <string>

#include "ecr/frame/index_ranges.h"

namespace ecr {

class CEcrConfig;

class CVexaDriver {
public:
    explicit CVexaDriver(const CEcrConfig& config);
    virtual ~CVexaDriver();
    CVexaDriver(const CVexaDriver&) = delete;
    CVexaDriver& operator=(const CVexaDriver&) = delete;

    // The link: the serial port the exchange runs on ("COM<port>" at the baud rate).
    bool OpenPort(uint8_t port, uint32_t baud);
    void ClosePort();
    bool IsPortOpen() const { return linkOpen_; }
    // An option text for the link ("modem+"); the link's answer is not looked at.
    void SetLinkOption(const std::string& option);

    void SetWriteJob(bool write) { writeJob_ = write; }
    bool WriteJob() const { return writeJob_; }
    bool WritePending() const { return writePending_; }
    bool Finished() const { return finished_; }

    void AbortLink();
    void Reset();

    // Steps that reach the register.
    void Send();
    void Update();
    void Receive();
    void AfterReceive();
    void FinishWrite();
    // 0 found and configured, positive nothing found, negative the search ended early.
    int AutoDetectSerial();

    CIndexRanges& Ranges() { return ranges_; }
    const CIndexRanges& Ranges() const { return ranges_; }

private:
    void Unsupported();

    const CEcrConfig& config_;
    CIndexRanges ranges_;
    bool linkOpen_ = false;
    bool writeJob_ = false;
    bool writePending_ = false;
    bool finished_ = false;
    bool abortRequested_ = false;
};

}  // namespace ecr
