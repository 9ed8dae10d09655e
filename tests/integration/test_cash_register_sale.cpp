// An invoice paid at the cash register, end to end: the program's form sends the payment
// through the real libecr and libvarlek to build/bin/emu-serial-register on a pseudo-terminal,
// or, for the program's default register model, through libecr and the communication component
// to build/bin/emu-component-register (or the same register on a thread of this process, whose
// line a test can fault at a chosen moment); the receipt lands in the register's journal and the
// invoice is marked paid. A register that stays silent, refuses the greeting or does not answer
// the component leaves the invoice unpaid with the list of the failed steps; a register whose
// answer to the receipt's end is lost is asked for its journal, and the user is told it may have
// printed when it cannot say. A document deleted or edited by another program instance never
// reaches the register, and a document sold before is sold again only after a question.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "cash_register_fixture.h"

using namespace saletest;

namespace {

// The program's register library, with `act` run just before the end of the receipt goes out
// (the second send of a sale).
class BeforeTheEnd final : public sale::EcrCalls {
public:
    explicit BeforeTheEnd(std::function<void()> act) : act_(std::move(act)) {}
    int ConfigSet(const QString& name, const QString& value) override { return lib_.ConfigSet(name, value); }
    int Action(const QString& action, int type) override { return lib_.Action(action, type); }
    void HeadRemoveAll() override { lib_.HeadRemoveAll(); }
    void HeadAdd(const QString& heads) override { lib_.HeadAdd(heads); }
    void DataAdd(const QString& value) override { lib_.DataAdd(value); }
    int Send() override {
        if (++sends_ == 2) act_();
        return lib_.Send();
    }
    int Close() override { return lib_.Close(); }
    int ErrorCode() override { return lib_.ErrorCode(); }
    QString ErrorText(int code) override { return lib_.ErrorText(code); }
    void Abort() override { lib_.Abort(); }
    int Receive() override { return lib_.Receive(); }
    QString DataGet(int index) override { return lib_.DataGet(index); }

private:
    sale::EcrCalls& lib_ = sale::LibraryEcr();
    std::function<void()> act_;
    int sends_ = 0;
};

const QString kNotTried = ": neodoslané pre predchádzajúcu chybu";

TEST_F(CashRegisterSale, InvoicePaidAtAFirstFamilyRegisterIsPrintedAndMarkedPaid) {
    AddDocument(0);
    ChooseRegister(0);   // first row of the model list: a first-family fiscal register
    StartRegister();
    dialogs.answer(DialogButton::Ano);
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EUhr->isChecked());
        EXPECT_EQ(form->amount(), *amounts::Money::Parse("25.5"));
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("REGISTER 5")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("TO PAY   2024001")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("25.50\n=== END")) << journal.toStdString();
    EXPECT_TRUE(PaidOnDisk());
}

// The program's settings as they come: register model row 11 (a component-family register) on
// COM3 at 38400 Bd.
TEST_F(CashRegisterSale, TheDefaultRegisterSellsTheInvoiceWhichIsMarkedPaidAfterYes) {
    AddDocument(0);
    StartComponentRegister();
    dialogs.answer(DialogButton::Ano);
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EUhr->isChecked());
        EXPECT_EQ(form->amount(), *amounts::Money::Parse("25.5"));
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("RECEIPT 1\n")) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QRegularExpression("INVOICE 2024001 +25.50\n"))) << journal.toStdString();
    EXPECT_TRUE(journal.contains("CASH")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("REGISTER 5")) << journal.toStdString();
    EXPECT_TRUE(PaidOnDisk());

    // A credit note at the same register: the amount goes back, the note is not offered as paid
    // when the amount typed is less than its total.
    tab->table("Dok").first();
    tab->table("Dok").remove();
    AddDocument(3);
    dialogs.clear();
    EXPECT_TRUE(SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EVr->isChecked());
        form->ESum->setText("20");
    }));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(Journal().contains(QRegularExpression("INVOICE REFUND 2024001 +-20.00\n"))) << Journal().toStdString();
    EXPECT_FALSE(PaidOnDisk());
}

TEST_F(CashRegisterSale, CreditNoteReturnsTheAmountAndTypedAmountIsNotOfferedAsPaid) {
    AddDocument(3);
    ChooseRegister(0);
    StartRegister();
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EVr->isChecked());
        form->ESum->setText("20");   // less than the document's amount
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("RETURNED 2024001")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("-20.00\n=== END")) << journal.toStdString();
    EXPECT_FALSE(PaidOnDisk());
}

TEST_F(CashRegisterSale, FailingRegistersListTheFailedStepsAndLeaveTheInvoiceUnpaid) {
    struct Case {
        const char* what;
        int row;
        QStringList faults;
        QString list;
        bool component = false;
    };
    const Case cases[] = {
        // The payment line waits in the open receipt, so the first exchange is the receipt's end.
        // A greeting that fails sends nothing: the sale surely failed. The close still runs (it
        // releases the port) but only repeated that failure, so it is not listed.
        {"silent", 0, {"--silent"}, "End: 107: Pokladnica nebola inicializovaná ( InitEcrEx(5, 75) )"},
        {"refused greeting", 0, {"--refuse-init", "1"}, "End: 7: Zlé číslo pokladnice ( InitEcrEx(5, 75) )"},
        // The default model's register does not answer the component's greeting: nothing is
        // sold, and the steps after the failed one are not tried at all.
        {"component family", 11, {"--answer", "Connect:0x42000005"},
         "Online: 10: Pokladnica neodpovedá (Connect)\nSend" + kNotTried + "\nEnd" + kNotTried, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddDocument(0);
        ChooseRegister(c.row);
        if (c.component) StartComponentRegister(c.faults);
        else StartRegister(c.faults);
        dialogs.clear();
        dialogs.answer(DialogButton::Ano);   // must stay unused
        EXPECT_FALSE(SellThroughTheForm());
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].kind, utils::DialogKind::Warning);
        EXPECT_EQ(dialogs.shown()[0].text.toStdString(), c.list.toStdString());
        EXPECT_FALSE(Journal().contains("2024001"));
        EXPECT_EQ(LogNotes().last(), Note(sale::Outcome::Failed));
        EXPECT_FALSE(PaidOnDisk());
        StopRegister();
        tab->table("Dok").first();
        tab->table("Dok").remove();
    }
}

// Closing the window while the register is slow to answer aborts the wait. The register may
// have printed by then, so the sale is not called failed: the user is told to check the journal
// and the form closes. Opened again, the form asks before the same invoice goes out once more.
TEST_F(CashRegisterSale, WindowStaysAliveDuringTheSaleAndClosingItAbortsTheWait) {
    AddDocument(0);
    ChooseRegister(0);
    StartRegister({"--delay", "20000"});
    qint64 aborted = -1;
    int repaints = 0;
    bool closedAfterAbort = false, closedAfterRetry = false;
    QString abortList;
    formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
        QElapsedTimer sale;
        sale.start();
        // Runs only if Qt's events are processed while the library waits for the register.
        QTimer::singleShot(100, form, [&repaints] { ++repaints; });
        QTimer::singleShot(1500, form, [form] {
            EXPECT_TRUE(form->selling());
            EXPECT_FALSE(form->But->isEnabled()) << "a second sale cannot start inside the first";
            form->reject();   // the user closes the window
        });
        form->But->click();
        aborted = sale.elapsed();
        closedAfterAbort = !form->isVisible();
        abortList = dialogs.texts().value(0);
        if (!closedAfterAbort) form->reject();
    });
    forms::ShowCashRegisterSale(nullptr);

    EXPECT_GE(aborted, 0);
    EXPECT_LT(aborted, 10000) << "the abort ended the wait";
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(closedAfterAbort) << "the sale is over, whatever the register did";
    EXPECT_EQ(abortList, sale::UnknownOutcomeText() + "\n\nEnd: 16: Komunikácia ukončená užívateľom");
    EXPECT_EQ(LogNotes(), QStringList{Note(sale::Outcome::Unknown)});

    // The register answers again; the user checked its journal and sells once more.
    StopRegister();
    StartRegister();
    dialogs.clear();
    dialogs.answer(DialogButton::Ano);   // sell again
    dialogs.answer(DialogButton::Ano);   // mark paid
    closedAfterRetry = SellThroughTheForm();
    EXPECT_TRUE(closedAfterRetry);
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Doklad už bol odoslaný do registračnej pokladnice")) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(dialogs.texts()[1], "Označiť doklad ako uhradený ?");
    EXPECT_TRUE(Journal().contains("TO PAY   2024001")) << Journal().toStdString();
    EXPECT_TRUE(PaidOnDisk());
}

// The register's answer to the end of the receipt never comes (the component family's register
// falls silent): the program cannot know whether it printed. The user is told it may have, not
// that the sale failed, with no "not supported" for the later steps, no paid mark is offered,
// and the attempt is on record.
TEST_F(CashRegisterSale, ALostAnswerIsReportedAsMayHavePrintedAndNotAsFailed) {
    AddDocument(0);
    ChooseRegister(11);
    testsupport::ComponentRegisterOnPty reg({{}, 330, 5});
    BeforeTheEnd silent([&reg] { reg.line().silent = true; });
    dialogs.answer(DialogButton::Ano);   // must stay unused: no paid question
    EXPECT_TRUE(SellWith(silent)) << "the sale is over";
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, utils::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[0].text, sale::UnknownOutcomeText() + "\n\nEnd: 10: Pokladnica neodpovedá")
        << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(dialogs.pendingAnswers(), 1);
    EXPECT_FALSE(PaidOnDisk());
    EXPECT_EQ(LogNotes(), QStringList{Note(sale::Outcome::Unknown)});
}

// The register prints, but every sending of its answer to the receipt's end is lost: its
// journal, read afterwards, shows the receipt, so the sale counts as done and the paid mark is
// offered.
TEST_F(CashRegisterSale, ALostAnswerAfterThePrintIsSettledByTheRegistersJournal) {
    AddDocument(0);
    ChooseRegister(11);
    testsupport::ComponentRegisterOnPty reg({{}, 330, 5});
    BeforeTheEnd lost([&reg] { reg.line().loseAnswers = 3; });
    dialogs.answer(DialogButton::Ano);   // mark paid
    EXPECT_TRUE(SellWith(lost));
    EXPECT_EQ(dialogs.texts(), (QStringList{sale::PrintedAfterLostAnswerText(), "Označiť doklad ako uhradený ?"}));
    EXPECT_TRUE(PaidOnDisk());
    EXPECT_EQ(LogNotes(), QStringList{Note(sale::Outcome::Sold)});
    const std::vector<std::string> printed = reg.device().Journal();
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(), [](const std::string& l) { return l.rfind("RECEIPT", 0) == 0; }), 1)
        << "one receipt";
}

// The first family's register can say what it printed last as well: its journal, read through
// the raw file a fiscal journal needs, ends with the receipt of the sale.
TEST_F(CashRegisterSale, TheFirstFamilysJournalSaysWhetherItsLastReceiptIsTheSale) {
    AddDocument(0);
    ChooseRegister(0);
    StartRegister();
    dialogs.answer(DialogButton::Nie);
    EXPECT_TRUE(SellThroughTheForm());
    const QString raw = QString::fromStdString((dir / "journal.raw").string());
    sale::EcrCalls& lib = sale::LibraryEcr();
    const sale::UnknownSettled ours = sale::SettleUnknownOutcome(lib, 10, "2024001", *amounts::Money::Parse("25.5"), raw);
    EXPECT_EQ(ours.outcome, sale::Outcome::Sold);
    EXPECT_EQ(ours.says, sale::RegisterSays::Printed);
    const sale::UnknownSettled other = sale::SettleUnknownOutcome(lib, 10, "2024002", *amounts::Money::Parse("25.5"), raw);
    EXPECT_EQ(other.outcome, sale::Outcome::Unknown);
    EXPECT_EQ(other.says, sale::RegisterSays::NotLast);
    StopRegister();
    const sale::UnknownSettled away = sale::SettleUnknownOutcome(lib, 10, "2024001", *amounts::Money::Parse("25.5"), raw);
    EXPECT_EQ(away.says, sale::RegisterSays::CannotTell);
}

// A fiscal receipt cannot be taken back: a document sold before goes to the register again only
// after the user's yes, at either family's register.
TEST_F(CashRegisterSale, ASecondSaleOfTheSameInvoiceAsksNoSendsNothingAndYesPrintsAgain) {
    struct Case {
        const char* what;
        int row;
        bool component;
    };
    const Case cases[] = {{"first family", 0, false}, {"component family", 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype logged = LogNotes().size();
        AddDocument(0);
        ChooseRegister(c.row);
        if (c.component) StartComponentRegister();
        else StartRegister();
        dialogs.clear();
        dialogs.answer(DialogButton::Nie);   // not marked paid
        EXPECT_TRUE(SellThroughTheForm());
        const QString once = Journal();
        ASSERT_EQ(PaidReceiptsNaming(once, "2024001"), 1) << once.toStdString();

        dialogs.clear();
        dialogs.answer(DialogButton::Nie);
        EXPECT_FALSE(SellThroughTheForm()) << "the form stays open after No";
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.shown()[0].text.startsWith("Doklad už bol odoslaný do registračnej pokladnice (")) << dialogs.shown()[0].text.toStdString();
        EXPECT_EQ(utils::DefaultButton(dialogs.shown()[0].buttons), DialogButton::Nie);
        EXPECT_EQ(Journal(), once) << "nothing more was printed";
        EXPECT_EQ(LogNotes().mid(logged), QStringList{Note(sale::Outcome::Sold)});

        dialogs.clear();
        dialogs.answer(DialogButton::Ano);   // sell again
        dialogs.answer(DialogButton::Ano);   // mark paid
        EXPECT_TRUE(SellThroughTheForm());
        ASSERT_EQ(dialogs.texts().size(), 2);
        EXPECT_TRUE(dialogs.texts()[0].startsWith("Doklad už bol odoslaný do registračnej pokladnice (")) << dialogs.texts()[0].toStdString();
        EXPECT_EQ(dialogs.texts()[1], "Označiť doklad ako uhradený ?");
        EXPECT_EQ(PaidReceiptsNaming(Journal(), "2024001"), 2) << Journal().toStdString();
        EXPECT_EQ(LogNotes().mid(logged), QStringList(2, Note(sale::Outcome::Sold)));
        EXPECT_TRUE(PaidOnDisk());

        StopRegister();
        QDir(state).removeRecursively();
        tab->table("Dok").first();
        tab->table("Dok").remove();
    }
}

// Another program instance on the same company deletes or edits the invoice. Before the form
// holds it, the form refuses it with the program's texts; while the form holds it, the other
// instance can neither; and whatever got past the lock, the register is never called for a
// document that is gone.
TEST_F(CashRegisterSale, AnInvoiceDeletedOrEditedElsewhereNeverReachesTheRegister) {
    AddDocument(0);
    ChooseRegister(0);
    StartRegister();
    tab->table("Dok").last();
    ASSERT_EQ(tab->table("Dok").asString("Cislo"), "2024001") << "the list shows it";
    const QString folder = tab->PthData;
    int formsShown = 0;
    const auto sellNow = [&] {
        formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
            ++formsShown;
            form->But->click();
            if (form->isVisible()) form->reject();
        }, nullptr, 200);
        forms::ShowCashRegisterSale(nullptr);
        QTest::qWait(1200);   // a form that would open has had its time
    };
    {
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            utils::ScriptedDialogs quiet;
            database::CompanyDb mine(folder, 1051, quiet);
            if (!mine.openAll()) return 1;
            mine.table("Dok").first();
            mine.table("Dok").edit();
            c.send('e');
            c.receive(60000);
            return 0;
        });
        ASSERT_EQ(other.receive(), 'e');
        sellNow();
        EXPECT_EQ(dialogs.texts(), QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
    }
    {
        // While the form is open, the other instance's delete and edit are refused.
        dialogs.clear();
        forms::TERP form(*tab, sale::LibraryEcr());
        ASSERT_TRUE(form.held());
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            utils::ScriptedDialogs agree;
            agree.answer(DialogButton::Ano);
            database::CompanyDb mine(folder, 1051, agree);
            if (!mine.openAll()) return 1;
            mine.table("Dok").last();
            c.send(documents::DeleteDocument(mine, agree) == documents::DeleteResult::Locked ? 'l' : 'x');
            return 0;
        });
        EXPECT_EQ(other.receive(), 'l');
        // Something that knows nothing of the row locks deletes it all the same.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "Dok.dat").toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM Dok", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        form.show();
        form.But->click();
        EXPECT_FALSE(form.isVisible()) << "nothing left to sell";
        EXPECT_EQ(dialogs.texts(), QStringList{"Doklad č. 2024001 medzitým vymazal iný užívateľ !"});
    }
    {
        // Deleted by the other instance before the form could hold it.
        AddDocument(0);
        tab->table("Dok").refresh();
        tab->table("Dok").last();
        ASSERT_EQ(tab->table("Dok").asString("Cislo"), "2024001");
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            utils::ScriptedDialogs agree;
            agree.answer(DialogButton::Ano);
            database::CompanyDb mine(folder, 1051, agree);
            if (!mine.openAll()) return 1;
            mine.table("Dok").last();
            c.send(documents::DeleteDocument(mine, agree) == documents::DeleteResult::Deleted ? 'd' : 'x');
            return 0;
        });
        ASSERT_EQ(other.receive(), 'd');
        dialogs.clear();
        sellNow();
        EXPECT_EQ(dialogs.texts(), QStringList{"Doklad č. 2024001 medzitým vymazal iný užívateľ !"});
    }
    EXPECT_EQ(formsShown, 0);
    EXPECT_EQ(Journal(), QString()) << "nothing reached the register";
    EXPECT_TRUE(LogNotes().isEmpty());
}
}  // namespace
