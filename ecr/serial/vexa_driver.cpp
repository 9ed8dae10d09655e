#include "ecr/serial/vexa_driver.h"

#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"

namespace ecr {

CVexaDriver::CVexaDriver(const CEcrConfig& config) : config_(config), ranges_(config) {}

CVexaDriver::~CVexaDriver() { ClosePort(); }

bool CVexaDriver::OpenPort(uint8_t port, uint32_t baud) {
    if (port == 0 || baud == 0) return false;
    platform::SerialSettings settings;
    settings.baud = static_cast<int>(baud);
    return port_.Open("COM" + std::to_string(port), settings);
}

void CVexaDriver::ClosePort() {
    if (port_.IsOpen()) port_.Close();
}

void CVexaDriver::AbortLink() { abortRequested_ = true; }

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
