/*
 * Checks the texts a host gives for port, baud rate and modem, and keeps the accepted values for
 * the link and dialer operations. A setter parses into a local value first and writes its member
 * last, so a refused text leaves the earlier setting in force. Numeric texts go through one digit
 * reader with a limit per variable. The text getters turn the stored values back into what the
 * host reads.
 */
#include "ecr/frame/connection.h"

#include "ecr/frame/modem_dialer.h"
#include "ecr/frame/set_results.h"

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
        // Past the limit the value stops growing, so a long digit run cannot wrap, but the loop
        // goes on: with limit 255, "2567" is out of range while "256x" is not a number.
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

// Defined here because connection.h only declares CModemLine, and unique_ptr needs the complete
// type to delete it.
CEcrConnection::~CEcrConnection() = default;

CModemLine& CEcrConnection::Dialer() { return *dialer_; }

int CEcrConnection::SetPort(std::string_view text) {
    if (text.empty()) return kSetNotNumber;
    if (text[0] == 'C' || text[0] == 'c') {
        // At least one character must follow the prefix, so "COM" alone is refused as not a
        // number.
        if (text.size() < 4 || (text[1] != 'o' && text[1] != 'O') || (text[2] != 'm' && text[2] != 'M'))
            return kSetNotNumber;
        text.remove_prefix(3);
    }
    uint64_t value = 0;
    const int r = ReadLimited(text, 255, value);
    if (r != kSetStored) return r;
    // 0 is the member's value while no port is set, which PortText shows as "".
    if (value == 0) return kSetOutOfRange;
    port_ = static_cast<uint8_t>(value);
    return kSetStored;
}

int CEcrConnection::SetBaudText(std::string_view text, std::span<const BaudRate> rates, bool fiscalForeign) {
    uint64_t value = 0;
    // The limit keeps the value within 32 bits before the cast; the rate table decides afterwards.
    const int r = ReadLimited(text, 256000, value);
    if (r != kSetStored) return r;
    return SetBaud(static_cast<uint32_t>(value), rates, fiscalForeign);
}

int CEcrConnection::SetBaud(uint32_t value, std::span<const BaudRate> rates, bool fiscalForeign) {
    if (!AcceptsBaud(rates, value, fiscalForeign)) return kSetOutOfRange;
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
    // Both flags are written together, so registerModemOn_ is true only while modemOn_ is.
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
        // Unsigned, so that bytes above 127 fail the range test on every platform. An empty text
        // passes, which lets a host clear the stored text.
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

}  // namespace ecr
