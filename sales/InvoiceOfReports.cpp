/*
 * Brings an invoice into line with a new gross amount, or removes it when that amount is zero. It
 * finds the row by key in the shared invoice cursor, then hands the changed header to the same
 * save that a header change uses.
 */
#include "sales/InvoiceOfReports.h"

#include "core/TDMGeneral.h"
#include "data/Dataset.h"
#include "data/Prompt.h"
#include "sales/InvoiceHeaderChange.h"
#include "sales/InvoiceTotals.h"

namespace sales {

void RefacturaPartes(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numFac,
                     data::Currency bruto)
{
    data::Dataset &fac = *dm.Facturas;
    data::CursorGuard keep(fac);
    const QString orden = QStringLiteral("NUMEMP;SERIE;NUMFAC");
    fac.setFiltered(false);
    // A range that comes from a master link is left in place; one set by hand could hide the
    // invoice.
    if (fac.indexFieldNames() != orden)
        fac.setIndexFieldNames(orden);
    else if (fac.hasRange() && !fac.masterSource())
        fac.cancelRange();
    fac.refresh();
    if (!fac.findKey({numEmp, serie, numFac}))
        return;
    if (bruto.raw() == 0) {
        data::prompt().inform(QStringLiteral("La factura resultante tiene importe 0. Se borrará la factura correspondiente"));
        // The lock must be cleared and posted first, since the delete rule refuses a locked
        // invoice.
        fac.edit();
        fac.fieldByName(QStringLiteral("LCK")).setAsBoolean(false);
        fac.post();
        fac.deleteRecord();
        return;
    }
    // Billed again for what is left on it: the header change keeps the gross amount, base,
    // client entry and due dates in step.
    DatosCabeceraFactura d = LeeCabeceraFactura(dm);
    d.bruto = bruto;
    const Porcentajes p{d.dto, d.benInd, d.iva, d.ret, d.irpf};
    // The base read with the header belongs to the old gross amount, so it is worked out again
    // before the save.
    d.base = CalculaTotalesCabecera(d.bruto, d.aCuenta, p, d.retIva).base;
    GuardaCabeceraFactura(dm, d);
}

} // namespace sales
