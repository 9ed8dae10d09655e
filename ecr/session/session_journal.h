#pragma once
// Decoding of a second-family register's journal from the bytes of its download: binary
// receipt blocks (plain variant), keyword lines of receipts (fiscal variant) and the text
// journal's lines. The decoders put a receipt's values into the receipt line store under
// their names; the driver then hands the store's lines to the host. Every position and length
// comes from the register and is checked against the stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ecr/session/byte_stream.h"
#include "ecr/session/device_status.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/quantity.h"  // item quantities, shared with the other families

namespace ecr {

class CEcrConfig;
class CReceiptLines;

inline constexpr uint8_t kReceiptStartMark = 170;

struct DecodeResult {
    int32_t error = 0;
    bool complete = false;   // a whole receipt is in the line store
    bool finished = false;   // the stream could not be decoded further and was emptied
    std::string detail;      // the unknown keyword of a fiscal receipt
};

// What the decoders read of their surroundings: DECIMAL, the current type row (its index and
// the register code page), the store and the device status.
struct JournalContext {
    const CEcrConfig& config;
    CReceiptLines& lines;
    const CDeviceStatus& status;
};

// One receipt block at the start of the stream into the store; the block is removed from the
// stream. Nothing happens on an empty stream. `lastClass` carries the class of the previous
// head within one download.
DecodeResult DecodePlainReceipt(CByteStream& stream, const JournalContext& context, int& lastClass);
// One receipt of keyword lines from the cursor up to its TRAILER line.
DecodeResult DecodeFiscalReceipt(CByteStream& stream, const JournalContext& context);

// The next text journal line of `width` bytes (up to its first zero, from the register code
// page), when a whole line stands at the cursor.
std::optional<std::string> TakeTextLine(CByteStream& stream, uint32_t width, const CEcrConfig& config);
// The next fiscal journal line (up to its line break), when one stands at the cursor.
std::optional<std::string> TakeFiscalLine(CByteStream& stream);

// The sum of ";"-separated amounts (each up to its first ","), written with as many decimals
// as the piece with the most, and "-" when negative.
std::string AmountSum(std::string_view text);

}  // namespace ecr
