// Feeds arbitrary bytes to the reader of the older program's data files, in the form chosen at
// build time (FUZZ_XML: the XML form, else the binary form), and checks what it accepts.
#include <cstddef>
#include <cstdint>

#include "app/core/import/data_packet.h"

using namespace morvane::import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
#ifdef FUZZ_XML
        const DataPacket p = ParseXmlPacket(bytes);
#else
        const DataPacket p = ParseBinaryPacket(bytes);
#endif
        for (const PacketRecord& r : p.records)
            if (r.values.size() != p.fields.size() || r.flags.size() != static_cast<size_t>(p.fields.size())) __builtin_trap();
        const OldTable t = ApplyChangeLog(p);
        if (t.rows.size() > p.records.size()) __builtin_trap();
        for (const QVariantList& row : t.rows)
            if (row.size() != t.fields.size()) __builtin_trap();
    } catch (const DataPacketError& e) {
        if (e.reason().isEmpty()) __builtin_trap();   // every refusal says why
    }
    return 0;
}
