#pragma once
// The company's small registers, each a list with an editor: its own bank accounts, the
// document specifications and the user texts. One pattern serves all three; what differs is
// kept here as data.
#include <QList>
#include <QString>
#include <QStringList>

namespace morvane::lists {

enum class Register { Accounts = 0, Specifications = 1, UserTexts = 2 };

struct RegisterColumn {
    const char* field;
    const char* caption;
};

struct RegisterList {
    Register kind;
    const char* table;            // "Uct", "Spc", "UsT" (also the edit-log table)
    const char* formName;         // object name and window-placement path
    const char* title;            // window title
    const char* menu;             // the menu of the list's actions
    const char* newCaption;       // "Nový" or "Nová"
    QList<RegisterColumn> columns;
    QList<int> widths;            // per-cent widths of all columns but the last (Stlpce)
    const char* deleteQuestion;
};

// The three lists, in the order of Register.
const QList<RegisterList>& RegisterLists();
const RegisterList& RegisterListOf(Register kind);

}  // namespace morvane::lists
