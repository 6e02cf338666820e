#pragma once
// Changing a works' code: the register row, the works' card and every row of the general
// and works tables that carries the code, in one operation that either completes or leaves
// everything as it was.
//
// Every check runs before the first write: the code's form, a code another works carries,
// invoiced work reports of the works, the works open in another program (its tables must
// open exclusively), the general tables free to lock. Each row written is noted with its
// old value; a failure part-way writes the old values back before the error is raised.

#include <QString>

namespace data {
class Connection;
class Progress;
} // namespace data
class TDMObra;

namespace works {

// "###/####": three digits, "/", four digits.
bool CodigoObraValido(const QString &codigo);

// Rewrites works code `viejo` as `nuevo`. `general`: the general database; `carpetaObra`:
// the works folder; `dmObra`: this program's module of the works, whose tables are closed
// meanwhile and opened again afterwards (null when the works is not open here). Refusals and
// failures raise core::Error with the message for the user; nothing has changed then.
// `progress` (may be null) gets one step per table.
void CambiaCodigoObra(data::Connection &general, const QString &carpetaObra, TDMObra *dmObra, const QString &viejo,
                      const QString &nuevo, data::Progress *progress = nullptr);

} // namespace works
