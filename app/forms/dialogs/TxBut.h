#pragma once
// The Save/Back frame every editor carries: a note for the edit log, "Ulož" (default) and
// "Návrat" (cancel). The editor handles both buttons itself.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace morvane::forms {

class TxBut : public QWidget {
    Q_OBJECT
public:
    explicit TxBut(QWidget* parent = nullptr);
    QString note() const;
    void setNoteVisible(bool visible);   // some editors keep no note

    QLineEdit* EInt;
    QPushButton* BUloz;
    QPushButton* BNavrat;
};

}  // namespace morvane::forms
