#include "pos/frame.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codepage.h"

namespace pos {

namespace {

struct TraceRow { uint8_t type; const char* name; };
constexpr TraceRow kTraceNames[] = {
    {kEot, "EOT_"}, {kEnq, "ENQ_"}, {kAck, "ACK_"}, {kErr, "ERR_"}, {kJob, "JOB_"},
    {kMsg, "MSG_"}, {kReq, "REQ_"}, {kLog, "LOG_"}, {kRack, "RACK"}, {kBrk, "BRK_"},
    {kInf, "INF_"}, {kComp, "COMP"}, {kHead, "HEAD"}, {kVar, "VAR_"}, {kLplu, "LPLU"},
    {kInd, "IND_"}, {kFplu, "FPLU"}, {kBrk2, "BRK_"},
};
static_assert(std::size(kTraceNames) == 18);

// A check pair that a reader could take for the delimiters of a field is avoided by padding.
bool LooksLikeDelimiters(uint8_t even, uint8_t odd) {
    if (even == kUtf16Open && odd == kUtf16Close) return true;
    return (even == kNameOpen || even == kValueOpen) && (odd == kNameClose || odd == kValueClose);
}

void CheckPair(std::string_view bytes, size_t upTo, uint8_t& even, uint8_t& odd) {
    // Eight bytes at a time: a word starts at an even offset, so the XOR of all words keeps
    // the even-offset bytes in its even positions and the odd-offset ones in its odd.
    uint8_t word[8] = {};
    size_t i = 0;
    for (; i + 8 <= upTo; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, word, 8);
        std::memcpy(&b, bytes.data() + i, 8);
        a ^= b;
        std::memcpy(word, &a, 8);
    }
    for (size_t k = 0; i < upTo; ++i, ++k) word[k] ^= static_cast<uint8_t>(bytes[i]);
    even = static_cast<uint8_t>(word[0] ^ word[2] ^ word[4] ^ word[6]);
    odd = static_cast<uint8_t>(word[1] ^ word[3] ^ word[5] ^ word[7]);
}

// Offset of the payload: the address block runs from offset 5 through the first 0A, to the
// next 0B, through the first 14 after it; never beyond `end`.
size_t PayloadStart(std::string_view frame, size_t end) {
    size_t i = 5;
    while (i < end && uint8_t(frame[i]) != kValueOpen) ++i;
    if (i < end) ++i;
    while (i < end && uint8_t(frame[i]) != kValueClose) ++i;
    while (i < end && uint8_t(frame[i]) != kDc4) ++i;
    if (i < end) ++i;
    return i;
}

}  // namespace

const char* TraceName(uint8_t type) {
    for (const auto& row : kTraceNames)
        if (row.type == type) return row.name;
    return "????";
}

int BuildFrame(uint8_t type, std::string_view payload, const FrameAddress& address,
               bool withSequence, const std::function<uint8_t()>& nextSequence, Bytes& frame) {
    // The frame reuses the caller's buffer; a payload that lives in it is copied out first.
    const auto at = reinterpret_cast<uintptr_t>(payload.data()), buffer = reinterpret_cast<uintptr_t>(frame.data());
    if (!payload.empty() && at >= buffer && at < buffer + frame.size()) {
        Bytes built;
        const int error = BuildFrame(type, payload, address, withSequence, nextSequence, built);
        frame = std::move(built);
        return error;
    }
    const std::string_view app = address.appNumber, terminal = address.posNumber;
    for (size_t padding = 0;; ++padding) {
        // Written at once into one buffer: STX, type, length, head check, sequence, then the
        // body (app number, terminal number, DC4, payload), ETX and the check pair.
        const size_t n = 5 + padding + app.size() + terminal.size() + payload.size() + (withSequence ? 9 : 8);
        if (n > kMaxFrame) {
            frame.clear();
            return kErrFrameTooLong;
        }
        frame.resize(n);
        char* out = frame.data();
        *out++ = char(kStx);
        *out++ = char(type);
        *out++ = char((n >> 8) & 0xFF);
        *out++ = char(n & 0xFF);
        *out++ = char(kStx ^ type ^ ((n >> 8) & 0xFF) ^ (n & 0xFF));
        if (withSequence) *out++ = char(nextSequence ? nextSequence() : 0);
        *out++ = char(kValueOpen);
        std::memset(out, '0', padding);   // the terminal reads leading zeros as the same address
        out += padding;
        std::memcpy(out, app.data(), app.size());
        out += app.size();
        *out++ = char(kValueClose);
        *out++ = char(kValueOpen);
        std::memcpy(out, terminal.data(), terminal.size());
        out += terminal.size();
        *out++ = char(kValueClose);
        *out++ = char(kDc4);
        if (!payload.empty()) std::memcpy(out, payload.data(), payload.size());
        out += payload.size();
        *out++ = char(kEtx);
        uint8_t even, odd;
        CheckPair(frame, n - 2, even, odd);
        if (LooksLikeDelimiters(even, odd)) continue;
        *out++ = char(even);
        *out = char(odd);
        return 0;
    }
}

int CheckHead(std::span<const uint8_t> head, size_t& length) {
    if (head.size() < kHeadSize) return kErrBadSize;
    if ((head[0] ^ head[1] ^ head[2] ^ head[3]) != head[4]) return kErrBadLight;
    length = size_t(head[2]) * 256 + head[3];
    if (length < kMinFrame || length > kMaxFrame) return kErrBadSize;
    return 0;
}

FrameView ViewFrame(std::span<const uint8_t> frame, std::string* detail) {
    FrameView result;
    size_t n = 0;
    result.error = CheckHead(frame, n);
    if (result.error) return result;
    result.type = frame[1];
    if (frame.size() < n) {
        result.error = kErrBadSize;
        return result;
    }
    if (frame[n - 3] != kEtx) {
        result.error = kErrBadSize;
        if (detail) *detail = " [ t_ETX == " + std::to_string(frame[n - 3]) + " ]";
        return result;
    }
    std::string_view bytes(reinterpret_cast<const char*>(frame.data()), n);
    uint8_t even, odd;
    CheckPair(bytes, n - 2, even, odd);
    if (frame[n - 2] != even || frame[n - 1] != odd) {
        result.error = kErrBadCrc;
        if (detail)
            *detail = " [ " + std::to_string(frame[n - 2]) + " / " + std::to_string(even) + " ] [ " +
                      std::to_string(frame[n - 1]) + " / " + std::to_string(odd) + " ]";
        return result;
    }
    result.byte5 = frame[5];
    const size_t end = n - 3;   // ETX
    const size_t i = PayloadStart(bytes, end);
    result.payload = bytes.substr(i, end - i);
    return result;
}

ParsedFrame ParseFrame(std::span<const uint8_t> frame) {
    ParsedFrame result;
    const FrameView view = ViewFrame(frame, &result.detail);
    result.error = view.error;
    result.type = view.type;
    result.byte5 = view.byte5;
    result.payload.assign(view.payload);
    return result;
}

void AppendName(Bytes& out, std::string_view name) {
    out += char(kNameOpen);
    out += name;
    out += char(kNameClose);
}

void AppendValue(Bytes& out, std::string_view value) {
    out += char(kValueOpen);
    out += value;
    out += char(kValueClose);
}

void AppendUtf16Value(Bytes& out, std::string_view utf16be) {
    out += char(kUtf16Open);
    out += utf16be;
    out += char(0x00);
    out += char(kUtf16Close);
}

Bytes Cp1250ToUtf16Be(std::string_view text) {
    Bytes out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const char32_t u = platform::Cp1250ToUnicode(static_cast<unsigned char>(c));
        out += char((u >> 8) & 0xFF);
        out += char(u & 0xFF);
    }
    return out;
}

bool HasHighByte(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {   // eight bytes at a time: any top bit set
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return true;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
    return false;
}

void TakeField(Bytes& from, uint8_t open, uint8_t close, Bytes& text, bool rawUnits) {
    size_t i = 0;
    while (i < from.size() && uint8_t(from[i]) != open && uint8_t(from[i]) != kUtf16Open) ++i;
    text.clear();
    if (i >= from.size()) {
        from.clear();
        return;
    }
    if (open == kValueOpen && uint8_t(from[i]) == kUtf16Open) {
        ++i;
        while (from.size() - i >= 2 && !(from[i] == 0 && uint8_t(from[i + 1]) == kUtf16Close)) {
            const uint8_t hi = uint8_t(from[i]), lo = uint8_t(from[i + 1]);
            if (rawUnits) {
                text += char(hi);
                text += char(lo);
            } else {
                const char32_t unit = char32_t(hi) << 8 | lo;
                if (unit <= 0x7F) {
                    text += char(lo);
                } else {
                    const int b = platform::UnicodeToCp1250(unit);
                    text += b < 0 ? '?' : char(b);
                }
            }
            i += 2;
        }
        i += std::min<size_t>(2, from.size() - i);
    } else {
        ++i;
        size_t end = from.find(char(close), i);
        if (end == Bytes::npos) end = from.size();
        if (rawUnits) {
            text.reserve(2 * (end - i));
            for (size_t k = i; k < end; ++k) {
                text += char(0x00);
                text += from[k];
            }
        } else {
            text.append(from, i, end - i);   // text is empty here: appending keeps its buffer
        }
        i = end;
        if (i < from.size()) ++i;
    }
    from.erase(0, i);
}

Bytes TakeField(Bytes& from, uint8_t open, uint8_t close, bool rawUnits) {
    Bytes text;
    TakeField(from, open, close, text, rawUnits);
    return text;
}

Bytes MaskPassword(std::string_view bytes) {
    Bytes out(bytes);
    // Received bytes may carry line noise before the frame: the ENQ starts at the first STX
    // that is followed by the ENQ type, whatever its checks say; a whole head of another
    // type is a frame that carries no password.
    size_t at = 0;
    for (;; ++at) {
        at = out.find(char(kStx), at);
        if (at == Bytes::npos || out.size() - at < 2) return out;
        if (uint8_t(out[at + 1]) == kEnq) break;
        size_t length = 0;
        if (out.size() - at >= kHeadSize &&
            CheckHead(std::span(reinterpret_cast<const uint8_t*>(out.data() + at), kHeadSize), length) == 0)
            return out;
    }
    const std::string_view frame = std::string_view(out).substr(at);
    size_t n = 0;
    const bool whole = frame.size() >= kHeadSize &&
                       CheckHead(std::span(reinterpret_cast<const uint8_t*>(frame.data()), kHeadSize), n) == 0 &&
                       n <= frame.size();
    if (!whole) {
        // A damaged or cut ENQ tells nothing reliable about where its password ends: all
        // that follows its head is masked.
        for (size_t j = at + std::min(kHeadSize, frame.size()); j < out.size(); ++j) out[j] = '*';
        return out;
    }
    const size_t end = at + n - 3;
    const size_t start = at + PayloadStart(frame.substr(0, n), n - 3);
    // Everything between DC4 and ETX is the password field; only its delimiters stay.
    for (size_t j = start; j < end; ++j) {
        const uint8_t b = uint8_t(out[j]);
        const bool opener = j == start && (b == kValueOpen || b == kUtf16Open);
        const bool closer = j + 1 == end && (b == kValueClose || b == kUtf16Close);
        const bool utf16End = j + 2 == end && b == 0x00 && uint8_t(out[start]) == kUtf16Open;
        if (!opener && !closer && !utf16End) out[j] = '*';
    }
    return out;
}

}  // namespace pos
