#pragma once
// Keyboards, message lines and the count records. Key functions travel as one-byte key codes
// and reach the host as key names (a table of names as data, some rows only for some model
// groups); the programmable keys are 26-byte records (a name and the codes of 16 steps), the
// basic keyboard one 66-byte block (33 functions and 33 shifted functions).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

class Pole;
struct RecordContext;

inline constexpr int kProgKeySize = 26;
inline constexpr int kProgKeyNameSize = 10;
inline constexpr int kProgKeySteps = 16;
inline constexpr int kBasicKeyCount = 33;
inline constexpr int kBasicKeysSize = 66;
inline constexpr int kJournalLengthSize = 8;

struct KeyNameRow {
    uint8_t code;
    const char* names;      // the names, separated by '|'; the first is the one the readers give
    int8_t firstGroup;      // 0: every group
    int8_t lastGroup;
    bool progKeysOnly;      // a key of the programmable keyboard only
    bool notFiscalOther;    // not in fiscal other-language mode
};
std::span<const KeyNameRow> KeyNameRows();

// The name of a key code: the first name of the first row serving the model group and mode,
// or "Code = " and the code.
std::string KeyCodeName(uint8_t code, bool basic, int32_t group, bool fiscalOther);
// The code of a key name (any of a row's names, without regard to case); none when no serving
// row has it.
std::optional<uint8_t> KeyNameCode(std::string_view name, bool basic, int32_t group, bool fiscalOther);

// Programmable keys: 72 on model groups 9 to 12, 20 on 13 to 15, none elsewhere.
int ProgKeyCount(int32_t group);
// The code of the empty key (the code of the empty name).
uint8_t EmptyKeyCode(int32_t group, bool fiscalOther);

void DecodeProgKey(const RecordContext& ctx, const Pole& pole, int at, int n);
// Puts the host's key into pole at `at`: its name and its 16 steps; false with `badStep` set
// to the first step whose name is not a key (error 226, the key is not placed).
bool EncodeProgKey(const RecordContext& ctx, Pole& pole, int at, int& badStep);

// Message lines: 23 bytes a line (22 in fiscal other-language mode), zero-padded.
int MessageWidth(const RecordContext& ctx);

}  // namespace ecr
