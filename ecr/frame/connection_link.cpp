// CEcrConnection's link and modem operations: they go through the current family's driver and
// report to the library's error state, so they are built with the registry and the globals
// (a layer above the connection's settings in connection.cpp).
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/modem_dialer.h"

namespace ecr {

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
    settings.errorPending = theError.GetError() != 0;
    settings.log = [](const std::string& line) { theError.LogModem(line); };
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
