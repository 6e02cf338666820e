#pragma once
// The balances of one account of the ledger (DMGeneral.Saldos): a client ("C") or a supplier
// ("P"), as their cards show them.

#include "data/Currency.h"

#include <QString>

class TDMGeneral;

namespace core {

struct SaldosCuenta {
    data::Currency anterior;   // the years before: debit minus credit
    data::Currency debe, haber;   // this year's
    data::Currency actual() const { return debe - haber + anterior; }
};

// The entries of account `tipo` + `codigo` from 1 January 1980 to the end of the year before
// `year` make the previous balance; those of `year` its debit and credit. Saldos stays
// restricted to the entries of `year`, on the last one (what the card's statement shows).
SaldosCuenta CargaSaldosCuenta(TDMGeneral &dm, const QString &tipo, const QString &codigo, int year);

} // namespace core
