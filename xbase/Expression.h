#pragma once
// The expression language of index keys and filters.
//
// An expression is compiled once against a table's schema (parse, type check, resolve field
// offsets) and then evaluated per record over the raw record bytes. Evaluation never allocates:
// character results go into a buffer owned by the compiled expression (sized at compile time to
// the expression's fixed width), numbers and dates are plain values.
//
// Types and widths follow the xBase rules the index files need:
//   Character  fixed width in bytes (field length; SUBSTR(x,a,b) = b; LEFT/RIGHT(x,n) = n;
//              a + b = sum; IIF = max of both branches; DTOS = 8; DTOC = 10; STR(x,n) = n;
//              STR(field) = field length; STR(other) = 10; UPPER/LOWER/TRIM keep the width)
//   Numeric    double (N, F, I, B fields and arithmetic)
//   Date       Julian day number (0 for a blank date)
//   Logical    bool
//
// Semantics the rest of the system relies on:
//   - string "=" ignores trailing blanks of both sides; "==" compares exactly;
//   - a string literal ending in "*" on the right of "=" means "begins with";
//   - "$" is "is contained in";
//   - dates in strings (CTOD, DTOC) are DD/MM/YYYY;
//   - UPPER/LOWER follow Windows-1252;
//   - IIF() of two character values of different widths pads the shorter one with blanks,
//     so that the parts of a compound key after it stay aligned;
//   - "x = NULL" / "x <> NULL" ask whether x is null;
//   - a blank N/F/D/L field is null: isNull() says so, evalNumber() gives 0, evalDate() 0,
//     evalBool() false.
//
// A compiled Expression is not safe for concurrent evaluation from several threads (it owns
// the scratch buffer); copy it, or compile one per thread. Copies are independent.

#include "xbase/Error.h"
#include "xbase/Field.h"
#include "xbase/KeyEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

enum class ExprType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

// A generic result, for dataset filters and calculated values. `text` points into the
// expression's scratch buffer and stays valid until the next evaluation of the same expression.
struct ExprValue {
    ExprType type = ExprType::Logical;
    bool null = false;
    bool logical = false;
    double number = 0;          // Numeric
    int32_t julian = 0;         // Date (0 for blank)
    std::string_view text;      // Character (may be shorter than width() after TRIM etc.)
};

namespace detail { struct Program; }

class Expression {
public:
    Expression();  // an empty expression: valid() is false
    ~Expression();
    Expression(const Expression &other);
    Expression &operator=(const Expression &other);
    Expression(Expression &&other) noexcept;
    Expression &operator=(Expression &&other) noexcept;

    // Parses and type-checks `text` against `schema`. Field names in any case; "ALIAS.FIELD"
    // and "ALIAS->FIELD" are accepted and the alias ignored. The text is UTF-8 and string
    // literals are compared as their Windows-1252 bytes (text that is not valid UTF-8, such as
    // a key expression read from an index file, is taken as Windows-1252). Throws ExpressionError
    // ("Expresión incorrecta '<text>' (posición N): <reason>") with the 1-based position.
    static Expression compile(std::string_view text, const Schema &schema);

    bool valid() const { return m_program != nullptr; }
    const std::string &text() const;
    ExprType type() const;
    // Character: fixed (maximum) width in bytes. Numeric and Date: 8 (their key size).
    // Logical: 1.
    uint16_t width() const;
    // Numeric results of STR-free numeric expressions over a single N field: its decimals;
    // otherwise 0. Informative only.
    uint8_t decimals() const;

    // Indexes (into the schema) of the fields the expression reads, in order of first use,
    // without duplicates; and their names.
    const std::vector<int> &fieldIndexes() const;
    std::vector<std::string> fieldNames() const;
    // If the whole expression is one bare field, its index in the schema; otherwise -1.
    // (Lets an index copy the field bytes directly.)
    int bareField() const;
    // True when the expression reads DELETED(), RECNO() or DATE() besides fields.
    bool usesRecordState() const;

    // Evaluation. The typed calls require the matching type() (they throw ExpressionError
    // otherwise, at the call, never silently convert).
    //
    // Character: the value, possibly shorter than width() (TRIM, ALLTRIM ...). It points into
    // the expression's scratch buffer or straight into the record bytes (a bare field), and
    // stays valid until the next evaluation and while the record bytes are unchanged.
    std::string_view evalString(const RecordContext &ctx) const;
    // Character: writes the value into `out` (at least width() bytes) and returns its length.
    size_t evalString(const RecordContext &ctx, char *out) const;
    // Character: writes exactly width() bytes into `out`, blank-padded (an index key).
    void evalPadded(const RecordContext &ctx, char *out) const;
    double evalNumber(const RecordContext &ctx) const;
    int32_t evalDate(const RecordContext &ctx) const;   // Julian day, 0 when blank
    bool evalBool(const RecordContext &ctx) const;
    // True when the result is null: a bare blank N/F/D/L field, NULL, or an operation whose
    // operand was such a value (blank date arithmetic, ...).
    bool isNull(const RecordContext &ctx) const;
    ExprValue evaluate(const RecordContext &ctx) const;

private:
    std::unique_ptr<detail::Program> m_program;
};

// Julian day numbers, as the date keys of the index files use them (2000-01-01 = 2451545);
// the conversion itself is KeyEncoding's julianDay()/fromJulianDay()/julianFromDbf().
inline int32_t julianFromYmd(int year, int month, int day) { return julianDay(year, month, day); }
inline void ymdFromJulian(int32_t julian, int &year, int &month, int &day) { fromJulianDay(julian, year, month, day); }
// "DD/MM/YYYY" (as typed in filters) to a Julian day; blank gives 0; an invalid date gives -1.
int32_t julianFromDmy(std::string_view ddmmyyyy);

} // namespace xbase
