#include "links/quintrel/protocol.h"

#include <algorithm>

namespace quintrel {

namespace {

struct OpNameRow {
    uint8_t op;
    const char* name;
};
constexpr OpNameRow kOpNames[] = {
    {kOpOpen, "Open"},
    {kOpClose, "Close"},
    {kOpLogin, "Login"},
    {kOpLogout, "Logout"},
    {kOpOpenTable, "OpenTable"},
    {kOpCloseTable, "CloseTable"},
    {kOpClearTable, "ClearTable"},
    {kOpRequestRange, "RequestRange"},
    {kOpStartTransfer, "StartTransfer"},
    {kOpSetWriteFields, "SetWriteFields"},
    {kOpDeleteRecord, "DeleteRecord"},
    {kOpPutRecord, "PutRecord"},
    {kOpSetReadFields, "SetReadFields"},
    {kOpReadFirst, "ReadFirst"},
    {kOpReadNext, "ReadNext"},
    {kOpOpenJob, "OpenJob"},
    {kOpCloseJob, "CloseJob"},
    {kOpRequest, "Request"},
    {kOpPoll, "Poll"},
    {kOpFetch, "Fetch"},
    {kOpReadObject, "ReadObject"},
    {kOpWriteObject, "WriteObject"},
    {kOpNak, "Nak"},
};

uint16_t Le16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

const char* OpName(uint8_t op) {
    for (const auto& row : kOpNames)
        if (row.op == (op & 0x7F)) return row.name;
    return "?";
}

uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> Encode(const Frame& frame) {
    size_t length = std::min(frame.body.size(), kMaxBody);
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + length + kTrailerSize);
    out.insert(out.end(), {kSync0, kSync1, kVersion, frame.flags, frame.seq, frame.op,
                           static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)});
    out.insert(out.end(), frame.body.begin(), frame.body.begin() + static_cast<long>(length));
    uint16_t crc = Crc16(std::span<const uint8_t>(out).subspan(2));
    out.push_back(crc & 0xFF);
    out.push_back(crc >> 8);
    return out;
}

void Decoder::Feed(std::span<const uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> Decoder::Next() {
    for (;;) {
        // Find a sync pair; what stands before it is noise.
        size_t start = 0;
        while (start < buffer_.size() &&
               !(buffer_[start] == kSync0 && (start + 1 == buffer_.size() || buffer_[start + 1] == kSync1)))
            ++start;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
        if (buffer_.size() < kHeaderSize) return std::nullopt;
        size_t length = Le16(buffer_, 6);
        if (buffer_[2] != kVersion || length > kMaxBody) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        size_t total = kHeaderSize + length + kTrailerSize;
        if (buffer_.size() < total) return std::nullopt;
        uint16_t crc = Crc16(std::span<const uint8_t>(buffer_).subspan(2, kHeaderSize - 2 + length));
        if (crc != Le16(buffer_, total - 2)) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        Frame frame;
        frame.flags = buffer_[3];
        frame.seq = buffer_[4];
        frame.op = buffer_[5];
        frame.body.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + static_cast<long>(kHeaderSize + length));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
        return frame;
    }
}

void Decoder::Reset() { buffer_.clear(); }

bool Reader::u8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = bytes_[pos_++];
    return true;
}

bool Reader::u16(uint16_t& v) {
    if (remaining() < 2) return false;
    v = Le16(bytes_, pos_);
    pos_ += 2;
    return true;
}

bool Reader::u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = Le16(bytes_, pos_) | (static_cast<uint32_t>(Le16(bytes_, pos_ + 2)) << 16);
    pos_ += 4;
    return true;
}

bool Reader::i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool Reader::bytes(size_t n, std::span<const uint8_t>& out) {
    if (remaining() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
}

size_t FixedItemLength(uint16_t type) {
    static constexpr size_t kLengths[] = {8, 8, 2, 1, 2, 4, 0, 0, 8};
    return type <= kHighestItemType ? kLengths[type] : 0;
}

std::optional<Item> ReadItem(std::span<const uint8_t> buffer, size_t pos) {
    if (pos > buffer.size() || buffer.size() - pos < kItemHeadSize) return std::nullopt;
    uint16_t type = Le16(buffer, pos);
    size_t length = Le16(buffer, pos + 2);
    if (type > kHighestItemType || buffer.size() - pos - kItemHeadSize < length) return std::nullopt;
    // Numbers have their one width; so an all-zero head (type 0, length 0), the cleared rest
    // of a buffer, is never taken for an item.
    if (size_t fixed = FixedItemLength(type); fixed != 0 && length != fixed) return std::nullopt;
    return Item{type, buffer.subspan(pos + kItemHeadSize, length)};
}

size_t ItemRunLength(std::span<const uint8_t> buffer) {
    size_t pos = 0;
    while (auto item = ReadItem(buffer, pos)) pos += item->size();
    return pos;
}

int32_t CountItems(std::span<const uint8_t> buffer) {
    size_t pos = 0;
    int32_t count = 0;
    while (auto item = ReadItem(buffer, pos)) {
        pos += item->size();
        ++count;
    }
    return count;
}

void AppendItem(std::vector<uint8_t>& out, uint16_t type, std::span<const uint8_t> value) {
    size_t length = std::min<size_t>(value.size(), 0xFFFF);
    out.insert(out.end(), {static_cast<uint8_t>(type & 0xFF), static_cast<uint8_t>(type >> 8),
                           static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)});
    out.insert(out.end(), value.begin(), value.begin() + static_cast<long>(length));
}

bool ParseConditions(std::span<const uint8_t> buffer, uint8_t count, std::vector<Condition>& out, size_t& length) {
    out.clear();
    if (count > kMaxConditions) return false;
    size_t pos = 0;
    for (uint8_t i = 0; i < count; ++i) {
        if (buffer.size() - pos < 4) return false;
        Condition c;
        c.field = Le16(buffer, pos);
        c.op = Le16(buffer, pos + 2);
        auto item = ReadItem(buffer, pos + 4);
        if (!item) return false;
        c.value = *item;
        pos += 4 + item->size();
        out.push_back(c);
    }
    length = pos;
    return true;
}

}  // namespace quintrel
