/*
 * Turns the text of a report expression into a tree and computes its value against a context that
 * supplies the names. Lexer cuts the text into tokens, Parser builds ExprNode objects from them,
 * and Evaluator walks the tree at each evaluate(). Aggregate calls become Aggregate objects that
 * are fed through add() and cleared through reset() from outside; the tree only reads their
 * result(). parseMemo splits a memo into literal text and bracketed expressions. Syntax errors,
 * unknown functions and division by zero throw ReportError.
 */
#include "report/ReportExpression.h"
#include "report/ReportError.h"
#include "report/ReportValues.h"

#include "data/FormatFloat.h"

#include <cmath>

namespace report {

// Which fields matter depends on kind: Unary uses one entry of args, Binary two, Call as many as
// were written.
struct ExprNode {
    enum Kind { Literal, Name, Unary, Binary, Call, AggregateRef };
    Kind kind = Literal;
    QVariant value;        // Literal
    QString name;          // Name / Call function / operator
    std::vector<std::shared_ptr<ExprNode>> args;
    // Not owned here: the list passed to the Parser holds the shared pointer, so its entries have
    // to live as long as the tree.
    Aggregate *aggregate = nullptr;
    // Name: the slot the context that evaluated it last bound it to.
    mutable quint64 boundContext = 0;
    mutable int slot = -1;
};

ExpressionContext::ExpressionContext()
{
    // Ids start at 1, so the 0 in a fresh node matches no context and forces a first bind.
    static quint64 next = 0;
    m_id = ++next;
}

namespace {

// Words such as and, or, div and mod arrive as Name; the parser tells them apart by their text.
enum class Tok { End, Number, String, Name, Op, LParen, RParen, Comma };

struct Token {
    Tok type = Tok::End;
    QString text;
    double number = 0;
    int pos = 0;
};

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

// Keeps a reference to the source text, so the string must outlive the lexer. i is the cursor, and
// next() leaves it just past the token it returns.
class Lexer {
public:
    explicit Lexer(const QString &s) : src(s) {}

    Token next()
    {
        while (i < src.size() && src[i].isSpace())
            ++i;
        Token t;
        t.pos = i;
        if (i >= src.size())
            return t;
        const QChar c = src[i];
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < src.size() && src[i + 1].isDigit())) {
            int k = i;
            while (k < src.size() && (src[k].isDigit() || src[k] == QLatin1Char('.')))
                ++k;
            // The exponent is taken only when a digit follows: 2e3 is 2000, while 2e gives the
            // number 2 and then the name e, which the parser rejects.
            if (k < src.size() && (src[k] == QLatin1Char('e') || src[k] == QLatin1Char('E'))) {
                int e = k + 1;
                if (e < src.size() && (src[e] == QLatin1Char('+') || src[e] == QLatin1Char('-')))
                    ++e;
                if (e < src.size() && src[e].isDigit()) {
                    k = e;
                    while (k < src.size() && src[k].isDigit())
                        ++k;
                }
            }
            bool ok = false;
            t.number = src.mid(i, k - i).toDouble(&ok);
            if (!ok)
                fail(i);
            t.type = Tok::Number;
            i = k;
            return t;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            int k = i + 1;
            for (;;) {
                if (k >= src.size())
                    throw ReportError(QStringLiteral("Falta el apóstrofo de cierre en la expresión: %1").arg(src));
                if (src[k] == QLatin1Char('\'')) {
                    // A doubled apostrophe stands for one: 'a''b' gives a'b.
                    if (k + 1 < src.size() && src[k + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        k += 2;
                        continue;
                    }
                    break;
                }
                s += src[k++];
            }
            t.type = Tok::String;
            t.text = s;
            i = k + 1;
            return t;
        }
        // Brackets allow names with spaces or other signs. Depth counting lets them nest, and
        // dropping the double quotes makes [T."F"] the same name as T."F".
        if (c == QLatin1Char('[')) {
            int depth = 0;
            int k = i;
            for (; k < src.size(); ++k) {
                if (src[k] == QLatin1Char('['))
                    ++depth;
                else if (src[k] == QLatin1Char(']') && --depth == 0)
                    break;
            }
            if (k >= src.size())
                throw ReportError(QStringLiteral("Falta el corchete de cierre en la expresión: %1").arg(src));
            t.type = Tok::Name;
            t.text = src.mid(i + 1, k - i - 1).trimmed();
            t.text.remove(QLatin1Char('"'));
            i = k + 1;
            return t;
        }
        // Joins parts with points, each part bare or in double quotes: Orders."Net Price" gives
        // Orders.Net Price. A point is consumed only when another part follows; a trailing one is
        // left for the next call, which reports it.
        if (isNameStart(c) || c == QLatin1Char('"')) {
            QString name;
            int k = i;
            auto part = [&]() {
                if (k < src.size() && src[k] == QLatin1Char('"')) {
                    const int end = src.indexOf(QLatin1Char('"'), k + 1);
                    if (end < 0)
                        throw ReportError(QStringLiteral("Faltan comillas de cierre en la expresión: %1").arg(src));
                    name += src.mid(k + 1, end - k - 1);
                    k = end + 1;
                } else {
                    while (k < src.size() && isNameChar(src[k]))
                        name += src[k++];
                }
            };
            part();
            while (k + 1 < src.size() && src[k] == QLatin1Char('.') && (isNameStart(src[k + 1]) || src[k + 1] == QLatin1Char('"'))) {
                name += QLatin1Char('.');
                ++k;
                part();
            }
            t.type = Tok::Name;
            t.text = name;
            i = k;
            return t;
        }
        // Stepping over the character first lets the two-character operators look at src[i]; the
        // error in the default case goes back by one for the same reason.
        ++i;
        switch (c.unicode()) {
        case '(': t.type = Tok::LParen; return t;
        case ')': t.type = Tok::RParen; return t;
        case ',': t.type = Tok::Comma; return t;
        case '+': case '-': case '*': case '/': case '=':
            t.type = Tok::Op;
            t.text = c;
            return t;
        case '<':
            t.type = Tok::Op;
            if (i < src.size() && (src[i] == QLatin1Char('=') || src[i] == QLatin1Char('>')))
                t.text = QString(c) + src[i++];
            else
                t.text = c;
            return t;
        case '>':
            t.type = Tok::Op;
            if (i < src.size() && src[i] == QLatin1Char('='))
                t.text = QStringLiteral(">=") , ++i;
            else
                t.text = c;
            return t;
        default:
            fail(i - 1);
        }
    }

    [[noreturn]] void fail(int pos)
    {
        throw ReportError(QStringLiteral("Error de sintaxis en la expresión \"%1\" (posición %2)").arg(src).arg(pos + 1));
    }

    const QString &src;
    int i = 0;
};

using NodeP = std::shared_ptr<ExprNode>;

// Recursive descent with one token of lookahead in tok. Each level calls the next tighter one: or
// and xor, and, not, comparisons, + and -, then * / div mod, signs, operands. So 2+3*4 becomes
// +(2, *(3, 4)). The constructor already reads the first token.
class Parser {
public:
    Parser(const QString &s, std::vector<std::shared_ptr<Aggregate>> &aggs) : lex(s), aggregates(aggs) { advance(); }

    // Anything left after a complete expression is an error: 1 2 fails at position 3.
    NodeP parseAll()
    {
        NodeP n = parseOr();
        if (tok.type != Tok::End)
            lex.fail(tok.pos);
        return n;
    }

private:
    void advance() { tok = lex.next(); }
    bool isWord(const char *w) const { return tok.type == Tok::Name && tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isOp(const char *o) const { return tok.type == Tok::Op && tok.text == QLatin1String(o); }

    static NodeP binary(const QString &op, NodeP a, NodeP b)
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // or and xor share a level and group from the left: a or b xor c is (a or b) xor c.
    NodeP parseOr()
    {
        NodeP a = parseAnd();
        while (isWord("or") || isWord("xor")) {
            const QString op = tok.text.toLower();
            advance();
            a = binary(op, a, parseAnd());
        }
        return a;
    }
    NodeP parseAnd()
    {
        NodeP a = parseNot();
        while (isWord("and")) {
            advance();
            a = binary(QStringLiteral("and"), a, parseNot());
        }
        return a;
    }
    // not binds looser than a comparison, so not a = b means not (a = b).
    NodeP parseNot()
    {
        if (isWord("not")) {
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = QStringLiteral("not");
            n->args = {parseNot()};
            return n;
        }
        return parseCompare();
    }
    NodeP parseCompare()
    {
        NodeP a = parseAdd();
        while (tok.type == Tok::Op && (tok.text == QLatin1String("=") || tok.text.startsWith(QLatin1Char('<')) || tok.text.startsWith(QLatin1Char('>')))) {
            const QString op = tok.text;
            advance();
            a = binary(op, a, parseAdd());
        }
        return a;
    }
    // The loop makes the operators left-associative: 10-4-3 is (10-4)-3 = 3. Recursing on the
    // right side would give 9.
    NodeP parseAdd()
    {
        NodeP a = parseMul();
        while (isOp("+") || isOp("-")) {
            const QString op = tok.text;
            advance();
            a = binary(op, a, parseMul());
        }
        return a;
    }
    NodeP parseMul()
    {
        NodeP a = parseUnary();
        while (isOp("*") || isOp("/") || isWord("div") || isWord("mod")) {
            const QString op = tok.text.toLower();
            advance();
            a = binary(op, a, parseUnary());
        }
        return a;
    }
    // Signs may repeat and bind tighter than *: -2*3 is (-2)*3.
    NodeP parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            const QString op = tok.text;
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = op;
            n->args = {parseUnary()};
            return n;
        }
        // Reached when not follows an operator, as in a = not b; parseNot then takes a whole
        // comparison as its operand.
        if (isWord("not"))
            return parseNot();
        return parsePrimary();
    }
    NodeP parsePrimary()
    {
        auto n = std::make_shared<ExprNode>();
        switch (tok.type) {
        case Tok::Number:
            n->kind = ExprNode::Literal;
            n->value = tok.number;
            advance();
            return n;
        case Tok::String:
            n->kind = ExprNode::Literal;
            n->value = tok.text;
            advance();
            return n;
        case Tok::LParen: {
            advance();
            NodeP inner = parseOr();
            expect(Tok::RParen);
            return inner;
        }
        case Tok::Name: {
            const QString name = tok.text;
            const int pos = tok.pos;
            advance();
            // A name with a point is not taken as a function, so A.B( leaves the parenthesis to be
            // rejected as a syntax error.
            if (tok.type == Tok::LParen && !name.contains(QLatin1Char('.'))) {
                advance();
                std::vector<NodeP> args;
                if (tok.type != Tok::RParen) {
                    for (;;) {
                        args.push_back(parseOr());
                        if (tok.type == Tok::Comma) {
                            advance();
                            continue;
                        }
                        break;
                    }
                }
                expect(Tok::RParen);
                // The uppercase makes function names case-insensitive: call() and the Evaluator
                // compare against capitals.
                return call(name.toUpper(), std::move(args), pos);
            }
            if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->kind = ExprNode::Literal;
                n->value = name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                return n;
            }
            n->kind = ExprNode::Name;
            n->name = name;
            return n;
        }
        default:
            lex.fail(tok.pos);
        }
    }

    // Splits off the five aggregates; other names become a plain Call node. An unknown function or
    // a wrong argument count in a Call passes here and fails only on evaluation.
    NodeP call(const QString &fn, std::vector<NodeP> args, int pos)
    {
        static const QHash<QString, Aggregate::Function> aggs = {
            {QStringLiteral("SUM"), Aggregate::Sum}, {QStringLiteral("AVG"), Aggregate::Avg},
            {QStringLiteral("MIN"), Aggregate::Min}, {QStringLiteral("MAX"), Aggregate::Max},
            {QStringLiteral("COUNT"), Aggregate::Count}};
        auto n = std::make_shared<ExprNode>();
        auto a = aggs.constFind(fn);
        if (a != aggs.constEnd()) {
            auto agg = std::make_shared<Aggregate>();
            agg->function = *a;
            // COUNT(band) or AGG(expression[, band])
            size_t bandArg = *a == Aggregate::Count ? 0 : 1;
            if (*a != Aggregate::Count) {
                if (args.empty())
                    lex.fail(pos);
                // Keep the argument as its own expression so the engine can feed it.
                agg->argument = wrap(args[0]);
            }
            if (args.size() > bandArg) {
                const NodeP &b = args[bandArg];
                // The band is taken by its name alone and is not evaluated, so an expression such
                // as 1+1 in that place is refused.
                if (b->kind != ExprNode::Name)
                    lex.fail(pos);
                agg->band = b->name;
            }
            n->kind = ExprNode::AggregateRef;
            n->aggregate = agg.get();
            // Arguments are parsed before call() runs, so an aggregate nested in another one
            // stands earlier in this list.
            aggregates.push_back(agg);
            return n;
        }
        n->kind = ExprNode::Call;
        n->name = fn;
        n->args = std::move(args);
        return n;
    }

    static Expression wrap(NodeP node);

    void expect(Tok t)
    {
        if (tok.type != t)
            lex.fail(tok.pos);
        advance();
    }

    Lexer lex;
    Token tok;
    std::vector<std::shared_ptr<Aggregate>> &aggregates;
};

// The sign of the result gives the order; the text branch may return values other than -1, 0 and
// 1. Two dates compare by toNumber, and so does a non-null number or boolean against anything. A
// null against a non-empty string compares as text. Text order is case-sensitive, so 'B' comes
// before 'a'.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (isDateLike(a) && isDateLike(b)) {
        const double x = toNumber(a), y = toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool an = isNumber(a) || a.typeId() == QMetaType::Bool || isNull(a);
    const bool bn = isNumber(b) || b.typeId() == QMetaType::Bool || isNull(b);
    if ((an && bn) || (an && !isNull(a)) || (bn && !isNull(b))) {
        if (!(isNull(a) && b.typeId() == QMetaType::QString) && !(isNull(b) && a.typeId() == QMetaType::QString)) {
            const double x = toNumber(a), y = toNumber(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    return toText(a).compare(toText(b));
}

QVariant num(double d) { return QVariant(d); }

class Evaluator {
public:
    explicit Evaluator(ExpressionContext &c) : ctx(c) {}

    QVariant eval(const ExprNode &n)
    {
        switch (n.kind) {
        case ExprNode::Literal: return n.value;
        case ExprNode::Name:
            // Binding is repeated only when another context evaluates the node, so many rows in
            // one context pay for it once. Without a slot, resolveName looks the name up at each
            // evaluation.
            if (n.boundContext != ctx.contextId()) {
                n.slot = ctx.bindName(n.name);
                n.boundContext = ctx.contextId();
            }
            return n.slot >= 0 ? ctx.resolveSlot(n.slot) : ctx.resolveName(n.name);
        case ExprNode::AggregateRef: return n.aggregate->result();
        case ExprNode::Unary: {
            const QVariant v = eval(*n.args[0]);
            if (n.name == QLatin1String("not"))
                return !toBool(v);
            if (n.name == QLatin1String("-"))
                return num(-toNumber(v));
            return num(toNumber(v));
        }
        case ExprNode::Binary: return binary(n);
        case ExprNode::Call: return call(n);
        }
        return {};
    }

private:
    QVariant binary(const ExprNode &n)
    {
        const QString &op = n.name;
        // and and or stop at the left side when it decides, so n <> 0 and 10/n > 1 does not divide
        // when n is 0.
        if (op == QLatin1String("and"))
            return toBool(eval(*n.args[0])) && toBool(eval(*n.args[1]));
        if (op == QLatin1String("or"))
            return toBool(eval(*n.args[0])) || toBool(eval(*n.args[1]));
        const QVariant a = eval(*n.args[0]);
        const QVariant b = eval(*n.args[1]);
        if (op == QLatin1String("xor"))
            return toBool(a) != toBool(b);
        // One string is enough to make + join texts. A date plus a number moves by whole days,
        // with the fraction cut off (1.9 adds 1), and the result is a date without time.
        if (op == QLatin1String("+")) {
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
                return toText(a) + toText(b);
            if (isDateLike(a) && !isDateLike(b))
                return QVariant(a.toDate().addDays(qint64(toNumber(b))));
            return num(toNumber(a) + toNumber(b));
        }
        if (op == QLatin1String("-")) {
            if (isDateLike(a) && isDateLike(b))
                return num(toNumber(a) - toNumber(b));
            if (isDateLike(a))
                return QVariant(a.toDate().addDays(-qint64(toNumber(b))));
            return num(toNumber(a) - toNumber(b));
        }
        if (op == QLatin1String("*"))
            return num(toNumber(a) * toNumber(b));
        if (op == QLatin1String("/")) {
            const double d = toNumber(b);
            if (d == 0)
                throw ReportError(QStringLiteral("División por cero en la expresión"));
            return num(toNumber(a) / d);
        }
        // Both operands are cut to integers first: 7.9 div 2 is 3, -7 div 2 is -3 and -7 mod 2 is
        // -1. The zero test comes after the cut, so a divisor of 0.5 is refused too.
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            const qint64 x = qint64(toNumber(a)), y = qint64(toNumber(b));
            if (y == 0)
                throw ReportError(QStringLiteral("División por cero en la expresión"));
            return num(double(op == QLatin1String("div") ? x / y : x % y));
        }
        const int c = compareValues(a, b);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        if (op == QLatin1String(">="))
            return c >= 0;
        throw ReportError(QStringLiteral("Operador desconocido: %1").arg(op));
    }

    // Must run before arg(), which indexes args without a check. Both limits are inclusive.
    void arity(const ExprNode &n, size_t lo, size_t hi)
    {
        if (n.args.size() < lo || n.args.size() > hi)
            throw ReportError(QStringLiteral("Número de parámetros incorrecto en la función %1").arg(n.name));
    }

    QVariant arg(const ExprNode &n, size_t i) { return eval(*n.args[i]); }

    QVariant call(const ExprNode &n)
    {
        const QString &f = n.name;
        if (f == QLatin1String("IF")) {
            arity(n, 3, 3);
            // Only the chosen branch is evaluated, so IF(n = 0, 0, 10/n) does not divide by zero.
            return toBool(arg(n, 0)) ? arg(n, 1) : arg(n, 2);
        }
        if (f == QLatin1String("FORMATFLOAT")) {
            arity(n, 2, 2);
            return data::FormatFloat(toText(arg(n, 0)), toNumber(arg(n, 1)));
        }
        if (f == QLatin1String("FORMATDATETIME")) {
            arity(n, 2, 2);
            const QVariant v = arg(n, 1);
            QDateTime dt;
            if (v.typeId() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (v.typeId() == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (v.typeId() == QMetaType::QTime)
                dt = QDateTime(QDate(1899, 12, 30), v.toTime());
            else if (isNull(v))
                return QString();
            else {
                // A number counts days from 1899-12-30. floor() keeps the fraction from going
                // negative: 1.5 is 1899-12-31 12:00, and -0.25 is day -1 plus 0.75, that is
                // 1899-12-29 18:00.
                const double d = toNumber(v);
                const qint64 days = qint64(std::floor(d));
                dt = QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addMSecs(qint64(std::llround((d - days) * 86400000.0)));
            }
            return formatDateTime(toText(arg(n, 0)), dt);
        }
        if (f == QLatin1String("STR")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0);
            return isNumber(v) ? data::FloatToStrGeneral(toNumber(v)) : toText(v);
        }
        // Cuts towards zero, so -2.7 gives -2; FRAC keeps the sign and gives about -0.7 for it.
        if (f == QLatin1String("INT")) {
            arity(n, 1, 1);
            return num(std::trunc(toNumber(arg(n, 0))));
        }
        if (f == QLatin1String("FRAC")) {
            arity(n, 1, 1);
            const double d = toNumber(arg(n, 0));
            return num(d - std::trunc(d));
        }
        if (f == QLatin1String("ROUND")) {
            arity(n, 1, 1);
            return num(roundHalfEven(toNumber(arg(n, 0))));
        }
        if (f == QLatin1String("ROUNDN")) {
            arity(n, 1, 1);
            return num(roundN(toNumber(arg(n, 0))));
        }
        // Positions start at 1: COPY('abcdef', 2, 3) gives bcd. A start below 1 is raised to 1
        // without shortening the length, and mid() stops at the end of the text.
        if (f == QLatin1String("COPY")) {
            arity(n, 3, 3);
            const QString s = toText(arg(n, 0));
            const int start = qMax(1, int(toNumber(arg(n, 1))));
            const int len = int(toNumber(arg(n, 2)));
            if (len <= 0 || start > s.size())
                return QString();
            return s.mid(start - 1, len);
        }
        if (f == QLatin1String("UPPERCASE")) {
            arity(n, 1, 1);
            return toText(arg(n, 0)).toUpper();
        }
        if (f == QLatin1String("LOWERCASE")) {
            arity(n, 1, 1);
            return toText(arg(n, 0)).toLower();
        }
        if (f == QLatin1String("TRIM")) {
            arity(n, 1, 1);
            return toText(arg(n, 0)).trimmed();
        }
        throw ReportError(QStringLiteral("Función desconocida: %1").arg(f));
    }

    ExpressionContext &ctx;
};

} // namespace

// Lets the parser build an Expression around a node that already exists, setting neither its text
// nor its aggregate list.
struct ExpressionAccess {
    static Expression make(std::shared_ptr<ExprNode> node)
    {
        Expression e;
        e.m_root = std::move(node);
        return e;
    }
};

Expression Parser::wrap(NodeP node)
{
    // Aggregates nested in the argument stay registered with the outer expression.
    return ExpressionAccess::make(std::move(node));
}

// Blank text is valid and gives an expression without a root, which evaluates to an invalid
// QVariant. The parser writes aggregates straight into e, so the tree's raw pointers and their
// owners end up in the same object.
Expression Expression::parse(const QString &text)
{
    Expression e;
    e.m_text = text;
    if (text.trimmed().isEmpty())
        return e;
    Parser p(text, e.m_aggregates);
    e.m_root = p.parseAll();
    return e;
}

QVariant Expression::evaluate(ExpressionContext &ctx) const
{
    if (!m_root)
        return {};
    Evaluator ev(ctx);
    return ev.eval(*m_root);
}

// Searches the text without parsing it, so a name inside a string literal counts too. A hit must
// not touch other name characters: for Total in Total2 + Total, the hit at 0 is dropped because of
// the 2 and the one at 9 is accepted.
bool Expression::mentions(const QString &text, const QString &name)
{
    int from = 0;
    for (;;) {
        const int i = text.indexOf(name, from, Qt::CaseInsensitive);
        if (i < 0)
            return false;
        const bool before = i == 0 || !isNameChar(text[i - 1]);
        const int end = i + name.size();
        const bool after = end >= text.size() || !isNameChar(text[end]);
        if (before && after)
            return true;
        from = i + 1;
    }
}

// Clears the totals only; function, argument and band stay, so the object can be fed again.
void Aggregate::reset()
{
    sum = 0;
    count = 0;
    minimum = QVariant();
    maximum = QVariant();
}

// Feeding 10, a blank and 20 leaves sum 30, count 3, minimum 10 and maximum 20, so AVG gives 10.
// COUNT does not look at the value.
void Aggregate::add(const QVariant &value)
{
    ++count;
    if (function == Count)
        return;
    if (isNull(value)) {
        // A blank still counts as a row for AVG's divisor, as the totals users check
        // by hand divide by the rows printed.
        sum += 0;
        return;
    }
    sum += toNumber(value);
    // A null minimum means no value seen yet. The QVariant itself is kept, so the smallest of
    // several dates is returned as a date.
    if (isNull(minimum) || compareValues(value, minimum) < 0)
        minimum = value;
    if (isNull(maximum) || compareValues(value, maximum) > 0)
        maximum = value;
}

// Without any row the five functions give 0, and the test of count keeps AVG from dividing by
// zero.
QVariant Aggregate::result() const
{
    switch (function) {
    case Sum: return sum;
    case Avg: return count ? sum / double(count) : 0.0;
    case Min: return isNull(minimum) ? QVariant(0.0) : minimum;
    case Max: return isNull(maximum) ? QVariant(0.0) : maximum;
    case Count: return double(count);
    }
    return {};
}

// Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double x)
{
    const long double v = x;
    return double(std::nearbyintl(v)); // default rounding mode: to nearest, ties to even
}

// Two decimals, halves to even: 0.125 scales to 12.5 and gives 0.12, 0.375 gives 0.38. Where long
// double is wider than double it keeps digits the product would lose: 2.345 is stored slightly
// above its written value, scales to just over 234.5 and gives 2.35.
double roundN(double x)
{
    const long double scaled = static_cast<long double>(x) * 100.0L;
    return double(std::nearbyintl(scaled) / 100.0L);
}

// Keeps the parts in memo order: Pag. [n] of 3 gives a literal, the expression n and a literal. A
// syntax error inside brackets comes out of Expression::parse as ReportError.
QList<TextPart> parseMemo(const QString &memo)
{
    QList<TextPart> parts;
    QString literal;
    int i = 0;
    while (i < memo.size()) {
        if (memo[i] != QLatin1Char('[')) {
            literal += memo[i++];
            continue;
        }
        // Find the matching bracket, skipping quoted strings.
        int depth = 0;
        int k = i;
        // A bracket inside quotes does not count, so ['a]b'] is one expression. A doubled
        // apostrophe toggles twice and leaves the state as it was.
        bool quote = false;
        for (; k < memo.size(); ++k) {
            const QChar c = memo[k];
            if (c == QLatin1Char('\''))
                quote = !quote;
            else if (!quote && c == QLatin1Char('['))
                ++depth;
            else if (!quote && c == QLatin1Char(']') && --depth == 0)
                break;
        }
        // An unclosed bracket is no error: the rest of the memo, bracket included, stays literal
        // text and is added after the loop.
        if (k >= memo.size()) {
            literal += memo.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.append(TextPart{false, literal, {}});
            literal.clear();
        }
        const QString inner = memo.mid(i + 1, k - i - 1);
        TextPart p;
        p.isExpression = true;
        p.text = inner;
        p.expression = Expression::parse(inner);
        parts.append(p);
        i = k + 1;
    }
    if (!literal.isEmpty())
        parts.append(TextPart{false, literal, {}});
    return parts;
}

} // namespace report
