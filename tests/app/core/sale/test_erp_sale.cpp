// The cash-register sale without widgets: the exact calls it makes, the list of its steps and
// its outcome, the register's journal asked after a lost answer, the amount the form opens with,
// and on a real company folder the held document, the edit log of the attempts, the question
// before a second sale and the offer to mark the document paid.
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/documents/document_list.h"
#include "app/core/sale/erp_sale.h"
#include "app/core/sale/held_document.h"
#include "app/core/sale/register_models.h"
#include "app/core/sale/sale_log.h"
#include "app/core/sale/sale_outcome.h"
#include "app/core/utils/dialogs.h"
#include "recording_ecr.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/editing/editing_fixture.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using amounts::Money;
using sale::RegisterSettings;
using saletest::RecordingEcr;
using utils::DialogButton;
using utils::ScriptedDialogs;
using dataset::Table;

namespace {

// The parse result is dereferenced without a check, so pass text that is a valid amount; the
// helper is meant for literals written in this file.
Money M(const char* text) { return *Money::Parse(text); }

// Builds the full transcript of one sale that succeeds, as RecordingEcr writes it down. The
// parameters are the parts that vary between cases; register number 7 and document number 2024001
// are fixed here, so a caller has to use both in its settings and its sale.
QStringList SaleCalls(const QString& type, const QString& port, const QString& baud, const QString& decimal,
                      const QString& sign, const QString& amount) {
    // The four DataAdd values of the first packet follow the order of its HeadAdd: 14 is Type, the
    // sign is PLU_id, the amount is Price and the document number is Name. The second
    // HeadRemoveAll drops those columns, so the packet behind Send #2 carries Type alone.
    return {"ConfigSet LANGUAGE=1051", "ConfigSet FISCAL=1", "ConfigSet ECR_TYPE=" + type, "ConfigSet COM_YN=1",
            "ConfigSet ECR_NUMBER=7", "ConfigSet COM_Port=" + port, "ConfigSet COM_Baud=" + baud,
            "ConfigSet Decimal=" + decimal, "Action Online 2", "HeadRemoveAll", "HeadAdd Type;PLU_id;Price;Name",
            "DataAdd 14", "DataAdd " + sign, "DataAdd " + amount, "DataAdd 2024001", "Send #1", "HeadRemoveAll",
            "HeadAdd Type", "DataAdd 3", "Send #2", "Close"};
}

// Runs Predaj with a fresh recorder per case and compares the whole call list, so a missing, extra
// or reordered call fails the test. Since ErrorText is recorded too, a successful sale must not
// ask for an error text either.
TEST(ErpSale, ConfiguresTheLibraryFromTheSettingsAndSendsOneReceipt) {
    struct Case {
        // These are list positions as stored in the settings, not the values the library gets.
        // Port index 2 becomes COM3 and 254 becomes COM255, speed index 0 becomes 9600 and 1
        // becomes 38400, and model row 11 becomes type 32.
        int typ, port, rychlost;
        const char* decimal;
        bool returned;
        const char* amount;
        QStringList expected;
    };
    // The model codes do not follow from the row by a fixed offset: row 0 gives 1, row 9 gives 29
    // and row 13 gives 34. Row 14 is one past the end of the list and gives -1. The amounts run
    // from 0.0001 to 999999999, to show that neither end is rounded or written with an exponent.
    const Case cases[] = {
        // The default settings: model row 11, port index 2, speed index 1.
        {11, 2, 1, ",", false, "25.5", SaleCalls("32", "COM3", "38400", ",", "0", "25,5")},
        {0, 0, 0, ".", true, "3", SaleCalls("1", "COM1", "9600", ".", "1", "3")},
        {13, 254, 1, ".", false, "0.0001", SaleCalls("34", "COM255", "38400", ".", "0", "0.0001")},
        {9, 1, 0, ",", false, "999999999", SaleCalls("29", "COM2", "9600", ",", "0", "999999999")},
        // A damaged model row reaches the library as a type it refuses, never as another model.
        {14, 2, 1, ",", false, "1.2", SaleCalls("-1", "COM3", "38400", ",", "0", "1,2")},
    };
    for (const Case& c : cases) {
        RecordingEcr ecr;
        sale::TErpSale erp(ecr, QChar(c.decimal[0]));
        // The members are filled in order: model row, register number, port index, speed index.
        // The 7 has to agree with ECR_NUMBER=7 in SaleCalls.
        RegisterSettings s{c.typ, 7, c.port, c.rychlost};
        EXPECT_EQ(erp.Predaj(s, M(c.amount), c.returned, "2024001"), sale::Outcome::Sold) << c.typ;
        EXPECT_EQ(ecr.calls, c.expected) << c.typ;
        EXPECT_TRUE(erp.sERP.isEmpty());
    }
}

// The first failure stops the sale: nothing more goes to the register but the close that
// releases it, and every later step is named as not tried because of the failure (never with
// an error of its own, such as "not supported", which read as if the model could not sell).
TEST(ErpSale, AfterTheFirstFailureTheLaterStepsAreListedAsNotTried) {
    // The ending of a line for a step that was not reached; the step's name goes before it. Such a
    // line carries no error code, which tells it apart from the line of the step that failed.
    const QString no = ": neodoslané pre predchádzajúcu chybu\n";
    struct Case {
        const char* call;
        int code;
        QString list;
        sale::Outcome outcome;
    };
    // The call text must equal what the recorder writes, so the COM3 row also relies on the
    // default port being index 2. Compare code 10 across the rows: at Online the sale is Failed,
    // at Send #1 it is Unknown, because by then the receipt may have reached the register. A
    // failed LANGUAGE call has no step name, so its line begins with the colon.
    const Case cases[] = {
        {"ConfigSet LANGUAGE=1051", 11,
         ": 11: chyba 11\nTyp" + no + "Číslo" + no + "Port" + no + "Baud" + no + "Separator" + no + "Online" + no +
             "Send" + no + "End" + no,
         sale::Outcome::Failed},
        {"ConfigSet COM_Port=COM3", 106, "Port: 106: chyba 106\nBaud" + no + "Separator" + no + "Online" + no + "Send" + no + "End" + no,
         sale::Outcome::Failed},
        {"Action Online 2", 10, "Online: 10: chyba 10\nSend" + no + "End" + no, sale::Outcome::Failed},
        {"Send #1", 221, "Send: 221: chyba 221\nEnd" + no, sale::Outcome::Failed},
        {"Send #1", 10, "Send: 10: chyba 10\nEnd" + no, sale::Outcome::Unknown},
        {"Send #2", 205, "End: 205: chyba 205\n", sale::Outcome::Failed},
        {"Send #2", 203, "End: 203: chyba 203\n", sale::Outcome::Unknown},
        {"Close", 212, "Close: 212: chyba 212\n", sale::Outcome::Failed},
        {"Close", 210, "Close: 210: chyba 210\n", sale::Outcome::Unknown},
    };
    for (const Case& c : cases) {
        RecordingEcr ecr;
        // One failure per case. Calls not named in the map succeed, among them the Close that
        // follows the failure, except in the cases where Close itself is the failing call.
        ecr.failures = {{c.call, c.code}};
        sale::TErpSale erp(ecr, QLatin1Char(','));
        EXPECT_EQ(erp.Predaj(RegisterSettings{}, M("25.5"), false, "2024001"), c.outcome) << c.call << " " << c.code;
        EXPECT_EQ(erp.sERP.toStdString(), c.list.toStdString()) << c.call;
        // The releasing Close succeeds in most cases and sets the recorder's last error back to 0.
        // The sale must therefore keep the code of the failed step before it closes; reading
        // ErrorCode at the end would give 0 here.
        EXPECT_EQ(erp.failedCode(), c.code);
        // Nothing after the failed call but the close.
        const qsizetype failedAt = ecr.calls.indexOf(c.call);
        // A misspelt call text would never be found, so the failure would not have been injected.
        // Stopping here avoids mid(0) below, which would hand over the whole transcript and give a
        // misleading message.
        ASSERT_GE(failedAt, 0) << c.call;
        // The filter leaves out ErrorText, which may be asked for after a failure because it only
        // looks up a text. What remains are the calls that configure, fill, send or close.
        const QStringList after = ecr.calls.mid(failedAt + 1).filter(QRegularExpression("^(ConfigSet|Action|Send|Close|Data|Head)"));
        // When Close is the call that failed, nothing may follow it: the close is not tried a
        // second time.
        EXPECT_EQ(after, QString(c.call) == "Close" ? QStringList{} : QStringList{"Close"}) << c.call << ": " << after.join('|').toStdString();
    }

    // The next sale starts afresh.
    RecordingEcr ecr;
    // The same TErpSale object is used twice, so the step list and the failure of the first run
    // must be cleared when the second one begins. Without that the second sale would still report
    // failed() or carry old lines in sERP.
    ecr.failures = {{"Action Online 2", 10}};
    sale::TErpSale erp(ecr, QLatin1Char(','));
    EXPECT_EQ(erp.Predaj(RegisterSettings{}, M("25.5"), false, "2024001"), sale::Outcome::Failed);
    ecr.failures.clear();
    EXPECT_EQ(erp.Predaj(RegisterSettings{}, M("25.5"), false, "2024001"), sale::Outcome::Sold);
    EXPECT_TRUE(erp.sERP.isEmpty());
    EXPECT_FALSE(erp.failed());
}

// Which library errors leave a sale's outcome open: an answer that never came (or came only
// damaged) to a step that hands the sale to the register.
TEST(ErpSale, OnlyALostAnswerToAStepThatCarriesTheSaleLeavesItsOutcomeOpen) {
    using sale::Outcome;
    using sale::SaleStep;
    // The codes do not form a range: 203 and 204 count as lost, 205 and 209 as answered, and 210
    // as lost again. A new code has to be placed on its own merits, not by its neighbours.
    const int lost[] = {10, 16, 203, 204, 210};
    // Zero is included, so a step that stopped without an error code counts as Failed and not as
    // Unknown.
    const int answered[] = {0, 4, 7, 106, 107, 205, 209, 221, 307, 999, 33998};
    for (int code : lost) {
        EXPECT_TRUE(sale::AnswerLost(code)) << code;
        // For a lost answer the step decides. From Send onwards the outcome is open, while Config
        // and Online come before the receipt data and stay Failed with the very same code.
        for (SaleStep step : {SaleStep::Send, SaleStep::End, SaleStep::Close})
            EXPECT_EQ(sale::OutcomeOf(step, code), Outcome::Unknown) << code;
        // Before the sale reaches the register nothing can have been printed.
        for (SaleStep step : {SaleStep::Config, SaleStep::Online})
            EXPECT_EQ(sale::OutcomeOf(step, code), Outcome::Failed) << code;
    }
    for (int code : answered) {
        EXPECT_FALSE(sale::AnswerLost(code)) << code;
        EXPECT_EQ(sale::OutcomeOf(SaleStep::End, code), Outcome::Failed) << code;
    }
}

// Checks the matching rule on journal lines alone, with no register involved. The last receipt
// counts as the sale when one of its lines holds both the document number and the amount, and when
// the receipt was neither voided nor a training one.
TEST(ErpSale, LastReceiptOfTheJournalIsTheSaleWhenItNamesTheDocumentAndTheAmount) {
    // On this layout the number and the amount share a line without a word before them; on the
    // next one the word INVOICE precedes the number. Both must be recognised.
    const QStringList serial = {"RECEIPT 1", "17.12.2026 20:49", "TO PAY", "2024001     25.50", "TOTAL       25.50"};
    const QStringList component = {"RECEIPT 7", "INVOICE 2024001                    25.50", "TOTAL                              25.50",
                                   "CASH                               25.50", "17.12.2026 20:50  REGISTER 5", "=== END"};
    // The printed number is cut to the eleven characters FA-2026/000, a beginning of
    // FA-2026/000123. A cut number is accepted as a match, but the two characters of FA in a later
    // case are too few.
    const QStringList cut = {"RECEIPT 2", "TO PAY", "FA-2026/000 25.50", "TOTAL       25.50"};
    // The register prints a returned amount with a minus, while the sale passes it as a positive
    // 20, so the comparison has to disregard the sign.
    const QStringList refund = {"RECEIPT 3", "INVOICE REFUND 2024001             -20.00", "=== END"};
    // Our receipt 7 is followed by receipt 8 for document 2024002. The match in the earlier
    // receipt must not count, because the question is about the last one.
    const QStringList otherAfter = component + QStringList{"RECEIPT 8", "INVOICE 2024002    25.50", "=== END"};
    struct Case {
        const char* what;
        QStringList journal;
        const char* cislo;
        const char* amount;
        bool sale;
    };
    // Amounts are compared as printed, to two places: 25.4961 rounds to 25.50 and matches, 25.49
    // does not. A cut number may be shorter than ours but not longer, so 20240012 is another
    // document than 2024001. Runs of blanks count as one, so FA  12 matches FA 12. An amount on a
    // TOTAL line without the number proves nothing.
    const Case cases[] = {
        {"serial lines", serial, "2024001", "25.5", true},
        {"component lines", component, "2024001", "25.50", true},
        {"number cut by the register's line", cut, "FA-2026/000123", "25.5", true},
        {"amount given back", refund, "2024001", "20", true},
        {"amount to more places than printed", serial, "2024001", "25.4961", true},
        {"another amount", serial, "2024001", "25.49", false},
        {"another document", serial, "2024002", "25.5", false},
        {"a longer number that begins like it", QStringList{"RECEIPT 1", "20240012 25.50"}, "2024001", "25.5", false},
        {"a number with a blank", QStringList{"RECEIPT 1", "INVOICE FA  12   25.50"}, "FA 12", "25.5", true},
        {"too short a beginning", QStringList{"RECEIPT 1", "FA 25.50"}, "FA-2026/000123", "25.5", false},
        {"ours is not the last receipt", otherAfter, "2024001", "25.5", false},
        // The register voided the receipt holding the sale line (the sale never got paid): it
        // is a receipt of its own, after the earlier one, and it sold nothing.
        {"voided after another receipt", otherAfter + QStringList{"VOIDED RECEIPT 9", "INVOICE 2024001    25.50", "TOTAL    25.50", "=== END"},
         "2024001", "25.5", false},
        {"voided alone", QStringList{"VOIDED RECEIPT 1", "INVOICE 2024001    25.50"}, "2024001", "25.5", false},
        {"training receipt", QStringList{"TRAINING RECEIPT 2", "INVOICE 2024001    25.50"}, "2024001", "25.5", false},
        {"sold after a voided one", QStringList{"VOIDED RECEIPT 1", "INVOICE 2024001    25.50"} + component, "2024001", "25.5", true},
        {"total line alone", QStringList{"RECEIPT 1", "TOTAL 25.50"}, "2024001", "25.5", false},
        {"no receipt at all", QStringList{"2024001 25.50"}, "2024001", "25.5", false},
        {"empty journal", QStringList{}, "2024001", "25.5", false},
        {"empty number", serial, "", "25.5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sale::LastReceiptIsSale(c.journal, c.cislo, M(c.amount)), c.sale) << c.what;
}

// Follows SettleUnknownOutcome from the journal's opening to its close. A sale becomes Sold just
// when the journal was read to its end, closed without an error and its last receipt is ours; the
// other cases stay Unknown, with the reason in says.
TEST(ErpSale, AfterALostAnswerTheRegistersJournalSettlesTheOutcomeWhereItCan) {
    using sale::Outcome;
    using sale::RegisterSays;
    const QStringList ours = {"RECEIPT 4", "TO PAY", "2024001     25.50", "TOTAL       25.50"};
    const QStringList older = {"RECEIPT 3", "TO PAY", "2024000     10.00", "TOTAL       10.00"};
    struct Case {
        const char* what;
        int code;
        QStringList journal;
        QMap<QString, int> failures;
        Outcome outcome;
        RegisterSays says;
    };
    // The first and third rows hold the same two receipts in opposite order, and just the order
    // changes the answer. In the last four rows the journal does contain our receipt, yet a
    // failure while opening, storing, reading or closing makes it CannotTell: a partly read
    // journal may lack a later receipt.
    const Case cases[] = {
        {"printed", 10, older + ours, {}, Outcome::Sold, RegisterSays::Printed},
        {"damaged answers, printed", 204, ours, {}, Outcome::Sold, RegisterSays::Printed},
        {"another receipt is the last", 203, ours + older, {}, Outcome::Unknown, RegisterSays::NotLast},
        {"journal cannot be opened", 10, ours, {{"Action JOURNAL 0", 10}}, Outcome::Unknown, RegisterSays::CannotTell},
        {"raw file refused", 10, ours, {{"ConfigSet STORE_RAW=/tmp/raw", 34003}}, Outcome::Unknown, RegisterSays::CannotTell},
        {"read breaks off", 10, ours, {{"Receive", 10}}, Outcome::Unknown, RegisterSays::CannotTell},
        {"close of the read fails", 10, ours, {{"Close", 10}}, Outcome::Unknown, RegisterSays::CannotTell},
    };
    for (const Case& c : cases) {
        RecordingEcr ecr;
        ecr.journal = c.journal;
        ecr.failures = c.failures;
        // The path has to be the one in the STORE_RAW case above, since the recorder matches
        // failures by the complete call text.
        const sale::UnknownSettled settled = sale::SettleUnknownOutcome(ecr, c.code, "2024001", M("25.5"), "/tmp/raw");
        EXPECT_EQ(settled.outcome, c.outcome) << c.what;
        EXPECT_EQ(settled.says, c.says) << c.what;
        // The journal is opened for reading, its raw file named after the action, and closed.
        EXPECT_EQ(ecr.calls.value(0), "Action JOURNAL 0") << c.what;
        // The register is released even when the journal could not be opened or the reading broke
        // off.
        EXPECT_EQ(ecr.calls.last(), "Close") << c.what;
        // Asking about a sale must not itself send one, so neither receipt data nor a packet may
        // show up in the calls.
        EXPECT_FALSE(ecr.calls.filter(QRegularExpression("^(Send|DataAdd)")).size()) << c.what;
    }
    // A wait the user aborted is not followed by another exchange.
    RecordingEcr ecr;
    // The journal does hold our receipt, so a lookup would have answered Printed. NotAsked
    // together with an empty call list shows that the register was left alone.
    ecr.journal = ours;
    const sale::UnknownSettled settled = sale::SettleUnknownOutcome(ecr, sale::kErrUserAbort, "2024001", M("25.5"), "/tmp/raw");
    EXPECT_EQ(settled.outcome, Outcome::Unknown);
    EXPECT_EQ(settled.says, RegisterSays::NotAsked);
    EXPECT_TRUE(ecr.calls.isEmpty());
}

// Checks how the signed amount due is split into a non-negative amount and a flag for money given
// back.
TEST(ErpSale, OpeningAmountAndSideFollowTheDocumentType) {
    struct Case {
        int typ;
        const char* xU;
        const char* amount;
        bool returned;
    };
    // The flag is set when the amount is below zero after the document type has been applied. For
    // type 3 the sign is turned first: 5.00 becomes -5.00 and opens as 5 given back, while -12.30
    // becomes 12.30 and opens as an ordinary sale. Zero is not a return.
    const Case cases[] = {
        {0, "25.50", "25.5", false}, {0, "-3.00", "3", true},   // invoice
        {1, "7.10", "7.1", false},   {2, "0", "0", false},      // other types are not negated
        {3, "5.00", "5", true},      {3, "-12.30", "12.3", false},   // credit note: negated first
    };
    for (const Case& c : cases) {
        const auto o = sale::AmountOnOpening(c.typ, M(c.xU));
        EXPECT_EQ(o.amount, M(c.amount)) << c.typ << " " << c.xU;
        EXPECT_EQ(o.returned, c.returned) << c.typ << " " << c.xU;
    }
}

// This is the form in which the amount goes to the register as Price and into the log note, so a
// change here shows in both.
TEST(ErpSale, AmountIsSentAsAGeneralNumberWithTheSystemsMark) {
    struct Case {
        const char* amount;
        char decimal;
        const char* text;
    };
    // Trailing zeros are dropped, and the mark with them when no decimals remain: 25.50 becomes
    // 25,5 and 3 stays 3. Four places are kept in full, large amounts get no exponent or grouping,
    // and a minus is preserved.
    const Case cases[] = {{"25.50", ',', "25,5"}, {"3", '.', "3"},           {"12.3456", '.', "12.3456"},
                          {"0.0100", ',', "0,01"}, {"0", ',', "0"},           {"999999999", '.', "999999999"},
                          {"-1.5", '.', "-1.5"},   {"100.0001", ',', "100,0001"}};
    for (const Case& c : cases) EXPECT_EQ(sale::AmountText(M(c.amount), QChar(c.decimal)), c.text) << c.amount;
}

// Names and type codes are looked up by the same row, so the two have to stay in step when a model
// is added. The default row must give both Component 330 and 32.
TEST(ErpSale, ModelListHasTheLibrarysNamesForTheFourteenRows) {
    const QStringList names = sale::RegisterModelNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names[0], "Serial 75");
    EXPECT_EQ(names[sale::kDefaultRegisterRow], "Component 330");
    EXPECT_EQ(names[13], "Component 332");
    EXPECT_EQ(sale::RegisterTypeCode(sale::kDefaultRegisterRow), 32);
    // A row outside the list gives -1 instead of the code of some neighbouring model.
    EXPECT_EQ(sale::RegisterTypeCode(-1), -1);
}

// ----- the sale of a held document, on a company folder -----

// A running program on a new company with one invoice of 25.50 due, current in the list.
struct Invoice : editingtest::Company {
    // Leaves the table in the state a user would sell from: the record is posted, the list reread
    // and the new invoice current, but not yet held. A test calls hold() before sell() unless it
    // wants the refusal.
    Invoice() {
        Table& dok = t("Dok");
        dok.insert();
        dok.setValue("Typ", 0);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", QDate(2025, 3, 1));
        dok.setValue("Cislo", "2024001");
        // The column takes Money's raw integer, not a decimal number, hence raw() and the cast.
        dok.setValue("S2", qint64(M("21.25").raw()));   // 21.25 + 20 % = 25.50
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 4);   // VAT to the cent, no rounding of the total
        dok.setValue("Uhr", false);
        dok.post();
        // The list is reread after the post, and last() then makes the new invoice the current
        // row, which is the one hold() and sell() work on.
        dok.refresh();
        dok.last();
        EXPECT_EQ(dok.asString("Cislo"), "2024001") << "the list has shown it";
    }
    Table& dok() { return t("Dok"); }
    QString folder() const { return tab->PthData; }
    // Puts the current row into edit, which keeps others out of it until it is saved or released.
    // Messages go to the scripted dialogs, where a test can read them.
    bool hold() { return sale::HoldDocument(dok(), dialogs); }
    // The default amount equals the invoice's amount due, which is the condition for the question
    // about marking it paid. The comma passed here also decides how the amount is written in the
    // log notes.
    sale::Tlac sell(RecordingEcr& ecr, const char* amount = "25.5", bool returned = false) {
        return sale::TlacPredaj(ecr, *tab, M(amount), returned, QLatin1Char(','));
    }
    // Opens the folder a second time, so the answer comes from what was written and not from the
    // edit buffer of the instance under test. It has its own dialogs, so that nothing shown while
    // opening mixes with the texts a test checks. The first row is the invoice, as the company
    // holds no other.
    bool paidOnDisk() {
        utils::ScriptedDialogs quiet;
        database::CompanyDb fresh(folder(), 1051, quiet);
        EXPECT_TRUE(fresh.openAll());
        fresh.table("Dok").first();
        return fresh.table("Dok").asBool("Uhr");
    }
    // The notes of the document's edit-log rows, oldest first.
    QStringList logNotes() {
        // Reads through a fresh instance for the same reason as paidOnDisk. Rows of the log with
        // another DB value belong to something else and are passed over, so a test sees the notes
        // of the Dok table alone.
        utils::ScriptedDialogs quiet;
        database::CompanyDb fresh(folder(), 1051, quiet);
        EXPECT_TRUE(fresh.openAll());
        Table& lgn = fresh.table("Lgn");
        QStringList notes;
        for (lgn.first(); !lgn.eof(); lgn.next())
            if (lgn.asInt("DB") == 30) notes << lgn.asString("Pozn");
        return notes;
    }
    // Runs SQL on the Dok file the way a program that knows nothing of the row locks would.
    void behindTheLock(const char* statement) {
        // Goes straight to SQLite, past the table class and its row locks. The file name is
        // appended without a separator, so folder() has to end with one. A failed ASSERT leaves
        // this helper but not the calling test, which then runs on with the row unchanged.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder() + "Dok.dat").toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
};

// The expected notes for a sale of the default 25.5. A case with another amount has to spell out
// its own note.
const QString kSold = "Pokladnica: suma k úhrade 25,5 - doklad vytlačený";
const QString kUnknown = "Pokladnica: suma k úhrade 25,5 - výsledok neznámy, pokladnica neodpovedala";
const QString kFailed = "Pokladnica: suma k úhrade 25,5 - neúspešný predaj";

// The plain road through a sale: hold, sell, answer Ano, and then look at the register calls, the
// saved invoice and the log.
TEST(HeldSale, TheHeldInvoiceIsSoldMarkedPaidAfterYesAndTheAttemptIsLogged) {
    Invoice inv;
    ASSERT_TRUE(inv.hold());
    EXPECT_EQ(inv.dok().state(), dataset::DataState::Edit);
    // The amount due is computed from the base and the rate: 21.25 plus 20 percent, that is 4.25,
    // makes 25.50.
    EXPECT_EQ(sale::DokAmountDue(inv.dok()), M("25.50"));
    RecordingEcr ecr;
    // Answers are queued before the sale, because the dialogs are shown and answered inside
    // TlacPredaj.
    inv.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(inv.sell(ecr), sale::Tlac::Sold);
    EXPECT_EQ(inv.dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    EXPECT_TRUE(ecr.calls.contains("DataAdd 2024001"));
    EXPECT_TRUE(inv.paidOnDisk());
    EXPECT_EQ(inv.dok().state(), dataset::DataState::Browse) << "the save lets the row go";
    EXPECT_EQ(inv.logNotes(), QStringList{kSold});
}

// Covers the ways an attempt can end without marking the invoice paid. In each of them the attempt
// still leaves exactly one note in the log.
TEST(HeldSale, NoAnotherAmountOrAFailedStepLeaveTheInvoiceUnpaid) {
    struct Case {
        const char* what;
        const char* amount;
        QMap<QString, int> failures;
        QList<DialogButton> answers;
        sale::Tlac result;
        QStringList texts;
        QString note;
    };
    // In the last row an Ano is queued although no paid question is expected; if a failed sale did
    // ask it, the invoice would be marked paid and the check below would catch it. The dialog
    // shows the step list without its final line break.
    const Case cases[] = {
        {"No to the paid question", "25.5", {}, {DialogButton::Nie}, sale::Tlac::Sold, {"Označiť doklad ako uhradený ?"}, kSold},
        // Another amount is sold as typed but not offered as the document's payment.
        {"another amount", "20", {}, {}, sale::Tlac::Sold, {}, "Pokladnica: suma k úhrade 20 - doklad vytlačený"},
        {"register away", "25.5", {{"Action Online 2", 106}}, {DialogButton::Ano}, sale::Tlac::Failed,
         {"Online: 106: chyba 106\nSend: neodoslané pre predchádzajúcu chybu\nEnd: neodoslané pre predchádzajúcu chybu"},
         kFailed},
    };
    for (const Case& c : cases) {
        Invoice inv;
        ASSERT_TRUE(inv.hold());
        RecordingEcr ecr;
        ecr.failures = c.failures;
        for (DialogButton b : c.answers) inv.dialogs.answer(b);
        EXPECT_EQ(inv.sell(ecr, c.amount), c.result) << c.what;
        EXPECT_EQ(inv.dialogs.texts(), c.texts) << c.what;
        EXPECT_FALSE(inv.paidOnDisk()) << c.what;
        EXPECT_EQ(inv.logNotes(), QStringList{c.note}) << c.what;
        // After a failure the form stays open, so that the user can try again; after a sale it is
        // finished.
        EXPECT_EQ(sale::FormDone(c.result), c.result == sale::Tlac::Sold) << c.what;
    }
}

// A fiscal receipt cannot be taken back: a document already printed, or perhaps printed, is
// sold again only when the user says so; "Nie" is the default and sends nothing.
TEST(HeldSale, ASecondSaleOfTheSameInvoiceAsksFirstAndNoSendsNothing) {
    Invoice inv;
    // A fixed clock, set before the first sale, because the question shown later quotes the time
    // of the earlier sale as 2.3.2026 9:05.
    inv.tab->now = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 5)); };
    ASSERT_TRUE(inv.hold());
    {
        // The failed attempt is logged as well, yet the next sale goes through with just the paid
        // question. A logged attempt alone is therefore not enough to ask; its outcome counts.
        RecordingEcr failing;   // a sale that surely printed nothing is no reason to ask
        failing.failures = {{"Action Online 2", 106}};
        EXPECT_EQ(inv.sell(failing), sale::Tlac::Failed);
        RecordingEcr ecr;
        inv.dialogs.clear();
        // Declining to mark the invoice paid leaves the row held, which is why the sales below can
        // run without another hold().
        inv.dialogs.answer(DialogButton::Nie);
        EXPECT_EQ(inv.sell(ecr), sale::Tlac::Sold);
        EXPECT_EQ(inv.dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    }
    const QString question = "Doklad už bol odoslaný do registračnej pokladnice (2.3.2026 9:05, doklad vytlačený).\n"
                             "Ďalší predaj vytlačí ďalší pokladničný doklad, ktorý už nemožno vziať späť.\n"
                             "Skutočne chcete doklad odoslať do pokladnice znova ?";
    // None stands for no scripted answer at all. It must end as Declined just like an explicit
    // Nie, with the register untouched.
    for (DialogButton answer : {DialogButton::Nie, DialogButton::None}) {
        RecordingEcr ecr;
        inv.dialogs.clear();
        if (answer != DialogButton::None) inv.dialogs.answer(answer);
        EXPECT_EQ(inv.sell(ecr), sale::Tlac::Declined);
        ASSERT_EQ(inv.dialogs.shown().size(), 1);
        EXPECT_EQ(inv.dialogs.shown()[0].text.toStdString(), question.toStdString());
        EXPECT_EQ(utils::DefaultButton(inv.dialogs.shown()[0].buttons), DialogButton::Nie);
        EXPECT_TRUE(ecr.calls.isEmpty()) << ecr.calls.join('|').toStdString();
        EXPECT_FALSE(sale::FormDone(sale::Tlac::Declined));
    }
    RecordingEcr ecr;
    inv.dialogs.clear();
    // The answers are used in order: Ano agrees to the second receipt, Nie then declines to mark
    // the invoice paid.
    inv.dialogs.answer(DialogButton::Ano);
    inv.dialogs.answer(DialogButton::Nie);
    EXPECT_EQ(inv.sell(ecr), sale::Tlac::Sold);
    EXPECT_TRUE(ecr.calls.contains("DataAdd 2024001"));
    // Three notes for five attempts: the failed one and the two sales. The two declined attempts
    // sent nothing and left no note.
    EXPECT_EQ(inv.logNotes(), (QStringList{kFailed, kSold, kSold}));
}

// The register's answer to the end of the receipt never came: the register may have printed.
// The sale is not called failed: the register's journal is asked, and where it cannot tell,
// the user is told to look before selling again; either way the attempt is on record.
TEST(HeldSale, ALostAnswerIsReportedAsMayHavePrintedUnlessTheJournalShowsTheReceipt) {
    // The number and the amount stand on one line of the last receipt, so this journal proves the
    // sale whenever it is actually read.
    const QStringList ours = {"RECEIPT 9", "TO PAY", "2024001     25.50", "TOTAL       25.50"};
    struct Case {
        const char* what;
        QStringList journal;
        QMap<QString, int> failures;
        sale::Tlac result;
        QString note;
    };
    // The failure sits at Send #2, the end of the receipt, where code 10 leaves the outcome open.
    // The third row uses the same journal as the last one, but code 16 means the user broke off
    // the wait, so the journal is not asked and the sale stays Unknown.
    const Case cases[] = {
        {"journal not readable", ours, {{"Send #2", 10}, {"Action JOURNAL 0", 10}}, sale::Tlac::Unknown, kUnknown},
        {"receipt not the last", QStringList{"RECEIPT 8", "OTHER 3.00"}, {{"Send #2", 10}}, sale::Tlac::Unknown, kUnknown},
        {"user aborted the wait", ours, {{"Send #2", 16}}, sale::Tlac::Unknown, kUnknown},
        {"journal shows the receipt", ours, {{"Send #2", 10}}, sale::Tlac::Sold, kSold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Invoice inv;
        ASSERT_TRUE(inv.hold());
        RecordingEcr ecr;
        ecr.journal = c.journal;
        ecr.failures = c.failures;
        // Queued in all cases but needed in just one: when the journal proves the receipt, the
        // paid question follows. In the Unknown cases the answer must remain unused.
        inv.dialogs.answer(DialogButton::Nie);
        EXPECT_EQ(inv.sell(ecr), c.result);
        EXPECT_EQ(inv.logNotes(), QStringList{c.note});
        EXPECT_TRUE(sale::FormDone(c.result)) << "the sale is over: nothing to press again";
        if (c.result == sale::Tlac::Unknown) {
            ASSERT_EQ(inv.dialogs.shown().size(), 1);
            EXPECT_EQ(inv.dialogs.shown()[0].kind, utils::DialogKind::Warning);
            // The warning ends with the step list, so the expected text is built from the code
            // injected at Send #2. The step is called End there: code 10 gives End: 10: chyba 10.
            const QString code = QString::number(c.failures.value("Send #2"));
            EXPECT_EQ(inv.dialogs.shown()[0].text, sale::UnknownOutcomeText() + "\n\nEnd: " + code + ": chyba " + code);
            EXPECT_TRUE(inv.dialogs.shown()[0].text.contains("mohol byť vytlačený"));
            EXPECT_EQ(inv.dialogs.pendingAnswers(), 1) << "no paid question";
        } else {
            // The notice that the receipt was printed after all comes first, and the paid question
            // follows as after an ordinary sale.
            EXPECT_EQ(inv.dialogs.texts(), (QStringList{sale::PrintedAfterLostAnswerText(), "Označiť doklad ako uhradený ?"}));
        }
        EXPECT_FALSE(inv.paidOnDisk());
    }
}

// Uses a second process with its own CompanyDb on the same folder, as another user would have.
// Single letters sent between the two fix the order of the steps.
TEST(HeldSale, HoldingRefusesAnInvoiceEditedElsewhereOrDeletedAndKeepsOthersOutOfIt) {
    {
        Invoice inv;
        const QString folder = inv.folder();
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            ScriptedDialogs quiet;
            database::CompanyDb mine(folder, 1051, quiet);
            if (!mine.openAll()) return 1;
            mine.table("Dok").first();
            mine.table("Dok").edit();
            c.send('e');
            // Waiting here keeps the child's database object alive with the row in edit while the
            // parent tries to hold it. Returning at once would destroy that object and could let
            // the row go too early.
            c.receive(60000);
            return 0;
        });
        // The parent goes on only after the child has reported its edit; otherwise hold() could
        // win the race and succeed.
        ASSERT_EQ(other.receive(), 'e');
        EXPECT_FALSE(inv.hold());
        EXPECT_EQ(inv.dialogs.texts(), QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
        EXPECT_EQ(inv.dok().state(), dataset::DataState::Browse);
    }
    {
        Invoice inv;
        const QString folder = inv.folder();
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            ScriptedDialogs agree;
            agree.answer(DialogButton::Ano);
            database::CompanyDb mine(folder, 1051, agree);
            if (!mine.openAll()) return 1;
            mine.table("Dok").last();
            // Anything but a completed deletion is reported as x, so the parent stops there and
            // does not test hold() against an invoice that still exists.
            c.send(documents::DeleteDocument(mine, agree) == documents::DeleteResult::Deleted ? 'd' : 'x');
            return 0;
        });
        ASSERT_EQ(other.receive(), 'd');
        // The parent's list was read before the deletion and still shows the invoice. Holding must
        // therefore look at the stored row, while the message takes the number from the row in the
        // list.
        EXPECT_FALSE(inv.hold());
        EXPECT_EQ(inv.dialogs.texts(), QStringList{"Doklad č. 2024001 medzitým vymazal iný užívateľ !"});
    }
    {
        // While held, another instance can neither change nor delete the invoice.
        Invoice inv;
        ASSERT_TRUE(inv.hold());
        const QString folder = inv.folder();
        testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
            ScriptedDialogs agree;
            agree.answer(DialogButton::Ano);
            database::CompanyDb mine(folder, 1051, agree);
            if (!mine.openAll()) return 1;
            mine.table("Dok").last();
            // Starts as x, so an edit that succeeds or fails for some other reason than the lock
            // is reported as wrong; l is sent for RowLocked alone.
            char edit = 'x';
            try {
                mine.table("Dok").edit();
            } catch (const dataset::DbError& e) {
                if (e.kind() == dataset::DbError::Kind::RowLocked) edit = 'l';
            }
            c.send(edit);
            c.send(documents::DeleteDocument(mine, agree) == documents::DeleteResult::Locked ? 'l' : 'x');
            return 0;
        });
        // The letters arrive in the order sent: first the result of the edit, then that of the
        // deletion.
        EXPECT_EQ(other.receive(), 'l');
        EXPECT_EQ(other.receive(), 'l');
        RecordingEcr ecr;
        inv.dialogs.answer(DialogButton::Nie);
        EXPECT_EQ(inv.sell(ecr), sale::Tlac::Sold);
        // With Nie the invoice was not saved, so the row is still held after the sale and has to
        // be released explicitly.
        sale::ReleaseDocument(inv.dok());
        EXPECT_EQ(inv.dok().state(), dataset::DataState::Browse);
    }
}

// Whatever got past the row lock (a program that knows nothing of it), a document that is gone
// or no longer as it was read is never sent to the register.
TEST(HeldSale, AnInvoiceGoneOrChangedBehindTheLockIsNotSent) {
    struct Case {
        const char* what;
        const char* statement;   // nullptr: the row is not held at all
        QString text;
    };
    // The held copy is compared with the stored row before the first register call. The messages
    // name the number as it was when held: after the change to 2024009 the text still says
    // 2024001.
    const Case cases[] = {
        {"deleted", "DELETE FROM Dok", "Doklad č. 2024001 medzitým vymazal iný užívateľ !"},
        {"amount changed", "UPDATE Dok SET S2 = 300000",
         "Doklad č. 2024001 medzitým zmenil iný užívateľ !\nOtvorte pokladničný doklad znova."},
        {"number changed", "UPDATE Dok SET Cislo = '2024009'",
         "Doklad č. 2024001 medzitým zmenil iný užívateľ !\nOtvorte pokladničný doklad znova."},
        {"not held", nullptr, "Tabuľka Dok nie je pripravená na túto operáciu !"},
    };
    for (const Case& c : cases) {
        Invoice inv;
        if (c.statement) {
            ASSERT_TRUE(inv.hold());
            // The statement runs after hold(), so the copy in memory is older than the file, which
            // is the situation under test.
            inv.behindTheLock(c.statement);
        }
        RecordingEcr ecr;
        EXPECT_EQ(inv.sell(ecr), sale::Tlac::Refused) << c.what;
        EXPECT_TRUE(ecr.calls.isEmpty()) << c.what << ": " << ecr.calls.join('|').toStdString();
        EXPECT_EQ(inv.dialogs.texts(), QStringList{c.text}) << c.what;
        // A refusal finishes the form, since the same held copy would be refused again; the
        // document has to be opened anew.
        EXPECT_TRUE(sale::FormDone(sale::Tlac::Refused));
        // No attempt reached the register, so the log gets no note.
        EXPECT_TRUE(inv.logNotes().isEmpty()) << c.what;
    }
}

// The counterpart to the refusals above: the comparison must not report a change when there was
// none, or no invoice could be sold.
TEST(HeldSale, AnUnchangedHeldInvoiceReadsAsHeld) {
    Invoice inv;
    EXPECT_EQ(sale::CheckHeldDocument(inv.dok()), sale::HeldState::NotHeld);
    ASSERT_TRUE(inv.hold());
    EXPECT_EQ(sale::CheckHeldDocument(inv.dok()), sale::HeldState::Held);
}

// Writes a note and reads its outcome back for sales and returns alike. SaleLogNote and
// OutcomeOfNote depend on the same wording, so a text changed in one has to be changed in the
// other.
TEST(HeldSale, LogNotesNameTheirOutcome) {
    using sale::Outcome;
    for (Outcome o : {Outcome::Sold, Outcome::Failed, Outcome::Unknown})
        for (bool returned : {false, true})
            EXPECT_EQ(sale::OutcomeOfNote(sale::SaleLogNote(M("3.5"), returned, o, ',')), o);
    EXPECT_EQ(sale::SaleLogNote(M("3.5"), true, Outcome::Sold, ','), "Pokladnica: vrátená suma 3,5 - doklad vytlačený");
    // Neither half of a note is enough: the beginning without a known outcome and the outcome
    // without the beginning both give no result, as do empty and unrelated notes.
    for (const char* other : {"", "Oprava adresy", "Pokladnica: poznámka", "doklad vytlačený"})
        EXPECT_FALSE(sale::OutcomeOfNote(other).has_value()) << other;
}

}  // namespace
