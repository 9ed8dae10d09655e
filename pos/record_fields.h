#pragma once
// Values in and out of the session's payloads, as the data exports see them: AddData appends
// one value (and its name in complete packets) to the payload to send, GetData takes the next
// value and its name off the received payload, GetIndex reports the index value.
#include <string>
#include <string_view>

#include "pos/session.h"
#include "pos/settings.h"

namespace pos {

// Appends one value; `utf16` marks it as UTF-16 big-endian already.
void AddData(Session& session, const CPosConfig& config, std::string_view value, bool utf16);
// The next received value and its name: the cursor after the step, 0 when none is left.
// rawUnits keeps UTF-16 values as byte pairs and widens 8-bit ones.
int GetData(Session& session, const CPosConfig& config, std::string& value, std::string& name,
            bool rawUnits);
// The next (key, value) pair: the cursor after the step, 0 (value untouched) when none is left.
int GetDataKeyb(Session& session, const CPosConfig& config, std::string& value, std::string& key);
// POS_GetIndex: with INDEX 2 or more the kept value up to its first ";" (kept so), otherwise
// the data-packet counter.
const std::string& GetIndex(Session& session, const CPosConfig& config);

// Job 61: a callback record of the terminal; job 62: the journal end marker.
bool IsCallbackRecord(const std::string& value);
bool IsJournalEndMarker(const std::string& value);
// Whether a payload still holds a value field.
bool HasValueField(const Bytes& payload);

}  // namespace pos
