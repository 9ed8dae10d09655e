#pragma once
// The settings objects of the emulated register: single values under 16-bit ids, each with its
// own item type and length (the register's choice, kept as data), the two graphic logos
// (a row count object followed by chunk objects of at most 1350 bytes) and a read-only memory
// image.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "links/quintrel/protocol.h"

namespace emu::session {

struct Object {
    uint8_t type = 0;
    uint16_t length = 0;
    std::vector<uint8_t> value;
};

// Logo objects: a row count (type 3) at the first id, then the chunks.
inline constexpr uint16_t kLogoRowsId[2] = {651, 701};
inline constexpr uint16_t kLogoChunkCount = 48;
inline constexpr size_t kLogoChunkBytes = 1350;
inline constexpr size_t kLogoRowBytes = 45;   // 360 dots a row
// Memory image objects: 32 bytes each from the first id on, readable up to a limit.
inline constexpr uint16_t kMemoryFirstId = 2048;
inline constexpr uint16_t kMemoryLastId = 4095;
inline constexpr uint16_t kMemoryObjectBytes = 32;
// Programmed-price decimals, also read before a journal download.
inline constexpr uint16_t kPriceDecimalsId = 104;

// Device codes of object calls.
inline constexpr int32_t kCodeInvalidId = 12289;
inline constexpr int32_t kCodeInvalidType = 12290;
inline constexpr int32_t kCodeInvalidLength = 12291;
inline constexpr int32_t kCodeInvalidValue = 12292;
inline constexpr int32_t kCodeCannotSet = 12296;
inline constexpr int32_t kCodeCannotRead = 12309;

class ObjectStore {
public:
    ObjectStore(uint32_t registerNumber, uint32_t portBaud);

    // The object's item bytes for a read, or the device code that refuses it.
    int32_t Read(uint16_t id, std::vector<uint8_t>& item) const;
    // 0, or the device code that refuses the write.
    int32_t Write(uint16_t id, const quintrel::Item& item);

    // Readable access for tests and the state files.
    std::optional<std::string> Text(uint16_t id) const;
    bool SetText(uint16_t id, const std::string& text);
    std::optional<Object> Get(uint16_t id) const;
    const std::vector<uint8_t>& Logo(int which) const { return logo_[which]; }
    uint8_t LogoRows(int which) const { return logoRows_[which]; }
    void SetMemoryObjects(int count) { memoryObjects_ = count; }

    void Load(const std::filesystem::path& file);
    void Save(const std::filesystem::path& file) const;

private:
    int LogoOf(uint16_t id, int& chunk) const;

    std::map<uint16_t, Object> objects_;
    std::map<uint16_t, Object> defaults_;
    std::array<std::vector<uint8_t>, 2> logo_;
    std::array<uint8_t, 2> logoRows_{};
    int memoryObjects_ = 64;
};

}  // namespace emu::session
