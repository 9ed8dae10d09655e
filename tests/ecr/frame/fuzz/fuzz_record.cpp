// Record splitting: the first line is a head list, every further line a value; the second
// byte of the input chooses the switches. Checks the record's invariants after every step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"

using namespace ecr;

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckHeads(const CEcrRecord& record) {
    const auto& heads = record.Heads();
    for (size_t i = 0; i < heads.size(); ++i) {
        const std::string& head = heads[i];
        // Only a remainder that starts with ";" keeps a ";" inside a head.
        if (head.find(';') != std::string::npos) Require(head[0] == ';');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t switches = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CEcrConnection connection;
    CEcrConfig config(connection);
    config.SetIndex(switches & 0x07);
    config.SetAutoCutLongName(switches & 0x08);
    config.SetTableId((switches & 0x10) ? 0 : 1);
    config.SetTypeIndex((switches >> 5) * 4);
    CEcrRecord record(config);
    record.SetAutoAdd(switches & 0x80);

    const size_t eol = text.find('\n');
    record.AddHeads(text.substr(0, eol));
    CheckHeads(record);
    const size_t headCount = record.Heads().size();
    std::string_view rest = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view value = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t before = record.Values().size();
        const bool stored = record.AddValue(value);
        Require(record.Values().size() <= std::max(before + 1, headCount));
        if (!stored && record.Values().size() == before + 1) {
            // A cut value: never longer than what was given.
            Require(record.Values().back().size() <= value.size());
        }
        const size_t colon = value.find('=');
        if (colon != std::string_view::npos) record.SetValue(value.substr(0, colon), value.substr(colon + 1));
        Require(!record.AutoAdd() || record.Values().size() <= record.Heads().size() ||
                record.Values().size() == before + 1);
        (void)record.GetValueByName(value, true);
        (void)record.GetValueForDevice(static_cast<int>(before));
    }

    // The same heads as journal field names.
    CReceiptLines store(config);
    store.LoadFieldDefs(record);
    Require(record.Heads().size() == 1 && record.Heads()[0] == "LINE");
    for (int t = 0; t < CReceiptLines::kTableCount; ++t) store.AddLine(t);
    store.CompleteTotals();
    while (!store.IsEmpty()) (void)store.TakeLine();
    return 0;
}
