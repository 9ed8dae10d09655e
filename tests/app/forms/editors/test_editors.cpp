#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "../../core/dataset/child_process.h"
#include "../../core/editing/editing_fixture.h"
#include "../forms_fixture.h"
#include "app/core/database/company_db.h"
#include "app/core/editing/document_editing.h"
#include "app/core/settings/setup_record.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/lists/GroupedListForm.h"
#include "app/forms/editors/TEdDoP.h"
#include "app/forms/editors/TEdDoT.h"
#include "app/forms/editors/TEdDok.h"
#include "app/forms/editors/TEdPrD.h"
#include "app/forms/editors/TEdUhr.h"
#include "app/forms/editors/TFPol.h"
#include "app/forms/editors/editor_support.h"
#include "app/forms/editors/editors.h"
#include "app/forms/main/TPl.h"
#include "app/forms/report/TPrnPreview.h"

using namespace morvane;
using dataset::DataState;
using dataset::Table;
using editingtest::Amount;
using utils::DialogButton;

namespace {

struct Program : editingtest::Company {
    explicit Program(bool platca = true) : Company((formstest::App(), platca)) {}
    // Edit-log rows of a table code ("Dok" 30, "DoP" 31) and PC.
    int logRows(int code, qint64 pc) {
        Table& lgn = t("Lgn");
        lgn.refresh();
        int n = 0;
        for (lgn.first(); !lgn.eof(); lgn.next())
            if (lgn.asInt("DB") == code && lgn.asInt("PC") == pc) ++n;
        return n;
    }
};

// An amount as the editors show it in the user's number format.
QString Shown(const char* amount, int decimals) {
    return forms::editors::MoneyText(amounts::Money::Parse(amount).value(), decimals);
}

void ChooseInList(qint64 pc) {
    formstest::WhenShown<forms::GroupedListForm>([pc](forms::GroupedListForm* list) {
        EXPECT_TRUE(list->selectPc(pc));
        QTest::keyClick(list->Gr, Qt::Key_Return);
    });
}

// Saves the catalogue item editor once the catalogue, which it opens at once, has been left.
void SaveChosenItem() {
    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* item) {
        if (item->LNazov->text().isEmpty()) {
            SaveChosenItem();
            return;
        }
        EXPECT_EQ(item->windowTitle(), "Položka viazaná na sortiment");
        EXPECT_EQ(item->ECena->text(), Shown("0,5", 3));
        EXPECT_EQ(item->EZlava->value(), 7);
        item->xBut->BUloz->click();
    });
}

// Types into an edit as a user does (key clicks carry only ASCII; other text arrives as an edit).
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        edit->setText(text);
        emit edit->textEdited(text);
    }
}

}  // namespace

TEST(DocumentEditor, NewInvoiceWithAFreeItemIsCheckedSavedAndLogged) {
    Program p;
    const qint64 odb = p.addCustomer("Odberateľ A", 14, 5);
    p.newDocument(2, "FA-1");
    Table& dok = p.t("Dok");
    const qint64 pc = dok.asInt("PC");
    forms::TEdDok ed(*p.tab);
    EXPECT_TRUE(ed.xBut->BNavrat->isEnabled());
    EXPECT_FALSE(ed.BTlac->isEnabled());             // printing is connected elsewhere

    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* item) {
        EXPECT_EQ(item->windowTitle(), "Voľná položka dokladu");
        EXPECT_TRUE(item->EPopisFree->isVisibleTo(item));
        EXPECT_FALSE(item->BSel->isVisibleTo(item));
        EXPECT_EQ(item->CBDPH->currentText(), "20%");
        Type(item->EPopisFree, "Montáž");
        Type(item->EMnoz, "2");
        Type(item->ECena, "50");
        item->xBut->EInt->setText("prvá položka");
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    ASSERT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_EQ(ed.Gr->item(0, 0)->text(), "Montáž");
    EXPECT_FALSE(ed.xBut->BNavrat->isEnabled());     // the document must now be saved
    EXPECT_FALSE(ed.EdD2->isEnabled());
    EXPECT_TRUE(ed.xU->text().startsWith(Shown("120", 2))) << ed.xU->text().toStdString();

    // Closing by the title bar or Escape does not abandon it.
    ed.show();
    ed.close();
    EXPECT_TRUE(ed.isVisible());
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(dok.state(), DataState::Insert);

    ed.uloz();
    EXPECT_EQ(p.dialogs.texts().last(), "Vyberte odberateľa !");
    EXPECT_EQ(dok.state(), DataState::Insert);

    ChooseInList(odb);
    ed.chooseCustomer();
    EXPECT_EQ(ed.EdM->text(), "Odberateľ A");
    EXPECT_EQ(ed.OdbZl, 5);
    EXPECT_EQ(ed.DSpl->date(), ed.DVyst->date().addDays(14));
    ed.xBut->EInt->setText("nová faktúra");
    ed.uloz();
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    ASSERT_TRUE(dok.locate({"PC"}, {pc}));
    EXPECT_EQ(dok.asInt("Odb"), odb);
    EXPECT_EQ(dok.asInt("S2"), Amount("100"));
    EXPECT_EQ(dok.asDate("DSpl"), QDate(2026, 3, 24));
    EXPECT_EQ(p.t("DoP").recordCount(), 1);
    EXPECT_EQ(p.logRows(30, pc), 1);
    EXPECT_EQ(p.logRows(31, p.t("DoP").asInt("PC")), 1);
}

TEST(DocumentEditor, BackOnANewDocumentWithPastedItemsAsksAndRemovesThem) {
    Program p;
    const qint64 odb = p.addCustomer("Odberateľ A");
    const qint64 source = p.saveDocument(2, "FA-1", odb);
    p.addItem(source, "a", "1", "10", 2);
    p.addItem(source, "b", "1", "20", 2);
    ASSERT_TRUE(editing::CopyItemsToMemory(p.tab->DataDB()));
    p.newDocument(2, "FA-2");
    Table& dok = p.t("Dok");
    const qint64 pc = dok.asInt("PC");
    bool labelCleared = false;
    forms::TEdDok ed(*p.tab, {odb, [&] { labelCleared = true; }});
    p.dialogs.answer(DialogButton::Ano);
    ed.show();
    QTRY_VERIFY(p.dialogs.texts().contains("Chcete do nového dokladu skopírovať položky z pamäte ?"));
    EXPECT_TRUE(labelCleared);
    EXPECT_EQ(ed.Gr->rowCount(), 2);
    EXPECT_EQ(ed.EdM->text(), "Odberateľ A");
    EXPECT_TRUE(ed.xBut->BNavrat->isEnabled());

    p.dialogs.answer(DialogButton::Nie);
    ed.reject();
    EXPECT_EQ(p.dialogs.texts().last(), "Skutočne mám zrušiť celý doklad a všetky jeho položky ?");
    EXPECT_EQ(dok.state(), DataState::Insert);
    p.dialogs.answer(DialogButton::Ano);
    ed.reject();
    EXPECT_EQ(dok.state(), DataState::Browse);
    EXPECT_FALSE(dok.locate({"PC"}, {pc}));
    Table probe(database::CompanyTableDef("DoP"), p.tab->PthData);
    probe.open();
    EXPECT_EQ(probe.recordCount(), 2);              // only the source's items are left
    ed.hide();

    // The memory was emptied by the paste: the next new document is not offered it.
    p.newDocument(2, "FA-3");
    forms::TEdDok next(*p.tab, {odb, {}});
    next.show();
    QTest::qWait(20);
    EXPECT_EQ(p.dialogs.texts().count("Chcete do nového dokladu skopírovať položky z pamäte ?"), 1);
    EXPECT_EQ(next.Gr->rowCount(), 0);
    next.reject();
}

// A new document with a saved item that cannot be saved yet (no customer) must not hold the
// user: Escape and the title bar ask whether to give it up; "Nie" stays, "Áno" removes its
// items and closes.
TEST(DocumentEditor, ANewDocumentThatCannotBeSavedIsLeftAfterAsking) {
    Program p;
    p.newDocument(2, "FA-1");
    Table& dok = p.t("Dok");
    const qint64 items = dok.asInt("PC_");
    forms::TEdDok ed(*p.tab);
    ed.show();
    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* item) {
        Type(item->EPopisFree, "Montaz");
        Type(item->ECena, "10");
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    ASSERT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_FALSE(ed.xBut->BNavrat->isEnabled());
    ed.uloz();
    EXPECT_EQ(p.dialogs.texts().last(), "Vyberte odberateľa !");

    const auto itemsOnDisk = [&] {
        Table probe(database::CompanyTableDef("DoP"), p.tab->PthData);
        probe.open();
        int n = 0;
        for (probe.first(); !probe.eof(); probe.next()) n += probe.asInt("PCDok") == items;
        return n;
    };
    p.dialogs.answer(DialogButton::Nie);
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_EQ(p.dialogs.texts().last(), "Skutočne mám zrušiť celý doklad a všetky jeho položky ?");
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(dok.state(), DataState::Insert);
    EXPECT_EQ(itemsOnDisk(), 1);

    p.dialogs.answer(DialogButton::Ano);
    ed.close();                                       // the title bar's close button
    EXPECT_EQ(p.dialogs.texts().last(), "Skutočne mám zrušiť celý doklad a všetky jeho položky ?");
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(dok.state(), DataState::Browse);
    EXPECT_EQ(itemsOnDisk(), 0);
    EXPECT_EQ(p.dialogs.unanswered(), 0);
}

// The editor's print button is there only when there is something to print: a stored document.
TEST(DocumentEditor, PrintButtonOnlyForAStoredDocument) {
    Program p;
    const auto before = forms::Printing();
    int printed = 0;
    forms::Printing().document = [&](QWidget*) { ++printed; };
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.newDocument(2, "FA-2");
    {
        forms::TEdDok fresh(*p.tab);
        EXPECT_FALSE(fresh.BTlac->isEnabled());
        fresh.reject();
    }
    Table& dok = p.t("Dok");
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    dok.edit();
    forms::TEdDok stored(*p.tab);
    EXPECT_TRUE(stored.BTlac->isEnabled());
    stored.BTlac->click();
    EXPECT_EQ(printed, 1);
    stored.reject();
    forms::Printing() = before;
}

// A blank due date (a document row made without one) does not hold the keyboard: Tab and
// Shift+Tab leave it.
TEST(DocumentEditor, TabLeavesABlankDate) {
    Program p;
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    ed.show();
    ASSERT_EQ(ed.DSpl->date(), ed.DSpl->minimumDate());
    const auto inDueDate = [&] { return ed.focusWidget() == ed.DSpl || ed.DSpl->isAncestorOf(ed.focusWidget()); };
    for (const auto modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        ed.DSpl->setFocus();
        ASSERT_TRUE(inDueDate());
        QTest::keyClick(ed.focusWidget(), Qt::Key_Tab, modifier);
        EXPECT_FALSE(inDueDate()) << "Tab stayed in the blank date, modifier " << modifier;
    }
    ed.reject();
}

TEST(DocumentEditor, DeletingAnItemOfAnEditedDocumentKeepsItAndRequiresSave) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "a", "1", "10", 2);
    p.addItem(doc, "b", "1", "20", 2);
    Table& dok = p.t("Dok");
    dok.edit();
    forms::TEdDok ed(*p.tab);
    EXPECT_EQ(ed.EdD2->text(), Shown("30", 2));
    p.dialogs.answer(DialogButton::Ano);
    ed.deleteItem();
    EXPECT_EQ(p.dialogs.texts().last(), "Skutočne chcete vymazať túto položku ?");
    EXPECT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_FALSE(ed.xBut->BNavrat->isEnabled());
    ed.uloz();
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    EXPECT_EQ(p.t("DoP").recordCount(), 1);
    EXPECT_TRUE(dok.asInt("S2") == Amount("10") || dok.asInt("S2") == Amount("20"));
}

// The item buttons "Oprav" and "Vymaž" wait for an item, as the list's own actions do.
TEST(DocumentEditor, ItemButtonsWaitForAnItem) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "a", "1", "10", 2);
    p.t("Dok").edit();
    forms::TEdDok ed(*p.tab);
    EXPECT_TRUE(ed.BE->isEnabled() && ed.BD->isEnabled());
    p.dialogs.answer(DialogButton::Ano);
    ed.deleteItem();
    ASSERT_EQ(ed.Gr->rowCount(), 0);
    EXPECT_FALSE(ed.BE->isEnabled());
    EXPECT_FALSE(ed.BD->isEnabled());
    p.addItem(doc, "b", "1", "20", 2);
    ed.Prepocet();
    EXPECT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_TRUE(ed.BE->isEnabled() && ed.BD->isEnabled());
    ed.uloz();
}

TEST(DocumentEditor, FieldsFollowTheType) {
    Program p;
    p.newDocument(4, "DL-1");
    forms::TEdDok note(*p.tab);
    EXPECT_EQ(note.LPS->text(), "CELKOM");
    EXPECT_FALSE(note.DSpl->isVisibleTo(&note));
    EXPECT_FALSE(note.EUhr->isVisibleTo(&note));
    EXPECT_FALSE(note.EZ->isVisibleTo(&note));
    EXPECT_TRUE(note.EObj->isVisibleTo(&note));
    note.reject();
    p.newDocument(2, "FA-1");
    forms::TEdDok invoice(*p.tab);
    EXPECT_EQ(invoice.LPS->text(), "Suma k úhrade");
    EXPECT_TRUE(invoice.DSpl->isVisibleTo(&invoice));
    EXPECT_EQ(invoice.LD1->text(), "Základ pre 10% DPH");
    EXPECT_EQ(invoice.ZaBox->currentText(), "Nezaokrúhľovať");
    invoice.reject();
    // Equal rates: no two base labels read alike.
    p.newDocument(2, "FA-2");
    p.t("Dok").setValue("D1", 0);
    p.t("Dok").setValue("D2", 0);
    forms::TEdDok zero(*p.tab);
    EXPECT_EQ(QStringList({zero.LD0->text(), zero.LD1->text(), zero.LD2->text()}),
              QStringList({"Základ pre 0% DPH (sadzba 0)", "Základ pre 0% DPH (sadzba 1)", "Základ pre 0% DPH (sadzba 2)"}));
    zero.reject();
}

// The item editor starts in its first field, so typing goes into the item and a space saves
// nothing; Tab walks the fields as the form shows them and leaves the note; an item without a
// description, or without a chosen catalogue row, is refused with a message.
TEST(ItemEditor, StartsInTheFirstFieldTabsInOrderAndRefusesEmptyItems) {
    Program p;
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    ed.show();
    QStringList chain;
    bool stillOpen = false;
    // Keys go to the window's focus widget: where typing lands whether or not the desktop
    // has made the window active yet.
    formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
        EXPECT_EQ(item->focusWidget(), item->EPopisFree);
        QTest::keyClick(item->focusWidget(), Qt::Key_Space);
        QTest::keyClick(item->focusWidget(), Qt::Key_Return);   // the default button
        EXPECT_EQ(p.dialogs.texts().last(), "Zadajte popis položky !");
        stillOpen = item->isVisible();
        EXPECT_EQ(item->focusWidget(), item->EPopisFree);
        for (int i = 0; i < 11; ++i) {
            chain << item->focusWidget()->objectName();
            QTest::keyClick(item->focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(item->EInfo->toPlainText(), "") << "Tab left the note instead of going into it";
        item->EPopisFree->setText("Montáž");
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(chain, QStringList({"EPopisFree", "EMJFree", "EMnoz", "CBDPH", "ECena", "ECsD", "EZlava", "EInfo",
                                  "EInt", "BUloz", "BNavrat"}));
    ASSERT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_EQ(ed.Gr->item(0, 0)->text(), "Montáž");

    // A catalogue item whose catalogue was left without a choice.
    p.dialogs.clear();
    bool listLeft = false;
    formstest::WhenShown<forms::GroupedListForm>([&](forms::GroupedListForm* list) {
        list->reject();
        listLeft = true;
    });
    formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
        for (int i = 0; i < 200 && !listLeft; ++i) QTest::qWait(10);
        EXPECT_EQ(item->focusWidget(), item->LNazov);   // where the focus goes back to
        item->xBut->BUloz->click();
        EXPECT_EQ(p.dialogs.texts(), QStringList({"Vyberte položku zo sortimentu !"}));
        EXPECT_TRUE(item->isVisible());
        item->xBut->BNavrat->click();
    });
    ed.newCatalogueItem();
    EXPECT_EQ(ed.Gr->rowCount(), 1);
    ed.xBut->EInt->clear();
    p.dialogs.answer(DialogButton::Ano);
    ed.reject();
}

// Amount, price and quantity edits take a number only, at the places the settings give (unit
// prices here 3), and keep showing what is used.
TEST(ItemEditor, NumberFieldsTakeOnlyNumbersAtTheirPrecision) {
    Program p;
    p.tab->Setup.setValue(settings::SetupField::PresnostJC, 1);
    p.tab->DecimalsJC = 3;
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    struct Case { const char* field; const char* typed; const char* kept; };
    const Case cases[] = {
        {"ECena", "12abc", "12"},        {"ECena", "1,23456", "1,234"}, {"ECena", "1.5", "1.5"},
        {"ECena", "-7,25", "-7,25"},     {"ECena", "12 345,5", "12 345,5"}, {"ECena", "x", ""},
        {"ECsD", "3,9999", "3,999"},     {"EMnoz", "2,12345", "2,1234"},  {"EMnoz", "q3", "3"},
        {"ECena", "1234567890123", "123456789012"},
    };
    // The document's bases (typed while it has no items) take two places.
    ed.EdD0->clear();
    QTest::keyClicks(ed.EdD0, "100x,559");
    EXPECT_EQ(ed.EdD0->text(), "100,55");

    QStringList seen;
    formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
        for (const auto& c : cases) {
            auto* edit = item->findChild<QLineEdit*>(c.field);
            edit->clear();
            QTest::keyClicks(edit, c.typed);
            seen << edit->text();
        }
        item->EPopisFree->setText("Montáž");
        item->EMnoz->clear();
        QTest::keyClicks(item->EMnoz, "2x");
        item->ECena->clear();
        QTest::keyClicks(item->ECena, "12abc");
        emit item->ECena->textEdited(item->ECena->text());
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    QStringList kept;
    for (const auto& c : cases) kept << QString::fromUtf8(c.kept);
    EXPECT_EQ(seen, kept);
    Table& dop = p.t("DoP");
    ASSERT_EQ(dop.recordCount(), 1);
    EXPECT_EQ(dop.asInt("Cena"), Amount("12"));
    EXPECT_EQ(dop.asInt("Mnoz"), Amount("2"));

    forms::editors::NumberValidator v(2);
    for (const char* unfinished : {"", "-", ","}) {
        QString text = QString::fromUtf8(unfinished);
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), QValidator::Intermediate) << unfinished;
        v.fixup(text);
        EXPECT_EQ(text, "0") << "an edit left unfinished holds 0, as it is used";
    }
    EXPECT_EQ(forms::editors::ParseMoney(QString::fromUtf8("12\u00a0345,5")), amounts::Money::Parse("12345.5").value());
    ed.uloz();
}

// The editor's totals and conversion text are the ones the list and the printout show, also
// for a document without a currency (an imported row), which has nothing to convert.
TEST(DocumentEditor, TotalsAndConversionAreWhatTheListShows) {
    Program p;
    p.tab->Setup.setValue(settings::SetupField::KonverznyKurz, editingtest::Amount("30.126"));
    const qint64 odb = p.addCustomer("Odberateľ A");
    struct Case { const char* what; QVariant mena; bool conversion; };
    const Case cases[] = {{"no currency", QVariant(), false}, {"EUR", 2, true}, {"Sk", 0, true}};
    int n = 0;
    for (const Case& c : cases) {
        p.newDocument(2, QStringLiteral("FA-%1").arg(++n));
        Table& dok = p.t("Dok");
        dok.setValue("Mena", c.mena);
        dok.setValue("S2", editingtest::Amount("301.26"));
        dok.setValue("Odb", odb);
        const qint64 pc = dok.asInt("PC");
        dok.post();
        ASSERT_TRUE(dok.locate({"PC"}, {pc}));
        const QString listed = dok.asString("xEUR");
        EXPECT_EQ(listed.isEmpty(), !c.conversion) << c.what;
        const QString mena = dok.asString("xMena");
        const QString due = Shown("361.56", 2) + ' ' + mena;
        dok.edit();
        forms::TEdDok ed(*p.tab);
        EXPECT_EQ(ed.xEUR->text().toStdString(), listed.toStdString()) << c.what;
        EXPECT_EQ(ed.xU->text().toStdString(), due.toStdString()) << c.what;
        ed.reject();
    }
}

TEST(ItemEditor, WithoutVatPayerAFreeItemHasNoVat) {
    Program p(false);
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    EXPECT_FALSE(ed.EdD1->isEnabled());
    EXPECT_FALSE(ed.EDZ->isEnabled());
    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* item) {
        EXPECT_FALSE(item->CBDPH->isEnabled());
        EXPECT_FALSE(item->ECsD->isEnabled());
        EXPECT_EQ(item->CBDPH->currentIndex(), 0);
        item->EPopisFree->setText("Práca");   // a free item needs its description
        Type(item->ECena, "10");
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    Table& dop = p.t("DoP");
    ASSERT_EQ(dop.recordCount(), 1);
    EXPECT_EQ(dop.asInt("DPH"), 0);
    EXPECT_EQ(p.t("Dok").asInt("S0"), Amount("10"));
    ed.uloz();   // refused (no customer), the item stays saved
}

TEST(ItemEditor, PriceTypedWithVatGivesThePriceWithout) {
    Program p;
    p.tab->Setup.setValue(settings::SetupField::PresnostJC, 0);
    p.tab->DecimalsJC = 2;
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* item) {
        item->CBDPH->setCurrentIndex(1);
        emit item->CBDPH->activated(1);
        Type(item->ECsD, "12,10");
        EXPECT_EQ(item->ECena->text(), Shown("11", 2));
        item->ECsD->editingFinished();
        EXPECT_EQ(item->ECsD->text(), Shown("12,10", 2));
        item->EPopisFree->setText("Práca");   // a free item needs its description
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    EXPECT_EQ(p.t("DoP").asInt("Cena"), Amount("11"));
    EXPECT_EQ(p.t("DoP").asInt("DPH"), 1);
}

TEST(ItemEditor, VatListTellsEqualRatesApartAndKeepsTheChosenClass) {
    Program p;
    p.newDocument(2, "FA-1");
    p.t("Dok").setValue("D1", 20);
    p.t("Dok").setValue("D2", 20);
    forms::TEdDok ed(*p.tab);
    QStringList shown;
    formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
        for (int i = 0; i < item->CBDPH->count(); ++i) shown << item->CBDPH->itemText(i);
        item->CBDPH->setCurrentIndex(1);
        emit item->CBDPH->activated(1);
        item->EPopisFree->setText("Práca");
        Type(item->ECena, "10");
        item->xBut->BUloz->click();
    });
    ed.newFreeItem();
    EXPECT_EQ(shown, QStringList({"0%", "20% (sadzba 1)", "20% (sadzba 2)"}));
    EXPECT_EQ(p.t("DoP").asInt("DPH"), 1);
    // Opened again, the list shows the class the item was saved in.
    formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
        EXPECT_EQ(item->CBDPH->currentText(), "20% (sadzba 1)");
        item->reject();
    });
    ed.editItem();
}

TEST(ItemEditor, ANewCatalogueItemOpensTheCatalogueAndTakesItsValues) {
    Program p;
    const qint64 odb = p.addCustomer("A", 0, 7);
    const qint64 usp = p.addCatalogueItem("Skrutka", "ks", "0,5", 1);
    Table& u = p.t("UsP");
    u.locate({"PC"}, {usp});
    u.edit();
    u.setValue("Info", "pozinkovaná");
    u.post();
    p.newDocument(2, "FA-1");
    p.t("Dok").setValue("Odb", odb);
    forms::TEdDok ed(*p.tab);
    ChooseInList(usp);
    SaveChosenItem();
    ed.newCatalogueItem();
    Table& dop = p.t("DoP");
    ASSERT_EQ(dop.recordCount(), 1);
    EXPECT_EQ(dop.asInt("PCUsP"), usp);
    EXPECT_EQ(dop.asString("xPopis"), "Skrutka");
    EXPECT_EQ(dop.asString("Info"), "pozinkovaná");
    EXPECT_EQ(p.tab->AktUsP, usp);
    EXPECT_EQ(ed.DBMemo1->toPlainText(), "pozinkovaná");
}

TEST(OtherEditors, CashVoucherPaymentNoteAndCommonText) {
    Program p;
    // A payment voucher: no field is required.
    p.newDocument(9, "?");
    const qint64 voucher = p.t("Dok").asInt("PC");
    formstest::WhenShown<forms::TEdPrD>([](forms::TEdPrD* ed) {
        EXPECT_EQ(ed->windowTitle(), "Výdavkový pokladničný doklad");
        EXPECT_EQ(ed->LOdb->text(), "Vyplatené komu");
        Type(ed->EdD2, "100");
        ed->EdD2->editingFinished();
        ed->xBut->BUloz->click();
    });
    EXPECT_TRUE(forms::EditDocument(nullptr, *p.tab));
    Table& dok = p.t("Dok");
    ASSERT_TRUE(dok.locate({"PC"}, {voucher}));
    EXPECT_EQ(dok.asInt("S2"), Amount("100"));
    EXPECT_EQ(p.logRows(30, voucher), 1);

    // The payment note: logged and saved; Escape in the note cancels, after asking once the
    // user changed something.
    dok.edit();
    formstest::WhenShown<forms::TEdUhr>([](forms::TEdUhr* ed) {
        ed->MUhrS->setPlainText("zaplatené v hotovosti");
        ed->CBUhr->setChecked(true);
        ed->xBut->BUloz->click();
    });
    EXPECT_TRUE(forms::EditPayment(nullptr, *p.tab));
    ASSERT_TRUE(dok.locate({"PC"}, {voucher}));
    EXPECT_TRUE(dok.asBool("Uhr"));
    EXPECT_EQ(dok.asString("UhrS"), "zaplatené v hotovosti");
    EXPECT_EQ(p.logRows(30, voucher), 2);
    dok.edit();
    formstest::WhenShown<forms::TEdUhr>([&p](forms::TEdUhr* ed) {
        ed->CBUhr->setChecked(false);
        p.dialogs.answer(DialogButton::Nie);
        QTest::keyClick(ed->MUhrS, Qt::Key_Escape);
    });
    EXPECT_FALSE(forms::EditPayment(nullptr, *p.tab));
    EXPECT_EQ(p.dialogs.texts().last(), "Údaje boli zmenené. Chcete zmeny uložiť ?");
    EXPECT_EQ(dok.state(), DataState::Browse);
    EXPECT_TRUE(dok.asBool("Uhr"));

    // The common text of a type.
    Table& dot = p.t("DoT");
    dot.insert();
    dot.setValue("TypDok", 2);
    formstest::WhenShown<forms::TEdDoT>([](forms::TEdDoT* ed) {
        EXPECT_EQ(ed->windowTitle(), "Faktúry - spoločný text");
        ed->MInfo->setPlainText("Ďakujeme za nákup.");
        ed->xBut->BUloz->click();
    });
    EXPECT_TRUE(forms::EditCommonText(nullptr, *p.tab, "Faktúry"));
    ASSERT_EQ(dot.recordCount(), 1);
    EXPECT_EQ(dot.asString("Info"), "Ďakujeme za nákup.");
}

TEST(ItemOverviewForm, LimitsToACatalogueItemAndShowsTheTotal) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 usp = p.addCatalogueItem("Skrutka", "ks", "0,5", 2);
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "", "4", "0,5", 2, 0, usp);
    p.addItem(doc, "Doprava", "1", "10", 2);

    // A document without items cannot be copied.
    const qint64 empty = p.saveDocument(2, "FA-2", odb);
    ASSERT_TRUE(p.t("Dok").locate({"PC"}, {empty}));
    QString label;
    EXPECT_FALSE(forms::CopyDocumentItems(*p.tab, &label));
    EXPECT_EQ(p.dialogs.texts().last(), "Tento doklad neobsahuje žiadne položky !");

    formstest::WhenShown<forms::TFPol>([usp](forms::TFPol* form) {
        EXPECT_EQ(form->Gr->rowCount(), 2);
        EXPECT_TRUE(form->LSum->text().endsWith(Shown("12", 2) + " EUR")) << form->LSum->text().toStdString();
        form->limitTo(usp);
        EXPECT_EQ(form->Gr->rowCount(), 1);
        EXPECT_EQ(form->PolFlt(), "Skrutka");
        EXPECT_TRUE(form->LSum->text().startsWith("4 ks   -   ")) << form->LSum->text().toStdString();
        form->clearLimit();
        EXPECT_EQ(form->Gr->rowCount(), 2);
        EXPECT_EQ(form->PolFlt(), "");
        form->close();
    });
    forms::ShowItemOverview(nullptr, *p.tab, "EUR");
    EXPECT_FALSE(p.t("Pol").existsInMemory());
}

// The overview printed from its own button names the catalogue item it is limited to, as the
// main window connects that button.
TEST(ItemOverviewForm, PrintoutNamesTheItemTheOverviewIsLimitedTo) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 usp = p.addCatalogueItem("Skrutka", "ks", "0,5", 2);
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "", "4", "0,5", 2, 0, usp);
    p.addItem(doc, "Doprava", "1", "10", 2);
    const QString folder = p.tab->PthPrn + "Polozky dokladov/";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile tpl(folder + "Filter.xml");
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
    tpl.write("<report name='f'><band type='title' height='5'><text x='0' y='0' w='190' h='5'>"
              "[IIF(PolFlt &lt;&gt; '', PolFlt, '-')]</text></band></report>");
    tpl.close();

    const forms::PrintHooks before = forms::Printing();
    forms::PripojeneFormulare();
    QStringList printed;
    formstest::WhenShown<forms::TFPol>([&](forms::TFPol* form) {
        auto printOnce = [&] {
            formstest::WhenShown<forms::TPrnPreview>([&](forms::TPrnPreview* preview) {
                const auto& pages = preview->job().prepared.pages;
                printed << (pages.empty() || pages[0].items.empty() ? QString("?") : pages[0].items[0].text);
                preview->close();
            });
            form->BTlac->click();
        };
        form->limitTo(usp);
        printOnce();
        form->clearLimit();
        printOnce();
        form->close();
    });
    forms::ShowItemOverview(nullptr, *p.tab, "EUR");
    forms::Printing() = before;
    EXPECT_EQ(printed, QStringList({"Skrutka", "-"}));
}

// Another program instance holds an item of the document: the editor says so, changes nothing,
// and once the other instance has saved, editing the item starts from what it saved.
TEST(DocumentEditor, AnItemHeldByAnotherInstanceIsRefusedAndItsChangeKept) {
    editingtest::Company c;   // made before the widgets, so the fork copies no GUI state
    const qint64 odb = c.addCustomer("A");
    const qint64 doc = c.saveDocument(2, "FA-1", odb);
    const qint64 item = c.addItem(doc, "položka", "1", "10", 2);
    const QString folder = c.tab->PthData;
    testsupport::ChildProcess other([&](testsupport::ChildProcess& self) {
        Table dop(database::CompanyTableDef("DoP"), folder);
        dop.open();
        dop.locate({"PC"}, {item});
        dop.edit();
        self.send('h');
        if (self.receive() != 'p') return 1;
        dop.setValue("Mnoz", Amount("3"));
        dop.post();
        self.send('s');
        return 0;
    });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.receive(), 'h');
    formstest::App();
    c.t("Dok").edit();
    forms::TEdDok ed(*c.tab);
    ed.editItem();
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !");
    c.dialogs.answer(DialogButton::Ano);
    ed.deleteItem();
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !");
    EXPECT_EQ(ed.Gr->rowCount(), 1);
    EXPECT_TRUE(ed.xBut->BNavrat->isEnabled());      // nothing was changed

    other.send('p');
    ASSERT_EQ(other.receive(), 's');
    formstest::WhenShown<forms::TEdDoP>([](forms::TEdDoP* dlg) {
        EXPECT_EQ(dlg->EMnoz->text(), "3");
        Type(dlg->ECena, "12");
        dlg->xBut->BUloz->click();
    });
    ed.editItem();
    ed.uloz();
    Table probe(database::CompanyTableDef("DoP"), folder);
    probe.open();
    ASSERT_TRUE(probe.locate({"PC"}, {item}));
    EXPECT_EQ(probe.asInt("Mnoz"), Amount("3"));
    EXPECT_EQ(probe.asInt("Cena"), Amount("12"));
}

// Enter in any field of an item saves it once: the row is written, the editor closes, and no
// field left afterwards touches the saved row (which would say the table is not ready).
TEST(ItemEditor, EnterInAnyFieldSavesOnceWithoutAFalseError) {
    Program p;
    p.newDocument(2, "FA-1");
    forms::TEdDok ed(*p.tab);
    ed.show();
    const char* fields[] = {"EPopisFree", "EMJFree", "EMnoz", "ECena", "ECsD"};
    int saved = 0;
    for (const char* field : fields) {
        p.dialogs.clear();
        formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
            Type(item->EPopisFree, "Montáž");
            Type(item->EMnoz, "2");
            Type(item->ECena, "10");
            Type(item->ECsD, "12");
            // Active, as on a desktop: leaving the closed editor takes the focus out of the field.
            item->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(item));
            auto* edit = item->findChild<QLineEdit*>(field);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        ed.newFreeItem();
        ++saved;
        EXPECT_EQ(p.dialogs.texts().join(" | ").toStdString(), "") << field;
        EXPECT_EQ(ed.Gr->rowCount(), saved) << field;
        EXPECT_EQ(p.t("DoP").recordCount(), saved) << field;
    }
    Table probe(database::CompanyTableDef("DoP"), p.tab->PthData);
    probe.open();
    EXPECT_EQ(probe.recordCount(), saved);
    for (probe.first(); !probe.eof(); probe.next()) EXPECT_EQ(probe.asInt("Cena"), Amount("10"));
    p.dialogs.answer(DialogButton::Ano);
    ed.reject();
}

// An item whose total, or the document's total with it, lies beyond the range of an amount is
// refused with a message naming the field, and nothing is saved; one that fits is saved with
// its exact amounts (a price of 999 999 999 999 at quantity -2 once saved a wrapped total).
TEST(ItemEditor, AmountsBeyondTheRangeAreRefusedNamingTheField) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "a", "400", "999999999999", 2);
    Table& dok = p.t("Dok");
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    dok.edit();
    forms::TEdDok ed(*p.tab);
    ed.show();
    struct Case { const char* mnoz; const char* cena; bool saved; };
    const Case cases[] = {
        {"1000", "999999999999", false},   // the item alone
        {"400", "999999999999", false},    // the document's total with it
        {"-2", "999999999999", true},
    };
    int items = 1;
    for (const Case& c : cases) {
        p.dialogs.clear();
        formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
            Type(item->EPopisFree, "b");
            Type(item->EMnoz, c.mnoz);
            Type(item->ECena, c.cena);
            item->xBut->BUloz->click();
            if (item->isVisible()) {
                EXPECT_EQ(item->focusWidget(), item->EMnoz) << c.mnoz;
                item->reject();
            }
        });
        ed.newFreeItem();
        items += c.saved;
        EXPECT_EQ(p.t("DoP").recordCount(), items) << c.mnoz;
        if (c.saved) {
            EXPECT_TRUE(p.dialogs.texts().isEmpty()) << c.mnoz;
        } else {
            ASSERT_EQ(p.dialogs.texts().size(), 1) << c.mnoz;
            EXPECT_EQ(p.dialogs.texts()[0], editing::OutOfRangeText("Množstvo"));
        }
    }
    ed.uloz();
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    EXPECT_EQ(dok.asInt("S2"), Amount("397999999999602"));   // 400 x p - 2 x p
    EXPECT_EQ(dok.asInt("xU"), Amount("477599999999522.40"));
}

// Every text entry of the editors bound to a stored field takes no more characters than the
// field holds: a 16th character of a document number is refused as it is typed, not cut away
// when the document is saved.
TEST(DocumentEditor, TextEntriesTakeNoMoreThanTheirFieldHolds) {
    Program p;
    struct Case { const char* edit; const char* table; const char* field; };
    const Case document[] = {{"EdCis", "Dok", "Cislo"}, {"EKS", "Dok", "KS"}, {"EObj", "Dok", "Obj"}, {"EdPop", "Dok", "Popis"}};
    const Case voucher[] = {{"EdCis", "Dok", "Cislo"}, {"EdPop", "Dok", "Popis"}};
    const Case item[] = {{"EMJFree", "DoP", "MJFree"}};
    QStringList wrong;
    const auto check = [&](QWidget* form, const Case& c) {
        auto* edit = form->findChild<QLineEdit*>(c.edit);
        const int size = p.t(c.table).def().field(c.field)->size;
        edit->clear();
        QTest::keyClicks(edit, QString(size + 1, QLatin1Char('7')));
        if (edit->text().size() != size) wrong << QStringLiteral("%1: %2").arg(c.edit).arg(edit->text().size());
    };
    p.newDocument(2, "FA-1");
    {
        forms::TEdDok ed(*p.tab);
        for (const Case& c : document) check(&ed, c);
        formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* dlg) {
            for (const Case& c : item) check(dlg, c);
            dlg->reject();
        });
        ed.newFreeItem();
        ed.reject();
    }
    p.newDocument(9, "?");
    {
        forms::TEdPrD ed(*p.tab);
        for (const Case& c : voucher) check(&ed, c);
        ed.reject();
    }
    EXPECT_EQ(wrong, QStringList());
}

// An edited document whose items were changed cannot go back without saving: Escape and the
// title bar say so and offer the save. "Nie" keeps the editor open, "Áno" saves and closes.
TEST(DocumentEditor, EscapeAfterAnItemChangeOffersTheSave) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    p.addItem(doc, "a", "1", "10", 2);
    p.addItem(doc, "b", "1", "20", 2);
    Table& dok = p.t("Dok");
    dok.edit();
    forms::TEdDok ed(*p.tab);
    ed.show();
    p.dialogs.answer(DialogButton::Ano);
    ed.deleteItem();
    ASSERT_FALSE(ed.xBut->BNavrat->isEnabled());
    const QString why = "Položky dokladu boli zmenené, preto je potrebné doklad uložiť. Mám ho uložiť teraz ?";
    p.dialogs.clear();
    p.dialogs.answer(DialogButton::Nie);
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_EQ(p.dialogs.texts(), QStringList{why});
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(dok.state(), DataState::Edit);
    p.dialogs.answer(DialogButton::Ano);
    ed.close();   // the title bar
    EXPECT_EQ(p.dialogs.texts(), (QStringList{why, why}));
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    EXPECT_EQ(dok.state(), DataState::Browse);
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    EXPECT_TRUE(dok.asInt("S2") == Amount("10") || dok.asInt("S2") == Amount("20"));
}

// A changed field is not dropped by Escape or the title bar without asking: "Zruš" stays,
// "Nie" goes back as "Návrat" does, "Áno" saves as "Ulož" does. Unchanged, they go back at once.
TEST(Editors, EscapeAsksBeforeDroppingChangedFields) {
    Program p;
    const qint64 odb = p.addCustomer("A");
    const qint64 doc = p.saveDocument(2, "FA-1", odb);
    Table& dok = p.t("Dok");
    const QString question = "Údaje boli zmenené. Chcete zmeny uložiť ?";
    const auto popis = [&] {
        Table probe(database::CompanyTableDef("Dok"), p.tab->PthData);
        probe.open();
        return probe.locate({"PC"}, {doc}) ? probe.asString("Popis") : QString("?");
    };
    struct Case {
        const char* how;
        DialogButton answer;       // None: no question expected
        bool change;
        bool open;                 // the editor is still open
        const char* saved;         // the description on disk afterwards
    };
    const Case cases[] = {
        {"escape", DialogButton::None, false, false, ""},
        {"close", DialogButton::None, false, false, ""},
        {"escape", DialogButton::Zrus, true, true, ""},
        {"close", DialogButton::Nie, true, false, ""},
        {"escape", DialogButton::Nie, true, false, ""},
        {"escape", DialogButton::Ano, true, false, "oprava"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.how) + " " + std::to_string(int(c.answer));
        ASSERT_TRUE(dok.locate({"PC"}, {doc}));
        dok.edit();
        p.dialogs.clear();
        {
            forms::TEdDok ed(*p.tab);
            ed.show();
            if (c.change) Type(ed.EdPop, "oprava");
            if (c.answer != DialogButton::None) p.dialogs.answer(c.answer);
            if (std::string(c.how) == "escape") QTest::keyClick(ed.EdPop, Qt::Key_Escape);
            else ed.close();
            EXPECT_EQ(p.dialogs.texts(), c.answer == DialogButton::None ? QStringList() : QStringList{question}) << what;
            EXPECT_EQ(ed.isVisible(), c.open) << what;
            EXPECT_EQ(dok.state() != DataState::Browse, c.open) << what;
            if (c.open) ed.reject();
        }
        EXPECT_EQ(popis(), QString::fromUtf8(c.saved)) << what;
    }
    // The common text's memo: Escape there asks as well.
    Table& dot = p.t("DoT");
    dot.insert();
    dot.setValue("TypDok", 2);
    p.dialogs.clear();
    formstest::WhenShown<forms::TEdDoT>([&p](forms::TEdDoT* ed) {
        ed->MInfo->setPlainText("Ďakujeme.");
        p.dialogs.answer(DialogButton::Ano);
        QTest::keyClick(ed->MInfo, Qt::Key_Escape);
    });
    EXPECT_TRUE(forms::EditCommonText(nullptr, *p.tab, "Faktúry"));
    EXPECT_EQ(p.dialogs.texts(), QStringList{question});
    EXPECT_EQ(dot.asString("Info"), "Ďakujeme.");
}

// The document editor opens at its own size every time: a size the user gave it once is not
// kept for the next run.
TEST(DocumentEditor, KeepsNoPlacement) {
    Program p;
    ASSERT_FALSE(p.tab->IniName.isEmpty());   // where placements are kept
    p.newDocument(2, "FA-1");
    QSize first;
    {
        forms::TEdDok ed(*p.tab);
        first = ed.size();
        ed.show();
        ed.resize(200, 150);
        ed.reject();
    }
    p.newDocument(2, "FA-2");
    forms::TEdDok again(*p.tab);
    EXPECT_EQ(again.size(), first);
    again.reject();
}

// An invoice made while item totals had three places keeps its amounts after the settings move
// to two (or four): the editor shows the total the list shows, its item lines as stored, and
// saving it unchanged stores the same bases.
TEST(DocumentEditor, AnOlderDocumentKeepsItsAmountsAfterThePrecisionChanges) {
    for (int later : {0, 2}) {
        Program p;
        p.tab->Setup.setValue(settings::SetupField::PresnostJC, 1);
        p.tab->Setup.setValue(settings::SetupField::PresnostCC, 1);
        const qint64 odb = p.addCustomer("Odberateľ A");
        p.newDocument(2, "FA-1");
        Table& dok = p.t("Dok");
        dok.setValue("Odb", odb);
        const qint64 doc = dok.asInt("PC");
        p.addItem(dok.asInt("PC_"), "a", "7", "0,999", 2);   // 6,993; at two places 6,99
        p.addItem(dok.asInt("PC_"), "b", "2", "1,001", 2);   // 2,002; at two places 2,00
        {
            forms::TEdDok made(*p.tab);
            made.uloz();
        }
        ASSERT_TRUE(dok.locate({"PC"}, {doc}));
        ASSERT_EQ(dok.asInt("S2"), Amount("8,995"));

        p.tab->Setup.setValue(settings::SetupField::PresnostJC, later);
        p.tab->Setup.setValue(settings::SetupField::PresnostCC, later);
        p.tab->NastavFormatJC();
        p.tab->NastavFormatCC();
        EXPECT_EQ(dok.asInt("xU"), Amount("10,80")) << later;   // 9,00 + 1,80 VAT
        const QString listed = Shown("10,80", 2) + ' ' + dok.asString("xMena");
        const int shownDecimals = later == 2 ? 4 : 3;   // the settings' places, or more as stored

        dok.edit();
        forms::TEdDok ed(*p.tab);
        EXPECT_EQ(ed.xU->text().toStdString(), listed.toStdString()) << later;
        EXPECT_EQ(ed.EdD2->text(), Shown("9", 2)) << later;
        ASSERT_EQ(ed.Gr->rowCount(), 2);
        EXPECT_EQ(ed.Gr->item(0, 3)->text(), Shown("0,999", shownDecimals)) << later;   // price as stored
        EXPECT_EQ(ed.Gr->item(0, 6)->text(), Shown("6,993", shownDecimals)) << later;   // total as summed
        // The item editor shows the current item's price as the grid does, not cut to the
        // settings' places, and saving it unchanged changes nothing.
        const QStringList prices = {ed.Gr->item(0, 3)->text(), ed.Gr->item(1, 3)->text()};
        bool itemShown = false;
        formstest::WhenShown<forms::TEdDoP>([&](forms::TEdDoP* item) {
            itemShown = true;
            EXPECT_TRUE(prices.contains(item->ECena->text())) << item->ECena->text().toStdString() << " " << later;
            item->xBut->BUloz->click();
        });
        ed.editItem();
        EXPECT_TRUE(itemShown) << later;
        ed.uloz();
        ASSERT_TRUE(dok.locate({"PC"}, {doc}));
        EXPECT_EQ(dok.state(), DataState::Browse);
        EXPECT_EQ(dok.asInt("S2"), Amount("8,995")) << later;
        EXPECT_EQ(dok.asInt("xU"), Amount("10,80")) << later;
    }
}
