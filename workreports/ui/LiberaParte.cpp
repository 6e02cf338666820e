#include "workreports/ui/LiberaParte.h"

#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceHeaderChange.h"
#include "sales/InvoiceTotals.h"
#include "workreports/ReglasComun.h"

namespace workreports {

bool PuedeLiberarParte(TDMGeneral &dm)
{
    if (!dm.Usuarios || !dm.Usuarios->active())
        return true;
    const core::UsuarioActual u = core::UsuarioActual::De(*dm.Usuarios);
    if (!u.hayUsuarios)
        return true;
    const core::UserRights rights = core::UserRights::Load(*dm.BravonettaGeneral, u.codigo);
    return rights.Level(QStringLiteral("C&ontrol de Facturas...")) >= core::AccesoTotal
           && rights.Enabled(QStringLiteral("&Facturación"));
}

bool LiberaParteFactura(TDMGeneral &dm, int numPart)
{
    if (!PuedeLiberarParte(dm)) {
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
    const QString numEmp = partes["NUMEMP"].asString();
    const QString serie = partes["SERIE"].asString();
    const QString numFact = partes["NUMFACT"].asString();
    partes.edit();
    partes.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
    if (!numFact.trimmed().isEmpty()) {
        partes["NUMFACT"].setAsString(QString());
        partes["SERIE"].setAsString(QString());
    }
    partes.post();

    if (!numFact.trimmed().isEmpty()) {
        // What the reports still billed on the invoice add up to.
        data::Currency suma;
        {
            data::Table tot(*dm.BravonettaGeneral, QStringLiteral("TotalParte.dbf"));
            tot.setIndexFieldNames(QStringLiteral("NUMPART"));
            tot.open();
            partes.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATA"));
            partes.setRange({numEmp, serie, numFact});
            for (partes.first(); !partes.eof(); partes.next())
                if (tot.findKey({partes.fieldByName(QStringLiteral("NUMPART")).asInteger()}))
                    for (const char *f : {"TOTALMOBRA", "TOTMAT", "TOTALMAUX", "TOTALIND"})
                        suma += tot.fieldByName(QLatin1String(f)).asCurrency();
        }
        data::Dataset &fac = *dm.Facturas;
        data::CursorGuard keep(fac);
        abreVista(fac, QStringLiteral("NUMEMP;SERIE;NUMFAC"));
        fac.refresh();
        if (fac.findKey({numEmp, serie, numFact})) {
            if (suma.raw() == 0) {
                data::prompt().inform(
                    QStringLiteral("La factura resultante tiene importe 0. Se borrará la factura correspondiente"));
                fac.edit();
                fac.fieldByName(QStringLiteral("LCK")).setAsBoolean(false);
                fac.post();
                fac.deleteRecord();
            } else {
                // The invoice is billed again for what is left on it: its header change keeps
                // the gross amount, base, client entry and due dates in step.
                DatosCabeceraFactura d = sales::LeeCabeceraFactura(dm);
                d.bruto = suma;
                const sales::Porcentajes p{d.dto, d.benInd, d.iva, d.ret, d.irpf};
                d.base = sales::CalculaTotalesCabecera(d.bruto, d.aCuenta, p, d.retIva).base;
                sales::GuardaCabeceraFactura(dm, d);
            }
        }
    }
    scope.commit();
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.PartesAux),
                             static_cast<data::Dataset *>(dm.ContadorPartes), static_cast<data::Dataset *>(dm.Facturas)})
        if (d && d->active() && !d->editing())
            d->refresh();
    return true;
}

} // namespace workreports
