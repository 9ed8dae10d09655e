/*
 * Lets the user pick a folder and runs the import from it on the form's own thread. The import
 * reports back through two callbacks that update the status line and the bar and let Qt repaint in
 * between. The outcome is kept in vysledok_ for the caller, and the form stays open when the
 * folder was not found.
 */
#include "app/forms/import/TKonv.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/core/database/company_db.h"
#include "app/core/startup/ttab.h"

namespace morvane::forms {

TKonv::TKonv(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("Konv"));
    setWindowTitle(QStringLiteral("Konverzia údajov z programu Tarvex"));
    LText = new QLabel(QStringLiteral("Vyberte zložku, v ktorej sú uložené databázové súbory programu Tarvex\n"
                                      "(štandardne C:\\Program Files\\Tarvex\\DataFiles) :"),
                       this);
    FrDi = new QLineEdit(PredvolenaZlozka(), this);
    FrDi->setObjectName(QStringLiteral("FrDi"));
    FrDiBtn = new QToolButton(this);
    FrDiBtn->setText(QStringLiteral("..."));
    KB = new QPushButton(QStringLiteral("Konvertuj"), this);
    KB->setObjectName(QStringLiteral("KB"));
    KB->setDefault(true);
    LStav = new QLabel(this);
    LStav->setObjectName(QStringLiteral("LStav"));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    // A range of 0 to 0 would show Qt's moving busy bar; 0 to 1 at value 0 shows an empty one.
    PB->setRange(0, 1);
    PB->setValue(0);
    PB->setTextVisible(false);

    auto* lay = new QGridLayout(this);
    // The status names whole paths: it has a row of its own and wraps.
    LStav->setWordWrap(true);
    // Room for two lines is held from the start, so a longer path does not push the bar down.
    LStav->setMinimumHeight(LStav->fontMetrics().lineSpacing() * 2);
    lay->addWidget(LText, 0, 0, 1, 3);
    lay->addWidget(FrDi, 1, 0);
    lay->addWidget(FrDiBtn, 1, 1);
    lay->addWidget(KB, 1, 2);
    lay->addWidget(LStav, 2, 0, 1, 3);
    lay->addWidget(PB, 3, 0, 1, 3);
    lay->setColumnStretch(0, 1);
    setMinimumWidth(560);

    connect(FrDiBtn, &QToolButton::clicked, this, &TKonv::vyberZlozku);
    connect(KB, &QPushButton::clicked, this, &TKonv::Konvertuj);
}

QString TKonv::PredvolenaZlozka() {
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    // WINEPREFIX wins when it is set; otherwise the prefix is ".wine" in the home folder. The path
    // is only put together, not checked for existence.
    if (prefix.isEmpty()) prefix = QDir::home().filePath(QStringLiteral(".wine"));
    return QDir(prefix).filePath(QStringLiteral("drive_c/Program Files/Tarvex/DataFiles"));
}

void TKonv::vyberZlozku() {
    // The dialog starts at the typed folder if that exists, else at the default one. Cancelling
    // returns an empty string and keeps the text.
    const QString start = QDir(FrDi->text()).exists() ? FrDi->text() : PredvolenaZlozka();
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), start);
    if (!chosen.isEmpty()) FrDi->setText(QDir::toNativeSeparators(chosen));
}

void TKonv::Konvertuj() {
    import::KonverziaUi ui;
    ui.status = [this](const QString& s) {
        LStav->setText(s);
        // The import blocks the event loop, so the label is repainted from here. User input is
        // held back, so no click or key is handled in the middle of the import.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ui.progress = [this](int at, int max) {
        // A total of 0 would turn the bar into the busy display, so at least 1 is used. With a
        // total of 120, events are processed at 0, 50, 100 and 120.
        PB->setRange(0, max > 0 ? max : 1);
        PB->setValue(at);
        // Repaint now and then, not for every row.
        if (max <= 0 || at == max || at % 50 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    KB->setEnabled(false);
    FrDiBtn->setEnabled(false);
    vysledok_ = import::Konverzia(tab_.DataDB().folder(), tab_.dialogs(), ui).Konvertuj(FrDi->text());
    KB->setEnabled(true);
    FrDiBtn->setEnabled(true);
    if (vysledok_ == import::Vysledok::ZlozkaNeexistuje) {
        FrDi->setFocus();
        return;
    }
    // Every other outcome closes the form as accepted, so acceptance alone does not mean that data
    // came in; the caller has to look at vysledok().
    accept();
}

}  // namespace morvane::forms
