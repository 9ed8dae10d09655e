/*
 * Translates one-byte key codes to key names and back, and packs programmable keys into a Pole or
 * unpacks them from it. Both directions of the translation search one constant table and take the
 * first row that fits the model group, keyboard and mode, so the order of the rows decides which
 * code or name wins. The record codecs build on these lookups, always asking for the programmable
 * keyboard. Encoding resolves every step before it touches the pole, so a refused key leaves no
 * partial record.
 */
#include "ecr/serial/records/key_records.h"

#include <iterator>
#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/record.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/record_context.h"

namespace ecr {

namespace {

// Key codes and their names, searched in this order. A row serves a model group between its
// first and last group (0: every group); some rows only the programmable keyboard, some not
// in fiscal other-language mode.
constexpr KeyNameRow kKeys[] = {
    {195, "|Empty|None", 9, 10, false, false},
    {0, "|Empty|None", 11, 15, false, false},
    {48, "Key0|Num0|0", 0, 0, false, false},
    {49, "Key1|Num1|1", 0, 0, false, false},
    {50, "Key2|Num2|2", 0, 0, false, false},
    {51, "Key3|Num3|3", 0, 0, false, false},
    {52, "Key4|Num4|4", 0, 0, false, false},
    {53, "Key5|Num5|5", 0, 0, false, false},
    {54, "Key6|Num6|6", 0, 0, false, false},
    {55, "Key7|Num7|7", 0, 0, false, false},
    {56, "Key8|Num8|8", 0, 0, false, false},
    {57, "Key9|Num9|9", 0, 0, false, false},
    {111, "Key00|Num00|00", 0, 0, false, false},
    {106, "DECIMAL|DOT", 0, 0, false, false},
    {79, "DPT", 0, 0, false, false},
    {97, "DPT1", 0, 0, false, false},
    {98, "DPT2", 0, 0, false, false},
    {99, "DPT3", 0, 0, false, false},
    {100, "DPT4", 0, 0, false, false},
    {101, "DPT5", 0, 0, false, false},
    {102, "DPT6", 0, 0, false, false},
    {103, "DPT7", 0, 0, false, false},
    {104, "DPT8", 0, 0, false, false},
    {196, "DPT9", 0, 0, false, false},
    {197, "DPT10", 0, 0, false, false},
    {122, "CLEAR", 0, 0, false, false},
    {110, "VOID", 0, 0, false, false},
    {121, "EAN", 0, 0, false, false},
    {108, "SCALES", 0, 0, false, false},
    {118, "DRAWER", 0, 0, false, false},
    {117, "PAPER_FEED", 0, 0, false, false},
    {120, "MULTIPLY|TIME_MULTIPLY|TIME", 0, 0, false, false},
    {105, "PRICE", 0, 0, false, false},
    {112, "PLU", 0, 0, false, false},
    {77, "MODE", 0, 0, true, false},
    {107, "CREDIT", 0, 0, false, false},
    {115, "CHECK", 0, 0, false, false},
    {109, "SUBTOTAL", 0, 0, false, false},
    {116, "TOTAL", 0, 0, false, false},
    {114, "REFUND", 0, 0, false, false},
    {44, "PO|PAID_OUT", 0, 0, false, false},
    {46, "RA", 0, 0, false, false},
    {113, "PASSWORD", 0, 0, false, false},
    {89, "RECEIPT", 0, 0, false, true},
    {88, "DUPLICATE", 0, 0, false, false},
    {45, "DISCOUNT", 0, 0, false, false},
    {61, "ADDON|ADD-ON|ADD_ON|Surchase", 0, 0, false, false},
    {39, "QUESTION", 9, 10, false, false},
    {39, "PLUQUESTION|PLU QUESTION|PLU_QUESTION|PLUPRICE|PLU PRICE|PLU_PRICE|PLUPRICEQUESTION|PLU PRICE QUESTION|"
         "PLU_PRICE_QUESTION",
     0, 0, false, false},
    {64, "QUESTION", 11, 15, false, false},
    {62, "VALUE", 11, 15, false, false},
    {198, "CALCULATOR", 9, 12, false, false},
};

// Both group bounds are inclusive, and the upper one counts only when the first group is not 0. A
// row 9 to 10 therefore serves group 10 but not 11.
bool Serves(const KeyNameRow& row, bool basic, int32_t group, bool fiscalOther) {
    if (row.firstGroup != 0 && (group < row.firstGroup || group > row.lastGroup)) return false;
    if (row.progKeysOnly && basic) return false;
    if (row.notFiscalOther && fiscalOther) return false;
    return true;
}

// Without a bar, find gives npos and substr keeps the whole text. A list that begins with a bar
// yields the empty name, which is how the empty key reads.
std::string FirstName(const char* names) {
    const std::string text(names);
    return text.substr(0, text.find('|'));
}

// Compares whole pieces between bars, so "PLU" does not match inside "PLUQUESTION". The leading
// bar of "|Empty|None" makes an empty first piece, and that is what lets the empty name find the
// empty key.
bool HasName(const char* names, std::string_view name) {
    std::string_view rest(names);
    for (;;) {
        const size_t bar = rest.find('|');
        if (EqualsNoCase(rest.substr(0, bar), name)) return true;
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
}

}  // namespace

std::span<const KeyNameRow> KeyNameRows() { return kKeys; }

// The group can change the name of the same code: 39 is "QUESTION" in group 9 but "PLUQUESTION" in
// group 11, where the narrower row does not serve and the search goes on to the next one.
std::string KeyCodeName(uint8_t code, bool basic, int32_t group, bool fiscalOther) {
    for (const KeyNameRow& row : kKeys)
        if (row.code == code && Serves(row, basic, group, fiscalOther)) return FirstName(row.names);
    // Reached also for a code that is in the table but has no serving row, such as 195 in group
    // 11.
    return "Code = " + std::to_string(code);
}

// The same name can give different codes: "QUESTION" is 39 in groups 9 and 10 and 64 in groups 11
// to 15. The row must serve before its names are compared, otherwise the earlier row would win
// everywhere.
std::optional<uint8_t> KeyNameCode(std::string_view name, bool basic, int32_t group, bool fiscalOther) {
    for (const KeyNameRow& row : kKeys)
        if (Serves(row, basic, group, fiscalOther) && HasName(row.names, name)) return row.code;
    return std::nullopt;
}

int ProgKeyCount(int32_t group) {
    if (group >= 9 && group <= 12) return 72;
    if (group >= 13 && group <= 15) return 20;
    return 0;
}

// Gives 195 in groups 9 and 10 and 0 in 11 to 15. Other groups have no row with an empty name and
// fall back to 0.
uint8_t EmptyKeyCode(int32_t group, bool fiscalOther) { return KeyNameCode("", false, group, fiscalOther).value_or(0); }

// The name takes the first 10 bytes and the step codes the next 16. Steps are counted from 1,
// hence the - 1 in the index: Scan1 is at + 10 and Scan16 is at + 25.
void DecodeProgKey(const RecordContext& ctx, const Pole& pole, int at, int n) {
    ctx.Set("Key_ID", std::to_string(n));
    ctx.SetFromDevice("Name", pole.GetText(at, at + kProgKeyNameSize - 1));
    const bool fiscal = ctx.FiscalOtherLanguage();
    for (int i = 1; i <= kProgKeySteps; ++i)
        ctx.Set("Scan" + std::to_string(i),
                KeyCodeName(pole.Data()[at + kProgKeyNameSize - 1 + i], false, ctx.Group(), fiscal));
}

bool EncodeProgKey(const RecordContext& ctx, Pole& pole, int at, int& badStep) {
    const bool fiscal = ctx.FiscalOtherLanguage();
    const uint8_t empty = EmptyKeyCode(ctx.Group(), fiscal);
    // Holds the codes until all 16 steps are known to be valid; the pole is written only after the
    // loop.
    uint8_t codes[kProgKeySteps];
    for (int i = 1; i <= kProgKeySteps; ++i) {
        const std::string head = "Scan" + std::to_string(i);
        const std::string text = ctx.record.GetValueByName(head, false);
        // An empty step keeps this code, so unused steps are still written and no older code stays
        // in the record.
        codes[i - 1] = empty;
        if (text.empty()) continue;
        const auto code = KeyNameCode(text, false, ctx.Group(), fiscal);
        if (!code) {
            // Counted from 1 like the Scan heads, so it names the field directly. On success
            // badStep is left as the caller set it.
            badStep = i;
            return false;
        }
        codes[i - 1] = *code;
    }
    pole.PutTextRange(at, at + kProgKeyNameSize - 1, ctx.DeviceValue("Name"));
    for (int i = 0; i < kProgKeySteps; ++i) pole[static_cast<size_t>(at + kProgKeyNameSize + i)] = codes[i];
    return true;
}

int MessageWidth(const RecordContext& ctx) { return ctx.FiscalOtherLanguage() ? 22 : 23; }

}  // namespace ecr
