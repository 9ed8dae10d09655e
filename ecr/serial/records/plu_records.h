#pragma once
// PLU records of the serial registers. Five record layouts exist (A, B, B fiscal, F, D); which
// one a model uses, and how many barcode digits it keeps, follows from its model group and
// from fiscal other-language mode. Each layout is a list of fields as data: the encoder and
// the decoder walk the same list, so a field's place is written down once.
//
// Write record: PLU number (u16) at bytes 0-1, barcode, name, then the bit fields, price and
// (where written) stock, their places counted from P = 2 + barcode bytes + name width.
// Read record: the write record without the PLU number up to the price, then the sales amount
// (8-byte double in the smallest unit), the sold number (i32, 3 decimals) and, where the
// layout keeps it on reading, the stock.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ecr/frame/value_capacity.h"

namespace ecr {

class CEcrConfig;
class Pole;
struct EcrTypeRow;
struct RecordContext;

enum class PluLayoutId : uint8_t { A, B, BFiscal, F, D };

enum class PluFieldKind : uint8_t {
    Barcode,      // packed BCD over the barcode bytes
    Name,         // text of the name width, register code page
    Flag,         // one bit: 1 for a positive integer
    Bits,         // numeric bit field with an addend (read back with the addend undone)
    BitsWideRead, // written as Bits, read as the whole byte + 1 (the department of B, B fiscal, F)
    TaxNibble,    // tax index; 0 is the no-tax index 7 (read 7 as 0)
    TaxFiscal,    // tax index; 0 and 4 swap places (read 4 as 0)
    LpluNibble,   // linked PLU 1001..1015 as 1..15
    LpluWord,     // linked PLU, low 16 bits as they are
    LpluHigh10,   // linked PLU 8001..8999 as 1..999 in bits 6-15 of a 16-bit word
};

enum class PluAnchor : uint8_t {
    Start,   // byte 0 of the write record
    Name,    // the first name byte: 2 + barcode bytes
    Head,    // P: the first byte after the name
};

struct PluFieldRow {
    const char* head;
    PluFieldKind kind;
    PluAnchor anchor;
    int8_t offset;
    int8_t lowBit;
    int8_t highBit;
    int8_t addend;   // written value = integer + addend
};

struct PluLayout {
    PluLayoutId id;
    const char* name;
    std::span<const PluFieldRow> fields;   // in the order they are written and read
    int8_t priceAt;          // price (i32) at P + priceAt; the stock follows it
    int8_t fixedNameWidth;   // 0: the type row's name length
    bool stockOnRead;        // the read record carries the stock when the model keeps stock
    bool stockAlwaysOnRead;  // ... whatever the model group
    bool lpluNeedsBigMemory; // linked PLUs only on models of 1000 PLUs and more
};

// The layout of a model and its measures.
struct PluShape {
    const PluLayout* layout = nullptr;
    int barcodeDigits = 0;   // N: 13, 18, or 1 for the models without barcode
    int barcodeBytes = 0;    // B = (N + 1) / 2
    int nameWidth = 0;       // L
    int head = 0;            // P = 2 + B + L
    bool stockSupported = false;  // model groups other than 1 and 13

    bool HasBarcode() const { return barcodeDigits > 1; }
    int PriceAt() const { return head + layout->priceAt; }
    // Length of the write record, with the stock or without it.
    int WriteLength(bool withStock) const { return PriceAt() + 4 + (withStock ? 4 : 0); }
    // The write record's length as the model takes it: with stock where the model keeps stock.
    int FullWriteLength() const { return WriteLength(stockSupported); }
    bool StockOnRead() const { return layout->stockAlwaysOnRead || (layout->stockOnRead && stockSupported); }
    // Bytes of the read record that carry fields (the model's read size may be larger).
    int ReadLength() const { return PriceAt() + 4 - 2 + 8 + 4 + (StockOnRead() ? 4 : 0); }
};

// Layout choice by model group for both modes; the barcode width of a group may differ
// between the modes.
struct PluLayoutChoice {
    int32_t firstGroup, lastGroup;
    PluLayoutId plain;
    uint8_t plainDigits;
    PluLayoutId fiscal;
    uint8_t fiscalDigits;
};
std::span<const PluLayoutChoice> PluLayoutChoices();
const PluLayout& PluLayoutOf(PluLayoutId id);

// The shape of the model's PLU record; none for a model group without PLU records.
std::optional<PluShape> ChoosePluShape(const EcrTypeRow& row, bool fiscalOtherLanguage);

// Encodes the host's record (every field but the PLU number) into pole from byte 0 and
// returns the record length. The PLU number is the caller's: it checks it first.
int EncodePluRecord(const RecordContext& ctx, const PluShape& shape, Pole& pole, uint16_t pluNumber, bool withStock);

// Decodes a read record at pole byte 0 into the host's record. `linkOnly`: only LPLU1 (a
// linked-PLU read outside an update). `lookupRecord`: the record is a linked-PLU record
// (the write record without its number), whose bytes after the price are not counters.
void DecodePluRecord(const RecordContext& ctx, const PluShape& shape, const Pole& pole, bool linkOnly,
                     bool lookupRecord);

// The numbers the write record holds as price and stock (32-bit signed, with their decimals);
// nullopt for every other head (the bit fields take their default when a value does not fit).
std::optional<ValueCapacity> PluNumberCapacity(std::string_view head, const CEcrConfig& config);

// The name of a write record (for the description of a refused record).
std::string PluWriteName(const RecordContext& ctx, const PluShape& shape, const uint8_t* record, int length);

}  // namespace ecr
