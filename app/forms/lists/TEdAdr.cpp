/*
 * Puts one row of Adr into a dialog and writes it back only on saving. The constructor makes the
 * edits for the row, keeps most of them in E under their field names and lays them out. While the
 * user moves between them, the event filter completes the texts, working on the edits alone.
 * Saving goes through uloz, which checks the name, puts the edits into the row, then saves and
 * logs it; a refused or failed save leaves the dialog open with what was typed. Going back runs
 * reject, which ends the editing of the row before the dialog closes.
 */
#include "app/forms/lists/TEdAdr.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/addresses/partner_rules.h"
#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

namespace {
// Each limit goes with a digit count given to NumberEdit, 3 for the due days and 2 for the
// discount. Raising a limit to 1000, say, needs a digit more there too, or the new values could
// not be typed.
constexpr int kMaxDueDays = 999;
constexpr int kMaxDiscount = 99;

// The validator keeps out letters and a minus sign, and the length limit stops further digits. An
// empty edit can still be left, so whoever reads it must cope with blank text. The width is
// measured in zeros, three more than the digits: an edit for 3 digits is at most six zeros wide.
QLineEdit* NumberEdit(QWidget* parent, const char* name, const QString& value, int max, int digits) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new QIntValidator(0, max, e));
    e->setMaxLength(digits);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(digits + 3, QLatin1Char('0'))));
    return e;
}
}  // namespace

// The steps depend on each other: the edits must be in E before the tab order and the filter loop
// use them. QHash's operator[] adds a null entry for a name it does not know, so a misspelt name
// would not be noticed at the lookup but would put a null pointer into E.
TEdAdr::TEdAdr(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab), fields_(tab.table(QStringLiteral("Adr"))) {
    setObjectName(QStringLiteral("EdAdr"));
    setWindowTitle(QStringLiteral("Obchodný partner"));
    dataset::Table& adr = tab_.table(QStringLiteral("Adr"));

    // An address box reads as it is typed, top to bottom: the name on two lines, the street,
    // then postcode, town and country on one line. The two boxes stand one above the other so
    // that Tab, going down the first, goes on down into the second.
    auto address = [&](const QString& title, const QString& prefix) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        const struct {
            const char* field;
            const char* label;
            int row, col, span;
        } rows[] = {{"Nazov1", "Názov", 0, 0, 5}, {"Nazov2", "", 1, 0, 5}, {"Ulica", "Ulica", 2, 0, 5},
                    {"PSC", "PSČ", 3, 0, 1},      {"Mesto", "Mesto", 3, 2, 1}, {"Stat", "Štát", 3, 4, 1}};
        // Labels stand in columns 0, 2 and 4 and each edit one column to the right of its label.
        // On row 3 the postcode edit is therefore in column 1, the town in 3 and the country in 5,
        // and a span of 5 stretches a name from column 1 across to the country's right edge.
        for (const auto& r : rows) {
            // The prefix makes the field name: "K" and "PSC" give KPSC, while the main address
            // passes no prefix and uses PSC as it is.
            const QString name = prefix + QString::fromLatin1(r.field);
            E[name] = fields_.line(box, name);
            // Nazov2 has an empty label and gets no QLabel; its edit still starts in column 1,
            // right under the first line of the name.
            if (*r.label) {
                auto* label = new QLabel(QString::fromUtf8(r.label), box);
                label->setBuddy(E[name]);
                grid->addWidget(label, r.row, r.col);
            }
            grid->addWidget(E[name], r.row, r.col + 1, 1, r.span);
        }
        E[prefix + QStringLiteral("PSC")]->setMaximumWidth(E[prefix + QStringLiteral("PSC")]->fontMetrics().averageCharWidth() * 10);
        // The town and the country share the spare width 3 to 2; the postcode has its own cap and
        // takes none of it.
        grid->setColumnStretch(3, 3);
        grid->setColumnStretch(5, 2);
        return box;
    };
    QGroupBox* main = address(QStringLiteral(" Adresa "), QString());
    QGroupBox* post = address(QStringLiteral(" Korešpondenčná adresa "), QStringLiteral("K"));
    auto* addresses = new QVBoxLayout;
    addresses->addWidget(main);
    addresses->addWidget(post);

    auto* more = new QGridLayout;
    const struct {
        const char* field;
        const char* label;
        int row, col;
    } others[] = {
        {"ICO", "IČO", 0, 0},   {"ICDPH", "IČ pre DPH", 0, 2}, {"DIC", "DIČ", 0, 4},
        {"Tel", "Telefón", 1, 0}, {"Mobil", "Mobil", 1, 2},      {"Fax", "Fax", 1, 4},
        {"Email", "e-mail", 2, 0}, {"WWW", "http://", 2, 2},
    };
    for (const auto& o : others) {
        const QString name = QString::fromLatin1(o.field);
        E[name] = fields_.line(this, name);
        auto* label = new QLabel(QString::fromUtf8(o.label), this);
        label->setBuddy(E[name]);
        more->addWidget(label, o.row, o.col);
        // The web address starts in column 3 and spans 3 columns, so it ends level with the fax
        // above it.
        more->addWidget(E[name], o.row, o.col + 1, 1, name == QLatin1String("WWW") ? 3 : 1);
    }
    // A null is shown as a blank edit, so the user can tell "not given" from a 0 that was entered.
    ESplatnost = NumberEdit(this, "ESplatnost", adr.isNull("Splatnost") ? QString() : adr.asString("Splatnost"), kMaxDueDays, 3);
    EZlava = NumberEdit(this, "EZlava", adr.isNull("Zlava") ? QString() : adr.asString("Zlava"), kMaxDiscount, 2);
    auto* terms = new QHBoxLayout;
    terms->addWidget(ESplatnost);
    terms->addWidget(new QLabel(QStringLiteral("dní"), this));
    terms->addSpacing(24);
    auto* zlavaLabel = new QLabel(QStringLiteral("Zľava"), this);
    zlavaLabel->setBuddy(EZlava);
    terms->addWidget(zlavaLabel);
    terms->addWidget(EZlava);
    terms->addWidget(new QLabel(QStringLiteral("%"), this));
    terms->addStretch(1);
    auto* splatnostLabel = new QLabel(QStringLiteral("Splatnosť"), this);
    splatnostLabel->setBuddy(ESplatnost);
    more->addWidget(splatnostLabel, 3, 0);
    more->addLayout(terms, 3, 1, 1, 5);
    MPozn = fields_.memo(this, QStringLiteral("Pozn"));
    MPozn->setMaximumHeight(MPozn->fontMetrics().lineSpacing() * 4 + 12);
    auto* poznLabel = new QLabel(QStringLiteral("Poznámka"), this);
    poznLabel->setBuddy(MPozn);
    more->addWidget(poznLabel, 4, 0, Qt::AlignTop);
    more->addWidget(MPozn, 4, 1, 1, 5);
    for (int c : {1, 3, 5}) more->setColumnStretch(c, 1);

    xBut = new TxBut(this);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(addresses);
    lay->addLayout(more);
    lay->addWidget(xBut);
    setMinimumWidth(760);

    // The order the user types in: the address, the correspondence address, then the rest.
    QWidget* order[] = {E["Nazov1"], E["Nazov2"], E["Ulica"], E["PSC"], E["Mesto"], E["Stat"],
                        E["KNazov1"], E["KNazov2"], E["KUlica"], E["KPSC"], E["KMesto"], E["KStat"],
                        E["ICO"], E["ICDPH"], E["DIC"], E["Tel"], E["Mobil"], E["Fax"], E["Email"], E["WWW"],
                        ESplatnost, EZlava, MPozn, xBut->EInt, xBut->BUloz, xBut->BNavrat};
    // setTabOrder links two widgets at a time, so the chain holds only if each pair starts with
    // the widget that ended the pair before. A new field has to be put into the array at its
    // place.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // Only the edits in E are watched; the number edits and the note are not among them and pass
    // no events through the filter.
    for (QLineEdit* e : E) e->installEventFilter(this);

    new FormStorage(this, tab_.IniName, QStringLiteral("EdAdr"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdAdr::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdAdr::reject);
    E["Nazov1"]->setFocus();
}

// The filter sees the focus events before the edit does and changes only texts, never the row.
bool TEdAdr::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusOut) {
        // The reverse lookup turns the edit back into its field name, which the rules for
        // postcodes and counterparts work with.
        const QString field = E.key(edit);
        if (field == QLatin1String("PSC") || field == QLatin1String("KPSC")) edit->setText(addresses::FormatPSC(edit->text()));
        const QString k = addresses::CorrespondenceFieldOf(field);
        // This comes after the postcode was formatted, so the copy gets the formatted text. Only
        // an empty counterpart is filled: what the user typed there is kept, and a later
        // correction of the main address does not reach a field that already has text.
        if (!k.isEmpty() && E.value(k) && E[k]->text().isEmpty()) {
            E[k]->setText(edit->text());
            // Setting a text leaves the cursor at its end, which would scroll a long name out of
            // view; from position 0 its beginning shows.
            E[k]->setCursorPosition(0);
        }
    } else if (edit && event->type() == QEvent::FocusIn && edit == E.value(QStringLiteral("DIC"))) {
        // The proposal is made on entering the field, when the VAT number above has normally been
        // typed, and only into an empty edit, so a number already there is not replaced.
        if (edit->text().isEmpty() && !E["ICDPH"]->text().isEmpty()) edit->setText(addresses::DicFromIcDph(E["ICDPH"]->text()));
    }
    // The event goes on to the edit, which needs it to show or hide its cursor.
    return QDialog::eventFilter(watched, event);
}

// Called by the save button. The dialog closes with Accepted only at the very end, and TAdr takes
// that result as the sign that the row was saved.
void TEdAdr::uloz() {
    // Checked before anything is put into the row, so a missing name leaves the row as it was.
    if (!Filled(tab_, E["Nazov1"], kZadajteNazov)) return;
    dataset::Table& adr = tab_.table(QStringLiteral("Adr"));
    // What a user leaves by saving straight away is formatted as when the field is left.
    for (const char* f : {"PSC", "KPSC"}) E[f]->setText(addresses::FormatPSC(E[f]->text()));
    // The edits must be in the row before SaveAndLog writes it. The two number edits are not part
    // of fields_ and are set by hand; toInt turns blank text into 0.
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        fields_.store();
        adr.setValue(QStringLiteral("Splatnost"), ESplatnost->text().toInt());
        adr.setValue(QStringLiteral("Zlava"), EZlava->text().toInt());
        lists::SaveAndLog(tab_, QStringLiteral("Adr"), xBut->note());
    });
    // After a failed write the dialog stays open, so the user can correct the data and save again,
    // or go back.
    if (!written) return;
    accept();
}

// The editing is cancelled first, while the dialog is still open, so the caller gets control back
// with the row no longer being edited.
void TEdAdr::reject() {
    CancelEditing(tab_.table(QStringLiteral("Adr")));
    QDialog::reject();
}

}  // namespace morvane::forms
