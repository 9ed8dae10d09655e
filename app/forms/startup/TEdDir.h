#pragma once
// "Zadajte názov firmy": the name of a new company, whose folder is made in the data folder.
#include <QDialog>

class QLineEdit;

namespace morvane::forms {

class TxBut;

class TEdDir : public QDialog {
    Q_OBJECT
public:
    TEdDir(QString dataFolder, QWidget* parent = nullptr);
    QString name() const;   // the folder made, once accepted

    QLineEdit* EdNazov;
    TxBut* xBut;

private:
    void uloz();
    QString dataFolder_;
};

}  // namespace morvane::forms
