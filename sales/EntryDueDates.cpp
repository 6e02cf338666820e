/*
 * Replaces the due dates of one account entry by a cash payment, a single later one or three at
 * 30, 60 and 90 days. Everything that can refuse runs first: the search for a paid row, then the
 * question to the user. Only then are the old rows deleted and the new ones added, inside one
 * write scope.
 */
#include "sales/EntryDueDates.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceTotals.h"

namespace sales {

namespace {


QString textoPlazo(int dias)
{
    return dias == 0 ? QStringLiteral("N/PAGO Contado")
                     : QStringLiteral("N/PAGO Vencimiento ") + QString::number(dias) + QStringLiteral(" días f.f.");
}

bool algunoPagado(data::Dataset &v)
{
    // The scan moves the cursor of a shared dataset, so the position is noted here and put back
    // below if its bookmark still holds.
    data::ControlsGuard controls(v);
    const data::Bookmark b = v.bookmark();
    bool pagado = false;
    for (v.first(); !v.eof() && !pagado; v.next())
        pagado = v["PAGAT"].asBoolean();
    if (b != 0 && v.bookmarkValid(b))
        v.gotoBookmark(b);
    return pagado;
}

} // namespace

bool GeneraVencimientosApunte(TDMGeneral &dm, int tipo, LadoApunte lado)
{
    data::Dataset &s = *dm.Saldos;
    data::Dataset &v = *dm.Vencimientos;
    if (v.state() == data::DatasetState::Insert)
        v.cancel();
    // Any paid one stops it, not only the row under the cursor: a replacement would drop it.
    if (algunoPagado(v)) {
        data::prompt().error(QStringLiteral("El vencimiento ya está pagado. No se puede modificar."),
                             data::caption::ErrorDatos);
        return false;
    }
    v.checkBrowseMode();
    if (!v.isEmpty() &&
        !data::prompt().confirm(QStringLiteral("Ya se ha asigado vencimientos a la factura\r\n¿ Desea borrarlos para generar los nuevos?")))
        return false;

    // Date and amount are read before any row is deleted or added.
    const QDate fecha = s["DATAFAC"].asDate();
    const data::Currency total = s[CampoImporte(lado)].asCurrency();
    std::vector<std::pair<int, data::Currency>> plazos;
    // For 100,00 the shares are 33,33, 33,33 and 33,34.
    if (tipo == kVencimientos306090) {
        const QVector<data::Currency> partes = ReparteEnCentimos(total, 3);
        plazos = {{30, partes[0]}, {60, partes[1]}, {90, partes[2]}};
    } else {
        plazos = {{tipo, total}};
    }

    data::WriteScope scope(QStringLiteral("Vencimientos del apunte"));
    {
        // Both guards end with this block, before the commit.
        data::ControlsGuard controls(v);
        data::TagGuard<data::Dataset> sinPregunta(v, -1);
        v.first();
        while (!v.isEmpty())
            v.deleteRecord();
        for (const auto &[dias, importe] : plazos) {
            // A share of 0,00 is nothing to collect or pay: no due date.
            if (importe.raw() == 0)
                continue;
            v.append();
            v["DATAFRA"].setValue(fecha);
            // An entry without a valid date gets due dates with a null DATAVTO.
            v["DATAVTO"].setValue(fecha.isValid() ? QVariant(fecha.addDays(dias)) : QVariant());
            v["DESCRIP"].setValue(textoPlazo(dias));
            v["IMPORT"].setAsCurrency(importe);
            v.post();
        }
    }
    scope.commit();
    v.first();
    return true;
}

} // namespace sales
