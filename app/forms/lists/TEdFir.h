#pragma once
// "Dodávateľ": the company's own name, address, identification numbers, VAT registration,
// further details, logo and stamp, on the Fir row already in edit mode. The pictures are kept
// in the table exactly as their files were.
#include <QByteArray>
#include <QDialog>
#include <functional>

#include "app/forms/lists/editor_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

// The open-picture dialog: the chosen file, or "" when cancelled. Tests replace it.
using PictureFileDialog = std::function<QString(QWidget* parent, const QString& folder, const QString& filter)>;
PictureFileDialog& PictureFileChooser();

class TEdFir : public QDialog {
    Q_OBJECT
public:
    explicit TEdFir(startup::TTab& tab, QWidget* parent = nullptr);

    QLineEdit* ENazov1;
    QLineEdit* ENazov2;
    QLineEdit* EUlica;
    QLineEdit* EPSC;
    QLineEdit* EMesto;
    QLineEdit* EStat;
    QLineEdit* EICO;
    QLineEdit* EICDPH;
    QLineEdit* EDIC;
    QCheckBox* CBPlatca;
    QPlainTextEdit* MInfo;
    QLabel* ILogo;
    QLabel* IPeciatka;
    QPushButton* BLogo;
    QPushButton* BLogoZrus;
    QPushButton* BPeciatka;
    QPushButton* BPeciatkaZrus;
    TxBut* xBut;

    // Load a picture file into the logo or the stamp; a file that cannot be taken changes nothing.
    void nacitaj(bool stamp);
    void zrus(bool stamp);
    void uloz();
    void reject() override;

    const QByteArray& logo() const { return logo_; }
    const QByteArray& peciatka() const { return peciatka_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ukazObrazok(bool stamp);
    startup::TTab& tab_;
    FieldEdits fields_;
    QByteArray logo_, peciatka_;
};

}  // namespace morvane::forms
