#pragma once
// The template list "Tlačové zostavy": the templates of a print type; "Tlač" (Enter or a
// double-click) prints the selected one, "Návrat" (Escape) closes.
#include <QDialog>
#include <functional>
#include <vector>

#include "app/core/report/printing.h"

class QListWidget;
class QPushButton;

namespace morvane::forms {

class TPrt : public QDialog {
    Q_OBJECT
public:
    // `closeAfterPrint`: the ZatvarajZoznam setting.
    TPrt(const std::vector<report::TemplateEntry>& entries, std::function<void(int)> print, bool closeAfterPrint,
         QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    QPushButton* printButton() const { return print_; }
    void printSelected();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void(int)> printFn_;
    bool closeAfterPrint_;
    QListWidget* list_;
    QPushButton* print_;
};

}  // namespace morvane::forms
