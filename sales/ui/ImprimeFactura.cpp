/*
 * Takes the key of one invoice or receipt to a printed or previewed report: EligeInforme lets the
 * user pick a template and fills its catalogue row, then EjecutaInformeFactura runs that row on
 * the key. An answer of 0 from the chooser ends the job with nothing run. Only the receipt path
 * writes back afterwards, marking receipts as printed.
 */
#include "sales/ui/ImprimeFactura.h"

#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/DataError.h"
#include "reports/InvoiceReportData.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/DueDateControl.h"
#include "widgets/DBFieldLink.h"
#include "widgets/MessageBox.h"

namespace sales {

void ImprimeFactura(const QString &numEmp, const QString &serie, const QString &numFac, const QString &tipFact,
                    const QString &nobra, const QString &numPre, QWidget *owner)
{
    ImprimeFacturaDirecto(numEmp, serie, numFac, tipFact, nobra, numPre, owner, false);
}

void ImprimeFacturaDirecto(const QString &numEmp, const QString &serie, const QString &numFac, const QString &tipFact,
                           const QString &nobra, const QString &numPre, QWidget *owner, bool directo)
{
    TDMGeneral *dm = DMGeneral;
    if (!dm)
        return;
    try {
        // Refused before the chooser opens: a user without the right sees why at once.
        if (dm->Usuarios)
            core::CompruebaPermisoImprimir(*dm->Usuarios);
        // Every part is trimmed once here, and the report type is worked out from the trimmed
        // kind, so padding in a caller's field can't change the template list.
        const reports::ClaveFactura clave{numEmp.trimmed(), serie.trimmed(), numFac.trimmed(),
                                          tipFact.trimmed(), nobra.trimmed(), numPre.trimmed()};
        reports::FilaCatalogo fila;
        const int r = EligeInforme(owner, reports::TipoInformeFactura(clave.tipFact), fila, clave.numEmp);
        if (r == 0)
            return;
        // `directo` overrides the chooser's answer; without it only ResultadoImprimir prints and
        // any other non-zero answer previews.
        reports::EjecutaInformeFactura(fila, clave,
                                       directo || r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir
                                                                                  : reports::AccionInforme::VistaPrevia,
                                       owner);
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        MessageBox::Error(QString::fromUtf8(e.what()));
    }
}

void ImprimeRecibo(data::Dataset &v, const std::function<void(reports::ClaveFactura &)> &factura, QWidget *owner)
{
    reports::FilaCatalogo fila;
    const int r = EligeInforme(owner, 24, fila, v["NUMEMP"].asString().trimmed());
    if (r == 0)
        return;
    // Only company, series and number come from the row; `factura` must fill the three empty parts
    // in place before the report runs.
    reports::ClaveFactura clave{v["NUMEMP"].asString().trimmed(), v["SERIE"].asString().trimmed(), v["NUMFACT"].asString().trimmed(),
                                QString(), QString(), QString()};
    factura(clave);
    // Stays false when the report is aborted, so the receipts keep their unprinted state.
    bool mostrado = false;
    try {
        mostrado = reports::EjecutaInformeFactura(
            fila, clave, r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia,
            owner);
    } catch (const data::AbortError &) {
    }
    // The report prints every receipt of the invoice: every one is marked printed.
    if (mostrado && DMGeneral)
        RunDataAction([&] { MarcaRecibosFacturaImpresos(*DMGeneral, clave.numEmp, clave.serie, clave.numFac, v); });
}

} // namespace sales
