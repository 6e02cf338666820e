// The expression language: semantics over raw records, result types and widths, errors.

#include "xbase/Expression.h"

#include "ExprTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace xbase;
using exprtest::Record;
using exprtest::schemaOf;

namespace {

const Schema &schema()
{
    // The order of the fields matters: FieldsReadAndBareField expects NOBRA, NUMPRE and DATA at 0,
    // 1 and 2 and MASTER at 9, so a new field belongs at the end. NOTAS is there for the case that
    // expects a memo to be refused.
    static const Schema s = schemaOf("NOBRA,C,8;NUMPRE,C,4;DATA,D,8;NUM,N,10,2;NIVEL,N,1;FACT,L,1;"
                                     "CANT,I,4;PREC,B,8,2;DESCRIP,C,20;MASTER,C,15;NOTAS,M,10");
    return s;
}

Record sampleRecord()
{
    // The record may be returned by value because the schema it refers to is static. Text is
    // stored at full field width, so MASTER holds "0102" and 11 blanks, and NUM is right-aligned
    // as "   1234.50"; several expected results depend on those blanks.
    Record r(schema());
    r.set("NOBRA", "001/2024")
        .set("NUMPRE", "0001")
        .set("DATA", "20240315")
        .set("NUM", "1234.50")
        .set("NIVEL", "9")
        .set("FACT", "T")
        .setInt("CANT", -7)
        .setDouble("PREC", 2.5)
        .set("DESCRIP", "Mu\xF1oz")  // Windows-1252 bytes, as stored
        .set("MASTER", "0102");
    return r;
}

// Compiles afresh on each call and evaluates with the default record number of ctx(), which is why
// RECNO() = 1 holds in the table below. A text that does not compile throws and ends the calling
// test.
bool holds(const std::string &text, const Record &r)
{
    return Expression::compile(text, schema()).evalBool(r.ctx());
}

} // namespace

TEST(Expr, LogicalResultsOverARecord)
{
    const Record r = sampleRecord();
    struct Case { const char *text; bool expected; };
    // The expected values follow from sampleRecord(). MASTER is 15 wide with 4 characters used, so
    // the exact "==" needs SPACE(11). DATA is 15 March 2024: 17 days later is 1 April, and 15 days
    // earlier is 29 February, as 2024 is a leap year. STR(NUM + 0) has lost the field's decimals,
    // so 1234.5 rounds to 1235 in ten places, while STR(NUM) keeps the two decimals.
    const Case cases[] = {
        // string "=": trailing blanks of both sides do not count; "==" is exact
        {"NOBRA = '001/2024'", true},
        {"NOBRA = '001/2024   '", true},
        {"MASTER = '0102'", true},
        {"MASTER == '0102'", false},
        {"MASTER == '0102' + SPACE(11)", true},
        {"MASTER = '01'", false},
        {"MASTER <> '0102'", false},
        {"MASTER # '0103'", true},
        {"MASTER != '0103'", true},
        {"MASTER < '0103' AND MASTER > '0101'", true},
        {"MASTER <= '0102  ' AND MASTER >= '0102'", true},
        // a literal ending in "*" after "=" means "begins with"
        {"MASTER = '01*'", true},
        {"MASTER = '0102*'", true},
        {"MASTER = '02*'", false},
        {"MASTER = '*'", true},
        {"MASTER <> '01*'", false},
        // contains
        {"'102' $ MASTER", true},
        {"'x' $ MASTER", false},
        {"'' $ MASTER", false},
        // dates: CTOD and text in a comparison are DD/MM/YYYY
        {"DATA >= CTOD('01/01/2020')", true},
        {"DATA = CTOD('15/03/2024')", true},
        {"DATA >= '01/01/2025'", false},
        {"DATA <= '15/03/2024' AND DATA >= '15/03/2024'", true},
        {"'14/03/2024' < DATA", true},
        {"YEAR(DATA) = 2024 .and. MONTH(DATA) = 3 .AND. DAY(DATA) = 15", true},
        {"DTOS(DATA) = '20240315'", true},
        {"DTOC(DATA) = '15/03/2024'", true},
        {"DATA + 17 = CTOD('01/04/2024')", true},
        {"17 + DATA = CTOD('01/04/2024')", true},
        {"DATA - 15 = CTOD('29/02/2024')", true},
        {"DATA - CTOD('01/03/2024') = 14", true},
        // numbers of every kind of field
        {"NUM = 1234.5", true},
        {"NUM > 1000 AND NUM < 2000", true},
        {"NIVEL = 9", true},
        {"CANT = -7", true},
        {"PREC * 2 = 5", true},
        {"-NUM + 2 * (NUM - 1000) = 234.5 - 1000", true},
        {"NUM / 2 = 617.25", true},
        // logicals, in every spelling
        {"FACT", true},
        {"FACT = .T.", true},
        {"FACT = True", true},
        {"fact = false", false},
        {"NOT FACT", false},
        {"!FACT", false},
        {".NOT. FACT", false},
        {"NOT(FACT)", false},
        {"FACT .AND. .F.", false},
        {"FACT .OR. .F.", true},
        {"nivel = 9 and not fact or numpre = '0001'", true},
        // STR: a field's own length and decimals; otherwise 10 wide, no decimals
        {"STR(NUM) == '   1234.50'", true},
        {"STR(NIVEL) == '9'", true},
        {"STR(CANT) == '        -7'", true},
        {"STR(NUM + 0) == '      1235'", true},
        {"STR(NUM, 8, 1) == '  1234.5'", true},
        {"STR(1/3, 5, 2) == ' 0.33'", true},
        {"STR(-0.5, 4, 1) == '-0.5'", true},
        {"STR(2.5, 3) == '  3'", true},
        {"STR(123456, 3) == '***'", true},
        {"VAL('  12.5abc') = 12.5", true},
        {"VAL('abc') = 0", true},
        // text functions
        {"SUBSTR(NOBRA,5,4) + SUBSTR(NOBRA,1,3) == '2024001'", true},
        {"SUBSTR(NOBRA, 5) == '2024'", true},
        {"SUBSTR(NOBRA, 20, 2) == ''", true},
        {"LEFT(NOBRA, 3) == '001' AND RIGHT(NOBRA, 4) == '2024'", true},
        {"UPPER(DESCRIP) = 'MUÑOZ'", true},
        {"LOWER(DESCRIP) = 'muñoz'", true},
        {"UPPER(DESCRIP) = 'MUNOZ'", false},
        {"TRIM(MASTER) + 'X' == '0102X'", true},
        {"RTRIM(MASTER) == '0102'", true},
        {"LTRIM('  a ') == 'a '", true},
        {"ALLTRIM('  a  ') == 'a'", true},
        {"LEN(MASTER) = 15 AND LEN(TRIM(MASTER)) = 4", true},
        {"AT('02', MASTER) = 3 AND AT('9', MASTER) = 0", true},
        {"IIF(FACT, 'S', 'N') = 'S'", true},
        {"IIF(NIVEL = 9, 1, 2) = 1", true},
        {"IIF(NIVEL = 1, DATA, DATA + 1) = CTOD('16/03/2024')", true},
        {"EMPTY(NUMPRE)", false},
        {"EMPTY(SPACE(3)) AND EMPTY(0) AND EMPTY(.F.) AND EMPTY(CTOD(''))", true},
        {"PADL('7', 3, '0') == '007' AND PADR('ab', 4) == 'ab  ' AND PADL('abcd', 2) == 'ab'", true},
        {"MASTER - 'X' == '0102X' + SPACE(11)", true},
        {"DELETED()", false},
        {"RECNO() = 1", true},
        {"DATE() > CTOD('01/01/2024')", true},
        // texts as the windows build them
        {"(NIVEL >= 2AND NOBRA <> '') OR NIVEL = 9", true},
        {"NOT DESCRIP = 'x' AND (NIVEL = 9)", true},
        {"NUM <> 0 AND NUM <> NULL", true},
        {"NUM = NULL", false},
        {"T.NOBRA = '001/2024' AND T->NUMPRE = '0001'", true},
        {"\"0102\" = MASTER", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(holds(c.text, r), c.expected);
    }
}

TEST(Expr, BlankFieldsAreNull)
{
    // All the bytes are blanks, those of the binary fields included. CANT therefore holds the
    // integer 0x20202020, an ordinary number, which is why it is expected not to be null.
    Record blank(schema());
    struct Case { const char *text; bool null; };
    // Null passes through arithmetic and through the chosen branch of IIF, but stops at STR, which
    // gives text, and at a comparison, which gives a plain true or false. Character fields are not
    // null when blank.
    const Case nulls[] = {{"NUM", true}, {"NIVEL + 1", true}, {"DATA", true}, {"DATA + 1", true},
                          {"FACT", true}, {"NOBRA", false}, {"CANT", false}, {"STR(NUM)", false},
                          {"IIF(.T., NUM, 0)", true}, {"NULL = NULL", false}};
    for (const auto &c : nulls) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expression::compile(c.text, schema()).isNull(blank.ctx()), c.null);
    }
    // In comparisons and functions a null acts as the zero of its type: a blank date is day 0 and
    // so comes before 1900, its YEAR is 0, and a blank NUM prints as "0.00" right-aligned in its
    // ten places.
    const char *trueOnBlank[] = {
        "NUM = NULL", "NULL = NUM", "EMPTY(DATA)", "EMPTY(NUM)", "NOT FACT", "DTOS(DATA) = ''",
        "DATA < CTOD('01/01/1900')", "DATA = CTOD('')", "DATA = '  /  /    '", "YEAR(DATA) = 0",
        "STR(NUM) == '      0.00'", "EMPTY(NOBRA)"};
    for (const char *t : trueOnBlank) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(holds(t, blank));
    }
    // Both halves are false on a blank number: it counts as 0 in the first, and the second tests
    // for null itself.
    EXPECT_FALSE(holds("(NUM <> 0 AND NUM <> NULL)", blank));
    // The typed getters return 0 for a null, the same as for a real zero, so a caller who must
    // tell them apart has to ask isNull().
    auto date = Expression::compile("DATA", schema());
    EXPECT_EQ(date.evalDate(blank.ctx()), 0);
    EXPECT_EQ(Expression::compile("NUM", schema()).evalNumber(blank.ctx()), 0.0);

    // '?' is also an unknown logical; 'Y' and 'y' are true, 'N' false.
    Record r(schema());
    auto fact = Expression::compile("FACT", schema());
    // The first entry names std::tuple so that the element type of the list can be deduced; the
    // braced entries after it are converted to that type.
    for (auto [stored, value, null] : {std::tuple{"?", false, true}, {"Y", true, false}, {"y", true, false},
                                       {"t", true, false}, {"N", false, false}, {"f", false, false}}) {
        // The expression is compiled once and the record's bytes change under it, so each result
        // must come from the context passed in and not from an earlier evaluation.
        r.set("FACT", stored);
        EXPECT_EQ(fact.evalBool(r.ctx()), value) << stored;
        EXPECT_EQ(fact.isNull(r.ctx()), null) << stored;
    }
}

TEST(Expr, DeletedAndRecnoReadTheRecordState)
{
    Record r = sampleRecord();
    r.deleted(true);
    auto e = Expression::compile("DELETED() .AND. RECNO() = 42", schema());
    EXPECT_TRUE(e.usesRecordState());
    // The record number comes from the caller through ctx(42), not from the record's bytes; the
    // deletion mark is the first byte of the record, set to '*' by deleted(true).
    EXPECT_TRUE(e.evalBool(r.ctx(42)));
    r.deleted(false);
    // The record number still matches here, so the false result can come only from the cleared
    // deletion mark.
    EXPECT_FALSE(e.evalBool(r.ctx(42)));
    EXPECT_FALSE(Expression::compile("NOBRA", schema()).usesRecordState());
}

TEST(Expr, TypesAndKeyWidths)
{
    struct Case { const char *text; ExprType type; uint16_t width; };
    // The width is fixed at compile time as the most the text can take, whatever the record holds.
    // Sums add up: 8 + 4 + 8 = 20 for the first case. IIF takes the wider branch, so 4 + 15 + 1 =
    // 20 in the compound one. LEFT(NOBRA, 30) stops at the field's 8, SUBSTR(NOBRA, 5) leaves 4,
    // and TRIM keeps 15 because a full field loses nothing. Numbers and dates take 8, logicals 1.
    const Case cases[] = {
        {"NOBRA+NUMPRE+DTOS(DATA)", ExprType::Character, 20},
        {"STR(NUM)", ExprType::Character, 10},
        {"STR(NIVEL)", ExprType::Character, 1},
        {"STR(CANT)", ExprType::Character, 10},
        {"STR(PREC)", ExprType::Character, 10},
        {"STR(NUM + 1)", ExprType::Character, 10},
        {"STR(NUM, 5)", ExprType::Character, 5},
        {"SUBSTR(NOBRA,5,4)+SUBSTR(NOBRA,1,4)", ExprType::Character, 8},
        {"SUBSTR(NOBRA, 5)", ExprType::Character, 4},
        {"SUBSTR(NOBRA, NIVEL, 2)", ExprType::Character, 2},
        {"LEFT(MASTER, 3)", ExprType::Character, 3},
        {"LEFT(NOBRA, 30)", ExprType::Character, 8},
        {"IIF(FACT, NOBRA, MASTER)", ExprType::Character, 15},
        {"NUMPRE+IIF(NOBRA='0000',MASTER,NOBRA)+STR(NIVEL)", ExprType::Character, 20},
        {"UPPER(DESCRIP)", ExprType::Character, 20},
        {"TRIM(MASTER)", ExprType::Character, 15},
        {"DTOC(DATA)", ExprType::Character, 10},
        {"SPACE(5)", ExprType::Character, 5},
        {"PADL(NOBRA, 12)", ExprType::Character, 12},
        {"MASTER - NOBRA", ExprType::Character, 23},
        {"'abc'", ExprType::Character, 3},
        {"NUM", ExprType::Numeric, 8},
        {"CANT * 2", ExprType::Numeric, 8},
        {"DATA", ExprType::Date, 8},
        {"CTOD('01/02/2003')", ExprType::Date, 8},
        {"FACT", ExprType::Logical, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto e = Expression::compile(c.text, schema());
        EXPECT_EQ(e.type(), c.type);
        EXPECT_EQ(e.width(), c.width);
    }
}

// FACT is true, so the 4-character branch is chosen, but it is filled with 11 blanks to the 15 of
// MASTER. Without that filling the '|' would land at byte 5 instead of byte 16, and the later
// parts of a key would shift from record to record.
TEST(Expr, IifBranchesOfDifferentWidthKeepTheKeyAligned)
{
    Record r = sampleRecord();
    auto e = Expression::compile("IIF(FACT, NUMPRE, MASTER) + '|'", schema());
    EXPECT_EQ(e.width(), 16);
    EXPECT_EQ(e.evalString(r.ctx()), "0001           |");
}

TEST(Expr, StringResultsAndPaddedKeys)
{
    Record r = sampleRecord();
    auto key = Expression::compile("NOBRA+NUMPRE+DTOS(DATA)", schema());
    EXPECT_EQ(key.evalString(r.ctx()), "001/2024000120240315");
    char buf[64];
    // The overload that takes a buffer returns the length written. This is an ASSERT because the
    // next check reads 20 bytes of the buffer and would look at unset ones if fewer had been
    // written.
    ASSERT_EQ(key.evalString(r.ctx(), buf), 20u);
    EXPECT_EQ(std::string(buf, 20), "001/2024000120240315");

    auto trimmed = Expression::compile("TRIM(MASTER)", schema());
    EXPECT_EQ(trimmed.evalString(r.ctx()), "0102");
    // The buffer is filled with 'x' first to show where evalPadded stops: it must write the 4
    // characters and 11 blanks of the expression's width and leave byte 16 alone. evalString on
    // the same expression gives just the 4 characters.
    std::memset(buf, 'x', sizeof buf);
    trimmed.evalPadded(r.ctx(), buf);
    EXPECT_EQ(std::string(buf, 16), "0102           x");

    auto upper = Expression::compile("UPPER(DESCRIP)", schema());
    auto v = upper.evaluate(r.ctx());
    EXPECT_EQ(v.type, ExprType::Character);
    // UPPER works on the stored Windows-1252 bytes, turning F1 into D1, and keeps the field's
    // trailing blanks: 5 letters and 15 blanks make the 20 of DESCRIP.
    EXPECT_EQ(v.text, std::string("MU\xD1OZ") + std::string(15, ' '));
    auto d = Expression::compile("DATA", schema()).evaluate(r.ctx());
    EXPECT_EQ(d.type, ExprType::Date);
    EXPECT_EQ(d.julian, julianFromYmd(2024, 3, 15));
    EXPECT_FALSE(d.null);
}

TEST(Expr, FieldsReadAndBareField)
{
    auto e = Expression::compile("nobra+NUMPRE+DTOS(data)+nobra", schema());
    // NOBRA is read twice but listed once, and names match whatever their case. fieldNames() gives
    // the schema's spelling, not that of the text.
    EXPECT_EQ(e.fieldIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e.fieldNames(), (std::vector<std::string>{"NOBRA", "NUMPRE", "DATA"}));
    // A compound expression has no bare field, which is told by -1, since 0 is a valid index.
    EXPECT_EQ(e.bareField(), -1);
    // Blanks around the name and a different case still count as a bare field.
    EXPECT_EQ(Expression::compile("  master ", schema()).bareField(), 9);
    EXPECT_TRUE(Expression::compile("DATE() > CTOD('01/01/2000')", schema()).fieldIndexes().empty());
}

TEST(Expr, MalformedExpressionsNameTheTextAndPosition)
{
    struct Case { const char *text; size_t position; const char *reason; };
    // Positions count from 1, in bytes of the text. Where something is missing at the end the
    // position is one past it: "NOBRA+" has 6 characters and reports 7. A wrong operand type
    // points at the operator, a wrong argument count at the function's name, and a bad date at its
    // opening quote. The case with 'Łódź' fails because Ł and ź have no Windows-1252 byte.
    const Case cases[] = {
        {"NOBRA+", 7, "falta un operando"},
        {"NOBRA = 'abc", 9, "cadena sin cerrar"},
        {"FOO = 1", 1, "campo desconocido 'FOO'"},
        {"NOBRA + 1", 7, "no se puede sumar"},
        {"NUM = 'x'", 5, "no se puede comparar"},
        {"SUBSTR(NOBRA)", 1, "número de argumentos"},
        {"XYZ(1)", 1, "función desconocida 'XYZ'"},
        {"(NIVEL = 1", 11, "se esperaba ')'"},
        {"NIVEL = 1)", 10, "se esperaba el final"},
        {"NOTAS = ''", 1, "memo"},
        {"NUM > NULL", 5, "NULL"},
        {"NULL", 1, "NULL"},
        {"", 1, "vacía"},
        {"   ", 4, "vacía"},
        {"DATA >= '31/02/2020'", 9, "fecha incorrecta"},
        {"CTOD('2020-01-01')", 6, "fecha incorrecta"},
        {"NIVEL = 1 AND", 14, "falta un operando"},
        {"NOBRA @ 1", 7, "carácter no válido '@'"},
        {"FACT AND NIVEL", 10, "lógico"},
        {"STR(NUM, NIVEL)", 10, "constante"},
        {"IIF(FACT, 1, 'a')", 1, "tipos distintos"},
        {"DESCRIP = 'Łódź'", 11, "caracteres"},
        {"MUÑOZ = 1", 3, "carácter no válido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Caught by hand and not with EXPECT_THROW because the position and the message are
        // checked too. Another type of exception would leave the loop and fail the whole test.
        try {
            Expression::compile(c.text, schema());
            ADD_FAILURE() << "compiled";
        } catch (const ExpressionError &e) {
            EXPECT_EQ(e.position(), c.position);
            const std::string msg = e.what();
            // Searching backwards from offset 0 can match only at the start, so this checks a
            // prefix: the full text of the expression and the position must come first in the
            // message.
            EXPECT_EQ(msg.rfind("Expresión incorrecta '" + std::string(c.text) + "' (posición " +
                                    std::to_string(c.position) + "): ",
                                0),
                      0u)
                << msg;
            // The reason is matched as a fragment, so its wording may change around these words
            // without breaking the test.
            EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
        }
    }
}

TEST(Expr, TypedEvaluationOfTheWrongTypeThrows)
{
    Record r = sampleRecord();
    // The expression itself is valid; the error comes at evaluation, when a getter is asked for a
    // type other than type(). Nothing is converted silently.
    auto e = Expression::compile("NOBRA", schema());
    EXPECT_THROW(e.evalNumber(r.ctx()), ExpressionError);
    EXPECT_THROW(e.evalBool(r.ctx()), ExpressionError);
    // A default-constructed Expression has nothing compiled in it and must throw as well.
    EXPECT_THROW(Expression().evalBool(r.ctx()), ExpressionError);
}

TEST(Expr, CopiesEvaluateIndependently)
{
    Record a = sampleRecord();
    Record b = sampleRecord();
    b.set("NOBRA", "002/2025");
    auto e1 = Expression::compile("UPPER(NOBRA)+'-'", schema());
    // The copy is made before either one is evaluated, then both run on different records.
    Expression e2 = e1;
    std::string_view v1 = e1.evalString(a.ctx());
    // Both views are taken before either is compared. If the copies shared the buffer for their
    // result, this call would overwrite the first one and v1 would read "002/2025-".
    std::string_view v2 = e2.evalString(b.ctx());
    EXPECT_EQ(v1, "001/2024-");
    EXPECT_EQ(v2, "002/2025-");
    // From here e2 has been moved from and is not used again, nor is v2, whose text may have
    // belonged to it.
    Expression moved = std::move(e2);
    EXPECT_EQ(moved.evalString(a.ctx()), "001/2024-");
}

TEST(Expr, DateConversions)
{
    EXPECT_EQ(julianFromYmd(2000, 1, 1), 2451545);
    EXPECT_EQ(julianFromDbf("20000101"), 2451545);
    EXPECT_EQ(julianFromDbf("        "), 0);
    // A stored date that does not exist reads as 0, the same as a blank one, because 2023 has no
    // 29 February. julianFromDmy tells the two apart: 0 for blank text and -1 for text that is not
    // a real DD/MM/YYYY date, so that a typing error can be reported.
    EXPECT_EQ(julianFromDbf("20230229"), 0);
    EXPECT_EQ(julianFromDmy("01/01/2000"), 2451545);
    EXPECT_EQ(julianFromDmy("1/1/2000"), 2451545);
    EXPECT_EQ(julianFromDmy("29/02/2024"), julianFromYmd(2024, 2, 29));
    EXPECT_EQ(julianFromDmy("30/12/1899"), julianFromYmd(1899, 12, 30));
    EXPECT_EQ(julianFromDmy(""), 0);
    EXPECT_EQ(julianFromDmy("  /  /    "), 0);
    EXPECT_EQ(julianFromDmy("29/02/2023"), -1);
    EXPECT_EQ(julianFromDmy("2024-01-01"), -1);
    EXPECT_EQ(julianFromDmy("01/13/2024"), -1);
    // Goes from day number to calendar date and back, which must return the same number.
    for (int32_t j : {2299161, 2415021, 2451545, 2460385, 5373484}) {
        int y, m, d;
        ymdFromJulian(j, y, m, d);
        EXPECT_EQ(julianFromYmd(y, m, d), j);
    }
    // A stored date reads as the calendar's day number for every year, month and day it can
    // spell, real or not (0 when not).
    int wrong = 0;
    // The ranges run one step outside the calendar at both ends, months 0 and 13 and days 0 and
    // 32, so that impossible dates are compared too. That makes 10000 × 14 × 33 = 4,620,000 dates.
    for (int y = 0; y <= 9999; ++y)
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d) {
                // Exactly eight digits with no terminator, as in a record: 9 February 2024 becomes
                // "20240209". The array must not be treated as a C string, hence the explicit
                // length when it is printed.
                const char s[8] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                                   char('0' + y % 10),   char('0' + m / 10),       char('0' + m % 10),
                                   char('0' + d / 10),   char('0' + d % 10)};
                // The counter moves only on a mismatch, because && stops at the first false
                // operand. The first five are reported in detail and the rest just counted, so
                // that a broken rule does not print millions of lines.
                if (julianFromDbf(s) != julianFromYmd(y, m, d) && ++wrong <= 5)
                    ADD_FAILURE() << std::string(s, 8) << " reads as " << julianFromDbf(s);
            }
    EXPECT_EQ(wrong, 0);
}

// What a table may hold in a D or N field, however it got there, read as keys and numbers:
// DTOS of a stored date gives the date the calendar makes of it, and anything that is not
// a real date gives the blank date, alone or inside a compound key.
TEST(Expr, StoredDatesAndNumbersAsTheyStand)
{
    Record r = sampleRecord();
    auto dtos = Expression::compile("DTOS(DATA)", schema());
    // The date sits between two copies of NUMPRE, so a date of the wrong length would also
    // displace the second "0001".
    auto key = Expression::compile("NUMPRE+DTOS(DATA)+NUMPRE", schema());
    // Builds the expected text by another road than DTOS: to a day number, back to year, month and
    // day, and printed with leading zeros. "20240229" comes back unchanged; "20230229" gives day 0
    // and so eight blanks.
    auto calendar = [](const std::string &stored) {
        const int32_t j = julianFromDbf(stored.c_str());
        if (!j)
            return std::string(8, ' ');
        int y, m, d;
        ymdFromJulian(j, y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return std::string(buf);
    };
    // Dates at the edges of the rules: 29 February exists in 2000 but not in 1900 or 2100, month
    // and day may be 00, and blanks or dashes may stand where digits belong.
    std::vector<std::string> stored = {"20240229", "20230229", "19000229", "20000229", "21000229", "20231301",
                                       "20230001", "20230100", "20230431", "00000101", "00010101", "99991231",
                                       "2023 2 1", "2023021 ", "        ", "abcdefgh", "2023-2-1", "\xB2\xB0\xB2\xB3\xB0\xB1\xB0\xB1"};
    // Adds each day of these years, leap and common ones, including the first and last years that
    // can be stored. The loop walks day numbers, so it needs no month lengths.
    for (int y : {1, 4, 100, 1582, 1600, 1899, 1900, 2000, 2024, 2100, 9999})
        for (int32_t j = julianFromYmd(y, 1, 1); j <= julianFromYmd(y, 12, 31); ++j) {
            int yy, m, d;
            ymdFromJulian(j, yy, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", yy, m, d);
            stored.push_back(buf);
        }
    // The key is exactly 4 + 8 + 4 = 16 bytes and evalPadded adds no terminator, so the buffer
    // fits with nothing to spare. A longer key needs a larger one.
    char out[16];
    for (const std::string &s : stored) {
        SCOPED_TRACE(s);
        // The same record and the same two compiled expressions serve all the dates; only these
        // eight bytes change between rounds.
        r.set("DATA", s);
        const std::string expected = calendar(s);
        EXPECT_EQ(dtos.evalString(r.ctx()), expected);
        key.evalPadded(r.ctx(), out);
        // With an unreal date the middle is eight blanks and both "0001" stay in place, so the key
        // keeps its length.
        EXPECT_EQ(std::string(out, 16), "0001" + expected + "0001");
    }

    // A field 20 wide gives room for more digits than a double holds exactly. The schema is a
    // local and must outlive the record below, which refers to it.
    const Schema wide = schemaOf("N,N,20,5");
    Record n(wide);
    auto num = Expression::compile("N", wide);
    struct Case { const char *stored; double value; };
    // Reading stops at the first character that cannot continue the number and keeps what came
    // before: "12.5.3" gives 12.5, "1e5" gives 1 because exponents are not read, and "- 5" gives 0
    // because no digit follows the sign. Text with no digits at all gives 0, not an error.
    const Case numbers[] = {
        {"-499769.68", -499769.68}, {"  -0.00", 0}, {"0", 0}, {"5.", 5}, {".5", 0.5}, {"-.25", -0.25},
        {"+7.25", 7.25}, {"12.5.3", 12.5}, {"1e5", 1}, {"1 2", 1}, {"- 5", 0}, {"-", 0}, {".", 0},
        {"***", 0}, {"0000000012.3", 12.3}, {"0.0000000001", 1e-10}, {"000000000000000001", 1},
        {"999999999999999", 999999999999999.0}, {"1234567890.12345", 1234567890.12345},
        {"12345678901234567", 12345678901234567.0}, {"1234567890.123456", 1234567890.123456},
        {"99999999999999999999", 99999999999999999999.0}};
    for (const Case &c : numbers) {
        SCOPED_TRACE(c.stored);
        // Record::set aligns numbers to the right, so the shorter texts reach the expression with
        // blanks in front, which must be skipped.
        n.set("N", c.stored);
        // Compared exactly and not within a tolerance: even a text of 17 or 20 digits must give
        // the same double as the literal in the source.
        EXPECT_EQ(num.evalNumber(n.ctx()), c.value);
    }
}
