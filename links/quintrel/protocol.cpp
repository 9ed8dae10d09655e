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
    {kOpWorking, "Working"},
    {kOpNak, "Nak"},
};

using framing::Le16;

}  // namespace

const char* OpName(uint8_t op) {
    for (const auto& row : kOpNames)
        if (row.op == (op & 0x7F)) return row.name;
    return "?";
}

std::vector<uint8_t> Encode(const Frame& frame) {
    return framing::Encode(kFormat, frame.flags, frame.seq, frame.op, frame.body);
}

std::optional<Frame> Decoder::Next() {
    auto raw = raw_.Next();
    if (!raw) return std::nullopt;
    return Frame{raw->flags, raw->seq, raw->kind, std::move(raw->body)};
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
