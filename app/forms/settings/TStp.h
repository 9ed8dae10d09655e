#pragma once
// "Nastavenie programu": the per-user settings record.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

// Display names of the cash-register model list, row = PokladnaTyp.
const QStringList& RegisterModelNames();

class TStp : public QDialog {
    Q_OBJECT
public:
    explicit TStp(startup::TTab& tab, QWidget* parent = nullptr);

    QSpinBox* EdD1;             // "Znížená sadzba"
    QSpinBox* EdD2;             // "Základná sadzba"
    QComboBox* CBZaokr;
    QCheckBox* CBUvod;
    QSpinBox* EdSpl;            // "Splatnosť"
    QComboBox* SkinB;
    QCheckBox* CBBezFarieb;
    QLineEdit* EdKurz;          // "Konverzný kurz", 4 decimals
    QCheckBox* CBZatvaraj;
    QComboBox* CBPresnostJC;
    QComboBox* CBPresnostCC;
    QComboBox* CBKlavesnica;
    QComboBox* CBPokladna;
    QSpinBox* EdCislo;
    QComboBox* CBPort;
    QComboBox* CBRychlost;
    TxBut* xBut;

    void uloz();       // xButBUlozClick
    // Back (also Escape and the title bar): reads the file again, dropping every change and a
    // skin tried out.
    void reject() override;

private:
    void skinChange();   // SkinBChange (also the port and speed lists)
    startup::TTab& tab_;
};

// OtvorNastavenie: shows TStp modally, then re-reads the document table.
void OtvorNastavenie(startup::TTab& tab, QWidget* parent = nullptr);

}  // namespace morvane::forms
