// Graphic logos of the session driver: a one-bit bitmap file sent to the register as a row
// count object and chunk objects, and read back into a bitmap file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ecr/session/session_driver.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "pos/bmp/cbmp.h"

namespace ecr {

namespace {

constexpr size_t kChunkBytes = 1350;         // a chunk and its item head fit one message
constexpr uint16_t kMaxChunks = 48;
constexpr int32_t kMaxRows = 255;            // the row count is one byte
constexpr const char* kLogoFile = "GrLogo.bmp";
constexpr const char* kLogoDFile = "GrLogoD.bmp";

}  // namespace

void CSessionDriver::UploadLogo() {
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    const bool lower = config_.TableId() == kTableGrLogoD;
    std::string name = record_.GetValueByName("Name", false);
    if (name.empty()) name = lower ? kLogoDFile : kLogoFile;
    const EcrTypeRow* row = config_.CurrentTypeRow();
    pos::CBMP bitmap;
    if (!row || !bitmap.Load(name)) return error_.SetErrorDetail(kErrBadParameter, name, true);
    // The bitmap is cut to the model's logo size.
    const int32_t width = std::min<int32_t>(bitmap.Width(), row->logoW) / 8 * 8;
    const int32_t rows = std::min<int32_t>({bitmap.Height(), row->logoH, kMaxRows});
    std::vector<uint8_t> bits(size_t(rows) * size_t(width / 8), 0);
    if (width <= 0 || rows <= 0 || !bitmap.LoadBits(name, bits.data(), width, rows))
        return error_.SetErrorDetail(kErrBadParameter, name, true);
    const uint16_t first = lower ? kLogoDRowsObject : kLogoRowsObject;
    TlvMessage item{};
    uint16_t pos = 0;
    TlvPutByte(item, pos, static_cast<uint8_t>(rows));
    if (!session_.WriteObject(first, item)) return CallError();
    if (abort_) {
        error_.SetError(kErrUserAbort);
        return session_.Reset();
    }
    uint16_t block = first;
    for (size_t at = 0; at < bits.size(); at += kChunkBytes) {
        item.fill(0);
        pos = 0;
        TlvPutBytes(item, pos, std::span<const uint8_t>(bits).subspan(at, std::min(kChunkBytes, bits.size() - at)));
        if (!session_.WriteObject(++block, item)) return CallError();
        if (abort_) {
            error_.SetError(kErrUserAbort);
            return session_.Reset();
        }
    }
}

void CSessionDriver::ReadLogo() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    const bool lower = config_.TableId() == kTableGrLogoD;
    const EcrTypeRow* row = config_.CurrentTypeRow();
    if (!row) return error_.SetError(kErrBadEcrType);
    const uint16_t first = lower ? kLogoDRowsObject : kLogoRowsObject;
    payload_.fill(0);
    if (!session_.ReadObject(first, payload_)) return CallError();
    uint16_t pos = 0;
    const uint8_t rows = TlvGetByte(payload_, pos);
    if (pos == 0) return error_.SetError(kErrDamagedData);
    const size_t rowBytes = row->logoW / 8;
    std::vector<uint8_t> bits(rows * rowBytes, 0);
    // The chunks fill the rows; a chunk that is missing or empty before all rows are in is a
    // damaged logo, and no chunk writes past the rows.
    size_t filled = 0;
    for (uint16_t k = 1; filled < bits.size(); ++k) {
        if (k > kMaxChunks) return error_.SetError(kErrDamagedData);
        payload_.fill(0);
        if (!session_.ReadObject(static_cast<uint16_t>(first + k), payload_)) return CallError();
        pos = 0;
        uint16_t length = 0;
        const uint8_t* bytes = TlvGetBytes(payload_, pos, length);
        if (!bytes || length == 0) return error_.SetError(kErrDamagedData);
        const size_t n = std::min<size_t>(length, bits.size() - filled);
        std::memcpy(bits.data() + filled, bytes, n);
        filled += n;
    }
    std::string name = record_.GetValueByName("Name", false);
    if (name.empty()) name = lower ? kLogoDFile : kLogoFile;
    pos::CBMP bitmap;
    if (rows > 0 && !bitmap.SaveBits(name, bits.data(), row->logoW, rows))
        return error_.SetErrorDetail(kErrBadParameter, name, true);
    step_ = 0;
}

}  // namespace ecr
