#pragma once
// Settings of the serial registers as bit fields: the receipt settings records and the service
// block, the composite record of the register's system settings (switches, receipt and register
// numbers, the ports of attached devices, the percent add-on rates and the clock). A field is a
// descriptor {byte, bit offset, width, head, addend}: the bits run from the offset upward through
// the following bytes. Writing takes the head's integer less the addend and writes a value the
// width cannot hold, or a negative one, as all ones; reading gives the value plus the addend.
// Only the fields whose heads the host's record holds are written, so one setting can be
// changed without knowing the others.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ecr {

struct RecordContext;

struct FieldDesc {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    const char* head;   // null or "": no field (the row is skipped)
    int8_t addend;
};

// A field whose value is the index of its name in a list.
struct DeviceFieldDesc {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    const char* head;
    std::span<const char* const> values;
};

using FieldTable = std::vector<FieldDesc>;

void WriteField(const RecordContext& ctx, uint8_t* buffer, size_t size, const FieldDesc& field);
void ReadField(const RecordContext& ctx, const uint8_t* buffer, size_t size, const FieldDesc& field);
// Every named field whose head the record holds.
void WriteTableFields(const RecordContext& ctx, uint8_t* buffer, size_t size, std::span<const FieldDesc> table);
// Every named field.
void ReadTableFields(const RecordContext& ctx, const uint8_t* buffer, size_t size, std::span<const FieldDesc> table);
// Named fields whose head the record holds.
int CountTableHeads(const RecordContext& ctx, std::span<const FieldDesc> table);

// `strip`: the head is the name up to its first "_" (the device tables' windows).
void WriteDeviceFields(const RecordContext& ctx, uint8_t* buffer, size_t size, std::span<const DeviceFieldDesc> table,
                       int first, int last, bool strip);
void ReadDeviceFields(const RecordContext& ctx, const uint8_t* buffer, size_t size,
                      std::span<const DeviceFieldDesc> table, int first, int last, bool strip);

// ---- receipt settings ----

// One receipt-settings record (20 bytes) of a table id: 200, or 125 for the second record of
// the models that keep two.
struct ReceiptSetTable {
    int32_t tableId;
    std::span<const FieldDesc> fields;
};
inline constexpr int kReceiptSetSize = 20;
// The records of the model and mode, in the order they are written; empty: the model keeps none.
std::vector<ReceiptSetTable> ReceiptSetTables(const RecordContext& ctx);

// ---- the service block ----

inline constexpr int kServiceBlockSize = 100;

// First byte of a section of the block (1 .. 10), by model group: 6 the byte of the graphic
// logo switch, 7 and 8 the percent add-on slots, 9 the clock's time and 10 its date.
int ServiceOffset(int32_t group, int section);
// Header lines of the receipt: 9 on model groups 9 to 15, else 6.
int HeaderLineCount(int32_t group);
bool HasSys65At7(const RecordContext& ctx);
// The bytes a block must hold for the model's sections.
int ServiceBlockNeeded(int32_t group);

// The tables of the block for the model and mode.
FieldTable FirstSystemTable(const RecordContext& ctx);
FieldTable SecondSystemTable(const RecordContext& ctx);       // model groups 1 to 10
FieldTable ExtendedTable(const RecordContext& ctx);           // model groups 11 to 15
std::span<const DeviceFieldDesc> DeviceFieldTable(const RecordContext& ctx);   // 12 or 14 rows
bool HasDeviceFields(int32_t group);

// The SERVICE record: the present heads into the block; every head out of it.
void WriteServiceFields(const RecordContext& ctx, uint8_t* block, size_t size);
void ReadServiceFields(const RecordContext& ctx, const uint8_t* block, size_t size);

// ---- settings kept in the service block ----

FieldTable RoundFields(const RecordContext& ctx);
FieldTable RoundAliases(const RecordContext& ctx);   // read only
FieldTable PrintFields(const RecordContext& ctx);
FieldDesc UpLinesField(const RecordContext& ctx);
FieldDesc DateFormatField(const RecordContext& ctx);
FieldDesc GraphicLogoField(const RecordContext& ctx);
// The second graphic logo's switch: only in fiscal other-language mode on model groups 11-15.
bool HasSecondGraphicLogo(const RecordContext& ctx);
FieldDesc SecondGraphicLogoField(const RecordContext& ctx);

// Date formats: the code of a format name (without regard to case), -1 when unknown; the first
// name of a code.
int DateFormatCode(const std::string& name);
const char* DateFormatName(int code);

}  // namespace ecr
