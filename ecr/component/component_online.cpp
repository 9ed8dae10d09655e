// The component family's online sale: each send step of the online table turns the record in
// the field row into one sale command of the component, chosen by the field "Type".
#include <string>
#include <vector>

#include "ecr/component/component_com.h"
#include "ecr/component/component_session.h"
#include "ecr/component/component_lists.h"
#include "ecr/component/component_text.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"

namespace ecr {

namespace {

constexpr const char* kByPlu = "PLU_id;Price;Number;NumOper;Number2";
constexpr const char* kByName = "Name;Price;TAX_id;Number;NumOper;Number2;UnitName";

// The commands by type: `plu` 1 when "PLU_id" must be non-zero, 0 when it must be 0, -1 any;
// `pack` the same for "Ret_pack".
struct OnlineRow {
    int32_t type;
    int plu;
    int pack;
    const char* code;
    const char* fields;
};
constexpr OnlineRow kOnlineCommands[] = {
    {1, 1, -1, "DB", kByPlu},    {1, 0, 1, "SC", kByName},   {1, 0, 0, "SI", kByName},
    {2, 1, -1, "RD", kByPlu},    {2, 0, 1, "RC", kByName},   {2, 0, 0, "RI", kByName},
    {3, -1, -1, "PV", ""},       {5, -1, -1, "PV", "Price;DPT_id;TAX_id;Name"},
    {6, 1, -1, "VI", "PLU_id"},  {6, 0, -1, "DV", ""},       {8, -1, -1, "ST", ""},
    {9, -1, -1, "VR", ""},       {11, -1, -1, "RN", "Name"}, {14, 1, -1, "RIN", "Name;Price"},
    {14, 0, -1, "INV", "Name;Price"}, {15, -1, -1, "PD", ""},
};

constexpr int32_t kTypeAdjustment = 7;
constexpr int32_t kTypePayment = 5;
constexpr int32_t kTypeTraining = 13;

// The payment's kind and currency in the component's words; other values pass unchanged.
constexpr NamePair kPaymentKinds[] = {{"0", "cash"}, {"1", "cheque"}, {"2", "credit"}, {nullptr, nullptr}};
constexpr NamePair kCurrencies[] = {{"0", "national"}, {"1", "foreign"}, {nullptr, nullptr}};

bool Matches(int condition, int32_t value) { return condition < 0 || (condition == 1) == (value != 0); }

// The values of a field list in its order, joined by tabs: an empty value keeps its place, the
// empty ones at the end are dropped.
std::string Parameters(const CFieldRow& row, const std::string& fields) {
    std::vector<std::string> values;
    std::string rest = fields, field;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        field = rest.substr(0, semicolon);
        rest = semicolon == std::string::npos ? "" : rest.substr(semicolon + 1);
        std::string value;
        row.GetLibValue(field, value);
        values.push_back(value);
    }
    while (!values.empty() && values.back().empty()) values.pop_back();
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "\t" : "") + values[i];
    return out;
}

}  // namespace

bool CComponentSession::SendCommand(const std::string& code, const std::string& parameters, bool clear, int32_t& status) {
    if (!receiptOpen_) {
        OpenReceipt("ecrdll");
        // A command with no receipt to go into is not sold: the failure stands even when the
        // component's answer maps to no error.
        if (!receiptOpen_) {
            if (error_.GetError() == 0) ReportError(kErrCannotSend);
            return false;
        }
    }
    status = 0;
    CheckComCall(com_.SendCommand(TextToBstr(code), TextToBstr(parameters), &status));
    if (clear) DataRemoveAll();
    return true;
}

int32_t CComponentSession::OnlineCommand() {
    if (row_.FindLibField("Type") < 0) return ReportLibraryError(kErrUnsupportedInType, 0, "Online = ???");
    const int32_t type = row_.GetLibInt("Type", 0);
    const int32_t plu = row_.GetLibInt("PLU_id", 0);
    int32_t status = 0;

    if (type == kTypeTraining) {
        const bool training = plu == 1;
        if (training != training_ && receiptOpen_) {
            status = CloseReceipt();
            ReportLibraryError(0, status);
        } else {
            error_.SetError(0);
        }
        training_ = training;
        return status == 0 ? 1 : 0;
    }

    std::string code, parameters;
    if (type == kTypeAdjustment) {
        if (row_.GetLibInt("Unit_id", 0) != 0) {
            if (!SendCommand("ST", "", false, status)) return 0;
            if (status != 0 && ReportLibraryError(0, status) == 0) return 0;
        }
        const bool value = row_.GetLibInt("TAX_id", 0) != 0;
        code = std::string(plu != 0 ? "-" : "+") + (value ? "V" : "%");
        parameters = Parameters(row_, value ? "Number" : "Price");
    } else {
        const OnlineRow* found = nullptr;
        for (const auto& row : kOnlineCommands)
            if (row.type == type && Matches(row.plu, plu) && Matches(row.pack, row_.GetLibInt("Ret_pack", 0))) {
                found = &row;
                break;
            }
        if (!found) {
            std::string text;
            row_.GetLibValue("Type", text);
            return ReportLibraryError(kErrUnsupportedInType, 0, "Online == " + text);
        }
        if (type == kTypePayment) {
            std::string value;
            if (row_.IsLibFieldSelected("DPT_id") && row_.GetLibValue("DPT_id", value))
                if (const char* kind = LookupNamePair(value.c_str(), kPaymentKinds, true)) row_.SetLibValue("DPT_id", kind);
            if (row_.IsLibFieldSelected("TAX_id") && row_.GetLibValue("TAX_id", value))
                if (const char* currency = LookupNamePair(value.c_str(), kCurrencies, true))
                    row_.SetLibValue("TAX_id", currency);
        }
        code = found->code;
        parameters = Parameters(row_, found->fields);
    }
    if (!SendCommand(code, parameters, true, status)) return 0;
    return ReportLibraryError(0, status);
}

}  // namespace ecr
