#pragma once
// Numbers that must never repeat: sales invoice numbers (company + series + number) and
// account entry numbers (NUMAP of Saldos.dbf).
//
// Several workstations share the data folder, so a number is taken and its row saved while
// the table's file lock is held: the next workstation waits for the lock, reads the table
// again and sees the row. Before saving, the key is looked up once more in the table's key
// tag (EMPNUMFAC for invoices, NUMAP for entries); a number found there is never saved twice.

#include "core/CodigoLibre.h"

#include <QDate>
#include <QString>
#include <functional>

namespace data {
class Dataset;
}

namespace sales {

// Runs work holding the file lock of a table (core/CodigoLibre.h).
using core::ConBloqueoTabla;

// The series of a new invoice of kind `tipFact`: "PROF" for proformas ("P"), else the year
// of `hoy` with four digits.
QString SerieFactura(const QString &tipFact, const QDate &hoy);

// The next free number of kind `tipFact` in (company, series), read through `facturasAux`
// (its order, range and filter are put back): six zero-padded digits for proformas and
// plain kinds, the letter A/B/C and five digits for kinds "1"/"2"/"3", "R" and five digits
// for rectifying invoices.
QString SiguienteNumeroFactura(data::Dataset &facturasAux, const QString &numEmp, const QString &serie,
                               const QString &tipFact);

// The invoice (company, series, number) exists.
bool ExisteFactura(data::Dataset &facturasAux, const QString &numEmp, const QString &serie, const QString &numFac);

// `numero`, or the first number after it (keeping its letter) that (company, series) does not
// hold yet.
QString PrimerNumeroLibre(data::Dataset &facturasAux, const QString &numEmp, const QString &serie, QString numero);

// Saves the new invoice row that `facturas` is inserting, under the lock: an empty series
// takes SerieFactura; an empty number, or one that exists already, takes the next free one.
// With `contadorNcf` the fiscal voucher counter NUMNCF is taken under the same lock.
// Returns the number saved.
QString GuardaFacturaNueva(data::Dataset &facturas, data::Dataset &facturasAux, const QDate &hoy,
                           bool contadorNcf = false);

// The highest NUMAP of the whole table plus one (1 for an empty table), through `saldosAux`
// (put back afterwards).
int SiguienteNumeroApunte(data::Dataset &saldosAux);

// Saves the new entry that `saldos` is inserting under the lock, with NUMAP := the next
// number (a number typed by the caller is kept when nobody has it). Returns the number.
int GuardaApunteNuevo(data::Dataset &saldos, data::Dataset &saldosAux);

} // namespace sales
