/*
 * Runs the command dialogue that dials a modem and hangs it up again. An operation opens the port,
 * writes its commands, waits for the answers and closes the port before it returns a result code.
 * The last command and the filtered answer stay in shared text fields, and once the port is open
 * the answer decides between success and failure. A state number remembers the last completed
 * operation, so a second dial without a hang-up in between does no port work.
 */
#include "ecr/frame/modem_dialer.h"

#include <array>

#include "ecr/frame/notify.h"
#include "platform/clock.h"

namespace ecr {

CModemLine::~CModemLine() { ClosePort(); }

bool CModemLine::IsSuccessReply(std::string_view reply) {
    return reply.starts_with("0") || reply.starts_with("1") || reply.starts_with("OK") ||
           reply.starts_with("CONNECT");
}

int CModemLine::OpenPort(const ModemSettings& settings) {
    ClosePort();
    platform::SerialSettings line;
    line.baud = static_cast<int>(settings.baud);
    line.dataBits = 8;
    line.parity = platform::Parity::None;
    line.stopBits = 1;
    line.hardwareFlow = false;
    if (settings.baud == 0 || !port_.Open(settings.portName, line)) return kModemPortError;
    // A pseudo-terminal has no modem lines: raising DTR and RTS is best effort.
    port_.SetDtr(true);
    port_.SetRts(true);
    port_.Purge();
    return kModemDone;
}

void CModemLine::ClosePort() {
    if (port_.IsOpen()) port_.Close();
}

bool CModemLine::WriteCommand(const std::string& command, const ModemSettings& settings, int timeoutMs) {
    command_ = command;
    std::string logged = command;
    while (!logged.empty() && logged.back() == '\r') logged.pop_back();
    if (settings.log) settings.log(logged);
    const auto* bytes = reinterpret_cast<const uint8_t*>(command.data());
    return port_.Write({bytes, command.size()}, timeoutMs) == static_cast<int>(command.size());
}

void CModemLine::ReadReply(int waitSeconds, const ModemSettings& settings) {
    // Cleared first, so a wait that ends without an answer leaves an empty text, which
    // IsSuccessReply rejects.
    reply_.clear();
    if (waitSeconds < 1) waitSeconds = settings.waitSeconds;
    const int timeout = settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : 1000;
    // 30 seconds with a 1000 ms timeout give 30 reads. The messages pumped after each read take
    // time too, so the real wait can be longer.
    const int64_t reads = static_cast<int64_t>(waitSeconds) * 1000 / timeout;
    std::array<uint8_t, 1024> buffer{};
    for (int64_t i = 0; i < reads; ++i) {
        const int n = port_.Read(buffer, timeout);
        PumpMessages();
        if (n < 0) break;
        if (n == 0) continue;
        // Only the printable characters count: "\r\nCONNECT 9600\r\n" reads "CONNECT9600".
        for (int k = 0; k < n; ++k)
            if (buffer[k] >= 33 && buffer[k] <= 127) reply_.push_back(static_cast<char>(buffer[k]));
        break;
    }
    if (settings.log) settings.log(reply_);
}

int CModemLine::Dial(const ModemSettings& settings, std::string_view number, std::string_view init) {
    if (settings.errorPending) return kModemErrorPending;
    if (state_ == 1) return kModemDone;
    const std::string initCommand = std::string(init) + "\r";
    const std::string dialCommand = "ATDT" + std::string(number) + "\r";
    // Checked before the port is touched. The CR counts: "ATDT", a number of 1019 characters and
    // the CR make 1024 and just pass.
    if (initCommand.size() > kModemCommandMax || dialCommand.size() > kModemCommandMax)
        return kModemDialFailed;
    if (OpenPort(settings) != kModemDone) return kModemPortError;
    const int timeout = settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : 1000;
    if (!init.empty()) {
        WriteCommand(initCommand, settings, timeout);
        // The answer to the init text is read and logged but not judged; only the answer to the
        // dial command decides.
        ReadReply(settings.waitSeconds, settings);
    }
    WriteCommand(dialCommand, settings, timeout);
    ReadReply(settings.waitSeconds, settings);
    if (!IsSuccessReply(reply_)) {
        ClosePort();
        return kModemDialFailed;
    }
    WriteCommand("ATH1\r", settings, timeout);
    ClosePort();
    state_ = 1;
    return kModemDone;
}

int CModemLine::HangUp(const ModemSettings& settings) {
    if (OpenPort(settings) != kModemDone) return kModemPortError;
    const int timeout = settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : 1000;
    // The escape sequence counts only after a second of silence on the line.
    for (int i = 0; i < 1000; ++i) {
        PumpMessages();
        platform::SleepMs(1);
    }
    WriteCommand("+++", settings, timeout);
    ReadReply(2, settings);
    WriteCommand("ATH0\r", settings, timeout);
    ReadReply(1, settings);
    ClosePort();
    // Set whatever the modem answered: 2 has bit 0 clear, so IsConnected turns false and the next
    // Dial dials again.
    state_ = 2;
    // ReadReply has replaced the answer to "+++", so only the answer to ATH0 is judged.
    return IsSuccessReply(reply_) ? kModemDone : kModemHangUpFailed;
}

}  // namespace ecr
