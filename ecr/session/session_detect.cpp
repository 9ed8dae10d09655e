// Auto-detection of a second-family register: every serial port at every rate the family
// speaks, asked for its PC port settings (COMPC).
#include <string>
#include <vector>

#include "ecr/session/session_tables_data.h"
#include "ecr/session/session_driver.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/notify.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

// The rate is the outer loop of the search, so ports 1 to 255 are all tried at 38400 before the
// first one is tried at 9600.
constexpr const char* kRates[] = {"38400", "9600", "19200"};
constexpr int kHighestPort = 255;

// Results of the search.
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kNoFamilyRow = -1;
constexpr int kAborted = -3;

}  // namespace

// Runs the search on the shared record and configuration, then puts back the caller's heads,
// values and table id, which Detect overwrites. The error is read before Reset and set again after
// it, so the caller still sees how the search ended. COM_PORT and COM_BAUD are not put back,
// because they carry the answer.
int CSessionDriver::AutoDetect() {
    const std::vector<std::string> heads = record_.Heads();
    const std::vector<std::string> values = record_.Values();
    const int32_t table = config_.TableId();
    const int result = Detect();
    record_.RemoveAllHeads();
    for (const auto& head : heads) record_.AddHeads(head);
    record_.RemoveAllData();
    for (const auto& value : values) record_.AddValue(value, true);
    config_.SetTableId(table);
    const int32_t error = error_.GetError();
    Reset();
    error_.SetError(error);
    return result;
}

int CSessionDriver::Detect() {
    const int32_t language = CurrentLanguage();
    const bool fiscal = CurrentFiscal();
    int row = -1;
    // The first type of the session family wins; its index goes into ECR_TYPE as text.
    for (int i = 0; i < TypeCount() && row < 0; ++i)
        if (TypeFamily(language, fiscal, i) == kFamilySession) row = i;
    if (row < 0) {
        error_.SetErrorDetail(kErrBadEcrType, CurrentTypeName(), true);
        return kNoFamilyRow;
    }
    config_.Set("ECR_TYPE", std::to_string(row));
    config_.SetTableId(kTableCompc);
    record_.RemoveAllData();
    record_.ResetHeadsForTable(*this);
    for (const char* rate : kRates) {
        for (int port = 1; port <= kHighestPort; ++port) {
            // Every candidate starts from a clean session: a silent port before it must not
            // leave the wrapper's time-out standing.
            session_.Reset();
            step_ = -1;
            finished_ = false;
            PumpMessages();
            if (abort_) {
                error_.SetError(kErrUserAbort);
                return kAborted;
            }
            config_.Set("COM_BAUD", rate);
            config_.Set("COM_PORT", "COM" + std::to_string(port));
            error_.SetError(0);
            if (connection_.OpenPort(config_) != 1) continue;
            Receive();
            // Error and reported rate are taken before the port is closed, so closing cannot
            // change what is judged below.
            const int32_t error = error_.GetError();
            const std::string baud = record_.GetValueByName("Baud", false);
            connection_.ClosePort(config_);
            // An abort ends the whole search, while another error only rules out this port at this
            // rate.
            if (error == kErrUserAbort || abort_) {
                error_.SetError(kErrUserAbort);
                return kAborted;
            }
            if (error != 0) continue;
            error_.SetError(0);
            config_.Set("COM_YN", "1");
            // The rate the register reports replaces the one tried; without a report the rate that
            // just worked stays.
            if (!baud.empty()) config_.Set("COM_BAUD", baud);
            return kFound;
        }
    }
    // The error of the last port tried is dropped, so only the return value tells that nothing was
    // found.
    error_.SetError(0);
    return kNothingFound;
}

}  // namespace ecr
