#pragma once
// The online line types of the first family: the type each line carries in its last byte, what
// the line does to a receipt that collects lines, and which layout its bytes follow. One table
// (online_lines.cpp) holds a row per type; the driver reads it and never compares type numbers.
#include <cstdint>

namespace ecr {

inline constexpr int kLineFlush = 0;        // no line: sends what was collected
inline constexpr int kLineSale = 1;         // an item sold
inline constexpr int kLineReturn = 2;       // an item returned
inline constexpr int kLineEnd = 3;          // ends the receipt
inline constexpr int kLineVoid = 4;         // cancels the receipt
inline constexpr int kLineDepartment = 5;   // a sale on a department
inline constexpr int kLineItemAlone = 6;    // an item line that goes out on its own
inline constexpr int kLineStoredPlu = 7;    // a PLU the register keeps, with its numbers
inline constexpr int kLineSubtotal = 8;
inline constexpr int kLineCancel = 9;       // cancels the receipt (the blank line of CLEAR_ONLINE)
inline constexpr int kLineUnused = 10;      // not a line type
inline constexpr int kLineText = 11;        // a line of text
inline constexpr int kLineText2 = 12;       // a line of text, the second kind
inline constexpr int kLinePluCall = 13;     // a PLU by its number alone
inline constexpr int kLinePayment = 14;     // the amount to pay or returned
inline constexpr int kLineLast = kLinePayment;

// The byte layouts of a line (the type is always the last byte).
enum class OnlineLayout : uint8_t {
    NoLine,       // never encoded: a flush, or no line type at all
    TypeOnly,     // zeros, then the type
    Item,         // name, unit, department, tax, price, quantity, PLU (every byte written)
    Department,   // price, department, tax, name
    StoredPlu,    // PLU, unit, department, whole price, quantity, tax
    Text,         // 26 characters
    PluCall,      // PLU
    Payment,      // PLU (0 to pay, 1 returned), price, name
};

// What a line does while a receipt collects lines: it joins the collected lines, the collected
// lines go out in one job, and then the line goes out in a job of its own (in that order).
struct OnlineSendRule {
    bool collect, sendCollected, alone;
};
inline constexpr OnlineSendRule kCollect{true, false, false};
inline constexpr OnlineSendRule kCollectAndSend{true, true, false};
inline constexpr OnlineSendRule kSendCollected{false, true, false};
inline constexpr OnlineSendRule kSendCollectedThenAlone{false, true, true};
inline constexpr OnlineSendRule kNothing{false, false, false};

struct OnlineLineType {
    int type;
    const char* name;
    OnlineSendRule send;
    OnlineSendRule sendFast;   // with ENABLE_FAST_ONLINE
    OnlineLayout layout;
};

// The row of a line type, or nullptr for a number that is none (outside 0..kLineLast).
const OnlineLineType* FindOnlineLine(int type);

// The layout of a line type; a number that is none has no line.
inline OnlineLayout OnlineLayoutOf(int type) {
    const OnlineLineType* row = FindOnlineLine(type);
    return row ? row->layout : OnlineLayout::NoLine;
}

}  // namespace ecr
