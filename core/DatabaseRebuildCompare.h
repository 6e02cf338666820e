#pragma once
// Whether a table on disk still has the fields its descriptor gives.

#include "xbase/Field.h"

namespace rebuild {

enum class Schema { General, Obra };

// Fields differ when their counts differ, or when at some position the kind (as the dataset
// layer presents it), the name or the size differs. NUMERIC is presented as floating point
// when it has decimals or more than 4 digits and as small integer otherwise, with no size:
// in the general schema a change of a NUMERIC's length or decimals only counts when it moves
// the field between the two. Obra: a floating-point field also compares its stored length
// and decimals. Index tags are not compared.
bool FieldsDiffer(const xbase::Schema &model, const xbase::Schema &stored, Schema mode);

} // namespace rebuild
