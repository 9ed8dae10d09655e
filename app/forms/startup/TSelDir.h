#pragma once
// "Výber firmy": the company folders of the data folder; starts the program on the chosen one
// or makes a new one.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TSelDir : public QDialog {
    Q_OBJECT
public:
    TSelDir(startup::TTab& tab, QWidget* parent = nullptr);

    QListWidget* LB;
    QPushButton* BU;   // "Spusti program"
    QPushButton* BI;   // "Nová firma"

    void spusti();
    void novaFirma();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const QString& select);
    startup::TTab& tab_;
    bool firstShow_ = true;
};

}  // namespace morvane::forms
