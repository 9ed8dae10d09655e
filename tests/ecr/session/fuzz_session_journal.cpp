// Any journal bytes from a register go through the binary receipt decoder, the fiscal keyword
// decoder and the line readers without harm, and every call makes progress or stops.
#include <cstddef>
#include <cstdint>

#include "ecr/session/session_journal.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "session_tables_lookup.h"

// Feeds one input to the plain receipt decoder, the fiscal decoder, both line readers and the
// amount sum. Configuration, heads and field definitions are built once and shared by all inputs,
// with heads added before LoadFieldDefs, which takes them from the record. Lines left by a decode
// are drained after each call, or they would pile up from input to input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ecr::CEcrConnection connection;
    static ecr::CEcrConfig config{connection, &ecr::SessionTablesOf};
    static ecr::CEcrRecord record{config};
    static ecr::CReceiptLines lines{config};
    static bool ready = false;
    if (!ready) {
        config.SetTypeIndex(22);
        record.AddHeads("0_ReceiptType;0_Cashier;1_PLU_id;1_Price;1_Quantity;2_Brutto;3_Value;3_Desc1;4_modification_value;9_Finish");
        lines.LoadFieldDefs(record);
        ready = true;
    }
    ecr::CDeviceStatus status;
    // The lowest bit of the first byte switches all these values together; an empty input sets
    // them to 1.
    for (int i = 16; i < ecr::CDeviceStatus::kValueCount; ++i) status.Set(i, size > 0 ? data[0] & 1 : 1);
    // Gives -1 to 3: a byte of 7 becomes 7 % 5 - 1 = 1.
    status.SetValue55(size > 1 ? data[1] % 5 - 1 : 2);
    ecr::JournalContext context{config, lines, status};

    ecr::CByteStream plain;
    plain.Append({data, size});
    int lastClass = 0;
    for (int i = 0; i < 1000 && plain.Size() > 0; ++i) {
        const uint32_t before = plain.Size();
        ecr::DecodeResult r = ecr::DecodePlainReceipt(plain, context, lastClass);
        while (!lines.IsEmpty()) (void)lines.TakeLine();
        // A call that takes no bytes would repeat for ever, so it ends the loop.
        if (r.finished || plain.Size() == before) break;
    }
    ecr::CByteStream fiscal;
    fiscal.Append({data, size});
    for (int i = 0; i < 1000 && fiscal.Size() > 0; ++i) {
        ecr::DecodeResult r = ecr::DecodeFiscalReceipt(fiscal, context);
        while (!lines.IsEmpty()) (void)lines.TakeLine();
        if (r.finished || r.error != 0) break;
    }
    ecr::CByteStream text;
    text.Append({data, size});
    while (ecr::TakeTextLine(text, 7, config)) {}
    // The first reader used up the stream; rewinding gives the second the same bytes.
    text.SetCursor(0);
    while (ecr::TakeFiscalLine(text)) {}
    (void)ecr::AmountSum({reinterpret_cast<const char*>(data), size});
    return 0;
}
