#pragma once
// Small schemas and raw records for the expression tests.

#include "xbase/Field.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace exprtest {

// "NOBRA,C,8,0;DATA,D,8,0;..." (type letters as in a DBF descriptor; the decimals may be left out).
inline xbase::Schema schemaOf(const std::string &spec)
{
    std::vector<xbase::FieldDesc> fields;
    std::stringstream ss(spec);
    std::string item;
    while (std::getline(ss, item, ';')) {
        if (item.empty())
            continue;
        std::stringstream is(item);
        std::string name, type, len, dec;
        std::getline(is, name, ',');
        std::getline(is, type, ',');
        std::getline(is, len, ',');
        std::getline(is, dec, ',');
        xbase::FieldDesc f;
        f.name = name;
        f.type = static_cast<xbase::FieldType>(type.at(0));
        f.length = static_cast<uint16_t>(std::stoi(len));
        f.decimals = static_cast<uint8_t>(dec.empty() ? 0 : std::stoi(dec));
        fields.push_back(f);
    }
    return xbase::Schema(std::move(fields));
}

// A blank record of a schema with fields set from their stored text (C, N, D, L as they
// stand in the file; I and B from numbers).
class Record {
public:
    explicit Record(const xbase::Schema &schema) : m_schema(schema), m_bytes(schema.recordLength(), ' ') {}

    Record &set(const std::string &name, const std::string &stored)
    {
        const auto &f = field(name);
        std::string v = stored.substr(0, f.length);
        if (f.type == xbase::FieldType::Numeric || f.type == xbase::FieldType::Float)
            v = std::string(f.length - v.size(), ' ') + v;  // right-aligned
        else
            v += std::string(f.length - v.size(), ' ');
        std::memcpy(&m_bytes[f.offset], v.data(), f.length);
        return *this;
    }
    Record &setInt(const std::string &name, int32_t v)
    {
        std::memcpy(&m_bytes[field(name).offset], &v, 4);
        return *this;
    }
    Record &setDouble(const std::string &name, double v)
    {
        std::memcpy(&m_bytes[field(name).offset], &v, 8);
        return *this;
    }
    Record &deleted(bool d)
    {
        m_bytes[0] = d ? '*' : ' ';
        return *this;
    }
    xbase::RecordContext ctx(uint32_t recno = 1) const
    {
        return {&m_schema, reinterpret_cast<const uint8_t *>(m_bytes.data()), recno};
    }

private:
    const xbase::FieldDesc &field(const std::string &name) const
    {
        int i = m_schema.indexOf(name);
        if (i < 0)
            throw std::runtime_error("no field " + name);
        return m_schema[size_t(i)];
    }
    const xbase::Schema &m_schema;
    std::string m_bytes;
};

} // namespace exprtest
