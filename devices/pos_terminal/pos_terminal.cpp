/*
 * Plays the terminal's side of a frame protocol with a PC, holding tables, logo and memory image
 * in memory and mirroring them to text files. Serve cuts frames out of the byte stream and passes
 * them to Handle, which updates the exchange state ex_ and the tables and replies through Answer,
 * where queued faults can alter the reply. ENQ opens an exchange, JOB picks the table and
 * direction, HEAD and IND narrow it, then VAR or COMP bring records in, or the PC's ACKs pull them
 * out, until EOT. RunClient reverses the roles. mutex_ guards the data that other threads can
 * reach.
 */
#include "devices/pos_terminal/pos_terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace posemu {

using namespace pos;

namespace {

std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses Hex, in either letter case. A character that is no hex digit counts as 0 and an odd
// last digit is dropped, so "4A6" gives the single byte 0x4A.
Bytes FromHex(const std::string& text) {
    Bytes out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    for (size_t i = 0; i + 1 < text.size(); i += 2) out += char(nibble(text[i]) << 4 | nibble(text[i + 1]));
    return out;
}

// Keeps a field free of raw tabs and line ends, which separate fields and rows in the state files.
// The backslash is doubled so that SplitEscaped can tell an escape from a backslash in the text.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

std::vector<std::string> SplitEscaped(const std::string& line) {
    // Starting with one field means that an empty line gives one empty field, not none; Load
    // allows for that when it reads the column names.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            // A character with no special meaning after the backslash stands for itself, which
            // also undoes the doubled backslash. A lone backslash at the end of the line is kept
            // as it is.
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += Escape(fields[i]);
    }
    return out;
}

// A value with a high byte is taken as CP1250 text and sent as UTF-16BE; a plain ASCII value goes
// out unchanged.
void AddValue(Bytes& out, const std::string& value) {
    if (HasHighByte(value)) AppendUtf16Value(out, Cp1250ToUtf16Be(value));
    else AppendValue(out, value);
}

Bytes ValueFields(std::initializer_list<std::string> values) {
    Bytes out;
    for (const auto& v : values) AddValue(out, v);
    return out;
}

// Cuts a payload into its fields, working on its own copy because TakeField shortens what it is
// given. It stops when a call takes nothing, which would otherwise loop for ever, and a field that
// is empty just as the payload runs out is not added. Callers must therefore check an index
// against the size of the result.
std::vector<std::string> TakeAll(Bytes payload, uint8_t open, uint8_t close) {
    std::vector<std::string> out;
    while (!payload.empty()) {
        const size_t before = payload.size();
        Bytes field = TakeField(payload, open, close);
        if (payload.size() == before) break;
        if (payload.empty() && field.empty()) break;
        out.push_back(field);
    }
    return out;
}

// Amounts of a sale in fixed point: text with "." to a count of 10^-places, and back.
int64_t ToFixed(const std::string& text, int places) {
    // Both "." and "," start the fraction, a "-" anywhere makes the value negative, and other
    // characters are skipped. Digits past the wanted places are cut, not rounded: with 2 places
    // "2.5" gives 250 and "1.239" gives 123.
    int64_t whole = 0, fraction = 0;
    int digits = 0;
    bool inFraction = false, negative = false;
    for (char c : text) {
        if (c == '-') negative = true;
        else if (c == '.' || c == ',') inFraction = true;
        else if (c >= '0' && c <= '9') {
            if (!inFraction) whole = whole * 10 + (c - '0');
            else if (digits < places) {
                fraction = fraction * 10 + (c - '0');
                ++digits;
            }
        }
    }
    // Pads a short fraction, so that the 5 of "2.5" counts as 50 hundredths and not as 5.
    for (; digits < places; ++digits) fraction *= 10;
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    const int64_t value = whole * scale + fraction;
    return negative ? -value : value;
}

std::string FromFixed(int64_t value, int places) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    // Leading zeros make sure that a digit stands before the point: 5 with 2 places becomes "005"
    // and then "0.05". The sign is kept apart, so -5 gives "-0.05".
    if (static_cast<int>(digits.size()) <= places) digits.insert(0, places - digits.size() + 1, '0');
    if (places > 0) digits.insert(digits.size() - places, 1, '.');
    return negative ? "-" + digits : digits;
}

// Division rounded half away from zero.
int64_t DivideRounded(int64_t value, int64_t by) {
    // Integer division cuts towards zero, so a negative value is turned positive, rounded and
    // turned back: 5 by 10 gives 1 and -5 by 10 gives -1. The divisor must be positive.
    const int64_t half = by / 2;
    return value >= 0 ? (value + half) / by : -((-value + half) / by);
}

constexpr int kTaxRates[] = {20, 10, 0, 0, 0, 0, 20};   // % for tax indexes 1..7

// Local time as 14 digits: day, month, four-digit year, hour, minute, second.
std::string NowStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d%m%Y%H%M%S", &local);
    return text;
}

// JOB options and modes the terminal acts on.
constexpr int kModeJobOnly = 2;
constexpr int kOptionJobOnly = 4;
constexpr int kOptionClearBefore = 6;

// A HEAD name that no column of the table carries.
constexpr size_t kNoColumn = static_cast<size_t>(-1);

// Jobs whose tables are records by key (not journals, logo or memory image).
bool IsTableJob(int job) {
    // For the excluded jobs the first column is not a key: index ranges do not filter their rows,
    // a JOB does not clear them, and StoreRecord adds rows without looking for one to update.
    return job != kJobReceipts && job != kJobJournal && job != kJobLogo && job != kJobMemoryImage;
}

}  // namespace

// Reads kind[:count[:arg[:text1[:text2]]]]. For example "err:2:15:Busy" makes two answers ERR with
// code 15 and text "Busy". The texts cannot contain a colon, since it ends the part. With an
// unknown kind the result is false and the fault is left untouched.
bool ParseFault(const std::string& text, Fault& fault) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
    if (parts.empty()) return false;
    static const std::pair<const char*, Fault::Kind> kinds[] = {
        {"pass", Fault::Pass}, {"silence", Fault::Silence}, {"err", Fault::Err}, {"log", Fault::Log}, {"ack", Fault::Ack},
        {"wait", Fault::Wait}, {"badcheck", Fault::BadCheck}, {"badetx", Fault::BadEtx},
        {"badlight", Fault::BadLight}, {"partial", Fault::Partial}, {"partialclose", Fault::PartialClose},
        {"noise", Fault::Noise}, {"split", Fault::Split}, {"repeat", Fault::Repeat},
    };
    bool known = false;
    for (const auto& [name, kind] : kinds)
        if (parts[0] == name) { fault.kind = kind; known = true; }
    if (!known) return false;
    // A count that is absent, zero, negative or not a number becomes 1, so a fault acts at least
    // once.
    fault.count = parts.size() > 1 ? std::max(1, std::atoi(parts[1].c_str())) : 1;
    if (parts.size() > 2) {
        // The same number serves as a result code or as milliseconds through code, and as a length
        // through bytes, depending on the kind. A negative number gives a length of 0.
        fault.code = std::atoi(parts[2].c_str());
        fault.bytes = static_cast<size_t>(std::max(0, fault.code));
    }
    if (parts.size() > 3) fault.text1 = parts[3];
    if (parts.size() > 4) fault.text2 = parts[4];
    return true;
}

// Load needs options_.stateDir, so it runs after the options are in place. It takes no lock, as no
// other thread can know the object yet.
PosTerminal::PosTerminal(TerminalOptions options) : options_(std::move(options)) { Load(); }

void PosTerminal::InjectFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void PosTerminal::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void PosTerminal::SetTable(int job, Table table) {
    std::lock_guard lock(mutex_);
    tables_[job] = std::move(table);
    Save(job);
}

// Returns a copy, so the caller can go through it while the serving thread changes the table. An
// unknown job gives an empty table and does not create one.
Table PosTerminal::GetTable(int job) const {
    std::lock_guard lock(mutex_);
    auto it = tables_.find(job);
    return it == tables_.end() ? Table{} : it->second;
}

void PosTerminal::SetLogoRows(std::vector<std::string> hexRows) {
    std::lock_guard lock(mutex_);
    logo_ = std::move(hexRows);
    SaveLogo();
}

std::vector<std::string> PosTerminal::LogoRows() const {
    std::lock_guard lock(mutex_);
    return logo_;
}

void PosTerminal::SetMemoryImage(Bytes bytes) {
    std::lock_guard lock(mutex_);
    memory_ = std::move(bytes);
    SaveMemory();
}

Bytes PosTerminal::MemoryImage() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

// Frames are kept end to end in one string, with the offset where each ends. Frames of 10 and 7
// bytes leave the offsets 10 and 17, and All cuts the string at them again. An empty frame repeats
// the previous offset and so comes back as an empty entry.
void FrameRecord::Add(std::string_view frame) {
    bytes_.append(frame);
    ends_.push_back(bytes_.size());
}

void FrameRecord::Clear() {
    bytes_.clear();
    ends_.clear();
}

std::vector<Bytes> FrameRecord::All() const {
    std::vector<Bytes> frames;
    frames.reserve(ends_.size());
    size_t start = 0;
    for (const size_t end : ends_) {
        frames.emplace_back(bytes_, start, end - start);
        start = end;
    }
    return frames;
}

std::vector<Bytes> PosTerminal::ReceivedFrames() const {
    std::lock_guard lock(mutex_);
    return received_.All();
}

// Forgets the sent frames as well, so that both records start again from the same moment.
void PosTerminal::ClearReceived() {
    std::lock_guard lock(mutex_);
    received_.Clear();
    sent_.Clear();
}

std::vector<Bytes> PosTerminal::SentFrames() const {
    std::lock_guard lock(mutex_);
    return sent_.All();
}

std::vector<std::string> PosTerminal::ModemCommands() const {
    std::lock_guard lock(mutex_);
    return modemCommands_;
}

// Waits for one frame, skipping what comes before STX and collecting it in noise if the caller
// wants it. On a timeout or a failed read the result is false and frame stays empty, which
// RunClient relies on to report a missing answer.
bool PosTerminal::ReadFrame(Link& link, Bytes& frame, Millis timeout, Bytes* noise) {
    frame.clear();
    const Millis deadline = platform::TickMs() + timeout;
    uint8_t byte = 0;
    for (;;) {
        const Millis left = deadline - platform::TickMs();
        if (left <= 0) return false;
        const int n = link.read(std::span(&byte, 1), left);
        if (n < 0) return false;
        // Nothing has arrived yet: the wait goes on until the deadline. Inside a frame, below, an
        // empty read ends the attempt instead.
        if (n == 0) continue;
        if (byte == kStx) break;
        if (noise) *noise += char(byte);
    }
    uint8_t buffer[kMaxFrame];
    buffer[0] = kStx;
    // First only the head is asked for; once it is complete, want grows to the frame length it
    // states. Reading exactly that much leaves the bytes of a following frame in the link.
    size_t got = 1, want = kHeadSize;
    while (got < want) {
        // A frame that has begun may run two seconds past the deadline, so an answer starting at
        // the last moment is not cut off. The floor of 1 ms keeps the wait positive after that.
        const Millis left = std::max<Millis>(1, deadline + 2000 - platform::TickMs());
        const int n = link.read(std::span(buffer + got, want - got), left);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
        if (got == kHeadSize && want == kHeadSize) {
            size_t length = 0;
            if (CheckHead(std::span(buffer, kHeadSize), length)) {
                frame.assign(reinterpret_cast<char*>(buffer), got);
                return true;   // a broken head: the caller sees a frame that fails to parse
            }
            want = length;
        }
    }
    frame.assign(reinterpret_cast<char*>(buffer), got);
    return true;
}

// Runs until Stop is called or a read fails. Each round first handles what is complete in the
// inbox and then reads more, so several frames that came in one read are answered in order.
void PosTerminal::Serve(Link& link) {
    // What arrived is buffered and taken frame by frame; a frame that stops halfway is
    // dropped after two seconds without more bytes.
    Bytes inbox;
    size_t taken = 0;   // bytes of inbox already handled: dropped in one go once all are
    Millis partialSince = -1;
    bool arrived = false;   // bytes came since the buffer was last looked at
    uint8_t chunk[4096];
    while (!stop_) {
        bool progressed = true;
        while (progressed && taken < inbox.size() && !stop_) {
            progressed = false;
            // Handle gets a view into inbox, so inbox must not be changed while frames are being
            // handled; taken moves forward instead, and the bytes are removed after this loop.
            const std::string_view rest = std::string_view(inbox).substr(taken);
            if (uint8_t(rest[0]) != kStx) {
                // Bytes outside a frame are modem commands when the modem is on, and are otherwise
                // dropped one by one until the next STX.
                if (options_.modem) HandleModemByte(link, uint8_t(rest[0]));
                ++taken;
                progressed = true;
                continue;
            }
            if (rest.size() < kHeadSize) break;
            size_t length = 0;
            if (CheckHead(std::span(reinterpret_cast<const uint8_t*>(rest.data()), kHeadSize), length)) {
                Handle(link, rest.substr(0, kHeadSize));   // a broken head: answered as a bad frame
                // The length in a broken head cannot be used, so only the head is passed over and
                // the search for STX goes on right behind it.
                taken += kHeadSize;
                progressed = true;
                continue;
            }
            if (rest.size() < length) break;
            Handle(link, rest.substr(0, length));
            taken += length;
            progressed = true;
        }
        if (taken == inbox.size()) {
            inbox.clear();
            taken = 0;
        }
        // The clock is read only while part of a frame waits for the rest.
        if (inbox.empty()) partialSince = -1;
        else if (arrived || partialSince < 0) partialSince = platform::TickMs();
        arrived = false;
        // The short wait lets the loop look at stop_ and at the age of a partial frame about ten
        // times a second on a quiet line.
        const int n = link.read(std::span(chunk, sizeof chunk), 100);
        if (n < 0) return;
        if (n > 0) {
            // What the PC wrote at once reaches us at the line's pace.
            receiveLine_.carry(static_cast<size_t>(n));
            if (taken > 0) {
                inbox.erase(0, taken);
                taken = 0;
            }
            inbox.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
            arrived = true;
        } else if (partialSince >= 0 && platform::TickMs() - partialSince > 2000) {
            // Everything waiting goes, not just the STX. If a head announces 60 bytes and only 40
            // come, the PC's next attempt would otherwise be read as the missing 20.
            inbox.clear();
            taken = 0;
        }
    }
}

// Collects a command byte by byte in modemLine_ and answers when it is complete; true means that a
// command was recognised. modemConnected_ only decides whether AT commands are answered: Serve
// takes frames in either state.
bool PosTerminal::HandleModemByte(Link& link, uint8_t byte) {
    modemLine_ += char(byte);
    std::string reply;
    // Tested on every byte, before the CR, because the escape comes without a CR behind it. It
    // ends data mode, so the next AT command is answered again.
    if (modemLine_.ends_with("+++")) {
        modemConnected_ = false;
        {
            std::lock_guard lock(mutex_);
            modemCommands_.push_back("+++");
        }
        modemLine_.clear();
        reply = "\r\nOK\r\n";
    } else if (byte == '\r') {
        std::string command = modemLine_.substr(0, modemLine_.size() - 1);
        const size_t at = command.find("AT");
        modemLine_.clear();
        // A line without "AT" is dropped without an answer. Anything before "AT" is cut off below,
        // so "xxATDT123" is recorded as "ATDT123".
        if (at == std::string::npos) return false;
        command = command.substr(at);
        {
            std::lock_guard lock(mutex_);
            modemCommands_.push_back(command);
        }
        if (modemConnected_) return true;   // data mode: commands are line noise
        if (command.starts_with("ATDT")) {
            reply = options_.dialAnswer;
            // The configured text itself decides: one that contains CONNECT switches to data mode,
            // while one such as "NO CARRIER" leaves the modem taking commands.
            modemConnected_ = reply.find("CONNECT") != std::string::npos;
        } else {
            reply = "\r\nOK\r\n";
        }
    } else {
        // Keeps the line from growing without end when no CR comes. The last three bytes stay, so
        // that a "+++" already begun is still recognised.
        if (modemLine_.size() > 256) modemLine_.erase(0, modemLine_.size() - 3);
        return false;
    }
    // Each answer goes out in one write: the PC stops at the first read that brings bytes.
    SendRaw(link, reply);
    return true;
}

void PosTerminal::Trace(const char* what, std::string_view frame) const {
    if (!options_.verbose) return;
    // The type is the second byte of a frame. An empty frame, as RunClient passes when no answer
    // came, is traced without a name.
    std::string line = std::string(what) + " " + (frame.size() > 1 ? TraceName(uint8_t(frame[1])) : "") + ":";
    char hex[4];
    for (unsigned char c : frame) {
        std::snprintf(hex, sizeof hex, " %02X", c);
        line += hex;
    }
    std::cerr << line << std::endl;
}

void LineClock::carry(size_t bytes) {
    if (baud_ <= 0 || bytes == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // free_ is the moment the line has finished with all bytes so far. New bytes queue behind it,
    // but an idle line saves up no time, hence the later of free_ and now. At ten bits a byte, 96
    // bytes at 9600 baud take 100 ms. A baud of 0 means no pacing.
    free_ = std::max(free_, now) +
            std::chrono::microseconds(static_cast<long long>(bytes) * 10 * 1000000 / baud_);
    std::this_thread::sleep_until(free_);
}

void PosTerminal::SendRaw(Link& link, const Bytes& bytes) {
    // Lets callers pass an empty text or a piece of no bytes, such as a partial frame cut at 0,
    // without a write.
    if (bytes.empty()) return;
    link.write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 5000);
    // We go on once the last byte has left on the line.
    sendLine_.carry(bytes.size());
}

// Handle's replies all leave through here, so queued faults are counted in answers. The fault at
// the front acts on this one, and the next takes over when its count is used up. A Pass fault
// changes nothing but uses its turn: "pass:3" followed by "err" hits the fourth answer.
void PosTerminal::Answer(Link& link, uint8_t type, std::string_view payload) {
    Fault fault;
    bool faulty = false;
    {
        std::lock_guard lock(mutex_);
        if (!faults_.empty()) {
            // Copied before the count goes down, so the code below sees the full count. Wait and
            // Repeat spend their whole count inside one answer and leave the queue at once; the
            // other kinds lose one use per answer.
            fault = faults_.front();
            faulty = true;
            if (fault.kind == Fault::Wait || fault.kind == Fault::Repeat || --faults_.front().count <= 0) faults_.pop_front();
        }
    }
    // Nothing is recorded as sent and no sequence number is used up.
    if (faulty && fault.kind == Fault::Silence) return;
    // Builds a frame with the next sequence number, or with the last one again when repeat is set.
    // When frames are numbered, byte 5 holds the number, and it is remembered for a later Repeat.
    auto build = [&](uint8_t t, std::string_view p, bool repeat, Bytes& frame) {
        BuildFrame(t, p, options_.address, UseSequence(),
                   [&] { return repeat ? lastSeq_ : ++seq_; }, frame);
        if (UseSequence() && frame.size() > 5) lastSeq_ = uint8_t(frame[5]);
    };
    // Sends count ACKs with value 3, code milliseconds apart, and then goes on to the real answer.
    // With count 3 and code 500 they leave at about 0, 500 and 1000 ms, and the answer follows the
    // third directly.
    if (faulty && fault.kind == Fault::Wait) {
        for (int i = 0; i < fault.count; ++i) {
            // A terminal at work: it asks the PC to wait, again and again, until it is done.
            if (i > 0 && fault.code > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.code));
            Bytes wait;
            build(kAck, ValueFields({"3"}), false, wait);
            SendRaw(link, wait);
            // Taken only after the pause and the write, so other threads are not held up by a slow
            // line.
            std::lock_guard lock(mutex_);
            sent_.Add(wait);
        }
    }
    uint8_t t = type;
    std::string_view p = payload;
    // p is only a view, so the replacement payload must live until the frame is built.
    Bytes replaced;
    if (faulty && (fault.kind == Fault::Err || fault.kind == Fault::Log)) {
        t = fault.kind == Fault::Err ? kErr : kLog;
        replaced = ValueFields({std::to_string(fault.code), fault.text1, fault.text2});
        p = replaced;
    } else if (faulty && fault.kind == Fault::Ack) {
        t = kAck;
        replaced = ValueFields({std::to_string(fault.code)});
        p = replaced;
    }
    // Built into a kept buffer: the answers of a long exchange allocate nothing each.
    Bytes& frame = frameOut_;
    build(t, p, faulty && fault.kind == Fault::Repeat, frame);
    const size_t n = frame.size();
    if (faulty) {
        switch (fault.kind) {
        // An XOR with a value other than zero always changes the byte, so the last check byte is
        // certain to be wrong.
        case Fault::BadCheck: frame[n - 1] = char(frame[n - 1] ^ 0x5A); break;
        case Fault::BadLight: frame[4] = char(frame[4] ^ 0x5A); break;
        case Fault::BadEtx: {
            // The two check bytes are worked out anew over the changed frame, one from the bytes
            // at even positions and one from those at odd positions. The wrong byte before them is
            // then the only error the PC can find.
            frame[n - 3] = 0x05;
            uint8_t even = 0, odd = 0;
            for (size_t i = 0; i < n - 2; ++i) (i % 2 ? odd : even) ^= uint8_t(frame[i]);
            frame[n - 2] = char(even);
            frame[n - 1] = char(odd);
            break;
        }
        // Goes out ahead of the frame, two bytes when no length was given, and does not appear
        // among the sent frames.
        case Fault::Noise: SendRaw(link, Bytes(fault.bytes ? fault.bytes : 2, char(0x55))); break;
        default: break;
        }
    }
    Trace("T->", frame);
    {
        std::lock_guard lock(mutex_);
        // Records the frame as built, with any damage done above. A frame then sent in part is
        // still recorded whole, and a repeated one is recorded once.
        sent_.Add(frame);
    }
    if (faulty && (fault.kind == Fault::Partial || fault.kind == Fault::PartialClose)) {
        // A length beyond the end of the frame sends all of it.
        SendRaw(link, frame.substr(0, std::min(fault.bytes, frame.size())));
        if (fault.kind == Fault::PartialClose) link.close();
        return;
    }
    if (faulty && fault.kind == Fault::Split) {
        // Cuts at one third and two thirds: 20 bytes go out as 6, 7 and 7, with a pause between,
        // so the PC has to put the frame together from several reads.
        const size_t a = n / 3, b = 2 * n / 3;
        SendRaw(link, frame.substr(0, a));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SendRaw(link, frame.substr(a, b - a));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SendRaw(link, frame.substr(b));
        return;
    }
    const int copies = faulty && fault.kind == Fault::Repeat ? std::max(1, fault.count) : 1;
    for (int i = 0; i < copies; ++i) SendRaw(link, frame);
}

// Looks at the next fault without using it up. Only Err counts: a record whose answer is lost to
// Silence is stored all the same.
bool PosTerminal::NextAnswerRefuses() const {
    std::lock_guard lock(mutex_);
    return !faults_.empty() && faults_.front().kind == Fault::Err;
}

bool PosTerminal::InRanges(const std::vector<std::string>& row) const {
    // Without an IND packet all rows pass, as do the rows of jobs that have no key.
    if (ex_.ranges.empty() || !IsTableJob(ex_.job)) return true;
    if (row.empty() || row[0].empty()) return false;
    char* end = nullptr;
    const long long key = std::strtoll(row[0].c_str(), &end, 10);
    // The whole key must be a number: with the range 1 to 10, "007" passes as 7 and "7a" does not.
    // Both ends of a range belong to it.
    if (*end != '\0') return false;
    for (const auto& [first, last] : ex_.ranges)
        if (key >= first && key <= last) return true;
    return false;
}

// Logo and memory image become finished packets in ex_.outgoing. For a table only the numbers of
// the matching rows are noted, and BuildNextRow turns them into packets one at a time.
void PosTerminal::PrepareOutgoing() {
    std::lock_guard lock(mutex_);
    ex_.outgoing.clear();
    if (ex_.job == kJobLogo) {
        const size_t per = static_cast<size_t>(std::max(1, options_.rowsPerPacket));
        for (size_t i = 0; i < logo_.size(); i += per) {
            // A packet holds pairs of row number, from 0, and row text. With 4 rows a packet, 10
            // rows give packets for 0 to 3, 4 to 7 and 8 to 9.
            Bytes p;
            for (size_t r = i; r < std::min(logo_.size(), i + per); ++r) {
                AppendValue(p, std::to_string(r));
                AppendValue(p, logo_[r]);
            }
            ex_.outgoing.push_back(p);
        }
        return;
    }
    if (ex_.job == kJobMemoryImage) {
        const size_t per = std::max<size_t>(1, options_.imageBytesPerField);
        Bytes p;
        int fields = 0;
        for (size_t i = 0; i < memory_.size(); i += per) {
            AppendValue(p, Hex(memory_.substr(i, per)));
            // Eight fields fill a packet. With 64 bytes a field, an image of 1000 bytes makes 16
            // fields, the last of 40 bytes, and so two packets.
            if (++fields == 8) {
                ex_.outgoing.push_back(p);
                p.clear();
                fields = 0;
            }
        }
        if (!p.empty()) ex_.outgoing.push_back(p);
        return;
    }
    auto it = tables_.find(ex_.job);
    // A job without a table has no rows to send, so the PC's first ACK is answered with the end of
    // data.
    if (it == tables_.end()) return;
    const Table& table = it->second;
    // The column of each HEAD name (the first of that name), found once for all rows.
    ex_.columns.clear();
    for (const auto& name : ex_.head) {
        const auto at = std::find(table.names.begin(), table.names.end(), name);
        ex_.columns.push_back(at == table.names.end() ? kNoColumn : static_cast<size_t>(at - table.names.begin()));
    }
    ex_.rows.clear();
    ex_.nextRow = 0;
    for (size_t r = 0; r < table.rows.size(); ++r)
        if (InRanges(table.rows[r])) ex_.rows.push_back(r);
}

// Puts the next matching row into payload_ and moves on. Mode 0 sends each value with its name;
// otherwise the values go in the order of the HEAD names, or in stored order when there was no
// HEAD or the table has no names. False means that no row is left.
bool PosTerminal::BuildNextRow() {
    std::lock_guard lock(mutex_);
    auto it = tables_.find(ex_.job);
    // A row the table no longer holds (replaced meanwhile) ends the data.
    if (it == tables_.end() || ex_.nextRow >= ex_.rows.size() || ex_.rows[ex_.nextRow] >= it->second.rows.size())
        return false;
    const Table& table = it->second;
    const std::vector<std::string>& row = table.rows[ex_.rows[ex_.nextRow++]];
    Bytes& p = payload_;
    p.clear();
    if (ex_.mode == 0) {
        for (size_t i = 0; i < row.size(); ++i) {
            // A value beyond the named columns is given its position as a name, so the third one
            // is called "3".
            AppendName(p, i < table.names.size() ? table.names[i] : std::to_string(i + 1));
            AddValue(p, row[i]);
        }
    } else if (!ex_.head.empty() && !table.names.empty()) {
        static const std::string kNone;
        // kNoColumn is larger than any row, so a HEAD name the table lacks gives an empty value
        // and the values after it keep their places.
        for (const size_t column : ex_.columns) AddValue(p, column < row.size() ? row[column] : kNone);
    } else {
        for (const auto& v : row) AddValue(p, v);
    }
    return true;
}

// Stores one VAR or COMP record: COMP brings its own names, VAR takes them from HEAD by position.
// Columns are matched by name, so the PC's order need not be the table's.
void PosTerminal::StoreRecord(const Bytes& payload, bool withNames) {
    std::lock_guard lock(mutex_);
    if (ex_.job == kJobLogo) {
        // The first logo packet of an exchange replaces the old logo and later ones add to it. The
        // flag is reset together with ex_.
        if (!ex_.logoStarted) {
            logo_.clear();
            ex_.logoStarted = true;
        }
        const auto values = TakeAll(payload, kValueOpen, kValueClose);
        // The values are pairs of row number and row text, as PrepareOutgoing sends them. The
        // numbers are skipped and the rows kept in order of arrival.
        for (size_t i = 1; i < values.size(); i += 2) logo_.push_back(values[i]);
        SaveLogo();
        return;
    }
    std::vector<std::string> names, values;
    if (withNames) {
        Bytes rest = payload;
        while (!rest.empty()) {
            Bytes name = TakeField(rest, kNameOpen, kNameClose);
            if (rest.empty() && name.empty()) break;
            names.push_back(name);
            values.push_back(TakeField(rest, kValueOpen, kValueClose));
        }
    } else {
        // A value without a HEAD name is named by its position: with two HEAD names and three
        // values, the third goes to column "F3".
        values = TakeAll(payload, kValueOpen, kValueClose);
        for (size_t i = 0; i < values.size(); ++i)
            names.push_back(i < ex_.head.size() ? ex_.head[i] : "F" + std::to_string(i + 1));
    }
    Table& table = tables_[ex_.job];
    std::vector<std::string> row(table.names.size());
    // Marks the columns this record brought, so that an update can tell an empty value sent from a
    // column not sent.
    std::vector<bool> given(table.names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        size_t column = 0;
        while (column < table.names.size() && table.names[column] != names[i]) ++column;
        if (column == table.names.size()) {
            // An unknown name becomes a new last column, and the rows already held are brought to
            // the new width.
            table.names.push_back(names[i]);
            for (auto& r : table.rows) r.resize(table.names.size());
            row.resize(table.names.size());
            given.resize(table.names.size());
        }
        row[column] = values[i];
        given[column] = true;
    }
    // A record whose key (the first column) the table holds updates that row.
    auto same = table.rows.end();
    // A record whose key is absent or empty cannot be matched and is added as a new row.
    if (IsTableJob(ex_.job) && !row.empty() && given[0] && !row[0].empty())
        same = std::find_if(table.rows.begin(), table.rows.end(),
                            [&](const std::vector<std::string>& r) { return !r.empty() && r[0] == row[0]; });
    if (same != table.rows.end()) {
        // Columns the record did not bring keep their values: if the table holds 5, Milk, 1.20 and
        // a record brings key 5 and price 1.30, the row becomes 5, Milk, 1.30.
        for (size_t c = 0; c < row.size(); ++c)
            if (given[c]) (*same)[c] = row[c];
    } else {
        table.rows.push_back(row);
    }
    Save(ex_.job);
}

// Takes one frame and gives one reply through Answer, apart from what faults change. Even a frame
// that fails to parse is recorded first, then refused with ERR 15 without touching the exchange.
void PosTerminal::Handle(Link& link, std::string_view frame) {
    {
        std::lock_guard lock(mutex_);
        received_.Add(frame);
    }
    Trace("PC->", frame);
    const FrameView parsed = ViewFrame(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    if (parsed.error) {
        Answer(link, kErr, ValueFields({"15", "POS received incorrect packet"}));
        return;
    }
    switch (parsed.type) {
    case kEnq: {
        // In a numbered frame byte 5 is the sequence number; in an unnumbered one with a value,
        // the opening mark of that value stands there. The ENQ thus shows which kind the PC sends.
        const bool pcSequence = parsed.byte5 != kValueOpen;
        // Drops whatever an unfinished exchange left behind. This must come before the flag is
        // set, which the reset would wipe out. With seq_ back at 0, the first numbered answer
        // carries 1.
        ex_ = Exchange{};
        ex_.pcUsesSequence = pcSequence;
        seq_ = 0;
        Bytes p(parsed.payload);
        const Bytes given = TakeField(p, kValueOpen, kValueClose);
        // With no password configured, any ENQ is accepted, whatever it carries.
        if (!options_.password.empty() && given != options_.password) {
            Answer(link, kErr, ValueFields({"15", "Wrong password"}));
            return;
        }
        ex_.active = true;
        Answer(link, kAck, ValueFields({"0"}));
        return;
    }
    case kJob: {
        const auto f = TakeAll(Bytes(parsed.payload), kValueOpen, kValueClose);
        // A field that is absent or not a number counts as 0. The values 1, 21, 1, 0, 5 thus mean
        // mode 1, job 21, the PC receives, option 5; the fourth value is not used.
        auto field = [&](size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; };
        ex_.mode = field(0);
        ex_.job = field(1);
        ex_.pcReceives = field(2) == 1;
        ex_.option = field(4);
        // Clearing before a write (option 6), and a job alone (option 4: the clearing jobs
        // of PLUs and of the daily and monthly reports), empty the job's table.
        const bool clears = (!ex_.pcReceives && ex_.option == kOptionClearBefore) ||
                            (ex_.pcReceives && ex_.mode == kModeJobOnly && ex_.option == kOptionJobOnly);
        if (clears && IsTableJob(ex_.job)) {
            // The lock must end with this block, because Answer takes mutex_ itself.
            std::lock_guard lock(mutex_);
            tables_[ex_.job].rows.clear();
            Save(ex_.job);
        }
        Answer(link, kAck, ValueFields({"0"}));
        return;
    }
    case kHead: {
        ex_.head = TakeAll(Bytes(parsed.payload), kNameOpen, kNameClose);
        Answer(link, kAck, ValueFields({"0"}));
        return;
    }
    case kInd: {
        // Pairs of (first, last) record numbers.
        const auto values = TakeAll(Bytes(parsed.payload), kValueOpen, kValueClose);
        // A new IND packet replaces the earlier ranges. A last value without a partner is left
        // out.
        ex_.ranges.clear();
        for (size_t i = 0; i + 1 < values.size(); i += 2)
            ex_.ranges.emplace_back(std::atoll(values[i].c_str()), std::atoll(values[i + 1].c_str()));
        Answer(link, kAck, ValueFields({"0"}));
        return;
    }
    case kVar:
    case kComp:
        // The fault has to be looked at before Answer uses it up. A record about to be refused is
        // not stored, so sending it again does not add it twice.
        if (!NextAnswerRefuses()) StoreRecord(Bytes(parsed.payload), parsed.type == kComp);
        Answer(link, kAck, ValueFields({"0"}));
        return;
    // Each ACK of the PC asks for the next packet. With three rows, the first ACK prepares the
    // list, sends row 0 and builds row 1; the second and third send rows 1 and 2; the fourth finds
    // nothing and gets the end of data.
    case kAck: {
        if (ex_.pcReceives && !ex_.prepared) {
            // Built only now, when the PC's HEAD names and index ranges are known.
            PrepareOutgoing();
            ex_.prepared = true;
        }
        bool more = false;
        // payload_ already holds the row built after the previous answer, so it has to go out
        // before anything else is put there.
        if (ex_.nextReady) {
            more = true;
            ex_.nextReady = false;
        } else {
            std::lock_guard lock(mutex_);
            if (!ex_.outgoing.empty()) {
                // A swap hands the packet over without copying it; the old contents of payload_ go
                // away with the queue entry.
                payload_.swap(ex_.outgoing.front());
                ex_.outgoing.pop_front();
                more = true;
            }
        }
        if (!more && ex_.nextRow < ex_.rows.size()) more = BuildNextRow();
        if (more) {
            // Answer must be done with payload_ before the next row is built, since BuildNextRow
            // overwrites the same buffer.
            Answer(link, ex_.mode == 0 ? kComp : kVar, payload_);
            // The next row is built now, while the PC takes this one.
            if (ex_.nextRow < ex_.rows.size()) ex_.nextReady = BuildNextRow();
            return;
        }
        // An ACK with value 4 tells the PC that there is no more data. It also comes at once when
        // the job does not send to the PC.
        Answer(link, kAck, ValueFields({"4"}));
        return;
    }
    case kEot:
        Answer(link, kEot, {});
        ex_ = Exchange{};
        return;
    case kBrk:
        Answer(link, kAck, ValueFields({"0"}));
        ex_ = Exchange{};
        return;
    case kReq:
        Answer(link, kAck, ValueFields({"0"}));
        return;
    default:
        Answer(link, kErr, ValueFields({"7", "Unknown packet"}));
        return;
    }
}

// Sends the packets one after another and waits for one answer to each. It does not go through
// Answer, so queued faults have no effect here, and with no ENQ from a PC to go by,
// options_.sequence alone decides on numbering.
std::vector<Bytes> PosTerminal::RunClient(Link& link, const std::vector<std::pair<uint8_t, Bytes>>& packets,
                                          Millis timeout) {
    std::vector<Bytes> answers;
    seq_ = 0;
    for (const auto& [type, payload] : packets) {
        Bytes frame;
        BuildFrame(type, payload, options_.address, options_.sequence, [&] { return ++seq_; }, frame);
        Trace("T->", frame);
        {
            std::lock_guard lock(mutex_);
            sent_.Add(frame);
        }
        SendRaw(link, frame);
        Bytes answer;
        // The result needs no check: without an answer the frame is empty, and it is still added,
        // so that answers and packets match by index.
        ReadFrame(link, answer, timeout);
        Trace("PC->", answer);
        {
            std::lock_guard lock(mutex_);
            received_.Add(answer);
        }
        answers.push_back(answer);
    }
    return answers;
}

// ---- sales ----

int PosTerminal::Sell(const Sale& sale) {
    // Held for the whole sale, so that receipt numbers follow one another and both tables get
    // their row before another thread can look.
    std::lock_guard lock(mutex_);
    const int number = ++receiptNumber_;
    const std::string stamp = sale.stamp.empty() ? NowStamp() : sale.stamp;
    const std::string cash = options_.address.posNumber;
    const std::string receipt = std::to_string(number);
    char register8[16];
    // The remainder keeps the number within eight digits: "12" gives "00000012" and "1234567890"
    // gives "34567890".
    std::snprintf(register8, sizeof register8, "%08d", std::atoi(cash.c_str()) % 100000000);

    // Amounts in hundredths, quantities in thousandths.
    int64_t total = 0;
    std::map<int, int64_t> bruttoByTax;
    std::vector<std::string> itemRecords, itemLines;
    for (const auto& item : sale.items) {
        const int64_t quantity = ToFixed(item.quantity, 3);
        const int64_t price = ToFixed(item.price, 2);
        // Thousandths times hundredths, divided by 1000, gives hundredths again: 1.500 at 2.35 is
        // 1500 * 235 / 1000 = 352.5, rounded to 353, that is 3.53.
        const int64_t amount = DivideRounded(quantity * price, 1000);
        // Keeps the index within kTaxRates, which is read at tax - 1 below; an index of 0 counts
        // as 1 and one of 9 as 7.
        const int tax = std::clamp(item.tax, 1, static_cast<int>(std::size(kTaxRates)));
        total += amount;
        bruttoByTax[tax] += amount;
        itemRecords.push_back("21;" + item.plu + ";" + FromFixed(quantity, 3) + ";" + FromFixed(price, 2) + ";" +
                              FromFixed(amount, 2) + ";0;" + std::to_string(tax) + ";" +
                              std::to_string(item.department) + ";0.00;" + item.name);
        itemLines.push_back(item.name + " " + FromFixed(quantity, 3) + " x " + FromFixed(price, 2) + " " +
                            FromFixed(amount, 2));
    }

    // A receipt is one table row whose values are records with fields split by semicolons: the
    // heading and the total, then the items, the tax sums in rising order of index, and the
    // payment.
    std::vector<std::string> records = {"0;" + stamp + ";" + cash + ";" + receipt,
                                        "10;" + FromFixed(total, 2) + ";0;0.00;0;0.00;0;0.00;0.00"};
    records.insert(records.end(), itemRecords.begin(), itemRecords.end());
    for (const auto& [tax, brutto] : bruttoByTax) {
        const int rate = kTaxRates[tax - 1];
        // Prices include tax, so the net amount is worked back from the gross: 12.00 at 20 % gives
        // 1200 * 100 / 120 = 1000, that is 10.00. Rounding once per tax index avoids adding up the
        // rounding of single items.
        const int64_t netto = DivideRounded(brutto * 100, 100 + rate);
        records.push_back("50;" + std::to_string(tax) + ";" + std::to_string(rate) + ".00;" + FromFixed(brutto, 2) +
                          ";" + FromFixed(netto, 2));
    }
    const std::string paid = FromFixed(total, 2);
    // A cash payment leaves the card number and authorisation empty but keeps their places, so
    // both kinds have the same number of fields.
    records.push_back(sale.card ? "72;" + paid + ";1;EUR;1;1;" + sale.cardNumber + ";" + sale.authorisation + ";1"
                                : "71;" + paid + ";1;EUR;1;1;;;1");

    // The journal packet opens with its identification (record 9, stamp, register and
    // receipt numbers; then the 8-digit register number and the receipt number).
    std::vector<std::string> journal = {"9;" + stamp + ";" + cash + ";" + receipt,
                                        std::string(register8) + ";" + receipt, "Doklad " + receipt};
    journal.insert(journal.end(), itemLines.begin(), itemLines.end());
    journal.push_back("Spolu " + paid);
    journal.push_back(sale.card ? "Karta " + sale.cardNumber + " " + sale.authorisation : "Hotovost " + paid);

    tables_[kJobReceipts].rows.push_back(records);
    tables_[kJobJournal].rows.push_back(journal);
    Save(kJobReceipts);
    Save(kJobJournal);
    // Written with each sale, so that a later run on the same state folder goes on from this
    // receipt number.
    SaveCounters();
    return number;
}

int PosTerminal::LastReceiptNumber() const {
    std::lock_guard lock(mutex_);
    return receiptNumber_;
}

// ---- state folder ----

void PosTerminal::Load() {
    if (options_.stateDir.empty()) return;
    namespace fs = std::filesystem;
    // Errors are taken here instead of being thrown: if the folder cannot be made or opened, the
    // loop finds no entries and the terminal starts empty.
    std::error_code ec;
    fs::create_directories(options_.stateDir, ec);
    for (const auto& entry : fs::directory_iterator(options_.stateDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("job") || !name.ends_with(".txt")) continue;
        // The job number starts after the three letters, so "job21.txt" fills table 21.
        const int job = std::atoi(name.c_str() + 3);
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        Table table;
        // The first line holds the column names. An empty one means no names at all, where
        // SplitEscaped would give one column with an empty name.
        if (std::getline(in, line)) table.names = line.empty() ? std::vector<std::string>{} : SplitEscaped(line);
        while (std::getline(in, line)) table.rows.push_back(SplitEscaped(line));
        tables_[job] = std::move(table);
    }
    std::ifstream logo(fs::path(options_.stateDir) / "logo.txt");
    for (std::string line; std::getline(logo, line);)
        if (!line.empty()) logo_.push_back(line);
    std::ifstream memory(fs::path(options_.stateDir) / "memory.hex");
    // The image is spread over several lines, which are joined in file order.
    for (std::string line; std::getline(memory, line);) memory_ += FromHex(line);
    std::ifstream counters(fs::path(options_.stateDir) / "counters.txt");
    for (std::string line; std::getline(counters, line);)
        if (line.starts_with("receipt=")) receiptNumber_ = std::atoi(line.c_str() + 8);
}

// Rewrites the whole file of one job: a line of names, then a line for each row. It takes no lock,
// so the caller must hold mutex_. Escape turns line ends inside values into text, which keeps each
// row on one line.
void PosTerminal::Save(int job) const {
    if (options_.stateDir.empty()) return;
    auto it = tables_.find(job);
    if (it == tables_.end()) return;
    std::ofstream out(std::filesystem::path(options_.stateDir) / ("job" + std::to_string(job) + ".txt"),
                      std::ios::binary | std::ios::trunc);
    out << Join(it->second.names) << '\n';
    for (const auto& row : it->second.rows) out << Join(row) << '\n';
}

void PosTerminal::SaveLogo() const {
    if (options_.stateDir.empty()) return;
    std::ofstream out(std::filesystem::path(options_.stateDir) / "logo.txt", std::ios::trunc);
    for (const auto& row : logo_) out << row << '\n';
}

void PosTerminal::SaveCounters() const {
    if (options_.stateDir.empty()) return;
    std::ofstream out(std::filesystem::path(options_.stateDir) / "counters.txt", std::ios::trunc);
    out << "receipt=" << receiptNumber_ << '\n';
}

void PosTerminal::SaveMemory() const {
    if (options_.stateDir.empty()) return;
    std::ofstream out(std::filesystem::path(options_.stateDir) / "memory.hex", std::ios::trunc);
    // 32 bytes make a line of 64 digits, so 70 bytes give lines of 32, 32 and 6 bytes. Each line
    // holds whole bytes, which lets Load decode the lines separately.
    for (size_t i = 0; i < memory_.size(); i += 32) out << Hex(memory_.substr(i, 32)) << '\n';
}

}  // namespace posemu
