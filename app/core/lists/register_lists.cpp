/*
 * Holds the fixed descriptions of the small registers, which RegisterListOf picks by enum value.
 */
#include "app/core/lists/register_lists.h"

namespace morvane::lists {

const QList<RegisterList>& RegisterLists() {
    // The entries must stand in the order of the enum, as the value is used as the index:
    // UserTexts is 2 and so comes third. Accounts has two columns but one width, 55, because the
    // last column gets none.
    static const QList<RegisterList> lists = {
        {Register::Accounts, "Uct", "Uct", "Bankové účty", "Účet", "Nový",
         {{"Banka", "Banka"}, {"Ucet", "Číslo účtu"}}, {55},
         "Skutočne chcete vymazať tento účet ? Bude vymazaný aj zo všetkých dokladov, v ktorých bol použitý !"},
        {Register::Specifications, "Spc", "Spc", "Špecifikácie dokladov", "Špecifikácia", "Nová",
         {{"Popis", "Popis"}}, {},
         "Skutočne chcete vymazať túto špecifikáciu ? Bude vymazaná aj zo všetkých dokladov, v ktorých bola použitá !"},
        {Register::UserTexts, "UsT", "UsT", "Užívateľské texty", "Text", "Nový",
         {{"Popis", "Orientačný popis"}}, {},
         "Skutočne chcete vymazať tento záznam ?"},
    };
    return lists;
}

const RegisterList& RegisterListOf(Register kind) { return RegisterLists().at(static_cast<int>(kind)); }

}  // namespace morvane::lists
