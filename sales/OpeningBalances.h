#pragma once
// Opening balances (SaldoInicial.dbf): for one company, account and year, the sums of the
// account's entries dated before 1 January of that year. One row per (company, kind,
// account, year): the row is looked up and written while the table's lock is held, so two
// workstations recalculating at once never leave two.

#include <QString>

class TDMGeneral;

namespace sales {

// Stores the opening balance of (company, kind, account) for `anyo`. The company must be
// given (entries always carry one): without it "Elija la Empresa de los saldos iniciales" is
// told, nothing is written and false is returned. With `conBarra`, a "Cálculo de Saldos" bar
// counts the account's entries while they are summed.
bool GuardaSaldoInicial(TDMGeneral &dm, const QString &numEmp, const QString &tipo, const QString &codi, int anyo,
                        bool conBarra = false);

// "Recálculo de Saldos Iniciales": the opening balances of every supplier from `desde` to
// `hasta` (codes; an empty end is open) for company `numEmp` and year `anyo`, with a progress
// window that may be cancelled; all or nothing. Without a company: the message above and
// false. Ends with "Proceso de recálculo finalizado correctamente".
bool RecalculaSaldosIniciales(TDMGeneral &dm, const QString &numEmp, int anyo, const QString &desde,
                              const QString &hasta);

} // namespace sales
