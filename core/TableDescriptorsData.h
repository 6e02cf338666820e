#pragma once
// The table layouts of both databases as plain data. The builders turn one entry
// into an AdsTBLDesc; the data stays readable as a table per table.

#include <QtGlobal>

#include <span>

namespace tabledesc {

// One field: name, type word as the table creation takes it (CHARACTER, NUMERIC,
// DATE, LOGICAL, INTEGER, MEMO, BINARY, IMAGE), length and decimals.
struct FieldSpec {
    const char *name;
    const char *type;
    int length;
    int decimals;
};

// One index tag of the structural CDX. Every tag of our schemas is compound only.
struct TagSpec {
    const char *name;
    const char *key;
    bool compound = true;
    bool custom = false;
    bool descending = false;
    bool unique = false;
};

struct TableSpec {
    int number;
    const char *fileName;
    quint16 memoBlockSize;   // 0: the table has no memo file
    std::span<const FieldSpec> fields;
    std::span<const TagSpec> tags;
};

// The general database, indexed by table number (0 to 77).
std::span<const TableSpec> generalTableSpecs();
// A works folder, indexed by table number (0 to 18).
std::span<const TableSpec> obraTableSpecs();

} // namespace tabledesc
