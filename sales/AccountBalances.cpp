/*
 * Computes the balances of an account's ledger entries. SumasAnteriores totals what comes before a
 * date, a sum that can serve as the opening figure; LlenaLineaSaldo reads the entries of a
 * statement into memory, has SaldosCorrientes run the balances from the opening figure, and writes
 * one table row per entry. Both walks over a dataset hold a cursor guard and a controls guard
 * while they move it.
 */
#include "sales/AccountBalances.h"

#include "data/Dataset.h"
#include "data/MemTable.h"
#include "data/Prompt.h"

#include <algorithm>

namespace sales {

SumasCuenta SumasAnteriores(data::Dataset &s, const QString &numEmp, const QString &tipo, const QString &codi,
                            const QDate &antesDe, data::Progress *barra)
{
    SumasCuenta out;
    data::CursorGuard keep(s);
    data::ControlsGuard controls(s);
    s.setFiltered(false);
    // Set again only when another order is on: a new order is built over the whole table.
    const QString orden = QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC");
    if (s.indexFieldNames() != orden || !s.indexName().isEmpty())
        s.setIndexFieldNames(orden);
    // The range fixes the first three fields of the order, so the rows inside it come sorted by
    // DATAFAC. The early stop in the loop depends on that.
    s.setRange({numEmp, tipo, codi});
    // The maximum counts all the account's entries, so the bar can stop short of it when the walk
    // ends at `antesDe`.
    if (barra)
        barra->setMaximum(s.recordCount());
    data::Field &fecha = s.fieldByName(QStringLiteral("DATAFAC"));
    data::Field &debe = s.fieldByName(QStringLiteral("DEBSAL"));
    data::Field &haber = s.fieldByName(QStringLiteral("HABSAL"));
    data::Field &ret = s.fieldByName(QStringLiteral("IMPORTRET"));
    // Date order: the first entry of the year ends the walk.
    for (s.first(); !s.eof(); s.next()) {
        const QDate d = fecha.asDate();
        // The day itself is excluded: with 1 January, an entry of 31 December is summed and one of
        // 1 January ends the walk. An undated entry never ends it, and an invalid `antesDe` sums
        // the whole account.
        if (d.isValid() && antesDe.isValid() && d >= antesDe)
            break;
        out.debe += debe.asCurrency();
        out.haber += haber.asCurrency();
        out.retencion += ret.asCurrency();
        if (barra)
            barra->step();
    }
    return out;
}

std::vector<SaldoApunte> SaldosCorrientes(data::Currency anterior, const std::vector<MovimientoApunte> &movimientos)
{
    std::vector<SaldoApunte> out;
    out.reserve(movimientos.size());
    // Both balances start from the same figure. From 100, a debit of 50 with retention 5 gives
    // 150, 145 and 5; a credit of 30 after it gives 120, 115 and 5.
    SaldoApunte a{anterior, anterior, {}};
    for (const MovimientoApunte &m : movimientos) {
        a.saldo += m.debe - m.haber;
        a.saldoContable += m.debe - m.haber - m.retencion;
        a.retencion += m.retencion;
        out.push_back(a);
    }
    return out;
}

RecorridoExtracto LlenaLineaSaldo(data::MemTable &linea, data::Dataset &a, data::Currency anterior,
                                  data::Progress *progreso)
{
    // ORD stands for the whole set of fields: they are defined and the table created only when it
    // is absent, closing the table first if it is open. Later calls reuse the structure.
    if (!linea.findField(QStringLiteral("ORD"))) {
        if (linea.active())
            linea.close();
        linea.addField(QStringLiteral("NUMAP"), xbase::FieldType::Integer);
        linea.addField(QStringLiteral("ORD"), xbase::FieldType::Integer);
        linea.addField(QStringLiteral("SALDO"), xbase::FieldType::Double);
        linea.addField(QStringLiteral("SALDOCONT"), xbase::FieldType::Double);
        linea.addField(QStringLiteral("TOTRET"), xbase::FieldType::Double);
        linea.createTable();
    }
    if (!linea.active())
        linea.open();
    data::ControlsGuard lineaQuieta(linea);
    linea.emptyTable();

    RecorridoExtracto out;
    std::vector<MovimientoApunte> movs;
    // Runs parallel to `movs`: the same index is the same entry in both, and in `saldos`
    // afterwards.
    std::vector<int> numeros;
    {
        // The block ends the guards on `a` before any row of `linea` is written.
        data::CursorGuard keep(a);
        data::ControlsGuard controls(a);
        data::Field &numap = a.fieldByName(QStringLiteral("NUMAP"));
        data::Field &debe = a.fieldByName(QStringLiteral("DEBSAL"));
        data::Field &haber = a.fieldByName(QStringLiteral("HABSAL"));
        data::Field &ret = a.fieldByName(QStringLiteral("IMPORTRET"));
        for (a.first(); !a.eof(); a.next()) {
            movs.push_back({debe.asCurrency(), haber.asCurrency(), ret.asCurrency()});
            numeros.push_back(numap.asInteger());
        }
    }
    const std::vector<SaldoApunte> saldos = SaldosCorrientes(anterior, movs);
    // With no entries the loop below does not run, and the closing balances stay equal to the
    // opening one.
    out.saldo = out.saldoContable = anterior;
    const int n = int(saldos.size());
    // The bar moves about fifty times whatever the account's length: each move lets the
    // window repaint, which would cost more than the walk itself on a long account.
    const int paso = std::max(1, n / 50);
    if (progreso)
        progreso->setMaximum(n);
    for (size_t i = 0; i < saldos.size(); ++i) {
        out.debe += movs[i].debe;
        out.haber += movs[i].haber;
        out.retencion += movs[i].retencion;
        linea.append();
        linea[QStringLiteral("NUMAP")].setAsInteger(numeros[i]);
        linea[QStringLiteral("ORD")].setAsInteger(int(i + 1));
        // Balances are stored in the table as doubles, but the totals returned in `out` are summed
        // as Currency and do not pass through it.
        linea[QStringLiteral("SALDO")].setAsFloat(saldos[i].saldo.toDouble());
        linea[QStringLiteral("SALDOCONT")].setAsFloat(saldos[i].saldoContable.toDouble());
        linea[QStringLiteral("TOTRET")].setAsFloat(saldos[i].retencion.toDouble());
        linea.post();
        out.saldo = saldos[i].saldo;
        out.saldoContable = saldos[i].saldoContable;
        const int hechas = int(i + 1);
        // The second test brings the bar to its end when n is no multiple of the step: with 125
        // entries the step is 2, so it moves at 2, 4 ... 124 and then at 125. Below 100 entries
        // the step is 1.
        if (progreso && (hechas % paso == 0 || hechas == n))
            progreso->setPosition(hechas);
    }
    out.filas = int(saldos.size());
    return out;
}

} // namespace sales
