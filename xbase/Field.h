#pragma once
// The shape of a table: field descriptors as they stand in a DBF header.
// Shared by the table files, the index files and the expression language.

#include <cstdint>
#include <string>
#include <vector>

namespace xbase {

// Field types by their DBF descriptor letter.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Integer = 'I',   // 4-byte little-endian signed
    Double = 'B',    // 8-byte IEEE double
    Memo = 'M',      // text in the memo file
    Binary = 'W',    // binary data in the memo file ("BINARY")
    Image = 'P',     // picture in the memo file ("IMAGE")
};

struct FieldDesc {
    std::string name;      // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    uint16_t length = 0;   // bytes in the record
    uint8_t decimals = 0;
    uint32_t offset = 0;   // from the start of the record (byte 0 is the deletion mark)
    uint8_t flags = 0;     // descriptor flags byte (system/nullable/binary)

    bool isMemo() const
    {
        return type == FieldType::Memo || type == FieldType::Binary || type == FieldType::Image;
    }
};

// The fields of a table in record order, with the record length they add up to.
class Schema {
public:
    Schema() = default;
    explicit Schema(std::vector<FieldDesc> fields);

    const std::vector<FieldDesc> &fields() const { return m_fields; }
    size_t size() const { return m_fields.size(); }
    const FieldDesc &operator[](size_t i) const { return m_fields[i]; }
    // Index of the field named `name` (any case), or -1.
    int indexOf(const std::string &name) const;
    uint32_t recordLength() const { return m_recordLength; }
    bool hasMemo() const;

private:
    std::vector<FieldDesc> m_fields;
    uint32_t m_recordLength = 1;
};

// What an expression reads while it is evaluated for one record.
struct RecordContext {
    const Schema *schema = nullptr;
    const uint8_t *record = nullptr;  // raw record bytes, deletion mark at [0]
    uint32_t recno = 0;
    bool deleted() const { return record && record[0] == '*'; }
};

} // namespace xbase
