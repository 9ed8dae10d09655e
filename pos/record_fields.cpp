/*
 * Moves single values between the host's calls and the payload bytes of a session, and keeps the
 * session's field cursor in step with them. AddData appends to toSend; GetData and GetDataKeyb
 * take fields off received. A step that stores or takes a value ends in KeepIndex, which captures
 * the value GetIndex may report later. For jobs 60, 61, 62 and 67 taking a value also sets
 * moreData or serverCallback, which the send, receive and server methods of the session act on.
 */
#include "pos/record_fields.h"

#include <cstdint>

#include "pos/frame.h"

namespace pos {
namespace {

// Lets a value kept as UTF-16 byte pairs be compared with plain text: the bytes 00 37 00 30 00 3B
// come out as "70;".
std::string WithoutNul(const std::string& value) {
    std::string out;
    for (char c : value)
        if (c != '\0') out.push_back(c);
    return out;
}

// The comparison comes before the step, so the cursor counts from 0: with INDEX 2 the third value
// after a cursor reset is the one kept.
void KeepIndex(Session& session, const CPosConfig& config, const std::string& value) {
    if (static_cast<int64_t>(session.cursor) == config.index) session.indexValue = value;
    ++session.cursor;
}

}  // namespace

// The last item must be exactly "1": "71;5;1" qualifies, "71;5;1;" does not, because nothing
// follows its last semicolon.
bool IsCallbackRecord(const std::string& value) {
    const std::string v = WithoutNul(value);
    if (v.rfind("70;", 0) != 0 && v.rfind("71;", 0) != 0 && v.rfind("72;", 0) != 0) return false;
    return v.substr(v.rfind(';') + 1) == "1";
}

bool IsJournalEndMarker(const std::string& value) { return WithoutNul(value) == "\xA7\xA7\xA7"; }

// Only searches for either of two bytes and takes nothing off, so GetData can ask before it
// consumes a field.
bool HasValueField(const Bytes& payload) {
    return payload.find_first_of(std::string("\x0A\x0C", 2)) != std::string::npos;
}

void AddData(Session& session, const CPosConfig& config, std::string_view valueIn, bool utf16) {
    std::string value(valueIn);
    // A TAB would read as the end of a name field on the terminal.
    const size_t end = value.find('\0');
    // Without a NUL, end is npos and the whole value is scanned; bytes from the first NUL on stay
    // as they are.
    for (size_t i = 0; i < value.size() && i < end; ++i)
        if (value[i] == '\t') value[i] = ' ';
    if (config.completePacket) {
        // More values than HEAD names is allowed: the surplus ones get an empty name, which keeps
        // names and values paired.
        const bool inHead = session.cursor < session.head.size();
        AppendName(session.toSend, inHead ? session.head[session.cursor] : std::string());
    }
    if (utf16)
        AppendUtf16Value(session.toSend, value);
    else if (HasHighByte(value))
        AppendUtf16Value(session.toSend, Cp1250ToUtf16Be(value));
    else
        AppendValue(session.toSend, value);
    // The index gets the 8-bit text as it was before any conversion to UTF-16.
    KeepIndex(session, config, value);
}

int GetData(Session& session, const CPosConfig& config, std::string& value, std::string& name,
            bool rawUnits) {
    if (session.jobMode == kJobOnly) {
        name = session.cursor < session.head.size() ? session.head[session.cursor] : std::string();
        if (session.received.empty()) return 0;
    } else if (config.completePacket) {
        // A record of jobs 60 and 67 holds two fields; the next one starts a new record.
        if ((session.job == 60 || session.job == 67) && session.cursor == 2) {
            // Returning 0 ends this record for the caller while the rest of the payload stays for
            // the next one.
            session.moreData = true;
            session.cursor = 0;
            return 0;
        }
        TakeField(session.received, kNameOpen, kNameClose, name);
        if (name.empty()) return 0;
        session.head.push_back(name);
    } else {
        if (session.cursor >= session.head.size()) return 0;
        name = session.head[session.cursor];
        // No value left in the packet is the end of the data, whatever HEAD names remain
        // (after the last receive the payload is empty and the cursor starts again at 0).
        if (!HasValueField(session.received)) return 0;
    }
    TakeField(session.received, kValueOpen, kValueClose, value, rawUnits);
    if (session.job == 60 || session.job == 67) {
        // Here another value directly behind this one means another record. In a complete packet a
        // name comes next, so the cursor check above raises the flag instead.
        session.moreData = !session.received.empty() && session.received[0] == static_cast<char>(kValueOpen);
    } else if (session.job == 61) {
        // Rewritten with each value of job 61, so the last one taken decides; ServeClient reads
        // the flag after the host has handled a VAR packet.
        session.serverCallback = IsCallbackRecord(value);
    } else if (session.job == 62) {
        session.serverCallback = IsJournalEndMarker(value);
        // The marker is not journal data: the caller gets an empty value, yet the cursor still
        // moves.
        if (session.serverCallback) value.clear();
    }
    KeepIndex(session, config, value);
    return static_cast<int>(session.cursor);
}

// Key and value are two value fields but one cursor step, so INDEX counts pairs here. An empty key
// ends the list.
int GetDataKeyb(Session& session, const CPosConfig& config, std::string& value, std::string& key) {
    key = TakeField(session.received, kValueOpen, kValueClose);
    if (key.empty()) return 0;
    value = TakeField(session.received, kValueOpen, kValueClose);
    KeepIndex(session, config, value);
    return static_cast<int>(session.cursor);
}

const std::string& GetIndex(Session& session, const CPosConfig& config) {
    if (config.index > 0) {
        const size_t at = session.indexValue.find(';');
        // Cuts the stored value itself: "12;A;3" becomes "12", and a second call finds nothing
        // left to cut.
        if (at != std::string::npos) session.indexValue.erase(at);
    } else {
        session.indexValue = std::to_string(session.packetCounter);
    }
    return session.indexValue;
}

}  // namespace pos
