#pragma once
// Where the terminal's data model differs from the register library's, the terminal family
// reshapes the shared record on its way: PLU (FRAC inverted, barcode as PLU number), ADDON
// (the discount flag as the sign of VALUE), DAILY and MONTHLY (counters under the terminal's
// names), CURRENCY (types 0 and 2 swapped, the rate scaled). The steps change the record in
// place; those that must send the record themselves do it through the port.
#include <cstdint>
#include <string>

namespace ecr {

class CEcrRecord;
class ITerminalPort;

// One value to the terminal, its decimal mark turned into ".".
void PutTerminalValue(ITerminalPort& port, const std::string& value, char decimal);

// FRAC := "1" when it reads below 1 (empty included), else "0". False without a FRAC head.
bool InvertFrac(CEcrRecord& record);
// PLU_id := Barcode. False without a Barcode head.
bool CopyBarcode(CEcrRecord& record);
// VALUE := "-" VALUE when DISC_ADD_ON is 1; then the terminal's head list and values are
// replaced by the record's, without DISC_ADD_ON.
void SendAddonSigned(CEcrRecord& record, ITerminalPort& port, char decimal);
// The terminal's head list replaced by the record's heads without DISC_ADD_ON.
void SendAddonHeads(CEcrRecord& record, ITerminalPort& port);
// A received VALUE: its "-" becomes DISC_ADD_ON "1", else DISC_ADD_ON "0".
void SplitAddonSign(CEcrRecord& record);
// Host names of the report's counters become the terminal's; when one changed, the terminal's
// head list is sent again. False when nothing was renamed.
bool RenameReportHeads(CEcrRecord& record, int32_t tableId, ITerminalPort& port);
// The terminal's names back to the host's, in the record only.
void RestoreReportHeads(CEcrRecord& record, int32_t tableId);
// TYPE 0 <-> 2; any other value stays. False when nothing changed.
bool SwapCurrencyType(CEcrRecord& record);
// The rate Value x 10^Value_2 as the terminal keeps it: heads and values are sent again with
// Value scaled and Value_2 as decimal places (added last when the record lacks it and the
// places are not 0). False, and nothing sent, without a Value head.
bool SendScaledRate(CEcrRecord& record, ITerminalPort& port, char decimal);
// A received Value_2 (decimal places) back to the host's exponent.
void NegateCurrencyPlaces(CEcrRecord& record);

// The steps around a transfer, by table. `changed` is the mark that makes the send pass every
// value to the terminal again; steps that send the record themselves clear it.
void PrepareTableSend(int32_t tableId, CEcrRecord& record, ITerminalPort& port, char decimal, bool& changed);
void PrepareTableReceive(int32_t tableId, CEcrRecord& record, ITerminalPort& port, bool& changed);
void FinishTableReceive(int32_t tableId, CEcrRecord& record);

}  // namespace ecr
