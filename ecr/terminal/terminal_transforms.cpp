/*
 * Reshapes the shared record around a transfer, where the terminal's data model differs from the
 * host's. PrepareTableSend and PrepareTableReceive run before the transfer and FinishTableReceive
 * after the values have arrived; each picks its steps by table id. Some steps change the record
 * alone, others replace the terminal's heads and values through the port. Inverting FRAC and
 * swapping the currency type are flips, so running them twice for one transfer would undo them.
 */
#include "ecr/terminal/terminal_transforms.h"

#include "ecr/terminal/terminal_port.h"
#include "ecr/terminal/terminal_tables.h"
#include "ecr/terminal/terminal_values.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/record.h"
#include "ecr/frame/table_ids.h"

namespace ecr {
namespace {

constexpr char kFrac[] = "FRAC";
constexpr char kBarcode[] = "BARCODE";
constexpr char kPluId[] = "PLU_ID";
constexpr char kValue[] = "VALUE";
constexpr char kDiscAddOn[] = "DISC_ADD_ON";
constexpr char kType[] = "TYPE";
constexpr char kPlaces[] = "VALUE_2";

bool Has(const CEcrRecord& record, const char* name) { return record.FindHead(name) >= 0; }

// A value by name, with the table's default when it is missing.
std::string ByName(const CEcrRecord& record, const char* name) { return record.GetValueByName(name, true); }

// The terminal's head list and values replaced by the record's, leaving out one field.
void SendRecordWithout(const CEcrRecord& record, ITerminalPort& port, char decimal, const char* left) {
    // Both lists are emptied first, because the port can only append: old entries would otherwise
    // stay in front of the new ones.
    port.HeadRemoveAll();
    port.DataRemoveAll();
    for (int i = 0; i < record.GetHeadCount(); ++i) {
        const std::string head = record.GetHead(i);
        // Skips the head and its value together, so the two lists stay in step.
        if (EqualsNoCase(head, left)) continue;
        port.HeadAdd(head);
        PutTerminalValue(port, record.GetValue(i), decimal);
    }
}

}  // namespace

void PutTerminalValue(ITerminalPort& port, const std::string& value, char decimal) {
    port.SetData(ToTerminalNumber(value, decimal));
}

bool InvertFrac(CEcrRecord& record) {
    if (!Has(record, kFrac)) return false;
    // "0" becomes "1" and "1" becomes "0", so the same step serves sending and receiving. Other
    // values do not survive a round trip: "3" becomes "0" and then "1".
    record.SetValue(kFrac, ToInt(ByName(record, kFrac)) < 1 ? "1" : "0");
    return true;
}

bool CopyBarcode(CEcrRecord& record) {
    if (!Has(record, kBarcode)) return false;
    // The presence of the head decides, not its content: whatever ByName returns for BARCODE
    // replaces the value of PLU_ID.
    record.SetValue(kPluId, ByName(record, kBarcode));
    return true;
}

void SendAddonSigned(CEcrRecord& record, ITerminalPort& port, char decimal) {
    const std::string value = ByName(record, kValue);
    // VALUE "5" with DISC_ADD_ON "1" goes out as "-5", and the record keeps the signed value. An
    // empty VALUE stays empty, so no lone "-" is sent. VALUE is expected without a sign, as the
    // minus is put in front unconditionally.
    if (!value.empty() && ToInt(ByName(record, kDiscAddOn)) == 1) record.SetValue(kValue, "-" + value);
    SendRecordWithout(record, port, decimal, kDiscAddOn);
}

void SendAddonHeads(CEcrRecord& record, ITerminalPort& port) {
    port.HeadRemoveAll();
    // Values are cleared although only heads follow, so none from an earlier transfer stay under
    // the new list.
    port.DataRemoveAll();
    for (const auto& head : record.Heads())
        if (!EqualsNoCase(head, kDiscAddOn)) port.HeadAdd(head);
}

// Reverses SendAddonSigned after a receive: "-5" becomes VALUE "5" with flag "1", and "5" stays
// with flag "0". An empty VALUE leaves both fields untouched.
void SplitAddonSign(CEcrRecord& record) {
    const std::string value = ByName(record, kValue);
    if (value.empty()) return;
    if (value[0] == '-') {
        record.SetValue(kValue, value.substr(1));
        record.SetValue(kDiscAddOn, "1");
    } else {
        record.SetValue(kDiscAddOn, "0");
    }
}

bool RenameReportHeads(CEcrRecord& record, int32_t tableId, ITerminalPort& port) {
    bool renamed = false;
    for (int i = 0; i < record.GetHeadCount(); ++i) {
        for (const auto& pair : ReportFieldRenames(tableId)) {
            if (EqualsNoCase(record.GetHead(i), pair.hostName)) {
                // Replaced by index, so the head keeps its position and the value at that index
                // still belongs to it.
                record.SetHead(i, pair.terminalName);
                renamed = true;
                break;
            }
        }
    }
    if (renamed) {
        // The port has no call to rename a single head, so one changed name means sending the
        // whole list again.
        port.HeadRemoveAll();
        for (const auto& head : record.Heads()) port.HeadAdd(head);
    }
    return renamed;
}

// Only the record is changed, as the transfer is over: a monthly TAX0 that went out as TAX_0
// becomes TAX0 again. The match ignores case and writes the table's spelling, so a head given as
// "tax0" ends as "TAX0".
void RestoreReportHeads(CEcrRecord& record, int32_t tableId) {
    for (int i = 0; i < record.GetHeadCount(); ++i) {
        for (const auto& pair : ReportFieldRenames(tableId)) {
            if (EqualsNoCase(record.GetHead(i), pair.terminalName)) {
                record.SetHead(i, pair.hostName);
                break;
            }
        }
    }
}

bool SwapCurrencyType(CEcrRecord& record) {
    const std::string type = ByName(record, kType);
    // Tested before the conversion, so that a missing type is not taken for type 0 and turned into
    // "2".
    if (type.empty()) return false;
    const int32_t value = ToInt(type);
    if (value != 0 && value != 2) return false;
    // The swap is its own inverse, so it runs unchanged before a send and after a receive; type 1
    // passes through both.
    record.SetValue(kType, value == 0 ? "2" : "0");
    return true;
}

bool SendScaledRate(CEcrRecord& record, ITerminalPort& port, char decimal) {
    // The index is kept so that the loop below can send the scaled rate in this place while the
    // record's own VALUE stays unscaled.
    const int valueAt = record.FindHead(kValue);
    if (valueAt < 0) return false;
    const bool hasPlaces = Has(record, kPlaces);
    const int32_t exponent = hasPlaces ? ToInt(ByName(record, kPlaces)) : 0;
    // Has to run before VALUE_2 is overwritten, since it needs the host's exponent from that
    // field.
    const ScaledRate rate = ScaleRate(ByName(record, kValue), exponent, decimal);
    port.HeadRemoveAll();
    port.DataRemoveAll();
    // Stored in the record so that the loop sends it at its own position. From here VALUE_2 holds
    // decimal places beside an unscaled VALUE, so the record itself must not be sent again.
    if (hasPlaces) record.SetValue(kPlaces, std::to_string(rate.places));
    for (int i = 0; i < record.GetHeadCount(); ++i) {
        port.HeadAdd(record.GetHead(i));
        PutTerminalValue(port, i == valueAt ? rate.value : record.GetValue(i), decimal);
    }
    // Added for the terminal only; the record gets no new head. Zero places are left out, as they
    // would not change the rate.
    if (!hasPlaces && rate.places != 0) {
        port.HeadAdd(kPlaces);
        PutTerminalValue(port, std::to_string(rate.places), decimal);
    }
    return true;
}

void NegateCurrencyPlaces(CEcrRecord& record) {
    if (!Has(record, kPlaces)) return;
    // Two decimal places become exponent -2. Widened to 64 bits first, because the lowest 32-bit
    // value has no positive counterpart and negating it would overflow.
    record.SetValue(kPlaces, std::to_string(-static_cast<int64_t>(ToInt(ByName(record, kPlaces)))));
}

// For PLU the record is changed and `changed` asks for the values to be sent; if neither head is
// present, the mark stays as the caller set it. ADDON goes out completely here, so its mark is
// cleared.
void PrepareTableSend(int32_t tableId, CEcrRecord& record, ITerminalPort& port, char decimal, bool& changed) {
    switch (tableId) {
        case kTablePlu:
            if (InvertFrac(record)) changed = true;
            if (CopyBarcode(record)) changed = true;
            break;
        case kTableAddon:
            SendAddonSigned(record, port, decimal);
            changed = false;
            break;
        case kTableCurrency:
            // A swapped type must reach the terminal even when there is no rate to scale;
            // the scaling sends every value itself, so a later resend cannot undo it.
            if (SwapCurrencyType(record)) changed = true;
            if (SendScaledRate(record, port, decimal)) changed = false;
            break;
        default: break;
    }
}

void PrepareTableReceive(int32_t tableId, CEcrRecord& record, ITerminalPort& port, bool& changed) {
    switch (tableId) {
        case kTableAddon:
            changed = false;
            SendAddonHeads(record, port);
            break;
        case kTableDaily:
        // Unlike ADDON, the reports leave `changed` alone.
        case kTableMonthly: RenameReportHeads(record, tableId, port); break;
        default: break;
    }
}

// Undoes the send-side changes on received data. The barcode copied into PLU_ID is not copied
// back, and a received currency VALUE stays as it is: 123 with 2 places reads as 123 x 10^-2 once
// the places are negated.
void FinishTableReceive(int32_t tableId, CEcrRecord& record) {
    switch (tableId) {
        case kTablePlu: InvertFrac(record); break;
        case kTableAddon: SplitAddonSign(record); break;
        case kTableDaily:
        case kTableMonthly: RestoreReportHeads(record, tableId); break;
        case kTableCurrency:
            // The two currency steps touch different fields, VALUE_2 and TYPE, so their order does
            // not matter.
            NegateCurrencyPlaces(record);
            SwapCurrencyType(record);
            break;
        default: break;
    }
}

}  // namespace ecr
