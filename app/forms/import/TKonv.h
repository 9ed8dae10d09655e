#pragma once
// "Konverzia údajov z programu Tarvex": the folder of the older program's data files and the
// button that imports them into the current company (app/core/import does the work).
#include <QDialog>

#include "app/core/import/konverzia.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TKonv : public QDialog {
    Q_OBJECT
public:
    explicit TKonv(startup::TTab& tab, QWidget* parent = nullptr);

    // Where the older program kept its files on Windows, as seen from this system (a Windows
    // drive C: is the "drive_c" folder of the user's Wine prefix).
    static QString PredvolenaZlozka();

    // "Konvertuj": runs the import; closes the form unless the folder does not exist.
    void Konvertuj();
    import::Vysledok vysledok() const { return vysledok_; }

    QLabel* LText;
    QLineEdit* FrDi;
    QToolButton* FrDiBtn;
    QPushButton* KB;
    QLabel* LStav;
    QProgressBar* PB;

private:
    void vyberZlozku();
    startup::TTab& tab_;
    import::Vysledok vysledok_ = import::Vysledok::ZlozkaNeexistuje;
};

}  // namespace morvane::forms
