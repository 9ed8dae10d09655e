// Record decoders of the serial driver on arbitrary bytes. The first byte chooses the model
// group (1 to 15), the second the mode and the decoder; the rest fills the record buffer.
// Every decoder must stay inside the buffer and leave the record's heads and values in step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/entry_records.h"
#include "ecr/serial/records/key_records.h"
#include "ecr/serial/records/plu_records.h"
#include "ecr/serial/records/record_context.h"
#include "ecr/serial/records/report_records.h"
#include "ecr/serial/records/settings_fields.h"

using namespace ecr;

namespace {

// Ends the process on a broken rule, which the fuzzer records as a crash. Unlike assert, it still
// acts in a build with NDEBUG.
void Require(bool ok) {
    if (!ok) std::abort();
}

// As many as four bits can hold. Numbers 0 to 14 have a case of their own and 15 goes to default,
// so no number is left without a decoder.
constexpr int kDecoders = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both control bytes must be there; with fewer, size - 2 below would wrap round to a huge
    // length.
    if (size < 2) return 0;
    // The first byte also sets the decimal count and a width in the row. 200 gives group 1 + 200 %
    // 15 = 6, 200 >> 6 = 3 decimals and 14 + 2 * (200 % 6) = 18.
    const int32_t group = 1 + data[0] % 15;
    const uint8_t switches = data[1];
    // Bits 3 to 6 pick the decoder. 0x2A gives decoder 5, the units, with the Czech bit set.
    const int decoder = (switches >> 3) % kDecoders;

    // Built anew for each input, so a crash can be repeated from that input alone.
    CEcrConnection connection;
    CEcrConfig config(connection);
    config.SetFiscal(switches & 0x01);
    config.SetLanguage(switches & 0x02 ? kLanguageCzech : 1051);
    config.SetDecimalCount(static_cast<int8_t>(data[0] >> 6));
    CEcrRecord record(config);
    record.SetAutoAdd(true);
    const uint32_t model = switches & 0x04 ? 64 : 20;
    const EcrTypeRow row = {1, group, model, 1000, 1000, static_cast<uint8_t>(14 + 2 * (data[0] % 6)), 48, 58, 168, 180, "fuzz"};
    RecordContext ctx{record, config, row};
    ctx.pluCapacity = 1000;
    ctx.updating = switches & 0x80;

    Pole pole;
    // Bytes past the buffer size are dropped, and an input of two bytes copies none.
    const size_t n = std::min(size - 2, static_cast<size_t>(Pole::kSize));
    std::memcpy(pole.Data(), data + 2, n);

    switch (decoder) {
        case 0:
        case 1:
        case 2: {
            const auto shape = ChoosePluShape(row, ctx.FiscalOtherLanguage());
            // Without a shape there is nothing to dereference, so such an input decodes nothing.
            // Decoders 0, 1 and 2 share this call and differ only in the two flags.
            if (shape) DecodePluRecord(ctx, *shape, pole, decoder == 1, decoder == 2);
            break;
        }
        case 3:
            // Offsets count entries from 0, while the number handed over counts from 1.
            for (int e = 0; e < DptCount(group); ++e) DecodeDptEntry(ctx, pole, e * DptReadSize(row), e + 1);
            break;
        case 4:
            for (int t = 0; t < TaxSlotCount(ctx); ++t) DecodeTaxEntry(ctx, pole, t * kTaxReadSlot, t + 1, ctx.updating);
            break;
        case 5:
            for (int u = 0; u < kUnitCount; ++u) DecodeUnitEntry(ctx, pole, u * kUnitNameSize, u + 1);
            break;
        case 6: {
            const int s = CashierReadSize(ctx);
            for (int c = 0; c < 6; ++c) DecodeCashier(ctx, pole, c * s);
            break;
        }
        case 7: DecodeCurrency(ctx, pole); break;
        case 8: DecodeFuncText(ctx, pole); break;
        case 9:
            // 72 keys are decoded whatever the group, so the offsets reach 71 * kProgKeySize.
            for (int k = 0; k < 72; ++k) DecodeProgKey(ctx, pole, k * kProgKeySize, k + 1);
            break;
        case 10: DecodeReportCounters(ctx, pole); break;
        case 11:
            DecodeGrandTotals(ctx, pole);
            DecodeFiscalInfo(ctx, pole);
            break;
        case 12: DecodeVatTotals(ctx, pole, TaxSlotCount(ctx), switches & 0x40); break;
        case 13: ReadServiceFields(ctx, pole.Data(), kServiceBlockSize); break;
        case 14:
            // Each table is read from the start of the buffer, so several tables share the same
            // bytes and one record.
            for (const ReceiptSetTable& t : ReceiptSetTables(ctx)) ReadTableFields(ctx, pole.Data(), kReceiptSetSize, t.fields);
            ReadTableFields(ctx, pole.Data(), kServiceBlockSize, RoundFields(ctx));
            ReadTableFields(ctx, pole.Data(), kServiceBlockSize, RoundAliases(ctx));
            break;
        default: {
            const auto devices = DeviceFieldTable(ctx);
            ReadDeviceFields(ctx, pole.Data(), kServiceBlockSize, devices, 0, static_cast<int>(devices.size()) - 1,
                             switches & 0x40);
            break;
        }
    }
    // Every case breaks out to here. Values may be fewer than heads, but a value beyond the last
    // head would have no name.
    Require(record.Values().size() <= record.Heads().size());
    for (const auto& value : record.Values()) Require(value.size() <= Pole::kSize);
    return 0;
}
