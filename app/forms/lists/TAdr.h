#pragma once
// "Adresár odberateľov": the customers in their groups, a panel with the current customer's
// details, typing to find a name and a search of every field; as a chooser it returns the
// customer current when it closed with OK.
#include "app/core/lists/text_search.h"
#include "app/forms/lists/GroupedListForm.h"

class QLabel;
class QLineEdit;

namespace morvane::forms {

class TAdr : public GroupedListForm {
    Q_OBJECT
public:
    // `startPc`: the customer to start on (0: the current one).
    TAdr(startup::TTab& tab, qint64 startPc = 0, QWidget* parent = nullptr);

    QLineEdit* Srch;
    QPushButton* BS;
    // The detail panel: the name, then the address, the phones, the e-mail and web address,
    // and the identification numbers, each line that has a value under the one before.
    static constexpr int kDetailLines = 4;
    QLabel* LNazov;
    QLabel* LRiadok[kDetailLines];
    QStringList detailLines() const;

    // Text search (BS, F3, Enter in the search edit).
    void hladaj();
    void tlac() override;

protected:
    bool editRow() override;
    bool editGroup() override;
    void rowChanged() override;
    bool rowKey(QKeyEvent* k) override;
    void closed(qint64 pc) override;

private:
    lists::TextSearch textSearch_;
};

}  // namespace morvane::forms
