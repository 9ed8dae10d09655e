/*
 * Asks for a company name and makes its folder before the dialog closes. uloz passes the text to
 * CreateCompanyFolder, and only a created folder accepts the dialog, so the caller may take name()
 * as the folder just made once exec returns Accepted.
 */
#include "app/forms/startup/TEdDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/startup/company_folders.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

TEdDir::TEdDir(QString dataFolder, QWidget* parent) : QDialog(parent), dataFolder_(std::move(dataFolder)) {
    setObjectName(QStringLiteral("EdDir"));
    setWindowTitle(QStringLiteral("Zadajte názov firmy"));
    EdNazov = new QLineEdit(this);
    EdNazov->setObjectName(QStringLiteral("EdNazov"));
    EdNazov->setMaxLength(50);
    xBut = new TxBut(this);
    xBut->setNoteVisible(false);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(EdNazov);
    lay->addWidget(xBut);
    TabInLayoutOrder(this);
    setMinimumWidth(360);
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdDir::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &QDialog::reject);
}

QString TEdDir::name() const { return EdNazov->text(); }

// An empty or refused name is told and the focus goes back to the edit, with the text left in
// place for correcting; the dialog stays open until a folder is made or the user gives up.
void TEdDir::uloz() {
    switch (startup::CreateCompanyFolder(dataFolder_, EdNazov->text())) {
        case startup::NewCompany::Empty:
            utils::SpravaChyba(QStringLiteral("Zadajte názov !"));
            EdNazov->setFocus();
            return;
        case startup::NewCompany::Refused:
            utils::SpravaChyba(QStringLiteral("Nemôžem vytvoriť zložku s uvedeným názvom !"));
            EdNazov->setFocus();
            return;
        case startup::NewCompany::Created:
            accept();
            return;
    }
}

}  // namespace morvane::forms
