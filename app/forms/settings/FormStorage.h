#pragma once
// Window state and position of a form in "Forms.ini", under the form's storage path: restored
// when the form is made, written when it is hidden or closed.
#include <QObject>
#include <QString>

class QWidget;

namespace morvane::forms {

class FormStorage : public QObject {
    Q_OBJECT
public:
    // `iniName`: the Forms.ini path (TTab::IniName); `storagePath`: e.g. "Pl", "EdUsr".
    FormStorage(QWidget* form, QString iniName, QString storagePath);
    void restore();
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    QString ini_;
    QString path_;
};

}  // namespace morvane::forms
