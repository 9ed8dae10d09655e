#pragma once
// The print dialog "Tlač": printer, pages, odd/even, copies and collation.
#include <QDialog>

#include "app/forms/report/print_job.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QPrinter;

namespace morvane::forms {

class TPrnDlg : public QDialog {
    Q_OBJECT
public:
    // `printer` is the current printer; choosing another one selects it at once, "Návrat"
    // puts the previous one back. `currentPage` is the preview's page (1-based).
    TPrnDlg(QPrinter& printer, int currentPage, QWidget* parent = nullptr);
    PrintOptions options() const;

    QComboBox* printers() const { return printers_; }
    QLineEdit* pageList() const { return pageList_; }
    QSpinBox* copies() const { return copies_; }
    QToolButton* collation() const { return collate_; }
    QRadioButton* rangeButton(PrintOptions::Range r) const;
    QRadioButton* whichButton(PrintOptions::Which w) const;

    void reject() override;

private:
    void properties();
    void updateCollation();

    QPrinter& printer_;
    QString previousPrinter_;
    int currentPage_;
    QComboBox* printers_;
    QRadioButton* all_;
    QRadioButton* current_;
    QRadioButton* list_;
    QLineEdit* pageList_;
    QRadioButton* allPages_;
    QRadioButton* odd_;
    QRadioButton* even_;
    QSpinBox* copies_;
    QToolButton* collate_;
    bool collated_ = true;
};

}  // namespace morvane::forms
