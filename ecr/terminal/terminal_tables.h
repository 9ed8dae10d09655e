#pragma once
// The constant tables of the terminal family: which terminal job serves a table of the
// catalogue, under which names the terminal link keeps some configuration keys, which keys
// stay with the register library, and the names the terminal gives the counters of its daily
// and monthly reports.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

struct TerminalJobRow {
    int32_t tableId;
    int32_t job;
};

struct TerminalKeyRow {
    const char* hostKey;      // upper case, as the host names it
    const char* terminalKey;  // the terminal link's name of the same setting
};

struct ReportFieldRename {
    const char* hostName;
    const char* terminalName;
};

std::span<const TerminalJobRow> TerminalJobTable();
// The terminal job of a catalogue table id; none when the terminal has no job for it.
std::optional<int32_t> TerminalJobFor(int32_t tableId);

std::span<const TerminalKeyRow> TerminalKeyTable();
// The terminal link's name for an upper-case key; the key itself when it keeps it unchanged.
std::string TerminalKeyFor(std::string_view upperKey);

// Keys of the PC-side modem: they belong to the register library and never reach the
// terminal link, which has a modem of its own under the same names.
std::span<const char* const> KeptBackKeys();
bool IsKeptBackKey(std::string_view upperKey);

// The renames of the daily (10) and monthly (11) reports; empty for any other table.
std::span<const ReportFieldRename> ReportFieldRenames(int32_t tableId);

}  // namespace ecr
