#include "ecr/frame/connection.h"

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/modem_dialer.h"

namespace ecr {

namespace {

// Digits only, at most `limit`: kSetStored with the value, kSetOutOfRange above the limit,
// kSetNotNumber for an empty text or another character.
int ReadLimited(std::string_view text, uint64_t limit, uint64_t& out) {
    if (text.empty()) return kSetNotNumber;
    uint64_t value = 0;
    bool tooLarge = false;
    for (char c : text) {
        if (c < '0' || c > '9') return kSetNotNumber;
        if (!tooLarge) {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            tooLarge = value > limit;
        }
    }
    if (tooLarge) return kSetOutOfRange;
    out = value;
    return kSetStored;
}

bool IsNumberChar(char c) {
    if (c >= '0' && c <= '9') return true;
    switch (c) {
        case ' ': case '*': case '#': case '+': case ',': case '!': case '@': case '-':
        case '(': case ')': case 'W': case 'w': case 'P': case 'p': case 'T': case 't':
            return true;
        default:
            return false;
    }
}

}  // namespace

CEcrConnection::CEcrConnection() : dialer_(std::make_unique<CModemLine>()) {}

CEcrConnection::~CEcrConnection() = default;

CModemLine& CEcrConnection::Dialer() { return *dialer_; }

int CEcrConnection::SetPort(std::string_view text) {
    if (text.empty()) return kSetNotNumber;
    if (text[0] == 'C' || text[0] == 'c') {
        if (text.size() < 4 || (text[1] != 'o' && text[1] != 'O') || (text[2] != 'm' && text[2] != 'M'))
            return kSetNotNumber;
        text.remove_prefix(3);
    }
    uint64_t value = 0;
    const int r = ReadLimited(text, 255, value);
    if (r != kSetStored) return r;
    if (value == 0) return kSetOutOfRange;
    port_ = static_cast<uint8_t>(value);
    return kSetStored;
}

int CEcrConnection::SetBaudText(std::string_view text, const CEcrConfig& config) {
    uint64_t value = 0;
    const int r = ReadLimited(text, 256000, value);
    if (r != kSetStored) return r;
    return SetBaud(static_cast<uint32_t>(value), config);
}

int CEcrConnection::SetBaud(uint32_t value, const CEcrConfig& config) {
    const bool fiscalForeign = config.Fiscal() && !config.IsLanguage(kCzechLanguage);
    const bool accepted = AcceptsBaud(config.FamilyDriver().BaudRates(), value, fiscalForeign);
    if (!accepted) return kSetOutOfRange;
    baud_ = value;
    return kSetStored;
}

int CEcrConnection::SetModemWait(std::string_view text) {
    uint64_t value = 0;
    const int r = ReadLimited(text, 9999, value);
    if (r == kSetStored) modemWait_ = static_cast<uint16_t>(value);
    return r;
}

int CEcrConnection::SetModemOn() {
    modemOn_ = true;
    registerModemOn_ = false;
    return kSetStored;
}

int CEcrConnection::SetRegisterModemOn() {
    modemOn_ = true;
    registerModemOn_ = true;
    return kSetStored;
}

int CEcrConnection::SetModemOff() {
    modemOn_ = false;
    registerModemOn_ = false;
    return kSetStored;
}

bool CEcrConnection::IsDialText(std::string_view text, bool initText) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = initText ? (u >= 32 && u < 127 && c != ';') : IsNumberChar(c);
        if (!ok) return false;
    }
    return true;
}

int CEcrConnection::SetPhoneNumber(std::string_view text) {
    if (!IsDialText(text, false)) return kSetNotNumber;
    phoneNumber_ = std::string(text);
    return kSetStored;
}

int CEcrConnection::SetModemInit(std::string_view text) {
    if (!IsDialText(text, true)) return kSetNotNumber;
    modemInit_ = std::string(text);
    return kSetStored;
}

std::string CEcrConnection::PortText() const {
    return port_ ? "COM" + std::to_string(port_) : std::string();
}

std::string CEcrConnection::BaudText() const { return baud_ ? std::to_string(baud_) : std::string(); }

std::string CEcrConnection::ModemText() const { return modemOn_ ? "1" : "0"; }

std::string CEcrConnection::ModemWaitText() const { return std::to_string(modemWait_); }

int CEcrConnection::OpenPort(const CEcrConfig& config) {
    if (FamilyDriverOf(config.CurrentFamily()).OpenLink(port_, baud_)) return 1;
    // Whatever the driver reported, the host is told the port could not be opened.
    theError.SetError(kErrPortOpen);
    return 0;
}

int CEcrConnection::ClosePort(const CEcrConfig& config) {
    FamilyDriverOf(config.CurrentFamily()).CloseLink();
    return theError.GetError();
}

bool CEcrConnection::IsPortOpen(const CEcrConfig& config) const {
    return FamilyDriverOf(config.CurrentFamily()).IsLinkOpen();
}

namespace {

ModemSettings DialerSettings(const CEcrConnection& connection, const CEcrConfig& config) {
    ModemSettings settings;
    settings.portName = "COM" + std::to_string(connection.Port());
    settings.baud = connection.Baud();
    settings.waitSeconds = connection.ModemWait();
    settings.replyTimeoutMs = config.ModemReplyTimeout();
    return settings;
}

}  // namespace

int CEcrConnection::DialUp(std::string_view number, const CEcrConfig& config) {
    theError.SetError(kErrNone);
    if (!modemOn_) return 0;
    const std::string dialNumber = number.empty() ? phoneNumber_ : std::string(number);
    // A number from the host is held to dial characters like PHONE_NUMBER: a CR or ";" in it
    // would make the modem run further commands.
    if (!IsDialText(dialNumber, false)) {
        theError.SetError(kErrModem);
        return 0;
    }
    if (registerModemOn_) {
        IFamilyDriver& family = FamilyDriverOf(config.CurrentFamily());
        const int32_t error = family.RegisterModemDial(dialNumber);
        if (error != kErrNone) {
            if (theError.GetError() == kErrNone) theError.SetError(error);
            return 0;
        }
        return family.RegisterModemConnected() ? 1 : 0;
    }
    const int result = dialer_->Dial(DialerSettings(*this, config), dialNumber, modemInit_);
    if (result == kModemPortFailed) {
        theError.SetError(kErrPortOpen);
    } else if (result != 0) {
        theError.SetError(kErrModem);
    }
    return result == 0 && dialer_->IsConnected() ? 1 : 0;
}

int CEcrConnection::HangUp(const CEcrConfig& config) {
    if (!modemOn_) return 0;
    if (registerModemOn_) {
        IFamilyDriver& family = FamilyDriverOf(config.CurrentFamily());
        const int result = family.RegisterModemHangUp();
        if (result == kRegisterModemBusy) {
            theError.SetError(kErrModemInUse);
            return 0;
        }
        // A hang-up the modem did not accept is not done, as with the PC-side dialer.
        return result == 0 && !family.RegisterModemConnected() ? 1 : 0;
    }
    const int result = dialer_->HangUp(DialerSettings(*this, config));
    if (result == kModemPortFailed) {
        theError.SetError(kErrPortOpen);
        return 0;
    }
    if (result > kModemPortFailed) theError.SetError(kErrModem);
    return result == 0 && !dialer_->IsConnected() ? 1 : 0;
}

int CEcrConnection::GetModemStatus(const CEcrConfig& config) const {
    if (!modemOn_) return 0;
    if (registerModemOn_) return FamilyDriverOf(config.CurrentFamily()).RegisterModemConnected() ? 1 : 0;
    return dialer_->IsConnected() ? 1 : 0;
}

}  // namespace ecr
