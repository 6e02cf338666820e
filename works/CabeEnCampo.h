#pragma once
// Whether a number fits a numeric field of a table as the field stores it (N(length,
// decimals): sign, whole digits, point and decimals within `length` characters). The bulk
// paths check what they will write before the first write, so that a value that does not fit
// refuses the whole operation instead of stopping it half-way.

namespace data {
class Field;
}

namespace works {

bool CabeEnCampo(double v, int length, int decimals);
// The field's own length and decimals.
bool CabeEnCampo(double v, const data::Field &f);

} // namespace works
