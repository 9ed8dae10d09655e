#pragma once
// The register library lives as long as the test process: a fixture that calls
// ecrcalls::RestoreLoadState() starts its test from the settings and the empty record the
// library had when it was loaded, whatever the tests before it in the same process changed.
#include <string>
#include <utility>
#include <vector>

#include "ecr.h"
#include "support/ecr_calls.h"

namespace ecrcalls {

// Every setting the library keeps itself. LANGUAGE and FISCAL choose the type table ECR_TYPE
// is read in, so they come before it; the modem switches last, as they need the rest in place.
inline const std::vector<std::string>& LoadStateKeys() {
    static const std::vector<std::string> keys = {
        "LANGUAGE", "FISCAL", "ECR_TYPE", "COM_YN", "COM_PORT", "COM_BAUD", "DELETE_LOG_FILE",
        "LOG_TO_FILE", "LOG_TO_FILE_BYTE", "LOG_TO_FILE_PACKET", "APP_NUMBER", "ECR_NUMBER",
        "ECR_NAME", "CLEAR_ONLINE", "RETRY", "SEPARATOR", "DECIMAL", "UNKNOWN_CHARACTER", "INDEX",
        "PRINT_REPORT", "PRINT_REPORT_JOURNAL", "SELL_REPORT", "AHEAD_TEST", "SORT_INDEX",
        "AUTO_CUT_LONG_NAME", "CLEAR_BEFORE", "VEXA_REPEAT_COUNT", "ENABLE_FAST_ONLINE",
        "DECIMAL_COUNT", "ONLINE_QUANT_DEC_CNT", "SECOND_CURR_DEC_CNT", "UNIT_PRICE_DEC_CNT",
        "MODEM_INIT", "PHONE_NUMBER", "MODEM_WAIT", "MODEM_YN", "MODEM_ECR_YN",
    };
    return keys;
}

class LoadState {
public:
    // The first call reads the state at load (call it before a test changes anything) and
    // touches nothing: a close would already be a change (a transfer after it is refused).
    static void Restore() {
        static bool first = true;
        static const LoadState atLoad;
        if (!first) atLoad.PutBack();
        first = false;
    }

private:
    LoadState() {
        for (const std::string& key : LoadStateKeys()) values_.emplace_back(key, Config(key.c_str()));
    }
    void PutBack() const {
        ECR_Close();
        ECR_ModemHangUp();
        for (const auto& [key, value] : values_)
            if (Config(key.c_str()) != value) ECR_ConfigSet(key.c_str(), value.c_str());
        ECR_IndexFieldRemoveAll();
        ECR_Clear();
    }

    std::vector<std::pair<std::string, std::string>> values_;
};

inline void RestoreLoadState() { LoadState::Restore(); }

}  // namespace ecrcalls
