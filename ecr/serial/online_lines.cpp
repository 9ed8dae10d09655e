/*
 * Maps each online line type to its two send rules and its byte layout in a table checked at
 * compile time, and gives callers a row through one range-checked lookup.
 */
#include "ecr/serial/online_lines.h"

#include <iterator>

namespace ecr {

namespace {

// Indexed by type. With ENABLE_FAST_ONLINE every line is collected, except the end and the
// blank clearing line, which keep their rule, and a flush, which has nothing it could send.
constexpr OnlineLineType kOnlineLines[] = {
    {kLineFlush, "flush", kSendCollected, kNothing, OnlineLayout::NoLine},
    {kLineSale, "sale", kCollect, kCollect, OnlineLayout::Item},
    {kLineReturn, "return", kCollect, kCollect, OnlineLayout::Item},
    {kLineEnd, "end", kCollectAndSend, kCollectAndSend, OnlineLayout::TypeOnly},
    {kLineVoid, "void", kSendCollectedThenAlone, kCollect, OnlineLayout::TypeOnly},
    {kLineDepartment, "department", kCollectAndSend, kCollect, OnlineLayout::Department},
    {kLineItemAlone, "item alone", kSendCollectedThenAlone, kCollect, OnlineLayout::Item},
    {kLineStoredPlu, "stored PLU", kCollect, kCollect, OnlineLayout::StoredPlu},
    {kLineSubtotal, "subtotal", kCollect, kCollect, OnlineLayout::TypeOnly},
    {kLineCancel, "cancel", kSendCollectedThenAlone, kSendCollectedThenAlone, OnlineLayout::TypeOnly},
    {kLineUnused, "unused", kCollect, kCollect, OnlineLayout::NoLine},
    {kLineText, "text", kCollect, kCollect, OnlineLayout::Text},
    {kLineText2, "text 2", kCollect, kCollect, OnlineLayout::Text},
    {kLinePluCall, "PLU call", kSendCollectedThenAlone, kCollect, OnlineLayout::PluCall},
    {kLinePayment, "payment", kCollect, kCollect, OnlineLayout::Payment},
};
// Fifteen rows for types 0 to 14. FindOnlineLine lets each of these numbers through, so a missing
// row would be read past the table's end.
static_assert(std::size(kOnlineLines) == kLineLast + 1);

// The lookup uses the type as the index, so two swapped rows would give a line the rule and layout
// of another type.
constexpr bool RowsInTypeOrder() {
    for (int i = 0; i < static_cast<int>(std::size(kOnlineLines)); ++i)
        if (kOnlineLines[i].type != i) return false;
    return true;
}
static_assert(RowsInTypeOrder());

}  // namespace

// nullptr is an expected answer: OnlineLayoutOf turns it into NoLine. Type 10 does have a row,
// with that same layout.
const OnlineLineType* FindOnlineLine(int type) {
    if (type < 0 || type > kLineLast) return nullptr;
    return &kOnlineLines[type];
}

}  // namespace ecr
