#pragma once
// Internal form of a compiled expression: a flat array of typed nodes (children by index),
// evaluated by a recursive switch. Character nodes that build a value own a slice of one
// scratch buffer, sized at compile time, so evaluation never allocates.

#include "xbase/Expression.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase::detail {

enum class Op : uint8_t {
    // leaves
    Const,          // folded constant of any type (text in `text`)
    Null,           // the NULL literal (only inside comparisons, compiled away)
    FieldC, FieldN, FieldI, FieldB, FieldD, FieldL,
    Deleted, Recno, Today,
    // numeric
    Neg, Add, Sub, Mul, Div,
    DateAddN,       // date + number (either order: a is the date)
    DateSubN,       // date - number
    DateSubD,       // date - date -> days
    Val, At, Len, Year, Month, Day,
    // character
    Concat, ConcatMove, // "+" and "-" on strings
    Dtos, Dtoc, Str, Substr, Left, Right, Upper, Lower, Trim, Ltrim, Alltrim, Space, Padl, Padr,
    // date
    Ctod,
    // logical
    Not, And, Or,
    CmpC, CmpExactC, BeginsWith, Contains, CmpN, CmpD, CmpL,
    IsNull,
    Empty,
    // any type
    Iif,
};

// Comparison kinds for Cmp* nodes.
enum class Rel : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

struct Node {
    Op op = Op::Const;
    ExprType type = ExprType::Logical;
    Rel rel = Rel::Eq;
    bool nullConst = false;   // Const: a null value (blank date, NULL)
    int32_t a = -1, b = -1, c = -1;  // children
    uint32_t width = 0;       // Character: maximum length of the value
    uint32_t scratch = 0;     // Character: offset of this node's slice of the scratch buffer
    // Fields: offset and length in the record; Str: length and decimals.
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t decimals = 0;
    int fieldIndex = -1;
    // Const values
    double number = 0;
    int32_t julian = 0;
    bool logical = false;
    std::string text;
    size_t position = 0;      // 1-based position in the source, for messages
    bool literal = false;     // Const written as a string literal (not computed)
    bool ownsScratch = false; // Character node with its own slice of the scratch buffer
};

struct Program {
    std::string source;
    std::vector<Node> nodes;
    int32_t root = -1;
    std::vector<int> fields;
    std::vector<std::string> fieldNames;
    bool recordState = false;
    int bareField = -1;
    uint8_t decimals = 0;
    mutable std::vector<char> scratch;
};

// Shared with the parser: evaluation primitives (ExprEval.cpp).
struct StrRef {
    const char *p;
    uint32_t n;
};
double evalNum(const Program &pr, int32_t i, const RecordContext &ctx);
int32_t evalDateNode(const Program &pr, int32_t i, const RecordContext &ctx);
bool evalLogic(const Program &pr, int32_t i, const RecordContext &ctx);
StrRef evalStr(const Program &pr, int32_t i, const RecordContext &ctx);
bool evalNull(const Program &pr, int32_t i, const RecordContext &ctx);

// Number text as stored in N fields and written in expressions: optional blanks, sign,
// digits, decimal point. `ok` false when nothing numeric is there (a blank field).
double parseNumber(const char *p, size_t n, bool *ok);

Program compileProgram(std::string_view text, const Schema &schema);

} // namespace xbase::detail
