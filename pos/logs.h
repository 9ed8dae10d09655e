#pragma once
// Error numbers, the last error, error texts in three languages and the library's log files:
// the day's log "Log%y%m%d.dat" (error lines, packet trace, connection lines), the raw frame
// logs "SendPOS.dat"/"RecPOS.dat" and the modem log "Modem.dat", all in the current folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "pos/session.h"
#include "pos/settings.h"

namespace pos {

// Error numbers this part of the library raises (the frame codec, links and session name
// theirs in frame.h, link.h and session.h).
enum : int {
    kErrNone = 0,
    kErrLogoFile = 31,
    kErrBinFile = 72,
    kErrStoreRawMissing = 151,
    kErrJournalWrite = 700,
    kErrJournalCreate = 701,
    kErrJournalFlush = 702,
    kErrJournalClose = 703,
    kErrJournalData = 710,
    kErrJournalIdent = 711,
    kErrJournalUnexpected = 712,
    kTextErrorCode = 721,        // format texts of the emergency save message
    kTextEmergencySaved = 722,
    kTextEmergencyFailed = 723,
    // A setting refused by POS_ConfigSet: its number cannot be held. The register library
    // reports the same number for a value out of range.
    kErrSettingOutOfRange = 34002,
};

// Language ids of the error texts: any other id gives English.
constexpr int kLanguageSlovak = 1051;
constexpr int kLanguageSlovenian = 1047;

// The table text of a code (Windows-1250 bytes); a code without a row gives the last row.
std::string ErrorTableText(int code, int language);
// Codes with a row of their own (for the invariant tests).
int ErrorTableRows();
int ErrorTableCode(int row);

// A trace copy of frame bytes in which the card number of every payment record of a receipt
// (a value "70;" to "79;" ..., its seventh item) is replaced by asterisks of the same length,
// in either value form. The terminal's card data goes to the host, never into a log.
Bytes MaskCardNumbers(std::string_view bytes);

// The detail text of the most recent failure, process-wide: set by the links, the session
// and the journal store, read with the error's text.
void SetErrorDetail(int code, std::string text);
// The detail when `code` is its code (it stays); otherwise the detail is dropped and "" returned.
std::string TakeErrorDetail(int code);

// What an error line needs from the session.
class LogContext {
public:
    virtual ~LogContext() = default;
    virtual int JobForLog() = 0;           // the job number, 0 while no link exists
    virtual bool PcSends() = 0;            // direction 1
    virtual std::string IndexText() = 0;   // as POS_GetIndex gives it (with its side effect)
};

// The communication log of the session: last error, error lines, traces, the terminal's
// reported error. Files that cannot be opened are skipped; logging never changes the outcome
// of an exchange.
class CPosLog : public SessionLog {
public:
    explicit CPosLog(const CPosConfig& config);

    void SetContext(LogContext* context) { context_ = context; }

    int LastError() const override;
    void SetLastError(int code) override;
    // Records `code` as the last error (with replace always, else only when none is set) and
    // writes its error line.
    void LogError(int code, bool replace) override;
    // Takes over the payload of an ERR or LOG packet from the terminal.
    void LogTerminalError(const Bytes& payload) override;
    void ClearTerminalError() override;
    int TerminalErrorCode() const { return terminalCode_; }
    void SetErrorDetail(int code, const std::string& text) override;
    // POS_ErrorText: the terminal's text for the code it last reported, else the table text
    // of LANGUAGE followed by the detail of that code.
    std::string ErrorText(int code) override;

    void RestartStopwatch() override;
    // " (%4d)" of the milliseconds since the last restart; restarts the stopwatch.
    std::string ElapsedText();

    void WriteStartLine() override;
    void WriteConnLine() override;
    // Packet trace (when LOG_TO_FILE_PACKET); an ENQ password is masked. False when the
    // day's log could not be written.
    bool LogPacket(const Bytes& frame, bool sent) override;
    // Raw frame bytes to "SendPOS.dat" / "RecPOS.dat" (when LOG_TO_FILE_BYTE); masked too.
    // False when the file could not be written.
    bool WriteRawBytes(const Bytes& frame, bool sent) override;
    // The modem dialogue as one line of "Modem.dat" (when LOG_TO_FILE_PACKET).
    void LogModem(const std::string& text) override;
    // Text and CR LF to the day's log.
    void AppendLogLine(const std::string& line) override;
    // Text and CR LF to `file`; silently skipped when it cannot be opened.
    static bool AppendLine(const std::string& text, const std::string& file);
    // POS_DeleteLog: 0, or 1 when a file could not be deleted (nothing when DELETE_LOG_FILE is 0).
    int DeleteLogs() override;

    // The day's log as named when the library loaded.
    const std::string& DayLogName() const { return dayLog_; }
    // "Log%y%m%d.dat" for the current local date (POS_GetLogPath).
    static std::string LogFileName();

private:
    std::string ContextText();
    int64_t SinceRestart() const;

    const CPosConfig& config_;
    LogContext* context_ = nullptr;
    int64_t stopwatch_ = 0;
    int terminalCode_ = 0;
    std::string terminalText_;
    std::string dayLog_;
};

}  // namespace pos
