#pragma once
// Balances of one account of the ledger (Saldos.dbf) as the statement, its print and the
// stored opening balances read them. The statement deducts the guarantee retention from the
// balance brought forward, so the paper, the window and the stored opening rows start from
// the same sums of one company's entries.

#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <vector>

namespace data {
class Dataset;
class MemTable;
class Progress;
}

namespace sales {

// Sums of an account's entries.
struct SumasCuenta {
    data::Currency debe, haber, retencion;
    // Debit less credit less retention: what the statement brings forward.
    data::Currency saldo() const { return debe - haber - retencion; }
};

// The entries of (company, kind, account) dated before `antesDe` (an entry without date
// counts as earlier), read through `saldos`, a cursor over Saldos.dbf whose order, range,
// filter and position are put back. With `barra`, it counts the account's entries.
SumasCuenta SumasAnteriores(data::Dataset &saldos, const QString &numEmp, const QString &tipo, const QString &codi,
                            const QDate &antesDe, data::Progress *barra = nullptr);

// The running balances after each entry, in the order given, from `anterior`.
struct MovimientoApunte {
    data::Currency debe, haber, retencion;
};
struct SaldoApunte {
    data::Currency saldo;          // brought forward + debit - credit so far
    data::Currency saldoContable;  // the same less the retentions of the entries walked
    data::Currency retencion;      // retentions of the entries walked
};
std::vector<SaldoApunte> SaldosCorrientes(data::Currency anterior, const std::vector<MovimientoApunte> &movimientos);

// What a statement's walk over its shown entries leaves.
struct RecorridoExtracto {
    data::Currency debe, haber, retencion;   // sums of the entries walked
    data::Currency saldo, saldoContable;     // after the last one
    int filas = 0;
};

// Fills the running-balance table `linea` (DMGeneral.LineaSaldo; its fields are made when it
// has none) with one row per entry of `apuntes` as it stands (order, range and filter: read
// through a cursor that computes nothing, so a long account walks fast), ORD being the
// entry's position from 1, balances running from `anterior`. `progreso`, when given, counts
// the rows written (its maximum set to the number of entries).
RecorridoExtracto LlenaLineaSaldo(data::MemTable &linea, data::Dataset &apuntes, data::Currency anterior,
                                  data::Progress *progreso = nullptr);

} // namespace sales
