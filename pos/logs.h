#pragma once
// Error numbers, the last error, error texts in three languages and the library's log files:
// the day's log "Log%y%m%d.dat" (error lines, packet trace, connection lines), the raw frame
// logs "SendPOS.dat"/"RecPOS.dat" and the modem log "Modem.dat", all in the current folder.
#include <cstdint>
#include <string>
#include <string_view>

namespace pos {

// Error numbers the library raises itself; the others arrive from the terminal.
enum : int {
    kErrNone = 0,
    kErrBadCrc = 1,
    kErrBadSize = 2,
    kErrTooLarge = 4,
    kErrTimeout = 6,
    kErrUnknownPacket = 7,
    kErrUnknownItem = 8,
    kErrNoDevice = 9,
    kErrImpossible = 10,
    kErrAbortiveEot = 13,
    kErrBusy = 14,
    kErrUserBreak = 16,
    kErrWritePort = 17,
    kErrIncorrectAnswer = 19,
    kErrLightCrc = 21,
    kErrTcpSocket = 24,
    kErrPosNotFound = 25,
    kErrDeviceAborted = 26,
    kErrServerUnstable = 28,
    kErrModemNoAnswer = 30,
    kErrLogoFile = 31,
    kErrModemUnavailable = 33,
    kErrTcpIncomplete = 35,
    kErrTcpNumber = 36,
    kErrOpenSerial = 51,
    kErrSetTimeouts = 52,
    kErrSwSerial = 54,
    kErrHwSerial = 55,
    kErrBinFile = 72,
    kErrSynchronize = 76,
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
};

// Language ids of the error texts: any other id gives English.
constexpr int kLanguageSlovak = 1051;
constexpr int kLanguageSlovenian = 1047;

// The table text of a code (Windows-1250 bytes); a code without a row gives the last row.
std::string ErrorTableText(int code, int language);
// Codes with a row of their own (for the invariant tests).
int ErrorTableRows();
int ErrorTableCode(int row);

// The last error of the process (0 none).
int LastError();
void SetLastError(int code);

// One detail text that describes the most recent failure more closely.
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

class CPosLog {
public:
    CPosLog();

    void SetContext(LogContext* context) { context_ = context; }

    // Records `code` as the last error (always with replace, else only when none is set) and
    // writes its error line.
    void LogError(int code, bool replace);
    // Takes over the payload of an ERR or LOG packet from the terminal.
    void LogTerminalError(std::string_view payload);
    // POS_ErrorText.
    std::string ErrorText(int code);
    // The terminal's remembered error; cleared when an exchange begins.
    void ClearTerminalError();
    int TerminalErrorCode() const { return terminalCode_; }

    void RestartStopwatch();
    // " (%4d)" of the milliseconds since the last restart; restarts the stopwatch.
    std::string ElapsedText();

    // Packet trace of a frame sent or received (when LOG_TO_FILE_PACKET).
    void LogPacket(bool sent, std::string_view frame);
    // Raw frame bytes to "SendPOS.dat" / "RecPOS.dat" (when LOG_TO_FILE_BYTE).
    void WriteRawBytes(std::string_view frame, bool sent);
    void WriteStartLine();
    void WriteConnLine();
    // The modem dialogue as one line of "Modem.dat" (when LOG_TO_FILE_PACKET).
    void LogModem(const std::string& text);
    // A free line in the day's log (when LOG_TO_FILE_PACKET), e.g. noise or a peer address.
    void LogNote(const std::string& text);

    // Appends text and CR LF to `file` ("" is the day's log); silently skipped on failure.
    void AppendLogLine(const std::string& text, const std::string& file = "");

    // The day's log as named when the library loaded.
    const std::string& DayLogName() const { return dayLog_; }
    // "Log%y%m%d.dat" for the current local date (POS_GetLogPath).
    static std::string LogFileName();
    // POS_DeleteLog: 0, or 1 when a file could not be deleted.
    int DeleteLogs();

    // Frame bytes with an ENQ password replaced by asterisks (both traces use it).
    static std::string MaskPassword(std::string_view frame);

private:
    std::string ContextText();
    std::string ErrorLine(int code, const std::string& first, const std::string& second);

    LogContext* context_ = nullptr;
    int64_t stopwatch_ = 0;
    int terminalCode_ = 0;
    std::string terminalText1_;
    std::string terminalText2_;
    std::string dayLog_;
};

}  // namespace pos
