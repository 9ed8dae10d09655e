// The program's sale on a register that takes its time or whose answers get lost, through the
// form, libecr and the family's link to the register emulator as a process of its own. Whatever
// the register's pace, what the program reports must match what the register printed: a
// printed receipt is never called failed, the paid mark is offered only for a receipt the
// register confirmed (by its answer or by its journal), and the same invoice is never printed
// twice without the user's yes. Each case runs in a process of its own, so the slow ones run
// side by side.
#include <gtest/gtest.h>

#include "cash_register_fixture.h"

using namespace saletest;

namespace {

enum class Family { Serial, Component };

struct SlowCase {
    const char* name;
    Family family;
    QStringList faults;          // the emulator's options
    sale::Outcome outcome;       // what the program reports
    int receipts;                // receipts the register printed for the invoice
    bool fromJournal = false;    // the receipt was confirmed by the register's journal
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

using sale::Outcome;

// The first family's link waits 2.5 s for an answer and resends three times; the component's
// link waits until 1.5 s pass without a byte and resends twice; both wait at most 30 s for a
// register that says it works. Type 17 is the first family's write chunk, the request that
// carries the receipt's lines and its end; the component register prints a paid receipt when
// its document is closed.
const SlowCase kCases[] = {
    {"SerialAtOnce", Family::Serial, {}, Outcome::Sold, 1},
    {"SerialJustUnderTheAnswerTimeout", Family::Serial, {"--delay", "2400"}, Outcome::Sold, 1},
    {"SerialJustOverTheAnswerTimeout", Family::Serial, {"--delay", "2600"}, Outcome::Sold, 1},
    {"SerialFiveSeconds", Family::Serial, {"--delay", "5000", "--only", "17"}, Outcome::Sold, 1},
    {"SerialLongerThanTheLinkWaits", Family::Serial, {"--delay", "31000", "--only", "17"}, Outcome::Sold, 1, true},
    {"SerialAnswerLostOnce", Family::Serial, {"--lose", "1", "--only", "17"}, Outcome::Sold, 1},
    {"SerialAnswerNeverCame", Family::Serial, {"--lose", "4", "--only", "17"}, Outcome::Sold, 1, true},
    {"ComponentAtOnce", Family::Component, {}, Outcome::Sold, 1},
    {"ComponentJustUnderTheByteTimeout", Family::Component, {"--delay", "1400"}, Outcome::Sold, 1},
    {"ComponentJustOverTheByteTimeout", Family::Component, {"--delay", "1600"}, Outcome::Sold, 1},
    {"ComponentFiveSeconds", Family::Component, {"--delay", "5000", "--only", "CloseDocument"}, Outcome::Sold, 1},
    {"ComponentLongerThanTheLinkWaits", Family::Component, {"--delay", "31000", "--only", "CloseDocument"},
     Outcome::Sold, 1, true},
    {"ComponentAnswerLostOnce", Family::Component, {"--lose", "1", "--only", "CloseDocument"}, Outcome::Sold, 1},
    {"ComponentAnswerNeverCame", Family::Component, {"--lose", "3", "--only", "CloseDocument"}, Outcome::Sold, 1, true},
    // The sale line's answer never comes: the close that follows makes the register void the
    // unpaid receipt, which names the invoice all the same.
    {"ComponentSaleLineAnswerNeverCame", Family::Component, {"--lose", "3", "--only", "SendCommand"},
     Outcome::Unknown, 0},
};

class SlowRegisterSale : public CashRegisterSale, public ::testing::WithParamInterface<SlowCase> {
protected:
    void Start(const QStringList& faults) {
        if (GetParam().family == Family::Serial) StartRegister(faults);
        else StartComponentRegister(faults);
    }
};

TEST_P(SlowRegisterSale, WhatTheProgramReportsIsWhatTheRegisterPrinted) {
    const SlowCase& c = GetParam();
    ChooseRegister(c.family == Family::Serial ? 0 : 11);
    // An earlier receipt of another invoice in the register's journal, as a register in use has.
    AddDocument(0, false, "2024000");
    Start({});
    dialogs.answer(DialogButton::Nie);   // not marked paid
    ASSERT_TRUE(SellThroughTheForm());
    ASSERT_EQ(PaidReceiptsNaming(Journal(), "2024000"), 1) << Journal().toStdString();
    StopRegister();

    AddDocument(0);
    Start(c.faults);
    dialogs.clear();
    dialogs.answer(DialogButton::Ano);   // mark paid, when asked
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(SellThroughTheForm()) << "the sale is over either way";
    const qint64 ms = took.elapsed();

    const QString journal = Journal();
    const int printed = PaidReceiptsNaming(journal, "2024001");
    EXPECT_EQ(printed, c.receipts) << journal.toStdString();
    const QStringList notes = LogNotes();
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last(), Note(c.outcome));
    // Never a printed receipt reported as failed; sold only when printed.
    if (printed > 0) {
        EXPECT_NE(c.outcome, Outcome::Failed);
    }
    const QStringList texts = dialogs.texts();
    const bool paidOffered = texts.contains("Označiť doklad ako uhradený ?");
    EXPECT_EQ(paidOffered, c.outcome == Outcome::Sold) << texts.join('|').toStdString();
    EXPECT_EQ(PaidOnDisk(), c.outcome == Outcome::Sold);
    EXPECT_EQ(texts.contains(sale::PrintedAfterLostAnswerText()), c.fromJournal) << texts.join('|').toStdString();
    if (c.outcome == Outcome::Unknown) {
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(sale::UnknownOutcomeText())) << texts[0].toStdString();
    }
    for (const QString& text : texts) EXPECT_FALSE(text.contains("Nepodporované")) << text.toStdString();
    // A register that answers within the link's limit is waited for, not resent into or given
    // up on: the sale takes about as long as the register works, no more.
    if (!c.fromJournal) {
        EXPECT_LT(ms, 40000);
    }

    // Sold or maybe sold: the same invoice goes out again only after a yes.
    if (c.outcome != Outcome::Failed) {
        StopRegister();
        Start({});
        dialogs.clear();
        dialogs.answer(DialogButton::Nie);
        EXPECT_FALSE(SellThroughTheForm()) << "the form stays open after No";
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].startsWith("Doklad už bol odoslaný do registračnej pokladnice"));
        EXPECT_EQ(Journal(), journal) << "nothing more was printed";
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, SlowRegisterSale, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
