#pragma once
// Composing a new invoice of the general module, for every subsystem that bills: the issuer
// sets its own fields on the new row, then the sales rules put the client's fields on it,
// store it under its number (taken under the invoices' lock), let the issuer add its lines,
// and write the client's account entry. The certification issue composes its invoices here;
// the direct invoice, the invoicing of work reports and proformas follow it.

#include "core/Servicios.h"

class TDMGeneral;

namespace sales {

using core::FacturaAComponer;
using core::FacturaCompuesta;

inline const QString kFacturaSinCliente = QStringLiteral("No se ha asignado ningún cliente. Facturación Imposible");

// An invoice is always someone's: without a client it would carry no holder's name or tax
// number, no account entry and no due dates. Refuses (data::DataError) an empty code and a code
// the clients' table does not hold.
void CompruebaClienteFactura(TDMGeneral &dm, const QString &cliente);

// What the user is told of firm invoice `numero`/`serie` of client `cliente` stored with the
// payment method `formaPago` (empty: none): without one the payment methods' table holds it has
// no due dates. Empty when the method is there (one of no due dates, such as cash, is the
// firm's choice) or the invoice is a proforma (`tipFact` "P").
QString AvisoFacturaSinVencimientos(TDMGeneral &dm, const QString &tipFact, const QString &numero, const QString &serie,
                                    const QString &cliente, const QString &formaPago);

// Composes the invoice `a` describes; `hecho` follows each write. An invoice without a client
// is refused before anything is written (CompruebaClienteFactura). A failure is raised with
// the rows written so far named in `hecho` (the invoice row being inserted is left in insert
// state for the caller to cancel). An invoice without due dates for want of a payment method
// is stored all the same, and `hecho.avisoVencimientos` says so: the caller tells it once its
// write has committed, not while it holds the rows.
void ComponeFactura(TDMGeneral &dm, const FacturaAComponer &a, FacturaCompuesta &hecho);

// The holder's name, tax number, address, telephone, contact and second holder, copied from
// client `cliente` onto the invoice row `f` (nothing when the client is not found).
void DatosClienteFactura(TDMGeneral &dm, data::Dataset &f, const QString &cliente);

} // namespace sales
