/*
 * Builds and reads PLU records from tables that give each field its kind, anchor, offset and bits.
 * ChoosePluShape picks a layout and its widths from the model group and mode, and the encoder and
 * decoder then walk the same field list with that shape. Table positions are those of the write
 * record; the decoder moves them 2 bytes back because a read record lacks the PLU number. Price,
 * stock and sales counters are outside the tables and follow from the shape's price position.
 */
#include "ecr/serial/records/plu_records.h"

#include <iterator>
#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/record_context.h"

namespace ecr {

namespace {

using K = PluFieldKind;
using A = PluAnchor;

// The tax index of "no tax" in the plain and in the fiscal layouts.
constexpr int kNoTaxPlain = 7;
constexpr int kNoTaxFiscal = 4;
// Linked PLU numbers the small fields can hold.
constexpr int32_t kLpluNibbleBase = 1000;
constexpr int32_t kLpluHigh10Base = 8000;
// The highest link stores 999, which fits the 10 bits of the field (at most 1023).
constexpr int32_t kLpluHigh10Last = 8999;
// Compared with the PLU capacity in force, and only for a layout that sets lpluNeedsBigMemory.
constexpr uint32_t kBigMemory = 1000;
// Stock travels with 3 decimals; the sold number too.
constexpr int kStockPlaces = 3;
constexpr int kAmountSize = 8;

// Unit, department and halo have 3 bits and an addend of -1, so the host's 1 to 8 are stored as 0
// to 7. The tax index and the linked PLU share the byte at P + 2, one nibble each.
constexpr PluFieldRow kLayoutA[] = {
    {"Barcode", K::Barcode, A::Start, 2, 0, 0, 0},
    {"Name", K::Name, A::Name, 0, 0, 0, 0},
    {"Desc", K::Flag, A::Head, 0, 0, 0, 0},
    {"Sole", K::Flag, A::Head, 0, 1, 1, 0},
    {"Print_Stock", K::Flag, A::Head, 0, 2, 2, 0},
    {"Neg", K::Flag, A::Head, 0, 3, 3, 0},
    {"Frac", K::Flag, A::Head, 0, 4, 4, 0},
    {"Unit_id", K::Bits, A::Head, 0, 5, 7, -1},
    {"DPT_id", K::Bits, A::Head, 1, 0, 2, -1},
    {"Sale", K::Bits, A::Head, 1, 3, 4, 0},
    {"Halo", K::Bits, A::Head, 1, 5, 7, -1},
    {"TAX_id", K::TaxNibble, A::Head, 2, 0, 3, 0},
    {"LPLU1", K::LpluNibble, A::Head, 2, 4, 7, 0},
};

// The department has 5 bits here, 1 to 32 stored as 0 to 31, and the byte at P + 1 to itself. The
// decoder reads that whole byte, so no other field may be put into its upper bits. Sale and Halo
// move to P + 3 for this reason.
constexpr PluFieldRow kLayoutB[] = {
    {"Barcode", K::Barcode, A::Start, 2, 0, 0, 0},
    {"Name", K::Name, A::Name, 0, 0, 0, 0},
    {"Desc", K::Flag, A::Head, 0, 0, 0, 0},
    {"Sole", K::Flag, A::Head, 0, 1, 1, 0},
    {"Print_Stock", K::Flag, A::Head, 0, 2, 2, 0},
    {"Neg", K::Flag, A::Head, 0, 3, 3, 0},
    {"Frac", K::Flag, A::Head, 0, 4, 4, 0},
    {"Unit_id", K::Bits, A::Head, 0, 5, 7, -1},
    {"DPT_id", K::BitsWideRead, A::Head, 1, 0, 4, -1},
    {"TAX_id", K::TaxNibble, A::Head, 2, 0, 3, 0},
    {"LPLU1", K::LpluNibble, A::Head, 2, 4, 7, 0},
    {"Sale", K::Bits, A::Head, 3, 0, 1, 0},
    {"Halo", K::Bits, A::Head, 3, 2, 4, -1},
};

// TAX_id runs over a byte boundary: bits 7 to 10 counted from P + 1 are the top bit of that byte
// and the low three bits of P + 2. Sale therefore begins at bit 3 of P + 2. The linked PLU fills P
// + 3 and P + 4, just before the price at P + 5.
constexpr PluFieldRow kLayoutBFiscal[] = {
    {"Barcode", K::Barcode, A::Start, 2, 0, 0, 0},
    {"Name", K::Name, A::Name, 0, 0, 0, 0},
    {"DPT_id", K::BitsWideRead, A::Head, 0, 0, 4, -1},
    {"Desc", K::Flag, A::Head, 1, 0, 0, 0},
    {"Sole", K::Flag, A::Head, 1, 1, 1, 0},
    {"Print_Stock", K::Flag, A::Head, 1, 2, 2, 0},
    {"Neg", K::Flag, A::Head, 1, 3, 3, 0},
    {"Unit_id", K::Bits, A::Head, 1, 4, 6, -1},
    {"TAX_id", K::TaxFiscal, A::Head, 1, 7, 10, 0},
    {"Sale", K::Bits, A::Head, 2, 3, 4, 0},
    {"Pack", K::Flag, A::Head, 2, 5, 5, 0},
    {"LPLU1", K::LpluWord, A::Head, 3, 0, 15, 0},
};

// Places its fields as the fiscal B layout does, but has no linked PLU word, so the price moves up
// to P + 3. There is no Barcode row, yet the shape still counts one barcode byte before the name.
constexpr PluFieldRow kLayoutF[] = {
    {"Name", K::Name, A::Name, 0, 0, 0, 0},
    {"DPT_id", K::BitsWideRead, A::Head, 0, 0, 4, -1},
    {"Desc", K::Flag, A::Head, 1, 0, 0, 0},
    {"Sole", K::Flag, A::Head, 1, 1, 1, 0},
    {"Unit_id", K::Bits, A::Head, 1, 4, 6, -1},
    {"TAX_id", K::TaxFiscal, A::Head, 1, 7, 10, 0},
    {"Sale", K::Bits, A::Head, 2, 3, 4, 0},
    {"Pack", K::Flag, A::Head, 2, 5, 5, 0},
};

// The linked PLU takes the upper 10 bits of the two bytes at P + 3; no row here describes the 6
// bits below it.
constexpr PluFieldRow kLayoutD[] = {
    {"Barcode", K::Barcode, A::Start, 2, 0, 0, 0},
    {"Name", K::Name, A::Name, 0, 0, 0, 0},
    {"Desc", K::Flag, A::Head, 0, 0, 0, 0},
    {"Sole", K::Flag, A::Head, 0, 1, 1, 0},
    {"Print_Stock", K::Flag, A::Head, 0, 2, 2, 0},
    {"Neg", K::Flag, A::Head, 0, 3, 3, 0},
    {"Frac", K::Flag, A::Head, 0, 4, 4, 0},
    {"Unit_id", K::Bits, A::Head, 0, 5, 7, -1},
    {"DPT_id", K::Bits, A::Head, 1, 0, 2, -1},
    {"Sale", K::Bits, A::Head, 1, 3, 4, 0},
    {"Halo", K::Bits, A::Head, 1, 5, 7, -1},
    {"TAX_id", K::TaxNibble, A::Head, 2, 0, 3, 0},
    {"LPLU1", K::LpluHigh10, A::Head, 3, 6, 15, 0},
};

constexpr PluLayout kLayouts[] = {
    // id, name, fields, price at P +, fixed name width, stock on read (kept / always), LPLU needs 1000 PLUs
    {PluLayoutId::A, "A", kLayoutA, 3, 0, true, false, false},
    {PluLayoutId::B, "B", kLayoutB, 5, 0, true, false, true},
    {PluLayoutId::BFiscal, "B fiscal", kLayoutBFiscal, 5, 0, true, false, false},
    {PluLayoutId::F, "F", kLayoutF, 3, 0, false, false, false},
    {PluLayoutId::D, "D", kLayoutD, 5, 20, true, true, false},
};

// The first row whose range holds the group is taken. Group 2 is in no range, so it has no PLU
// record. The digits can change with the mode alone: group 5 keeps 13 digits outside fiscal
// other-language mode and 18 in it.
constexpr PluLayoutChoice kChoices[] = {
    // groups, outside fiscal other-language mode (layout, barcode digits), in it
    {1, 1, PluLayoutId::A, 13, PluLayoutId::F, 1},
    {3, 3, PluLayoutId::D, 13, PluLayoutId::D, 13},
    {4, 4, PluLayoutId::A, 13, PluLayoutId::BFiscal, 13},
    {5, 5, PluLayoutId::A, 13, PluLayoutId::BFiscal, 18},
    {6, 6, PluLayoutId::A, 18, PluLayoutId::BFiscal, 18},
    {7, 7, PluLayoutId::B, 13, PluLayoutId::BFiscal, 13},
    {8, 8, PluLayoutId::B, 18, PluLayoutId::BFiscal, 18},
    {9, 15, PluLayoutId::B, 18, PluLayoutId::BFiscal, 18},
};

// Gives positions in the write record, PLU number included. A new anchor needs a case here, or its
// fields would land at byte 0.
int AnchorAt(const PluShape& shape, PluAnchor anchor) {
    switch (anchor) {
        case PluAnchor::Start: return 0;
        case PluAnchor::Name: return 2 + shape.barcodeBytes;
        case PluAnchor::Head: return shape.head;
    }
    return 0;
}

// A stored tax index as the host sees it.
std::string TaxText(int stored, int noTax) { return std::to_string(stored == noTax ? 0 : stored); }

}  // namespace

std::span<const PluLayoutChoice> PluLayoutChoices() { return kChoices; }

// The reference is to a constant table, so a shape may keep a pointer to the layout. An id without
// a row gives layout A.
const PluLayout& PluLayoutOf(PluLayoutId id) {
    for (const PluLayout& layout : kLayouts)
        if (layout.id == id) return layout;
    return kLayouts[0];
}

// The steps build on each other: digits, then bytes, then name width, then P. With 13 digits and a
// 20-byte name the barcode takes 7 bytes and P is 2 + 7 + 20 = 29; with 18 digits it takes 9 bytes
// and P is 31.
std::optional<PluShape> ChoosePluShape(const EcrTypeRow& row, bool fiscalOtherLanguage) {
    for (const PluLayoutChoice& choice : kChoices) {
        if (row.group < choice.firstGroup || row.group > choice.lastGroup) continue;
        PluShape shape;
        shape.layout = &PluLayoutOf(fiscalOtherLanguage ? choice.fiscal : choice.plain);
        shape.barcodeDigits = fiscalOtherLanguage ? choice.fiscalDigits : choice.plainDigits;
        const uint16_t model = static_cast<uint16_t>(row.model & 0xFFFF);
        // Must come before the byte count is derived. One digit still gives (1 + 1) / 2 = 1 byte,
        // so the place stays reserved while HasBarcode becomes false.
        if (model == 64 || model == 80) shape.barcodeDigits = 1;
        shape.barcodeBytes = (shape.barcodeDigits + 1) / 2;
        shape.nameWidth = shape.layout->fixedNameWidth > 0 ? shape.layout->fixedNameWidth : row.nameLength;
        shape.head = 2 + shape.barcodeBytes + shape.nameWidth;
        shape.stockSupported = row.group != 1 && row.group != 13;
        return shape;
    }
    return std::nullopt;
}

std::optional<ValueCapacity> PluNumberCapacity(std::string_view head, const CEcrConfig& config) {
    // The places EncodePluRecord writes them with.
    if (EqualsNoCase(head, "Price")) return ValueCapacity::Bytes(4, true, config.DecimalPlaces(kPlacesOfUnitPrice));
    // In 32 signed bits with 3 decimals the largest stock is 2147483.647. A change of places here
    // must go together with the encoder.
    if (EqualsNoCase(head, "Stock")) return ValueCapacity::Bytes(4, true, kStockPlaces);
    return std::nullopt;
}

// Fills the pole in place and does not clear it first. Bytes and bits without a field, such as P +
// 4 of layout B or the reserved barcode byte, are not set here, so their content is up to the
// caller.
int EncodePluRecord(const RecordContext& ctx, const PluShape& shape, Pole& pole, uint16_t pluNumber, bool withStock) {
    pole.PutInt(0, 1, pluNumber);
    for (const PluFieldRow& field : shape.layout->fields) {
        const int at = AnchorAt(shape, field.anchor) + field.offset;
        switch (field.kind) {
            case K::Barcode:
                // The models without barcode keep the byte reserved.
                if (shape.HasBarcode()) pole.PutBcd(at, at + shape.barcodeBytes - 1, ctx.Value(field.head));
                break;
            case K::Name:
                pole.PutTextRange(at, at + shape.nameWidth - 1, ctx.DeviceValue(field.head));
                break;
            case K::Flag:
                pole.SetBitFromText(at, field.lowBit, ctx.Value(field.head));
                break;
            case K::Bits:
            case K::BitsWideRead:
                // The addend is applied before storing: unit 3 with addend -1 goes into the bits
                // as 2.
                pole.SetBitsFromText(at, field.lowBit, field.highBit, ctx.Value(field.head), field.addend, 0);
                break;
            case K::TaxNibble:
            case K::TaxFiscal: {
                int32_t tax = ctx.IntValue(field.head);
                const int noTax = field.kind == K::TaxNibble ? kNoTaxPlain : kNoTaxFiscal;
                // The host's 0 means no tax, but the register has its own index for that: 7 in the
                // plain layouts, 4 in the fiscal ones. As 4 is then taken, a fiscal 4 is written
                // as 0. The else matters: without it, a 0 just turned into 4 would be turned back
                // into 0.
                if (tax == 0) tax = noTax;
                else if (field.kind == K::TaxFiscal && tax == kNoTaxFiscal) tax = 0;
                pole.SetBitsFromText(at, field.lowBit, field.highBit, std::to_string(tax), 0, 0);
                break;
            }
            case K::LpluNibble: {
                const int32_t link = ctx.IntValue(field.head);
                // Only the distance from 1000 fits the nibble: 1007 is stored as 7. Numbers
                // outside 1001 to 1015 are stored as 0, which means no link.
                uint8_t value = link > kLpluNibbleBase && link <= kLpluNibbleBase + 15
                                    ? static_cast<uint8_t>(link - kLpluNibbleBase)
                                    : 0;
                // Layout B drops the link when the capacity is below 1000, even if the number
                // itself would fit.
                if (shape.layout->lpluNeedsBigMemory && ctx.pluCapacity < kBigMemory) value = 0;
                pole.SetBits(at, field.lowBit, field.highBit, value, 0);
                break;
            }
            case K::LpluWord:
                pole.PutInt(at, at + 1, static_cast<uint16_t>(ctx.IntValue(field.head)));
                break;
            case K::LpluHigh10: {
                const int32_t link = ctx.IntValue(field.head);
                // 8123 is stored as 123. 8000 and numbers outside the range become 0, no link, so
                // nothing can overflow the 10 bits.
                const uint64_t value = link > kLpluHigh10Base && link <= kLpluHigh10Last ? link - kLpluHigh10Base : 0;
                // The field lies across two bytes, so it is set as a bit range over both: start 6,
                // length 15 - 6 + 1 = 10.
                SetBitField(pole.Data() + at, 2, static_cast<uint32_t>(field.lowBit),
                            static_cast<uint32_t>(field.highBit - field.lowBit + 1), value);
                break;
            }
        }
    }
    // The price place depends on the layout and the name width, so it comes from the shape. The
    // stock follows the 4 price bytes directly.
    const int price = shape.PriceAt();
    pole.PutInt(price, price + 3, ParseFixed(ctx.Value("Price"), kPlacesOfUnitPrice, ctx.config));
    if (withStock) pole.PutInt(price + 4, price + 7, ParseFixed(ctx.Value("Stock"), kStockPlaces, ctx.config.Decimal()));
    // The length must match what was written. In layout A with P = 29 the price begins at 32,
    // which gives 36 bytes without stock and 40 with it.
    return shape.WriteLength(withStock);
}

// Takes the record apart with the same shape that would write it; the shape must be that of the
// model that sent the record, since each position depends on it.
void DecodePluRecord(const RecordContext& ctx, const PluShape& shape, const Pole& pole, bool linkOnly,
                     bool lookupRecord) {
    // Every place of the read record lies 2 bytes before its place in the write record.
    constexpr int kShift = -2;
    for (const PluFieldRow& field : shape.layout->fields) {
        const bool link = field.kind == K::LpluNibble || field.kind == K::LpluWord || field.kind == K::LpluHigh10;
        // Other heads are skipped rather than cleared, so the values already in the host's record
        // survive a link-only read.
        if (linkOnly && !link) continue;
        // With 13 barcode digits the name is at byte 9 of the write record and at byte 7 here.
        const int at = AnchorAt(shape, field.anchor) + field.offset + kShift;
        switch (field.kind) {
            case K::Barcode:
                if (shape.HasBarcode()) ctx.Set(field.head, pole.GetHex(at, at + shape.barcodeBytes - 1, true));
                break;
            case K::Name:
                ctx.SetFromDevice(field.head, pole.GetText(at, at + shape.nameWidth - 1));
                break;
            case K::Flag:
                ctx.Set(field.head, pole.GetBits(at, field.lowBit, field.lowBit) ? "1" : "0");
                break;
            case K::Bits:
                // The addend is negated to undo the encoder's: a stored 2 with addend -1 reads as
                // 3.
                ctx.Set(field.head, pole.GetBitsText(at, field.lowBit, field.highBit, static_cast<int8_t>(-field.addend)));
                break;
            case K::BitsWideRead:
                // Takes all 8 bits and not just the field's own, then undoes the addend: a byte of
                // 4 reads as department 5.
                ctx.Set(field.head, std::to_string(pole.GetBits(at, 0, 7) - field.addend));
                break;
            case K::TaxNibble:
                // A stored 7 reads as 0. A host that wrote 7 itself gets 0 back, because both
                // values are stored alike.
                ctx.Set(field.head, TaxText(pole.GetBits(at, field.lowBit, field.highBit), kNoTaxPlain));
                break;
            case K::TaxFiscal:
                ctx.Set(field.head, TaxText(pole.GetBits(at, field.lowBit, field.highBit), kNoTaxFiscal));
                break;
            case K::LpluNibble: {
                const int value = pole.GetBits(at, field.lowBit, field.highBit);
                // 0 must stay 0; adding the base would turn "no link" into PLU 1000.
                ctx.Set(field.head, std::to_string(value == 0 ? 0 : kLpluNibbleBase + value));
                break;
            }
            case K::LpluWord:
                ctx.Set(field.head, std::to_string(static_cast<int16_t>(pole.GetInt(at, at + 1))));
                break;
            case K::LpluHigh10: {
                const auto value = static_cast<int32_t>(GetBitField(pole.Data() + at, 2,
                                                                    static_cast<uint32_t>(field.lowBit),
                                                                    static_cast<uint32_t>(field.highBit - field.lowBit + 1)));
                ctx.Set(field.head, std::to_string(value == 0 ? 0 : kLpluHigh10Base + value));
                break;
            }
        }
    }
    // Price and counters are left alone too, like the other heads skipped above.
    if (linkOnly) return;
    const int price = shape.PriceAt() + kShift;
    ctx.Set("Price", pole.GetFixedText(price, price + 3, kPlacesOfUnitPrice, ctx.config));
    // A linked-PLU record ends with the price (and the stock); its layout F form ends with the
    // price alone, so its counters are not in the record at all.
    if (lookupRecord && !shape.StockOnRead()) {
        ctx.Set("Amount", "0");
        ctx.Set("Number", "0");
        return;
    }
    // The parts lie end to end after the price: 8 bytes of amount, 4 of number, 4 of stock. With
    // layout A, P = 29 and stock on reading, the price is at 30, the amount at 34, the number at
    // 42 and the stock at 46, which ends the 50 bytes that ReadLength counts.
    ctx.Set("Amount", pole.GetDoubleText(price + 4, price + 4 + kAmountSize - 1, kPlacesOfDecimalCount, ctx.config));
    ctx.Set("Number", pole.GetFixedText(price + 12, price + 15, kStockPlaces, ctx.config));
    if (shape.StockOnRead()) ctx.Set("Stock", pole.GetFixedText(price + 16, price + 19, kStockPlaces, ctx.config));
}

// Works on the bytes of a write record, so the name starts after the PLU number and barcode
// without the decoder's shift. It ends at the name width, the end of the record or the first zero
// byte, whichever comes first. The length is tested before the byte is read, so a short record
// gives a shorter or empty name.
std::string PluWriteName(const RecordContext& ctx, const PluShape& shape, const uint8_t* record, int length) {
    const int from = 2 + shape.barcodeBytes;
    std::string name;
    for (int i = from; i < from + shape.nameWidth && i < length && record[i] != 0; ++i)
        name.push_back(static_cast<char>(record[i]));
    return FromDeviceCharset(name, ctx.config);
}

}  // namespace ecr
