#pragma once
// Codes and numbers that must never repeat when several workstations share the data folder.
//
// A code shown on a new card is only a proposal: another workstation may store a card with
// it before this one saves. So the row is saved while the table's file lock is held, after
// the table was read again and the code looked up once more; a code somebody took meanwhile
// is replaced by the next free one, and the user is told which code the card got.
//
//     dm.Clientes->beforePost += [&](data::Dataset &ds) {
//         ...the row's own checks...
//         core::GuardaConCodigoLibre(ds, *dm.ClientesAux, "CODI", [&] { return SiguienteCodigoCliente(aux); });
//     };

#include <QString>
#include <functional>

namespace data {
class Dataset;
}

namespace core {

// Runs `work` holding the file lock of `ds`'s table, after reading the table again. Another
// workstation's lock is waited for up to `esperaMs` milliseconds; then its lock error
// ("<table>: Error 5035 - Registro bloqueado por otro usuario") is raised.
void ConBloqueoTabla(data::Dataset &ds, const std::function<void()> &work, int esperaMs = 20000);

// What a code replaced at the save is told with.
QString TextoCodigoCambiado(const QString &viejo, const QString &nuevo);

// For a dataset's beforePost: a new row (insert state) whose `campo` holds a code is saved
// here, under the lock of `aux`'s table (a second cursor on the same table). When the code
// is taken by then, `siguiente` (run under the lock, on the table as it stands) gives the
// code to save instead; `cambiado` may adjust fields that follow the code. Once saved the
// user is told of a changed code. Rows being edited, rows without a code, and the save this
// routine makes itself are left to the ordinary post: false then.
bool GuardaConCodigoLibre(data::Dataset &ds, data::Dataset &aux, const QString &campo,
                          const std::function<QString()> &siguiente,
                          const std::function<void(const QString &viejo, const QString &nuevo)> &cambiado = {});

} // namespace core
