#pragma once
// The main window's service and help actions: backup, restore, import of the older program's
// data, the user guide and the About box. Connected into the main window in one call.
#include <QString>
#include <functional>

class QWidget;

namespace morvane::forms {

class TPl;
struct TPlFormulare;

// The file dialogs of backup and restore behind one seam, so tests can answer them.
struct ServiceSeams {
    // The chosen file, or "" when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposed, bool save)> fileName;
    // Ends the program after a restore (the main window closes); tests watch it.
    std::function<void(TPl&)> endProgram;
};
ServiceSeams& ServiceSeamsOf();

void Zalohovanie(TPl& w);        // "Zálohovanie údajov"
void ObnovaZoZalohy(TPl& w);     // "Obnova údajov zo zálohy"
void Konverzia(TPl& w);          // "Konverzia údajov z programu TARVEX"
void Napoveda(TPl& w);           // "Nápoveda"
void OPrograme(TPl& w);          // "O programe ..."

// Fills the members of these actions.
void PripojServisAPomoc(TPlFormulare& f);

// Restore and import replace or add a company's data: only the administrator may run them.
bool JeAdministrator(TPl& w);

}  // namespace morvane::forms
