#pragma once
// Connection settings: serial port, baud rate and the PC-side modem. One object per process,
// `theConnection`, built first of the library's globals (see config.h). It checks the values a
// host sets through ECR_ConfigSet, opens, closes and tests the link of the current family, and
// owns the modem dialer behind ECR_ModemDialUp / ECR_ModemHangUp / ECR_ModemStatus.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ecr/frame/family_tables.h"

namespace ecr {

class CEcrConfig;
class CModemLine;

// The PC-side modem dialer's answers that the connection maps to errors.
inline constexpr int kModemPortFailed = 51;

class CEcrConnection {
public:
    CEcrConnection();
    ~CEcrConnection();
    CEcrConnection(const CEcrConnection&) = delete;
    CEcrConnection& operator=(const CEcrConnection&) = delete;

    // Setters return the internal results of CEcrConfig::Set (set_results.h): kSetStored,
    // kSetOutOfRange or kSetNotNumber. A refused value changes nothing.
    int SetPort(std::string_view text);     // "COM3", "com3" or "3": port 1..255
    // Baud rates: those of the family of the current type row at the moment of setting
    // (`fiscalForeign`: the row is fiscal and the language is not Czech).
    int SetBaudText(std::string_view text, std::span<const BaudRate> rates, bool fiscalForeign);
    int SetBaud(uint32_t value, std::span<const BaudRate> rates, bool fiscalForeign);
    int SetModemWait(std::string_view text);  // 0..9999 seconds
    // MODEM_YN: a modem on the PC's side, dialled by the library's own dialer. MODEM_ECR_YN: a
    // modem on the register's side of the line, dialled through the current family's link.
    int SetModemOn();
    int SetRegisterModemOn();
    int SetModemOff();
    // Only dial characters are taken. A number: digits, blanks and the dial modifiers
    // * # + , W P T ! @ - ( ); an init text: printable characters without ";". CR, LF or ";"
    // would let the text carry further modem commands, so such a value is refused
    // (kSetNotNumber, reported as an invalid value) and the stored one stays.
    int SetPhoneNumber(std::string_view text);
    int SetModemInit(std::string_view text);

    uint8_t Port() const { return port_; }
    uint32_t Baud() const { return baud_; }
    bool ModemOn() const { return modemOn_; }
    bool RegisterModemOn() const { return registerModemOn_; }
    const std::string& PhoneNumber() const { return phoneNumber_; }
    const std::string& ModemInit() const { return modemInit_; }
    uint16_t ModemWait() const { return modemWait_; }

    // Value texts for ECR_ConfigGet.
    std::string PortText() const;   // "COM<n>", "" for port 0
    std::string BaudText() const;   // decimal, "" for 0
    std::string ModemText() const;  // "1" or "0"
    std::string ModemWaitText() const;

    // The link of the current family, through its bound driver (driver_registry.h); these and
    // the modem operations below are defined in connection_link.cpp. OpenPort:
    // 1 when open afterwards, 0 with error 4. ClosePort: the error code afterwards.
    int OpenPort(const CEcrConfig& config);
    int ClosePort(const CEcrConfig& config);
    bool IsPortOpen(const CEcrConfig& config) const;

    // Port and baud rate as they stand, and putting them back (a search that could not keep
    // what it found restores them, whatever they were).
    struct LinkSettings {
        uint8_t port = 0;
        uint32_t baud = 0;
    };
    LinkSettings GetLinkSettings() const { return {port_, baud_}; }
    void RestoreLinkSettings(const LinkSettings& settings) {
        port_ = settings.port;
        baud_ = settings.baud;
    }

    // The modem. DialUp / HangUp: 1 done, 0 not; GetModemStatus: 1 connected. With the
    // register-side switch the current family's link dials and hangs up, else the dialer.
    int DialUp(std::string_view number, const CEcrConfig& config);
    int HangUp(const CEcrConfig& config);
    int GetModemStatus(const CEcrConfig& config) const;
    CModemLine& Dialer();

    // Whether a text may be sent to the modem as a number or an init text.
    static bool IsDialText(std::string_view text, bool initText);

private:
    std::unique_ptr<CModemLine> dialer_;
    uint8_t port_ = 0;
    uint32_t baud_ = 0;
    bool modemOn_ = false;
    bool registerModemOn_ = false;
    std::string phoneNumber_;
    std::string modemInit_ = "ATX0V0F1E0&A0";
    uint16_t modemWait_ = 30;
};

extern CEcrConnection theConnection;  // defined with the other globals (see config.h)

}  // namespace ecr
