/*
 * Opens, closes and aborts the serial link and resets the state of an exchange. Send, Receive and
 * the other register steps all end in Unsupported, which sets an error in the shared theError. The
 * linkOpen_ flag follows the port, so closing a closed link does nothing.
 */
#include "ecr/serial/vexa_driver.h"

#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "links/varlek/varlek.h"

namespace ecr {

CVexaDriver::CVexaDriver(const CEcrConfig& config) : config_(config), ranges_(config) {}

CVexaDriver::~CVexaDriver() { ClosePort(); }

bool CVexaDriver::OpenPort(uint8_t port, uint32_t baud) {
    // The link takes a signed 32-bit rate, so a larger one is refused before the cast could turn
    // it negative.
    if (port == 0 || baud == 0 || baud > 0x7fffffffu) return false;
    if (linkOpen_) ClosePort();
    linkOpen_ = VarlekOpenPort(port, static_cast<int32_t>(baud)) == 0;
    return linkOpen_;
}

void CVexaDriver::ClosePort() {
    if (!linkOpen_) return;
    VarlekCloseLine();
    linkOpen_ = false;
}

void CVexaDriver::SetLinkOption(const std::string& option) { VarlekSetOption(option.c_str()); }

void CVexaDriver::AbortLink() {
    abortRequested_ = true;
    VarlekAbort();
}

void CVexaDriver::Reset() {
    ranges_.Reset();
    writeJob_ = false;
    writePending_ = false;
    finished_ = false;
    abortRequested_ = false;
}

void CVexaDriver::Unsupported() { theError.SetError(kErrActionUnsupported); }

void CVexaDriver::Send() { Unsupported(); }
void CVexaDriver::Update() { Unsupported(); }
void CVexaDriver::Receive() { Unsupported(); }
void CVexaDriver::AfterReceive() { Unsupported(); }
void CVexaDriver::FinishWrite() {
    writePending_ = false;
    Unsupported();
}

int CVexaDriver::AutoDetectSerial() {
    Unsupported();
    return -1;
}

}  // namespace ecr
