#pragma once
// The internal results of setting a configuration variable: CEcrConfig::Set (config.h), the
// connection's setters and the drivers' answers to ECR_ConfigSet.

namespace ecr {

// Internal results of CEcrConfig::Set and of the connection's setters.
inline constexpr int kSetUnknownName = 0;        // the library does not know the name
inline constexpr int kSetBadModemSwitch = 1;     // also: a parser gave an unexpected result
inline constexpr int kSetStored = 34000;
inline constexpr int kSetOutOfRange = 34002;
inline constexpr int kSetNotNumber = 34004;      // or a type row that is not selectable
inline constexpr int kSetRefused = 34005;        // cannot be set (bad text, empty, JOB)

// Further answers of the component family's session driver (IFamilyDriver::SessionConfigSet).
inline constexpr int kDriverHandled = 2;             // the driver kept the value: success
inline constexpr int kDriverStop = 3;                // the export returns 0, error untouched
inline constexpr int kDriverSetAccepted = 34001;     // the library sets it too; success
inline constexpr int kDriverSetUnsupported = 34003;  // the library sets it too; else 34004

// Answers of the terminal link's ConfigSet.
inline constexpr int kTerminalAccepted = 34000;
inline constexpr int kTerminalReadBackDiffers = 1;
inline constexpr int kTerminalNotAccepted = 0;
// The terminal link refused the value: its setting cannot hold the number (the terminal link
// library's own error number for it is the same).
inline constexpr int kTerminalOutOfRange = 34002;

}  // namespace ecr
