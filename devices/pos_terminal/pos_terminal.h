#pragma once
// An emulated POS terminal: the terminal's side of the framed protocol over any byte
// transport (a pseudo-terminal master, a TCP connection in either role). It keeps tables of
// records per job, the logo rows, a memory image and the journals, optionally under a state
// folder as readable text, and injects faults on request.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pos/frame.h"
#include "pos/link.h"

namespace posemu {

using pos::Bytes;

struct Fault {
    enum Kind {
        Pass,        // the normal answer (to script a fault for a later frame)
        Silence,     // no answer
        Err,         // answer ERR code, text1, text2
        Log,         // answer LOG code, text1, text2 (the PC repeats its frame)
        Ack,         // answer ACK with `code` (1/2: the PC asks to repeat with REQ)
        Wait,        // `count` ACK 3 frames first, `code` ms apart (0: at once), then the normal answer
        BadCheck,    // the answer's check pair is wrong
        BadEtx,      // the answer's ETX is 05, checks computed over what is sent
        BadLight,    // the answer's light check is wrong
        Partial,     // only the first `bytes` bytes of the answer
        PartialClose,// the first `bytes` bytes, then the connection is closed
        Noise,       // `bytes` noise bytes before the answer
        Split,       // the answer in three pieces, 20 ms apart
        Repeat,      // the answer carries the previous frame's sequence byte, sent `count` times
    };
    Fault() = default;
    // `arg` is the code of Err, Log and Ack, the byte count of Partial, PartialClose and Noise,
    // and the milliseconds between the frames of Wait.
    Fault(Kind k, int n = 1, int arg = 0, std::string t1 = {}, std::string t2 = {})
        : kind(k), count(n), code(arg), text1(std::move(t1)), text2(std::move(t2)),
          bytes(static_cast<size_t>(arg > 0 ? arg : 0)) {}

    Kind kind = Silence;
    int count = 1;           // frames it applies to (Wait: number of ACK 3 frames)
    int code = 0;
    std::string text1, text2;
    size_t bytes = 0;
};

struct TerminalOptions {
    pos::FrameAddress address;   // the terminal frames with the same address block
    bool sequence = false;       // number our frames even when the PC does not
    std::string password;        // when set, an ENQ must carry it
    std::string stateDir;        // tables, logo, memory image, journals; "" keeps them in memory
    int baud = 0;                // pace both directions at this line rate (see LineClock)
    bool verbose = false;
    bool modem = false;          // answer AT commands before frames
    std::string dialAnswer = "\r\nCONNECT 9600\r\n";
    int rowsPerPacket = 6;       // logo rows per VAR packet
    size_t imageBytesPerField = 64;
};

struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

// A sale rung up at the terminal's own keyboard. Amounts are decimal texts with "." (a
// quantity with up to 3 decimals, a price with up to 2).
struct SaleItem {
    std::string plu;
    std::string quantity = "1";
    std::string price;       // unit price
    std::string name;        // Windows-1250
    int tax = 1;             // tax index 1..7 (rates 20, 10, 0, 0, 0, 0, 20 %)
    int department = 1;
};

struct Sale {
    std::vector<SaleItem> items;
    bool card = false;          // paid by card, else in cash
    std::string cardNumber;     // as the terminal prints it (a real terminal masks it)
    std::string authorisation;  // the card payment's approval code
    std::string stamp;          // ddmmyyyyhhmmss; empty: the current local time
};

// Jobs whose tables the terminal keeps in its own way.
constexpr int kJobReceipts = 61;   // receipt records, one packet per receipt
constexpr int kJobJournal = 62;    // signed journal, one packet per receipt
constexpr int kJobLogo = 43;
constexpr int kJobMemoryImage = 71;

// The time bytes take on one direction of a serial line of `baud` bits per second, ten bits a
// byte (start, eight data, stop). Bytes handed over at once (a pty or socket carries them
// at memory speed) count as delivered only once the line could have carried them after what
// it carried before; carry() waits until then.
class LineClock {
public:
    explicit LineClock(int baud) : baud_(baud) {}
    void carry(size_t bytes);

private:
    int baud_;
    std::chrono::steady_clock::time_point free_{};
};

// Frames kept in the order they passed, all in one buffer: recording a frame costs a copy
// into it and no allocation of its own.
class FrameRecord {
public:
    void Add(std::string_view frame);
    void Clear();
    std::vector<Bytes> All() const;

private:
    Bytes bytes_;
    std::vector<size_t> ends_;
};

class PosTerminal {
public:
    explicit PosTerminal(TerminalOptions options = {});

    // Serves the transport until it fails (peer gone) or Stop() is called; after Stop() it
    // returns at once.
    void Serve(pos::Link& link);
    void Stop() { stop_ = true; }

    void InjectFault(const Fault& fault);
    void ClearFaults();

    // Data the terminal holds.
    void SetTable(int job, Table table);
    Table GetTable(int job) const;
    void SetLogoRows(std::vector<std::string> hexRows);
    std::vector<std::string> LogoRows() const;
    void SetMemoryImage(Bytes bytes);
    Bytes MemoryImage() const;

    // Rings up a sale: its receipt records join the receipts (job 61) and its printout the
    // journal (job 62), each as one packet; returns the receipt number.
    int Sell(const Sale& sale);
    int LastReceiptNumber() const;

    // Every frame the PC sent, in order, as received.
    std::vector<Bytes> ReceivedFrames() const;
    void ClearReceived();
    // Frames the terminal sent.
    std::vector<Bytes> SentFrames() const;
    // Modem commands received (each without its CR).
    std::vector<std::string> ModemCommands() const;

    // The terminal as the caller (the PC in the server role): sends each packet and reads
    // the PC's answer; returns the answers (empty frame when none came within timeout).
    std::vector<Bytes> RunClient(pos::Link& link, const std::vector<std::pair<uint8_t, Bytes>>& packets,
                                 pos::Millis timeout);

    // Reads one frame from the link: drops bytes before STX; false when none came in time.
    // Bytes before STX go to `noise`.
    static bool ReadFrame(pos::Link& link, Bytes& frame, pos::Millis timeout, Bytes* noise = nullptr);

private:
    struct Exchange {
        bool active = false;
        int mode = 1;
        int job = 0;
        bool pcReceives = false;
        int option = 0;
        std::vector<std::string> head;
        std::vector<std::pair<long long, long long>> ranges;  // index ranges of an IND packet
        std::deque<Bytes> outgoing;     // payloads still to send to the PC (logo, memory image)
        bool prepared = false;          // what to send is chosen at the PC's first acknowledgement
        // A table's records are sent row by row: the rows chosen (HEAD, index ranges) and
        // the column of each HEAD name are found at the first acknowledgement, and each
        // payload is built from the table just after the one before it went out, while the
        // PC reads it.
        std::vector<size_t> rows;       // row numbers still to send, from nextRow on
        size_t nextRow = 0;
        std::vector<size_t> columns;
        bool nextReady = false;         // payload_ holds the next row's payload
        bool pcUsesSequence = false;
        bool logoStarted = false;
    };

    void Handle(pos::Link& link, std::string_view frame);
    void Answer(pos::Link& link, uint8_t type, std::string_view payload);
    void SendRaw(pos::Link& link, const Bytes& bytes);
    void PrepareOutgoing();
    // Builds the next table row's payload into payload_; false when no row is left.
    bool BuildNextRow();
    bool InRanges(const std::vector<std::string>& row) const;
    // A record whose answer is an injected ERR is refused: the terminal keeps nothing of it.
    bool NextAnswerRefuses() const;
    void StoreRecord(const Bytes& payload, bool withNames);
    bool HandleModemByte(pos::Link& link, uint8_t byte);
    bool UseSequence() const { return options_.sequence || ex_.pcUsesSequence; }
    void Load();
    void Save(int job) const;
    void SaveLogo() const;
    void SaveMemory() const;
    void SaveCounters() const;
    void Trace(const char* what, std::string_view frame) const;

    TerminalOptions options_;
    LineClock sendLine_{options_.baud};      // declared after options_: made from it
    LineClock receiveLine_{options_.baud};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<int, Table> tables_;
    std::vector<std::string> logo_;
    Bytes memory_;
    int receiptNumber_ = 0;
    std::deque<Fault> faults_;
    FrameRecord received_;
    FrameRecord sent_;
    std::vector<std::string> modemCommands_;
    Exchange ex_;
    uint8_t seq_ = 0;
    uint8_t lastSeq_ = 0;
    Bytes frameOut_;                // the answer being built, kept so its buffer is reused
    Bytes payload_;                 // the data payload being sent, likewise
    std::string modemLine_;
    bool modemConnected_ = false;
};

// Fault from its command-line form "KIND[:COUNT[:ARG[:TEXT1[:TEXT2]]]]", e.g. "silence:3",
// "err:1:63:A:B", "partial:1:10"; false for an unknown kind.
bool ParseFault(const std::string& text, Fault& fault);

}  // namespace posemu
