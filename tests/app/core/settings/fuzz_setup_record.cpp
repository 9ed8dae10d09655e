// Feeds arbitrary file contents to the settings record reader and reads every field back.
#include <cstddef>
#include <cstdint>

#include "app/core/settings/setup_record.h"

using namespace morvane::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetupRecord r;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (r.fromBytes(bytes)) {
        int64_t sum = 0;
        for (const auto& d : SetupLayout()) sum += r.value(d.field);
        const QString k = r.klavesnica();
        r.setKlavesnica(k);
        r.setValue(SetupField::Vzhlad, sum);
        if (r.bytes().size() != kSetupSize) __builtin_trap();
    } else if (r.bytes() != SetupRecord().bytes()) {
        __builtin_trap();   // a refused record must leave the defaults untouched
    }
    return 0;
}
