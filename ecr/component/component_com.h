#pragma once
// Calls of the communication component: a call that fails as a call (a negative result code)
// ends the export's step with error 33998 and the code's message.
#include <string>

#include "links/component/comm_lib.h"

namespace ecr {

// Throws CComCallError (exceptions.h) for a failing result code.
void CheckComCall(kelvox::HRESULT result);

// The message of a result code: the known codes by name, any other as its number.
std::string ComResultText(kelvox::HRESULT result);

}  // namespace ecr
