/*
 * Holds the limits of the serial family's host values as one constant table, which the frame reads
 * through CSerialDriver::ValueRules. A rule is found by table and head together, since the same
 * head has different limits in different tables: TAX_id ends at 7 in PLU, at 8 in DPT and at 9 in
 * ONLINE.
 */
#include "ecr/serial/serial_frame_tables.h"

#include <iterator>

namespace ecr {
namespace {

using namespace rule_columns;

constexpr ValueRule kSerialValueRules[] = {
    {"PLU", L, "PLU_id", 1, 65535},
    {"PLU", L, "Barcode", 0, kMax64},
    {"PLU", T, "Name", 0, 20},
    {"PLU", B, "Desc", 0, 0},
    {"PLU", B, "Print_Stock", 0, 0},
    {"PLU", B, "Frac", 0, 0},
    {"PLU", I, "Unit_id", 1, 8},
    {"PLU", I, "DPT_id", 1, 8},
    {"PLU", I, "TAX_id", 1, 7},
    {"PLU", I, "Sale", 0, 3},
    {"PLU", B, "Sole", 0, 0},
    {"PLU", B, "Neg", 0, 0},
    {"PLU", I, "Halo", 1, 8},
    {"PLU", N, "Price", -21474836, 21474836},
    {"PLU", N, "Stock", -21474836, 21474836},
    {"DPT", I, "DPT_id", 1, 8},
    {"DPT", T, "Name", 0, 14},
    {"DPT", I, "TAX_id", 1, 8},
    {"DPT", I, "Sale", 0, 3},
    {"DPT", B, "Sole", 0, 0},
    {"DPT", B, "Neg", 0, 0},
    {"DPT", I, "Halo", 1, 8},
    {"DPT", N, "Price", -21474836, 21474836},
    {"ADDON", N, "RateAdd", 0, 9999},
    {"ADDON", N, "MaxRateAdd", 0, 99},
    {"ADDON", N, "RateDisc", 0, 9999},
    {"ADDON", N, "MaxRateDisc", 0, 99},
    {"ADDON", N, "Add", 0, 655},
    {"ADDON", N, "MaxAdd", 0, 655},
    {"ADDON", N, "Disc", 0, 655},
    {"ADDON", N, "MaxDisc", 0, 655},
    {"TAX", I, "TAX_id", 1, 7},
    {"TAX", T, "Name", 0, 10},
    {"TAX", N, "TValue", 0, 100},
    {"CASHIER", T, "Login", 0, 10},
    {"UNITS", I, "Unit_id", 1, 8},
    {"UNITS", T, "Name", 0, 3},
    {"CURRENCY", N, "Value", 0, 21474836},
    {"LPLU", L, "PLU_id", 1, 65535},
    {"LPLU", L, "LPLU1", 1000, 1015},
    {"ONLINE", I, "Type", 1, 6},
    {"ONLINE", L, "PLU_id", 0, 65535},
    {"ONLINE", T, "Name", 0, 19},
    {"ONLINE", I, "Unit_id", 1, 8},
    {"ONLINE", I, "DPT_id", 1, 30},
    {"ONLINE", I, "TAX_id", 1, 9},
    {"ONLINE", N, "Price", 0, 21474836},
    {"ONLINE", N, "Number", 0, 21474836},
};

// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kSerialValueRules) == 48);

}  // namespace

// The span views static constant data, so callers may keep it, and nothing is copied or freed.
std::span<const ValueRule> SerialValueRules() { return kSerialValueRules; }

}  // namespace ecr
