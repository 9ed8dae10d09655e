/*
 * Answers the terminal family's lookups by walking short constant arrays: table id to job, host
 * key to link key, kept-back keys and report field names. An input without a row has a defined
 * answer: no job, the same key, false or an empty span. Keys are compared exactly, so callers have
 * to bring them to upper case first. The returned spans view static arrays and stay valid for the
 * whole program.
 */
#include "ecr/terminal/terminal_tables.h"

#include <iterator>

#include "ecr/frame/table_ids.h"

namespace ecr {
namespace {

// Each table id appears once, but jobs are shared: 10, 12 and 21 all run job 31. A job number
// therefore does not lead back to one table. The rows are not sorted by id (205 stands before
// 203), so a binary search would not work on them.
constexpr TerminalJobRow kJobs[] = {
    {0, 20},   {20, 20},  {1, 21},   {2, 25},   {3, 24},   {4, 23},   {5, 22},   {6, 42},
    {10, 31},  {12, 31},  {21, 31},  {11, 32},  {22, 32},  {100, 26}, {101, 44}, {102, 51},
    {103, 43}, {107, 46}, {109, 27}, {118, 30}, {119, 68}, {121, 28}, {123, 45}, {126, 39},
    {127, 40}, {128, 47}, {129, 48}, {130, 49}, {131, 50}, {132, 52}, {133, 53}, {134, 54},
    {135, 55}, {136, 56}, {137, 60}, {138, 67}, {200, 63}, {202, 62}, {205, 62}, {203, 61},
    {204, 61},
};
// Adding or dropping a row stops the build until the count is changed as well.
static_assert(std::size(kJobs) == 41);

constexpr TerminalKeyRow kKeys[] = {
    {"SELL_REPORT", "REPORT_TYPE"},
    {"CLEAR_BEFORE", "POS_CLEAR_BEFORE"},
};

constexpr const char* kKeptBack[] = {"MODEM_YN", "MODEM_ECR_YN", "MODEM_INIT", "MODEM_TIMEOUT", "MODEM_WAIT"};

// Read in both directions, host to terminal before a receive and back afterwards, so a name must
// stay unique in its own column. Here the terminal name is the host name with "P_" in front.
constexpr ReportFieldRename kDailyRenames[] = {
    {"NETTO", "P_NETTO"},
    {"TAX", "P_TAX"},
    {"REFUND", "P_REFUND"},
    {"RVOID", "P_RVOID"},
    {"VOID_MS", "P_VOID_MS"},
    {"CASH", "P_CASH"},
    {"CREDIT", "P_CREDIT"},
    {"CHECK", "P_CHECK"},
    {"RA_CASH", "P_RA_CASH"},
    {"RA_CHECK", "P_RA_CHECK"},
    {"PO_CASH", "P_PO_CASH"},
    {"PO_CHECK", "P_PO_CHECK"},
    {"CASH_DRAWER", "P_CASH_DRAWER"},
    {"CHECK_DRAWER", "P_CHECK_DRAWER"},
    {"NUM_REFUND", "P_NUM_REFUND"},
    {"NUM_VOID", "P_NUM_VOID"},
    {"NUM_VOID_MS", "P_NUM_VOID_MS"},
    {"NUM_CASH", "P_NUM_CASH"},
    {"NUM_CREDIT", "P_NUM_CREDIT"},
    {"NUM_CHECK", "P_NUM_CHECK"},
    {"NUM_RA_CASH", "P_NUM_RA_CASH"},
    {"NUM_RA_CHECK", "P_NUM_RA_CHECK"},
    {"NUM_PO_CASH", "P_NUM_PO_CASH"},
    {"NUM_PO_CHECK", "P_NUM_PO_CHECK"},
    {"BRUTTO", "P_BRUTTO"},
    {"PACK", "P_PACK"},
    {"PACK_NUM", "P_PACK_NUM"},
    {"PACK_REF", "P_PACK_REF"},
    {"PACK_REF_NUM", "P_PACK_REF_NUM"},
    {"DISCOUNT", "P_DISCOUNT"},
    {"ADD-ON", "P_ADD-ON"},
    {"NUM_DISCOUNT", "P_NUM_DISCOUNT"},
    {"NUM_ADD-ON", "P_NUM_ADD-ON"},
    {"NUM_PERIOD", "P_NUM_PERIOD"},
};
static_assert(std::size(kDailyRenames) == 34);

// Apart from the first two rows, the terminal name has "_" before the digit, for digits 0 to 7 in
// three groups: 3 x 8 + 2 = 26 rows.
constexpr ReportFieldRename kMonthlyRenames[] = {
    {"NEG_ITEMS_COUNT", "NEGATIVE_ITEM_COUNT"},
    {"NEG_ITEMS_VALUE", "NEGATIVE_ITEM_AMOUNT"},
    {"BRUTTO0", "BRUTTO_0"},
    {"BRUTTO1", "BRUTTO_1"},
    {"BRUTTO2", "BRUTTO_2"},
    {"BRUTTO3", "BRUTTO_3"},
    {"BRUTTO4", "BRUTTO_4"},
    {"BRUTTO5", "BRUTTO_5"},
    {"BRUTTO6", "BRUTTO_6"},
    {"BRUTTO7", "BRUTTO_7"},
    {"NETTO0", "NETTO_0"},
    {"NETTO1", "NETTO_1"},
    {"NETTO2", "NETTO_2"},
    {"NETTO3", "NETTO_3"},
    {"NETTO4", "NETTO_4"},
    {"NETTO5", "NETTO_5"},
    {"NETTO6", "NETTO_6"},
    {"NETTO7", "NETTO_7"},
    {"TAX0", "TAX_0"},
    {"TAX1", "TAX_1"},
    {"TAX2", "TAX_2"},
    {"TAX3", "TAX_3"},
    {"TAX4", "TAX_4"},
    {"TAX5", "TAX_5"},
    {"TAX6", "TAX_6"},
    {"TAX7", "TAX_7"},
};
static_assert(std::size(kMonthlyRenames) == 26);

}  // namespace

std::span<const TerminalJobRow> TerminalJobTable() { return kJobs; }

// Id 21 gives job 31; id 7 has no row and gives nullopt. Id 0 is a real table, with job 20, so it
// must not be used as a mark for "no table".
std::optional<int32_t> TerminalJobFor(int32_t tableId) {
    for (const auto& row : kJobs)
        if (row.tableId == tableId) return row.job;
    return std::nullopt;
}

std::span<const TerminalKeyRow> TerminalKeyTable() { return kKeys; }

// "SELL_REPORT" gives "REPORT_TYPE", while "sell_report" matches no row and comes back as it is.
std::string TerminalKeyFor(std::string_view upperKey) {
    for (const auto& row : kKeys)
        if (upperKey == row.hostKey) return row.terminalKey;
    return std::string(upperKey);
}

std::span<const char* const> KeptBackKeys() { return kKeptBack; }

bool IsKeptBackKey(std::string_view upperKey) {
    for (const char* key : kKeptBack)
        if (upperKey == key) return true;
    return false;
}

std::span<const ReportFieldRename> ReportFieldRenames(int32_t tableId) {
    if (tableId == kTableDaily) return kDailyRenames;
    if (tableId == kTableMonthly) return kMonthlyRenames;
    // An empty span lets the renaming loops run over any table id without a check of their own.
    return {};
}

}  // namespace ecr
