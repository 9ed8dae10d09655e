#pragma once
// The component's own texts for its statuses, in the language Initialize chose.
#include <cstdint>
#include <string>

namespace kelvox {

enum class Language { Czech, Slovak, English };

// The text of a status, or null when the component has none for it.
const char16_t* StatusText(int32_t status, Language language);

// For the invariant tests: the statuses the table lists.
int StatusTextCount();
int32_t StatusTextAt(int i);

}  // namespace kelvox
