/*
 * Computes record offsets once, when a Schema is built, overwriting those in the descriptors
 * passed in; lookups then scan the fields in record order, so the first matching name wins.
 */
#include "xbase/Field.h"

#include <cctype>

namespace xbase {

Schema::Schema(std::vector<FieldDesc> fields) : m_fields(std::move(fields))
{
    // Byte 0 holds the deletion mark: lengths 3 and 8 give offsets 1 and 4, record length 12.
    uint32_t offset = 1;
    for (auto &f : m_fields) {
        f.offset = offset;
        offset += f.length;
    }
    m_recordLength = offset;
}

static bool sameNameNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int Schema::indexOf(const std::string &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (sameNameNoCase(m_fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool Schema::hasMemo() const
{
    for (const auto &f : m_fields)
        if (f.isMemo())
            return true;
    return false;
}

} // namespace xbase
