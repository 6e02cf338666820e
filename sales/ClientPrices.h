#pragma once
// A client's dated labour prices (PrecClient.dbf), one row per professional category, and the
// supplier made from a client's data.

#include "core/Servicios.h"

#include <QDate>
#include <QString>
#include <QVector>

class TDMGeneral;

namespace sales {

// A category's row of the list (a sales service too: core/Servicios.h).
using PrecioCategoria = core::PrecioCategoria;

// Every professional category in its order, with the category's sale price, or the client's
// own discount, price and date where the client has a row for it.
QVector<PrecioCategoria> PreciosDelCliente(TDMGeneral &dm, const QString &codCli);

// The client's rows become one row per list row with a price. All or nothing: when a write
// fails, the rows the client had before are put back and the error goes on.
void GuardaPreciosCliente(TDMGeneral &dm, const QString &codCli, const QVector<PrecioCategoria> &precios);

// Removes every price row of the client.
void BorraPreciosCliente(TDMGeneral &dm, const QString &codCli);

// Whether a supplier is filed under the category (those block deleting it; clients do not).
bool CategoriaConProveedores(TDMGeneral &dm, const QString &categ);

// The client card's "create a supplier": refuses a client without CIF and a CIF a supplier
// has already (with their messages); otherwise appends a supplier with the next code, the
// client's data and category `categ`, and posts it. Returns the new supplier's code, empty
// when refused.
QString CreaProveedorDeCliente(TDMGeneral &dm, const QString &categ);

// The first check of the above, before the category is asked: false (after its message) when
// the current client has no CIF or a supplier has it.
bool PuedeCrearProveedor(TDMGeneral &dm);

} // namespace sales
