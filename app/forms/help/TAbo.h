#pragma once
// "O programe ...": the program's picture and its version on a gradient panel; Escape closes.
#include <QDialog>

class QLabel;

namespace morvane::forms {

class TAbo : public QDialog {
    Q_OBJECT
public:
    explicit TAbo(QWidget* parent = nullptr);

    // The program's picture, drawn rather than loaded so it needs no file.
    static QPixmap Obrazok(int size);

    QLabel* LObr;
    QLabel* LNazov;
    QLabel* LVerzia;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace morvane::forms
