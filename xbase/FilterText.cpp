#include "xbase/FilterText.h"

#include "xbase/Error.h"

#include <cctype>

namespace xbase {
namespace {

void checkField(std::string_view field)
{
    bool ok = !field.empty() && (std::isalpha(static_cast<unsigned char>(field[0])) || field[0] == '_');
    for (char c : field)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok)
        throw Error("Nombre de campo no válido en un filtro: '" + std::string(field) + "'");
}

// Characters (not bytes) of a UTF-8 text: the width the value takes in the table.
size_t characters(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

std::string quoteLiteral(std::string_view value)
{
    bool apos = value.find('\'') != std::string_view::npos;
    bool quote = value.find('"') != std::string_view::npos;
    if (!apos)
        return "'" + std::string(value) + "'";
    if (!quote)
        return "\"" + std::string(value) + "\"";
    // Both kinds: cut the value into runs that each avoid one of them.
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        // Delimit the next run with the quote kind that appears later.
        size_t a = value.find('\'', i), q = value.find('"', i);
        char delim = a == std::string_view::npos ? '\'' : q == std::string_view::npos ? '"' : (a > q ? '\'' : '"');
        size_t end = value.find(delim, i);
        if (end == std::string_view::npos)
            end = value.size();
        if (!out.empty())
            out += " + ";
        out += delim;
        out.append(value.substr(i, end - i));
        out += delim;
        i = end;
    }
    return out;
}

std::string filterCompare(std::string_view field, std::string_view op, std::string_view value)
{
    checkField(field);
    static const char *const ops[] = {"=", "==", "<>", "#", "!=", "<", "<=", ">", ">="};
    bool known = false;
    for (const char *o : ops)
        known = known || op == o;
    if (!known)
        throw Error("Operador no válido en un filtro: '" + std::string(op) + "'");
    std::string lit = quoteLiteral(value);
    // A single literal ending in "*" after "=" would mean "begins with"; adding an empty
    // literal makes it a computed value, compared whole.
    if (!value.empty() && value.back() == '*' && lit.find(" + ") == std::string::npos)
        lit += " + ''";
    return std::string(field) + " " + std::string(op) + " " + lit;
}

std::string filterEquals(std::string_view field, std::string_view value)
{
    return filterCompare(field, "=", value);
}

std::string filterBeginsWith(std::string_view field, std::string_view prefix)
{
    checkField(field);
    std::string pattern = std::string(prefix) + "*";
    std::string lit = quoteLiteral(pattern);
    if (lit.find(" + ") == std::string::npos)
        return std::string(field) + " = " + lit;
    // Only one literal token means "begins with"; with both kinds of quote compare the head.
    return "LEFT(" + std::string(field) + ", " + std::to_string(characters(prefix)) + ") == " +
           quoteLiteral(prefix);
}

std::string filterContains(std::string_view field, std::string_view value)
{
    checkField(field);
    return "(" + quoteLiteral(value) + ") $ " + std::string(field);
}

} // namespace xbase
