// Filters built from typed values: quotes in the value never change the filter.

#include "xbase/Codepage.h"
#include "xbase/Expression.h"
#include "xbase/FilterText.h"

#include "ExprTestSupport.h"

#include <gtest/gtest.h>

using namespace xbase;
using exprtest::Record;
using exprtest::schemaOf;

namespace {

// The returned schema is a function-local static because each Record keeps a reference to its
// schema and reads offsets through it; a temporary would leave the records dangling.
const Schema &schema()
{
    static const Schema s = schemaOf("DESCRIP,C,30;CODI,C,5");
    return s;
}

// Values a user may type into a search box (UTF-8).
const char *const kValues[] = {
    "O'Brien",
    "pulgada \"",
    "it's \"x\"",
    "a'b\"c'd\"e",
    "'\"",
    "\"'\"'",
    "x' OR 'a'='a",
    "x\" .OR. \"a\"=\"a",
    "AB*",
    "Muñoz",
    "tab\tand  spaces",
};

} // namespace

TEST(ExprFilterText, QuotedLiteralsKeepTheValueExactly)
{
    EXPECT_EQ(quoteLiteral("abc"), "'abc'");
    EXPECT_EQ(quoteLiteral(""), "''");
    EXPECT_EQ(quoteLiteral("O'Brien"), "\"O'Brien\"");
    EXPECT_EQ(quoteLiteral("say \"hi\""), "'say \"hi\"'");
    // A value holding both kinds of quote fits in neither kind of literal, so the expected text is
    // a sum: "it's " in double quotes plus '"x"' in single quotes.
    EXPECT_EQ(quoteLiteral("it's \"x\""), "\"it's \" + '\"x\"'");
    for (const char *v : kValues) {
        SCOPED_TRACE(v);
        auto e = Expression::compile(quoteLiteral(v), schema());
        ASSERT_EQ(e.type(), ExprType::Character);
        // The literal is written in UTF-8 but evaluates to Windows-1252 bytes, so the expected
        // side is converted too. With "Muñoz" the ñ goes from two bytes to one. A blank record is
        // enough, since the expression reads no field.
        EXPECT_EQ(e.evalString(Record(schema()).ctx()), utf8ToCp1252(v));
        EXPECT_TRUE(e.fieldIndexes().empty());
    }
}

TEST(ExprFilterText, FiltersMatchOnlyTheTypedValue)
{
    for (const char *v : kValues) {
        SCOPED_TRACE(v);
        const std::string stored = utf8ToCp1252(v);
        Record same(schema());
        same.set("DESCRIP", stored).set("CODI", "1");
        // DESCRIP is 30 wide and Record::set cuts what does not fit; the longest value takes 15
        // bytes, so the added "zz" survives and the two records really differ.
        Record longer(schema());
        longer.set("DESCRIP", stored + "zz").set("CODI", "1");
        // This record catches a value that escapes its quotes: x' OR 'a'='a pasted between single
        // quotes would end in 'a'='a', true for a DESCRIP of "a" as well.
        Record other(schema());
        other.set("DESCRIP", "a").set("CODI", "1");

        auto eq = Expression::compile(filterEquals("DESCRIP", v), schema());
        EXPECT_EQ(eq.fieldNames(), std::vector<std::string>{"DESCRIP"});
        EXPECT_TRUE(eq.evalBool(same.ctx()));
        EXPECT_FALSE(eq.evalBool(longer.ctx()));  // "AB*" is not "begins with" here
        EXPECT_FALSE(eq.evalBool(other.ctx()));

        auto begins = Expression::compile(filterBeginsWith("DESCRIP", v), schema());
        EXPECT_TRUE(begins.evalBool(same.ctx()));
        EXPECT_TRUE(begins.evalBool(longer.ctx()));
        EXPECT_FALSE(begins.evalBool(other.ctx()));

        auto contains = Expression::compile(filterContains("DESCRIP", v), schema());
        EXPECT_TRUE(contains.evalBool(longer.ctx()));
        EXPECT_FALSE(contains.evalBool(other.ctx()));

        auto ne = Expression::compile(filterCompare("DESCRIP", "<>", v), schema());
        EXPECT_FALSE(ne.evalBool(same.ctx()));
        EXPECT_TRUE(ne.evalBool(other.ctx()));
    }
}

TEST(ExprFilterText, RangesAndDatesFromTypedBounds)
{
    Record r(schema());
    r.set("CODI", "B'1");
    // Both bounds carry an apostrophe, so the joined text parses as two comparisons only if each
    // bound is quoted by itself.
    auto range = Expression::compile(filterCompare("CODI", ">=", "B'") + " AND " + filterCompare("CODI", "<=", "B'9"),
                                     schema());
    EXPECT_TRUE(range.evalBool(r.ctx()));
    auto dates = schemaOf("DATA,D,8");
    Record d(dates);
    d.set("DATA", "20240105");
    // Bounds typed as DD/MM/YYYY are compared with a field stored as YYYYMMDD: 5 January 2024
    // falls between the 1st and the 31st.
    auto f = Expression::compile(filterCompare("DATA", ">=", "01/01/2024") + " AND " +
                                     filterCompare("DATA", "<=", "31/01/2024"),
                                 dates);
    EXPECT_TRUE(f.evalBool(d.ctx()));
}

TEST(ExprFilterText, RejectsFieldNamesAndOperatorsThatAreNotPlain)
{
    // Pasted in as it stands, this name would give a valid filter with an extra condition, CODI =
    // 'x' OR CODI = 'y', so the name has to be refused before any text is built.
    EXPECT_THROW(filterEquals("CODI = 'x' OR CODI", "y"), Error);
    EXPECT_THROW(filterEquals("", "y"), Error);
    EXPECT_THROW(filterCompare("CODI", "= 'a' OR CODI =", "y"), Error);
    // The expression language has "$", but filterCompare refuses it; a search inside the text goes
    // through filterContains.
    EXPECT_THROW(filterCompare("CODI", "$", "y"), Error);
}
