// Auto-detection of a first-family register: the link searches the serial ports at the rates
// such registers use; a register that answers is looked up by its model code in the type
// table in force, and its row, port and rate become the configuration. Every value is set
// through the configuration's own checks: when one is refused, everything the search set is
// put back and the search fails, so the host never runs on a half-taken configuration.
#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

// Ports the link searches: COM1 to COM4.
constexpr int32_t kDetectPorts = 4;

// Results of the search (as ECR_AutoDetect reads them).
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kSearchEnded = -1;

}  // namespace

int CSerialDriver::AutoDetectSerial() {
    int32_t port = 0, baud = 0, model = 0;
    const int32_t result = VarlekAutoDetect(config_.EcrNumber(), &port, &baud, &model, Variant(), kDetectPorts);
    if (result == kVarlekDetectAborted) {
        // The host ended the search: no other family searches after it.
        error_.SetError(kErrUserAbort);
        return kSearchEnded;
    }
    if (result != kVarlekDetectFound) return kNothingFound;

    const auto rows = TypeTableRows(config_.Language(), config_.Fiscal());
    int row = -1;
    for (size_t i = 0; i < rows.size() && rows[i].family != -1; ++i)
        if (rows[i].family == kFamilySerial && static_cast<uint16_t>(rows[i].model) == static_cast<uint16_t>(model)) {
            row = static_cast<int>(i);
            break;
        }
    if (row < 0) {
        error_.SetErrorDetail(kErrBadEcrType, "Vexa, ID = " + std::to_string(model), true);
        return kSearchEnded;
    }

    const int oldType = config_.TypeIndex();
    const bool oldComYn = config_.ComYn();
    const CEcrConnection::LinkSettings oldLink = connection_.GetLinkSettings();
    const std::pair<const char*, std::string> settings[] = {
        {"ECR_Type", std::to_string(row)},
        {"COM_YN", "1"},
        {"COM_Port", "COM" + std::to_string(port)},
        {"COM_Baud", std::to_string(baud)},
    };
    for (const auto& [name, value] : settings) {
        if (config_.Set(name, value) == kSetStored) continue;
        config_.SetTypeIndex(oldType);
        config_.SetComYn(oldComYn);
        connection_.RestoreLinkSettings(oldLink);
        error_.SetErrorDetail(kErrBadEcrType, std::string(name) + " = " + value, true);
        return kSearchEnded;
    }
    return kFound;
}

}  // namespace ecr
