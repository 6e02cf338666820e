/*
 * Turns the text of a formula into a tree of nodes once, then computes its value from that tree as
 * often as asked. SetFormula lower-cases the text and hands it to the parser, whose next() keeps
 * one token ahead while expression, term and factor call each other, from the weakest operator to
 * the strongest. Calc walks the finished tree, working out operands before the operation on them.
 * Variables are stored as positions in the name list, so names must be set before a formula that
 * uses them. Parse errors are shown to the user; arithmetic errors are thrown as FormulaError.
 */
#include "works/TCalcExpress.h"

#include "data/Prompt.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

struct FunctionName {
    const char *name;
    int kind;
};

// Two spellings with one kind are synonyms, as "sh" and "sinh". Names must be in lower case: the
// formula is lower-cased first and the match is exact. A variable named like one of these, "h" for
// example, cannot be reached, because next() looks here before the variable list.
constexpr FunctionName kFunctions[] = {
    {"cos", TCalcExpress::Cos},         {"sin", TCalcExpress::Sin},
    {"tg", TCalcExpress::Tg},           {"ctg", TCalcExpress::Ctg},
    {"abs", TCalcExpress::Abs},         {"sgn", TCalcExpress::Sgn},
    {"sign", TCalcExpress::Sgn},        {"sqrt", TCalcExpress::Sqrt},
    {"ln", TCalcExpress::Ln},           {"exp", TCalcExpress::Exp},
    {"arcsin", TCalcExpress::ArcSin},   {"arccos", TCalcExpress::ArcCos},
    {"arctg", TCalcExpress::ArcTg},     {"arctan", TCalcExpress::ArcTg},
    {"arcctg", TCalcExpress::ArcCtg},   {"sh", TCalcExpress::Sh},
    {"sinh", TCalcExpress::Sh},         {"ch", TCalcExpress::Ch},
    {"cosh", TCalcExpress::Ch},         {"th", TCalcExpress::Th},
    {"tanh", TCalcExpress::Th},         {"cth", TCalcExpress::Cth},
    {"coth", TCalcExpress::Cth},        {"heaviside", TCalcExpress::Heaviside},
    {"h", TCalcExpress::Heaviside},
};

// Read from the default locale at parse time, so a tree already built keeps its numbers if the
// locale changes later.
QChar decimalSeparator()
{
    const QString d = QLocale().decimalPoint();
    return d.isEmpty() ? QLatin1Char('.') : d.at(0);
}

// A value that came out of an operation without one (NaN, infinity) is the caller's error.
long double checked(long double v, const char *what)
{
    // NaN comes from a result that is not real, such as sqrt(-1) or (-8)^0,5; infinity from one
    // that is too large, or from 0^(-1).
    if (std::isnan(v))
        throw FormulaError(QStringLiteral("Operación de coma flotante no válida en la fórmula (%1)")
                               .arg(QLatin1String(what)));
    if (std::isinf(v))
        throw FormulaError(QStringLiteral("Desbordamiento de coma flotante en la fórmula (%1)")
                               .arg(QLatin1String(what)));
    return v;
}

// Recursive: operands sit in first and second, and a function's single argument in first. An
// exception from any depth leaves through all the levels, so no partial value is returned.
long double evaluate(const TCalcExpress::Node &n, const std::vector<long double> &values)
{
    using K = TCalcExpress;
    switch (n.kind) {
    case K::Number:
        return n.value;
    case K::Variable: {
        // For a variable, value holds its position in the name list, not a number of the formula.
        // The message below therefore shows the position, since n.text is that same index.
        const auto i = static_cast<size_t>(n.value);
        if (i >= values.size())
            throw FormulaError(QStringLiteral("La variable %1 de la fórmula no tiene valor").arg(n.text));
        return values[i];
    }
    case K::Neg:
        return -evaluate(*n.first, values);
    case K::Add:
        return checked(evaluate(*n.first, values) + evaluate(*n.second, values), "+");
    case K::Sub:
        return checked(evaluate(*n.first, values) - evaluate(*n.second, values), "-");
    case K::Mul:
        return checked(evaluate(*n.first, values) * evaluate(*n.second, values), "*");
    case K::Div: {
        const long double a = evaluate(*n.first, values);
        const long double b = evaluate(*n.second, values);
        // Tested before dividing so that 1/0 and 0/0 both give this message instead of the
        // overflow or invalid-operation ones from checked().
        if (b == 0)
            throw FormulaError(QStringLiteral("División por cero en la fórmula"));
        return checked(a / b, "/");
    }
    case K::Pow:
        return checked(std::pow(evaluate(*n.first, values), evaluate(*n.second, values)), "^");
    default:
        break;
    }
    // The kinds left are the functions, which take one argument.
    const long double x = evaluate(*n.first, values);
    switch (n.kind) {
    case K::Cos: return checked(std::cos(x), "cos");
    case K::Sin: return checked(std::sin(x), "sin");
    case K::Tg: return checked(std::tan(x), "tg");
    case K::Ctg: {
        const long double t = std::tan(x);
        if (t == 0)
            throw FormulaError(QStringLiteral("División por cero en la fórmula"));
        return checked(1 / t, "ctg");
    }
    case K::Abs: return std::fabs(x);
    case K::Sgn: return x < 0 ? -1 : (x > 0 ? 1 : 0);
    case K::Sqrt: return checked(std::sqrt(x), "sqrt");
    // The logarithm of 0 would be minus infinity and be reported as an overflow, so it is caught
    // first. A negative argument gives NaN and is raised by checked().
    case K::Ln:
        if (x == 0)
            throw FormulaError(QStringLiteral("División por cero en la fórmula (ln)"));
        return checked(std::log(x), "ln");
    case K::Exp: return checked(std::exp(x), "exp");
    case K::ArcSin: return checked(std::asin(x), "arcsin");
    case K::ArcCos: return checked(std::acos(x), "arccos");
    case K::ArcTg: return std::atan(x);
    // acos(-1) is pi, so the result is pi/2 - atan(x) and runs from 0 to pi without a jump at 0:
    // arcctg(-1) is 3*pi/4.
    case K::ArcCtg: return std::acos(-1.0L) / 2 - std::atan(x);
    case K::Sh: return checked((std::exp(x) - std::exp(-x)) / 2, "sh");
    case K::Ch: return checked((std::exp(x) + std::exp(-x)) / 2, "ch");
    case K::Th: return checked((std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x)), "th");
    case K::Cth: {
        const long double d = std::exp(x) - std::exp(-x);
        if (d == 0)
            throw FormulaError(QStringLiteral("División por cero en la fórmula"));
        return checked((std::exp(x) + std::exp(-x)) / d, "cth");
    }
    case K::Heaviside: return x >= 0 ? 1 : 0;
    default:
        throw FormulaError(QStringLiteral("Fórmula dañada: nodo de tipo %1").arg(n.kind));
    }
}

} // namespace

// Recursive descent over a token stream; any error sets `failed` and the levels above drop
// what they built.
struct TCalcExpress::Parser {
    // References to the formula and names of the TCalcExpress being parsed, so a Parser must not
    // outlive it. parse() keeps it as a local.
    const QString &text;
    const QStringList &variables;
    QChar decimal;
    int pos = 0;         // 0-based reading position
    // Raised where "(" is consumed and lowered in closeParenthesis; parse() requires 0 at the end.
    int depth = 0;       // open parentheses not yet closed
    int token = End;     // current token kind
    int previous = -1;   // kind of the token before it (-1: none yet)
    bool started = false;
    QString tokenText;
    // The number, or the position of the variable; it has meaning only for those two token kinds.
    long double tokenValue = 0;
    bool failed = false;

    using NodeP = std::unique_ptr<Node>;

    NodeP fail()
    {
        failed = true;
        return nullptr;
    }

    static NodeP make(int kind, NodeP a = nullptr, NodeP b = nullptr)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->first = std::move(a);
        n->second = std::move(b);
        return n;
    }

    bool isDigit(int i) const { return i < text.size() && text.at(i).isDigit(); }

    // Reads the next token into token/tokenText/tokenValue.
    void next()
    {
        // The old token must be saved before it is overwritten: the sign test below depends on it.
        previous = started ? token : -1;
        started = true;
        tokenText.clear();
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        if (pos >= text.size()) {
            token = End;
            return;
        }
        const QChar c = text.at(pos);
        // Decides whether "-" is part of the number. In "5-2" the previous token is a number, so
        // it is a subtraction; in "3^(-2)" it follows "(", so the exponent is the single number
        // -2. With a space, "- 2^2" is a leading sign on the whole term and gives -4.
        const bool signedNumber = c == QLatin1Char('-') && isDigit(pos + 1)
                                  && (previous == -1 || previous == LParen);
        if (c.isDigit() || signedNumber) {
            readNumber();
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = pos;
            while (pos < text.size() && (text.at(pos).isLetterOrNumber() || text.at(pos) == QLatin1Char('_')))
                ++pos;
            tokenText = text.mid(start, pos - start);
            const int f = FunctionKind(tokenText);
            if (f >= 0) {
                token = f;
                return;
            }
            // Names other than functions must be declared variables: an unknown name would have
            // no value to take.
            int found = -1;
            // The formula is in lower case but the names are kept as given, hence the comparison
            // without case. With duplicate names the first one wins.
            for (int i = 0; i < variables.size(); ++i)
                if (variables.at(i).compare(tokenText, Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
            if (found < 0) {
                failed = true;
                token = End;
                return;
            }
            token = Variable;
            tokenValue = found;
            tokenText = QString::number(found);
            return;
        }
        ++pos;
        switch (c.unicode()) {
        case '(': token = LParen; return;
        case ')': token = RParen; return;
        case '+': token = Add; return;
        case '-': token = Sub; return;
        case '*': token = Mul; return;
        case '/': token = Div; return;
        case '^': token = Pow; return;
        default:
            // Any other character cannot stand anywhere in a formula.
            failed = true;
            token = End;
            return;
        }
    }

    void readNumber()
    {
        const int start = pos;
        if (text.at(pos) == QLatin1Char('-'))
            ++pos;
        // A number stops at the first character it cannot use. With a comma as separator, "2.5"
        // ends after the 2 and the point is then refused by next().
        while (isDigit(pos))
            ++pos;
        if (pos < text.size() && text.at(pos) == decimal) {
            ++pos;
            // A separator needs digits on both sides: "2," fails here, and ",5" never starts a
            // number.
            if (!isDigit(pos)) {
                failed = true;
                token = End;
                return;
            }
            while (isDigit(pos))
                ++pos;
        }
        // An "e" right after the digits is taken as an exponent, so "2e3" is 2000 and "2e" is an
        // error.
        if (pos < text.size() && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
            ++pos;
            if (pos < text.size() && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')))
                ++pos;
            if (!isDigit(pos)) {
                failed = true;
                token = End;
                return;
            }
            while (isDigit(pos))
                ++pos;
        }
        tokenText = text.mid(start, pos - start);
        QString c = tokenText;
        // from_chars accepts only a point, whatever the locale. It takes a leading "-" but no "+",
        // which fits, since a number token never starts with "+".
        c.replace(decimal, QLatin1Char('.'));
        const QByteArray bytes = c.toLatin1();
        // Not strtold: it reads the decimal point of the system locale, and under a Spanish
        // one "2.5" would be 2.
        tokenValue = 0;
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), tokenValue);
        token = Number;
    }

    // expression: term { ("+" | "-") term }, ended by the end of the text or by ")".
    NodeP expression()
    {
        NodeP left = term(true);
        while (!failed) {
            if (token == Add || token == Sub) {
                const int op = token;
                next();
                NodeP right = term(false);
                if (failed)
                    return nullptr;
                // The tree built so far becomes the left operand, so equal operators group from
                // the left: 10-4-3 is (10-4)-3 = 3.
                left = make(op, std::move(left), std::move(right));
            } else if (token == End || token == RParen) {
                // The ")" is left unread for closeParenthesis. At the top level nobody takes it,
                // and parse() then rejects the formula.
                return left;
            } else {
                // Two operands side by side, as in "2 3" or "2x", end here: multiplication is
                // never implied.
                return fail();
            }
        }
        return nullptr;
    }

    // term: [leading sign] factor { ("*" | "/") factor }; the sign only where a term may start.
    NodeP term(bool leading)
    {
        bool negate = false;
        if (leading && token == Sub) {
            negate = true;
            next();
            // "-+3" is accepted as -3. The reverse, "+-3", is not: the "-" then reaches factor(),
            // which refuses it.
            if (token == Add)
                next();
        } else if (leading && token == Add) {
            next();
        }
        if (failed)
            return nullptr;
        NodeP left = factor();
        while (!failed && (token == Mul || token == Div)) {
            const int op = token;
            next();
            NodeP right = factor();
            if (failed)
                return nullptr;
            left = make(op, std::move(left), std::move(right));
        }
        if (failed)
            return nullptr;
        return negate ? make(Neg, std::move(left)) : std::move(left);
    }

    // The argument is parsed before this body runs, so the current token is the one that ended the
    // inner expression. Finding the end of the text there means an unclosed "(" and fails.
    NodeP closeParenthesis(NodeP inner)
    {
        if (failed || token != RParen)
            return fail();
        --depth;
        next();
        return inner;
    }

    // Copies the current number or variable into a leaf before next() overwrites the token fields.
    NodeP operand()
    {
        auto n = make(token);
        n->text = tokenText;
        n->value = tokenValue;
        next();
        return n;
    }

    NodeP factor()
    {
        if (failed)
            return nullptr;
        NodeP f;
        if (token == LParen) {
            ++depth;
            next();
            f = closeParenthesis(expression());
        } else if (token == Number || token == Variable) {
            // The enum numbers Cos to Heaviside must stay contiguous, with nothing but functions
            // between them, for the range test that follows.
            f = operand();
        } else if (token >= Cos && token <= Heaviside) {
            const int kind = token;
            next();
            // A function needs its parentheses: "sqrt 16" is an error.
            if (failed || token != LParen)
                return fail();
            ++depth;
            next();
            NodeP arg = closeParenthesis(expression());
            if (failed)
                return nullptr;
            f = make(kind, std::move(arg));
        } else {
            return fail();
        }
        // Folding to the left makes 2^3^2 equal to (2^3)^2 = 64, not 512.
        while (!failed && token == Pow) {
            next();
            NodeP exponent;
            if (token == Number || token == Variable) {
                exponent = operand();
            } else if (token == LParen) {
                ++depth;
                next();
                // Only one number or variable may stand in the parentheses: "2^(-1)" parses, while
                // "2^(1+1)" fails when closeParenthesis finds the "+".
                if (failed || (token != Number && token != Variable))
                    return fail();
                exponent = closeParenthesis(operand());
            } else {
                return fail();
            }
            if (failed)
                return nullptr;
            f = make(Pow, std::move(f), std::move(exponent));
        }
        return failed ? nullptr : std::move(f);
    }
};

TCalcExpress::TCalcExpress()
{
    // Starts with a formula that parses, so a new object is Valid() and Calc gives 0 without an
    // error message.
    SetFormula(QStringLiteral("0"));
}

TCalcExpress::~TCalcExpress() = default;

int TCalcExpress::FunctionKind(const QString &name)
{
    for (const auto &f : kFunctions)
        if (name == QLatin1String(f.name))
            return f.kind;
    return -1;
}

// Works on the stored text and names and leaves m_tree alone; the caller installs the result. When
// ok comes back false the pointer is null.
std::unique_ptr<TCalcExpress::Node> TCalcExpress::parse(bool *ok) const
{
    Parser p{m_formula, m_variables, decimalSeparator()};
    // Loads the first token, which expression() expects to find ready. An empty formula gives End
    // at once, so factor() refuses it and it counts as an error.
    p.next();
    auto tree = p.expression();
    // The expression must end at the end of the text with every parenthesis closed.
    *ok = !p.failed && tree && p.token == End && p.depth == 0;
    // A stray ")" as in "2)+1" leaves a complete tree for the part before it, which must not be
    // used.
    if (!*ok)
        tree.reset();
    return tree;
}

void TCalcExpress::SetFormula(const QString &formula)
{
    m_tree.reset();
    // The text is kept even if it does not parse, so SetVariables can try it again once the names
    // are known.
    m_formula = formula.toLower();
    bool ok = false;
    m_tree = parse(&ok);
    if (!ok)
        data::prompt().error(QStringLiteral("Error en la fórmula"));
}

void TCalcExpress::SetVariables(const QStringList &names)
{
    // The tree refers to names by position, so a new list makes the old tree meaningless. A
    // formula using a name absent from the new list shows the error message.
    m_variables = names;
    SetFormula(m_formula);
}

long double TCalcExpress::Calc(const std::vector<long double> &values) const
{
    if (!m_tree)
        return 0;
    // The tree is only read, so one formula can be evaluated with many sets of values.
    return evaluate(*m_tree, values);
}
