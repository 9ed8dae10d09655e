// The list forms and their editors over a real company, driven by keys and clicks, with the
// message boxes scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "../forms_fixture.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/main/TPl.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/lists/MoneyEdit.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/RegisterListForm.h"
#include "app/forms/lists/TAdr.h"
#include "app/forms/lists/TEdAdr.h"
#include "app/forms/lists/TEdFir.h"
#include "app/forms/lists/TEdUct.h"
#include "app/forms/lists/TEdUsP.h"
#include "app/forms/lists/TEdUsT.h"
#include "app/forms/lists/TPrec.h"
#include "app/forms/lists/TUsP.h"
#include "app/forms/lists/lists_ui.h"

using namespace morvane;
using dataset::DataState;
using dataset::Table;
using utils::DialogButton;

namespace {

// Starts a fresh company through the base class, whose constructor runs first and leaves `tab`
// ready, then adds a second group to the address groups and to the catalogue groups. The tests
// rely on group 1 already being there, so group 1 and `adsOther` or `ussOther` give two groups to
// move between. The helpers below write straight into the tables, without a form and without its
// checks.
struct Lists : formstest::RunningCompany {
    qint64 adsOther = 0, ussOther = 0;
    Lists() {
        Table& ads = t("AdS");
        ads.insert();
        ads.setValue("Nazov", "Ostatní");
        ads.post();
        // The key must be read right after the post: the next insert into the same table would
        // replace it.
        adsOther = ads.lastAutoInc();
        Table& uss = t("UsS");
        uss.insert();
        uss.setValue("Popis", "Služby");
        uss.post();
        ussOther = uss.lastAutoInc();
    }
    // Gives the program's own table object, the one the forms work on, not a second view of the
    // data. Cursor, state and master link are therefore shared: a test can see where a form left
    // them, and moving the cursor here moves it for an open form too.
    Table& t(const char* name) { return tab->table(QString::fromLatin1(name)); }
    // Stores one address in `group` and returns its key. The fields in `more` are set after the
    // name, so a "Nazov1" given there would replace `name`.
    qint64 address(qint64 group, const QString& name, const QVariantMap& more = {}) {
        Table& adr = t("Adr");
        adr.insert();
        adr.setValue("PCSk", group);
        adr.setValue("Nazov1", name);
        for (auto it = more.begin(); it != more.end(); ++it) adr.setValue(it.key(), it.value());
        adr.post();
        return adr.lastAutoInc();
    }
    // Stores one catalogue item and returns its key. `cena` counts ten-thousandths, so 99900 is
    // 9.99 and 109890 is 10.989. The VAT field holds a class, not a percentage: class 2 is the
    // basic rate from the settings.
    qint64 item(qint64 group, const QString& popis, qint64 cena) {
        Table& usp = t("UsP");
        usp.insert();
        usp.setValue("PCSk", group);
        usp.setValue("Popis", popis);
        usp.setValue("MJ", "ks");
        usp.setValue("Cena", cena);
        usp.setValue("DPH", 2);
        usp.post();
        return usp.lastAutoInc();
    }
    // The row with this key as stored; the map is empty when there is no such row, which is how
    // the tests see a deletion.
    QVariantMap row(const char* table, qint64 pc) { return t(table).lookup("PC", pc); }
    // Counts the log rows with this code for one record. The code tells the tables apart, as keys
    // of different tables may be equal: the tests use 10 for the company, 11 for accounts, 13 for
    // items, 15 for specifications and 21 for addresses.
    int logRows(int code, qint64 pc) {
        Table& lgn = t("Lgn");
        // A range left on the log would hide rows from the count, and the refresh brings in what
        // the forms have written since the table was last read.
        lgn.cancelRange();
        lgn.refresh();
        int n = 0;
        // The comparison adds 1 for a matching row and 0 for another. The walk leaves the log's
        // cursor at the end.
        for (lgn.first(); !lgn.eof(); lgn.next()) n += lgn.asInt("DB") == code && lgn.asInt("PC") == pc;
        return n;
    }
};

// Shown and active, so keys and focus reach it as they reach a window the user works in.
void Activate(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    // Activation may come with a delay, so the helper waits for it. The result of the wait is
    // dropped: a window that stays inactive shows up later, in a test's own focus checks.
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w);
}

// A key press carrying `text` (any character, also those no key of the test keyboard has).
void Type(QWidget* w, const QString& text) {
    // The key code is 0, so the receiver has only the text to go by. sendEvent delivers at once,
    // which lets the caller check the outcome on its next line.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Reads the text the grid shows in its current row, not the table's value, so it also checks the
// formatting; in the catalogue column 1 is the price.
QString CurrentName(forms::GroupedListForm& f, int column = 0) {
    const QModelIndex idx = f.Gr->currentIndex();
    return f.Gr->model()->index(idx.row(), column).data().toString();
}

// Encodes a one-colour picture in memory. Tests keep the returned bytes and compare them with the
// stored blob, so a form that encoded the picture anew could not pass by merely looking the same.
QByteArray Png(QColor colour, int w = 40, int h = 20) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

}  // namespace

// Incremental search in the address grid: typed letters collect into a prefix, the grid moves to
// the nearest name, and the name label and the shared table's cursor go with it. Ends by choosing
// with Enter.
TEST(AddressBook, TypingFindsTheNearestNameAndTheGridFollows) {
    Lists c;
    qint64 first = 0;
    for (const char* n : {"Hruška", "Chalupa", "Cyril", "Čierny", "Adam", "Álik", "Anna"}) {
        const qint64 pc = c.address(1, QString::fromUtf8(n));
        // Only the first pass sets `first`, so the book opens on "Hruška", a name that is not
        // first in the sort order. That shows the start address is honoured.
        if (!first) first = pc;
    }
    forms::TAdr book(*c.tab, first);
    Activate(book);
    EXPECT_EQ(book.windowTitle(), "Adresár odberateľov");
    EXPECT_EQ(CurrentName(book), "Hruška");
    EXPECT_EQ(book.LNazov->text(), "Hruška");

    Type(book.Gr, "中");                    // a character the program's code page lacks
    // The character is dropped altogether: had it entered the prefix, the next letter would be
    // searched for behind it.
    EXPECT_EQ(book.searchPrefix(), "");
    EXPECT_EQ(CurrentName(book), "Hruška");
    Type(book.Gr, "č");                     // a Slovak letter goes to the nearest name
    EXPECT_EQ(book.searchPrefix(), "č");
    EXPECT_EQ(CurrentName(book), "Čierny");
    QTest::keyClick(book.Gr, Qt::Key_Home);  // moving by keys starts a new search
    // The prefix grows over separate key events, "á" and then "ál". Without the Home key before
    // them the earlier "č" would still stand in front.
    Type(book.Gr, "á");
    Type(book.Gr, "l");
    EXPECT_EQ(book.searchPrefix(), "ál");
    EXPECT_EQ(CurrentName(book), "Álik");
    EXPECT_EQ(book.LNazov->text(), "Álik");
    // The grid and the table must agree, since code that works on the current address reads the
    // table's cursor.
    EXPECT_EQ(c.t("Adr").asString("Nazov1"), "Álik");
    QTest::keyClick(book.Gr, Qt::Key_Down);  // moving by keys starts a new search
    EXPECT_EQ(book.searchPrefix(), "");
    EXPECT_EQ(CurrentName(book), "Anna");
    // "c" alone would fit "Cyril"; the second letter has to carry the search on to "Chalupa".
    for (const char* ch : {"c", "h"}) Type(book.Gr, ch);
    EXPECT_EQ(CurrentName(book), "Chalupa");

    // Enter chooses: the current address is the result and the link goes off.
    QTest::keyClick(book.Gr, Qt::Key_Return);
    EXPECT_EQ(book.result(), QDialog::Accepted);
    // The choice is handed over in two ways, through `chosenPc()` and through the program's
    // current address, and both must name the same row.
    EXPECT_EQ(c.tab->AktAdr, book.chosenPc());
    EXPECT_EQ(c.row("Adr", book.chosenPc()).value("Nazov1").toString(), "Chalupa");
    // The table outlives the form, so a master left set would go on acting on whoever uses the
    // addresses next.
    EXPECT_EQ(c.t("Adr").master(), nullptr);
    EXPECT_EQ(c.dialogs.shown().size(), 0);
}

// Full-text search from the search box. "811" occurs in two addresses, in Alfa's postcode and in
// Beta's phone number, and not in Gama, so the steps can tell a first hit, a next hit and no
// further hit apart.
TEST(AddressBook, TextSearchGoesOnWithF3AndRestartsOnANewText) {
    Lists c;
    const qint64 a = c.address(1, "Alfa", {{"PSC", "811 01"}});
    c.address(1, "Beta", {{"Tel", "02/811 22 33"}});
    c.address(1, "Gama", {{"Mesto", "Žilina"}});
    forms::TAdr book(*c.tab, a);
    Activate(book);
    book.Srch->setFocus();
    QTest::keyClicks(book.Srch, "811");
    QTest::keyClick(book.Srch, Qt::Key_Return);
    EXPECT_EQ(CurrentName(book), "Alfa");
    EXPECT_TRUE(book.Gr->hasFocus());             // a hit puts the focus on the grid
    QTest::keyClick(book.Gr, Qt::Key_F3);
    EXPECT_EQ(CurrentName(book), "Beta");
    EXPECT_TRUE(book.detailLines().contains("Tel.: 02/811 22 33")) << book.detailLines().join('|').toStdString();
    book.BS->click();                              // no further hit: the grid at its end
    EXPECT_EQ(CurrentName(book), "Gama");
    // Typed in small letters against the stored "Žilina": case does not matter, also for a letter
    // with a diacritic.
    book.Srch->setText("žilina");
    book.BS->click();
    EXPECT_EQ(CurrentName(book), "Gama");
    book.Srch->setText("811");                     // a changed text starts from the top
    // Alfa lies above the current Gama, so a search that merely went on downwards could not reach
    // it. The key goes to the form itself here and not to the grid, as F3 has to work from both.
    QTest::keyClick(&book, Qt::Key_F3);
    EXPECT_EQ(CurrentName(book), "Alfa");
    EXPECT_EQ(c.dialogs.shown().size(), 0);
    QTest::keyClick(book.Gr, Qt::Key_Escape);      // Escape closes without choosing
    EXPECT_EQ(book.result(), QDialog::Rejected);
    // Zero stands for nothing chosen, although the grid still had a current row when the form
    // closed.
    EXPECT_EQ(book.chosenPc(), 0);
}

// Each case pairs the fields of an address with the exact lines expected from them. Separators
// belong between values that are present, so a missing first value must not leave a comma or
// blanks at the start of its line, and a line without values must not appear.
TEST(AddressBook, TheDetailPanelShowsTheValuesGivenOneLineUnderAnother) {
    Lists c;
    const struct {
        QVariantMap fields;
        QStringList lines;
    } cases[] = {
        {{{"Tel", "02/811 22 33"}, {"Mobil", "0905 123 456"}, {"Fax", "02/811 22 34"}, {"Email", "a@b.sk"}, {"WWW", "b.sk"}},
         {"Tel.: 02/811 22 33,   Mobil: 0905 123 456,   Fax: 02/811 22 34", "a@b.sk,   b.sk"}},
        // No phone: the mobile starts the line.
        {{{"Mobil", "0905 123 456"}, {"Fax", "02/811 22 34"}}, {"Mobil: 0905 123 456,   Fax: 02/811 22 34"}},
        {{{"Tel", "02/811 22 33"}, {"Fax", "02/811 22 34"}}, {"Tel.: 02/811 22 33,   Fax: 02/811 22 34"}},
        {{{"WWW", "b.sk"}}, {"b.sk"}},
        // No number to call: the e-mail right under the address, no empty line between.
        {{{"Ulica", "Hlavná 1"}, {"Mesto", "Martin"}, {"Email", "a@b.sk"}}, {"Hlavná 1,   Martin", "a@b.sk"}},
        {{{"Mesto", "Martin"}, {"ICO", "12345678"}}, {"Martin", "IČO: 12345678"}},
        // Nothing but the name: no line of blanks where the address would be.
        {{}, {}},
    };
    int n = 0;
    // Each case gets its own address and its own form opened on it. The number in the name ties a
    // failure message to its case.
    for (const auto& k : cases) {
        const qint64 pc = c.address(1, QStringLiteral("Odberateľ %1").arg(++n), k.fields);
        forms::TAdr book(*c.tab, pc);
        book.show();
        QApplication::processEvents();
        const QStringList& expected = k.lines;
        EXPECT_EQ(book.LNazov->text(), QStringLiteral("Odberateľ %1").arg(n));
        EXPECT_EQ(book.detailLines(), expected) << n;
        // The lines shown are the panel's first ones.
        for (int i = 0; i < forms::TAdr::kDetailLines; ++i)
            EXPECT_EQ(book.LRiadok[i]->text(), i < expected.size() ? expected[i] : QString()) << n << " line " << i;
    }
}

// Moves an address by dropping it on another group, then checks what must be refused: a drag from
// elsewhere, and deleting a group that is in use.
TEST(AddressBook, DroppedOnAGroupAnAddressMovesThereAndStaysChosen) {
    Lists c;
    const qint64 a = c.address(1, "Alfa");
    c.address(1, "Beta");
    c.address(c.adsOther, "Omega");
    forms::TAdr book(*c.tab, a);
    Activate(book);
    // Later steps address groups by row number, so the test stops here if the second group is
    // missing.
    ASSERT_EQ(book.GrS->model()->rowCount(), 2);
    EXPECT_EQ(book.Gr->model()->rowCount(), 2);
    // The groups in Slovak order: "Hlavní odberatelia", "Ostatní".
    book.dropOnGroup(a, 1);
    // The second argument of the drop is a row of the group grid, not a group's key: row 1 is
    // "Ostatní", whose key is `adsOther`.
    EXPECT_EQ(c.row("Adr", a).value("PCSk").toLongLong(), c.adsOther);
    // The group grid follows the moved address. Otherwise the grid of addresses would still show
    // the old group, where Alfa no longer is.
    EXPECT_EQ(book.GrS->currentIndex().row(), 1);
    EXPECT_EQ(book.Gr->model()->rowCount(), 2);     // Alfa and Omega
    EXPECT_EQ(CurrentName(book), "Alfa");
    EXPECT_EQ(book.LNazov->text(), "Alfa");

    // Only rows of this form's grid may be dropped: anything else is refused.
    QMimeData mime;
    // The data carries the key of a real row and the position is the middle of a real group, but
    // no drag from the form's grid is under way. The refusal therefore has to come from where the
    // drag started, not from its content.
    mime.setData("application/x-morvane-row-pc", QByteArray::number(a));
    QDragEnterEvent enter(book.GrS->visualRect(book.GrS->model()->index(0, 0)).center(), Qt::MoveAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    // Item views take drag events on their viewport, so the event goes there and not to the grid
    // widget.
    QApplication::sendEvent(book.GrS->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // A group that still holds addresses is not deleted; an empty one is, after the question.
    QTest::keyClick(book.GrS, Qt::Key_Delete);
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem vymazať túto skupinu pretože obsahuje adresy !");
    EXPECT_EQ(book.GrS->model()->rowCount(), 2);
}

// Walks the partner editor field by field with real focus changes, because copying and formatting
// happen when a field is entered or left. Then it covers cancelling a change and deleting the
// record, all on the same address.
TEST(AddressBook, NewPartnerGetsItsCorrespondenceAddressFieldByField) {
    Lists c;
    forms::TAdr book(*c.tab);
    Activate(book);
    // The new address takes its group from the group current in the book; the stored group is
    // checked at the end.
    book.GrS->setCurrentIndex(book.GrS->model()->index(0, 0));   // "Hlavní odberatelia"
    EXPECT_EQ(book.list().currentGroup(), 1);
    qint64 saved = 0;
    // The action has to be registered before the key is pressed: Insert opens the editor and
    // returns only after it has closed, so the body runs inside that key press. The locals
    // captured by reference are still alive then.
    formstest::WhenShown<forms::TEdAdr>([&](forms::TEdAdr* ed) {
        Activate(*ed);
        EXPECT_EQ(ed->windowTitle(), "Obchodný partner");
        EXPECT_TRUE(ed->E["Nazov1"]->hasFocus());
        QTest::keyClicks(ed->E["Nazov1"], "Nova firma");
        QTest::keyClick(ed->E["Nazov1"], Qt::Key_Tab);      // leaving the name copies it
        EXPECT_EQ(ed->E["KNazov1"]->text(), "Nova firma");
        // Filled before the main town, so that the later "Bratislava" meets a field that already
        // has a value and must leave it alone.
        ed->E["KMesto"]->setText("Praha");                    // typed in itself: kept
        ed->E["PSC"]->setFocus();
        QTest::keyClicks(ed->E["PSC"], "81101");
        // Order matters on leaving: the postcode becomes "811 01" first, and the correspondence
        // postcode gets the formatted text, not "81101".
        ed->E["Mesto"]->setFocus();                           // leaving the postcode formats it
        EXPECT_EQ(ed->E["PSC"]->text(), "811 01");
        EXPECT_EQ(ed->E["KPSC"]->text(), "811 01");
        QTest::keyClicks(ed->E["Mesto"], "Bratislava");
        ed->E["ICDPH"]->setFocus();
        QTest::keyClicks(ed->E["ICDPH"], "SK2020123456");
        // The tax number is the VAT number without its country letters: "SK2020123456" gives
        // "2020123456".
        ed->E["DIC"]->setFocus();                             // entering the empty tax number fills it
        EXPECT_EQ(ed->E["DIC"]->text(), "2020123456");
        ed->E["KPSC"]->setFocus();
        // The correspondence postcode is formatted when it is left as well, and now differs from
        // the main one, which does not overwrite it.
        ed->E["KPSC"]->setText("12345");
        ed->E["Stat"]->setFocus();
        EXPECT_EQ(ed->E["KPSC"]->text(), "123 45");
        EXPECT_EQ(ed->E["KMesto"]->text(), "Praha");
        // The "x" is refused but typing goes on, so "14x5" ends as 145. In the next field "123"
        // ends as 12, as two digits are its limit.
        QTest::keyClicks(ed->ESplatnost, "14x5");             // digits only, three at most
        QTest::keyClicks(ed->EZlava, "123");
        ed->xBut->EInt->setText("nový partner");
        ed->xBut->BUloz->click();
    });
    QTest::keyClick(book.Gr, Qt::Key_Insert);
    // After saving, the book stands on the new row, which is how the test learns its key.
    saved = book.currentPc();
    ASSERT_GT(saved, 0);
    const QVariantMap r = c.row("Adr", saved);
    EXPECT_EQ(r.value("Nazov1").toString(), "Nova firma");
    EXPECT_EQ(r.value("KNazov1").toString(), "Nova firma");
    EXPECT_EQ(r.value("PSC").toString(), "811 01");
    EXPECT_EQ(r.value("KMesto").toString(), "Praha");
    // No country was typed in, so there was nothing to copy.
    EXPECT_EQ(r.value("KStat").toString(), "");
    EXPECT_EQ(r.value("DIC").toString(), "2020123456");
    EXPECT_EQ(r.value("Splatnost").toLongLong(), 145);
    EXPECT_EQ(r.value("Zlava").toLongLong(), 12);
    EXPECT_EQ(r.value("PCSk").toLongLong(), 1);
    EXPECT_EQ(c.logRows(21, saved), 1);
    EXPECT_EQ(CurrentName(book), "Nova firma");

    // Back cancels, after asking about the changed field: nothing saved, nothing held.
    formstest::WhenShown<forms::TEdAdr>([&c](forms::TEdAdr* ed) {
        Activate(*ed);
        ed->E["Nazov1"]->setText("zmenené");
        // The answer has to be queued before Escape, since the question is asked while that key is
        // being handled.
        c.dialogs.answer(DialogButton::Nie);
        QTest::keyClick(ed, Qt::Key_Escape);
    });
    QTest::keyClick(book.Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(c.dialogs.texts().last(), "Údaje boli zmenené. Chcete zmeny uložiť ?");
    EXPECT_EQ(c.row("Adr", saved).value("Nazov1").toString(), "Nova firma");
    // The record must be released again: a table left in edit state would carry the abandoned
    // change along.
    EXPECT_EQ(c.t("Adr").state(), DataState::Browse);
    // Delete after the question.
    c.dialogs.answer(DialogButton::Ano);
    QTest::keyClick(book.Gr, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(c.dialogs.texts().last(),
              "Skutočne chcete vymazať túto adresu ? Bude vymazaná aj zo všetkých dokladov, v ktorých bola použitá !");
    EXPECT_TRUE(c.row("Adr", saved).isEmpty());
    EXPECT_EQ(book.Gr->model()->rowCount(), 0);
}

// Printing walks the same table the form shows. The list must stay limited to the current group
// meanwhile, and the form must find its row again afterwards.
TEST(AddressBook, PrintKeepsTheCurrentGroupsListAndPosition) {
    Lists c;
    const qint64 a = c.address(1, "Alfa");
    const qint64 b = c.address(1, "Beta");
    c.address(c.adsOther, "Omega");
    QStringList printed;
    int type = 0;
    // Stands in for the real printing and walks the table to its end on purpose, so that the form
    // has a position to restore. Omega is in the other group and must not be met.
    forms::ListPrinting() = [&](QWidget*, int printType) {
        type = printType;
        Table& adr = c.t("Adr");
        for (adr.first(); !adr.eof(); adr.next()) printed << adr.asString("Nazov1");
    };
    {
        forms::TAdr book(*c.tab, b);
        book.show();
        book.ATlac->trigger();
        EXPECT_EQ(type, 300);
        EXPECT_EQ(printed, (QStringList{"Alfa", "Beta"}));
        EXPECT_EQ(book.currentPc(), b);
        EXPECT_EQ(CurrentName(book), "Beta");
        book.reject();
    }
    // The hook outlives the test while its lambda refers to local variables, so it has to be
    // emptied before they go.
    forms::ListPrinting() = {};
    // The address the book stood on remains the program's current one even though the book was
    // closed without choosing.
    EXPECT_EQ(c.tab->AktAdr, b);
    (void)a;
}

// The price change applies to the whole catalogue, not only to the group on screen, hence one item
// in each of two groups. With "+" the number is a percentage: adding 10 turns 99900 into 109890
// and 200000 into 220000.
TEST(CatalogueForm, PriceChangeFormChangesPricesAfterTwoQuestions) {
    Lists c;
    const qint64 a = c.item(1, "Auto", 99900);          // 9.99
    const qint64 s = c.item(c.ussOther, "Servis", 200000);
    forms::TUsP cat(*c.tab, a);
    Activate(cat);
    EXPECT_EQ(cat.windowTitle(), "Sortiment");
    formstest::WhenShown<forms::TPrec>([&](forms::TPrec* p) {
        Activate(*p);
        EXPECT_TRUE(p->ROperacia[1]->isChecked());    // divide is preselected
        EXPECT_EQ(p->LZnak->text(), "/");
        p->ROperacia[2]->click();
        EXPECT_EQ(p->LZnak->text(), "+");
        EXPECT_TRUE(p->LPerc->isVisibleTo(p));
        // Pressed with the field empty, the button must only show a message and put the focus
        // where the number belongs, before either of the two questions.
        p->BPrecen->click();                           // no number yet
        EXPECT_EQ(c.dialogs.texts().last(), "Nasjkôr zadajte číslo, ktorým sa budú prepočítavať ceny !");
        EXPECT_TRUE(p->ECislo->hasFocus());
        QTest::keyClicks(p->ECislo, "10x");            // a number only
        EXPECT_EQ(p->ECislo->text(), "10");
        // One answer for each of the two questions; both must be in the queue before the click,
        // which asks them one after the other.
        c.dialogs.answer(DialogButton::Ano);
        c.dialogs.answer(DialogButton::Ano);
        p->BPrecen->click();
    });
    cat.APrec->trigger();
    EXPECT_EQ(c.row("UsP", a).value("Cena").toLongLong(), 109890);   // 10.989, not rounded
    EXPECT_EQ(c.row("UsP", s).value("Cena").toLongLong(), 220000);
    // Recalculating goes through the items, so the form has to return to the one it stood on.
    EXPECT_EQ(cat.currentPc(), a);
    EXPECT_EQ(CurrentName(cat), "Auto");
}

// The price field shows fewer decimals than are stored. A price that was not touched must keep its
// stored value; one that was typed is taken as shown.
TEST(CatalogueForm, ItemEditorKeepsPricesItWasNotToldToChange) {
    Lists c;
    c.tab->Setup.setValue(settings::SetupField::PresnostJC, 0);   // prices shown with 2 decimals
    // The new precision takes effect in the price format only through this call, so it has to come
    // before the form is opened.
    c.tab->NastavFormatJC();
    const qint64 a = c.item(1, "Auto", 109890);                  // 10.989 after a price change
    forms::TUsP cat(*c.tab, a);
    Activate(cat);
    // 10.989 is rounded for display to 10.99, with the decimal separator of the system the test
    // runs on.
    EXPECT_EQ(CurrentName(cat, 1), "10" + QLocale::system().decimalPoint() + "99");
    formstest::WhenShown<forms::TEdUsP>([](forms::TEdUsP* ed) {
        Activate(*ed);
        EXPECT_EQ(ed->windowTitle(), "Položka sortimentu");
        EXPECT_EQ(ed->CBDPH->currentIndex(), 2);
        // Only the name changes. Saving the price back from its text would store 109900 in place
        // of 109890.
        ed->EPopis->setText("Auto nové");
        ed->xBut->BUloz->click();
    });
    QTest::keyClick(cat.Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(c.row("UsP", a).value("Popis").toString(), "Auto nové");
    EXPECT_EQ(c.row("UsP", a).value("Cena").toLongLong(), 109890);   // not cut to the 2 shown decimals
    formstest::WhenShown<forms::TEdUsP>([](forms::TEdUsP* ed) {
        Activate(*ed);
        ed->ECena->selectAll();
        QTest::keyClicks(ed->ECena, "12,345");          // two decimals at most
        // The third decimal is not accepted while typing, so the value is cut to 12,34 and not
        // rounded up; it is stored as 123400.
        EXPECT_EQ(ed->ECena->text(), "12,34");
        ed->CBDPH->setCurrentIndex(1);
        ed->xBut->BUloz->click();
    });
    QTest::keyClick(cat.Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(c.row("UsP", a).value("Cena").toLongLong(), 123400);
    EXPECT_EQ(c.row("UsP", a).value("DPH").toLongLong(), 1);
    // One log row for each of the two saves.
    EXPECT_EQ(c.logRows(13, a), 2);

    // A group with items is not deleted.
    QTest::keyClick(cat.GrS, Qt::Key_Minus);
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem vymazať túto skupinu pretože obsahuje položky !");
}

// With both rates at 20 % the plain labels would be the same, so the class number is added to
// them. The list index is the stored class, which is why choosing entry 1 must store 1 although
// the percentage stays equal.
TEST(CatalogueForm, ItemEditorVatListTellsEqualRatesApart) {
    Lists c;
    // The rates are set before the editor opens, as its list is built from them.
    c.tab->Setup.setValue(settings::SetupField::ZnizenaSadzba, 20);
    c.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 20);
    const qint64 a = c.item(1, "Auto", 100000);
    forms::TUsP cat(*c.tab, a);
    QStringList shown;
    formstest::WhenShown<forms::TEdUsP>([&](forms::TEdUsP* ed) {
        for (int i = 0; i < ed->CBDPH->count(); ++i) shown << ed->CBDPH->itemText(i);
        EXPECT_EQ(ed->CBDPH->currentText(), "20% (sadzba 2)");
        ed->CBDPH->setCurrentIndex(1);
        ed->xBut->BUloz->click();
    });
    cat.oprav();
    EXPECT_EQ(shown, QStringList({"0%", "20% (sadzba 1)", "20% (sadzba 2)"}));
    EXPECT_EQ(c.row("UsP", a).value("DPH").toLongLong(), 1);
}

// The price list is printed from the first group on, unlike the address list, which prints the
// current group. The form starts in the last group, so both the jump to the start and the return
// are visible.
TEST(CatalogueForm, PrintStartsAtTheFirstGroupAndReturns) {
    Lists c;
    c.item(1, "Auto", 10000);
    const qint64 b = c.item(1, "Bicykel", 10000);
    const qint64 s = c.item(c.ussOther, "Servis", 20000);
    qint64 groupAtPrint = 0, itemAtPrint = 0;
    int type = 0;
    // Only notes where the two tables stand when printing begins. The item must already belong to
    // the first group, so the items have to follow the change of group.
    forms::ListPrinting() = [&](QWidget*, int printType) {
        type = printType;
        groupAtPrint = c.t("UsS").asInt("PC");
        itemAtPrint = c.t("UsP").asInt("PC");
    };
    forms::TUsP cat(*c.tab, b);   // "Základný sortiment" sorts after "Služby"
    Activate(cat);
    cat.ATlac->trigger();
    forms::ListPrinting() = {};
    EXPECT_EQ(type, 400);
    EXPECT_EQ(groupAtPrint, c.ussOther);
    EXPECT_EQ(itemAtPrint, s);
    EXPECT_EQ(cat.list().currentGroup(), 1);
    EXPECT_EQ(cat.currentPc(), b);
    EXPECT_EQ(CurrentName(cat), "Bicykel");
}

// A wrong IBAN is a warning, not a ban: No returns to the field, Yes saves it as it is. A valid
// one raises no question.
TEST(RegisterLists, AccountEditorAsksBeforeSavingAWrongIban) {
    Lists c;
    forms::TUct list(*c.tab);
    Activate(list);
    EXPECT_EQ(list.windowTitle(), "Bankové účty");
    bool stayed = false;
    formstest::WhenShown<forms::TEdUct>([&](forms::TEdUct* ed) {
        Activate(*ed);
        EXPECT_EQ(ed->windowTitle(), "Bankový účet");
        ed->EBanka->setText("Tatra");
        ed->EUcet->setText("1987426375/1200");
        // The valid number used further down with its last digit changed from 1 to 2, so that its
        // length and form are right and only the check digits can give it away.
        ed->EIBAN->setText("SK31 1200 0000 1987 4263 7542");
        c.dialogs.answer(DialogButton::Nie);
        ed->xBut->BUloz->click();
        // Noted here because it can be seen only while the editor is open; the expectation follows
        // after the list's key press has returned.
        stayed = ed->isVisible() && ed->EIBAN->hasFocus();
        EXPECT_EQ(c.dialogs.texts().last(), "Zadaný IBAN kód je nesprávny ! Mám záznam napriek tomu uložiť ?");
        ed->EIBAN->setText("sk31 1200 0000 1987 4263 7541");   // valid: no question
        // Comparing the number of boxes before and after shows that no question was asked. The
        // small letters in the number are accepted and stored as typed.
        const int shown = c.dialogs.shown().size();
        ed->xBut->BUloz->click();
        EXPECT_EQ(c.dialogs.shown().size(), shown);
    });
    QTest::keyClick(list.Gr, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(stayed);
    Table& uct = c.t("Uct");
    // A new company starts with one account, and the saved one is the second.
    EXPECT_EQ(uct.recordCount(), 2);
    // Puts the shared cursor on the new account; the checks below read from it, so the test stops
    // if it is missing.
    ASSERT_TRUE(uct.locate({"Banka"}, {"Tatra"}));
    EXPECT_EQ(uct.asString("IBAN"), "sk31 1200 0000 1987 4263 7541");
    EXPECT_EQ(c.logRows(11, uct.asInt("PC")), 1);

    // A wrong one the user insists on is saved.
    formstest::WhenShown<forms::TEdUct>([&](forms::TEdUct* ed) {
        Activate(*ed);
        ed->EIBAN->setText("SK00-1");
        c.dialogs.answer(DialogButton::Ano);
        ed->xBut->BUloz->click();
    });
    QTest::keyClick(list.Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(c.row("Uct", uct.asInt("PC")).value("IBAN").toString(), "SK00-1");
}

// The same run for three registers: refuse the deletion, confirm it, choose with Enter. The
// questions differ, since deleting an account or a specification also affects the documents that
// use it.
TEST(RegisterLists, ListsDeleteWithTheirQuestionsAndChooseWithEnter) {
    Lists c;
    struct Case {
        lists::Register kind;
        const char* table;
        const char* question;
    };
    const Case cases[] = {
        {lists::Register::Accounts, "Uct",
         "Skutočne chcete vymazať tento účet ? Bude vymazaný aj zo všetkých dokladov, v ktorých bol použitý !"},
        {lists::Register::Specifications, "Spc",
         "Skutočne chcete vymazať túto špecifikáciu ? Bude vymazaná aj zo všetkých dokladov, v ktorých bola použitá !"},
        {lists::Register::UserTexts, "UsT", "Skutočne chcete vymazať tento záznam ?"},
    };
    for (const auto& k : cases) {
        Table& t = c.t(k.table);
        // Two rows are added so that one is left to choose after the deletion, also in a register
        // that starts empty. Counts are compared with `before`, as a register may already hold
        // rows.
        for (const char* p : {"Prvý", "Druhý"}) {
            t.insert();
            t.setValue(k.kind == lists::Register::Accounts ? "Banka" : "Popis", QString::fromUtf8(p));
            t.post();
        }
        const int before = t.recordCount();
        {
            forms::RegisterListForm list(*c.tab, k.kind, 0, nullptr);
            list.show();
            // The boxes of the previous register are dropped, so the list of texts must hold
            // exactly one question.
            c.dialogs.clear();
            c.dialogs.answer(DialogButton::Nie);
            QTest::keyClick(list.Gr, Qt::Key_Delete);
            EXPECT_EQ(c.dialogs.texts(), QStringList{QString::fromUtf8(k.question)}) << k.table;
            EXPECT_EQ(t.recordCount(), before);
            c.dialogs.answer(DialogButton::Ano);
            QTest::keyClick(list.Gr, Qt::Key_Minus, Qt::KeypadModifier);
            EXPECT_EQ(t.recordCount(), before - 1) << k.table;
            EXPECT_EQ(list.Gr->model()->rowCount(), before - 1);
            // The row is set explicitly, so the test does not depend on where the list stands
            // after a deletion.
            list.Gr->setCurrentIndex(list.Gr->model()->index(0, 0));
            // Read before Enter from the table's cursor, which follows the grid; it must be the
            // key the list hands over.
            const qint64 pc = t.asInt("PC");
            QTest::keyClick(list.Gr, Qt::Key_Return);
            EXPECT_EQ(list.result(), QDialog::Accepted);
            EXPECT_EQ(list.chosenPc(), pc) << k.table;
        }
    }
}

// Opens the lists through the functions that wait for a choice, so three levels run inside one
// another: the function blocks on the list, and the list's key press blocks on the editor.
TEST(RegisterLists, UserTextAndSpecificationEditorsSaveAndLog) {
    Lists c;
    formstest::WhenShown<forms::TSpc>([&](forms::TSpc* list) {
        Activate(*list);
        // Registered from within the list's action and before Insert. It waits for a window of the
        // editor's type, so the list, which is the active modal window now, does not set it off.
        formstest::WhenShown<forms::TEdSpc>([](forms::TEdSpc* ed) {
        Activate(*ed);
            EXPECT_EQ(ed->windowTitle(), "Špecifikácia");
            QTest::keyClicks(ed->EPopis, "Servis");
            ed->xBut->BUloz->click();
        });
        QTest::keyClick(list->Gr, Qt::Key_Insert);
        // Runs after the editor has saved and closed; the new specification is current, so Enter
        // chooses it.
        QTest::keyClick(list->Gr, Qt::Key_Return);
    });
    const qint64 spc = forms::ChooseSpecification(*c.tab, 0, nullptr);
    ASSERT_GT(spc, 0);
    EXPECT_EQ(c.t("Spc").asString("Popis"), "Servis");   // the chosen row is current
    EXPECT_EQ(c.logRows(15, spc), 1);

    formstest::WhenShown<forms::TUsT>([&](forms::TUsT* list) {
        Activate(*list);
        formstest::WhenShown<forms::TEdUsT>([](forms::TEdUsT* ed) {
        Activate(*ed);
            EXPECT_TRUE(ed->MText->hasFocus());
            ed->MText->setPlainText("Ďakujeme za objednávku.");
            ed->EPopis->setText("Poďakovanie");
            ed->xBut->BUloz->click();
        });
        QTest::keyClick(list->Gr, Qt::Key_Insert);
        // Must come after the first editor has closed: both actions wait for the same type, and an
        // earlier one could have taken the first window.
        formstest::WhenShown<forms::TEdUsT>([&c](forms::TEdUsT* ed) {
        Activate(*ed);
            ed->MText->setPlainText("iné");
            c.dialogs.answer(DialogButton::Nie);          // not saved when asked
            QTest::keyClick(ed->MText, Qt::Key_Escape);   // Escape in the memo cancels
        });
        QTest::keyClick(list->Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
        // After the refused change the same text is still current and is chosen; its original
        // content is checked below.
        QTest::keyClick(list->Gr, Qt::Key_Enter);
    });
    const qint64 ust = forms::ChooseUserText(*c.tab, nullptr);
    ASSERT_GT(ust, 0);
    EXPECT_EQ(c.t("UsT").asString("Text"), "Ďakujeme za objednávku.");
    EXPECT_EQ(c.t("UsT").state(), DataState::Browse);
}

// The pictures go into the record as the bytes of their files. The second half opens the editor
// again to see them loaded, and clears one without touching the other.
TEST(CompanyEditor, LogoAndStampAreStoredByteForByteAndShownAgain) {
    Lists c;
    const QString logoFile = c.tab->PthApp + "logo.png";
    const QString stampFile = c.tab->PthApp + "peciatka.png";
    const QString textFile = c.tab->PthApp + "nie-obrazok.png";
    // Colour and size differ, so a mix-up of the logo and the stamp would show in the bytes.
    const QByteArray logo = Png(Qt::red), stamp = Png(Qt::blue, 30, 30);
    for (const auto& [file, bytes] : {std::pair{logoFile, logo}, std::pair{stampFile, stamp},
                                      std::pair{textFile, QByteArray("text, nie obrázok")}}) {
        // The third file is named like a picture but holds text, so refusing it has to rest on its
        // content.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString folderOffered;
    // Handed out one by one: the logo button takes the first file, the stamp button the second
    // and, on its second click, the text file.
    QStringList answers{logoFile, stampFile, textFile};
    forms::PictureFileChooser() = [&](QWidget*, const QString& folder, const QString& filter) {
        folderOffered = folder;
        EXPECT_TRUE(filter.startsWith("All (")) << filter.toStdString();
        return answers.takeFirst();
    };
    Table& fir = c.t("Fir");
    // The editor expects the company's row to be in edit state already; the caller sees to that,
    // not the editor.
    fir.edit();
    {
        forms::TEdFir ed(*c.tab);
        Activate(ed);
        EXPECT_EQ(ed.windowTitle(), "Dodávateľ");
        EXPECT_TRUE(ed.ILogo->pixmap().isNull());
        ed.BLogo->click();
        ed.BPeciatka->click();
        EXPECT_FALSE(ed.ILogo->pixmap().isNull());
        ed.BPeciatka->click();                          // not a picture: the stamp stays
        EXPECT_EQ(ed.peciatka(), stamp);
        EXPECT_EQ(folderOffered, c.tab->PthApp);
        ed.EPSC->setFocus();
        ed.EPSC->setText("81101");
        ed.EICDPH->setFocus();
        EXPECT_EQ(ed.EPSC->text(), "811 01");
        ed.EICDPH->setText("SK2020123456");
        ed.EDIC->setFocus();
        EXPECT_EQ(ed.EDIC->text(), "2020123456");
        ed.xBut->BUloz->click();
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    }
    // The chooser refers to local variables, so it must not stay set beyond the test.
    forms::PictureFileChooser() = {};
    fir.refresh();
    EXPECT_EQ(fir.value("Logo").toByteArray(), logo);
    EXPECT_EQ(fir.value("Peciatka").toByteArray(), stamp);
    EXPECT_EQ(fir.asString("PSC"), "811 01");
    EXPECT_EQ(c.logRows(10, fir.asInt("PC")), 1);

    // Shown again when the editor opens next; clearing empties the blob.
    fir.edit();
    {
        forms::TEdFir ed(*c.tab);
        EXPECT_FALSE(ed.ILogo->pixmap().isNull());
        EXPECT_FALSE(ed.IPeciatka->pixmap().isNull());
        // Clears the picture on the form; the stored blob becomes empty only through the save
        // below.
        ed.BLogoZrus->click();
        EXPECT_TRUE(ed.ILogo->pixmap().isNull());
        ed.xBut->BUloz->click();
    }
    fir.refresh();
    EXPECT_TRUE(fir.value("Logo").toByteArray().isEmpty());
    EXPECT_EQ(fir.value("Peciatka").toByteArray(), stamp);
}

// Opens each list from its action in the main window and closes it at once. What counts afterwards
// is that nothing is left behind: no edit in progress and no master link on the shared tables.
TEST(MainWindowLists, EveryListOpensFromItsAction) {
    Lists c;
    forms::TPl pl(*c.tab);
    Activate(pl);
    int opened = 0;
    // The second argument is a null pointer that is not used as such; it only tells the template
    // which form type to wait for.
    auto closeWhenShown = [&]<typename F>(QAction* a, F*) {
        formstest::WhenShown<F>([&](F* f) {
            ++opened;
            f->reject();
        });
        // Comes after the registration, because triggering the action does not return before the
        // form is closed.
        a->trigger();
    };
    closeWhenShown(pl.AAdr, static_cast<forms::TAdr*>(nullptr));
    closeWhenShown(pl.AUsP, static_cast<forms::TUsP*>(nullptr));
    closeWhenShown(pl.AUct, static_cast<forms::TUct*>(nullptr));
    closeWhenShown(pl.ASpc, static_cast<forms::TSpc*>(nullptr));
    closeWhenShown(pl.AUsT, static_cast<forms::TUsT*>(nullptr));
    closeWhenShown(pl.ADod, static_cast<forms::TEdFir*>(nullptr));
    EXPECT_EQ(opened, 6);
    // The company editor works on a row in edit state, so closing it without saving has to end
    // that edit.
    EXPECT_EQ(c.t("Fir").state(), DataState::Browse);
    EXPECT_EQ(c.t("Adr").master(), nullptr);
    EXPECT_EQ(c.t("UsP").master(), nullptr);
}

// The address list needs an address in the current group, whereas the catalogue can be printed as
// soon as it has a group, even an empty one. The action must also follow a change of group while
// the form is open.
TEST(ListForms, PrintIsOfferedOnlyWhenThereIsSomethingToPrint) {
    Lists c;
    {
        forms::TAdr book(*c.tab);
        EXPECT_FALSE(book.ATlac->isEnabled());           // no address in the group
    }
    const qint64 a = c.address(1, "Alfa");
    {
        forms::TAdr book(*c.tab, a);
        EXPECT_TRUE(book.ATlac->isEnabled());
        book.GrS->selectRow(1);                          // "Ostatní", no address
        EXPECT_FALSE(book.ATlac->isEnabled());
    }
    {
        forms::TUsP cat(*c.tab);                         // groups without items: a price list of them
        EXPECT_TRUE(cat.ATlac->isEnabled());
    }
    Table& uss = c.t("UsS");
    // Going to the first row before each removal makes sure there is a current row to remove; the
    // loop ends when the catalogue has no group left.
    while (!uss.isEmpty()) {
        uss.first();
        uss.remove();
    }
    forms::TUsP cat(*c.tab);
    EXPECT_FALSE(cat.ATlac->isEnabled());
}

// Keyboard use of the price change form, opened directly and not through the catalogue's action.
// The radio buttons act as one stop for Tab, and the arrows move the choice within them.
TEST(CatalogueForm, PriceChangeKeysReachTheChosenOperation) {
    Lists c;
    const qint64 a = c.item(1, "Auto", 99900);
    forms::TUsP cat(*c.tab, a);
    forms::TPrec p(*c.tab, cat.list(), &cat);
    Activate(p);
    ASSERT_TRUE(p.ECislo->hasFocus());
    // Back from the number, Tab stops on the chosen operation (divide), not on the last one.
    QTest::keyClick(p.ECislo, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(p.focusWidget(), p.ROperacia[1]);
    // An arrow chooses the next operation, and what is shown follows.
    QTest::keyClick(p.focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(p.ROperacia[2]->isChecked());
    EXPECT_EQ(p.focusWidget(), p.ROperacia[2]);
    EXPECT_EQ(p.LZnak->text(), "+");
    // Enter on "Návrat" goes back without a question; nothing is changed.
    p.BNavrat->setFocus();
    QTest::keyClick(p.BNavrat, Qt::Key_Return);
    EXPECT_EQ(p.result(), QDialog::Rejected);
    EXPECT_FALSE(p.isVisible());
    // No answers were queued and no box may appear: leaving by this button asks nothing.
    EXPECT_TRUE(c.dialogs.texts().isEmpty()) << c.dialogs.texts().join("|").toStdString();
    EXPECT_EQ(c.row("UsP", a).value("Cena").toLongLong(), 99900);
}

// Enter must work on the button that has the focus, while in the search field it must search. The
// dangerous mix-up is a delete button that, once focused, remains the form's default button.
TEST(ListForms, EnterPressesTheFocusedButtonAndNoOther) {
    Lists c;
    c.address(1, "Alfa");
    const qint64 b = c.address(1, "Beta", {{"Mesto", "Trnava"}});
    forms::TAdr book(*c.tab);
    Activate(book);
    // Enter on the search button searches.
    book.Srch->setText("trnava");
    book.BS->setFocus();
    QTest::keyClick(book.BS, Qt::Key_Return);
    EXPECT_EQ(book.currentPc(), b);
    // Enter on the focused "Vymaž" of the addresses asks its question (answered No)...
    QPushButton* vymaz = nullptr;
    // The form has two buttons with this text, one for groups and one for addresses. The one for
    // addresses is told apart by its place, right of the left edge of the address grid, so the
    // form has to be laid out by now.
    for (QPushButton* p : book.findChildren<QPushButton*>())
        if (p->text() == "Vymaž" && p->x() > book.Gr->x()) vymaz = p;
    ASSERT_NE(vymaz, nullptr);
    c.dialogs.answer(DialogButton::Nie);
    vymaz->setFocus();
    QTest::keyClick(vymaz, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(c.dialogs.texts().size(), 1);
    EXPECT_TRUE(c.dialogs.texts().first().startsWith("Skutočne chcete vymazať túto adresu ?"));
    // ...and having had the focus does not make it the button Enter presses in the search.
    book.Srch->setFocus();
    QTest::keyClick(book.Srch, Qt::Key_Return);
    // Still the one question from before: had Enter reached the delete button again, a second text
    // would have been added.
    EXPECT_EQ(c.dialogs.texts().size(), 1);
    EXPECT_FALSE(c.row("Adr", b).isEmpty());
}

// Enter saves in an editor's fields, so with the focus on the back button it must not do that as
// well. Neither the record nor the log may show a trace of the changed town.
TEST(ListEditors, EnterOnBackGoesBackWithoutSaving) {
    Lists c;
    const qint64 a = c.address(1, "Alfa");
    Table& adr = c.t("Adr");
    // The editor works on the current row in edit state, so the row has to be found and opened for
    // editing first.
    ASSERT_TRUE(adr.locate({"PC"}, {a}));
    adr.edit();
    forms::TEdAdr ed(*c.tab);
    Activate(ed);
    ed.E["Mesto"]->setText("Nitra");
    ed.xBut->BNavrat->setFocus();
    QTest::keyClick(ed.xBut->BNavrat, Qt::Key_Return);
    EXPECT_EQ(ed.result(), QDialog::Rejected);
    EXPECT_EQ(adr.state(), DataState::Browse);
    EXPECT_EQ(c.row("Adr", a).value("Mesto").toString(), "");
    EXPECT_EQ(c.logRows(21, a), 0);
}

// The same rule for six editors: a name or description of nothing but blanks is refused with a
// message, the editor stays open on that field, and the insert stays pending. A proper text then
// saves through the same editor.
TEST(ListEditors, ARecordIsNotSavedWithoutWhatTheListShowsItBy) {
    Lists c;
    struct Case {
        const char* table;
        std::function<QDialog*()> open;
        // Each function casts to the editor of its own case, so `open` and `field` of a case must
        // name the same type.
        std::function<QLineEdit*(QDialog*)> field;
        const char* message;
    };
    const Case cases[] = {
        {"Adr", [&] { return new forms::TEdAdr(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdAdr*>(d)->E["Nazov1"]; },
         "Zadajte názov !"},
        {"UsP", [&] { return new forms::TEdUsP(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdUsP*>(d)->EPopis; },
         "Zadajte názov !"},
        {"AdS", [&] { return new forms::TEdAdS(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdAdS*>(d)->EPopis; },
         "Zadajte názov !"},
        {"UsS", [&] { return new forms::TEdUsS(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdUsS*>(d)->EPopis; },
         "Zadajte popis !"},
        {"Spc", [&] { return new forms::TEdSpc(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdSpc*>(d)->EPopis; },
         "Zadajte popis !"},
        {"UsT", [&] { return new forms::TEdUsT(*c.tab); }, [](QDialog* d) { return static_cast<forms::TEdUsT*>(d)->EPopis; },
         "Zadajte popis !"},
    };
    for (const auto& k : cases) {
        Table& t = c.t(k.table);
        const int before = t.recordCount();
        t.insert();
        // Only tables whose rows belong to a group have this field; the new row goes into group 1
        // there.
        if (t.def().field("PCSk")) t.setValue("PCSk", 1);
        // The case's function returns a raw pointer; it is owned from here on, so the editor is
        // gone before the next case starts.
        std::unique_ptr<QDialog> ed(k.open());
        Activate(*ed);
        QLineEdit* field = k.field(ed.get());
        field->setText("   ");
        QTest::keyClick(field, Qt::Key_Return);           // Enter saves, but not an empty row
        // `value(0)` gives an empty string when no box was shown, so a missing message fails the
        // comparison and does not read past the list.
        EXPECT_EQ(c.dialogs.texts().value(0), k.message) << k.table;
        EXPECT_TRUE(ed->isVisible()) << k.table;
        EXPECT_TRUE(field->hasFocus()) << k.table;
        EXPECT_EQ(t.state(), DataState::Insert) << k.table;
        field->setText("Meno");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(ed->result(), QDialog::Accepted) << k.table;
        t.refresh();
        EXPECT_EQ(t.recordCount(), before + 1) << k.table;
        // The next case looks at the first text again, so this case's message has to go.
        c.dialogs.clear();
    }
}

// Enter on a picture button must do that button's work and not save the form, yet save again once
// the focus is back in a field. Clearing is offered only for a picture that is there.
TEST(CompanyEditor, PictureButtonsTakeEnterAndClearOnlyAPictureThatIsThere) {
    Lists c;
    Table& fir = c.t("Fir");
    fir.edit();
    fir.setValue("Logo", Png(Qt::red));
    // The logo is posted first and the row then opened again, so the editor finds it as a stored
    // picture, with a fresh edit under way.
    fir.post();
    fir.edit();
    forms::TEdFir ed(*c.tab);
    Activate(ed);
    EXPECT_TRUE(ed.BLogoZrus->isEnabled());
    EXPECT_FALSE(ed.BPeciatkaZrus->isEnabled());          // no stamp to clear
    // Enter on the logo's "Vymaž" clears the logo; the form stays open and nothing is saved yet.
    ed.BLogoZrus->setFocus();
    QTest::keyClick(ed.BLogoZrus, Qt::Key_Return);
    EXPECT_TRUE(ed.ILogo->pixmap().isNull());
    EXPECT_FALSE(ed.BLogoZrus->isEnabled());
    EXPECT_TRUE(ed.isVisible());
    // The edit is still pending, so clearing the picture has not written anything yet.
    EXPECT_EQ(fir.state(), DataState::Edit);
    // Enter on "Načítaj ..." asks for a file (none chosen here).
    int asked = 0;
    // Counts the calls and returns an empty name, as when the user closes the file window without
    // choosing.
    forms::PictureFileChooser() = [&](QWidget*, const QString&, const QString&) { ++asked; return QString(); };
    ed.BPeciatka->setFocus();
    QTest::keyClick(ed.BPeciatka, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(ed.isVisible());
    // Back in a field, Enter saves again (the button it was on no longer answers it).
    ed.ENazov1->setFocus();
    QTest::keyClick(ed.ENazov1, Qt::Key_Return);
    forms::PictureFileChooser() = {};
    // Unchanged at 1: Enter in the field did not go to the picture button that was used before it.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    fir.refresh();
    EXPECT_TRUE(fir.value("Logo").toByteArray().isEmpty());
}

// A new catalogue item starts at the basic rate of the settings; an item stored at another
// class keeps its own.
TEST(CatalogueForm, ANewItemStartsAtTheBasicRate) {
    Lists c;
    // The two rates differ here, so the label alone shows which class is offered: 23 % can only be
    // class 2.
    c.tab->Setup.setValue(settings::SetupField::ZnizenaSadzba, 10);
    c.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 23);
    const qint64 a = c.item(1, "Auto", 100000);
    forms::TUsP cat(*c.tab, a);
    QString offered;
    formstest::WhenShown<forms::TEdUsP>([&](forms::TEdUsP* ed) {
        offered = ed->CBDPH->currentText();
        ed->EPopis->setText("Nová položka");
        ed->xBut->BUloz->click();
    });
    cat.novy();
    EXPECT_EQ(offered, "23%");
    // The key is that of the last insert into the shared table, which is the one the editor has
    // just saved.
    const QVariantMap added = c.row("UsP", c.t("UsP").lastAutoInc());
    EXPECT_EQ(added.value("Popis").toString(), "Nová položka");
    EXPECT_EQ(added.value("DPH").toLongLong(), 2);

    // Class 0 is a real choice, not an empty value; an editor that took zero for "not set" would
    // offer 23 % here.
    ASSERT_TRUE(c.t("UsP").locate({"PC"}, {a}));
    c.t("UsP").edit();
    c.t("UsP").setValue("DPH", 0);
    c.t("UsP").post();
    formstest::WhenShown<forms::TEdUsP>([&](forms::TEdUsP* ed) {
        offered = ed->CBDPH->currentText();
        ed->reject();
    });
    // The form stands on the item added above, so it has to be moved back before editing.
    ASSERT_TRUE(cat.selectPc(a));
    cat.oprav();
    EXPECT_EQ(offered, "0%");
}

// Home and End in a list go to its first and last row (the rows are chosen whole), with the
// table's cursor following, in the catalogue as in the address book.
TEST(ListForms, HomeAndEndGoToTheFirstAndLastRow) {
    Lists c;
    c.item(1, "Auto", 10000);
    const qint64 b = c.item(1, "Bicykel", 10000);
    c.item(1, "Čln", 10000);
    // Opened on the middle of three items, so that the first Home has to move. The last Home then
    // checks the way back from the end over the whole list.
    forms::TUsP cat(*c.tab, b);
    Activate(cat);
    ASSERT_EQ(CurrentName(cat), "Bicykel");
    const struct {
        Qt::Key key;
        const char* name;
    } keys[] = {{Qt::Key_Home, "Auto"}, {Qt::Key_End, "Čln"}, {Qt::Key_Home, "Auto"}};
    for (const auto& k : keys) {
        QTest::keyClick(cat.Gr, k.key);
        EXPECT_EQ(CurrentName(cat), QString::fromUtf8(k.name)) << k.key;
        // Besides the grid the table's cursor must have moved, or an edit would open a different
        // item from the one highlighted.
        EXPECT_EQ(c.t("UsP").asString("Popis"), QString::fromUtf8(k.name)) << k.key;
    }
}
