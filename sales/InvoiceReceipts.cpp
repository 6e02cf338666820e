/*
 * Reads what an invoice asks the client to pay and keeps its receipts in line with that amount.
 * LeeFacturaRecibos gives the key, client, date and total that the other functions work from.
 * CompruebaRecibos compares the receipts with the total, while RecalculaRecibos rewrites their
 * amounts. The functions that walk the receipts take the caller's view as it is, so its range must
 * already be that of the invoice.
 */
#include "sales/InvoiceReceipts.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceRules.h"
#include "sales/InvoiceTotals.h"

namespace sales {

FacturaRecibos LeeFacturaRecibos(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero,
                                 bool *existe)
{
    // The key is filled in even when the invoice is not found; client, date and total then stay
    // empty.
    FacturaRecibos f{numEmp, serie, numero, {}, {}, {}};
    data::Dataset &aux = *dm.FacturasAux;
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
    const bool hay = aux.findKey({numEmp, serie, numero});
    if (existe)
        *existe = hay;
    if (!hay)
        return f;
    f.cliente = aux["CLIENFAC"].asString();
    f.fecha = aux["DATAFAC"].asDate();
    f.total = CalculaImportesFactura(LeeFilaFactura(aux)).aPagar;
    return f;
}

void ReciboNuevo(data::Dataset &r, const FacturaRecibos &f, const QDate &hoy)
{
    r["TIPCUEN"].setValue(QStringLiteral("C"));
    r["CODIPRO"].setValue(f.cliente);
    r.fieldByName(QStringLiteral("DATAFRA")).setAsDateTime(f.fecha);
    r.fieldByName(QStringLiteral("DATAVTO")).setAsDateTime(hoy);
    r["DESCRIP"].setValue(QString());
    r.fieldByName(QStringLiteral("IMPORT")).setAsCurrency(Currency());
    r.fieldByName(QStringLiteral("PAGAT")).setAsBoolean(false);
    r["NUMEMP"].setValue(f.numEmp);
    r["NUMFACT"].setValue(f.numero);
    r["SERIE"].setValue(f.serie);
}

EstadoRecibos CompruebaRecibos(data::Dataset &recibos, Currency total)
{
    EstadoRecibos e;
    data::CursorGuard keep(recibos);
    for (recibos.first(); !recibos.eof(); recibos.next()) {
        e.suma += recibos.fieldByName(QStringLiteral("IMPORT")).asCurrency();
        ++e.recibos;
    }
    // Both sides are rounded to two decimals first, so fractions of a cent do not count as a
    // difference.
    e.coincide = RedondeaMoneda(total, 2) == RedondeaMoneda(e.suma, 2);
    return e;
}

void RecalculaRecibos(data::Dataset &recibos, const FacturaRecibos &f)
{
    data::WriteScope scope(QStringLiteral("Recálculo de recibos"));
    // A row still being edited has to be settled before the receipts are counted and walked.
    recibos.checkBrowseMode();
    const int n = recibos.recordCount();
    if (n == 0) {
        recibos.append();
        ReciboNuevo(recibos, f, f.fecha);
        recibos["DESCRIP"].setValue(QStringLiteral("VENCIMIENTO A LA VISTA"));
        recibos.fieldByName(QStringLiteral("IMPORT")).setAsCurrency(f.total);
        recibos.post();
        scope.commit();
        return;
    }
    // Whole cents: each receipt the same share, the last what is left, so that they add up to
    // the invoice exactly (a negative total of a rectifying invoice the same way).
    const QVector<Currency> partes = ReparteEnCentimos(f.total, n);
    {
        // This block puts the cursor back before the scope commits.
        data::CursorGuard keep(recibos);
        int i = 0;
        // The test on i keeps the index inside partes, which holds one share for each of the n
        // receipts counted above.
        for (recibos.first(); !recibos.eof() && i < n; recibos.next(), ++i) {
            recibos.edit();
            recibos.fieldByName(QStringLiteral("IMPORT")).setAsCurrency(partes[i]);
            recibos.post();
        }
    }
    scope.commit();
}

void MarcaRecibosImpresos(data::Dataset &recibos)
{
    data::WriteScope scope(QStringLiteral("Impresión de recibos"));
    recibos.checkBrowseMode();
    data::CursorGuard keep(recibos);
    for (recibos.first(); !recibos.eof(); recibos.next()) {
        // Receipts already marked are passed over, which saves writing them again.
        if (recibos.fieldByName(QStringLiteral("IMP")).asBoolean())
            continue;
        recibos.edit();
        recibos.fieldByName(QStringLiteral("IMP")).setAsBoolean(true);
        recibos.post();
    }
    scope.commit();
}

} // namespace sales
