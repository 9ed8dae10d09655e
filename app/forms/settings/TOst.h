#pragma once
// "Ostatné nastavenia": the company's defaults for new documents and the custom document type.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TOst : public QDialog {
    Q_OBJECT
public:
    explicit TOst(startup::TTab& tab, QWidget* parent = nullptr);

    QComboBox* CBUhr;      // "Spôsob úhrady"
    QLineEdit* EdKS;       // "KS"
    QComboBox* CBUcet;     // "Bankový účet", keyed by Uct.PC
    QLineEdit* EdNazov;    // "Názov dokladu"
    QLineEdit* EdOdb;
    QLineEdit* EdDDTS;
    QCheckBox* CBDDTS;
    QLineEdit* EdObj;
    QCheckBox* CBObj;
    QLineEdit* EdVyst;
    QLineEdit* EdPrev;
    QPushButton* BUloz;
    QPushButton* BNavrat;

    void uloz();   // BUlozClick

private:
    startup::TTab& tab_;
};

}  // namespace morvane::forms
