/*
 * Holds the register's settings as typed values under 16-bit ids and answers each read or write
 * with 0 or the device code that refuses it. A constant table of runs is expanded into the
 * defaults, which are copied to the live values; later writes touch the live copy alone, so Save
 * can store just the differences. Logo and memory ids are handled before the map is consulted.
 * Values come in as raw items through Write or as text through SetText, the way Load takes them.
 * Load overlays the current values, so ids the file lacks keep what they had.
 */
#include "devices/session_register/objects.h"

#include <fstream>
#include <sstream>

#include "devices/session_register/values.h"

namespace emu::session {

namespace {

// Runs of objects: `count` ids from `first` in steps of `stride`, each of one type, length
// and default value.
struct ObjectRun {
    uint16_t first;
    uint16_t count;
    // Runs with a stride interleave: {151, 7, 4} gives 151, 155 and so on to 175, and the runs
    // from 152, 153 and 154 fill the ids between.
    uint16_t stride;
    uint8_t type;
    // Write accepts an item for the object only when it has exactly this many bytes.
    uint16_t length;
    const char* value;
};

// New runs must stay clear of 651-699, 701-749 and 2048-4095, because Read and Write handle those
// ids before they look in the map. Where two runs name the same id, the later one wins.
constexpr ObjectRun kObjects[] = {
    // Rounding 1-7 and the base currency 3-11 share their ids; the currency name at 11.
    {1, 10, 1, kTypeByte, 1, "0"},
    {11, 1, 1, kTypeText, 4, "EUR"},
    // Second currency.
    {51, 1, 1, kTypeMoney, 8, "1"},
    {53, 5, 1, kTypeByte, 1, "0"},
    {58, 1, 1, kTypeText, 4, ""},
    {59, 1, 1, kTypeByte, 1, "0"},
    // Rounding of amounts, unit prices, and the programmed-price decimals.
    {101, 2, 1, kTypeByte, 1, "0"},
    {kPriceDecimalsId, 1, 1, kTypeByte, 1, "2"},
    // Taxes 0-6: rate, tax type, calculation, type.
    {151, 7, 4, kTypePercent, 2, "0"},
    {152, 7, 4, kTypeByte, 1, "0"},
    {153, 7, 4, kTypeByte, 1, "0"},
    {154, 7, 4, kTypeByte, 1, "0"},
    // Identification lines and their print switches.
    {201, 9, 1, kTypeText, 32, ""},
    {210, 9, 1, kTypeByte, 1, "0"},
    // Receipt header and footer lines, line counts, print switches.
    {251, 6, 1, kTypeText, 32, ""},
    {257, 1, 1, kTypeByte, 1, "0"},
    {258, 6, 1, kTypeText, 32, ""},
    {264, 3, 1, kTypeByte, 1, "0"},
    // Function texts.
    {301, 27, 1, kTypeText, 16, ""},
    // Register number and counters.
    {351, 1, 1, kTypeLong, 4, "1"},
    {352, 3, 1, kTypeByte, 1, "0"},
    // Date DDMMYY and time HHMMSS.
    {401, 1, 1, kTypeText, 6, "010112"},
    {402, 1, 1, kTypeText, 6, "120000"},
    // Hardware, report and format switches (608 is the date format 0-3).
    {451, 12, 1, kTypeByte, 1, "0"},
    {501, 3, 1, kTypeByte, 1, "0"},
    {601, 21, 1, kTypeByte, 1, "0"},
    // Limits.
    {551, 1, 1, kTypeLong, 4, "0"},
    {552, 5, 1, kTypeMoney, 8, "0"},
    // Serial ports of the register (PC, second PC, credit, scales, second scales, money
    // machine): use, type, baud, parity, stop bits, parity bits.
    {850, 6, 7, kTypeByte, 1, "0"},
    {851, 6, 7, kTypeByte, 1, "0"},
    {852, 6, 7, kTypeLong, 4, "9600"},
    {853, 6, 7, kTypeByte, 1, "0"},
    {854, 6, 7, kTypeByte, 1, "1"},
    {855, 6, 7, kTypeByte, 1, "8"},
    // Printers 1-7, thirteen ids apart.
    {950, 7, 13, kTypeText, 16, ""},
    {951, 7, 13, kTypeByte, 1, "0"},
    {952, 7, 13, kTypeByte, 1, "0"},
    {953, 7, 13, kTypeByte, 1, "0"},
    {954, 7, 13, kTypeByte, 1, "0"},
    {955, 7, 13, kTypeByte, 1, "0"},
    {956, 7, 13, kTypeByte, 1, "0"},
    {957, 7, 13, kTypeLong, 4, "9600"},
    {958, 7, 13, kTypeByte, 1, "0"},
    {959, 7, 13, kTypeByte, 1, "1"},
    {960, 7, 13, kTypeByte, 1, "8"},
    {961, 7, 13, kTypeBytes, 4, "00000000"},
    // Inline connection.
    {1100, 1, 1, kTypeByte, 1, "0"},
    {1101, 1, 1, kTypeText, 20, ""},
    {1102, 1, 1, kTypeText, 40, ""},
    // Table numbers (even ids) and table sizes (odd ids); 1271 is the PLU link table's size.
    {1250, 19, 2, kTypeByte, 1, "0"},
    {1251, 19, 2, kTypeWord, 2, "100"},
    // Program and service mode parameters; 1409 is the external printer's name.
    {1400, 9, 1, kTypeByte, 1, "0"},
    {1409, 1, 1, kTypeText, 16, ""},
    {1410, 3, 1, kTypeByte, 1, "0"},
    {1450, 26, 1, kTypeByte, 1, "0"},
    // Journal settings: line length, memory warning, what is stored; log settings.
    {1500, 1, 1, kTypeByte, 1, "32"},
    {1501, 1, 1, kTypeWord, 2, "100"},
    {1502, 53, 1, kTypeByte, 1, "1"},
    {1600, 20, 1, kTypeByte, 1, "0"},
    // Application texts and customer descriptions.
    {1650, 16, 1, kTypeText, 24, ""},
    {1700, 6, 1, kTypeText, 24, ""},
};

// A default that does not parse becomes zero bytes of the full length, so the object still has a
// value to send.
Object Make(uint8_t type, uint16_t length, const std::string& text) {
    Object o{type, length, {}};
    auto value = TextToValue(type, length, text);
    o.value = value ? *value : std::vector<uint8_t>(length, 0);
    return o;
}

std::string Hex(const std::vector<uint8_t>& bytes) { return ValueToText(kTypeBytes, bytes); }

}  // namespace

ObjectStore::ObjectStore(uint32_t registerNumber, uint32_t portBaud) {
    for (const auto& run : kObjects)
        for (uint16_t i = 0; i < run.count; ++i)
            defaults_[static_cast<uint16_t>(run.first + i * run.stride)] = Make(run.type, run.length, run.value);
    // The number and the port's baud go into the defaults, not just the live values. Save then
    // sees no difference and leaves them out, and the next start takes them from its options
    // again.
    defaults_[351] = Make(kTypeLong, 4, std::to_string(registerNumber));
    defaults_[852] = Make(kTypeLong, 4, std::to_string(portBaud));
    // The copy comes last so that both maps start equal, including the two ids set above.
    objects_ = defaults_;
}

// Returns which logo an id belongs to, or -1 for neither, in which case chunk is left alone. A
// chunk of -1 marks the row count: 651 gives logo 0 with -1, 652 its chunk 0, 699 its chunk 47,
// and 703 chunk 1 of logo 1.
int ObjectStore::LogoOf(uint16_t id, int& chunk) const {
    for (int which = 0; which < 2; ++which) {
        if (id == kLogoRowsId[which]) {
            chunk = -1;
            return which;
        }
        if (id > kLogoRowsId[which] && id <= kLogoRowsId[which] + kLogoChunkCount) {
            chunk = id - kLogoRowsId[which] - 1;
            return which;
        }
    }
    return -1;
}

// The item is assigned only on success; a refused read leaves the caller's bytes as they were.
int32_t ObjectStore::Read(uint16_t id, std::vector<uint8_t>& item) const {
    int chunk = 0;
    if (int which = LogoOf(id, chunk); which >= 0) {
        if (chunk < 0) {
            item = NumberItem(kTypeByte, logoRows_[which]);
            return 0;
        }
        const auto& logo = logo_[which];
        size_t from = static_cast<size_t>(chunk) * kLogoChunkBytes;
        // This test must precede the subtraction below, which is unsigned and would wrap. With 100
        // rows the logo has 4500 bytes: chunk 3 starts at 4050 and yields the last 450, and chunk
        // 4 would start at 5400 and is refused.
        if (from >= logo.size()) return kCodeCannotRead;
        size_t n = std::min(kLogoChunkBytes, logo.size() - from);
        item = MakeItem(kTypeBytes, std::span<const uint8_t>(logo).subspan(from, n));
        return 0;
    }
    if (id >= kMemoryFirstId && id <= kMemoryLastId) {
        if (id - kMemoryFirstId >= memoryObjects_) return kCodeCannotRead;
        std::vector<uint8_t> bytes(kMemoryObjectBytes);
        // The content is computed from the id, so a reader can check it without stored data.
        // Object 2048 gives 0 to 31 and object 2049 gives 7 to 38.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((id * 7 + i) & 0xFF);
        item = MakeItem(kTypeBytes, bytes);
        return 0;
    }
    auto it = objects_.find(id);
    if (it == objects_.end()) return kCodeInvalidId;
    item = MakeItem(it->second.type, it->second.value);
    return 0;
}

int32_t ObjectStore::Write(uint16_t id, const quintrel::Item& item) {
    int chunk = 0;
    if (int which = LogoOf(id, chunk); which >= 0) {
        if (chunk < 0) {
            if (item.type != kTypeByte) return kCodeInvalidType;
            logoRows_[which] = item.value[0];
            // Setting the row count replaces the picture with zeros of the new size, so it has to
            // be written before the chunks. 100 rows make room for 4500 bytes.
            logo_[which].assign(size_t(logoRows_[which]) * kLogoRowBytes, 0);
            return 0;
        }
        if (item.type != kTypeBytes) return kCodeInvalidType;
        size_t from = static_cast<size_t>(chunk) * kLogoChunkBytes;
        auto& logo = logo_[which];
        // A chunk may be shorter than 1350 bytes but must end inside the logo. For 100 rows chunk
        // 3 takes up to 450 bytes, and 451 are refused.
        if (item.value.size() > kLogoChunkBytes || from + item.value.size() > logo.size()) return kCodeInvalidLength;
        std::copy(item.value.begin(), item.value.end(), logo.begin() + static_cast<long>(from));
        return 0;
    }
    if (id >= kMemoryFirstId && id <= kMemoryLastId) return kCodeCannotSet;
    auto it = objects_.find(id);
    if (it == objects_.end()) return kCodeInvalidId;
    Object& o = it->second;
    // The order of these checks decides which code the caller sees when several things are wrong:
    // type first, then length, then value.
    if (item.type != o.type) return kCodeInvalidType;
    if (item.value.size() != o.length) return kCodeInvalidLength;
    if (o.type == kTypePercent && ReadUnsigned(item.value) > 10000) return kCodeInvalidValue;
    // The change lives in memory until the caller saves it, as SessionRegister::WriteObject does
    // after a 0.
    o.value.assign(item.value.begin(), item.value.end());
    return 0;
}

std::optional<Object> ObjectStore::Get(uint16_t id) const {
    auto it = objects_.find(id);
    if (it == objects_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ObjectStore::Text(uint16_t id) const {
    auto it = objects_.find(id);
    if (it == objects_.end()) return std::nullopt;
    return ValueToText(it->second.type, it->second.value);
}

// An unknown id or a text that does not parse returns false and leaves the old value in place.
bool ObjectStore::SetText(uint16_t id, const std::string& text) {
    auto it = objects_.find(id);
    if (it == objects_.end()) return false;
    auto value = TextToValue(it->second.type, it->second.length, text);
    if (!value) return false;
    it->second.value = *value;
    return true;
}

void ObjectStore::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "logo") {
            int which = 0, rows = 0;
            std::string hex;
            fields >> which >> rows >> hex;
            // Checked before use, since which becomes an array index and rows is narrowed to a
            // byte.
            if (which < 0 || which > 1 || rows < 0 || rows > 255) continue;
            logoRows_[which] = static_cast<uint8_t>(rows);
            auto bytes = TextToValue(kTypeBytes, static_cast<uint16_t>(rows * kLogoRowBytes), hex);
            // Hex that does not parse for this size gives a blank logo, which keeps the data at 45
            // bytes a row as Read and Write expect.
            logo_[which] = bytes ? *bytes : std::vector<uint8_t>(rows * kLogoRowBytes, 0);
            continue;
        }
        char* end = nullptr;
        long id = std::strtol(first.c_str(), &end, 10);
        // The heading line that Save writes is dropped here, because "#" is not a number. An empty
        // line parses as id 0, which no run defines, so SetText ignores it.
        if (*end || id < 0 || id > 0xFFFF) continue;
        std::string rest;
        std::getline(fields, rest);
        // Just the one separating space goes; further leading spaces belong to the text and are
        // kept.
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        SetText(static_cast<uint16_t>(id), Unescape(rest));
    }
}

void ObjectStore::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::trunc);
    out << "# id value (objects that differ from the register's defaults)\n";
    for (const auto& [id, object] : objects_) {
        auto d = defaults_.find(id);
        // An object set back to its default drops out of the file, and the next start gets it from
        // the table of runs.
        if (d != defaults_.end() && d->second.value == object.value) continue;
        out << id << ' ' << Escape(ValueToText(object.type, object.value)) << '\n';
    }
    for (int which = 0; which < 2; ++which)
        if (logoRows_[which]) out << "logo " << which << ' ' << int(logoRows_[which]) << ' ' << Hex(logo_[which]) << '\n';
}

}  // namespace emu::session
