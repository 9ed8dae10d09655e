/*
 * Turns result codes of the component's calls into readable text, and a code that signals failure
 * into a CComCallError carrying both; any other code lets the caller go on.
 */
#include "ecr/component/component_com.h"

#include <cstdio>

#include "ecr/frame/exceptions.h"

namespace ecr {

namespace {

struct ResultText {
    kelvox::HRESULT result;
    const char* text;
};

constexpr ResultText kResultTexts[] = {
    {kelvox::kE_FAIL, "Unspecified failure"},
    {kelvox::kE_POINTER, "Invalid pointer"},
    {kelvox::kE_INVALIDARG, "Invalid argument"},
    {kelvox::kE_OUTOFMEMORY, "Out of memory"},
};

}  // namespace

std::string ComResultText(kelvox::HRESULT result) {
    for (const auto& row : kResultTexts)
        if (row.result == result) return row.text;
    // The longest result is 24 characters: 16 of fixed text and eight hexadecimal digits.
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(result));
    return text;
}

void CheckComCall(kelvox::HRESULT result) {
    if (kelvox::Failed(result)) throw CComCallError(result, ComResultText(result));
}

}  // namespace ecr
