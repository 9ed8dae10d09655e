/*
 * Turns the kind of a table failure into a Slovak sentence with the table's name filled in. The
 * texts sit in a constant table that is searched by kind, so a row's position matters only for the
 * last one, which also serves as the fallback.
 */
#include "app/core/dataset/failure_texts.h"

#include <iterator>

namespace morvane::dataset {

namespace {

struct FailureRow {
    DbError::Kind kind;
    const char* text;   // %1: the table's name
};

// One row per kind, in the order of the enumeration.
constexpr FailureRow kFailures[] = {
    {DbError::Kind::Missing, "Chýba súbor tabuľky %1 ! Obnovte údaje zo zálohy !"},
    {DbError::Kind::Damaged, "Tabuľka %1 je poškodená !\nSpustite kontrolu databázy, prípadne obnovte údaje zo zálohy."},
    {DbError::Kind::InUse, "Tabuľku %1 práve používa iný užívateľ ! Skúste to neskôr."},
    {DbError::Kind::RowLocked, "Tento záznam tabuľky %1 práve edituje iný užívateľ !"},
    {DbError::Kind::State, "Tabuľka %1 nie je pripravená na túto operáciu !"},
    {DbError::Kind::Value, "Hodnotu nie je možné uložiť do tabuľky %1 !"},
    {DbError::Kind::Gone, "Tento záznam tabuľky %1 medzitým vymazal iný užívateľ !"},
    {DbError::Kind::LockFile, "Súbor zámkov tabuľky %1 (%1.lck) sa nedá použiť !\nSkontrolujte zložku firmy a prístupové práva."},
    {DbError::Kind::NotAFile, "Súbor tabuľky %1 (%1.dat) nie je obyčajný súbor (je to napr. odkaz, pomenovaná rúra alebo zložka) !\n"
                              "Program ho nepoužije. Skontrolujte zložku firmy, prípadne obnovte údaje zo zálohy."},
    {DbError::Kind::Io, "Chyba pri čítaní alebo zápise tabuľky %1 !\nSkontrolujte voľné miesto na disku a prístupové práva."},
};
// Compares counts only: a kind added before Io without a row of its own stops the build, but a
// duplicated or misplaced row would pass.
static_assert(std::size(kFailures) == static_cast<size_t>(DbError::Kind::Io) + 1, "a text for every kind");

}  // namespace

// A single arg() fills each %1 of the text: LockFile on "Dok" names both "Dok" and "Dok.lck".
QString FailureText(DbError::Kind kind, const QString& table) {
    for (const FailureRow& row : kFailures)
        if (row.kind == kind) return QString::fromUtf8(row.text).arg(table);
    // Reached only for a value that has no row; the user then gets the text of the last row, Io.
    return QString::fromUtf8(kFailures[std::size(kFailures) - 1].text).arg(table);
}

}  // namespace morvane::dataset
