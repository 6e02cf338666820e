/*
 * Labels stock movements, signs their quantities and tests them against the list's filter. One
 * table is searched both from kind to label and back, and the quantity rule uses that search to
 * spot an unknown kind. The filter stores kinds, not labels.
 */
#include "purchasing/MovimientosArticulo.h"

#include "purchasing/ReglasAlmacen.h"

#include <cmath>

namespace purchasing {

namespace {

struct Etiqueta {
    const QString &tipo;
    const char *texto;
};

const Etiqueta kEtiquetas[] = {{tipo_mov::Entrada, "ENT"},
                               {tipo_mov::Salida, "SAL"},
                               {tipo_mov::DevolucionObra, "DEV"},
                               {tipo_mov::DevolucionObraProveedor, "DOP"},
                               {tipo_mov::DevolucionAlmacenProveedor, "DAP"},
                               {tipo_mov::Inicial, "INI"}};

} // namespace

QString EtiquetaMovimiento(const QString &tipo)
{
    const QString t = tipo.trimmed();
    for (const Etiqueta &e : kEtiquetas)
        if (t == e.tipo)
            return QLatin1String(e.texto);
    return {};
}

QString TipoDeEtiqueta(const QString &etiqueta)
{
    for (const Etiqueta &e : kEtiquetas)
        if (etiqueta.trimmed() == QLatin1String(e.texto))
            return e.tipo;
    return {};
}

std::optional<double> UnidadesMovimiento(const QString &tipo, double ud)
{
    const QString t = tipo.trimmed();
    if (t == tipo_mov::Inicial)
        return ud;
    // A return to the supplier is stored negative; one typed positive still lowers the stock.
    if (t == tipo_mov::DevolucionAlmacenProveedor)
        return -std::fabs(ud);
    // A kind without a row in the label table gets no quantity, so a new kind needs its row there
    // before EfectoStock is asked about it.
    if (EtiquetaMovimiento(t).isEmpty())
        return std::nullopt;
    return EfectoStock(t, ud);
}

bool FiltroMovimientos::AnadeTipo(const QString &etiqueta)
{
    const QString t = TipoDeEtiqueta(etiqueta);
    if (t.isEmpty())
        return false;
    tipos << t;
    return true;
}

void FiltroMovimientos::Proveedor(const QString &codipro)
{
    tipos.clear();
    // A null string means no filter, so a null code is turned into an empty one: the filter stays
    // on and passes only lines with a blank supplier.
    proveedor = codipro.isNull() ? QStringLiteral("") : codipro;
}

void FiltroMovimientos::Obra(const QString &o)
{
    obra = o.isNull() ? QStringLiteral("") : o;
}

bool FiltroMovimientos::Acepta(const QString &tipo, const QString &codipro, const std::optional<QString> &obraCabecera) const
{
    // Each kind must match: ENT with SAL passes nothing, ENT twice still passes entries.
    for (const QString &t : tipos)
        if (tipo.trimmed() != t)
            return false;
    if (!proveedor.isNull() && codipro.trimmed() != proveedor.trimmed())
        return false;
    // A line whose document is missing fails here, even when the works asked for is blank.
    if (!obra.isNull() && (!obraCabecera || obraCabecera->trimmed() != obra.trimmed()))
        return false;
    return true;
}

} // namespace purchasing
