/*
 * Holds the fixed description of the register's tables and answers lookups in it.
 * FindRegisterTable turns a name into an entry, and the field functions then take that entry and
 * walk its ";"-separated list through one shared helper. Nothing here changes at run time, so the
 * pointers and views handed out stay valid for the life of the program. Table names are compared
 * without regard to case, field names exactly.
 */
#include "devices/component_register/register_tables.h"

#include <cctype>
#include <iterator>

namespace emu::component {

namespace {

// The lists are split at each ";" and not trimmed, so a blank beside a semicolon would become part
// of a name. Entries the host may only read have 0 as their last key. Field order matters, because
// FieldList passes it on.
constexpr TableDef kTables[] = {
    {"PLU",
     "plu_price;plu_name;plu_barcode;plu_taxrate;plu_dpt;plu_unit;plu_link;plu_otherprice;plu_descriptor;"
     "plu_container;plu_stock;plu_quantity;plu_amount",
     kReadWrite, 2000, TableKind::Records},
    {"DPT", "dpt_name;dpt_dquantity;dpt_damount;dpt_mquantity;dpt_mamount", kReadWrite, 99, TableKind::Records},
    {"SURDISC", "percdisclimit;percdiscrate;percsurchlimit;percsurchrate", kReadWrite, 1, TableKind::Records},
    {"TAXGROUP", "taxgroup_rate;taxgroup_type", kReadWrite, 7, TableKind::Records},
    {"OPERATOR",
     "operator_name;operator_pswd;operator_xmode;operator_zmode;operator_pmode;operator_tmode;operator_refund;"
     "operator_void;operator_surdisc;operator_dquantity;operator_damount;operator_mquantity;operator_mamount",
     kReadWrite, 99, TableKind::Records},
    {"MEASUREUNIT", "measureunit_name", kReadWrite, 99, TableKind::Records},
    {"UP_TEXT_LOGO", "logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;logoline8;logoline9;"
                     "logoline10;logoline11",
     kReadWrite, 1, TableKind::Records},
    {"DOWN_TEXT_LOGO", "logoline1;logoline2;logoline3;logoline4;logoline5;logoline6;logoline7;logoline8;logoline9",
     kReadWrite, 1, TableKind::Records},
    {"FINREPORT_DAY", "finrep_*", kRead, 0, TableKind::DayReport},
    {"DRAWERREPORT_DAY", "drwrep_*", kRead, 0, TableKind::DrawerReport},
    {"FINREPORT_MON", "finrep_*", kRead, 0, TableKind::MonthReport},
    {"CURRENCY", "currency_name;currency_rate;currency_scale", kReadWrite, 3, TableKind::Records},
    {"CASHSETTING", "cash_roundplace;cash_roundtype", kReadWrite, 2, TableKind::Records},
    {"DATETIME", "date;time", kReadWrite, 1, TableKind::Clock},
    {"GRAPHLOGOSET", "graphlogo_print", kReadWrite, 1, TableKind::Records},
    {"DEVICES", "dev_type;dev_port", kReadWrite, 3, TableKind::Records},
    {"JOURNALSET", "journal_autoexport", kReadWrite, 1, TableKind::Records},
    {"TRANSLOGSET", "translog_store;translog_autoexport", kReadWrite, 1, TableKind::Records},
    {"JOURNAL", "journal_line", kRead, 0, TableKind::Journal},
    {"TRANSLOG", "translog_line", kRead, 0, TableKind::Translog},
    {"PROG_BASIC_KEYS", "prgkey_key;prgkey_keyshift", kReadWrite, 60, TableKind::Records},
    {"ADVERTEXT", "advertisement_text;advertisement_type;advertisement_lookup", kReadWrite, 10, TableKind::Records},
    {"FM_HEADER", "fm_header_*", kRead, 0, TableKind::Fiscal},
    {"FM_UNIQUENUM", "fm_uniquenum_*", kRead, 0, TableKind::Fiscal},
    {"FM_TAXRATE", "fm_taxrate_*", kRead, 0, TableKind::Fiscal},
    {"FM_REPORT", "fm_rp_*", kRead, 0, TableKind::Fiscal},
    {"FM_MRS", "fm_mrs_*", kRead, 0, TableKind::Fiscal},
    {"FM_DIGEST", "fm_digest_*", kRead, 0, TableKind::Fiscal},
    {"FM_DSPDISC", "fm_dspdisc_*", kRead, 0, TableKind::Fiscal},
    {"FM_PRNDISC", "fm_prndisc_*", kRead, 0, TableKind::Fiscal},
    {"FM_FMDISC", "fm_fmdisc_*", kRead, 0, TableKind::Fiscal},
    {"FM_SRVCMSG", "fm_srvcmsg_*", kRead, 0, TableKind::Fiscal},
};

// Compares ASCII names letter by letter. The casts are needed because std::tolower is undefined
// for negative values, which a plain char above 127 may have.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Calls visit for each name in list order, the last one included, which has no ";" after it. The
// views point into the table's own text, so nothing is copied. The visitor cannot stop the walk
// early.
template <class Visit>
void ForEachField(const TableDef& table, Visit&& visit) {
    std::string_view list = table.fields;
    while (!list.empty()) {
        const auto semicolon = list.find(';');
        visit(list.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
}

}  // namespace

std::span<const TableDef> RegisterTables() { return kTables; }

// Returns a pointer into the constant array, which the caller must not free. Null means an unknown
// name and has to be checked before use.
const TableDef* FindRegisterTable(std::string_view name) {
    for (const auto& table : kTables)
        if (SameText(table.name, name)) return &table;
    return nullptr;
}

bool KnowsField(const TableDef& table, std::string_view field) {
    if (field.empty()) return false;
    bool known = false;
    ForEachField(table, [&](std::string_view name) {
        // The "*" is cut off and the rest is compared as a beginning: "fm_rp_*" accepts
        // "fm_rp_gross" but not "fm_report". The result is gathered with "or", so a later name
        // that does not match cannot undo an earlier match.
        if (!name.empty() && name.back() == '*') known = known || field.starts_with(name.substr(0, name.size() - 1));
        else known = known || name == field;
    });
    return known;
}

// For DEVICES with a tab as separator this gives dev_type, a tab, dev_port. A table with only "*"
// names gives an empty text.
std::string FieldList(const TableDef& table, char separator) {
    std::string out;
    ForEachField(table, [&](std::string_view name) {
        if (name.empty() || name.back() == '*') return;
        // Added before every name but the first, so the list has no separator at either end.
        if (!out.empty()) out += separator;
        out += name;
    });
    return out;
}

// Exact match only: a caller has to pass the field name in the lower-case spelling the table uses.
bool IsSecretField(std::string_view field) { return field == "operator_pswd"; }

}  // namespace emu::component
