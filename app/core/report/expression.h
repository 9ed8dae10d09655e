#pragma once
// The expression language of report templates: side-effect free, so a template taken from the
// print folder can only read the report's datasets and variables, never write, run or open
// anything.
//
//   [Dok."Cislo"]                       field of a report dataset
//   PolFlt, Page, TotalPages, Date      variables
//   1 + 2 * 3, 'a' + 'b', -x            arithmetic on amounts (4 places), text joining
//   = <> < > <= >= and or not           comparisons and logic
//   IIF(c, a, b), FormatFloat('# ##0.00', x), FormatDateTime('d.m.yyyy', d), Copy(s, i, n),
//   Trim(s), UpperCase(s), LowerCase(s), Length(s), Str(x), Round(x, n),
//   SumaSlovom('SK', 'EUR', true, x), SUM(expr[, 'Dataset']), COUNT(['Dataset'])
//
// A text object holds literal text with expressions in square brackets:
//   "Faktúra č. [Dok."Cislo"] zo dňa [FormatDateTime('d.m.yyyy', Dok."DVyst")]"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/core/amounts/money.h"

namespace morvane::report {

// A value of the language. Numbers are the program's amounts (four decimals), and arithmetic on
// them follows the program's money rules: a product or quotient is exact until it is brought
// back to four decimals by the general rule, Round() is the named half-away-from-zero rounding.
struct Value {
    enum class Type { Null, Bool, Number, Text, Date, Bytes };
    Type type = Type::Null;
    bool b = false;
    amounts::Money num;
    QString text;
    QDate date;
    QByteArray bytes;

    static Value Bool(bool v) { Value r; r.type = Type::Bool; r.b = v; return r; }
    static Value Number(amounts::Money v) { Value r; r.type = Type::Number; r.num = v; return r; }
    static Value Integer(int64_t v) { return Number(amounts::Money::FromUnits(v)); }
    static Value Text(QString v) { Value r; r.type = Type::Text; r.text = std::move(v); return r; }
    static Value DateV(QDate v) { Value r; r.type = Type::Date; r.date = v; return r; }
    static Value BytesV(QByteArray v) { Value r; r.type = Type::Bytes; r.bytes = std::move(v); return r; }
    // From a dataset value: Currency fields come as ten-thousandths (`currency` true).
    static Value FromVariant(const QVariant& v, bool currency);

    bool truthy() const;
    QString toText() const;    // how a value prints by default
};

class ExprError : public std::runtime_error {
public:
    explicit ExprError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A field an expression reads: Dataset."Field".
struct FieldRef {
    QString dataset, field;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// What an expression can read. Aggregates run `expr` over the rows of a dataset.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value field(const QString& dataset, const QString& field) = 0;
    virtual bool variable(const QString& name, Value& out) = 0;
    // SUM (`count` false) or COUNT over `dataset` (empty: the band's own data).
    virtual Value aggregate(bool count, const NodePtr& expr, const QString& dataset) = 0;
};

// A parsed expression. Parse throws ExprError with the position of the fault.
class Expression {
public:
    Expression() = default;
    static Expression Parse(const QString& text);
    Value evaluate(EvalContext& ctx) const;
    bool isEmpty() const { return !root_; }
    static Value Eval(const NodePtr& node, EvalContext& ctx);
    // Appends every field the expression names, aggregates' included, whether or not an
    // evaluation reaches it.
    void fieldsRead(std::vector<FieldRef>& out) const;

private:
    NodePtr root_;
};

// A text with [expression] parts, parsed once.
class TextTemplate {
public:
    static TextTemplate Parse(const QString& text);
    // With `skipEmptyLines`, a line of the text whose expressions all come out empty (or blank)
    // is left out, its literal text with it ("IČO: [Fir.ICO]" without an IČO); a line without
    // expressions stays.
    QString evaluate(EvalContext& ctx, bool skipEmptyLines = false) const;
    // The single expression of a text that is nothing but "[expr]" (pictures), else empty.
    const Expression* soleExpression() const;
    void fieldsRead(std::vector<FieldRef>& out) const;   // of all its expressions

private:
    struct Part { QString literal; Expression expr; bool isExpr = false; };
    std::vector<Part> parts_;
};

// Number formatting with a pattern such as "# ##0.00" or "0.000": the count of 0 after the
// point gives the decimals (rounded half away from zero, as every amount is shown), a space or
// comma before it asks for groups of three. The decimal sign is a comma and groups are split
// by a space, as the documents are Slovak.
QString FormatNumber(const QString& pattern, amounts::Money value);

// The sum of two numbers of a report; an ExprError when it leaves the range of an amount.
amounts::Money AddNumbers(amounts::Money a, amounts::Money b);

}  // namespace morvane::report
