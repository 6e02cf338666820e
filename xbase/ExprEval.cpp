// Evaluation of compiled expressions over raw record bytes, and the Expression class.

#include "xbase/Codepage.h"
#include "xbase/ExprProgram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace xbase {

// ---- dates ---------------------------------------------------------------------------------

namespace {

// Tests plain ASCII digits by range, so the result doesn't depend on the program's locale.
inline bool digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Reads a day/month/year text. Returns the day number, 0 for a blank date and -1 for text that is
// not a date, so a caller must tell three outcomes apart; the CTOD case in evalDateNode folds the
// last two into 0.
int32_t julianFromDmy(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    s = s.substr(b, e - b);
    // Blank, or the blank date picture "  /  /    ".
    if (s.find_first_not_of(" /") == std::string_view::npos)
        return 0;
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    // Index of the part being filled: 0 day, 1 month, 2 year. Blanks inside the text are skipped,
    // so " 5/ 3/2024" reads as 5, 3 and 2024.
    int k = 0;
    for (char c : s) {
        if (digit(c)) {
            // Four digits at most in a part, which also keeps the sum at 9999 or less, far from
            // overflowing an int.
            if (digits[k] >= 4)
                return -1;
            part[k] = part[k] * 10 + (c - '0');
            ++digits[k];
        } else if (c == '/' || c == '-' || c == '.') {
            // A third separator is refused here, before k could index past the three-element
            // arrays.
            if (++k > 2)
                return -1;
        } else if (c != ' ') {
            return -1;
        }
    }
    // All three parts must be present. Four digits were allowed above for any part, so day and
    // month are held to two here.
    if (k != 2 || !digits[0] || !digits[1] || !digits[2] || digits[0] > 2 || digits[1] > 2)
        return -1;
    int y = part[2];
    // "05/03/49" gives 2049 and "05/03/50" gives 1950. A year written with three or four digits is
    // taken literally.
    if (digits[2] <= 2)
        y += y < 50 ? 2000 : 1900;  // two-digit years: 1950..2049
    if (!validDate(y, part[1], part[0]))
        return -1;
    return julianFromYmd(y, part[1], part[0]);
}

namespace detail {

// ---- numbers -------------------------------------------------------------------------------

double parseNumber(const char *p, size_t n, bool *ok)
{
    // Powers of ten up to 1e22 are exactly representable as doubles; 1e23 is not, which is why the
    // table ends here and the fast path below requires frac <= 22.
    static const double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    size_t start = i;
    bool neg = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        neg = p[i++] == '-';
    // Every N field of every row read goes through here: one test a character. `digits`
    // counts from the first digit that is not a leading zero; past 15 of them the exact
    // rounding below takes over, so a mantissa that overflowed is never used.
    uint64_t mant = 0;
    int digits = 0, frac = 0;
    const size_t intFrom = i;
    // The unsigned subtraction turns characters below '0' into huge values, so one comparison
    // rejects both sides of the digit range. Reading stops at the first other character, and what
    // follows is ignored: "12A" gives 12.
    for (unsigned d; i < n && (d = unsigned(uint8_t(p[i])) - unsigned('0')) <= 9; ++i) {
        mant = mant * 10 + d;
        digits += mant != 0;
    }
    bool any = i > intFrom;
    if (i < n && p[i] == '.') {
        const size_t fracFrom = ++i;
        for (unsigned d; i < n && (d = unsigned(uint8_t(p[i])) - unsigned('0')) <= 9; ++i) {
            mant = mant * 10 + d;
            digits += mant != 0;
        }
        // Counts every digit after the point, leading zeros included, as it selects the divisor:
        // "0.05" has mant 5, digits 1 and frac 2.
        frac = int(i - fracFrom);
        any = any || frac > 0;
    }
    *ok = any;
    // Blank text, a lone sign or a lone point holds no digit: the value is 0 and *ok is false,
    // which separates it from a real zero.
    if (!any)
        return 0;
    // With 15 digits or fewer the mantissa is below 2^53, hence exact as a double, and so is the
    // divisor; the single division is then correctly rounded. "-12.50" gives 1250 / 100, negated
    // to -12.5.
    if (digits <= 15 && frac <= 22) {
        double v = double(mant) / pow10[frac];
        return neg ? -v : v;
    }
    // Long numbers: rounded by the standard library, which (unlike strtod) reads "." as the
    // decimal point whatever the program's locale.
    const char *from = p + start, *to = p + i;
    // from_chars accepts a leading minus but not a plus, so the plus has to be stepped over. The
    // range ends at the last character scanned above, so an exponent is not read.
    if (from < to && *from == '+')
        ++from;
    double v = 0;
    std::from_chars(from, to, v);
    return v;
}

namespace {

// Upper and lower case of all 256 byte values, worked out once so that UPPER and LOWER cost one
// lookup per character.
struct CaseTables {
    uint8_t up[256];
    uint8_t low[256];
    CaseTables()
    {
        for (int c = 0; c < 256; ++c) {
            up[c] = cp1252Upper(uint8_t(c));
            low[c] = cp1252Lower(uint8_t(c));
        }
    }
};

const CaseTables &caseTables()
{
    // Built on the first call; C++ guarantees that concurrent first calls initialise a local
    // static once.
    static const CaseTables t;
    return t;
}

// Where a node builds its text. The buffer belongs to the Program although the Program is const
// here, so a later evaluation overwrites earlier results, and two threads must not evaluate one
// Program at the same time. Comparisons hold two operand texts at once, so nodes whose results are
// alive together need separate offsets.
inline char *scratchOf(const Program &pr, const Node &n) { return pr.scratch.data() + n.scratch; }

inline bool blank(const uint8_t *p, uint32_t n)
{
    // A zero-length value counts as blank, which makes EMPTY true for it.
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

// Compares as if the shorter value were padded with blanks.
int comparePadded(StrRef a, StrRef b)
{
    uint32_t n = std::min(a.n, b.n);
    // The length test keeps memcmp from being given the null pointer that evalStr returns for a
    // field without a record.
    int r = n ? std::memcmp(a.p, b.p, n) : 0;
    if (r)
        return r;
    // Only the longer value still has bytes, and each is weighed against a blank. "AB" equals "AB
    // " and is less than "ABC", but greater than "AB" followed by a tab, because a tab sorts below
    // a blank.
    for (uint32_t i = n; i < a.n; ++i)
        if (a.p[i] != ' ')
            return static_cast<unsigned char>(a.p[i]) < ' ' ? -1 : 1;
    for (uint32_t i = n; i < b.n; ++i)
        if (b.p[i] != ' ')
            return static_cast<unsigned char>(b.p[i]) < ' ' ? 1 : -1;
    return 0;
}

// Unlike comparePadded, length counts here: when one value is the start of the other, the shorter
// sorts first, so "AB" is less than "AB ".
int compareExact(StrRef a, StrRef b)
{
    uint32_t n = std::min(a.n, b.n);
    int r = n ? std::memcmp(a.p, b.p, n) : 0;
    if (r)
        return r;
    return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

// Turns a three-way result (negative, zero, positive) into the answer for one operator, so each
// kind of comparison only has to supply an order.
inline bool relHolds(Rel rel, int c)
{
    switch (rel) {
    case Rel::Eq: return c == 0;
    case Rel::Ne: return c != 0;
    case Rel::Lt: return c < 0;
    case Rel::Le: return c <= 0;
    case Rel::Gt: return c > 0;
    case Rel::Ge: return c >= 0;
    }
    return false;
}

// 1-based position of `needle` in `hay`, 0 when absent or empty.
uint32_t find(StrRef needle, StrRef hay)
{
    if (needle.n == 0 || needle.n > hay.n)
        return 0;
    const char first = needle.p[0];
    const char *p = hay.p;
    // Last place where the needle still fits; stopping there keeps memcmp inside the haystack. For
    // "NA" in "BANANA" this is offset 4, and the first match at offset 2 returns 3.
    const char *last = hay.p + (hay.n - needle.n);
    while (p <= last) {
        // Jumps straight to the next occurrence of the first character, so whole comparisons run
        // only at plausible places.
        p = static_cast<const char *>(std::memchr(p, first, size_t(last - p) + 1));
        if (!p)
            return 0;
        if (std::memcmp(p, needle.p, needle.n) == 0)
            return uint32_t(p - hay.p) + 1;
        ++p;
    }
    return 0;
}

// STR(): right-aligned in `len` characters with `dec` decimals, rounded half away from
// zero; a value that does not fit fills the width with asterisks.
void formatNumber(double v, uint32_t len, uint32_t dec, char *out)
{
    char tmp[48];
    // Digits are produced from the last to the first, so tmp is filled backwards and t marks the
    // start of the text.
    int t = sizeof tmp;
    // Infinity and NaN have no digits to write and end up as asterisks.
    bool ok = std::isfinite(v);
    if (ok) {
        long double scaled = std::fabs(static_cast<long double>(v));
        for (uint32_t i = 0; i < dec; ++i)
            scaled *= 10;
        scaled += 0.5L; // half up; the cast below drops the rest (scaled is not negative)
        // Tested before the cast, since converting a value beyond the range of uint64_t is
        // undefined. From 1e18 on, the number counts as not fitting, whatever the width.
        if (scaled >= 1e18L) {
            ok = false;
        } else {
            auto r = static_cast<uint64_t>(scaled);
            scaled = static_cast<long double>(r);
            uint32_t d = 0;
            // Runs until the digits are used up and the decimals are complete. For 0.05 with two
            // decimals r is 5: it writes '5', then '0', then the point, and as r is now 0 also the
            // leading '0', giving "0.05".
            do {
                tmp[--t] = char('0' + r % 10);
                r /= 10;
                if (++d == dec && dec) {
                    tmp[--t] = '.';
                    if (r == 0)
                        tmp[--t] = '0';
                }
            } while (r || d < dec);
            // The sign depends on the rounded value, so -0.004 with two decimals prints "0.00" and
            // not "-0.00".
            if (v < 0 && scaled != 0)
                tmp[--t] = '-';
            ok = uint32_t(sizeof tmp - size_t(t)) <= len;
        }
    }
    if (!ok) {
        std::memset(out, '*', len);
        return;
    }
    uint32_t n = uint32_t(sizeof tmp - size_t(t));
    // len - n cannot wrap around, because a text longer than len has already left through the
    // asterisks.
    std::memset(out, ' ', len - n);
    std::memcpy(out + (len - n), tmp + t, n);
}

int32_t today()
{
    // Local calendar day, read from the clock at each evaluation, so results can change when
    // midnight passes during a long scan.
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// DTOS() of a D field: a stored date that has a day number is written back as the same
// eight digits, so its bytes are taken as they are; anything else is the blank date.
inline void dtosOfField(const Node &field, const RecordContext &ctx, char *out)
{
    const char *s = reinterpret_cast<const char *>(ctx.record + field.offset);
    std::memcpy(out, julianFromDbf(s) ? s : "        ", 8);
}

// Reads a stored number by its field kind: four bytes as an integer, eight as a double, otherwise
// as text. Blank text gives 0 here; evalNull is what tells it from a stored zero.
inline double fieldNumber(const Node &n, const RecordContext &ctx)
{
    const uint8_t *p = ctx.record + n.offset;
    switch (n.op) {
    case Op::FieldI: {
        int32_t v;
        // Copied with memcpy because a field can start at any offset in the record, where a direct
        // int32_t access might be misaligned.
        std::memcpy(&v, p, 4);  // little-endian host
        return v;
    }
    case Op::FieldB: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: {
        bool ok;
        return parseNumber(reinterpret_cast<const char *>(p), n.length, &ok);
    }
    }
}

} // namespace

// ---- evaluation ----------------------------------------------------------------------------

double evalNum(const Program &pr, int32_t i, const RecordContext &ctx)
{
    // Nodes refer to their operands by index into pr.nodes. This walk knows no nulls: blank
    // operands count as 0, and evalNull answers the question of null separately.
    const Node &n = pr.nodes[size_t(i)];
    switch (n.op) {
    case Op::Const: return n.number;
    case Op::FieldN:
    case Op::FieldI:
    case Op::FieldB:
        return ctx.record ? fieldNumber(n, ctx) : 0;
    case Op::Recno: return ctx.recno;
    case Op::Neg: return -evalNum(pr, n.a, ctx);
    case Op::Add: return evalNum(pr, n.a, ctx) + evalNum(pr, n.b, ctx);
    case Op::Sub: return evalNum(pr, n.a, ctx) - evalNum(pr, n.b, ctx);
    case Op::Mul: return evalNum(pr, n.a, ctx) * evalNum(pr, n.b, ctx);
    case Op::Div: return evalNum(pr, n.a, ctx) / evalNum(pr, n.b, ctx);
    case Op::DateSubD: {
        int32_t a = evalDateNode(pr, n.a, ctx), b = evalDateNode(pr, n.b, ctx);
        // A missing date is 0 and not a real day number, so a difference with one gives 0 instead
        // of a huge count of days.
        return a && b ? double(a - b) : 0;
    }
    case Op::Val: {
        StrRef s = evalStr(pr, n.a, ctx);
        bool ok;
        return parseNumber(s.p, s.n, &ok);
    }
    case Op::At: return find(evalStr(pr, n.a, ctx), evalStr(pr, n.b, ctx));
    case Op::Len: return evalStr(pr, n.a, ctx).n;
    case Op::Year:
    case Op::Month:
    case Op::Day: {
        int y, m, d;
        ymdFromJulian(evalDateNode(pr, n.a, ctx), y, m, d);
        return n.op == Op::Year ? y : n.op == Op::Month ? m : d;
    }
    case Op::Iif: return evalLogic(pr, n.a, ctx) ? evalNum(pr, n.b, ctx) : evalNum(pr, n.c, ctx);
    default: return 0;
    }
}

int32_t evalDateNode(const Program &pr, int32_t i, const RecordContext &ctx)
{
    const Node &n = pr.nodes[size_t(i)];
    switch (n.op) {
    case Op::Const: return n.julian;
    case Op::FieldD:
        return ctx.record ? julianFromDbf(reinterpret_cast<const char *>(ctx.record + n.offset)) : 0;
    case Op::Today: return today();
    case Op::DateAddN:
    case Op::DateSubN: {
        int32_t d = evalDateNode(pr, n.a, ctx);
        // Adding days to a missing date leaves it missing; otherwise 0 + 30 would pass for a real
        // day number.
        if (!d)
            return 0;
        // Fractions of a day are dropped toward zero: adding 1.9 moves the date by one day.
        auto k = static_cast<int32_t>(evalNum(pr, n.b, ctx));
        int32_t r = n.op == Op::DateAddN ? d + k : d - k;
        return r > 0 ? r : 0;
    }
    case Op::Ctod: {
        StrRef s = evalStr(pr, n.a, ctx);
        int32_t j = julianFromDmy(std::string_view(s.p, s.n));
        // Text that is not a date (-1) becomes the missing date (0), the only "no date" value the
        // other cases test for.
        return j > 0 ? j : 0;
    }
    case Op::Iif: return evalLogic(pr, n.a, ctx) ? evalDateNode(pr, n.b, ctx) : evalDateNode(pr, n.c, ctx);
    default: return 0;
    }
}

bool evalLogic(const Program &pr, int32_t i, const RecordContext &ctx)
{
    const Node &n = pr.nodes[size_t(i)];
    switch (n.op) {
    case Op::Const: return n.logical;
    case Op::FieldL: {
        if (!ctx.record)
            return false;
        uint8_t c = ctx.record[n.offset];
        // Anything but these four letters is false, including the blank and '?' that evalNull
        // reports as null.
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
    case Op::Deleted: return ctx.deleted();
    case Op::Not: return !evalLogic(pr, n.a, ctx);
    // Stops at the first operand that decides the result, so the right side may not be evaluated
    // at all.
    case Op::And: return evalLogic(pr, n.a, ctx) && evalLogic(pr, n.b, ctx);
    case Op::Or: return evalLogic(pr, n.a, ctx) || evalLogic(pr, n.b, ctx);
    case Op::CmpC: return relHolds(n.rel, comparePadded(evalStr(pr, n.a, ctx), evalStr(pr, n.b, ctx)));
    case Op::CmpExactC: return relHolds(n.rel, compareExact(evalStr(pr, n.a, ctx), evalStr(pr, n.b, ctx)));
    case Op::BeginsWith: {
        StrRef a = evalStr(pr, n.a, ctx), b = evalStr(pr, n.b, ctx);
        // An empty prefix matches every value, while Contains is false for an empty needle because
        // find returns 0 for it.
        bool begins = a.n >= b.n && (b.n == 0 || std::memcmp(a.p, b.p, b.n) == 0);
        return n.rel == Rel::Eq ? begins : !begins;
    }
    case Op::Contains: return find(evalStr(pr, n.a, ctx), evalStr(pr, n.b, ctx)) != 0;
    case Op::CmpN: {
        double a = evalNum(pr, n.a, ctx), b = evalNum(pr, n.b, ctx);
        return relHolds(n.rel, a < b ? -1 : a > b ? 1 : 0);
    }
    case Op::CmpD: {
        int32_t a = evalDateNode(pr, n.a, ctx), b = evalDateNode(pr, n.b, ctx);
        // A missing date is 0, so it sorts before every real one.
        return relHolds(n.rel, a < b ? -1 : a > b ? 1 : 0);
    }
    case Op::CmpL: {
        int a = evalLogic(pr, n.a, ctx), b = evalLogic(pr, n.b, ctx);
        // False is 0 and true is 1, so false sorts before true.
        return relHolds(n.rel, a - b);
    }
    case Op::IsNull: return evalNull(pr, n.a, ctx);
    case Op::Empty: {
        // What counts as empty depends on the operand's type: only blanks, zero, no date or false.
        const Node &a = pr.nodes[size_t(n.a)];
        switch (a.type) {
        case ExprType::Character: {
            StrRef s = evalStr(pr, n.a, ctx);
            return blank(reinterpret_cast<const uint8_t *>(s.p), s.n);
        }
        case ExprType::Numeric: return evalNum(pr, n.a, ctx) == 0;
        case ExprType::Date: return evalDateNode(pr, n.a, ctx) == 0;
        case ExprType::Logical: return !evalLogic(pr, n.a, ctx);
        }
        return false;
    }
    case Op::Iif: return evalLogic(pr, n.a, ctx) ? evalLogic(pr, n.b, ctx) : evalLogic(pr, n.c, ctx);
    default: return false;
    }
}

StrRef evalStr(const Program &pr, int32_t i, const RecordContext &ctx)
{
    // The result is a view, not a copy: into the record, into a constant of the program or into
    // scratch. It lasts only while the record buffer stays put and the program is not evaluated
    // again. The length may be less than the node's width, as with TRIM.
    const Node &n = pr.nodes[size_t(i)];
    switch (n.op) {
    case Op::Const: return {n.text.data(), uint32_t(n.text.size())};
    case Op::FieldC:
        if (!ctx.record) {
            // No record (constant folding never reaches here; a blank value is sound).
            return {nullptr, 0};
        }
        return {reinterpret_cast<const char *>(ctx.record + n.offset), n.length};
    case Op::Concat: {
        char *out = scratchOf(pr, n);
        StrRef a = evalStr(pr, n.a, ctx);
        if (a.n)
            std::memcpy(out, a.p, a.n);
        StrRef b = evalStr(pr, n.b, ctx);
        if (b.n)
            std::memcpy(out + a.n, b.p, b.n);
        return {out, a.n + b.n};
    }
    case Op::ConcatMove: {
        // "A - B": A without its trailing blanks, then B, then those blanks.
        char *out = scratchOf(pr, n);
        StrRef a = evalStr(pr, n.a, ctx);
        uint32_t keep = a.n;
        // "AB  " - "CD" keeps 2 characters, appends "CD" and then the 2 blanks, giving "ABCD  ":
        // the total length is the same as for a plain concatenation.
        while (keep && a.p[keep - 1] == ' ')
            --keep;
        if (keep)
            std::memcpy(out, a.p, keep);
        StrRef b = evalStr(pr, n.b, ctx);
        if (b.n)
            std::memcpy(out + keep, b.p, b.n);
        std::memset(out + keep + b.n, ' ', a.n - keep);
        return {out, a.n + b.n};
    }
    case Op::Dtos:
    case Op::Dtoc: {
        char *out = scratchOf(pr, n);
        // Shortcut for a date field: its stored digits already are the result, so the conversion
        // to year, month and day is avoided.
        if (n.op == Op::Dtos && ctx.record && pr.nodes[size_t(n.a)].op == Op::FieldD) {
            dtosOfField(pr.nodes[size_t(n.a)], ctx, out);
            return {out, 8};
        }
        int32_t j = evalDateNode(pr, n.a, ctx);
        // A missing date still fills the full 8 or 10 characters, so whatever follows it in a
        // concatenation keeps its position.
        if (!j) {
            if (n.op == Op::Dtos)
                std::memcpy(out, "        ", 8);
            else
                std::memcpy(out, "  /  /    ", 10);
        } else {
            int y, m, d;
            ymdFromJulian(j, y, m, d);
            char *p = out;
            auto two = [&](int v) {
                *p++ = char('0' + v / 10);
                *p++ = char('0' + v % 10);
            };
            auto four = [&](int v) {
                *p++ = char('0' + v / 1000 % 10);
                *p++ = char('0' + v / 100 % 10);
                two(v % 100);
            };
            if (n.op == Op::Dtos) {
                // Year first, so that comparing the texts byte by byte orders them by date.
                four(y), two(m), two(d);
            } else {
                two(d), *p++ = '/', two(m), *p++ = '/', four(y);
            }
        }
        return {out, n.width};
    }
    case Op::Str: {
        char *out = scratchOf(pr, n);
        formatNumber(evalNum(pr, n.a, ctx), n.length, n.decimals, out);
        return {out, n.length};
    }
    case Op::Substr: {
        StrRef s = evalStr(pr, n.a, ctx);
        double st = evalNum(pr, n.b, ctx);
        int64_t start = static_cast<int64_t>(st);
        // A negative start counts from the end: for "ABCDE", -2 becomes 5 - 2 + 1 = 4 and yields
        // "DE". Reaching back past the beginning is clamped to 1.
        if (start < 0)
            start = std::max<int64_t>(1, int64_t(s.n) + start + 1);
        if (start == 0)
            start = 1;
        // Checked before rest is computed; the unsigned subtraction there would wrap for a start
        // beyond the end. It also covers an empty source.
        if (start > int64_t(s.n))
            return {s.p, 0};
        uint32_t rest = s.n - uint32_t(start - 1);
        uint32_t len = rest;
        // A negative index means the length argument was left out, and the rest of the text is
        // taken.
        if (n.c >= 0) {
            double l = evalNum(pr, n.c, ctx);
            len = l <= 0 ? 0 : l < rest ? uint32_t(l) : rest;
        }
        // No copy is made: the result points into the source text. It is also capped at the node's
        // own width.
        return {s.p + (start - 1), std::min(len, n.width)};
    }
    case Op::Left:
    case Op::Right: {
        StrRef s = evalStr(pr, n.a, ctx);
        double k = evalNum(pr, n.b, ctx);
        // The count is clamped to 0 and s.n before use, so neither LEFT nor RIGHT can point
        // outside the source. Fractions are dropped.
        uint32_t len = k <= 0 ? 0 : k < s.n ? uint32_t(k) : s.n;
        return n.op == Op::Left ? StrRef {s.p, len} : StrRef {s.p + (s.n - len), len};
    }
    case Op::Upper:
    case Op::Lower: {
        const uint8_t *tab = n.op == Op::Upper ? caseTables().up : caseTables().low;
        char *out = scratchOf(pr, n);
        StrRef s = evalStr(pr, n.a, ctx);
        for (uint32_t k = 0; k < s.n; ++k)
            out[k] = char(tab[static_cast<unsigned char>(s.p[k])]);
        return {out, s.n};
    }
    case Op::Trim:
    case Op::Ltrim:
    case Op::Alltrim: {
        StrRef s = evalStr(pr, n.a, ctx);
        // TRIM strips only the right end, LTRIM only the left, ALLTRIM both. Only the view
        // shrinks; the bytes stay where they are.
        if (n.op != Op::Trim)
            while (s.n && s.p[0] == ' ')
                ++s.p, --s.n;
        if (n.op != Op::Ltrim)
            while (s.n && s.p[s.n - 1] == ' ')
                --s.n;
        return s;
    }
    case Op::Space: {
        char *out = scratchOf(pr, n);
        std::memset(out, ' ', n.width);
        return {out, n.width};
    }
    case Op::Padl:
    case Op::Padr: {
        char *out = scratchOf(pr, n);
        StrRef s = evalStr(pr, n.a, ctx);
        char fill = ' ';
        if (n.c >= 0) {
            StrRef f = evalStr(pr, n.c, ctx);
            // Only the first character of the fill text is used; an empty one leaves the blank.
            if (f.n)
                fill = f.p[0];
        }
        uint32_t w = n.width;
        // A text that is too long keeps its first w characters, for PADL as well as for PADR.
        if (s.n >= w) {
            std::memcpy(out, s.p, w);
        } else if (n.op == Op::Padr) {
            std::memcpy(out, s.p, s.n);
            std::memset(out + s.n, fill, w - s.n);
        } else {
            std::memset(out, fill, w - s.n);
            std::memcpy(out + (w - s.n), s.p, s.n);
        }
        return {out, w};
    }
    case Op::Iif: {
        // Both branches yield the same width, so that what follows in a key stays aligned.
        StrRef s = evalLogic(pr, n.a, ctx) ? evalStr(pr, n.b, ctx) : evalStr(pr, n.c, ctx);
        if (s.n >= n.width)
            return s;
        char *out = scratchOf(pr, n);
        // memmove allows for a branch result that overlaps this node's scratch.
        std::memmove(out, s.p, s.n);
        std::memset(out + s.n, ' ', n.width - s.n);
        return {out, n.width};
    }
    default: return {"", 0};
    }
}

bool evalNull(const Program &pr, int32_t i, const RecordContext &ctx)
{
    // Null is worked out from the stored bytes and the expression's shape, apart from its value.
    // Comparisons and character functions fall to the default case and are not null.
    const Node &n = pr.nodes[size_t(i)];
    switch (n.op) {
    case Op::Const: return n.nullConst;
    case Op::Null: return true;
    case Op::FieldN:
    case Op::FieldD:
        return !ctx.record || blank(ctx.record + n.offset, n.length);
    case Op::FieldL: {
        if (!ctx.record)
            return true;
        uint8_t c = ctx.record[n.offset];
        return c == ' ' || c == '?';
    }
    case Op::Neg:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::DateSubD:
        // Arithmetic is null as soon as one operand is. Neg has no second operand, hence the test
        // for a negative index.
        return evalNull(pr, n.a, ctx) || (n.b >= 0 && evalNull(pr, n.b, ctx));
    // Only the branch that the condition picks matters, as in the value functions.
    case Op::Iif: return evalLogic(pr, n.a, ctx) ? evalNull(pr, n.b, ctx) : evalNull(pr, n.c, ctx);
    default:
        if (n.type == ExprType::Date)
            return evalDateNode(pr, i, ctx) == 0;
        return false;
    }
}

} // namespace detail

// ---- Expression ----------------------------------------------------------------------------

using detail::Program;

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&other) noexcept = default;
Expression &Expression::operator=(Expression &&other) noexcept = default;

// A copy gets a Program of its own, so evaluating one Expression does not disturb views obtained
// from the other.
Expression::Expression(const Expression &other)
    : m_program(other.m_program ? std::make_unique<Program>(*other.m_program) : nullptr)
{
}

Expression &Expression::operator=(const Expression &other)
{
    if (this != &other)
        m_program = other.m_program ? std::make_unique<Program>(*other.m_program) : nullptr;
    return *this;
}

Expression Expression::compile(std::string_view text, const Schema &schema)
{
    Expression e;
    e.m_program = std::make_unique<Program>(detail::compileProgram(text, schema));
    return e;
}

namespace {

const std::string &emptyText()
{
    static const std::string s;
    return s;
}

const char *typeWord(ExprType t)
{
    switch (t) {
    case ExprType::Character: return "carácter";
    case ExprType::Numeric: return "numérico";
    case ExprType::Date: return "fecha";
    case ExprType::Logical: return "lógico";
    }
    return "";
}

} // namespace

const std::string &Expression::text() const { return m_program ? m_program->source : emptyText(); }

ExprType Expression::type() const
{
    // An empty Expression reports Logical, yet evalBool still throws for it, because requireType
    // tests for a missing program first.
    return m_program ? m_program->nodes[size_t(m_program->root)].type : ExprType::Logical;
}

uint16_t Expression::width() const
{
    if (!m_program)
        return 0;
    const detail::Node &r = m_program->nodes[size_t(m_program->root)];
    switch (r.type) {
    // Narrowed to 16 bits; evalPadded narrows in the same way, so both agree on the size of a key.
    case ExprType::Character: return uint16_t(r.width);
    case ExprType::Logical: return 1;
    default: return 8;
    }
}

uint8_t Expression::decimals() const { return m_program ? m_program->decimals : 0; }

const std::vector<int> &Expression::fieldIndexes() const
{
    // A static empty list, since the function returns a reference that must outlive the call.
    static const std::vector<int> none;
    return m_program ? m_program->fields : none;
}

std::vector<std::string> Expression::fieldNames() const
{
    return m_program ? m_program->fieldNames : std::vector<std::string>();
}

int Expression::bareField() const { return m_program ? m_program->bareField : -1; }

bool Expression::usesRecordState() const { return m_program && m_program->recordState; }

// Throws unless the program exists and yields type t. The position is 0, outside the 1-based range
// of real ones, because the fault lies in how the expression is used and not at a place in its
// text.
static void requireType(const std::unique_ptr<Program> &p, ExprType t)
{
    if (!p)
        throw ExpressionError("Expresión vacía", 0);
    ExprType have = p->nodes[size_t(p->root)].type;
    if (have != t)
        throw ExpressionError("La expresión '" + p->source + "' es de tipo " + typeWord(have) +
                                  ", no " + typeWord(t),
                              0);
}

// The view follows the rules of evalStr: copy it before evaluating this Expression again or
// changing the record.
std::string_view Expression::evalString(const RecordContext &ctx) const
{
    if (!m_program || m_program->nodes[size_t(m_program->root)].type != ExprType::Character) [[unlikely]]
        requireType(m_program, ExprType::Character);
    detail::StrRef s = detail::evalStr(*m_program, m_program->root, ctx);
    return {s.p, s.n};
}

// Copies the value without padding or terminator and returns its length; `out` must have room for
// it.
size_t Expression::evalString(const RecordContext &ctx, char *out) const
{
    std::string_view s = evalString(ctx);
    std::memcpy(out, s.data(), s.size());
    return s.size();
}

namespace {

// A concatenation written straight into `out` (which has room for the node's width), instead
// of each level copying what the levels below it gave.
uint32_t evalStrInto(const detail::Program &pr, int32_t i, const RecordContext &ctx, char *out)
{
    const detail::Node &n = pr.nodes[size_t(i)];
    if (n.op == detail::Op::Concat) {
        const uint32_t a = evalStrInto(pr, n.a, ctx, out);
        return a + evalStrInto(pr, n.b, ctx, out + a);
    }
    // Most parts of a key are character fields: copied from the record here, without a call.
    if (n.op == detail::Op::FieldC && ctx.record) {
        std::memcpy(out, ctx.record + n.offset, n.length);
        return n.length;
    }
    if (n.op == detail::Op::Dtos && ctx.record && pr.nodes[size_t(n.a)].op == detail::Op::FieldD) {
        detail::dtosOfField(pr.nodes[size_t(n.a)], ctx, out);
        return 8;
    }
    const detail::StrRef s = detail::evalStr(pr, i, ctx);
    if (s.n)
        std::memcpy(out, s.p, s.n);
    return s.n;
}

} // namespace

// Always writes exactly width() bytes, padded with blanks or cut, which gives keys a fixed size.
void Expression::evalPadded(const RecordContext &ctx, char *out) const
{
    // Called for every key of every row written: the check costs a call only when it fails.
    if (!m_program || m_program->nodes[size_t(m_program->root)].type != ExprType::Character)
        requireType(m_program, ExprType::Character);
    const detail::Node &root = m_program->nodes[size_t(m_program->root)];
    const size_t w = uint16_t(root.width); // width() of a character value
    // A key on one character field (the most common) is the field's bytes.
    if (root.op == detail::Op::FieldC && ctx.record && root.length == w) {
        std::memcpy(out, ctx.record + root.offset, w);
        return;
    }
    // evalStrInto writes without a limit, so it is used only if narrowing to 16 bits lost nothing.
    // A width of 70000 would leave w at 4464; such a value takes the general path below, which
    // cuts it to w.
    if (root.op == detail::Op::Concat && root.width <= w) {
        const size_t n = evalStrInto(*m_program, m_program->root, ctx, out);
        std::memset(out + n, ' ', w - n);
        return;
    }
    std::string_view s = evalString(ctx);
    size_t n = std::min(s.size(), w);
    std::memcpy(out, s.data(), n);
    std::memset(out + n, ' ', w - n);
}

double Expression::evalNumber(const RecordContext &ctx) const
{
    if (!m_program || m_program->nodes[size_t(m_program->root)].type != ExprType::Numeric) [[unlikely]]
        requireType(m_program, ExprType::Numeric);
    return detail::evalNum(*m_program, m_program->root, ctx);
}

int32_t Expression::evalDate(const RecordContext &ctx) const
{
    if (!m_program || m_program->nodes[size_t(m_program->root)].type != ExprType::Date) [[unlikely]]
        requireType(m_program, ExprType::Date);
    return detail::evalDateNode(*m_program, m_program->root, ctx);
}

bool Expression::evalBool(const RecordContext &ctx) const
{
    if (!m_program || m_program->nodes[size_t(m_program->root)].type != ExprType::Logical) [[unlikely]]
        requireType(m_program, ExprType::Logical);
    return detail::evalLogic(*m_program, m_program->root, ctx);
}

bool Expression::isNull(const RecordContext &ctx) const
{
    // An empty Expression is not null, and this call does not throw for it.
    return m_program && detail::evalNull(*m_program, m_program->root, ctx);
}

ExprValue Expression::evaluate(const RecordContext &ctx) const
{
    ExprValue v;
    // An empty Expression gives a default ExprValue instead of the error the typed functions
    // throw.
    if (!m_program)
        return v;
    const Program &pr = *m_program;
    v.type = pr.nodes[size_t(pr.root)].type;
    switch (v.type) {
    case ExprType::Character: {
        detail::StrRef s = detail::evalStr(pr, pr.root, ctx);
        // Text is a view here too and ends with the next evaluation, whereas the other kinds are
        // plain values.
        v.text = std::string_view(s.p, s.n);
        break;
    }
    case ExprType::Numeric: v.number = detail::evalNum(pr, pr.root, ctx); break;
    case ExprType::Date: v.julian = detail::evalDateNode(pr, pr.root, ctx); break;
    case ExprType::Logical: v.logical = detail::evalLogic(pr, pr.root, ctx); break;
    }
    // Kept beside the value because the value alone can't show it: a blank numeric field gives
    // number 0 with null set.
    v.null = detail::evalNull(pr, pr.root, ctx);
    return v;
}

} // namespace xbase
