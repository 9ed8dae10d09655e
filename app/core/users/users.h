#pragma once
// Users of a company (the Usr table): who may log in, the login check with its three tries,
// password changes and the rights check value. The forms are thin over these.
#include <QList>
#include <QString>

namespace morvane::dataset { class Table; }

namespace morvane::users {

using dataset::Table;

constexpr int kMaxLoginUsers = 1001;
constexpr int kLoginTries = 3;

// The salt of the rights check value: the user table's own description.
QString UserSalt(const Table& usr);

// Whether the login must be asked at start: some user not cancelled has a password.
// The current row of `usr` is kept.
bool LoginNeeded(Table& usr);

struct LoginUser {
    qint64 pc = 0;
    QString meno;
};
// Users not cancelled, in the table's current index order (name, case ignored), at most 1001.
// The current row of `usr` is kept.
QList<LoginUser> LoginUsers(Table& usr);

// Whether the row of user `pc` accepts `password` and its rights still match their check
// value. Leaves `usr` on that row when it exists.
bool CheckUser(Table& usr, qint64 pc, const QString& password);

// The login dialog's logic: counts the tries and tells when the dialog must close.
class LoginSession {
public:
    enum class Result { LoggedIn, Wrong, WrongLastTry };
    explicit LoginSession(Table& usr) : usr_(usr) {}
    Result tryLogin(qint64 pc, const QString& password);
    int tries() const { return tries_; }
    qint64 loggedIn() const { return loggedIn_; }   // -1 until a user logged in

private:
    Table& usr_;
    int tries_ = 0;
    qint64 loggedIn_ = -1;
};

// Fills KSO of the row being edited or inserted from its Opr (the user editor's save).
void SealRights(Table& usr);
// A new user row in insert state: no password, not cancelled.
void InsertUser(Table& usr);

enum class PasswordChange { Ok, WrongOld, Mismatch };
// Checks a password change of the current row: the old password first, then the repeated new one.
PasswordChange CheckPasswordChange(const Table& usr, const QString& oldPassword,
                                   const QString& newPassword, const QString& confirmation);
// Stores `password` in the current row (edit, post). Throws the dataset layer's RowLocked when
// the row is held elsewhere.
void SetPassword(Table& usr, const QString& password);
// Removes the password of the current row (edit, post).
void RemovePassword(Table& usr);

}  // namespace morvane::users
