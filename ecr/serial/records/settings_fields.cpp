/*
 * Maps named settings to bit fields in the register's settings records and service block, in both
 * directions. Constant tables say where a field lies; functions pick the rows that fit the model
 * group and the fiscal other-language mode, and generic readers and writers walk the result.
 * WriteServiceFields and ReadServiceFields combine these for the whole service block and must keep
 * the same offsets as ServiceOffset. The functions near the end describe parts of that block under
 * other names, so a moved bit has to be moved in both places. Buffers belong to the caller.
 */
#include "ecr/serial/records/settings_fields.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/table_ids.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/records/record_context.h"

namespace ecr {

namespace {

// ---- receipt settings records ----

#define JODO {0, 1, 1, "JODO_Export_Receipt", 0}, {0, 3, 1, "JODO_Export_Report", 0}, {0, 5, 1, "JODO_Export_Memory", 0}
// The bit number counts on from the start byte and may pass 7. These fields fill bits 5 to 11 from
// byte 8 without a gap, leaving bits 0 to 4 for PrintCodeNumber and PrintLine and the bits from 12
// up for the rows that tables E and F add.
#define SEARCH                                                                                             \
    {8, 5, 1, "Search18", 0}, {8, 6, 1, "Search15", 0}, {8, 7, 2, "Print13_5", 0}, {8, 9, 2, "Print13_2", 0}, \
        {8, 11, 1, "Print18", 0}
// b is the first of four bytes, so the block can sit at byte 0 in table A and at byte 4 elsewhere.
// Decimal and PriceToCode fill 16 bits from b (2 + 14); the other three use 13 bits from b + 2,
// and Refund takes the remaining bits 13 to 15 where a table has it.
#define CODES(b)                                                                                               \
    {b, 0, 2, "Decimal", 0}, {b, 2, 14, "PriceToCode", 0}, {b + 2, 0, 3, "PrintBarcode", 0},                    \
        {b + 2, 3, 7, "PrefixBarcode", 0}, {b + 2, 10, 3, "CountPriceToCode", 0}
#define G_FIELDS                                                                                                  \
    {0, 1, 1, "PrintReceipt", 0}, {0, 2, 1, "SaveTxtLogo", 0}, {0, 3, 1, "PrintJournal", 0},                       \
        {0, 4, 1, "SaveStockJournal", 0}, {1, 0, 2, "FAStock", 0}, {1, 2, 1, "ClientInput", 0},                     \
        {1, 4, 1, "SaveTax", 0}, {1, 5, 1, "ClearStock", 0}, {1, 6, 1, "SaveStockPC", 0}, {1, 3, 1, "IssueActual", 0}, \
        CODES(4), {6, 13, 3, "Refund", 0}, {8, 0, 1, "PrintCodeNumber", 0}, {8, 1, 4, "PrintLine", 0}, SEARCH

constexpr FieldDesc kTableJ[] = {JODO};
constexpr FieldDesc kTableK[] = {JODO, {1, 0, 2, "FAStock", 0}, {1, 2, 1, "ClientInput", 0}, {1, 3, 1, "IssueActual", 0},
                                 SEARCH};
constexpr FieldDesc kTableA[] = {CODES(0), {2, 13, 3, "Refund", 0}, {4, 0, 1, "PrintCodeNumber", 0},
                                 {4, 1, 4, "PrintLine", 0}};
constexpr FieldDesc kTableB[] = {
    {0, 1, 1, "PrintReceipt", 0}, {0, 2, 1, "SaveTxtLogo", 0}, {0, 3, 1, "PrintJournal", 0},
    {0, 4, 1, "SaveStockJournal", 0}, {0, 5, 2, "FAStock", 0}, {0, 7, 1, "ClientInput", 0},
    {1, 0, 1, "SaveTax", 0}, {1, 1, 1, "ClearStock", 0}, {1, 2, 1, "SaveStockPC", 0},
};
constexpr FieldDesc kTableG[] = {G_FIELDS};
constexpr FieldDesc kTableE[] = {JODO,
                                 {1, 0, 2, "FAStock", 0},
                                 {1, 2, 1, "ClientInput", 0},
                                 {1, 3, 1, "IssueActual", 0},
                                 CODES(4),
                                 {8, 0, 1, "PrintCodeNumber", 0},
                                 {8, 1, 4, "PrintLine", 0},
                                 SEARCH,
                                 {8, 12, 1, "Print_PLU_ID", 0},
                                 {8, 15, 1, "PLU_Search_Mode", 0}};
constexpr FieldDesc kTableF[] = {G_FIELDS, {8, 12, 1, "Print_PLU_ID", 0}, {8, 13, 1, "Print_Time", 0},
                                 {8, 14, 1, "Change_mode", 0}, {8, 15, 1, "PLU_Search_Mode", 0}};
#undef JODO
#undef SEARCH
#undef CODES
#undef G_FIELDS

// ---- the service block ----

struct Place {
    int8_t byte, bit, width;   // width 0: the row has no field there
};
// The first system table: one place per column (outside fiscal other-language mode on model
// groups 1-8 and 9-15, in it on 1-8 and 9-15).
struct SystemRow {
    const char* name;
    Place places[4];
    // Added on reading and subtracted on writing: ReceiptNumber 1 is stored as 0.
    int8_t addend;
};
constexpr Place kNone = {0, 0, 0};
// Sys25 is one bit wider in the second column: from bit 5 of byte 2 its 4 bits reach into byte 3,
// which pushes Sys26, Sys22 and Sys21 up by one. The fourth column keeps that shift though it has
// no Sys25.
constexpr SystemRow kFirstSystem[] = {
    {"Sys16", {{0, 0, 3}, {0, 0, 3}, {0, 0, 3}, {0, 0, 3}}, 0},
    {"Sys15", {{0, 3, 3}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}}, 0},
    {"Sys11", {{0, 6, 2}, {0, 6, 2}, {0, 6, 2}, {0, 6, 2}}, 0},
    {"Sys14", {{1, 0, 3}, {1, 0, 3}, {1, 0, 3}, {1, 0, 3}}, 0},
    {"Sys13", {{1, 3, 3}, {1, 3, 3}, {1, 3, 3}, {1, 3, 3}}, 0},
    {"Sys12", {{1, 6, 2}, {1, 6, 2}, {1, 6, 2}, {1, 6, 2}}, 0},
    {"Sys23", {{2, 0, 2}, {2, 0, 2}, {2, 0, 2}, {2, 0, 2}}, 0},
    {"Sys24", {{2, 2, 3}, {2, 2, 3}, kNone, kNone}, 0},
    {"Sys25", {{2, 5, 3}, {2, 5, 4}, kNone, kNone}, 0},
    {"Sys26", {{3, 0, 1}, {3, 1, 1}, {3, 0, 1}, {3, 1, 1}}, 0},
    {"Sys22", {{3, 1, 1}, {3, 2, 1}, {3, 1, 1}, {3, 2, 1}}, 0},
    {"Sys21", {{3, 2, 1}, {3, 3, 1}, {3, 2, 1}, {3, 3, 1}}, 0},
    {"Sys27", {kNone, kNone, {3, 4, 2}, {3, 5, 2}}, 0},
    {"ReceiptNumber", {{4, 0, 16}, {4, 0, 16}, kNone, kNone}, 1},
    {"ECR_Number", {{6, 0, 8}, {6, 0, 8}, {6, 0, 8}, {6, 0, 8}}, 0},
    {"Sys31", {{7, 0, 1}, {7, 0, 1}, kNone, kNone}, 0},
    {"Sys42", {{8, 0, 1}, {8, 0, 1}, {8, 0, 1}, {8, 0, 1}}, 0},
    {"Sys41", {{8, 1, 1}, {8, 1, 1}, {8, 1, 1}, {8, 1, 1}}, 0},
    {"Sys43", {{8, 2, 1}, {8, 2, 1}, {8, 2, 1}, {8, 2, 1}}, 0},
    {"Sys44", {{8, 3, 1}, {8, 3, 1}, {8, 3, 1}, {8, 3, 1}}, 0},
};

// The second system table (model groups 1-10); some rows only on some models.
enum class SecondRowUse : uint8_t { Always, Group3, Sys65At7, Groups9And10 };
struct SecondRow {
    FieldDesc field;
    SecondRowUse use;
};
// Some rows name the same bits: for groups 9 and 10 BackLightMode1 covers Sys62, and
// BackLightMode0 covers Sys63 and Sys64. Rows are written in this order, so when both heads are
// given the back light value stays. Sys65 has two places, but their conditions exclude each other
// and a table gets at most one.
constexpr SecondRow kSecondSystem[] = {
    {{10, 0, 2, "Sys51", 0}, SecondRowUse::Always},         {{10, 2, 3, "Sys52", 0}, SecondRowUse::Always},
    {{10, 5, 1, "Sys53", 0}, SecondRowUse::Always},         {{10, 6, 1, "Sys54", 0}, SecondRowUse::Always},
    {{11, 2, 1, "Sys55", 0}, SecondRowUse::Always},         {{11, 3, 3, "Sys56", 0}, SecondRowUse::Always},
    {{12, 0, 2, "Sys61", 0}, SecondRowUse::Always},         {{12, 2, 2, "Sys62", 0}, SecondRowUse::Always},
    {{12, 4, 1, "Sys63", 0}, SecondRowUse::Always},         {{12, 5, 1, "Sys64", 0}, SecondRowUse::Always},
    {{12, 6, 2, "Sys65", 0}, SecondRowUse::Group3},         {{12, 7, 3, "Sys65", 0}, SecondRowUse::Sys65At7},
    {{12, 2, 2, "BackLightMode1", 0}, SecondRowUse::Groups9And10},
    {{12, 4, 2, "BackLightMode0", 0}, SecondRowUse::Groups9And10},
};

// The extended table (model groups 11-15).
enum class ExtendedRowUse : uint8_t { Always, NotFiscalOther, Groups11And12, FiscalOther };
struct ExtendedRow {
    FieldDesc field;
    ExtendedRowUse use;
};
// Sys61 to Sys64 keep the bits they have from byte 12 in the other groups, now from byte 18, which
// is where section 6 starts here.
constexpr ExtendedRow kExtended[] = {
    {{16, 0, 1, "Use_RS485", 0}, ExtendedRowUse::Always},
    {{16, 1, 1, "RS485_Loge_Level", 0}, ExtendedRowUse::Always},
    {{16, 2, 11, "RS485_Delay", 0}, ExtendedRowUse::Always},
    {{18, 0, 2, "Sys61", 0}, ExtendedRowUse::NotFiscalOther},
    {{18, 2, 2, "Sys62", 0}, ExtendedRowUse::NotFiscalOther},
    {{18, 4, 1, "Sys63", 0}, ExtendedRowUse::Always},
    {{18, 5, 1, "Sys64", 0}, ExtendedRowUse::NotFiscalOther},
    {{18, 7, 3, "Sys65", 0}, ExtendedRowUse::Always},
    {{19, 2, 2, "BackLightMode1", 0}, ExtendedRowUse::Groups11And12},
    {{19, 4, 2, "BackLightMode0", 0}, ExtendedRowUse::Groups11And12},
    {{19, 6, 1, "Sys66", 0}, ExtendedRowUse::FiscalOther},
};

// Device fields (model groups 11-15): ports, rates and types of the attached devices.
constexpr const char* kPorts[] = {"", "COM1", "COM2", "COM3", "COM4", "USB", "RS485"};
// Shared by 3-bit and 4-bit fields, which can hold indexes up to 7 and 15.
constexpr const char* kTypes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};
constexpr const char* kPcRates[] = {"9600", "38400"};
constexpr const char* kPcRatesFiscal[] = {"9600", "38400", "57600"};
constexpr const char* kOnOff[] = {"0", "1"};
constexpr const char* kScanRates[] = {"1200", "2400", "4800", "9600", "19200"};
constexpr const char* kLineEnds[] = {"CR+LF", "CR", "LF"};

constexpr DeviceFieldDesc kDevices[] = {
    {10, 0, 3, "Port_PC", kPorts},       {10, 3, 2, "Baud_PC", kPcRates},      {10, 5, 1, "Online_PC", kOnOff},
    {10, 6, 3, "Port_PT", kPorts},       {11, 1, 3, "Type_PT", kTypes},        {12, 0, 3, "Port_Scan", kPorts},
    {12, 3, 3, "Baud_Scan", kScanRates}, {12, 6, 2, "EOL_Scan", kLineEnds},    {13, 0, 3, "Port_Scales1", kPorts},
    {13, 3, 4, "Type_Scales1", kTypes},  {13, 7, 3, "Port_Scales2", kPorts},   {14, 2, 4, "Type_Scales2", kTypes},
};
// The first twelve rows match kDevices in order, so an index range means the same fields in both
// modes; new rows belong at the end. Type_PT is 4 bits wide here, at bits 1 to 4 of byte 11, and
// the two added switches follow at 5 and 6.
constexpr DeviceFieldDesc kDevicesFiscal[] = {
    {10, 0, 3, "Port_PC", kPorts},       {10, 3, 2, "Baud_PC", kPcRatesFiscal}, {10, 5, 1, "Online_PC", kOnOff},
    {10, 6, 3, "Port_PT", kPorts},       {11, 1, 4, "Type_PT", kTypes},         {12, 0, 3, "Port_Scan", kPorts},
    {12, 3, 3, "Baud_Scan", kScanRates}, {12, 6, 2, "EOL_Scan", kLineEnds},     {13, 0, 3, "Port_Scales1", kPorts},
    {13, 3, 4, "Type_Scales1", kTypes},  {13, 7, 3, "Port_Scales2", kPorts},    {14, 2, 4, "Type_Scales2", kTypes},
    {11, 5, 1, "JODO_enabled", kOnOff},  {11, 6, 1, "JODO_PC_PORT", kOnOff},
};

constexpr const char* kRateHeads[] = {"RateAdd", "MaxRateAdd", "RateDisc", "MaxRateDisc"};
constexpr int kClockSize = 6;
constexpr int kRatePlaces = 2;

// ---- date formats ----
struct DateFormat {
    const char* name;
    int code;
};
constexpr DateFormat kDateFormats[] = {
    {"DD-MM-YYYY", 0}, {"DDMMYYYY", 0}, {"DDMMYY", 0}, {"MM-DD-YYYY", 1}, {"MMDDYYYY", 1}, {"MMDDYY", 1},
    {"YYYY-MM-DD", 2}, {"YYYYMMDD", 2}, {"YYMMDD", 2}, {"YYYY-DD-MM", 3}, {"YYYYDDMM", 3}, {"YYDDMM", 3},
};

bool Named(const char* head) { return head && *head; }

// The part of a name before its first "_".
std::string Stripped(const char* name) {
    const std::string text(name);
    return text.substr(0, text.find('_'));
}

bool LateGroup(int32_t group) { return group >= 9 && group <= 15; }

uint16_t U16(const uint8_t* block, size_t size, int at) {
    // The sign test has to come first: -1 cast to size_t plus 2 wraps round to 1 and could pass
    // the size test.
    if (at < 0 || static_cast<size_t>(at) + 2 > size) return 0;
    return static_cast<uint16_t>(block[at] | (block[at + 1] << 8));
}

// Low byte first, as U16 reads it: 0x1234 is stored as 34 12. A place beyond the block is left out
// silently.
void PutU16(uint8_t* block, size_t size, int at, uint16_t value) {
    if (at < 0 || static_cast<size_t>(at) + 2 > size) return;
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// ---- field primitives ------------------------------------------------------------------------

void WriteField(const RecordContext& ctx, uint8_t* buffer, size_t size, const FieldDesc& field) {
    if (!Named(field.head) || field.byte >= size) return;
    const int64_t value = static_cast<int64_t>(ToInt(ctx.Value(field.head))) - field.addend;
    // A value the width cannot hold, and a negative one, is written as all ones.
    SetBitField(buffer + field.byte, size - field.byte, field.bit, field.width, static_cast<uint64_t>(value));
}

void ReadField(const RecordContext& ctx, const uint8_t* buffer, size_t size, const FieldDesc& field) {
    if (!Named(field.head) || field.byte >= size) return;
    const uint64_t value = GetBitField(buffer + field.byte, size - field.byte, field.bit, field.width);
    ctx.Set(field.head, std::to_string(static_cast<int64_t>(value) + field.addend));
}

// WriteField does not ask whether ctx has the head, so the test here is what keeps the bits of
// absent settings as the buffer held them. ReadTableFields has no such test and sets the head of
// any named row that starts within the buffer.
void WriteTableFields(const RecordContext& ctx, uint8_t* buffer, size_t size, std::span<const FieldDesc> table) {
    for (const FieldDesc& field : table)
        if (Named(field.head) && ctx.Has(field.head)) WriteField(ctx, buffer, size, field);
}

void ReadTableFields(const RecordContext& ctx, const uint8_t* buffer, size_t size, std::span<const FieldDesc> table) {
    for (const FieldDesc& field : table) ReadField(ctx, buffer, size, field);
}

int CountTableHeads(const RecordContext& ctx, std::span<const FieldDesc> table) {
    int n = 0;
    for (const FieldDesc& field : table)
        if (Named(field.head) && ctx.Has(field.head)) ++n;
    return n;
}

// first and last are both included, last may run past the table, and first must not be negative.
// With strip, Port_Scales1 and Port_Scales2 both answer to Port, so a stripped range should cover
// one device.
void WriteDeviceFields(const RecordContext& ctx, uint8_t* buffer, size_t size, std::span<const DeviceFieldDesc> table,
                       int first, int last, bool strip) {
    for (int i = first; i <= last && i < static_cast<int>(table.size()); ++i) {
        const DeviceFieldDesc& field = table[static_cast<size_t>(i)];
        const std::string head = strip ? Stripped(field.head) : field.head;
        if (!ctx.Has(head) || field.byte >= size) continue;
        const std::string text = ctx.Value(head);
        // A name not in the list is the first entry (no port, the lowest rate, type 0).
        uint64_t value = 0;
        for (size_t v = 0; v < field.values.size(); ++v)
            if (EqualsNoCase(text, field.values[v])) {
                value = v;
                break;
            }
        SetBitField(buffer + field.byte, size - field.byte, field.bit, field.width, value);
    }
}

void ReadDeviceFields(const RecordContext& ctx, const uint8_t* buffer, size_t size,
                      std::span<const DeviceFieldDesc> table, int first, int last, bool strip) {
    for (int i = first; i <= last && i < static_cast<int>(table.size()); ++i) {
        const DeviceFieldDesc& field = table[static_cast<size_t>(i)];
        if (field.byte >= size) continue;
        const uint64_t value = GetBitField(buffer + field.byte, size - field.byte, field.bit, field.width);
        const std::string head = strip ? Stripped(field.head) : field.head;
        // A number past the end of the list is shown as it is: 2 in Baud_PC reads as 57600 with
        // the fiscal list of three rates and as 2 with the list of two.
        ctx.Set(head, value < field.values.size() ? std::string(field.values[value]) : std::to_string(value));
    }
}

// ---- receipt settings ------------------------------------------------------------------------

std::vector<ReceiptSetTable> ReceiptSetTables(const RecordContext& ctx) {
    // An empty result means that no table is defined for the group in this mode, as for groups 2
    // and 3 in either mode, and a caller has to allow for it. The spans point to constant arrays
    // and stay valid.
    const int32_t g = ctx.Group();
    if (ctx.FiscalOtherLanguage()) {
        if (g == 1 || g == 4 || g == 7) return {{kTableReceiptSet, kTableJ}};
        if (g == 5) return {{kTableReceiptSet, kTableK}};
        // The explicit span on one arm makes the other convert too; two bare arrays of different
        // length would decay to pointers and lose their sizes.
        if (g == 6 || g == 8 || g == 9 || g == 10) return {{kTableReceiptSet, ctx.NoBarcode() ? std::span<const FieldDesc>(kTableJ) : kTableK}};
        if (g >= 11 && g <= 15) return {{kTableReceiptSet, kTableE}};
        return {};
    }
    if (g == 5) return {{kTableReceiptSet2, kTableA}, {kTableReceiptSet, kTableB}};
    if (g == 6 || g == 8 || g == 9 || g == 10) return {{kTableReceiptSet, kTableG}};
    if (g >= 11 && g <= 15) return {{kTableReceiptSet, kTableF}};
    return {};
}

// ---- the service block -----------------------------------------------------------------------

// Where section 1..10 of the service block starts: a fixed part plus two spans whose lengths
// vary by model group, a and b (b counted in halves: section 8 takes half of it).
struct ServiceSection {
    int8_t fixed, timesA, halvesB;
};
// Worked out for groups 1, 2 and 4 to 10 (a = 2, b = 8) the sections start at 0, 2, 4, 8, 10, 12,
// 14, 18, 22 and 28; for 11 to 15 the last five are 18, 20, 24, 28 and 34.
constexpr ServiceSection kServiceSections[] = {
    {0, 0, 0},  {2, 0, 0},  {4, 0, 0},  {8, 0, 0},  {10, 0, 0},
    {10, 1, 0}, {12, 1, 0}, {12, 1, 1}, {12, 1, 2}, {18, 1, 2},
};

// An unknown group or section also gives 0, which is the true start of section 1, so the result
// alone does not tell the two apart.
int ServiceOffset(int32_t group, int section) {
    int a = 0, b = 0;
    if (group == 1 || group == 2 || (group >= 4 && group <= 10)) a = 2, b = 8;
    else if (group == 3) a = 2, b = 0;
    else if (group >= 11 && group <= 15) a = 8, b = 8;
    else return 0;
    if (section < 1 || section > static_cast<int>(std::size(kServiceSections))) return 0;
    const ServiceSection& s = kServiceSections[section - 1];
    return s.fixed + s.timesA * a + s.halvesB * b / 2;
}

int HeaderLineCount(int32_t group) { return LateGroup(group) ? 9 : 6; }

bool HasSys65At7(const RecordContext& ctx) {
    const int32_t g = ctx.Group();
    if (LateGroup(g)) return true;
    return (g == 7 || g == 8) && !ctx.NoBarcode();
}

// The last section is the 6-byte date, so its start plus 6 is the whole length: 34 bytes for group
// 1, 26 for group 3 and 40 for groups 11 to 15.
int ServiceBlockNeeded(int32_t group) { return ServiceOffset(group, 10) + kClockSize; }

bool HasDeviceFields(int32_t group) { return group >= 11 && group <= 15; }

FieldTable FirstSystemTable(const RecordContext& ctx) {
    const int column = (ctx.FiscalOtherLanguage() ? 2 : 0) + (LateGroup(ctx.Group()) ? 1 : 0);
    FieldTable table;
    for (const SystemRow& row : kFirstSystem) {
        const Place& p = row.places[column];
        if (p.width == 0) continue;
        table.push_back({static_cast<uint8_t>(p.byte), static_cast<uint8_t>(p.bit), static_cast<uint8_t>(p.width), row.name,
                         row.addend});
    }
    return table;
}

FieldTable SecondSystemTable(const RecordContext& ctx) {
    const int32_t g = ctx.Group();
    FieldTable table;
    if (g < 1 || g > 10) return table;
    for (const SecondRow& row : kSecondSystem) {
        bool use = false;
        switch (row.use) {
            case SecondRowUse::Always: use = true; break;
            case SecondRowUse::Group3: use = g == 3; break;
            case SecondRowUse::Sys65At7: use = HasSys65At7(ctx); break;
            case SecondRowUse::Groups9And10: use = g == 9 || g == 10; break;
        }
        if (use) table.push_back(row.field);
    }
    return table;
}

FieldTable ExtendedTable(const RecordContext& ctx) {
    const int32_t g = ctx.Group();
    FieldTable table;
    if (!HasDeviceFields(g)) return table;
    const bool fiscal = ctx.FiscalOtherLanguage();
    for (const ExtendedRow& row : kExtended) {
        bool use = false;
        switch (row.use) {
            case ExtendedRowUse::Always: use = true; break;
            case ExtendedRowUse::NotFiscalOther: use = !fiscal; break;
            case ExtendedRowUse::Groups11And12: use = g == 11 || g == 12; break;
            case ExtendedRowUse::FiscalOther: use = fiscal; break;
        }
        if (use) table.push_back(row.field);
    }
    return table;
}

std::span<const DeviceFieldDesc> DeviceFieldTable(const RecordContext& ctx) {
    if (ctx.FiscalOtherLanguage()) return kDevicesFiscal;
    return kDevices;
}

// Changes the block in place: heads that ctx does not have leave their bits as they were, so the
// block should already hold the settings that are to be kept.
void WriteServiceFields(const RecordContext& ctx, uint8_t* block, size_t size) {
    const int32_t g = ctx.Group();
    WriteTableFields(ctx, block, size, FirstSystemTable(ctx));
    int p = 0;
    if (HasDeviceFields(g)) {
        const auto devices = DeviceFieldTable(ctx);
        WriteDeviceFields(ctx, block, size, devices, 0, static_cast<int>(devices.size()) - 1, false);
        WriteTableFields(ctx, block, size, ExtendedTable(ctx));
        // Start of the rates, equal to section 7 of ServiceOffset: 20 here and 14 in the other
        // branch. The read and the write function must both follow if that table changes.
        p = 20;
    } else {
        WriteTableFields(ctx, block, size, SecondSystemTable(ctx));
        p = 14;
    }
    if (g != 3) {
        for (int i = 0; i < 4; ++i) {
            if (!ctx.Has(kRateHeads[i])) continue;
            // The rates with 2 decimals, their limits as integers; the low 16 bits of each.
            const int64_t value = i % 2 == 0 ? ParseFixed64(ctx.Value(kRateHeads[i]), kRatePlaces, ctx.config.Decimal())
                                             : ToBigInt(ctx.Value(kRateHeads[i]));
            // RateAdd 12.50 is stored as 1250 and MaxRateAdd 50 as 50, in neighbouring 2-byte
            // places.
            PutU16(block, size, p + 2 * i, static_cast<uint16_t>(value));
        }
        p += 8;
    } else {
        // Group 3 has no rates, so its time starts where they would be; sections 7 to 9 all begin
        // at 14 there.
        p = 14;
    }
    const char* clock[] = {"ECR_Time", "ECR_Date"};
    for (int i = 0; i < 2; ++i) {
        if (!ctx.Has(clock[i])) continue;
        std::string text = ctx.Value(clock[i]).substr(0, kClockSize);
        // Pads on the right, so 1230 becomes 123000; six characters are copied without a
        // terminating zero.
        text.resize(kClockSize, '0');
        const int at = p + i * kClockSize;
        if (at >= 0 && static_cast<size_t>(at + kClockSize) <= size) std::memcpy(block + at, text.data(), kClockSize);
    }
}

// Sets heads without asking whether ctx has them. Its offsets have to be those of
// WriteServiceFields, or a value read and written back would land elsewhere.
void ReadServiceFields(const RecordContext& ctx, const uint8_t* block, size_t size) {
    const int32_t g = ctx.Group();
    ReadTableFields(ctx, block, size, FirstSystemTable(ctx));
    int p = 0;
    if (HasDeviceFields(g)) {
        const auto devices = DeviceFieldTable(ctx);
        ReadDeviceFields(ctx, block, size, devices, 0, static_cast<int>(devices.size()) - 1, false);
        ReadTableFields(ctx, block, size, ExtendedTable(ctx));
        p = 20;
    } else {
        ReadTableFields(ctx, block, size, SecondSystemTable(ctx));
        p = 14;
    }
    if (g != 3) {
        for (int i = 0; i < 4; ++i) {
            // A block that ends too early gives 0 here, and the head is still set; the time and
            // date below are skipped in that case.
            const uint16_t value = U16(block, size, p + 2 * i);
            ctx.Set(kRateHeads[i], i % 2 == 0 ? FormatFixed(value, kRatePlaces, ctx.config.Decimal()) : std::to_string(value));
        }
        p += 8;
    } else {
        p = 14;
    }
    const char* clock[] = {"ECR_Time", "ECR_Date"};
    for (int i = 0; i < 2; ++i) {
        const int at = p + i * kClockSize;
        if (at < 0 || static_cast<size_t>(at + kClockSize) > size) continue;
        ctx.Set(clock[i], std::string(reinterpret_cast<const char*>(block + at), kClockSize));
    }
}

// ---- settings in the service block -----------------------------------------------------------

FieldTable RoundFields(const RecordContext& ctx) {
    // The same bits as Sys16, Sys15, Sys11, Sys14, Sys13 and Sys23 of the first system table, in
    // this order. PROGPrice below has the bits of Sys27, including its shift by one in the late
    // groups.
    FieldTable table = {
        {0, 0, 3, "DSubtotal", 0}, {0, 3, 3, "PPrice", 0},    {0, 6, 2, "TSubtotal", 0},
        {1, 0, 3, "PTAX", 0},      {1, 3, 3, "PSubtotal", 0}, {2, 0, 2, "PAmount", 0},
    };
    if (ctx.FiscalOtherLanguage()) table.push_back({3, static_cast<uint8_t>(LateGroup(ctx.Group()) ? 5 : 4), 2, "PROGPrice", 0});
    return table;
}

// DPrice and DTAX share the bits of DSubtotal, and DAmount those of PAmount, so of two different
// values the one written last stays. ProgPrice joins them outside fiscal other-language mode; in
// it RoundFields gives PROGPrice bits of its own.
FieldTable RoundAliases(const RecordContext& ctx) {
    FieldTable table = {{0, 0, 3, "DPrice", 0}, {0, 0, 3, "DTAX", 0}, {2, 0, 2, "DAmount", 0}};
    if (!ctx.FiscalOtherLanguage()) table.push_back({0, 0, 3, "ProgPrice", 0});
    return table;
}

// FreeLines has the bits of Sys24, and Logo_ON_Journal that of Sys64.
FieldTable PrintFields(const RecordContext& ctx) {
    FieldTable table = {{2, 2, 3, "FreeLines", 0}};
    if (ctx.Group() == 3) table.push_back({12, 5, 1, "Logo_ON_Journal", 0});
    return table;
}

// Same bits as Sys25: 3 bits count to 7, enough for the 6 header lines of the early groups, while
// 9 lines need the fourth bit.
FieldDesc UpLinesField(const RecordContext& ctx) {
    return {2, 5, static_cast<uint8_t>(LateGroup(ctx.Group()) ? 4 : 3), "UpLines", 0};
}

// The bit of Sys22, which moves up by one where Sys25 is wider.
FieldDesc DateFormatField(const RecordContext& ctx) {
    return {3, static_cast<uint8_t>(LateGroup(ctx.Group()) ? 2 : 1), 1, "DateFormat", 0};
}

// Section 6 starts at byte 12 for groups 1 to 10 and at 18 for 11 to 15, so this is the bit of
// Sys63.
FieldDesc GraphicLogoField(const RecordContext& ctx) {
    return {static_cast<uint8_t>(ServiceOffset(ctx.Group(), 6)), 4, 1, "GRLogo", 0};
}

bool HasSecondGraphicLogo(const RecordContext& ctx) {
    return ctx.FiscalOtherLanguage() && ctx.Group() >= 11 && ctx.Group() <= 15;
}

// The bit of Sys66; it has this meaning only while HasSecondGraphicLogo holds, which the function
// does not test.
FieldDesc SecondGraphicLogoField(const RecordContext&) { return {19, 6, 1, "GRLogoD", 0}; }

// The order of the date parts decides the code: DDMMYY and DD-MM-YYYY both give 0, and an unknown
// name gives -1.
int DateFormatCode(const std::string& name) {
    for (const DateFormat& format : kDateFormats)
        if (EqualsNoCase(name, format.name)) return format.code;
    return -1;
}

// Gives the first name in the table with that code, so DDMMYY comes back as DD-MM-YYYY and the
// dashed forms must stay in front.
const char* DateFormatName(int code) {
    for (const DateFormat& format : kDateFormats)
        if (format.code == code) return format.name;
    return "";
}

}  // namespace ecr
