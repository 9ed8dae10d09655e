#pragma once
// The Save/Back frame every editor carries: a note for the edit log, "Ulož" (default) and
// "Návrat" (cancel). The editor handles both buttons itself. Escape and the title bar's close
// leave the editor as "Návrat" does, but once the user changed a field they first ask whether
// to save: "Áno" saves as "Ulož" does, "Nie" goes back, "Zruš" stays in the editor. While
// "Návrat" is disabled the editor itself says why it cannot go back.
#include <QStringList>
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

    // Whether a field of the editor differs from what it showed when it opened.
    bool changed() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList fields() const;
    QStringList shownFields_;
    QWidget* watched_ = nullptr;
};

}  // namespace morvane::forms
