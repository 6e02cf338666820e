/*
 * Converts between field-list text and a Schema. Parsing cuts the text at semicolons and each
 * entry at commas, maps the type word through a table, and passes the resulting descriptor through
 * the same normalization that outside callers can use for a single field. Duplicates are checked
 * only after that step, and the Schema constructor assigns the offsets last. Formatting walks the
 * schema and uses the same table in the other direction. Errors are thrown at the first problem,
 * so no partial schema is returned.
 */
#include "xbase/FieldList.h"

#include "xbase/Error.h"

#include <cctype>
#include <charconv>

namespace xbase {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (auto &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct TypeWord {
    const char *word;
    FieldType type;
};

constexpr TypeWord kTypeWords[] = {
    {"CHARACTER", FieldType::Character}, {"NUMERIC", FieldType::Numeric},
    {"DATE", FieldType::Date},           {"LOGICAL", FieldType::Logical},
    {"INTEGER", FieldType::Integer},     {"DOUBLE", FieldType::Double},
    {"MEMO", FieldType::Memo},           {"BINARY", FieldType::Binary},
    {"IMAGE", FieldType::Image},         {"FLOAT", FieldType::Float},
};

// Accepts only a whole non-negative decimal number. The end pointer must reach the end of the
// text, so "12x" is rejected rather than read as 12, and an empty part is an error, not zero.
int toInt(std::string_view s, const std::string &entry)
{
    s = trim(s);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0)
        throw Error("Lista de campos incorrecta: número no válido en \"" + entry + "\"");
    return v;
}

} // namespace

FieldDesc normalizedField(FieldDesc f)
{
    f.name = upper(f.name);
    // Throws on every call, so each check below can rely on the earlier ones; reading the first
    // character needs the name to be non-empty.
    auto bad = [&](const std::string &why) {
        throw Error("Definición de campo incorrecta \"" + f.name + "\": " + why);
    };
    if (f.name.empty() || f.name.size() > 10)
        bad("el nombre debe tener de 1 a 10 caracteres");
    if (!(std::isalpha(static_cast<unsigned char>(f.name[0])) || f.name[0] == '_'))
        bad("el nombre debe empezar por una letra");
    for (char c : f.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            bad("el nombre contiene caracteres no permitidos");
    switch (f.type) {
    case FieldType::Character:
        if (f.length < 1 || f.length > 255)
            bad("la longitud de un campo de caracteres va de 1 a 255");
        f.decimals = 0;
        break;
    case FieldType::Numeric:
    case FieldType::Float:
        if (f.length < 1 || f.length > 20)
            bad("la longitud de un campo numérico va de 1 a 20");
        // Decimals need room for the point and one digit before it: length 5 allows 3 decimals but
        // not 4.
        if (f.decimals > 0 && f.decimals + 2 > f.length)
            bad("demasiados decimales para la longitud");
        break;
    case FieldType::Date: f.length = 8; f.decimals = 0; break;
    case FieldType::Logical: f.length = 1; f.decimals = 0; break;
    case FieldType::Integer: f.length = 4; f.decimals = 0; break;
    case FieldType::Double: f.length = 8; if (f.decimals > 18) f.decimals = 18; break;
    case FieldType::Memo:
    case FieldType::Binary:
    case FieldType::Image: f.length = 10; f.decimals = 0; break;
    default: bad("tipo de campo desconocido");
    }
    return f;
}

Schema parseFieldList(std::string_view text)
{
    std::vector<FieldDesc> fields;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view entry = trim(text.substr(pos, end - pos));
        // Without a final semicolon this steps past the end of the text, which ends the loop.
        pos = end + 1;
        if (entry.empty())
            continue;
        std::string shown(entry);
        std::vector<std::string_view> parts;
        size_t p = 0;
        for (;;) {
            size_t c = entry.find(',', p);
            parts.push_back(trim(entry.substr(p, c == std::string_view::npos ? c : c - p)));
            if (c == std::string_view::npos)
                break;
            p = c + 1;
        }
        if (parts.size() < 2 || parts.size() > 4)
            throw Error("Lista de campos incorrecta: \"" + shown + "\"");
        FieldDesc f;
        f.name = upper(parts[0]);
        std::string word = upper(parts[1]);
        bool known = false;
        for (const auto &tw : kTypeWords)
            if (word == tw.word) {
                f.type = tw.type;
                known = true;
            }
        if (!known)
            throw Error("Lista de campos incorrecta: tipo \"" + std::string(parts[1]) +
                        "\" desconocido en \"" + shown + "\"");
        // An omitted length becomes 0, which normalization replaces for types of fixed size and
        // rejects for character, numeric and float fields.
        int length = parts.size() > 2 ? toInt(parts[2], shown) : 0;
        int decimals = parts.size() > 3 ? toInt(parts[3], shown) : 0;
        // Must come before the narrowing casts: a length of 65537 would wrap to 1 and pass as
        // valid.
        if (length > 65535 || decimals > 255)
            throw Error("Lista de campos incorrecta: \"" + shown + "\"");
        f.length = uint16_t(length);
        f.decimals = uint8_t(decimals);
        f = normalizedField(f);
        // Names are already upper case here, so plain equality also catches "Name" against "NAME".
        for (const auto &other : fields)
            if (other.name == f.name)
                throw Error("Lista de campos incorrecta: el campo " + f.name + " está repetido");
        fields.push_back(f);
    }
    if (fields.empty())
        throw Error("Lista de campos vacía");
    if (fields.size() > 255)
        throw Error("Demasiados campos en la lista (máximo 255)");
    return Schema(std::move(fields));
}

std::string formatFieldList(const Schema &schema)
{
    std::string out;
    for (const auto &f : schema.fields()) {
        // Starts as the fallback word, kept if the type is not in the table.
        const char *word = "CHARACTER";
        for (const auto &tw : kTypeWords)
            if (tw.type == f.type)
                word = tw.word;
        out += f.name + "," + word + "," + std::to_string(f.length) + "," +
               std::to_string(f.decimals) + ";";
    }
    return out;
}

} // namespace xbase
