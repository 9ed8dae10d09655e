#pragma once
// "Prihlásenie užívateľa": choose a user, type the password; three tries.
#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace morvane::startup { class TTab; }
namespace morvane::users { class LoginSession; }

namespace morvane::forms {

class TLog : public QDialog {
    Q_OBJECT
public:
    explicit TLog(startup::TTab& tab, QWidget* parent = nullptr);
    ~TLog() override;

    QListWidget* LB;       // users, keyed by their PC
    QLineEdit* EdHeslo;
    QPushButton* BOK;

    void ok();

private:
    startup::TTab& tab_;
    std::unique_ptr<users::LoginSession> session_;
};

}  // namespace morvane::forms
