#pragma once
// The field-list text of the table descriptors: "NAME,TYPE,LENGTH,DECIMALS;" repeated, e.g.
// "CATEG,CHARACTER,3,0;DESCRIP,CHARACTER,50,0;". Type words in any case: CHARACTER, NUMERIC,
// DATE, LOGICAL, INTEGER, DOUBLE, MEMO, BINARY, IMAGE (FLOAT is accepted as the F type).

#include "xbase/Field.h"

#include <string>
#include <string_view>

namespace xbase {

// Throws Error on a malformed entry (unknown type word, bad length, duplicate or invalid name).
Schema parseFieldList(std::string_view text);
// The reverse: the field-list text of a schema.
std::string formatFieldList(const Schema &schema);
// Checks one field's name, type, length and decimals, fixing the lengths that a type implies
// (D 8, L 1, I 4, B 8, M/W/P 10). Throws Error naming the field.
FieldDesc normalizedField(FieldDesc field);

} // namespace xbase
