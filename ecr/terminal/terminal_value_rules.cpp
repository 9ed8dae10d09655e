/*
 * Holds a constant table that ties each field of the terminal's tables to a kind and a pair of
 * numeric limits, and hands it out as a read-only view. The rows are fixed at compile time, so no
 * setup call is needed and reading them changes no state.
 */
#include "ecr/terminal/terminal_frame_tables.h"

#include <iterator>

namespace ecr {
namespace {

using namespace rule_columns;

// A rule is identified by table and field together, since a field name alone is ambiguous: "Name"
// has the upper limit 18 in PLU, 25 in CASHIER and 4 in CURRENCY. No such pair occurs twice, and
// the rows of one table stand together. B rows carry 0, 0.
constexpr ValueRule kTerminalValueRules[] = {
    {"PLU", L, "PLU_id", 1, kMax64},
    {"PLU", T, "Name", 0, 18},
    {"PLU", N, "Price", kMin32, kMax32},
    {"PLU", I, "Unit_id", 1, 255},
    {"PLU", I, "DPT_id", 1, 255},
    {"PLU", I, "TAX_id", 1, 255},
    {"PLU", B, "Desc", 0, 0},
    {"PLU", B, "Neg", 0, 0},
    {"PLU", B, "Sole", 0, 0},
    {"PLU", B, "Frac", 0, 0},
    {"PLU", B, "Pack", 0, 0},
    {"PLU", B, "Valid", 0, 0},
    {"PLU", I, "Sale", 0, 3},
    {"PLU", I, "Halo", 1, 8},
    {"PLU", N, "Stock", kMin32, kMax32},
    {"PLU", L, "LPLU1", 0, kMax64},
    {"PLU", L, "LPLU2", 0, kMax64},
    {"PLU", L, "LPLU3", 0, kMax64},
    {"PLU", L, "LPLU4", 0, kMax64},
    {"PLU", N, "BuyXFree", 0, kMax32},
    {"DPT", I, "DPT_id", 1, 255},
    {"DPT", T, "Name", 0, 18},
    {"DPT", B, "Valid", 0, 0},
    {"UNITS", I, "Unit_id", 1, 255},
    {"UNITS", T, "Name", 0, 18},
    {"UNITS", B, "Valid", 0, 0},
    {"CASHIER", T, "Name", 0, 25},
    {"CASHIER", T, "Login", 0, 15},
    {"CASHIER", T, "Password", 0, 10},
    {"CASHIER", B, "Drawer", 0, 0},
    {"CASHIER", B, "Rights_p", 0, 0},
    {"CASHIER", B, "Rights_r", 0, 0},
    {"CASHIER", B, "Rights_t", 0, 0},
    {"CASHIER", B, "Rights_x", 0, 0},
    {"CASHIER", B, "Rights_z", 0, 0},
    {"CASHIER", B, "Rights_st_item", 0, 0},
    {"CASHIER", B, "Rights_st_st", 0, 0},
    {"CASHIER", B, "Rights_Refund", 0, 0},
    {"CASHIER", B, "Rights_Disadd", 0, 0},
    {"CASHIER", B, "Rights_ra", 0, 0},
    {"CASHIER", B, "Rights_po", 0, 0},
    {"CASHIER", B, "Rights_StockOut", 0, 0},
    {"CASHIER", B, "Valid", 0, 0},
    {"TAX", I, "TAX_id", 1, 255},
    {"TAX", N, "tValue", 0, kMax32},
    {"TAX", I, "Type_TAX", 0, 1},
    {"TAX", B, "Valid", 0, 0},
    {"ADDON", I, "Add_on_id", 1, 255},
    {"ADDON", T, "Name", 0, 25},
    {"ADDON", N, "Value", kMin32, kMax32},
    {"ADDON", I, "Type_Add_on", 0, 1},
    {"ADDON", B, "Valid", 0, 0},
    {"CURRENCY", I, "Curr_id", 0, 255},
    {"CURRENCY", T, "Name", 0, 4},
    {"CURRENCY", N, "Value", 0, kMax32},
    {"CURRENCY", N, "Value_2", -10, 10},
    {"CURRENCY", I, "Place", 0, 255},
    {"CURRENCY", I, "Round", 0, 255},
    {"CURRENCY", I, "Type", 0, 255},
    {"CURRENCY", B, "Valid", 0, 0},
    {"CLIENT", L, "Barcode", 1, kMax64},
    {"CLIENT", I, "Disc_id", 0, 255},
    {"CLIENT", N, "Disc_Value", kMin32, kMax32},
    {"CLIENT", I, "Disc_Type", 0, 2},
    {"LPLU", L, "PLU_id", 1, kMax64},
    {"LPLU", L, "LPLU1", 0, kMax64},
    {"LPLU", L, "LPLU2", 0, kMax64},
    {"LPLU", L, "LPLU3", 0, kMax64},
    {"LPLU", L, "LPLU4", 0, kMax64},
};

// The array takes its size from its rows, so this check is what stops the build when one is added
// or lost; a changed limit still passes.
static_assert(std::size(kTerminalValueRules) == 69);

}  // namespace

// The span refers to static storage, so it stays valid after the call and copies no rows.
std::span<const ValueRule> TerminalValueRules() { return kTerminalValueRules; }

}  // namespace ecr
