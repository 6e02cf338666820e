#pragma once
// The due-date control's rules: what the "Vencimientos" list of suppliers or clients shows
// (bank, pending, dates, a row's date or account), the entry behind a due date, the client due
// dates of a company's year, and the printed mark of a receipt.

#include <QDate>
#include <QString>

class TDMGeneral;

namespace data {
class Dataset;
}

namespace sales {

// Orders and ranges the due dates `v` on the account kind `tipCuen` ("P", "C"): every bank
// with `todos`, else only bank `banc` (an empty code: the due dates without bank).
void AplicaBancoVencimientos(data::Dataset &v, const QString &tipCuen, bool todos, const QString &banc);
// The filter of "Mostrar sólo Pendientes": "(PAGAT = False)", or nothing.
QString FiltroPendientes(bool pendientes);
// Due dates from `desde` to `hasta`, the pending condition added when asked.
QString FiltroFechasVencimientos(const QDate &desde, const QDate &hasta, bool pendientes);
// `actual` narrowed to the due date `fecha` ("Fecha...").
QString FiltroConFecha(const QString &actual, const QDate &fecha);
// `actual` narrowed to the account `codigo` ("Proveedor..."), the code quoted as a literal.
QString FiltroConCuenta(const QString &actual, const QString &codigo);
// Sets `filtro` on `v` and switches it on exactly when it is not empty.
void AplicaFiltroVencimientos(data::Dataset &v, const QString &filtro);

// Positions dm.Saldos (ordered by NUMAP) on the entry `apunte` of a due date; when several
// entries carry that number, on the one of account `codigo`. The range stays (the entry
// dialog shows that entry); false when there is none.
bool LocalizaApunteVencimiento(TDMGeneral &dm, int apunte, const QString &codigo);

// The client due dates of company `empresa` that fall in year `anyo`, whatever the invoice's date.
void AplicaSeleccionControlVencimientos(data::Dataset &v, const QString &empresa, int anyo);

// Marks the receipt of the due date `v` stands on printed (IMP); nothing when it is already.
void MarcaReciboImpreso(data::Dataset &v);

// Marks printed (IMP) every receipt of invoice (company, series, number) — what a receipt
// report run for the invoice prints — and refreshes `v`, a view of due dates, to show it.
// All or nothing.
void MarcaRecibosFacturaImpresos(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numFact,
                                 data::Dataset &v);

} // namespace sales
