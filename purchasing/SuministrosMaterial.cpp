/*
 * Turns what a buyer types into a material code and describes how the supplies window by material
 * lists its lines. The code is sought step by step, and the first step that gives an answer ends
 * the search.
 */
#include "purchasing/SuministrosMaterial.h"

#include "core/CodigoMaterial.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Table.h"

namespace purchasing {

namespace {

constexpr int kLongitudCodigo = 15;

// A closed table, a missing row and a blank result all give an empty text, so the caller simply
// tries the next step.
QString busca(data::Dataset *ds, const char *campo, const QString &valor, const char *resultado)
{
    if (!ds || !ds->active())
        return {};
    const QVariant v = ds->lookup(QLatin1String(campo), {valor}, QLatin1String(resultado));
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

} // namespace

QString ResuelveCodigoMaterial(TDMGeneral &dm, const QString &tecleado)
{
    const QString t = tecleado.trimmed();
    if (t.isEmpty())
        return {};
    if (t == QLatin1String("0"))
        return core::kMaterialLibre;
    // Returned without a look-up, so the caller may receive a code that no material has.
    if (t.size() == kLongitudCodigo)
        return t;
    for (const char *campo : {"CODI2", "EAN"}) {
        const QString c = busca(dm.MaterialesAux, campo, t, "CODI");
        if (!c.isEmpty())
            return c;
    }
    const QString porReferencia = busca(dm.PreciosProveedorAux, "REFPRO", t, "CODMAT");
    if (!porReferencia.isEmpty())
        return porReferencia;
    bool numero = false;
    t.toLongLong(&numero);
    // Typed 1234 becomes 000000000001234; the look-up then confirms that the material exists.
    const QString codigo = numero ? core::PadZeros(t, kLongitudCodigo) : t;
    return busca(dm.MaterialesAux, "CODI", codigo, "CODI");
}

ClaseSuministros ClasePorMaterial()
{
    ClaseSuministros c;
    c.campoLinea = QStringLiteral("CODMAT");
    c.campoAlmacen = QStringLiteral("CODART");
    c.claveSiempre = true;
    c.obraPrimero = true;
    c.soloEntradas = true;
    return c;
}

} // namespace purchasing
