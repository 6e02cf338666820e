/*
 * Builds the filter texts of the materials list as plain strings; nothing here applies them.
 * Conditions come from the xbase helpers, and the functions differ in how they combine with the
 * active filter, which counts only when `filtrado` says it is switched on.
 */
#include "purchasing/FiltrosMateriales.h"

#include "data/Dataset.h"
#include "xbase/FilterText.h"
#include "core/PimbrelText.h"

namespace purchasing {

namespace {

QString igual(const QString &campo, const QString &valor)
{
    return QString::fromStdString(xbase::filterEquals(campo.toStdString(), valor.toStdString()));
}

QString contiene(const QString &campo, const QString &valor)
{
    return QString::fromStdString(xbase::filterContains(campo.toStdString(), valor.toStdString()));
}

QString yTambien(const QString &filtro, const QString &condicion)
{
    // The brackets keep each side whole: "A OR B" joined with "C" gives "(A OR B) AND (C)". An
    // empty filter gives the condition alone, without brackets.
    return filtro.isEmpty() ? condicion : QLatin1Char('(') + filtro + QStringLiteral(") AND (") + condicion + QLatin1Char(')');
}

} // namespace

QString FiltroTipoMaterial(int tipo)
{
    return igual(QStringLiteral("TIPO"), QString::number(tipo));
}

CampoFiltro CampoFiltroMaterial(data::Dataset &materiales, const QString &columna)
{
    static const std::pair<const char *, const char *> claves[] = {
        {"NOMPROVEEDOR", "CODPROV"}, {"NOMFAMILIA", "FAMILIA"}, {"NOMSUBFAM", "SUBFAM"}};
    for (const auto &[nombre, clave] : claves)
        if (columna == QLatin1String(nombre))
            return {QLatin1String(clave), materiales.fieldByName(QLatin1String(clave)).asString()};
    data::Field *f = materiales.findField(columna);
    // Looked-up and calculated columns are turned away too, as they are not stored in the table;
    // the three names above are handled before by their key.
    if (!f || f->dataType() != data::FieldType::String || f->kind() != data::FieldKind::Data)
        return {};
    return {columna, f->asString()};
}

QString AnadeCondicion(const QString &activo, bool filtrado, const QString &campo, const QString &valor)
{
    const QString condicion = QLatin1Char('(') + igual(campo, valor) + QLatin1Char(')');
    return filtrado && !activo.isEmpty() ? activo + QStringLiteral(" AND ") + condicion : condicion;
}

QString ConstruyeFiltroFamilias(const QString &actual, bool filtrado, const FiltroFamilias &f)
{
    QString filtro = filtrado ? actual : QString();
    // Comes first because it overwrites `filtro`; any condition joined before it would be lost.
    if (!f.familia.isEmpty())
        filtro = igual(QStringLiteral("FAMILIA"), f.familia);
    if (!f.subFamilia.isEmpty())
        filtro = yTambien(filtro, igual(QStringLiteral("SUBFAM"), f.subFamilia));
    if (!f.fabricante.isEmpty())
        filtro = yTambien(filtro, igual(QStringLiteral("FABRICANTE"), f.fabricante));
    // In xBase `a $ b` is true when a is contained in b, so the typed text stands on the left and
    // the field on the right.
    if (!f.descripcion.isEmpty()) {
        const QString campo = QStringLiteral("DESCRIPCIO");
        // Not told apart by case: both sides in capitals, through the table's own UPPER, so that
        // "cemento" finds "Cemento" as well as "CEMENTO" and "cemento".
        const QString condicion = f.distingueMayusculas
            ? contiene(campo, f.descripcion)
            : QStringLiteral("UPPER(") + QString::fromStdString(xbase::quoteLiteral(f.descripcion.toStdString())) +
                QStringLiteral(") $ UPPER(") + campo + QLatin1Char(')');
        filtro = yTambien(filtro, condicion);
    }
    return filtro;
}

QString RellenaCodigoProveedor(const QString &codigo)
{
    const QString c = codigo.trimmed();
    return c.isEmpty() ? c : core::PadZeros(c, 5);
}

} // namespace purchasing
