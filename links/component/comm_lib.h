#pragma once
// The register maker's communication component as the register library sees it: one
// in-process object, created by its ProgID through the platform's component registry, with
// the session, configuration, table and receipt methods the component-family driver calls.
//
// Every method returns an HRESULT (negative = the call itself failed); the useful answer is
// the "status" out value (0 = success) or a typed out value. Texts cross as COM strings
// (UTF-16 code units); the driver converts them from and to the Windows code page.
//
// The methods keep the order of the component's dispatch interface; the comment after each
// gives its position there (0 to 6 are the interface's own bookkeeping methods, which a
// C++ object does not need).
#include <cstdint>
#include <string>

namespace kelvox {

using HRESULT = int32_t;
using Bstr = std::u16string;

inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kE_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT kE_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT kE_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// How the register library finds the component.
inline constexpr const char* kProgId = "Kelvo.KelvoxLib.CCommLib";
inline constexpr const char* kInterfaceId = "ICommLib/1";

// Statuses whose meaning the driver relies on.
inline constexpr int32_t kStatusOk = 0;
inline constexpr int32_t kStatusNoMoreData = 0x00001000;       // GetFirstValue / GetNextValue
inline constexpr int32_t kStatusSomeFieldsUnknown = 0x20001001;  // SelectFields: still taken
inline constexpr int32_t kStatusNotConnected = 0x40300101;     // Disconnect: already done
inline constexpr int32_t kStatusNoSuchItem = 0x41400001;       // Query

// Open statuses of OpenTable: 0x1000 | write capability << 8 | read capability << 4, where a
// capability is 0 (none), 1 or 2 (kinds of access) or F (full).
inline constexpr int32_t kOpenReadWrite = 0x1110;
inline constexpr int32_t kOpenReadOnly = 0x1010;
inline constexpr int32_t kOpenWriteOnly = 0x1100;

class ICommLib {
public:
    virtual ~ICommLib() = default;

    virtual HRESULT Initialize(const Bstr& language, int32_t* status) = 0;                        //  7
    virtual HRESULT SetEcr(int32_t modelCode, int32_t* status) = 0;                               // 10
    virtual HRESULT SetCfg(const Bstr& name, const Bstr& value, int32_t* status) = 0;             // 13
    virtual HRESULT Connect(int32_t first, int32_t second, int32_t* status) = 0;                  // 14
    virtual HRESULT Disconnect(int32_t* status) = 0;                                              // 15
    virtual HRESULT Abort(int32_t* result) = 0;                                                   // 16
    virtual HRESULT Query(const Bstr& path, Bstr* answer, int32_t* status) = 0;                   // 18
    virtual HRESULT CheckTable(const Bstr& table, bool* exists) = 0;                              // 19
    virtual HRESULT OpenTable(const Bstr& table, int32_t* status) = 0;                            // 20
    virtual HRESULT SetTableParam(const Bstr& name, const Bstr& value, int32_t* status) = 0;      // 21
    virtual HRESULT CloseDocument(int32_t* status) = 0;                                           // 22
    virtual HRESULT ClearTable(const Bstr& table, int32_t* status) = 0;                           // 24
    virtual HRESULT SelectFields(const Bstr& tabSeparatedNames, int32_t* status) = 0;             // 27
    virtual HRESULT DeleteRecords(const Bstr& first, const Bstr& last, int32_t flag, int32_t* status) = 0;  // 28
    virtual HRESULT CommitRanges(int32_t* lastRecord) = 0;                                        // 29
    virtual HRESULT AddRange(const Bstr& from, const Bstr& to, int32_t sellReport, int32_t* status) = 0;    // 30
    virtual HRESULT GetFirstValue(Bstr* key, Bstr* record, int32_t* status) = 0;                  // 31
    virtual HRESULT GetNextValue(Bstr* key, Bstr* record, int32_t* status) = 0;                   // 32
    virtual HRESULT GetValue(const Bstr& key, Bstr* record, int32_t* status) = 0;                 // 33
    virtual HRESULT SetValue(const Bstr& key, const Bstr& tabSeparatedValues, int32_t* status) = 0;  // 34
    virtual HRESULT GetErrorText(int32_t statusCode, Bstr* text, int32_t* result) = 0;            // 37
    virtual HRESULT ExecuteMakeReport(const Bstr& report, const Bstr& parameters, const Bstr& third,
                                      const Bstr& fourth, int32_t* status) = 0;                   // 38
    virtual HRESULT GetGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) = 0;  // 40
    virtual HRESULT PutGraphicLogo(const Bstr& table, const Bstr& fileName, int32_t* status) = 0;  // 41
    virtual HRESULT OpenReceipt(const Bstr& mode, const Bstr& document, int32_t* status) = 0;     // 44
    virtual HRESULT SendCommand(const Bstr& code, const Bstr& tabSeparatedParameters, int32_t* status) = 0;  // 46
};

}  // namespace kelvox
