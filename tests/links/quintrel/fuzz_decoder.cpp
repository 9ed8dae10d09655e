// Any bytes from the line go through the frame decoder, the item walker and the register's
// request parser without harm.
#include <cstddef>
#include <cstdint>

#include "links/quintrel/device_endpoint.h"
#include "links/quintrel/protocol.h"

namespace {

// A register that accepts everything and answers with as much as it may.
class Accepting : public quintrel::SessionHandler {
    using R = quintrel::CallResult;
public:
    // The handlers return a default CallResult, the good one, so a request that parses goes on to
    // the building of a full answer.
    R Login(uint32_t, std::span<const uint8_t>, std::span<const uint8_t>) override { return {}; }
    R Logout(uint32_t) override { return {}; }
    R OpenTable(uint32_t, uint16_t, std::array<uint8_t, 20>&, std::array<uint8_t, 10>&) override { return {}; }
    R CloseTable(uint32_t) override { return {}; }
    R ClearTable(uint32_t) override { return {}; }
    R RequestRange(uint32_t, const std::vector<quintrel::Condition>&) override { return {}; }
    R StartTransfer(uint32_t, int32_t&, std::array<uint32_t, 4>&) override { return {}; }
    R SetWriteFields(uint32_t, const std::vector<quintrel::FieldSpec>&) override { return {}; }
    R SetReadFields(uint32_t, const std::vector<uint16_t>&) override { return {}; }
    R DeleteRecord(uint32_t, const quintrel::Item&) override { return {}; }
    R PutRecord(uint32_t, std::span<const uint8_t>) override { return {}; }
    // 2000 bytes are more than a message holds, as are the 1600 of Fetch and the 1700 of
    // ReadObject, so the endpoint also meets handler output that is too long.
    R ReadRecords(uint32_t, bool, int32_t& count, std::array<uint32_t, 4>&, std::vector<uint8_t>& m) override {
        count = 4;
        m.assign(2000, 0xAB);
        return {};
    }
    R OpenJob(uint32_t, uint16_t) override { return {}; }
    R CloseJob(uint32_t) override { return {}; }
    R Request(uint32_t, uint16_t, std::span<const uint8_t>) override { return {}; }
    R Poll(uint32_t, uint32_t& progress) override { progress = 3; return {}; }
    R Fetch(uint32_t, int32_t& count, std::vector<uint8_t>& a) override { count = 1; a.assign(1600, 1); return {}; }
    R ReadObject(uint32_t, uint16_t, std::vector<uint8_t>& item) override { item.assign(1700, 2); return {}; }
    R WriteObject(uint32_t, uint16_t, const quintrel::Item&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Sharing one handler between runs is possible because it keeps no state; the endpoint and the
    // decoder do, so they are built anew for each input and a finding can be repeated from its
    // bytes alone.
    static Accepting handler;
    // Requests go straight to Answer and no line is served, so -1 stands in for the descriptor.
    quintrel::SessionEndpoint endpoint(-1, handler);
    quintrel::Decoder decoder;
    // Two feeds let a frame straddle the border between them. Sizes 0 and 1 give an empty first
    // half, size 5 gives 2 and 3 bytes.
    size_t half = size / 2;
    decoder.Feed({data, half});
    while (auto frame = decoder.Next()) (void)endpoint.Answer(*frame);
    decoder.Feed({data + half, size - half});
    // Frames that span both halves come out here. They are also encoded again, which takes the
    // encoder through flags, numbers and bodies chosen by the input.
    while (auto frame = decoder.Next()) {
        (void)endpoint.Answer(*frame);
        (void)quintrel::Encode(*frame);
    }
    // The same bytes read as a message of items and as range conditions.
    std::span<const uint8_t> bytes(data, size);
    (void)quintrel::ItemRunLength(bytes);
    (void)quintrel::CountItems(bytes);
    std::vector<quintrel::Condition> conditions;
    size_t length = 0;
    // The first byte serves as the number of conditions, 0 to 255, mostly far more than the rest
    // can hold. An empty input has neither that byte nor a valid subspan(1), hence the check.
    if (size > 0) (void)quintrel::ParseConditions(bytes.subspan(1), data[0], conditions, length);
    return 0;
}
