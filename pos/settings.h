#pragma once
// The settings of the terminal link library: built-in defaults, then "POSdll.cfg" from the
// current folder at load, then POS_ConfigSet. A key that the file holds keeps the file's value
// for the life of the process, whatever the calls say.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pos.h"

namespace pos {

// A settings file holds a few dozen short lines; anything beyond this is no settings file.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

class CPosConfig {
public:
    // Defaults only; LoadFile reads the settings file.
    CPosConfig();

    // Reads `path` (the library passes "POSdll.cfg", relative to the current folder). Only a
    // regular file of at most kMaxSettingsFileBytes is read; a missing file leaves the
    // defaults silently, anything else that cannot be read leaves them with LoadNote() set.
    // Never throws.
    void LoadFile(const std::string& path);
    // Why the settings file was ignored, for the day's log; "" when it was read or is missing.
    const std::string& LoadNote() const { return loadNote_; }
    // The same on the text of a file (the fuzz target feeds this).
    void LoadText(std::string_view text);

    // POS_ConfigSet. An unknown key changes nothing. False when a number key is given a
    // number its setting cannot hold (a negative count, port or time, more than 32 bits, a
    // byte setting above 255, a TCP port above 65535): nothing is stored then.
    bool SetValue(std::string_view key, std::string_view value);
    // POS_ConfigGet: "" for an unknown key.
    std::string GetValue(std::string_view key) const;

    // Text to boolean: "TRUE" in any case, or a leading number other than 0.
    static bool ParseFlag(std::string_view text);
    // Leading decimal number (optional sign), 0 when there is none.
    static long LeadingNumber(std::string_view text);
    // Cuts the text up to `separator` from the front of `text` and returns it; the separator
    // is dropped too. Without a separator the whole text is taken.
    static std::string SplitField(std::string& text, char separator);

    // Decimal separator conversion of a number text in place; true when it is a valid number.
    // toDot: DECIMAL -> "."; otherwise "." -> DECIMAL (up to 10 leading blanks allowed).
    bool ConvertDecimal(std::string& number, bool toDot) const;
    // POS_SetDataOle: the value as text (by-value numbers always with "."). Does not clear it.
    std::string VariantToText(const POS_VARIANT& value) const;
    // Frees what a by-value VARIANT owns and makes it empty.
    static void ClearVariant(POS_VARIANT& value);

    bool FileLoaded() const { return fileLoaded_; }
    // The keys the settings file fixed, in file order.
    const std::vector<std::string>& FileKeys() const { return fileKeys_; }

    // The settings, read directly by the session, links and logs. Writers outside SetValue
    // (the session, the modem hang-up, POS_Clear) assign them directly and are not overridden
    // by the file.
    std::string appNumber = "999";
    std::string posNumber = "1";          // also ECR_NUMBER
    bool comYn = true;
    bool completePacket = false;
    char decimal = '.';
    bool deleteLogFile = true;
    int ignorePosError = 0;
    bool jobOnly = false;
    bool journalPrintouts = false;
    int language = 0;
    bool logToFile = true;
    bool logToFileByte = false;
    bool logToFilePacket = false;
    bool lptYn = false;
    std::string password;
    bool posClearBefore = false;
    bool printReport = true;
    bool printReportJournal = true;
    int protocol = 17;
    bool reportType = false;
    int retry = 10;
    char separator = ';';
    std::string lptPort = "LPT1";
    std::string comPort = "COM2";
    int comBaud = 115200;
    uint8_t comParitBit = 8;              // data bits
    uint8_t comParity = 0;
    std::string comStopBit = "1";         // "1" one, "2" two, anything else one and a half
    std::string tcpIp = "127.0.0.1";
    int tcpIpPort = 0;
    bool tcpIpYn = false;
    long timeout = 1000;                  // milliseconds
    int wack = 50;
    int index = -1;                       // 0-based position of the index value, -1 none
    bool modemYn = false;
    std::string modemInit = "ATE0V1";
    std::string phoneNumber;
    int modemTimeout = 55;
    int modemWait = 30;                   // seconds
    std::string storeRaw;
    bool fiscal = true;

private:
    void ReadFile(const std::string& path);

    std::vector<std::string> fileKeys_;
    std::vector<std::string> fileValues_;
    // Upper-cased key -> its last line in the file, so each call finds the file's value at once.
    std::unordered_map<std::string, size_t> lastLineOf_;
    bool fileLoaded_ = false;
    std::string loadNote_;
};

// The one configuration of the process. The first call builds it and reads "POSdll.cfg"
// from the current folder; the library makes that call when it is loaded.
CPosConfig& PosConfig();

}  // namespace pos
