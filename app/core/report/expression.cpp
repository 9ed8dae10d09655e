/*
 * Parses the expressions of report templates into trees and evaluates them against an EvalContext,
 * which supplies fields, variables and aggregates. Parser builds the nodes and Expression::Eval
 * walks them, passing function calls to Call. TextTemplate cuts a text into literal and bracketed
 * parts and joins their results. Numbers are Money with four decimals, and arithmetic that leaves
 * its range ends in an ExprError. Length, nesting and tree height are limited during parsing,
 * which bounds the recursion of evaluation.
 */
#include "app/core/report/expression.h"

#include <QDateTime>
#include <algorithm>

#include "app/core/amounts/money.h"
#include "app/core/amounts/rounding.h"
#include "app/core/amounts/words.h"

namespace morvane::report {

using amounts::Exact;
using amounts::Money;

namespace {

constexpr int kMaxDepth = 64;          // nesting of a hostile template stays off the stack limit
// Evaluating a tree goes as deep as the tree is tall, and a chain of operators ("1+1+...+1")
// is as tall as it is long, however flat it looks: no tree may grow taller than this.
constexpr int kMaxTreeHeight = 256;
// The longest shipped expression has about a hundred characters.
constexpr int kMaxExpressionLength = 16 * 1024;
// A date or number pattern names a few fields; Qt's date formatting of a long one takes time
// quadratic in its length.
constexpr int kMaxPatternLength = 64;
// In characters, 1,048,576; it limits both a text joined with + and the output of a template.
constexpr int kMaxTextLength = 1 << 20;
// Round(x, places) takes at most four places, the precision of an amount.
constexpr int kMaxPlaces = 4;
// Reports are Slovak documents: decimal comma, groups split by a space.
const amounts::NumberFormat kReportFormat{QLatin1Char(','), QLatin1Char(' '), 2};

[[noreturn]] void TooLarge() { throw ExprError(QStringLiteral("Číslo je príliš veľké")); }

// Turns the empty result of a checked amount operation into an ExprError, so no caller goes on
// with a missing number.
Money Checked(std::optional<Money> v) {
    if (!v) TooLarge();
    return *v;
}

}  // namespace

// ----- values -----

Value Value::FromVariant(const QVariant& v, bool currency) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return Bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // With currency set, the integer already counts ten-thousandths: 12500 becomes 1.25. Without
    // it the same integer is the whole number 12500.
    case QMetaType::ULongLong: return currency ? Number(Money::FromRaw(v.toLongLong())) : Integer(v.toLongLong());
    case QMetaType::QDate: return DateV(v.toDate());
    // The time of day is dropped, so two moments of one day compare equal.
    case QMetaType::QDateTime: return DateV(v.toDateTime().date());
    case QMetaType::QByteArray: return BytesV(v.toByteArray());
    default: return Text(v.toString());
    }
}

// Decides conditions for IIF, not, and, or. A text counts by being non-empty, so '0' and 'Nie' are
// both true.
bool Value::truthy() const {
    switch (type) {
    case Type::Null: return false;
    case Type::Bool: return b;
    case Type::Number: return !num.isZero();
    case Type::Text: return !text.isEmpty();
    case Type::Date: return date.isValid();
    case Type::Bytes: return !bytes.isEmpty();
    }
    return false;
}

QString Value::toText() const {
    switch (type) {
    case Type::Null: return {};
    case Type::Bool: return b ? QStringLiteral("Áno") : QStringLiteral("Nie");
    case Type::Number: {
        // Shortest exact form: integers without decimals, others with the places they need.
        QString s = FormatNumber(QStringLiteral("0.0000"), num);
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        // The comma goes only after the zeros are gone: 1.5 runs "1,5000", "1,5"; 100 runs
        // "100,0000", "100,", "100". The four decimals put a comma in front of the zeros being
        // cut, which keeps the zeros of 100 itself.
        if (s.endsWith(QLatin1Char(','))) s.chop(1);
        return s;
    }
    case Type::Text: return text;
    case Type::Date: return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString();
    // Bytes have no text form and print as nothing.
    case Type::Bytes: return {};
    }
    return {};
}

// Reads three things from the pattern: zeros after the point give the decimals, zeros before it
// the least number of whole digits, and a space or comma before it turns on grouping. With "#
// ##0.00" the value 1234567.5 gives "1 234 567,50". The output uses the report's own marks,
// whatever marks the pattern has.
QString FormatNumber(const QString& pattern, Money value) {
    // The pattern is read in place and the result written once: an item list formats its
    // amounts on every row, and each piece taken out as a string of its own was an allocation.
    const QStringView p(pattern);
    const qsizetype point = p.indexOf(QLatin1Char('.'));
    int decimals = 0;
    // Counting stops at the first character that is not a zero, so "0.00##" means two decimals.
    if (point >= 0)
        for (qsizetype i = point + 1; i < p.size() && p[i] == QLatin1Char('0'); ++i) ++decimals;
    // An amount holds no more than four decimals.
    decimals = std::min(decimals, 4);
    const QStringView intPart = point >= 0 ? p.left(point) : p;
    const bool grouped = intPart.contains(QLatin1Char(' ')) || intPart.contains(QLatin1Char(','));
    const qsizetype minInt = intPart.count(QLatin1Char('0'));

    // The digits as the program shows every amount; the pattern only decides the leading zeros
    // and the groups.
    const QString digits = amounts::FormatMoney(value, decimals, kReportFormat, false);
    QStringView d(digits);
    // The sign is set aside so that padding and grouping count digits alone: -5 with "000" becomes
    // "-005".
    const bool negative = d.startsWith(QLatin1Char('-'));
    if (negative) d = d.mid(1);
    const qsizetype mark = d.indexOf(kReportFormat.decimal);
    QStringView whole = mark >= 0 ? d.left(mark) : d;
    const QStringView fraction = mark >= 0 ? d.mid(mark) : QStringView();
    // A pattern without a whole zero drops the lone 0 in front of decimals: 0.5 with "#.00" gives
    // ",50". With no decimals the 0 stays, otherwise nothing would be left to print.
    if (whole == QLatin1String("0") && minInt == 0 && decimals > 0) whole = QStringView();
    const qsizetype zeros = std::max<qsizetype>(0, minInt - whole.size());
    const qsizetype length = zeros + whole.size();   // of the whole part, leading zeros included
    QString out;
    out.reserve(1 + length + length / 3 + fraction.size());
    if (negative) out += QLatin1Char('-');
    // A group mark goes before every digit that has a multiple of three digits after it.
    for (qsizetype i = 0; i < length; ++i) {
        // The test i > 0 keeps a mark from leading the number: 123456 has six digits at i = 0,
        // itself a multiple of three.
        if (grouped && i > 0 && (length - i) % 3 == 0) out += kReportFormat.group;
        out += i < zeros ? QChar(QLatin1Char('0')) : whole[i - zeros];
    }
    out += fraction;
    return out;
}

// The addition behind the + operator; a sum out of range throws instead of wrapping.
Money AddNumbers(Money a, Money b) { return Checked(amounts::CheckedAdd(a, b)); }

// ----- syntax tree -----

struct Node {
    enum class Kind { Literal, Field, Ident, Unary, Binary, Call };
    Kind kind;
    Value literal;
    QString name, name2;            // field: dataset, field; ident/call: name; unary/binary: op
    // A unary node has one operand, a binary node two with the left one first, a call its
    // arguments in written order; the other kinds have none.
    std::vector<NodePtr> args;
    int height = 1;                 // of the tree below and including this node
};

namespace {

// Recursive descent with one method per level of binding, loosest first: or, and, not, comparison,
// + and -, * and /, unary minus, primary. Each method calls the next tighter one and leaves i_
// just after what it consumed. Errors leave through fail(), which throws, so a half-built tree is
// never returned.
class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    NodePtr parseAll() {
        NodePtr n = parseOr(0);
        skip();
        // A complete expression followed by anything else is refused, such as "1 2".
        if (i_ < s_.size()) fail(QStringLiteral("nečakaný znak"));
        return n;
    }

private:
    // The position is reported counting from one, and the quoted expression is cut to 200
    // characters.
    [[noreturn]] void fail(const QString& what) const {
        throw ExprError(QStringLiteral("Chyba výrazu na pozícii %1: %2 (%3)").arg(i_ + 1).arg(what, s_.left(200)));
    }
    void skip() { while (i_ < s_.size() && s_[i_].isSpace()) ++i_; }
    // Consumes tok if it comes next, in any letter case. Blanks before it are skipped even when
    // the answer is false, which does no harm because the next token may follow blanks as well.
    // "or" is not taken from the start of "order".
    bool eat(const QString& tok) {
        skip();
        if (s_.mid(i_, tok.size()).compare(tok, Qt::CaseInsensitive) != 0) return false;
        // Word operators must not be the start of a longer name.
        if (tok[0].isLetter() && i_ + tok.size() < s_.size() &&
            (s_[i_ + tok.size()].isLetterOrNumber() || s_[i_ + tok.size()] == QLatin1Char('_')))
            return false;
        i_ += tok.size();
        return true;
    }
    NodePtr make(Node::Kind k, QString name, std::vector<NodePtr> args) const {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->name = std::move(name);
        // Must run before args is moved into the node below. A chain leans to the left and gains
        // one level per operator, so "1+1+1" has height 3 and a plain sum may have at most 256
        // terms.
        for (const NodePtr& a : args) n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxTreeHeight) fail(QStringLiteral("príliš dlhý alebo vnorený výraz"));
        n->args = std::move(args);
        return n;
    }
    // Every grammar level adds one to the depth, so a pair of brackets costs eight: the primary
    // inside seven pairs is at 7 * 8 + 7 = 63 and passes, while an eighth pair fails at depth 66.
    void enter(int depth) const { if (depth > kMaxDepth) fail(QStringLiteral("príliš hlboké vnorenie")); }

    NodePtr parseOr(int d) {
        enter(d);
        NodePtr l = parseAnd(d + 1);
        while (eat(QStringLiteral("or"))) l = make(Node::Kind::Binary, QStringLiteral("or"), {l, parseAnd(d + 1)});
        return l;
    }
    NodePtr parseAnd(int d) {
        NodePtr l = parseNot(d + 1);
        while (eat(QStringLiteral("and"))) l = make(Node::Kind::Binary, QStringLiteral("and"), {l, parseNot(d + 1)});
        return l;
    }
    // Binds looser than a comparison: "not a = b" means not (a = b).
    NodePtr parseNot(int d) {
        enter(d);
        if (eat(QStringLiteral("not"))) return make(Node::Kind::Unary, QStringLiteral("not"), {parseNot(d + 1)});
        return parseCmp(d + 1);
    }
    NodePtr parseCmp(int d) {
        NodePtr l = parseAdd(d + 1);
        // Operators of two characters are tried first; otherwise "<=" would be taken as "<" and
        // the "=" left over would be an error. One comparison is accepted per level, so "a < b <
        // c" needs brackets.
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (eat(QString::fromLatin1(op))) return make(Node::Kind::Binary, QString::fromLatin1(op), {l, parseAdd(d + 1)});
        }
        return l;
    }
    // The loop groups from the left: "10-3-2" is (10-3)-2 = 5. Recursing on the right side instead
    // would give 9.
    NodePtr parseAdd(int d) {
        NodePtr l = parseMul(d + 1);
        for (;;) {
            if (eat(QStringLiteral("+"))) l = make(Node::Kind::Binary, QStringLiteral("+"), {l, parseMul(d + 1)});
            else if (eat(QStringLiteral("-"))) l = make(Node::Kind::Binary, QStringLiteral("-"), {l, parseMul(d + 1)});
            else return l;
        }
    }
    NodePtr parseMul(int d) {
        NodePtr l = parseUnary(d + 1);
        for (;;) {
            if (eat(QStringLiteral("*"))) l = make(Node::Kind::Binary, QStringLiteral("*"), {l, parseUnary(d + 1)});
            else if (eat(QStringLiteral("/"))) l = make(Node::Kind::Binary, QStringLiteral("/"), {l, parseUnary(d + 1)});
            else return l;
        }
    }
    // A minus sign belongs to the operand right after it, so "-2*3" is (-2)*3. Number literals
    // themselves have no sign.
    NodePtr parseUnary(int d) {
        enter(d);
        if (eat(QStringLiteral("-"))) return make(Node::Kind::Unary, QStringLiteral("-"), {parseUnary(d + 1)});
        return parsePrimary(d + 1);
    }
    // Starts with i_ on the opening quote and ends just after the closing one.
    QString parseQuoted(QChar q) {
        ++i_;
        QString out;
        for (;;) {
            if (i_ >= s_.size()) fail(QStringLiteral("neukončený text"));
            if (s_[i_] == q) {
                // A doubled quote stands for one quote character: 'it''s' reads as it's.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) { out += q; i_ += 2; continue; }
                ++i_;
                return out;
            }
            out += s_[i_++];
        }
    }
    NodePtr parsePrimary(int d) {
        enter(d);
        skip();
        if (i_ >= s_.size()) fail(QStringLiteral("chýba hodnota"));
        const QChar c = s_[i_];
        if (c == QLatin1Char('(')) {
            ++i_;
            NodePtr n = parseOr(d + 1);
            if (!eat(QStringLiteral(")"))) fail(QStringLiteral("chýba )"));
            return n;
        }
        if (c == QLatin1Char('[')) {      // a bracketed field inside an expression
            ++i_;
            NodePtr n = parseOr(d + 1);
            if (!eat(QStringLiteral("]"))) fail(QStringLiteral("chýba ]"));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Literal;
            n->literal = Value::Text(parseQuoted(c));
            return n;
        }
        // Builds the raw amount as a digit string: "1.25" collects "125" and is padded to "12500",
        // which is 1.25 in ten-thousandths.
        if (c.isDigit()) {
            const int start = i_;
            while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            int frac = 0;
            QString digits = s_.mid(start, i_ - start);
            if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
                ++i_;
                while (i_ < s_.size() && s_[i_].isDigit()) {
                    // Decimals after the fourth are read but dropped, not rounded: 0.12349 becomes
                    // 0.1234.
                    if (frac < 4) { digits += s_[i_]; ++frac; }
                    ++i_;
                }
            }
            while (frac++ < 4) digits += QLatin1Char('0');
            bool ok = false;
            // Eighteen digits fit in 64 bits whatever they are. Four of them are decimals, which
            // leaves fourteen for the whole part, leading zeros counted. A longer string leaves ok
            // false and fails.
            const qlonglong v = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
            if (!ok) fail(QStringLiteral("číslo je príliš veľké"));
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Literal;
            n->literal = Value::Number(Money::FromRaw(v));
            return n;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = i_;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_'))) ++i_;
            const QString name = s_.mid(start, i_ - start);
            // Allows blanks between a name and the dot or bracket that decides what the name is.
            skip();
            if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {   // Dataset."Field" or Dataset.Field
                ++i_;
                skip();
                QString field;
                if (i_ < s_.size() && s_[i_] == QLatin1Char('"')) field = parseQuoted(QLatin1Char('"'));
                else {
                    const int fs = i_;
                    while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_'))) ++i_;
                    field = s_.mid(fs, i_ - fs);
                }
                if (field.isEmpty()) fail(QStringLiteral("chýba názov poľa"));
                auto n = std::make_shared<Node>();
                n->kind = Node::Kind::Field;
                n->name = name;
                n->name2 = field;
                return n;
            }
            // Tested after the dot, so a dataset named True can still be used in a field
            // reference.
            if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                auto n = std::make_shared<Node>();
                n->kind = Node::Kind::Literal;
                n->literal = Value::Bool(name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                return n;
            }
            if (i_ < s_.size() && s_[i_] == QLatin1Char('(')) {
                ++i_;
                std::vector<NodePtr> args;
                if (!eat(QStringLiteral(")"))) {
                    do {
                        if (args.size() >= 16) fail(QStringLiteral("príliš veľa argumentov"));
                        args.push_back(parseOr(d + 1));
                    } while (eat(QStringLiteral(",")));
                    if (!eat(QStringLiteral(")"))) fail(QStringLiteral("chýba )"));
                }
                // The name is stored in capitals because Call compares against capitals. Whether
                // the function exists is not checked here; an unknown one fails when it is
                // evaluated.
                return make(Node::Kind::Call, name.toUpper(), std::move(args));
            }
            // A bare name is looked up as a variable during evaluation, except as the dataset
            // argument of Sum or Count, where the name itself is used.
            return make(Node::Kind::Ident, name, {});
        }
        fail(QStringLiteral("nečakaný znak"));
    }

    // Only a reference: the text must outlive the parser, which Expression::Parse ensures by using
    // the parser within one statement.
    const QString& s_;
    int i_ = 0;
};

// The number an operand stands for: true is 1, null and blank text are 0, and "1 234,50" is read
// as 1234.50. Other text that does not parse, dates and bytes throw.
Money Num(const Value& v) {
    switch (v.type) {
    case Value::Type::Number: return v.num;
    case Value::Type::Bool: return v.b ? Money::FromUnits(1) : Money();
    case Value::Type::Null: return {};
    case Value::Type::Text: {
        QString t = v.text.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        t.remove(QLatin1Char(' '));
        if (t.isEmpty()) return {};
        const auto m = Money::Parse(t.toStdString());
        if (!m) throw ExprError(QStringLiteral("'%1' nie je číslo").arg(v.text.left(40)));
        return *m;
    }
    default: throw ExprError(QStringLiteral("Hodnota nie je číslo"));
    }
}

// Returns -1, 0 or 1. A text against a number compares as numbers, so '10' is greater than 9, and
// a text that is no number throws. Two texts compare by character code, case included, so '10' is
// less than '9'.
int Compare(const Value& a, const Value& b) {
    if (a.type == Value::Type::Text || b.type == Value::Type::Text) {
        if (a.type == Value::Type::Number || b.type == Value::Type::Number) {
            const Money x = Num(a), y = Num(b);
            return x < y ? -1 : x > y;
        }
        // Text against a date, bool or null compares with the printed form, so null equals ''.
        return QString::compare(a.toText(), b.toText());
    }
    if (a.type == Value::Type::Date || b.type == Value::Type::Date) {
        if (a.date == b.date) return 0;
        return a.date < b.date ? -1 : 1;
    }
    const Money x = Num(a), y = Num(b);
    return x < y ? -1 : x > y;
}

// Whole units of a number argument (positions, counts, places), toward zero.
int64_t Whole(const Value& v) { return Num(v).raw() / Money::kScale; }

// Both bounds are inclusive. It has to run before the arguments are used, because they are indexed
// without a further check.
void Arity(const Node& n, size_t lo, size_t hi) {
    if (n.args.size() < lo || n.args.size() > hi)
        throw ExprError(QStringLiteral("Nesprávny počet argumentov funkcie %1").arg(n.name));
}

void CheckPattern(const QString& pattern) {
    if (pattern.size() > kMaxPatternLength) throw ExprError(QStringLiteral("Vzor formátu je príliš dlhý"));
}

// Gives empty text for anything but a valid date; a pattern that is too long throws even then.
QString FormatDate(const QString& pattern, const Value& v) {
    CheckPattern(pattern);
    if (v.type != Value::Type::Date || !v.date.isValid()) return {};
    // The pattern letters of the documents (d, dd, m, mm, yy, yyyy); "m" is the month here.
    QString qt = pattern;
    // Qt reads a small m as minutes, so "dd.mm.yyyy" must become "dd.MM.yyyy".
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return v.date.toString(qt);
}

Value Call(const Node& n, EvalContext& ctx) {
    const QString& f = n.name;
    // Arguments are evaluated on request, not up front; IIF and the aggregates depend on that.
    auto arg = [&](size_t i) { return Expression::Eval(n.args[i], ctx); };
    if (f == QLatin1String("IIF")) {
        Arity(n, 3, 3);
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 1 / x) does not divide by zero.
        return arg(0).truthy() ? arg(1) : arg(2);
    }
    // Sum takes an expression and an optional dataset, Count just an optional dataset. The
    // expression goes to the context as an unevaluated node, since its value belongs to the rows
    // being added up and not to the current one.
    if (f == QLatin1String("SUM") || f == QLatin1String("COUNT")) {
        const bool count = f == QLatin1String("COUNT");
        Arity(n, count ? 0 : 1, count ? 1 : 2);
        const size_t dsArg = count ? 0 : 1;
        QString ds;
        if (n.args.size() > dsArg) {
            const Node& a = *n.args[dsArg];
            // A bare name is the dataset's name and is not looked up as a variable; any other
            // expression is evaluated and its text used as the name. Without the argument ds stays
            // empty.
            ds = a.kind == Node::Kind::Ident ? a.name : arg(dsArg).toText();
        }
        return ctx.aggregate(count, count ? nullptr : n.args[0], ds);
    }
    if (f == QLatin1String("FORMATFLOAT")) {
        Arity(n, 2, 2);
        const QString pattern = arg(0).toText();
        CheckPattern(pattern);
        const Value v = arg(1);
        // Null prints as nothing, whereas Num would turn it into a zero.
        if (v.type == Value::Type::Null) return Value::Text({});
        return Value::Text(FormatNumber(pattern, Num(v)));
    }
    if (f == QLatin1String("FORMATDATETIME")) {
        Arity(n, 2, 2);
        return Value::Text(FormatDate(arg(0).toText(), arg(1)));
    }
    if (f == QLatin1String("COPY")) {
        Arity(n, 3, 3);
        const QString s = arg(0).toText();
        const int64_t from = Whole(arg(1)), count = Whole(arg(2));
        // Positions count from one: Copy('abcdef', 2, 3) gives "bcd". A start outside the text or
        // a count below one gives empty text.
        if (from < 1 || count <= 0 || from > s.size()) return Value::Text({});
        // The count is capped at the text's length before the cast, so a huge one cannot overflow
        // int; mid stops at the end by itself.
        return Value::Text(s.mid(static_cast<int>(from - 1), static_cast<int>(std::min<int64_t>(count, s.size()))));
    }
    if (f == QLatin1String("TRIM")) { Arity(n, 1, 1); return Value::Text(arg(0).toText().trimmed()); }
    if (f == QLatin1String("UPPERCASE")) { Arity(n, 1, 1); return Value::Text(arg(0).toText().toUpper()); }
    if (f == QLatin1String("LOWERCASE")) { Arity(n, 1, 1); return Value::Text(arg(0).toText().toLower()); }
    if (f == QLatin1String("LENGTH")) { Arity(n, 1, 1); return Value::Integer(arg(0).toText().size()); }
    if (f == QLatin1String("STR")) { Arity(n, 1, 1); return Value::Text(arg(0).toText()); }
    if (f == QLatin1String("ROUND")) {
        Arity(n, 1, 2);
        // Places outside 0 to 4 are pulled to the nearer limit, and a missing argument rounds to
        // whole units.
        const int places = n.args.size() > 1 ? static_cast<int>(std::clamp<int64_t>(Whole(arg(1)), 0, kMaxPlaces)) : 0;
        int64_t step = 1;
        // The step is in ten-thousandths: two places give 100, which is 0.01, and zero places give
        // 10000, which is 1. So Round(1.235, 2) goes to 1.24.
        for (int i = places; i < kMaxPlaces; ++i) step *= 10;
        const Money x = Num(arg(0));
        // Rounding moves a value by less than one step; the result must still be an amount.
        if (x.abs().raw() > INT64_MAX - step) TooLarge();
        return Value::Number(Checked(amounts::RoundToStep(Exact(x), Money::FromRaw(step), amounts::RoundMode::HalfUp)));
    }
    if (f == QLatin1String("SUMASLOVOM")) {
        Arity(n, 4, 4);
        return Value::Text(amounts::SumaSlovom(arg(0).toText(), arg(1).toText(), arg(2).truthy(), Num(arg(3))));
    }
    throw ExprError(QStringLiteral("Neznáma funkcia %1").arg(f));
}

}  // namespace

Value Expression::Eval(const NodePtr& node, EvalContext& ctx) {
    const Node& n = *node;
    switch (n.kind) {
    case Node::Kind::Literal: return n.literal;
    case Node::Kind::Field: return ctx.field(n.name, n.name2);
    case Node::Kind::Ident: {
        Value v;
        if (ctx.variable(n.name, v)) return v;
        throw ExprError(QStringLiteral("Neznáma premenná %1").arg(n.name));
    }
    case Node::Kind::Call: return Call(n, ctx);
    case Node::Kind::Unary: {
        const Value a = Eval(n.args[0], ctx);
        if (n.name == QLatin1String("not")) return Value::Bool(!a.truthy());
        // Negation is a checked subtraction from zero, because the lowest raw value has no
        // positive counterpart.
        return Value::Number(Checked(amounts::CheckedSubtract(Money(), Num(a))));
    }
    case Node::Kind::Binary: {
        const QString& op = n.name;
        // The right side is evaluated only if the left one is true, so "x <> 0 and 10 / x > 1"
        // does not divide by zero. The or below stops in the same way at a true left side.
        if (op == QLatin1String("and")) return Value::Bool(Eval(n.args[0], ctx).truthy() && Eval(n.args[1], ctx).truthy());
        if (op == QLatin1String("or")) return Value::Bool(Eval(n.args[0], ctx).truthy() || Eval(n.args[1], ctx).truthy());
        const Value a = Eval(n.args[0], ctx), b = Eval(n.args[1], ctx);
        if (op == QLatin1String("+")) {
            // One text operand is enough to make + join instead of add: 'No ' + 5 gives "No 5" and
            // '1' + 2 gives "12".
            if (a.type == Value::Type::Text || b.type == Value::Type::Text) {
                if (a.text.size() + b.text.size() > kMaxTextLength) throw ExprError(QStringLiteral("Text je príliš dlhý"));
                return Value::Text(a.toText() + b.toText());
            }
            return Value::Number(AddNumbers(Num(a), Num(b)));
        }
        if (op == QLatin1String("-")) return Value::Number(Checked(amounts::CheckedSubtract(Num(a), Num(b))));
        // The product is formed as an Exact and turned into an amount at the end, where one that
        // does not fit becomes an error.
        if (op == QLatin1String("*")) return Value::Number(Checked((Exact(Num(a)) * Exact(Num(b))).tryMoney()));
        if (op == QLatin1String("/")) {
            const Money divisor = Num(b);
            // The test is made on the converted number, so null and blank text are refused as
            // divisors too.
            if (divisor.isZero()) throw ExprError(QStringLiteral("Delenie nulou"));
            return Value::Number(Checked((Exact(Num(a)) / Exact(divisor)).tryMoney()));
        }
        const int c = Compare(a, b);
        if (op == QLatin1String("=")) return Value::Bool(c == 0);
        if (op == QLatin1String("<>")) return Value::Bool(c != 0);
        if (op == QLatin1String("<")) return Value::Bool(c < 0);
        if (op == QLatin1String(">")) return Value::Bool(c > 0);
        if (op == QLatin1String("<=")) return Value::Bool(c <= 0);
        // The parser produces no other binary operator, so what is left here is ">=".
        return Value::Bool(c >= 0);
    }
    }
    return {};
}

namespace {

// Visits the whole tree, including both branches of an IIF and the expression inside a Sum, so it
// lists what may be read and not what one evaluation reads. A field used twice is listed twice.
void FieldsOf(const Node& n, std::vector<FieldRef>& out) {
    if (n.kind == Node::Kind::Field) out.push_back({n.name, n.name2});
    for (const NodePtr& a : n.args) FieldsOf(*a, out);
}

}  // namespace

// Appends to out without clearing it, so several expressions can collect into one list.
void Expression::fieldsRead(std::vector<FieldRef>& out) const {
    if (root_) FieldsOf(*root_, out);
}

Expression Expression::Parse(const QString& text) {
    if (text.size() > kMaxExpressionLength) throw ExprError(QStringLiteral("Výraz je príliš dlhý"));
    Expression e;
    e.root_ = Parser(text).parseAll();
    return e;
}

Value Expression::evaluate(EvalContext& ctx) const {
    // An Expression that was never parsed evaluates to null.
    if (!root_) return {};
    return Eval(root_, ctx);
}

// Splits "Spolu: [Sum(x)] EUR" into a literal, an expression and a literal. Expressions are parsed
// here, so a syntax error shows up before any evaluation. A ] outside brackets is plain text.
TextTemplate TextTemplate::Parse(const QString& text) {
    TextTemplate t;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('[')) { literal += text[i++]; continue; }
        // Find the matching bracket, skipping quoted texts and nested brackets.
        int depth = 0, j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            // Brackets inside quotes do not count. A doubled quote closes and reopens the quoted
            // text at once, so it needs no case of its own.
            if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
            else if (c == QLatin1Char('[')) ++depth;
            else if (c == QLatin1Char(']') && --depth == 0) break;
        }
        if (j >= text.size()) throw ExprError(QStringLiteral("Chýba ] v texte: %1").arg(text.left(200)));
        // Empty literals are not stored, so a text that is just "[x]" yields exactly one part, as
        // soleExpression needs.
        if (!literal.isEmpty()) { t.parts_.push_back({literal, {}, false}); literal.clear(); }
        t.parts_.push_back({{}, Expression::Parse(text.mid(i + 1, j - i - 1)), true});
        i = j + 1;
    }
    if (!literal.isEmpty()) t.parts_.push_back({literal, {}, false});
    return t;
}

// With skipEmptyLines, a line that has expressions is dropped when they all print blank, its
// literal text included: "Tel: [T.Phone]" disappears if the phone is empty. Lines without
// expressions are kept, even empty ones.
QString TextTemplate::evaluate(EvalContext& ctx, bool skipEmptyLines) const {
    QString out;
    if (!skipEmptyLines) {
        for (const Part& p : parts_) {
            out += p.isExpr ? p.expr.evaluate(ctx).toText() : p.literal;
            if (out.size() > kMaxTextLength) throw ExprError(QStringLiteral("Text je príliš dlhý"));
        }
        return out;
    }
    QString line;
    bool hasExpr = false, filled = false, firstLine = true;
    auto endLine = [&] {
        if (!hasExpr || filled) {
            // The break is written before each kept line except the first, so dropped lines leave
            // no gap. A flag is used because the first kept line may itself be empty, and out
            // would then not show that it was there.
            if (!firstLine) out += QLatin1Char('\n');
            out += line;
            firstLine = false;
        }
        line.clear();
        hasExpr = filled = false;
    };
    for (const Part& p : parts_) {
        if (p.isExpr) {
            // Line breaks inside a value do not end the template line; the whole value is judged
            // with the line it stands on.
            const QString v = p.expr.evaluate(ctx).toText();
            hasExpr = true;
            filled = filled || !v.trimmed().isEmpty();
            line += v;
        } else {
            const QStringList pieces = p.literal.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                // The first piece continues the line already begun, perhaps by an expression; each
                // later piece follows a line break and so closes the line before it.
                if (i > 0) endLine();
                line += pieces[i];
            }
        }
        if (out.size() + line.size() > kMaxTextLength) throw ExprError(QStringLiteral("Text je príliš dlhý"));
    }
    // The last line has no break after it and must be closed here, or it would be lost.
    endLine();
    return out;
}

void TextTemplate::fieldsRead(std::vector<FieldRef>& out) const {
    // Literal parts carry an Expression without a tree, which adds nothing.
    for (const Part& p : parts_) p.expr.fieldsRead(out);
}

// Null unless the template is a single expression; even a blank beside the brackets makes a second
// part. The pointer leads into parts_ and is valid only while the template lives unchanged.
const Expression* TextTemplate::soleExpression() const {
    return parts_.size() == 1 && parts_[0].isExpr ? &parts_[0].expr : nullptr;
}

}  // namespace morvane::report
