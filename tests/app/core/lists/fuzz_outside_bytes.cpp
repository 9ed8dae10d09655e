// Feeds arbitrary bytes to what the lists read from outside: the picture check of a file the
// user picks for the company, and the search's UTF-8 matcher over texts of a table file that
// may be damaged or imported. The first byte splits the input into a needle and a text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QString>

#include "app/core/company/pictures.h"
#include "app/core/lists/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)morvane::company::IsPictureFile(bytes);
    if (size == 0) return 0;
    const size_t cut = std::min<size_t>(data[0], size - 1);
    const std::string_view needle(reinterpret_cast<const char*>(data) + 1, cut);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1 + cut, size - 1 - cut);
    std::u32string scratch;
    const std::u32string upper = morvane::lists::UpperCodePoints(QString::fromUtf8(needle.data(), static_cast<qsizetype>(needle.size())));
    const bool found = morvane::lists::ContainsUpper(text, upper, scratch);
    // Every text contains itself, upper-cased the same way.
    if (!morvane::lists::ContainsUpper(text, morvane::lists::UpperCodePoints(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))), scratch) &&
        text.find('\0') == std::string_view::npos && QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() == QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        __builtin_trap();
    (void)found;
    return 0;
}
