/*
 * Decides who may log in and changes users' passwords, working on the cursor of the Usr table it
 * is given. LoginNeeded and LoginUsers scan the table and return to the starting row, while
 * CheckUser leaves the cursor on the user it found. SealRights writes the check value that
 * RightsMatch later compares during login, so both must build it from Opr in the same way.
 */
#include "app/core/users/users.h"

#include "app/core/dataset/table.h"
#include "app/core/users/passwords.h"

namespace morvane::users {

namespace {
// Walks every row of `usr` and comes back to the row it started on.
template <typename F>
void ForEachRow(Table& usr, F&& f) {
    // A bookmark of 0 is taken as no row to return to. The callback ends the walk by returning
    // false.
    const qint64 keep = usr.bookmark();
    for (usr.first(); !usr.eof(); usr.next())
        if (!f()) break;
    if (keep != 0) usr.gotoBookmark(keep);
}

// Recomputes the value from Opr and compares it with KSO, so a row whose Opr changed without
// SealRights cannot log in.
bool RightsMatch(const Table& usr) {
    const QString rights = RightsText(usr.isNull(QStringLiteral("Opr")), usr.asInt(QStringLiteral("Opr")));
    return RightsCheck(UserSalt(usr), rights) == usr.asString(QStringLiteral("KSO"));
}
}  // namespace

QString UserSalt(const Table& usr) { return usr.meta().description; }

bool LoginNeeded(Table& usr) {
    bool needed = false;
    ForEachRow(usr, [&] {
        if (!usr.asBool(QStringLiteral("Zruseny")) && !IsNoPassword(usr.asString(QStringLiteral("Heslo"))))
            needed = true;
        return !needed;
    });
    return needed;
}

QList<LoginUser> LoginUsers(Table& usr) {
    QList<LoginUser> out;
    ForEachRow(usr, [&] {
        if (!usr.asBool(QStringLiteral("Zruseny")))
            out.append({usr.asInt(QStringLiteral("PC")), usr.asString(QStringLiteral("Meno"))});
        // Tested after the append, so the walk stops right after the 1001st user is added.
        return out.size() < kMaxLoginUsers;
    });
    return out;
}

bool CheckUser(Table& usr, qint64 pc, const QString& password) {
    if (!usr.locate({QStringLiteral("PC")}, {pc})) return false;
    // A cancelled user is never offered; refuse him here too, so a stale list cannot let him in.
    if (usr.asBool(QStringLiteral("Zruseny"))) return false;
    const bool passwordOk = VerifyPassword(password, usr.asString(QStringLiteral("Heslo")));
    // Rights that fail their check give the same false as a wrong password, so the caller cannot
    // tell the two apart.
    return passwordOk && RightsMatch(usr);
}

LoginSession::Result LoginSession::tryLogin(qint64 pc, const QString& password) {
    // Each call counts, whatever its outcome; with three tries allowed, the third failure returns
    // WrongLastTry.
    ++tries_;
    if (CheckUser(usr_, pc, password)) {
        loggedIn_ = pc;
        return Result::LoggedIn;
    }
    return tries_ >= kLoginTries ? Result::WrongLastTry : Result::Wrong;
}

// Needs the row in edit or insert state with Opr already set; a later change to Opr requires
// another call.
void SealRights(Table& usr) {
    const QString rights = RightsText(usr.isNull(QStringLiteral("Opr")), usr.asInt(QStringLiteral("Opr")));
    usr.setValue(QStringLiteral("KSO"), RightsCheck(UserSalt(usr), rights));
}

// Leaves the row unposted, so the caller fills in the rest and then posts or cancels.
void InsertUser(Table& usr) {
    usr.insert();
    usr.setValue(QStringLiteral("Heslo"), NoPassword());
    usr.setValue(QStringLiteral("Zruseny"), false);
}

PasswordChange CheckPasswordChange(const Table& usr, const QString& oldPassword,
                                   const QString& newPassword, const QString& confirmation) {
    if (!VerifyPassword(oldPassword, usr.asString(QStringLiteral("Heslo")))) return PasswordChange::WrongOld;
    if (newPassword != confirmation) return PasswordChange::Mismatch;
    return PasswordChange::Ok;
}

void SetPassword(Table& usr, const QString& password) {
    // The slow derivation runs before edit(), so the row is not held meanwhile and a failure there
    // leaves it untouched.
    const QString stored = HashPassword(password);
    usr.edit();
    try {
        usr.setValue(QStringLiteral("Heslo"), stored);
        usr.post();
    } catch (...) {
        usr.cancel();
        throw;
    }
}

// HashPassword turns the empty text into the stored form of no password.
void RemovePassword(Table& usr) { SetPassword(usr, QString()); }

}  // namespace morvane::users
