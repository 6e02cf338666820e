/*
 * Clears a report's invoice data, adds up what is still billed on that invoice and passes the sum
 * to the sales service, all inside one write scope. The permission and the question come before
 * the scope is opened, so a refusal touches no data. The open datasets are refreshed only after
 * the commit, so they read the finished state.
 */
#include "workreports/ui/LiberaParte.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

namespace workreports {

bool LiberaParteFactura(TDMGeneral &dm, int numPart)
{
    if (!core::PuedeModificarFacturas(dm)) {
        data::prompt().error(QStringLiteral("No tiene permiso para modificar facturas."), data::caption::Error);
        return false;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea Liberar el parte de la factura ?")))
        return false;

    data::WriteScope scope(QStringLiteral("Liberar el parte de la factura"));
    data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"));
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    if (!partes.findKey({numPart}))
        return false;
    // The invoice key is copied now because the edit below blanks NUMFACT and SERIE, and the key
    // is needed again for the range and for refactura.
    const QString numEmp = partes["NUMEMP"].asString();
    const QString serie = partes["SERIE"].asString();
    const QString numFact = partes["NUMFACT"].asString();
    partes.edit();
    partes.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
    if (!numFact.trimmed().isEmpty()) {
        partes["NUMFACT"].setAsString(QString());
        partes["SERIE"].setAsString(QString());
    }
    // Must be posted before the range is read: with NUMFACT blanked the freed report falls outside
    // it and its amounts stay out of the sum.
    partes.post();

    // A report marked as billed but without an invoice number only loses its mark; there is no
    // invoice to bill again.
    if (!numFact.trimmed().isEmpty()) {
        // What the reports still billed on the invoice add up to.
        data::Currency suma;
        {
            data::Table tot(*dm.BravonettaGeneral, QStringLiteral("TotalParte.dbf"));
            tot.setIndexFieldNames(QStringLiteral("NUMPART"));
            tot.open();
            partes.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATA"));
            partes.setRange({numEmp, serie, numFact});
            // Four totals count per report: 100, 40, 10 and 5 add 155. A report with no totals row
            // adds nothing.
            for (partes.first(); !partes.eof(); partes.next())
                if (tot.findKey({partes.fieldByName(QStringLiteral("NUMPART")).asInteger()}))
                    for (const char *f : {"TOTALMOBRA", "TOTMAT", "TOTALMAUX", "TOTALIND"})
                        suma += tot.fieldByName(QLatin1String(f)).asCurrency();
        }
        // The invoice is sales': billed again for the reports still on it, or gone.
        const auto &refactura = core::servicios().ventas.refacturaPartes;
        // Throwing here skips the commit, so the report's cleared fields are not committed without
        // the invoice being billed again.
        if (!refactura)
            throw data::DataError(QStringLiteral("La facturación no está disponible: el parte sigue en su factura."));
        refactura(numEmp, serie, numFact, suma);
    }
    scope.commit();
    // Datasets that are null, closed or being edited are passed over, so a refresh does not
    // disturb an edit in progress.
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.PartesAux),
                             static_cast<data::Dataset *>(dm.ContadorPartes), static_cast<data::Dataset *>(dm.Facturas)})
        if (d && d->active() && !d->editing())
            d->refresh();
    return true;
}

} // namespace workreports
