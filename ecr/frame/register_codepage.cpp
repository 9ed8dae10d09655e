/*
 * Holds two character tables and converts text byte by byte through the rows the caller passes in.
 * Both directions scan the rows from the top and stop at the first hit. The direction towards the
 * register can also put a substitute in place of characters the register cannot show. Nothing is
 * remembered between calls.
 */
#include "ecr/frame/register_codepage.h"

#include <iterator>

namespace ecr {

namespace {

// Register code, Slovak column, Czech column, one-way (register to PC only).
constexpr CharsetRow kTableA[] = {
    {123, 225, 225, false}, {124, 193, 193, false}, {125, 228, 249, false}, {126, 196, 217, false},
    {127, 232, 232, false}, {128, 200, 200, false}, {129, 239, 239, false}, {130, 207, 207, false},
    {131, 233, 233, false}, {132, 201, 201, false}, {133, 237, 237, false}, {134, 205, 205, false},
    {135, 229, 229, false}, {136, 197, 197, false}, {137, 190, 236, false}, {138, 188, 204, false},
    {139, 242, 242, false}, {140, 210, 210, false}, {141, 243, 243, false}, {142, 211, 211, false},
    {143, 244, 244, false}, {144, 212, 212, false}, {145, 224, 248, false}, {146, 192, 216, false},
    {147, 154, 154, false}, {148, 138, 138, false}, {149, 157, 157, false}, {150, 141, 141, false},
    {151, 250, 250, false}, {152, 218, 218, false}, {153, 253, 253, false}, {154, 221, 221, false},
    {155, 158, 158, false}, {156, 142, 142, false}, {31, 167, 167, false},  {158, 126, 126, false},
    {91, 65, 65, true},     {92, 66, 66, true},     {93, 67, 67, true},     {94, 68, 68, true},
    {95, 69, 69, true},     {96, 70, 70, true},     {31, 167, 167, false},  {92, 128, 128, false},
};
// A row lost or added by mistake stops the build here.
static_assert(std::size(kTableA) == 44);

constexpr CharsetRow kTableB[] = {
    {31, 167, 167, false},  {92, 128, 128, false},  {126, 62, 62, true},    {127, 60, 60, true},
    {128, 65, 65, true},    {129, 66, 66, true},    {130, 67, 67, true},    {131, 68, 68, true},
    {132, 69, 69, true},    {133, 70, 70, true},    {134, 193, 193, false}, {135, 225, 225, false},
    {136, 196, 200, false}, {137, 228, 232, false}, {138, 200, 207, false}, {139, 232, 239, false},
    {140, 207, 201, false}, {141, 239, 233, false}, {142, 201, 204, false}, {143, 233, 236, false},
    {144, 205, 205, false}, {145, 237, 237, false}, {146, 197, 197, false}, {147, 229, 229, false},
    {148, 188, 210, false}, {149, 190, 242, false}, {150, 210, 211, false}, {151, 242, 243, false},
    {152, 211, 192, false}, {153, 243, 224, false}, {154, 212, 216, false}, {155, 244, 248, false},
    {156, 192, 138, false}, {157, 224, 154, false}, {158, 138, 141, false}, {159, 154, 157, false},
    {160, 141, 218, false}, {161, 157, 250, false}, {162, 218, 217, false}, {163, 250, 249, false},
    {164, 221, 221, false}, {165, 253, 253, false},
};
static_assert(std::size(kTableB) == 42);

// Code 125 of table A is 228 in the Slovak column and 249 in the Czech one, so both directions
// must be given the same flag.
uint8_t Column(const CharsetRow& row, bool czech) { return czech ? row.czech : row.slovak; }

}  // namespace

std::span<const CharsetRow> CharsetTableA() { return kTableA; }
std::span<const CharsetRow> CharsetTableB() { return kTableB; }

std::string FromDeviceCharset(std::string_view text, const CharsetChoice& choice, bool czech) {
    std::string out(text);
    if (choice.rows.empty()) return out;
    for (char& c : out) {
        const auto code = static_cast<uint8_t>(c);
        for (const auto& row : choice.rows) {
            // One-way rows count here. In table A code 92 becomes 66 from its one-way row, and the
            // later row pairing 92 with 128 is not reached. A code without a row stays as it is.
            if (row.device == code) {
                c = static_cast<char>(Column(row, czech));
                break;
            }
        }
    }
    return out;
}

std::string ToDeviceCharset(std::string_view text, const CharsetChoice& choice, bool czech,
                            char unknownCharacter) {
    std::string out(text);
    // Without a table the limit and the unknown character are not applied either.
    if (choice.rows.empty()) return out;
    for (char& c : out) {
        // The unsigned value is needed because char may be signed, and letters above 127 would
        // then compare as negative numbers.
        const auto pc = static_cast<uint8_t>(c);
        bool replaced = false;
        for (const auto& row : choice.rows) {
            if (!row.oneWay && pc == Column(row, czech)) {
                c = static_cast<char>(row.device);
                replaced = true;
                break;
            }
            // A plain character the register would show as another letter.
            if (pc < 128 && pc == row.device && unknownCharacter != '\0') {
                // With table A the character 91 would appear as 65 on the register, so it is
                // replaced. With no unknown character set it goes out as 91.
                c = unknownCharacter;
                replaced = true;
                break;
            }
        }
        // Control characters such as tab (9) are replaced here too. Characters already mapped are
        // left out because their register code may lie outside the range: 167 becomes 31.
        if (!replaced && (pc < 32 || pc > choice.limit) && unknownCharacter != '\0') c = unknownCharacter;
    }
    return out;
}

}  // namespace ecr
