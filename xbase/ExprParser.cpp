// Lexer, parser and type checker of the expression language. The parser builds typed nodes
// directly, folding every sub-expression that reads nothing from the record into a constant,
// so that per-record evaluation only does the work that depends on the record.

#include "xbase/Codepage.h"
#include "xbase/ExprProgram.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace xbase::detail {
namespace {

// Turns the text of an expression into a typed Program that can be evaluated against a record.
// compileProgram() builds one Compiler per text; run() loads the first token and descends from
// parseOr() through ever tighter operators to parsePrimary(), while next() keeps one token of
// lookahead in m_tok. Nodes sit in one vector and name their operands by index, operands first.
// Operators pass through fold(), which can shrink that vector and its scratch buffer again, so a
// Node reference must not be used after a call that adds nodes. Syntax and type errors leave
// through fail() as ExpressionError.
enum class Tok {
    End, Ident, Number, String, LParen, RParen, Comma,
    Plus, Minus, Star, Slash, Eq, EqEq, Ne, Lt, Le, Gt, Ge, Dollar,
    And, Or, Not, True, False, Null,
};

struct Token {
    // A default Token is the end token. next() resets m_tok to it and, when the text runs out,
    // simply leaves it that way.
    Tok kind = Tok::End;
    size_t pos = 0;        // 0-based byte offset
    std::string text;      // identifier (upper case) or string literal bytes
    double number = 0;
};

// The cast matters: bytes from 0x80 up are negative where char is signed, and passing those to
// isalpha() is undefined.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Applied to every identifier the lexer produces, which is what makes keywords and function names
// case-insensitive.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Walks the text one sequence at a time: the lead byte gives the number of continuation bytes, and
// each of those must have the form 10xxxxxx. Empty text counts as valid.
bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // Number of bytes that must follow the lead byte, or -1 when the byte cannot start a
        // sequence. 0xC3 gives 1, while a stray 0xB1 gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Rejects a sequence cut off by the end of the text before the loop below reads past it. A
        // lone 0xC3 has i + extra = 1 and size 1, so it fails; for plain ASCII the added 1 keeps
        // the test from ever firing.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// Good for a single run(), which moves the finished Program out. It keeps a view of the text and a
// reference to the schema, so both must outlive it.
class Compiler {
public:
    Compiler(std::string_view text, const Schema &schema) : m_src(text), m_schema(schema)
    {
        m_pr.source = std::string(text);
        // Decided once for the whole text and before any token is read, because both fail() and
        // literalBytes() depend on it.
        m_utf8 = validUtf8(text);
    }

    Program run()
    {
        // The parse methods expect the current token to be loaded already, so the first one is
        // read here.
        next();
        if (m_tok.kind == Tok::End)
            fail(m_tok.pos, "la expresión está vacía");
        int32_t root = parseOr();
        // parseOr() stops at the first token it cannot use. In "A B" it returns after A, and the
        // leftover B is reported here.
        if (m_tok.kind != Tok::End)
            fail(m_tok.pos, "se esperaba el final de la expresión");
        // A NULL that is an operand is rejected where it is used; this catches the one that forms
        // the whole expression, also inside parentheses.
        if (node(root).op == Op::Null)
            fail(node(root).position - 1, "NULL sólo puede compararse con = o <>");
        m_pr.root = root;
        const Node &r = node(root);
        // Set only when the root itself is a field node. Parentheses add no node, so "(NOM)" still
        // counts as a bare field, but "TRIM(NOM)" does not.
        if (r.op == Op::FieldC || r.op == Op::FieldN || r.op == Op::FieldI || r.op == Op::FieldB ||
            r.op == Op::FieldD || r.op == Op::FieldL)
            m_pr.bareField = r.fieldIndex;
        // With exactly one distinct field involved, a numeric result takes that field's decimals:
        // "IMPORT * 2" over a field with 2 decimals gets 2. The fields list holds no duplicates,
        // so "IMPORT + IMPORT" qualifies too.
        if (r.type == ExprType::Numeric && m_pr.fields.size() == 1)
            m_pr.decimals = uint8_t(m_schema[size_t(m_pr.fields[0])].decimals);
        return std::move(m_pr);
    }

private:
    // ---- errors ----------------------------------------------------------------------------
    [[noreturn]] void fail(size_t bytePos, const std::string &reason) const
    {
        // Positions count characters, not bytes, when the text is UTF-8.
        size_t pos = 1;
        // Counts every byte before bytePos except UTF-8 continuation bytes, starting from 1. In
        // "'ñ' ?" the question mark is at byte 5, but ñ takes two bytes, so the position reported
        // is 5 and not 6.
        for (size_t i = 0; i < bytePos && i < m_src.size(); ++i)
            if (!m_utf8 || (static_cast<unsigned char>(m_src[i]) & 0xC0) != 0x80)
                ++pos;
        throw ExpressionError("Expresión incorrecta '" + std::string(m_src) + "' (posición " +
                                  std::to_string(pos) + "): " + reason,
                              pos);
    }

    // ---- lexer -----------------------------------------------------------------------------
    bool dotted(size_t i, const char *word, size_t *len) const
    {
        // ".AND." style operators and .T./.F.; i points at the first dot.
        size_t n = std::strlen(word);
        // The length test comes first so that the closing dot is only read when it lies inside the
        // text. ".AND." needs n + 2 = 5 bytes from i.
        if (i + n + 2 > m_src.size() || m_src[i + n + 1] != '.')
            return false;
        for (size_t k = 0; k < n; ++k)
            if (std::toupper(static_cast<unsigned char>(m_src[i + 1 + k])) != word[k])
                return false;
        *len = n + 2;
        return true;
    }

    // On success len covers both dots, so the caller can skip the whole operator. On failure
    // neither output is written.
    bool dottedKeyword(size_t i, Tok *kind, size_t *len) const
    {
        static const struct { const char *w; Tok k; } words[] = {
            {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not}, {"T", Tok::True}, {"F", Tok::False}};
        for (const auto &w : words)
            if (dotted(i, w.w, len)) {
                *kind = w.k;
                return true;
            }
        return false;
    }

    // Reads the token at m_pos into m_tok and moves m_pos past it. Calling it again at the end of
    // the text is harmless and yields End again.
    void next()
    {
        size_t i = m_pos;
        while (i < m_src.size() && (m_src[i] == ' ' || m_src[i] == '\t' || m_src[i] == '\r' || m_src[i] == '\n'))
            ++i;
        m_tok = Token();
        m_tok.pos = i;
        if (i >= m_src.size()) {
            m_pos = i;
            return;
        }
        char c = m_src[i];
        // Finishes an operator token of n bytes. The token's position was stored above, so only
        // its kind and the new read position remain.
        auto one = [&](Tok k, size_t n) {
            m_tok.kind = k;
            m_pos = i + n;
        };
        // Lookahead that yields a zero byte past the end, so the two-character operators need no
        // bounds checks of their own.
        auto at = [&](size_t k) { return i + k < m_src.size() ? m_src[i + k] : '\0'; };
        switch (c) {
        case '(': return one(Tok::LParen, 1);
        case ')': return one(Tok::RParen, 1);
        case ',': return one(Tok::Comma, 1);
        case '+': return one(Tok::Plus, 1);
        case '-': return one(Tok::Minus, 1);
        case '*': return one(Tok::Star, 1);
        case '/': return one(Tok::Slash, 1);
        case '$': return one(Tok::Dollar, 1);
        case '#': return one(Tok::Ne, 1);
        case '=': return at(1) == '=' ? one(Tok::EqEq, 2) : one(Tok::Eq, 1);
        case '!': return at(1) == '=' ? one(Tok::Ne, 2) : one(Tok::Not, 1);
        case '<':
            if (at(1) == '=') return one(Tok::Le, 2);
            if (at(1) == '>') return one(Tok::Ne, 2);
            return one(Tok::Lt, 1);
        case '>': return at(1) == '=' ? one(Tok::Ge, 2) : one(Tok::Gt, 1);
        case '\'':
        case '"': {
            // The literal runs to the next quote of the same kind. There is no escape, but the
            // other quote may appear inside, as in "L'HORA" between double quotes.
            size_t end = m_src.find(c, i + 1);
            if (end == std::string_view::npos)
                fail(i, "cadena sin cerrar");
            m_tok.kind = Tok::String;
            m_tok.text = literalBytes(m_src.substr(i + 1, end - i - 1), i);
            m_pos = end + 1;
            return;
        }
        default: break;
        }
        if (c == '.') {
            Tok k;
            size_t len;
            // Keywords are tried before numbers, so ".T." becomes a logical value while ".5" falls
            // through to the number branch.
            if (dottedKeyword(i, &k, &len))
                return one(k, len);
            if (!std::isdigit(static_cast<unsigned char>(at(1))))
                fail(i, "carácter no válido '.'");
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            size_t j = i;
            while (j < m_src.size() && std::isdigit(static_cast<unsigned char>(m_src[j])))
                ++j;
            // A dot belongs to the number unless it starts ".AND." and the like.
            if (j < m_src.size() && m_src[j] == '.') {
                Tok k;
                size_t len;
                // In "1.AND.2" the number ends at "1" and the dot is left for the next token; in
                // "1.5" the dot and the digits after it are taken in.
                if (!dottedKeyword(j, &k, &len)) {
                    ++j;
                    while (j < m_src.size() && std::isdigit(static_cast<unsigned char>(m_src[j])))
                        ++j;
                }
            }
            bool ok = false;
            m_tok.kind = Tok::Number;
            m_tok.number = parseNumber(m_src.data() + i, j - i, &ok);
            if (!ok)
                fail(i, "número incorrecto");
            m_pos = j;
            return;
        }
        if (isIdentStart(c)) {
            size_t j = i;
            while (j < m_src.size() && isIdentChar(m_src[j]))
                ++j;
            std::string word = upper(m_src.substr(i, j - i));
            // "ALIAS->FIELD" and "ALIAS.FIELD": the alias names the table being evaluated.
            size_t k = j;
            // An identifier start is required right after the arrow or dot. "A-B" is therefore
            // left as a subtraction, since its minus is not followed by '>'.
            if (k + 2 < m_src.size() && m_src[k] == '-' && m_src[k + 1] == '>' && isIdentStart(m_src[k + 2]))
                k += 2;
            else if (k + 1 < m_src.size() && m_src[k] == '.' && isIdentStart(m_src[k + 1])) {
                Tok kw;
                size_t len;
                // In "PAGAT.AND.X" the dot opens an operator, so PAGAT stays a plain identifier
                // instead of becoming an alias.
                if (!dottedKeyword(k, &kw, &len))
                    k += 1;
            }
            // Only the name after the alias is kept; the alias itself is dropped without being
            // checked. That name is not tested against the keywords below, so "CLI.NULL" refers to
            // a field called NULL.
            if (k != j) {
                size_t e = k;
                while (e < m_src.size() && isIdentChar(m_src[e]))
                    ++e;
                m_tok.kind = Tok::Ident;
                m_tok.text = upper(m_src.substr(k, e - k));
                m_pos = e;
                return;
            }
            m_pos = j;
            // These words are reserved when written without an alias. T and F are not, since they
            // are only logical values between dots, so fields with those names remain usable.
            if (word == "AND") m_tok.kind = Tok::And;
            else if (word == "OR") m_tok.kind = Tok::Or;
            else if (word == "NOT") m_tok.kind = Tok::Not;
            else if (word == "TRUE") m_tok.kind = Tok::True;
            else if (word == "FALSE") m_tok.kind = Tok::False;
            else if (word == "NULL") m_tok.kind = Tok::Null;
            else {
                m_tok.kind = Tok::Ident;
                m_tok.text = std::move(word);
            }
            return;
        }
        fail(i, std::string("carácter no válido '") + c + "'");
    }

    // Literals are compared with the record's Windows-1252 bytes. The text is UTF-8 when it
    // is valid UTF-8; otherwise it already is Windows-1252 (as read from an index header).
    std::string literalBytes(std::string_view s, size_t pos)
    {
        if (!m_utf8)
            return std::string(s);
        // A conversion failure is turned into an expression error placed at the opening quote, so
        // the caller sees the same kind of error as for bad syntax.
        try {
            return utf8ToCp1252(s);
        } catch (const Error &) {
            fail(pos, "la cadena tiene caracteres que las tablas no pueden guardar");
        }
    }

    // Consumes the token only when it matches, for optional syntax such as the comma between
    // arguments; expect() is the variant that fails.
    bool accept(Tok k)
    {
        if (m_tok.kind != k)
            return false;
        next();
        return true;
    }

    void expect(Tok k, const char *what)
    {
        if (m_tok.kind != k)
            fail(m_tok.pos, std::string("se esperaba ") + what);
        next();
    }

    // ---- nodes -----------------------------------------------------------------------------
    Node &node(int32_t i) { return m_pr.nodes[size_t(i)]; }

    static const char *typeName(ExprType t)
    {
        switch (t) {
        case ExprType::Character: return "carácter";
        case ExprType::Numeric: return "numérico";
        case ExprType::Date: return "fecha";
        case ExprType::Logical: return "lógico";
        }
        return "";
    }

    // Common exit for operator and function nodes: stores the 1-based position, reserves output
    // space for character results, appends the node and tries to fold it. The index returned may
    // differ from the one the node was first given, so callers must use the returned one.
    int32_t add(Node n, size_t pos)
    {
        n.position = pos + 1;
        if (n.type == ExprType::Character) {
            // Width is the largest number of bytes the result can have. Limiting each node to
            // 65535 also keeps the sum of two widths in parseAdd() far from overflowing 32 bits.
            if (n.width > 65535)
                fail(pos, "el resultado es demasiado largo");
            // The node keeps an offset and not a pointer, so it stays valid when the buffer grows
            // for later nodes.
            n.scratch = uint32_t(m_pr.scratch.size());
            n.ownsScratch = true;
            m_pr.scratch.resize(m_pr.scratch.size() + n.width);
        }
        m_pr.nodes.push_back(std::move(n));
        int32_t id = int32_t(m_pr.nodes.size() - 1);
        return fold(id);
    }

    bool isConst(int32_t i) const { return m_pr.nodes[size_t(i)].op == Op::Const; }

    // Replaces a node whose operands are all constants by its value.
    int32_t fold(int32_t id)
    {
        // This reference is valid only until the vector is resized below. Everything needed from
        // the node has to be copied into k before that.
        Node &n = node(id);
        // Leaves have nothing to fold. Fields, Deleted, Recno and Today must also stay because
        // their value is not known while compiling, and NULL stays so that comparison() can
        // recognise it.
        switch (n.op) {
        case Op::Const: case Op::Null: case Op::FieldC: case Op::FieldN: case Op::FieldI:
        case Op::FieldB: case Op::FieldD: case Op::FieldL: case Op::Deleted: case Op::Recno:
        case Op::Today:
            return id;
        default: break;
        }
        // A negative index marks an operand that is not there. A single operand that is not
        // constant keeps the node, even in IIF() with a constant condition.
        for (int32_t ch : {n.a, n.b, n.c})
            if (ch >= 0 && !isConst(ch))
                return id;
        // An empty record context is enough here: every operand is a constant, so evaluation has
        // no field to read.
        RecordContext none;
        Node k;
        k.op = Op::Const;
        k.type = n.type;
        k.position = n.position;
        k.width = n.width;
        k.nullConst = evalNull(m_pr, id, none);
        switch (n.type) {
        case ExprType::Numeric: k.number = evalNum(m_pr, id, none); break;
        case ExprType::Date: k.julian = evalDateNode(m_pr, id, none); break;
        case ExprType::Logical: k.logical = evalLogic(m_pr, id, none); break;
        case ExprType::Character: {
            StrRef s = evalStr(m_pr, id, none);
            // The bytes have to be copied now, since the result may lie in the scratch area or in
            // an operand that is about to be dropped.
            k.text.assign(s.p, s.n);
            // The declared width is kept even if the value is shorter: TRIM('AB  ') folds to the
            // text AB with width 4.
            k.width = std::max<uint32_t>(n.width, s.n);
            break;
        }
        }
        // The folded node and its constant children were the last ones added.
        uint32_t scratchTop = n.ownsScratch ? n.scratch : uint32_t(m_pr.scratch.size());
        // The operands are not always in index order, because number + date stores the date first,
        // so the smallest index is searched for.
        int32_t lowest = id;
        for (int32_t ch : {n.a, n.b, n.c})
            if (ch >= 0)
                lowest = std::min(lowest, ch);
        // Only drop trailing nodes when they are exactly this node's subtree.
        if (subtreeIsTail(id, lowest)) {
            // For 'AB' + 'CD' at indexes 0, 1 and 2, the vector shrinks to 0 and the result 'ABCD'
            // takes index 0. The 4 scratch bytes reserved for the concatenation are released with
            // it.
            m_pr.nodes.resize(size_t(lowest));
            m_pr.scratch.resize(scratchTop);
        }
        // When the subtree could not be dropped, the value is still appended and the old nodes
        // stay behind, no longer referenced by the result.
        m_pr.nodes.push_back(std::move(k));
        return int32_t(m_pr.nodes.size() - 1);
    }

    bool subtreeIsTail(int32_t id, int32_t lowest) const
    {
        // Constant children are leaves added right before the node; anything in between
        // belongs to them only when every node from `lowest` to `id` is a constant.
        for (int32_t i = lowest; i < id; ++i)
            if (m_pr.nodes[size_t(i)].op != Op::Const)
                return false;
        return id == int32_t(m_pr.nodes.size() - 1);
    }

    // Appends a constant without going through add(): it needs no scratch space and there is
    // nothing to fold. The caller fills in the value.
    int32_t constant(ExprType t, size_t pos)
    {
        Node n;
        n.op = Op::Const;
        n.type = t;
        n.position = pos + 1;
        m_pr.nodes.push_back(std::move(n));
        return int32_t(m_pr.nodes.size() - 1);
    }

    int32_t numConst(double v, size_t pos)
    {
        int32_t i = constant(ExprType::Numeric, pos);
        node(i).number = v;
        return i;
    }

    int32_t logicConst(bool v, size_t pos)
    {
        int32_t i = constant(ExprType::Logical, pos);
        node(i).logical = v;
        return i;
    }

    int32_t unary(Op op, ExprType t, int32_t a, size_t pos, uint32_t width = 0)
    {
        Node n;
        n.op = op;
        n.type = t;
        n.a = a;
        n.width = width;
        return add(std::move(n), pos);
    }

    int32_t binary(Op op, ExprType t, int32_t a, int32_t b, size_t pos, uint32_t width = 0)
    {
        Node n;
        n.op = op;
        n.type = t;
        n.a = a;
        n.b = b;
        n.width = width;
        return add(std::move(n), pos);
    }

    // A NULL node carries the type Logical, so a type check alone would let it pass as a logical
    // operand.
    void noNull(int32_t i)
    {
        if (node(i).op == Op::Null)
            fail(node(i).position - 1, "NULL sólo puede compararse con = o <>");
    }

    // Errors point at the operand that has the wrong type, not at the operator.
    void wantType(int32_t i, ExprType t, const char *where)
    {
        noNull(i);
        if (node(i).type != t)
            fail(node(i).position - 1, std::string("se esperaba un valor ") + typeName(t) + " en " + where);
    }

    // ---- grammar ---------------------------------------------------------------------------
    int32_t parseOr()
    {
        int32_t l = parseAnd();
        while (m_tok.kind == Tok::Or) {
            size_t pos = m_tok.pos;
            next();
            int32_t r = parseAnd();
            // Types are checked after the right operand has been parsed, so a syntax error on the
            // right is reported before a type error on the left. wantType() adds no nodes, so both
            // indexes stay valid.
            wantType(l, ExprType::Logical, "OR");
            wantType(r, ExprType::Logical, "OR");
            l = binary(Op::Or, ExprType::Logical, l, r, pos);
        }
        return l;
    }

    int32_t parseAnd()
    {
        int32_t l = parseNot();
        while (m_tok.kind == Tok::And) {
            size_t pos = m_tok.pos;
            next();
            int32_t r = parseNot();
            wantType(l, ExprType::Logical, "AND");
            wantType(r, ExprType::Logical, "AND");
            l = binary(Op::And, ExprType::Logical, l, r, pos);
        }
        return l;
    }

    int32_t parseNot()
    {
        if (m_tok.kind == Tok::Not) {
            size_t pos = m_tok.pos;
            next();
            // Recursion allows repeated NOT, and since it ends in parseRel(), "NOT A = B" negates
            // the whole comparison.
            int32_t a = parseNot();
            wantType(a, ExprType::Logical, "NOT");
            return unary(Op::Not, ExprType::Logical, a, pos);
        }
        return parseRel();
    }

    static bool relToken(Tok k)
    {
        return k == Tok::Eq || k == Tok::EqEq || k == Tok::Ne || k == Tok::Lt || k == Tok::Le ||
               k == Tok::Gt || k == Tok::Ge || k == Tok::Dollar;
    }

    int32_t parseRel()
    {
        int32_t l = parseAdd();
        // Comparisons group to the left: "A = B = C" compares the logical result of "A = B" with
        // C, so C must be logical.
        while (relToken(m_tok.kind)) {
            Tok k = m_tok.kind;
            size_t pos = m_tok.pos;
            next();
            int32_t r = parseAdd();
            l = comparison(k, l, r, pos);
        }
        return l;
    }

    // Chooses the operation from the operator and the operand types, after settling the two
    // special cases, NULL and dates written as text.
    int32_t comparison(Tok k, int32_t l, int32_t r, size_t pos)
    {
        if (k == Tok::Dollar) {
            wantType(l, ExprType::Character, "$");
            wantType(r, ExprType::Character, "$");
            return binary(Op::Contains, ExprType::Logical, l, r, pos);
        }
        Rel rel = k == Tok::Eq || k == Tok::EqEq ? Rel::Eq
                  : k == Tok::Ne                 ? Rel::Ne
                  : k == Tok::Lt                 ? Rel::Lt
                  : k == Tok::Le                 ? Rel::Le
                  : k == Tok::Gt                 ? Rel::Gt
                                                 : Rel::Ge;
        // Comparing with NULL asks whether the value is null (a blank number, date or
        // logical field).
        bool lNull = node(l).op == Op::Null, rNull = node(r).op == Op::Null;
        if (lNull || rNull) {
            if (rel != Rel::Eq && rel != Rel::Ne)
                fail(pos, "NULL sólo puede compararse con = o <>");
            // Two NULLs are equal by definition and need no test at run time. Otherwise the
            // operand that is not NULL is tested, whichever side it is on, and <> negates the
            // outcome.
            int32_t test = lNull && rNull ? logicConst(true, pos) : unary(Op::IsNull, ExprType::Logical, lNull ? r : l, pos);
            return rel == Rel::Eq ? test : unary(Op::Not, ExprType::Logical, test, pos);
        }
        ExprType lt = node(l).type, rt = node(r).type;
        // A date compared with text: the text is a date written DD/MM/YYYY.
        if (lt == ExprType::Date && rt == ExprType::Character)
            r = textAsDate(r), rt = ExprType::Date;
        else if (lt == ExprType::Character && rt == ExprType::Date)
            l = textAsDate(l), lt = ExprType::Date;
        // Apart from date with text, there is no conversion between types, so a number is never
        // compared with a string.
        if (lt != rt)
            fail(pos, std::string("no se puede comparar un valor ") + typeName(lt) + " con uno " + typeName(rt));
        Node n;
        n.type = ExprType::Logical;
        n.rel = rel;
        n.a = l;
        n.b = r;
        switch (lt) {
        case ExprType::Character: {
            const Node &rn = node(r);
            // The == operator is handled before the asterisk rule, so with it a trailing * is an
            // ordinary character. With > or < it is ordinary as well.
            if (k == Tok::EqEq) {
                n.op = Op::CmpExactC;
            } else if ((rel == Rel::Eq || rel == Rel::Ne) && rn.op == Op::Const && rn.literal &&
                       !rn.text.empty() && rn.text.back() == '*') {
                // "MASTER = '0102*'": begins with.
                Node prefix = rn;
                // The rule needs a literal on the right side. The constant is rewritten in place,
                // so '0102*' becomes '0102' with width 4 and keeps its index; <> is told apart by
                // the rel stored in the node.
                prefix.text.pop_back();
                prefix.width = uint32_t(prefix.text.size());
                prefix.literal = false;
                m_pr.nodes[size_t(r)] = std::move(prefix);
                n.op = Op::BeginsWith;
            } else {
                n.op = Op::CmpC;
            }
            break;
        }
        case ExprType::Numeric: n.op = Op::CmpN; break;
        case ExprType::Date: n.op = Op::CmpD; break;
        case ExprType::Logical: n.op = Op::CmpL; break;
        }
        return add(std::move(n), pos);
    }

    // Constant text is converted now, so a wrong date is reported while compiling; other text gets
    // a Ctod node that converts it for each record.
    int32_t textAsDate(int32_t i)
    {
        Node &n = node(i);
        if (n.op == Op::Const) {
            // Copied because the error message needs the text and the node itself is overwritten
            // below.
            std::string t = n.text;
            int32_t j = julianFromDmy(t);
            if (j < 0)
                fail(n.position - 1, "fecha incorrecta '" + t + "' (se espera DD/MM/AAAA)");
            Node d;
            d.op = Op::Const;
            d.type = ExprType::Date;
            d.julian = j;
            // A result of 0 stands for a blank date and is therefore marked as null, while a
            // negative result means the text is not a date.
            d.nullConst = j == 0;
            d.position = n.position;
            m_pr.nodes[size_t(i)] = std::move(d);
            return i;
        }
        return unary(Op::Ctod, ExprType::Date, i, n.position - 1);
    }

    int32_t parseAdd()
    {
        int32_t l = parseMul();
        while (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus) {
            bool plus = m_tok.kind == Tok::Plus;
            size_t pos = m_tok.pos;
            next();
            int32_t r = parseMul();
            noNull(l);
            noNull(r);
            // The type pair selects the operation: text joins, numbers add or subtract, and a date
            // moves by a number or yields the difference to another date. Number + date is stored
            // with the date first, so the evaluator needs only one form; number - date is an
            // error.
            ExprType lt = node(l).type, rt = node(r).type;
            if (lt == ExprType::Character && rt == ExprType::Character)
                l = binary(plus ? Op::Concat : Op::ConcatMove, ExprType::Character, l, r, pos,
                           node(l).width + node(r).width);
            else if (lt == ExprType::Numeric && rt == ExprType::Numeric)
                l = binary(plus ? Op::Add : Op::Sub, ExprType::Numeric, l, r, pos);
            else if (lt == ExprType::Date && rt == ExprType::Numeric)
                l = binary(plus ? Op::DateAddN : Op::DateSubN, ExprType::Date, l, r, pos);
            else if (plus && lt == ExprType::Numeric && rt == ExprType::Date)
                l = binary(Op::DateAddN, ExprType::Date, r, l, pos);
            else if (!plus && lt == ExprType::Date && rt == ExprType::Date)
                l = binary(Op::DateSubD, ExprType::Numeric, l, r, pos);
            else
                fail(pos, std::string("no se puede ") + (plus ? "sumar" : "restar") + " un valor " +
                              typeName(lt) + " y uno " + typeName(rt));
        }
        return l;
    }

    int32_t parseMul()
    {
        int32_t l = parseUnary();
        while (m_tok.kind == Tok::Star || m_tok.kind == Tok::Slash) {
            bool mul = m_tok.kind == Tok::Star;
            size_t pos = m_tok.pos;
            next();
            int32_t r = parseUnary();
            wantType(l, ExprType::Numeric, mul ? "*" : "/");
            wantType(r, ExprType::Numeric, mul ? "*" : "/");
            l = binary(mul ? Op::Mul : Op::Div, ExprType::Numeric, l, r, pos);
        }
        return l;
    }

    int32_t parseUnary()
    {
        // Signs bind tighter than * and /, so "-2 * 3" is (-2) * 3. A unary plus only checks the
        // type and adds no node.
        if (m_tok.kind == Tok::Minus || m_tok.kind == Tok::Plus) {
            bool neg = m_tok.kind == Tok::Minus;
            size_t pos = m_tok.pos;
            next();
            int32_t a = parseUnary();
            wantType(a, ExprType::Numeric, neg ? "-" : "+");
            return neg ? unary(Op::Neg, ExprType::Numeric, a, pos) : a;
        }
        if (m_tok.kind == Tok::Not) {
            // "!FACT" and "NOT(PAGAT)" as operands of a comparison or of arithmetic.
            return parseNot();
        }
        return parsePrimary();
    }

    int32_t parsePrimary()
    {
        // Copied because next() overwrites m_tok, while field() and call() still need the name and
        // position after the lookahead has moved on.
        Token t = m_tok;
        switch (t.kind) {
        case Tok::Number:
            next();
            return numConst(t.number, t.pos);
        case Tok::String: {
            next();
            int32_t i = constant(ExprType::Character, t.pos);
            node(i).text = t.text;
            node(i).width = uint32_t(t.text.size());
            // Marks text written directly in the expression, which comparison() requires for the
            // trailing asterisk. fold() does not carry the mark over, so a joined text such as
            // '01' + '02*' does not count as a literal.
            node(i).literal = true;
            if (t.text.size() > 65535)
                fail(t.pos, "el resultado es demasiado largo");
            return i;
        }
        case Tok::True:
        case Tok::False:
            next();
            return logicConst(t.kind == Tok::True, t.pos);
        case Tok::Null: {
            next();
            int32_t i = constant(ExprType::Logical, t.pos);
            // Built as a logical constant and then turned into Op::Null, so isConst() is false for
            // it.
            node(i).op = Op::Null;
            node(i).nullConst = true;
            return i;
        }
        case Tok::LParen: {
            next();
            int32_t e = parseOr();
            expect(Tok::RParen, "')'");
            return e;
        }
        case Tok::Ident:
            next();
            // Only an opening parenthesis makes a name a function, so a field may be called DATE
            // or LEFT.
            if (m_tok.kind == Tok::LParen)
                return call(t);
            return field(t);
        case Tok::End:
            fail(t.pos, "falta un operando al final");
        default:
            fail(t.pos, "se esperaba un operando");
        }
    }

    // Appends a leaf that holds everything needed to read the value from a record, and registers
    // the field in the program.
    int32_t field(const Token &t)
    {
        int idx = m_schema.indexOf(t.text);
        if (idx < 0)
            fail(t.pos, "campo desconocido '" + t.text + "'");
        const FieldDesc &f = m_schema[size_t(idx)];
        Node n;
        n.fieldIndex = idx;
        n.offset = f.offset;
        n.length = f.length;
        n.decimals = f.decimals;
        switch (f.type) {
        case FieldType::Character: n.op = Op::FieldC; n.type = ExprType::Character; break;
        case FieldType::Numeric:
        case FieldType::Float: n.op = Op::FieldN; n.type = ExprType::Numeric; break;
        case FieldType::Integer: n.op = Op::FieldI; n.type = ExprType::Numeric; break;
        case FieldType::Double: n.op = Op::FieldB; n.type = ExprType::Numeric; break;
        case FieldType::Date: n.op = Op::FieldD; n.type = ExprType::Date; break;
        case FieldType::Logical: n.op = Op::FieldL; n.type = ExprType::Logical; break;
        default: fail(t.pos, "el campo '" + t.text + "' es un memo y no puede usarse en expresiones");
        }
        if (n.type == ExprType::Character)
            n.width = f.length;
        // Each field is listed once however often it is used, and fieldNames is filled in step
        // with fields. run() relies on this when it counts the distinct fields.
        if (std::find(m_pr.fields.begin(), m_pr.fields.end(), idx) == m_pr.fields.end()) {
            m_pr.fields.push_back(idx);
            m_pr.fieldNames.push_back(f.name);
        }
        n.position = t.pos + 1;
        // Field values are read in place: no scratch.
        m_pr.nodes.push_back(std::move(n));
        return int32_t(m_pr.nodes.size() - 1);
    }

    // Lengths must be known while compiling because they fix the width of the result. Folding has
    // already happened, so SPACE(2 + 3) is accepted, whereas a length taken from a field is not.
    uint32_t constLength(int32_t i, const char *fn)
    {
        const Node &n = node(i);
        if (n.op != Op::Const || n.type != ExprType::Numeric)
            fail(n.position - 1, std::string("la longitud de ") + fn + " debe ser un número constante");
        // Negative lengths count as 0, and fractions are cut off below, so 5.9 gives 5. The upper
        // limit is tested before the cast, which keeps the conversion in range.
        if (n.number < 0)
            return 0;
        if (n.number > 65535)
            fail(n.position - 1, "el resultado es demasiado largo");
        return uint32_t(n.number);
    }

    // Parses the arguments first and only then looks at the name, so a syntax error inside them is
    // reported even when the function is unknown. Each branch checks its arguments and builds the
    // node.
    int32_t call(const Token &t)
    {
        const std::string &fn = t.text;
        size_t pos = t.pos;
        expect(Tok::LParen, "'('");
        std::vector<int32_t> args;
        if (m_tok.kind != Tok::RParen) {
            for (;;) {
                args.push_back(parseOr());
                if (!accept(Tok::Comma))
                    break;
            }
        }
        expect(Tok::RParen, "')' o ','");
        // Must run before arg(), which indexes args without checking the size.
        auto count = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi)
                fail(pos, "número de argumentos incorrecto en " + fn + "()");
        };
        auto arg = [&](size_t k, ExprType ty) {
            wantType(args[k], ty, (fn + "()").c_str());
            return args[k];
        };
        using T = ExprType;
        if (fn == "DTOS" || fn == "DTOC") {
            count(1, 1);
            bool s = fn == "DTOS";
            // The widths are the fixed lengths of the two formats: 8 for YYYYMMDD and 10 for
            // DD/MM/YYYY.
            return unary(s ? Op::Dtos : Op::Dtoc, T::Character, arg(0, T::Date), pos, s ? 8 : 10);
        }
        if (fn == "CTOD") {
            count(1, 1);
            int32_t a = arg(0, T::Character);
            // Rejects a wrong constant date here, with the position of the text, before the call
            // is folded.
            if (isConst(a) && julianFromDmy(node(a).text) < 0)
                fail(node(a).position - 1, "fecha incorrecta '" + node(a).text + "' (se espera DD/MM/AAAA)");
            return unary(Op::Ctod, T::Date, a, pos);
        }
        if (fn == "STR") {
            count(1, 3);
            int32_t a = arg(0, T::Numeric);
            const Node &an = node(a);
            uint32_t len = 10, dec = 0;
            // STR() of a number field takes the field's own length and decimals.
            if (an.op == Op::FieldN)
                len = an.length, dec = an.decimals;
            if (args.size() >= 2) {
                len = constLength(arg(1, T::Numeric), "STR()");
                // An explicit length discards the field's decimals, so STR(IMPORT, 8) has none
                // unless a third argument asks for them.
                dec = 0;
            }
            if (args.size() >= 3)
                dec = constLength(arg(2, T::Numeric), "STR()");
            // Keeps at least two columns free beside the decimals: length 10 with 9 decimals is
            // reduced to 8, and length 2 with 1 decimal to 0.
            if (dec > 0 && dec + 2 > len)
                dec = len > 2 ? len - 2 : 0;
            Node n;
            n.op = Op::Str;
            n.type = T::Character;
            n.a = a;
            n.width = len;
            n.length = len;
            n.decimals = dec;
            return add(std::move(n), pos);
        }
        if (fn == "VAL") {
            count(1, 1);
            return unary(Op::Val, T::Numeric, arg(0, T::Character), pos);
        }
        if (fn == "SUBSTR") {
            count(2, 3);
            int32_t s = arg(0, T::Character), st = arg(1, T::Numeric);
            // The value -1 marks the missing third argument; fold() skips negative indexes.
            int32_t ln = args.size() == 3 ? arg(2, T::Numeric) : -1;
            uint32_t w = node(s).width;
            // Constant arguments narrow the width. With width 10, SUBSTR(X, 4, 5) skips 3, leaving
            // 7, and the length cuts that to 5. A start beyond the text skips at most the whole
            // width, so the unsigned subtraction cannot wrap.
            if (isConst(st)) {
                double a = node(st).number;
                uint32_t skip = a > 1 ? uint32_t(std::min<double>(a - 1, w)) : 0;
                w -= skip;
            }
            if (ln >= 0 && isConst(ln))
                w = std::min<uint32_t>(w, node(ln).number > 0 ? uint32_t(std::min<double>(node(ln).number, 65535)) : 0);
            Node n;
            n.op = Op::Substr;
            n.type = T::Character;
            n.a = s;
            n.b = st;
            n.c = ln;
            n.width = w;
            return add(std::move(n), pos);
        }
        if (fn == "LEFT" || fn == "RIGHT") {
            count(2, 2);
            int32_t s = arg(0, T::Character), k = arg(1, T::Numeric);
            uint32_t w = node(s).width;
            // LEFT(X, 3) over 30 bytes gets width 3; a count that is not constant keeps all 30.
            // Capping at 65535 before the cast keeps a huge count within the range of uint32_t.
            if (isConst(k))
                w = std::min<uint32_t>(w, node(k).number > 0 ? uint32_t(std::min<double>(node(k).number, 65535)) : 0);
            return binary(fn == "LEFT" ? Op::Left : Op::Right, T::Character, s, k, pos, w);
        }
        if (fn == "UPPER" || fn == "LOWER" || fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
            count(1, 1);
            int32_t s = arg(0, T::Character);
            Op op = fn == "UPPER" ? Op::Upper : fn == "LOWER" ? Op::Lower : fn == "LTRIM" ? Op::Ltrim
                    : fn == "ALLTRIM"                         ? Op::Alltrim
                                                              : Op::Trim;
            // Trimming returns a slice of its operand: no scratch of its own.
            uint32_t w = node(s).width;
            bool slice = op == Op::Trim || op == Op::Ltrim || op == Op::Alltrim;
            Node n;
            n.op = op;
            n.type = T::Character;
            n.a = s;
            n.width = w;
            // Slices do not go through add(), which would reserve scratch for any character node,
            // so position and folding are taken care of here.
            if (slice) {
                n.position = pos + 1;
                m_pr.nodes.push_back(std::move(n));
                return fold(int32_t(m_pr.nodes.size() - 1));
            }
            return add(std::move(n), pos);
        }
        if (fn == "AT") {
            count(2, 2);
            return binary(Op::At, T::Numeric, arg(0, T::Character), arg(1, T::Character), pos);
        }
        if (fn == "IIF") {
            count(3, 3);
            int32_t c = arg(0, T::Logical);
            noNull(args[1]);
            noNull(args[2]);
            T ta = node(args[1]).type, tb = node(args[2]).type;
            // Both results need the same type because the node has a single type, fixed before any
            // record is read.
            if (ta != tb)
                fail(pos, std::string("IIF() con resultados de tipos distintos (") + typeName(ta) + " y " +
                              typeName(tb) + ")");
            Node n;
            n.op = Op::Iif;
            n.type = ta;
            n.a = c;
            n.b = args[1];
            n.c = args[2];
            if (ta == T::Character)
                n.width = std::max(node(args[1]).width, node(args[2]).width);
            return add(std::move(n), pos);
        }
        if (fn == "EMPTY") {
            count(1, 1);
            noNull(args[0]);
            return unary(Op::Empty, T::Logical, args[0], pos);
        }
        if (fn == "LEN") {
            count(1, 1);
            return unary(Op::Len, T::Numeric, arg(0, T::Character), pos);
        }
        if (fn == "SPACE") {
            count(1, 1);
            uint32_t w = constLength(arg(0, T::Numeric), "SPACE()");
            // The constant is also passed as operand, which lets fold() replace the whole call by
            // its text.
            return unary(Op::Space, T::Character, args[0], pos, w);
        }
        if (fn == "PADL" || fn == "PADR") {
            count(2, 3);
            int32_t s = arg(0, T::Character);
            uint32_t w = constLength(arg(1, T::Numeric), (fn + "()").c_str());
            int32_t fill = -1;
            if (args.size() == 3) {
                fill = arg(2, T::Character);
            }
            Node n;
            n.op = fn == "PADL" ? Op::Padl : Op::Padr;
            n.type = T::Character;
            n.a = s;
            // The width constant stays an operand although its value is already in n.width; the
            // optional fill text is the third one, or -1 without it.
            n.b = args[1];
            n.c = fill;
            n.width = w;
            return add(std::move(n), pos);
        }
        if (fn == "YEAR" || fn == "MONTH" || fn == "DAY") {
            count(1, 1);
            Op op = fn == "YEAR" ? Op::Year : fn == "MONTH" ? Op::Month : Op::Day;
            return unary(op, T::Numeric, arg(0, T::Date), pos);
        }
        if (fn == "DATE" || fn == "DELETED" || fn == "RECNO") {
            count(0, 0);
            // These values come from outside the fields and so never appear in the fields list;
            // this flag is the only trace of them in the program besides the nodes.
            m_pr.recordState = true;
            Node n;
            n.op = fn == "DATE" ? Op::Today : fn == "DELETED" ? Op::Deleted : Op::Recno;
            n.type = fn == "DATE" ? T::Date : fn == "DELETED" ? T::Logical : T::Numeric;
            return add(std::move(n), pos);
        }
        fail(pos, "función desconocida '" + fn + "'");
    }

    // Only a view of the caller's text. The Program holds its own copy in source, so it does not
    // depend on this one.
    std::string_view m_src;
    const Schema &m_schema;
    bool m_utf8 = true;
    Program m_pr;
    // The single token of lookahead: the first one not yet consumed by the parser.
    Token m_tok;
    // Byte offset just after m_tok, where the next call of next() starts reading.
    size_t m_pos = 0;
};

} // namespace

// The text and the schema are needed only during this call by the compiler itself. Errors in the
// expression arrive as ExpressionError.
Program compileProgram(std::string_view text, const Schema &schema)
{
    return Compiler(text, schema).run();
}

} // namespace xbase::detail
