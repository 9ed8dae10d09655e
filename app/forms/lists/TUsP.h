#pragma once
// "Sortiment": the goods and services in their groups, typing to find a name, dragging an item
// onto another group, the price change of many items, and, as a chooser, the item current
// when it closed with OK.
#include "app/forms/lists/GroupedListForm.h"

namespace morvane::forms {

class TUsP : public GroupedListForm {
    Q_OBJECT
public:
    // `startPc`: the item to start on (0: the current one).
    TUsP(startup::TTab& tab, qint64 startPc = 0, QWidget* parent = nullptr);

    QAction* APrec;   // "Precenenie položiek ..."

    void tlac() override;
    void precenenie();

protected:
    bool editRow() override;
    bool editGroup() override;
    void closed(qint64 pc) override;
    // The catalogue prints whole, from its first group: it needs a group, not rows of the
    // current one.
    bool canPrint() override;
};

}  // namespace morvane::forms
