// Any bytes a register may send as its journal go through the receipt stream decoder, the text
// line decoder and the journal record decoder without harm, and every call makes progress or
// stops. The first byte chooses the code variant and whether the head carries a fiscal number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/serial/journal_decoder.h"
#include "serial_tables_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ecr::CEcrConnection connection;
    static ecr::CEcrConfig config{connection, &ecr::SerialTablesOf};
    static ecr::CEcrRecord record{config};
    static ecr::CReceiptLines lines{config};
    static bool ready = false;
    if (!ready) {
        record.AddHeads("0_ReceiptType;0_DateStart;0_Cashier;0_Contract_id;0_Purchase_Value;1_SaleType;1_PLU_id;"
                        "1_Quantity;1_Price;1_EAN;1_EAN_ext;1_Name;2_TAX_id;2_Brutto;2_Netto;2_TAX;3_PayType;"
                        "3_Value;4_modification_value;9_Finish");
        lines.LoadFieldDefs(record);
        ready = true;
    }
    if (size == 0) return 0;
    const int variant = data[0] % 4;   // 0 is no variant at all
    const bool fiscal = (data[0] & 0x10) != 0;
    std::span<const uint8_t> stream(data + 1, size - 1);

    for (int i = 0; i < 10000 && !stream.empty(); ++i) {
        lines.Clear();
        size_t consumed = 0;
        const ecr::ReceiptStreamError error =
            ecr::DecodeReceiptStream(stream, variant, fiscal, 1, config, lines, consumed);
        while (!lines.IsEmpty()) (void)lines.TakeLine();
        if (error.code != 0 || consumed == 0 || consumed > stream.size()) break;
        stream = stream.subspan(consumed);
    }

    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    lines.Clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        (void)ecr::TakeReceiptTextLine(text.substr(start, end - start), 1, config, lines);
        start = end + 1;
    }
    while (!lines.IsEmpty()) (void)lines.TakeLine();

    const size_t width = 17 + data[0] % 13;
    for (size_t at = 1; at < size; at += width)
        (void)ecr::DecodeJournalRecord({data + at, std::min(width, size - at)}, config);
    return 0;
}
