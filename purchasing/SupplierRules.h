#pragma once
// Rules of the supplier register (PROVEEDOR.DBF) that other subsystems call: how a typed
// supplier code is read, and the next code of a new supplier.

#include <QString>

class TDMGeneral;

namespace data {
class Field;
}

namespace purchasing {

// A code typed into the supplier's code field. A typed code is padded with zeros to five and,
// when a supplier has it, the register moves there (an edit in course is dropped); an unknown
// code starts a new supplier when a stored one was being edited, or becomes the new row's
// code. An empty text gives the row the next code (last code + 1, "00001" on an empty
// register), appending a row first when the register is browsing.
void ProveedoresCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);

} // namespace purchasing
