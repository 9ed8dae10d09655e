// Bitmap loader: any bytes either load into a bitmap whose rows can all be read, or are refused.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pos/bmp/cbmp.h"

static void Quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pos::CBMP::SetReadErrorHandler(Quiet);
    pos::CBMP bmp;
    if (bmp.Read(std::span<const uint8_t>(data, size))) {
        for (int32_t row = -1; row <= bmp.Height(); ++row) (void)bmp.GetRowHex(row);
    }
    return 0;
}
