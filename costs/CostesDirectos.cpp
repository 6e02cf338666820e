/*
 * Enters, saves, deletes and reassigns single cost entries through the caller's ledger cursor. A
 * new direct cost is left pending after its fields are preset, and a separate save checks the
 * supplier and posts it. Deletion takes one of two paths according to TIPCUEN, and only the second
 * touches the ledger cursor that carries the account rules.
 */
#include "costs/CostesDirectos.h"

#include "core/PimbrelError.h"
#include "core/PimbrelText.h"
#include "data/Dataset.h"
#include "data/Prompt.h"

#include <QDate>

namespace costs {

void NuevoCosteDirecto(data::Dataset &facturas, const QString &obra, const QString &numPre, const QString &cap,
                       double ivaGeneral)
{
    facturas.append();
    facturas["TIPCUEN"].setValue(QStringLiteral("X"));
    facturas["DATAFAC"].setValue(QDate::currentDate());
    facturas["IVA"].setValue(ivaGeneral);
    facturas["OBRA"].setValue(obra);
    facturas["NUMPRE"].setValue(numPre.trimmed());
    // The totals skip entries with a blank CAP, so "00" is what makes a cost on the budget's own
    // node count.
    facturas["CAP"].setValue(cap.isEmpty() ? QStringLiteral("00") : cap);
}

QString CodigoProveedorCoste(data::Dataset &proveedores, const QString &codigo, QString *nombre)
{
    const QString t = codigo.trimmed();
    if (t.isEmpty())
        return {};
    // Supplier codes are looked up at full width: "12" becomes "00012". `nombre` is written only
    // when the supplier is found.
    const QString code = core::PadZeros(t, 5);
    const QVariant nom = proveedores.lookup(QStringLiteral("CODI"), {code}, QStringLiteral("NOM"));
    if (!nom.isValid() || nom.isNull())
        throw core::Refusal(QStringLiteral("El proveedor no existe"));
    if (nombre)
        *nombre = nom.toString().trimmed();
    return code;
}

void GuardaCosteDirecto(data::Dataset &facturas, data::Dataset &proveedores)
{
    if (!facturas.editing())
        return;
    // Checked before the post, so a refusal leaves the entry in edit state with what was typed.
    const QString code = CodigoProveedorCoste(proveedores, facturas["CODI"].asString());
    if (facturas["CODI"].asString() != code)
        facturas["CODI"].setValue(code);
    facturas.post();
}

bool BorraApunteCoste(data::Dataset &facturas, data::Dataset &saldosCuentas, bool soloDirectos)
{
    if (!facturas.active() || facturas.isEmpty() || facturas.eof())
        return false;
    // Pending changes are dropped first, so TIPCUEN below is read from a stored row.
    if (facturas.editing())
        facturas.cancel();
    const bool directo = facturas["TIPCUEN"].asString() == QLatin1String("X");
    if (directo) {
        if (data::prompt().ask(QStringLiteral("¿Desea eliminar la linea de coste de la obra ?"), data::Buttons::YesNo,
                               data::caption::Confirmacion) != data::Answer::Yes)
            return false;
        facturas.deleteRecord();
        return true;
    }
    if (soloDirectos)
        return false;
    // Both cursors stand on the same ledger file, which is why a bookmark from one can position
    // the other.
    const data::Bookmark fila = facturas.bookmark();
    bool borrado = false;
    {
        data::CursorGuard keep(saldosCuentas);
        // The range and filter could hide the row, so they are cleared before the jump; the guard
        // restores the cursor afterwards.
        saldosCuentas.cancelRange();
        saldosCuentas.setFiltered(false);
        saldosCuentas.setIndexFieldNames({});
        saldosCuentas.refresh();
        saldosCuentas.gotoBookmark(fila);
        // The account rules ask and may refuse (a silent abort): the entry then stays.
        try {
            saldosCuentas.deleteRecord();
            borrado = true;
        } catch (const data::AbortError &) {
        }
    }
    // The row was deleted through the other cursor, so this one has to be read again.
    facturas.refresh();
    return borrado;
}

void AsignaCapituloApunte(data::Dataset &facturas, const QString &obra, const QString &numPre, const QString &cap)
{
    if (!facturas.active() || facturas.isEmpty() || facturas.eof())
        throw core::Refusal(QStringLiteral("No hay apunte al que asignar el capítulo."));
    // An entry already being edited is not reopened; its other pending changes are posted together
    // with the new chapter.
    if (!facturas.editing())
        facturas.edit();
    facturas["OBRA"].setValue(obra);
    facturas["NUMPRE"].setValue(numPre.trimmed());
    facturas["CAP"].setValue(cap.isEmpty() ? QStringLiteral("00") : cap);
    facturas.post();
}

} // namespace costs
