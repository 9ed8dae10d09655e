#pragma once
// CCommLib: our communication component. The configuration methods (Initialize, SetEcr,
// SetCfg) and the status texts stay inside the object; Connect opens the port named by
// "port" and greets the register; every table, report and receipt method is one request to
// the register over the line of wire.h. Files the host names (a raw journal store, a logo)
// are written and read here, on the host's side of the line.
#include <string>

#include "links/component/comm_lib.h"
#include "links/component/register_link.h"
#include "links/component/status_texts.h"

namespace kelvox {

class CCommLib final : public ICommLib {
public:
    CCommLib() = default;

    HRESULT Initialize(const Bstr& language, int32_t* status) override;
    HRESULT SetEcr(int32_t modelCode, int32_t* status) override;
    HRESULT SetCfg(const Bstr& name, const Bstr& value, int32_t* status) override;
    HRESULT Connect(int32_t first, int32_t second, int32_t* status) override;
    HRESULT Disconnect(int32_t* status) override;
    HRESULT Abort(int32_t* result) override;
    HRESULT Query(const Bstr& path, Bstr* answer, int32_t* status) override;
    HRESULT CheckTable(const Bstr& table, bool* exists) override;
    HRESULT OpenTable(const Bstr& table, int32_t* status) override;
    HRESULT SetTableParam(const Bstr& name, const Bstr& value, int32_t* status) override;
    HRESULT CloseDocument(int32_t* status) override;
    HRESULT ClearTable(const Bstr& table, int32_t* status) override;
    HRESULT SelectFields(const Bstr& tabSeparatedNames, int32_t* status) override;
    HRESULT DeleteRecords(const Bstr& first, const Bstr& last, int32_t flag, int32_t* status) override;
    HRESULT CommitRanges(int32_t* lastRecord) override;
    HRESULT AddRange(const Bstr& from, const Bstr& to, int32_t sellReport, int32_t* status) override;
    HRESULT GetFirstValue(Bstr* key, Bstr* record, int32_t* status) override;
    HRESULT GetNextValue(Bstr* key, Bstr* record, int32_t* status) override;
    HRESULT GetValue(const Bstr& key, Bstr* record, int32_t* status) override;
    HRESULT SetValue(const Bstr& key, const Bstr& tabSeparatedValues, int32_t* status) override;
    HRESULT GetErrorText(int32_t statusCode, Bstr* text, int32_t* result) override;
    HRESULT ExecuteMakeReport(const Bstr& report, const Bstr& parameters, const Bstr& third, const Bstr& fourth,
                              int32_t* status) override;
    HRESULT GetGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) override;
    HRESULT PutGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) override;
    HRESULT OpenReceipt(const Bstr& mode, const Bstr& document, int32_t* status) override;
    HRESULT SendCommand(const Bstr& code, const Bstr& tabSeparatedParameters, int32_t* status) override;

private:
    // One request: the register's HRESULT and status, and the rest of its answer.
    struct Answer {
        HRESULT hr = kS_OK;
        int32_t status = kStatusOk;
        std::vector<uint8_t> rest;
    };
    Answer Remote(uint8_t method, std::vector<uint8_t> payload);
    HRESULT Simple(uint8_t method, std::vector<uint8_t> payload, int32_t* status);
    int32_t StoreRawJournal(const std::string& fileName);

    Language language_ = Language::Slovak;
    int32_t model_ = 0;
    std::string protocol_ = "1.00NF";
    std::string decimal_ = ".";
    std::string port_;
    bool portGiven_ = false;
    platform::SerialSettings settings_;
    bool connected_ = false;
    RegisterLink link_;
};

}  // namespace kelvox
