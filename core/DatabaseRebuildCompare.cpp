/*
 * Decides whether a stored table's layout departs from its model by comparing fields as the
 * dataset layer shows them, not by raw stored type. FieldsDiffer walks both schemas in step and
 * stops at the first difference, relying on the helpers for kind, size and name.
 */
#include "core/DatabaseRebuildCompare.h"

#include <algorithm>
#include <cctype>

namespace {

// How the dataset layer presents a field.

enum class Kind { String, Boolean, Date, Integer, Memo, Blob, Float, SmallInt, Other };

// Several stored types share a kind, so a Binary field against an Image one is no difference. A
// NUMERIC of length 4 without decimals is SmallInt; length 5, or any decimals, makes it Float.
Kind presentedKind(const xbase::FieldDesc &f)
{
    using T = xbase::FieldType;
    switch (f.type) {
    case T::Character: return Kind::String;
    case T::Logical: return Kind::Boolean;
    case T::Date: return Kind::Date;
    case T::Integer: return Kind::Integer;
    case T::Memo: return Kind::Memo;
    case T::Binary:
    case T::Image: return Kind::Blob;
    case T::Double: return Kind::Float;
    case T::Numeric:
    case T::Float: return (f.decimals > 0 || f.length > 4) ? Kind::Float : Kind::SmallInt;
    }
    return Kind::Other;
}

// Only CHARACTER fields report a size; numbers report size and precision 0.
int presentedSize(const xbase::FieldDesc &f)
{
    return f.type == xbase::FieldType::Character ? f.length : 0;
}

bool sameName(const std::string &a, const std::string &b)
{
    // The size test must come first: std::equal takes only the start of b and would read past a
    // shorter one.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  // toupper is undefined for negative values, which a plain char above 127 can be.
                  return std::toupper(static_cast<unsigned char>(x))
                         == std::toupper(static_cast<unsigned char>(y));
              });
}

} // namespace

namespace rebuild {

bool FieldsDiffer(const xbase::Schema &model, const xbase::Schema &stored, Schema mode)
{
    if (model.size() != stored.size())
        return true;
    // Fields are paired by position, so the same fields in another order count as different.
    for (size_t i = 0; i < model.size(); ++i) {
        const xbase::FieldDesc &m = model[i];
        const xbase::FieldDesc &s = stored[i];
        const Kind sk = presentedKind(s);
        if (presentedKind(m) != sk || !sameName(m.name, s.name))
            return true;
        // Kinds already match here, so testing one side is enough. NUMERIC 8,2 against 10,2
        // differs in Obra but not in General, while 2,0 against 4,0 differs in neither, both being
        // SmallInt with size 0.
        if (mode == Schema::Obra && sk == Kind::Float) {
            if (m.length != s.length || m.decimals != s.decimals)
                return true;
        } else if (presentedSize(m) != presentedSize(s)) {
            return true;
        }
    }
    return false;
}

} // namespace rebuild
