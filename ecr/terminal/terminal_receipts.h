#pragma once
// The terminal's receipts and journal as the register library hands them to the host. A
// receipt arrives as text records, one per value, items separated by ";" and the first item a
// record code: head (0-9), head totals (10-19), sale item (20-29), tax totals (50-69) and
// payment (70-79, its last item "1" closing the receipt). They fill the receipt line store,
// which gives them back as lines. A journal packet may start with its signed identification,
// which the host does not get as a line.
#include <cstdint>
#include <string>
#include <string_view>

namespace ecr {

class CReceiptLines;

struct ReceiptContext {
    bool fiscal = false;     // FISCAL: head codes are read modulo 100, with three more items
    int32_t typeIndex = 0;   // ECR_TYPE, the value of "0_ECRType"
};

// Fills the line store from one record. True when the record closed the receipt (its type-9
// line was added). A record with an unknown or malformed code is skipped.
bool AddReceiptRecord(CReceiptLines& lines, std::string_view record, const ReceiptContext& context);

// Whether a journal line is the identification that starts a signed journal packet: after
// trailing blanks, four ";"-separated items: the record code ("9"; with FISCAL also "8",
// "108", "109" or "209"), a 14-digit stamp and two digit texts (each may start with "-").
bool IsJournalHeadLine(std::string_view line, bool fiscal);

}  // namespace ecr
