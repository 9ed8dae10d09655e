/*
 * Shows the program's settings record in a dialog and writes it back. The constructor turns the
 * fields of tab_.Setup into control states and uloz turns them back; for the lists other than the
 * keyboard's, the row number itself is stored, so reordering rows would change what saved records
 * mean. A change of skin is applied and put into the record in memory at once, and reject undoes
 * it by reading the record again and applying its skin. The conversion rate is held as a whole
 * number of ten-thousandths, which KurzText and ParseKurz convert to and from text.
 */
#include "app/forms/settings/TStp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/sale/register_models.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/settings/Skins.h"

namespace morvane::forms {

using settings::SetupField;

namespace {
const QString kSystemKeyboard = QStringLiteral("- nastavený v systéme - ");

QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}
QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}
// Rows the list does not have fall back to the first one: in a list of 3, the value 2 selects the
// last row, while 3 or -1 selects row 0. Saving then writes the 0.
void SetIndex(QComboBox* c, int64_t value) {
    c->setCurrentIndex(value >= 0 && value < c->count() ? static_cast<int>(value) : 0);
}

// Ten-thousandths <-> text with four decimals, without a double in between.
QString KurzText(int64_t v) {
    // The magnitude is taken in unsigned arithmetic, since negating the lowest int64_t would
    // overflow. 15050 gives 1 and 5050, so "1,5050"; -5 gives 0 and 5, padded to "-0,0005", where
    // the sign has to be added separately because the whole part is zero.
    const bool neg = v < 0;
    const uint64_t a = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return QStringLiteral("%1%2,%3").arg(neg ? "-" : "").arg(a / 10000).arg(a % 10000, 4, 10, QLatin1Char('0'));
}
// Reads either a comma or a point as the separator; an empty text counts as zero. out is set only
// when true is returned. "-1.5" loses its sign, splits into 1 and "5", and ends as (1 * 10000 +
// 5000) * -1 = -15000.
bool ParseKurz(const QString& text, int64_t& out) {
    QString t = text.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    if (t.isEmpty()) { out = 0; return true; }
    const bool neg = t.startsWith(QLatin1Char('-'));
    if (neg) t.remove(0, 1);
    const QStringList parts = t.split(QLatin1Char(','));
    // Twelve digits at most keep whole * 10000 + f below 10^16, well inside int64_t.
    if (parts.size() > 2 || parts[0].size() > 12) return false;
    bool ok = true;
    const int64_t whole = parts[0].isEmpty() ? 0 : parts[0].toLongLong(&ok);
    if (!ok) return false;
    QString frac = parts.size() == 2 ? parts[1] : QString();
    if (frac.size() > 4) return false;
    // Padding on the right gives the digits their place value: "5" becomes 5000 ten-thousandths
    // and "05" becomes 500. An absent fraction becomes "0000", which still parses.
    frac = frac.leftJustified(4, QLatin1Char('0'));
    const int64_t f = frac.toLongLong(&ok);
    if (!ok) return false;
    out = (whole * 10000 + f) * (neg ? -1 : 1);
    return true;
}
}  // namespace

const QStringList& RegisterModelNames() {
    // The names the register library gives the type rows behind the 14 list rows.
    static const QStringList names = sale::RegisterModelNames();
    return names;
}

TStp::TStp(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("Stp"));
    setWindowTitle(QStringLiteral("Nastavenie programu"));
    const settings::SetupRecord& r = tab_.Setup;

    // Keyboard layouts cannot be listed or switched per program on this desktop: only the
    // system's layout is offered, and a stored name is kept as it is.
    CBKlavesnica = Combo(this, "CBKlavesnica", {kSystemKeyboard});
    const QString stored = r.klavesnica();
    if (!stored.isEmpty()) {
        // The name stands twice, 44 spaces apart: the front one is what shows first in the box,
        // and uloz takes the last 8 characters as the name to compare and store. An
        // eight-character name thus comes back unchanged.
        CBKlavesnica->addItem(stored + QString(44, QLatin1Char(' ')) + stored);
        CBKlavesnica->setCurrentIndex(1);
    }

    // Each port with the device it opens here, those present marked, so the user can tell
    // which port is the register's.
    QStringList ports;
    // The row number is what gets saved as PokladnaPort, so the rows must keep the order of
    // RegisterPorts.
    for (const auto& port : sale::RegisterPorts()) ports << sale::RegisterPortText(port);

    EdD1 = Spin(this, "EdD1", 0, 99);
    EdD2 = Spin(this, "EdD2", 0, 99);
    CBZaokr = Combo(this, "CBZaokr",
                    {QStringLiteral("Zaokrúhliť na 0,10"), QStringLiteral("Zaokrúhliť na 0,50"),
                     QStringLiteral("Zaokrúhliť na celé čísla"), QStringLiteral("Nezaokrúhľovať"),
                     QStringLiteral("Nezaokrúhľovať (ani DPH)"), QStringLiteral("Korekcia DPH (+0,01)"),
                     QStringLiteral("Korekcia DPH (-0,01)"), QStringLiteral("Vypočítať DPH z celkovej sumy")});
    CBUvod = Check(this, "CBUvod", QStringLiteral("Zobrazovať úvodné okno s výberom firiem"));
    EdSpl = Spin(this, "EdSpl", 0, 255);
    SkinB = Combo(this, "SkinB", SkinNames());
    CBBezFarieb = Check(this, "CBBezFarieb", QStringLiteral("Nepoužívať farby pri tlači dokladov (okrem loga)"));
    EdKurz = new QLineEdit(this);
    EdKurz->setObjectName(QStringLiteral("EdKurz"));
    // Allows the same limits as ParseKurz, 12 whole digits and 4 decimals, with either separator.
    EdKurz->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,12}([.,]\\d{0,4})?")), EdKurz));
    CBZatvaraj = Check(this, "CBZatvaraj", QStringLiteral("Automaticky zatvárať zoznam tlačových zostáv"));
    // Row 0 stands for two decimals, so the stored number is the count of decimals less 2.
    const QStringList precisions = {QStringLiteral("2 desatinné miesta"), QStringLiteral("3 desatinné miesta"),
                                    QStringLiteral("4 desatinné miesta")};
    CBPresnostJC = Combo(this, "CBPresnostJC", precisions);
    CBPresnostCC = Combo(this, "CBPresnostCC", precisions);
    CBPokladna = Combo(this, "CBPokladna", RegisterModelNames());
    EdCislo = Spin(this, "EdCislo", 0, 65535);
    CBPort = Combo(this, "CBPort", ports);
    CBRychlost = Combo(this, "CBRychlost", {QStringLiteral("9600 bauds"), QStringLiteral("38400 bauds")});
    xBut = new TxBut(this);
    xBut->setNoteVisible(false);

    // The spin boxes got their ranges first, so a stored number outside them is clamped: 120 would
    // show as 99 here.
    EdD1->setValue(int(r.value(SetupField::ZnizenaSadzba)));
    EdD2->setValue(int(r.value(SetupField::ZakladnaSadzba)));
    SetIndex(CBZaokr, r.value(SetupField::Zaokruhlenie));
    CBUvod->setChecked(r.value(SetupField::UvodneOkno) != 0);
    EdSpl->setValue(int(r.value(SetupField::DniSplatnosti)));
    SetIndex(SkinB, r.value(SetupField::Vzhlad));
    CBBezFarieb->setChecked(r.value(SetupField::BezFarieb) != 0);
    EdKurz->setText(KurzText(r.value(SetupField::KonverznyKurz)));
    CBZatvaraj->setChecked(r.value(SetupField::ZatvarajZoznam) != 0);
    SetIndex(CBPresnostJC, r.value(SetupField::PresnostJC));
    SetIndex(CBPresnostCC, r.value(SetupField::PresnostCC));
    SetIndex(CBPokladna, r.value(SetupField::PokladnaTyp));
    EdCislo->setValue(int(r.value(SetupField::PokladnaCislo)));
    SetIndex(CBPort, r.value(SetupField::PokladnaPort));
    SetIndex(CBRychlost, r.value(SetupField::PokladnaRychlost));

    auto* vat = new QFormLayout;
    vat->addRow(QStringLiteral("Znížená sadzba"), EdD1);
    vat->addRow(QStringLiteral("Základná sadzba"), EdD2);
    vat->addRow(QStringLiteral("Výsledná suma dokladu :"), CBZaokr);
    vat->addRow(QStringLiteral("Splatnosť"), EdSpl);
    auto* kurzRow = new QHBoxLayout;
    kurzRow->addWidget(EdKurz, 1);
    kurzRow->addWidget(new QLabel(QStringLiteral("Sk/EUR"), this));
    vat->addRow(QStringLiteral("Konverzný kurz"), kurzRow);
    vat->addRow(QStringLiteral("Jednotkové ceny uvádzať s presnosťou na :"), CBPresnostJC);
    vat->addRow(QStringLiteral("Celkové ceny uvádzať s presnosťou na :"), CBPresnostCC);
    vat->addRow(QStringLiteral("Vzhľad"), SkinB);
    vat->addRow(QStringLiteral("Klávesnica"), CBKlavesnica);
    vat->addRow(CBUvod);
    vat->addRow(CBBezFarieb);
    vat->addRow(CBZatvaraj);

    auto* reg = new QGroupBox(QStringLiteral("Tlač pokladničného dokladu o úhrade faktúry v hotovosti"), this);
    auto* regLay = new QFormLayout(reg);
    regLay->addRow(QStringLiteral("Pokladňa"), CBPokladna);
    regLay->addRow(QStringLiteral("Číslo"), EdCislo);
    regLay->addRow(QStringLiteral("Port"), CBPort);
    regLay->addRow(QStringLiteral("Rýchlosť"), CBRychlost);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(vat);
    lay->addWidget(reg);
    lay->addWidget(xBut);

    TabInLayoutOrder(this);
    // Connected only after the stored values are in place; otherwise filling SkinB could already
    // apply a skin while the dialog is being built.
    connect(SkinB, &QComboBox::currentIndexChanged, this, &TStp::skinChange);
    connect(CBPort, &QComboBox::currentIndexChanged, this, &TStp::skinChange);
    connect(CBRychlost, &QComboBox::currentIndexChanged, this, &TStp::skinChange);
    connect(xBut->BUloz, &QPushButton::clicked, this, &TStp::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TStp::reject);
}

void TStp::skinChange() {
    // Tried out at once; Back reads the file again and takes the try back.
    tab_.Setup.setValue(SetupField::Vzhlad, SkinB->currentIndex());
    NahrajSkin(SkinB->currentIndex());
}

void TStp::uloz() {
    // The rate is the one entry that can be refused here, so it is parsed before the fields are
    // written: a bad one leaves them untouched and the dialog open.
    int64_t kurz = 0;
    if (!ParseKurz(EdKurz->text(), kurz)) {
        utils::SpravaChyba(QStringLiteral("Konverzný kurz nie je číslo !"));
        EdKurz->setFocus();
        return;
    }
    settings::SetupRecord& r = tab_.Setup;
    r.setValue(SetupField::ZnizenaSadzba, EdD1->value());
    r.setValue(SetupField::ZakladnaSadzba, EdD2->value());
    r.setValue(SetupField::Zaokruhlenie, CBZaokr->currentIndex());
    r.setValue(SetupField::UvodneOkno, CBUvod->isChecked() ? 1 : 0);
    r.setValue(SetupField::DniSplatnosti, EdSpl->value());
    r.setValue(SetupField::Vzhlad, SkinB->currentIndex());
    r.setValue(SetupField::BezFarieb, CBBezFarieb->isChecked() ? 1 : 0);
    r.setValue(SetupField::KonverznyKurz, kurz);
    r.setValue(SetupField::ZatvarajZoznam, CBZatvaraj->isChecked() ? 1 : 0);
    r.setValue(SetupField::PresnostJC, CBPresnostJC->currentIndex());
    r.setValue(SetupField::PresnostCC, CBPresnostCC->currentIndex());
    r.setValue(SetupField::PokladnaTyp, CBPokladna->currentIndex());
    r.setValue(SetupField::PokladnaCislo, EdCislo->value());
    r.setValue(SetupField::PokladnaPort, CBPort->currentIndex());
    r.setValue(SetupField::PokladnaRychlost, CBRychlost->currentIndex());
    // Row 0, the system's layout, is stored as an empty name. setKlavesnica is called only on a
    // real difference, so an untouched entry is not rewritten in the record.
    const QString keyboard = CBKlavesnica->currentIndex() == 0 ? QString() : CBKlavesnica->currentText().right(8);
    if (keyboard != r.klavesnica()) r.setKlavesnica(keyboard);
    tab_.UlozSetup();
    tab_.NastavFormatJC();
    tab_.NastavFormatCC();
    accept();
}

void TStp::reject() {
    // The order matters: the record is read first, so the skin applied next is the saved one and
    // not the one tried out.
    tab_.NacitajSetup();
    NahrajSkin(int(tab_.Setup.value(SetupField::Vzhlad)));
    QDialog::reject();
}

void OtvorNastavenie(startup::TTab& tab, QWidget* parent) {
    TStp form(tab, parent);
    form.exec();
    // Done after saving and after Back alike, but only when a data database is open.
    if (tab.hasDataDB()) tab.table(QStringLiteral("Dok")).refresh();
}

}  // namespace morvane::forms
