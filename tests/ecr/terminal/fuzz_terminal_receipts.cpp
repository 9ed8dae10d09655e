// Texts from a terminal and rates from a host: every line of the input is decoded as a
// receipt record, tested as a journal head line, converted as a number both ways and scaled
// as a rate, in both fiscal modes, without reading outside it or growing without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ecr/terminal/terminal_receipts.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "ecr/terminal/terminal_values.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ecr;
    static CEcrConnection connection;
    static CEcrConfig config{connection};
    CEcrRecord record{config};
    CReceiptLines lines{config};
    record.AddHeads(DefaultHeadList(203, kTerminalCatalogueHeads));
    lines.LoadFieldDefs(record);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (bool fiscal : {false, true}) {
        size_t start = 0;
        while (start <= input.size()) {
            const size_t end = std::min(input.find('\n', start), input.size());
            const std::string_view line = input.substr(start, end - start);
            (void)AddReceiptRecord(lines, line, ReceiptContext{fiscal, 23});
            (void)IsJournalHeadLine(line, fiscal);
            (void)FromTerminalNumber(ToTerminalNumber(std::string(line), ','), ',');
            const ScaledRate rate = ScaleRate(line, static_cast<int32_t>(line.size()) - 8, ',');
            if (rate.value.size() > 400) __builtin_trap();
            start = end + 1;
        }
        while (!lines.IsEmpty()) (void)lines.TakeLine();
    }
    return 0;
}
