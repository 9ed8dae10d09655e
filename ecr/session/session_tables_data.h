#pragma once
// The second family's tables as data: for every table id of the catalogue what a receive and a
// send do (device table, settings objects, report, job, ...), and the lists of settings
// objects ({object id, field name}) that a settings table is made of.
#include <cstdint>
#include <span>

#include "ecr/frame/table_ids.h"

namespace ecr {

// One settings object of a list. In a repeated list the first entry may have id 0: it names
// the record's index field. A list ends with an entry without a name.
struct ObjectEntry {
    uint16_t id;
    const char* name;
};

// The settings-object list of a table id (INFO shares FLAGS); null for a table without one.
const ObjectEntry* ObjectListOf(int32_t tableId);
// The entries of a list before its end (for the invariant tests).
std::span<const ObjectEntry> ObjectEntries(const ObjectEntry* list);
const ObjectEntry* TaxObjects();
const ObjectEntry* PrinterObjects();

// What a receive or a send of a table does.
enum class SessionStep : uint8_t {
    Unsupported,      // error 999
    DeviceTable,      // argument: device table number
    Objects,          // the table's settings objects
    Tax,              // repeated tax objects, or the fiscal tax write
    Report,           // argument: period (0 daily, 1 monthly, 2 yearly)
    GrandTotals,
    PluReportClear,   // report run 1, default print byte, clearing
    PeriodClear,      // report run 11, argument: first byte (period), clearing
    Currency,
    Logo,             // GRLOGO and GRLOGOD
    MemoryImage,
    DateTime,
    Rounding,
    Print,
    Printers,         // repeated printer objects
    StockAddition,
    Lock,
    Unlock,
    Journal,          // JOURNAL and RECEIPT
    JournalClear,     // argument: kind (1 text journal, 0 receipts)
    ReportByName,
};

// Conditions under which a direction is refused with 999.
inline constexpr uint8_t kRefuseFiscalReceive = 1;   // FISCAL set
inline constexpr uint8_t kRefuseFiscalSend = 2;      // FISCAL set
inline constexpr uint8_t kRefuseFiscalNotCzech = 4;  // FISCAL set and LANGUAGE not 1029, both ways
inline constexpr uint8_t kInvertAddOnType = 8;       // Type_Add_On crosses as 1 - value

struct SessionDispatch {
    int32_t id;
    SessionStep receive;
    int receiveArg;
    SessionStep send;
    int sendArg;
    uint8_t flags;
};

std::span<const SessionDispatch> SessionDispatchTable();
const SessionDispatch* FindSessionDispatch(int32_t tableId);

// The highest table id the driver serves.
inline constexpr int32_t kHighestSessionTable = 209;

}  // namespace ecr
