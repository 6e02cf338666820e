#pragma once
// The rows account prints read, made in memory under the engine names templates use:
//
//   FrSaldos          account entries of a statement, in date order; PAGOCHK, POS, TOTALCONTA,
//                     SALDO, SALDOCONTABLE (running balances, computed for the whole statement
//                     before it prints), HABCONT, DEBCONT, FECVENC
//   frListaSaldos     one row per account of a balance listing (the ListSaldos fields: NUMEMP,
//                     TIPCUEN, CODI, SALDO, SALDOANT, SALDOCONT, SANTCONT, DATA) with its name
//                     NOM and bank account (IBANPAIS, IBANDC, BANC, SUCURSAL, DC, NUMCC); its
//                     entries from the start date are FrSaldos rows below it
//   frVencimientos    supplier due dates by bank and date, with NOMPROV and NOMBANC
//   Cabecera          the selection texts
//
// The balances of a listing are this print's own rows: ListSaldos.dbf, which other
// workstations share, is neither read nor written. Nothing is written.

#include "reports/BudgetReportData.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace data {
class Connection;
}

namespace reports {

// The last date a listing without an end date reaches.
inline const QDate kSinFechaFinal(9999, 12, 31);

// One account's statement: its entries from `desde` to `hasta` (invalid: no limit), balances
// running from the opening ones.
struct OpcionesExtracto {
    QString tipCuen, codi;
    QString numEmp;           // empty: entries of every company
    QDate desde, hasta;
    double saldoAnterior = 0, saldoAnteriorContable = 0;
};
InformePresupuesto PreparaInformeExtracto(data::Connection &general, const OpcionesExtracto &opciones);

// A balance listing of suppliers ("P") or clients ("C").
struct OpcionesSaldos {
    QString tipCuen = QStringLiteral("P");
    QString desdeCodigo, hastaCodigo;   // code range; an empty end is open
    QString numEmp;                     // company; empty: every company
    QString formaPago;                  // payment method code; empty: any
    QString categoria;                  // contact category (suppliers); empty: any
    QDate desde;                        // start of the extracts
    QDate hasta;                        // end of the extracts; invalid: their last entry
    bool soloSaldoNoCero = true;        // print only accounts whose balance is not zero
};

// An account's balances: before the start date and over all its entries; the accounting ones
// (retentions deducted) for suppliers only.
struct SaldoCuenta {
    QString numEmp, tipCuen, codi, nombre;
    double saldo = 0, saldoAnt = 0;
    QVariant saldoCont, santCont;
};

// The ledger entries of the accounts of `opciones` (its company and kind), in memory: read once,
// they serve both the balances and the extracts of one listing (the arguments `apuntes` below;
// without them each reads the ledger itself).
struct ApuntesCuentas;
std::shared_ptr<const ApuntesCuentas> LeeApuntesCuentas(data::Connection &general, const OpcionesSaldos &opciones);

// The accounts of the range that have entries, in code order. `paso` (may be empty) is told
// each account as it is done (code + " - " + name, done, total).
std::vector<SaldoCuenta> CalculaSaldosCuentas(data::Connection &general, const OpcionesSaldos &opciones,
                                              const std::function<void(const QString &, int, int)> &paso = {},
                                              const ApuntesCuentas *apuntes = nullptr);

// frListaSaldos with FrSaldos below each account, from `saldos` (CalculaSaldosCuentas), and a
// Cabecera row (COL1 the title, FEC1 the start date). frListaSaldos is empty when nothing is
// left to print.
InformePresupuesto PreparaInformeSaldos(data::Connection &general, const OpcionesSaldos &opciones,
                                        const std::vector<SaldoCuenta> &saldos, const ApuntesCuentas *apuntes = nullptr);

// Supplier (or client) due dates.
struct OpcionesVencimientos {
    QDate desde, hasta;                          // due dates; an invalid end: no end
    QString desdeProveedor, hastaProveedor;      // supplier code range; an empty end is open
    QString desdeBanco, hastaBanco;              // the same bank in both: that bank only
    bool soloPendientes = true;                  // only the unpaid ones
    // "P" supplier due dates, named after the supplier; "C" client ones, named after the client
    // (every one of them, also one whose client is missing).
    QString tipCuen = QStringLiteral("P");
    // A further condition on a due date's account and date (the list a window narrowed).
    std::function<bool(const QString &codigo, const QDate &vencimiento)> acepta;
};
InformePresupuesto PreparaInformeVencimientos(data::Connection &general, const OpcionesVencimientos &opciones);

} // namespace reports
