// The modem on the register's side of the line: the link dials it on the register's port, and
// a dialled line outlives the exchanges run over it until it is hung up on purpose.
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/globals.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

int32_t CSerialDriver::ModemDial(const std::string& phone) {
    // An exchange holds the port: nothing is dialled.
    if (portOpen_) return error_.GetError();
    if (connection_.OpenPort(config_) != 1 || !portOpen_) return error_.GetError();
    int32_t error = kErrModem;
    switch (VarlekDial(phone.c_str())) {
        case kVarlekDialConnected:
            modemLine_ = true;
            error = kErrNone;
            break;
        case kVarlekDialNoPort: error = kErrPortNotOpen; break;
        case kVarlekDialAborted: error = kErrUserAbort; break;
        default: break;
    }
    // A call that did not come about leaves the port free for the next try.
    if (error != kErrNone) ClosePort();
    error_.SetError(error);
    return error;
}

int CSerialDriver::ModemHangUp() {
    if (portOpen_) return kRegisterModemBusy;
    modemLine_ = false;
    VarlekCloseLine();
    return 0;
}

}  // namespace ecr
