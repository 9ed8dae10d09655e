#pragma once
// Decoders of what a first-family register sends as its journal and receipts, into the
// receipt line store. They read only the bytes they are given: every length, count and code
// in the data is checked against what is left before it is used.
//
// Two forms exist. Fiscal registers outside Czech send text lines of tab-separated fields, the
// first naming the kind of line (a receipt's head, items, adjustments, payments, totals,
// taxes, its end). The other registers send the receipt memory as a stream of binary records
// (head, items with article codes, totals, taxes, contract, end) and the journal as records of
// the model's journal line width.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ecr/frame/error_codes.h"

namespace ecr {

class CEcrConfig;
class CReceiptLines;

// What one text line did to the store.
enum class ReceiptTextResult {
    Taken,         // the line's fields are in the store
    ReceiptEnd,    // the receipt's last line (its end line is in the store)
    UnknownKind,   // a kind of line the driver does not know: nothing was stored
};

// One journal text line into `store`. `typeIndex` is the type-row index the head line names.
ReceiptTextResult TakeReceiptTextLine(std::string_view line, int typeIndex, const CEcrConfig& config,
                                      CReceiptLines& store);
// The kind of a text line (its first field).
std::string_view TextLineKind(std::string_view line);

// An error of the binary receipt stream: the error number (0: none) and its detail.
struct ReceiptStreamError {
    int32_t code = 0;
    std::string detail;
};

// The next receipt of the stream into `store`: its records up to its end record, or to the
// first error (what was decoded before the error stays in the store). `consumed` tells how
// many bytes it took. One receipt at a time, so each receipt's end line keeps its value in
// the store. `variant` (1 to 3) is how the model carries contract and article codes; with
// `fiscal` the head carries the fiscal number.
ReceiptStreamError DecodeReceiptStream(std::span<const uint8_t> bytes, int variant, bool fiscal, int typeIndex,
                                       const CEcrConfig& config, CReceiptLines& store, size_t& consumed);

// One journal record: its text up to the first zero byte (all of it when it has none), from
// the register code page.
std::string DecodeJournalRecord(std::span<const uint8_t> record, const CEcrConfig& config);

// The receipt stream's code variant of a model group: 2 for groups 6, 8 and 10, 3 for groups 12
// and 15, else 1.
int ReceiptCodeVariant(int32_t group);
// Journal record width of a model group and model code; 0 for a model that keeps no journal
// records this driver knows.
int JournalRecordSize(int32_t group, uint32_t modelCode);

}  // namespace ecr
