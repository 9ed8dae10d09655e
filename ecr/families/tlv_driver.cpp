/*
 * Handles the serial port and job flags, while each step needing the register ends in the
 * unsupported error. Abort only raises a flag, which AutoDetect reads and Reset lowers.
 */
#include "ecr/families/tlv_driver.h"

#include <string>

#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"

namespace ecr {

CTlvDriver::CTlvDriver(const CEcrConfig& config) : config_(config), ranges_(config) {}

CTlvDriver::~CTlvDriver() { CloseLink(); }

// A zero port or speed is refused before the port is touched; port 3 opens "COM3".
bool CTlvDriver::OpenLink(uint8_t port, uint32_t baud) {
    if (port == 0 || baud == 0) return false;
    platform::SerialSettings settings;
    settings.baud = static_cast<int>(baud);
    return port_.Open("COM" + std::to_string(port), settings);
}

void CTlvDriver::CloseLink() {
    loggedIn_ = false;
    if (port_.IsOpen()) port_.Close();
}

void CTlvDriver::Abort() { abortRequested_ = true; }

void CTlvDriver::Reset() {
    ranges_.Reset();
    write_ = false;
    finished_ = false;
    abortRequested_ = false;
}

void CTlvDriver::Unsupported() { theError.SetError(kErrActionUnsupported); }

// Heads and write flag are set before the log-in, so they stay changed when it fails. Type 1
// writes; other types clear the flag.
bool CTlvDriver::BeginAction(int32_t, int32_t type) {
    theRecord.ResetHeadsForTable();
    SetWriteFlag(type == 1);
    if (Login() != 0) return false;
    PrepareAction();
    return true;
}

int CTlvDriver::Login() {
    Unsupported();
    return 1;
}

void CTlvDriver::PrepareAction() { Unsupported(); }
void CTlvDriver::Finish() {
    // Nothing was started on the register, so there is nothing to finish.
}
void CTlvDriver::Send() { Unsupported(); }
void CTlvDriver::Receive() { Unsupported(); }

// A pending abort returns before Unsupported, so a user-abort error is not overwritten.
int CTlvDriver::AutoDetect() {
    if (abortRequested_ || theError.GetError() == kErrUserAbort) return -1;
    Unsupported();
    return -1;
}

}  // namespace ecr
