/*
 * Asks for a user and a password and, on success, puts the user's PC into tab_.AU, which TUsr
 * later compares with to decide what is allowed. The list is filled once in the constructor; each
 * press of OK goes to the same login session, which tells a wrong try from the last one. AU is
 * written only before accept(), so a rejected dialog leaves it as it was.
 */
#include "app/forms/users/TLog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/users/password_field.h"

namespace morvane::forms {

TLog::TLog(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("Log"));
    setWindowTitle(QStringLiteral("Prihlásenie užívateľa"));
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    // Kept as long as the dialog, not made per press, so that the tries add up.
    session_ = std::make_unique<users::LoginSession>(usr);

    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // Entries carry the user's PC: two users of the same name stay two different users.
    for (const auto& u : users::LoginUsers(usr)) {
        auto* item = new QListWidgetItem(icon, u.meno, LB);
        item->setData(Qt::UserRole, u.pc);
        if (u.pc == 1) LB->setCurrentItem(item);
    }
    // The user with PC 1 is preselected if listed; otherwise the first one, and an empty list
    // stays without a current item.
    if (!LB->currentItem() && LB->count() > 0) LB->setCurrentRow(0);

    EdHeslo = new QLineEdit(this);
    EdHeslo->setObjectName(QStringLiteral("EdHeslo"));
    PasswordField(EdHeslo);
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(LB, 1);
    lay->addWidget(new QLabel(QStringLiteral("Heslo :"), this));
    lay->addWidget(EdHeslo);
    lay->addWidget(BOK, 0, Qt::AlignRight);
    TabInLayoutOrder(this);
    resize(320, 300);
    EdHeslo->setFocus();
    connect(BOK, &QPushButton::clicked, this, &TLog::ok);
}

// Defined here because the header only forward-declares LoginSession, and unique_ptr needs the
// complete type to delete it.
TLog::~TLog() = default;

// With no user selected, -1 goes to tryLogin in place of a PC.
void TLog::ok() {
    const QListWidgetItem* item = LB->currentItem();
    const qint64 pc = item ? item->data(Qt::UserRole).toLongLong() : -1;
    switch (session_->tryLogin(pc, EdHeslo->text())) {
        case users::LoginSession::Result::LoggedIn:
            tab_.AU = static_cast<int>(pc);
            accept();
            return;
        case users::LoginSession::Result::Wrong:
            utils::SpravaInfo(QStringLiteral("Nespravne heslo !"));
            EdHeslo->clear();
            EdHeslo->setFocus();
            return;
        case users::LoginSession::Result::WrongLastTry:
            utils::SpravaInfo(QStringLiteral("Nespravne heslo !"));
            EdHeslo->clear();
            // The last wrong try closes the dialog as rejected, where an earlier one clears the
            // field and waits.
            reject();
            return;
    }
}

}  // namespace morvane::forms
