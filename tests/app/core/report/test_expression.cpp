#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include "app/core/report/expression.h"

using namespace morvane::report;

namespace {

// Datasets of one row each, enough to check what an expression reads.
struct FakeContext : EvalContext {
    Value field(const QString& ds, const QString& f) override {
        if (ds == "Dok" && f == "Cislo") return Value::Text("2012/05");
        if (ds == "Dok" && f == "xU") return Value::Number(amounts::Money::FromRaw(1234567));   // 123.4567
        if (ds == "Dok" && f == "DVyst") return Value::DateV(QDate(2012, 5, 4));
        if (ds == "Dok" && f == "Uhr") return Value::Bool(true);
        throw ExprError("Neznáme pole " + ds + "." + f);
    }
    bool variable(const QString& name, Value& out) override {
        if (name == "PolFlt") { out = Value::Text("Kladivo"); return true; }
        if (name == "Page") { out = Value::Integer(2); return true; }
        return false;
    }
    Value aggregate(bool count, const NodePtr& expr, const QString& ds) override {
        lastDataset = ds;
        int64_t total = 0;
        for (int i = 1; i <= 3; ++i) total += count ? 10000 : Expression::Eval(expr, *this).num.raw() * i;
        return Value::Number(amounts::Money::FromRaw(total));
    }
    QString lastDataset;
};

}  // namespace

TEST(Expression, EvaluatesTheLanguage) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"[Dok.\"Cislo\"]", "2012/05"},
        {"Faktúra č. [Dok.\"Cislo\"] / strana [Page]", "Faktúra č. 2012/05 / strana 2"},
        {"[1 + 2 * 3]", "7"},
        {"[(1 + 2) * 3]", "9"},
        {"[10 / 4]", "2,5"},
        {"[1 / 3]", "0,3333"},
        {"[-2.5 + 1]", "-1,5"},
        {"[0.1 + 0.2 = 0.3]", "Áno"},                       // exact decimals, no binary drift
        {"['a' + 'b' + 1]", "ab1"},
        {"[IIF(Dok.\"Uhr\", 'uhradená', 'neuhradená')]", "uhradená"},
        {"[IIF(PolFlt <> '', 'Položka: ' + PolFlt, '')]", "Položka: Kladivo"},
        {"[not (1 < 2) or 2 >= 2 and 'x' = 'x']", "Áno"},
        {"[FormatFloat('# ##0.00', Dok.\"xU\" * 10000)]", "1 234 567,00"},
        {"[FormatFloat('0.00', Dok.\"xU\")]", "123,46"},
        {"[FormatDateTime('d.m.yyyy', Dok.\"DVyst\")]", "4.5.2012"},
        {"[FormatDateTime('dd.mm.yy', Dok.\"DVyst\")]", "04.05.12"},
        {"[Copy('Faktúra', 2, 3)]", "akt"},
        {"[Copy('abc', 9, 3)]", ""},
        {"[UpperCase(Trim('  čo  '))]", "ČO"},
        {"[Length('žltý')]", "4"},
        {"[Round(2.345, 2)]", "2,35"},
        {"[Round(-2.5)]", "-3"},
        {"[SUM(2)]", "12"},
        {"[COUNT()]", "3"},
        {"[SumaSlovom('SK', 'EUR', true, 12.30)]", "Dvanásť EUR + 30/100"},
        {"Text 'v úvodzovkách' a [']'] zátvorka", "Text 'v úvodzovkách' a ] zátvorka"},
        {"[ 'it''s' ]", "it's"},
    };
    for (const auto& c : cases) {
        FakeContext ctx;
        QString out;
        try {
            out = TextTemplate::Parse(QString::fromUtf8(c.text)).evaluate(ctx);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.text;
    }
}

// Numbers of a template are the program's amounts: a product or quotient is exact until it is
// brought back to four places by the general rule (to nearest, ties to even), Round() and the
// number formats round half away from zero as every amount the program shows, and a result
// outside the range of an amount is a fault, never a wrapped number.
TEST(Expression, ArithmeticFollowsTheProgramsMoneyRules) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"[0.0001 / 2]", "0"},                       // a tie goes to the even neighbour
        {"[0.0003 / 2]", "0,0002"},
        {"[-0.0003 / 2]", "-0,0002"},
        {"[100.04 * 20 / 100]", "20,008"},
        {"[2 / 3 * 3]", "2,0001"},                   // each step is an amount of four places
        {"[Round(0.125, 2)]", "0,13"},
        {"[Round(-0.125, 2)]", "-0,13"},
        {"[Round(2.5)]", "3"},
        {"[FormatFloat('0.00', 0.125)]", "0,13"},
        {"[FormatFloat('0.00', -0.125)]", "-0,13"},
        {"[FormatFloat('#.00', 0.5)]", ",50"},
        {"[FormatFloat('000', 7)]", "007"},
        {"[90000000000000 * 10 - 90000000000000 * 10 + 0.0001]", "0,0001"},
    };
    for (const auto& c : cases) {
        FakeContext ctx;
        QString out;
        try {
            out = TextTemplate::Parse(QString::fromUtf8(c.text)).evaluate(ctx);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        EXPECT_EQ(out.toStdString(), c.expected) << c.text;
    }
    // The largest amount is 922 337 203 685 477.5807.
    for (const char* tooLarge : {"[90000000000000 * 10 + 90000000000000]", "[-90000000000000 * 10 - 90000000000000]",
                                 "[90000000000000 * 20]", "[90000000000000 / 0.05]",
                                 "[Round(90000000000000 * 10 + 22337203685477.5)]"}) {
        FakeContext ctx;
        EXPECT_THROW(TextTemplate::Parse(QString::fromUtf8(tooLarge)).evaluate(ctx), ExprError) << tooLarge;
    }
}

TEST(Expression, SumNamesItsDataset) {
    FakeContext ctx;
    TextTemplate::Parse("[SUM(Dok.\"xU\", 'DoP')]").evaluate(ctx);
    EXPECT_EQ(ctx.lastDataset, "DoP");
    TextTemplate::Parse("[SUM(1, Pol)]").evaluate(ctx);
    EXPECT_EQ(ctx.lastDataset, "Pol");
}

TEST(Expression, NamesEveryFieldItReads) {
    struct Case {
        const char* text;
        QStringList fields;   // "Dataset.Field", in the order the text names them
    };
    const Case cases[] = {
        {"Faktúra č. [Dok.\"Cislo\"] zo dňa [FormatDateTime('d.m.yyyy', Dok.DVyst)]", {"Dok.Cislo", "Dok.DVyst"}},
        // Branches never taken, aggregates' own expressions and operands at any depth.
        {"[IIF(false, Fir.\"Nazov1\", Adr.Mesto + ' ' + Adr.PSC)]", {"Fir.Nazov1", "Adr.Mesto", "Adr.PSC"}},
        {"[SUM(DoP.\"xCS\" * (1 - DoP.Zlava), 'DoP')] [COUNT('DoP')]", {"DoP.xCS", "DoP.Zlava"}},
        {"[not Dok.Uhr and -Dok.xU > 0]", {"Dok.Uhr", "Dok.xU"}},
        {"Strana [Page] z [TotalPages], [PolFlt] 'Dok.Cislo'", {}},
    };
    for (const Case& c : cases) {
        std::vector<FieldRef> refs;
        TextTemplate::Parse(QString::fromUtf8(c.text)).fieldsRead(refs);
        QStringList got;
        for (const FieldRef& r : refs) got << r.dataset + "." + r.field;
        EXPECT_EQ(got, c.fields) << c.text;
    }
    std::vector<FieldRef> refs;
    Expression().fieldsRead(refs);   // an empty expression names nothing
    Expression::Parse("Dok.Typ = 2").fieldsRead(refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].dataset, "Dok");
    EXPECT_EQ(refs[0].field, "Typ");
}

TEST(Expression, FaultsGiveClearErrorsNotCrashes) {
    const char* bad[] = {
        "[1 +]", "[IIF(1, 2)]", "[Nic.\"Pole\"]", "[Dok.\"Heslo\"]", "[Neznama]", "[Foo(1)]",
        "[1 / 0]", "['neukončený]", "[(1 + 2]", "bez konca [1 + 2", "[99999999999999999999]",
        "[999999999999999 * 999999999999999]", "[Dok.]",
    };
    for (const char* text : bad) {
        FakeContext ctx;
        EXPECT_THROW(TextTemplate::Parse(QString::fromUtf8(text)).evaluate(ctx), ExprError) << text;
    }
    // Deep nesting from a hostile template is refused, not a stack overflow.
    FakeContext ctx;
    EXPECT_THROW(Expression::Parse(QString(100000, '(') + "1" + QString(100000, ')')), ExprError);
    EXPECT_THROW(Expression::Parse(QString(100000, '-') + "1"), ExprError);
}

// A hostile template's expression is refused at once, whatever shape its size takes: a long
// chain of any operator (as tall a tree as a deep nesting), a huge expression, a huge pattern.
TEST(Expression, HostileSizesAreRefusedQuickly) {
    auto chain = [](const QString& term, const QString& op, int terms) {
        QStringList parts;
        for (int i = 0; i < terms; ++i) parts << term;
        return parts.join(op);
    };
    struct Case { QString text; const char* what; };
    const Case hostile[] = {
        {chain("1", "+", 50000), "sum of 50,000 terms"},
        {chain("1", "*", 1000), "product chain"},
        {chain("1", "-", 1000), "difference chain"},
        {chain("'a'", "+", 1000), "text join chain"},
        {chain("true", " and ", 1000), "and chain"},
        {chain("false", " or ", 1000), "or chain"},
        {chain("(1+1)", "+", 1000), "chain of groups"},
        {"Trim(" + chain("1", "+", 300) + ")", "chain inside a call"},
        {"1 + " + QString(20000, ' ') + "1", "expression too long"},
    };
    FakeContext ctx;
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : hostile) EXPECT_THROW(Expression::Parse(c.text).evaluate(ctx), ExprError) << c.what;
    for (const char* f : {"FormatDateTime('%1', Dok.DVyst)", "FormatFloat('%1', 1)"}) {
        const QString longPattern = QString::fromLatin1(f).arg(QString(800000, 'd'));
        EXPECT_THROW(TextTemplate::Parse("[" + longPattern + "]"), ExprError) << f;   // too long an expression
        const QString viaText = QString::fromLatin1(f).arg("d").replace("'d'", "Copy(Dok.Cislo, 1, 1) + '" + QString(100, 'd') + "'");
        EXPECT_THROW(Expression::Parse(viaText).evaluate(ctx), ExprError) << f;   // a long pattern made while printing
    }
    EXPECT_LT(clock.elapsed(), 2000);

    // Below the limits everything still works: a long but sane sum, a deep but sane nesting.
    EXPECT_EQ(Expression::Parse(chain("1", "+", 200)).evaluate(ctx).toText(), "200");
    EXPECT_EQ(Expression::Parse(QString(7, '(') + "2*3" + QString(7, ')')).evaluate(ctx).toText(), "6");
    EXPECT_EQ(TextTemplate::Parse("[FormatDateTime('dd.mm.yyyy', Dok.\"DVyst\")]").evaluate(ctx), "04.05.2012");
}

TEST(Expression, NumberPatterns) {
    struct Case { const char* pattern; int64_t value; const char* expected; };
    const Case cases[] = {
        {"# ##0.00", 12345678900, "1 234 567,89"},
        {"# ##0.00", -5000, "-0,50"},
        {"0.00", 5, "0,00"},          // 0.0005 is below half a cent
        {"0.00", 50, "0,01"},
        {"0", 25000, "3"},
        {"0.000", 123456, "12,346"},
        {"#,##0", 10000000000, "1 000 000"},
        {"0", -4000, "0"},            // rounds to zero: no minus sign
        {"# ##0.00", -12345600, "-1 234,56"},
        {"0 000", 70000, "0 007"},    // leading zeros are grouped too
        {"#.00", -5000, "-,50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.pattern, amounts::Money::FromRaw(c.value)), QString::fromUtf8(c.expected)) << c.pattern << " " << c.value;
}
