/*
 * Builds the in-memory tables that templates print for materials, stock movements, suppliers and
 * clients. Each Prepara function opens its stored tables with the order chosen beforehand, narrows
 * them by range, filter or a test on each row, and copies the rows that remain into report tables
 * held by the returned InformePresupuesto. The material reports share one walk that adds family,
 * subfamily and supplier names, and the movements report starts from the full materials report and
 * cuts it down to one article. The stored tables are local to each call, so the result does not
 * depend on them staying open.
 */
#include "reports/MaterialReportRows.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "purchasing/MovimientosArticulo.h"
#include "reports/ListingTables.h"

#include <functional>

namespace reports {

namespace {

// A report table with the stored fields of `t` and `extra`.
ReportTable tablaDe(const QString &name, data::Table &t, const QStringList &extra)
{
    QStringList campos;
    for (const auto &f : t.fields())
        if (f->kind() == data::FieldKind::Data && f->dataType() != data::FieldType::Blob)
            campos << f->fieldName();
    campos << extra;
    return ReportTable(name, campos);
}

// Null fields are stored as an empty variant, so a blank stays distinct from a zero or an empty
// text. Returns the new row's number so that the caller can fill the extra columns.
int copiaFila(data::Table &t, ReportTable &out)
{
    const int row = out.addRow();
    for (const auto &f : t.fields())
        if (f->kind() == data::FieldKind::Data && f->dataType() != data::FieldType::Blob)
            out.set(row, f->fieldName(), f->isNull() ? QVariant() : f->value());
    return row;
}

// Needs `t` open and ordered by the single field that `clave` belongs to, and moves its cursor. An
// empty or unknown code gives an empty variant, which prints as blank.
QVariant busca(data::Table &t, const QString &clave, const char *campo)
{
    if (clave.isEmpty() || !t.findKey({clave}))
        return {};
    return t.fieldByName(QLatin1String(campo)).value();
}

} // namespace

namespace {

// The materials of `mat` (opened on its order) that `acepta` takes, with their family,
// subfamily and supplier names.
// `paso` hears of each material walked; nullopt when it asked to stop.
std::optional<ReportTable> listaMateriales(data::Connection &general, data::Table &mat,
                                           const std::function<bool(data::Table &)> &acepta, const PasoListado &paso = {})
{
    data::Table fam(general, QStringLiteral("Familias.dbf")), sub(general, QStringLiteral("SubFamilias.dbf")),
        prov(general, QStringLiteral("PROVEEDOR.DBF"));
    for (data::Table *t : {&fam, &sub, &prov}) {
        t->setIndexFieldNames(QStringLiteral("CODI"));
        t->open();
    }
    ReportTable t = tablaDe(QStringLiteral("frMateriales"), mat,
                            {QStringLiteral("NOMFAMILIA"), QStringLiteral("NOMSUBFAM"), QStringLiteral("NOMPROVEEDOR")});
    // The number of records is asked for only when somebody listens to the progress.
    const int total = paso ? mat.recordCount() : 0;
    int hechos = 0;
    for (mat.first(); !mat.eof(); mat.next(), ++hechos) {
        // Called before the row is tested, so the count covers rejected materials too and keeps
        // moving through a long run without matches. The first call reports 0 done. A stop drops
        // the partly filled table.
        if (paso && !paso(mat.fieldByName(QStringLiteral("CODI")).asString().trimmed() + QStringLiteral(" - ") +
                              mat.fieldByName(QStringLiteral("DESCRIPCIO")).asString().trimmed(),
                          hechos, total))
            return std::nullopt;
        if (acepta && !acepta(mat))
            continue;
        const int row = copiaFila(mat, t);
        t.set(row, QStringLiteral("NOMFAMILIA"), busca(fam, mat.fieldByName(QStringLiteral("FAMILIA")).asString(), "DESC"));
        t.set(row, QStringLiteral("NOMSUBFAM"), busca(sub, mat.fieldByName(QStringLiteral("SUBFAM")).asString(), "DESC"));
        t.set(row, QStringLiteral("NOMPROVEEDOR"), busca(prov, mat.fieldByName(QStringLiteral("CODPROV")).asString(), "NOM"));
    }
    return t;
}

} // namespace

InformePresupuesto PreparaInformeMateriales(data::Connection &general, const QString &filtro, const QString &orden,
                                            const QString &proveedor)
{
    data::Table mat(general, QStringLiteral("Materiales.dbf"));
    // A supplier takes precedence over both the order and the filter. Its code has to lead the
    // index, because the range set after opening works on the leading order field; within the
    // supplier the materials then run by code.
    if (!proveedor.isEmpty())
        mat.setIndexFieldNames(QStringLiteral("CODPROV;CODI"));
    else if (!orden.isEmpty())
        mat.setIndexName(orden);
    else
        mat.setIndexFieldNames(QStringLiteral("CODI"));
    mat.open();
    if (!proveedor.isEmpty()) {
        mat.setRange({proveedor});
    } else if (!filtro.isEmpty()) {
        mat.setFilter(filtro);
        mat.setFiltered(true);
    }
    InformePresupuesto out;
    // No progress callback is passed, so the walk cannot be stopped and the optional always holds
    // a table.
    ReportTable t = *listaMateriales(general, mat, {});
    out.tablas.emplace(t.name(), std::move(t));
    return out;
}

// Both ends are included and the comparison is by text, not by number: with bounds "1" and "5" the
// code "10" passes, and with an upper bound "A1" the code "A10" does not. An empty value fails any
// lower bound that is given.
bool EntreLimites(const QString &valor, const QString &desde, const QString &hasta)
{
    const QString v = valor.trimmed(), d = desde.trimmed(), h = hasta.trimmed();
    return (d.isEmpty() || v >= d) && (h.isEmpty() || v <= h);
}

InformePresupuesto PreparaListadoMateriales(data::Connection &general, const OpcionesListadoMateriales &op)
{
    // An empty callback never asks to stop, so there is always a value to take out.
    return *PreparaListadoMateriales(general, op, PasoListado());
}

std::optional<InformePresupuesto> PreparaListadoMateriales(data::Connection &general, const OpcionesListadoMateriales &op,
                                                           const PasoListado &paso)
{
    // One location bound is enough to change the order, while the family bounds count only as a
    // pair: a lone starting family neither filters nor reorders anything.
    const bool porUbicacion = !op.desdeUbicacion.trimmed().isEmpty() || !op.hastaUbicacion.trimmed().isEmpty();
    const bool familias = !op.desdeFamilia.trimmed().isEmpty() && !op.hastaFamilia.trimmed().isEmpty();
    data::Table mat(general, QStringLiteral("Materiales.dbf"));
    // A location bound lists the materials by location and code, whatever order was chosen.
    if (porUbicacion)
        mat.setIndexFieldNames(QStringLiteral("UBICACION;CODI"));
    else if (!op.orden.isEmpty())
        mat.setIndexName(op.orden);
    else
        mat.setIndexFieldNames(QStringLiteral("CODI"));
    mat.open();
    const auto texto = [&](const char *campo) { return mat.fieldByName(QLatin1String(campo)).asString(); };
    // The test ignores its argument and reads `mat` directly; this works because the walk passes
    // that same table, standing on the row being tested. Stock is compared with zero, so negative
    // stock also counts as having stock.
    std::optional<ReportTable> t = listaMateriales(general, mat, [&](data::Table &) {
        return EntreLimites(texto("CODI"), op.desdeMaterial, op.hastaMaterial) &&
               (!familias || EntreLimites(texto("FAMILIA"), op.desdeFamilia, op.hastaFamilia)) &&
               EntreLimites(texto("UBICACION"), op.desdeUbicacion, op.hastaUbicacion) &&
               EntreLimites(texto("SUBFAM"), op.desdeSubfamilia, op.hastaSubfamilia) &&
               (!op.soloConExistencias || mat.fieldByName(QStringLiteral("STOCK")).asFloat() != 0);
    }, paso);
    if (!t)
        return std::nullopt;
    InformePresupuesto out;
    out.tablas.emplace(t->name(), std::move(*t));
    return out;
}

// Builds every material first and then keeps those with the wanted code, which costs a full walk
// of the table but reuses the name look-ups. An unknown code leaves frMateriales present with no
// rows.
InformePresupuesto PreparaInformeMovimientosMaterial(data::Connection &general, const QString &codmat)
{
    InformePresupuesto out = PreparaInformeMateriales(general, QString(), QString());
    ReportTable &m = out.tabla(QStringLiteral("frMateriales"));
    ReportTable solo(m.name(), m.fields());
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, QStringLiteral("CODI")).toString().trimmed() == codmat.trimmed()) {
            const int row = solo.addRow();
            for (const QString &f : m.fields())
                solo.set(row, f, m.value(r, f));
        }
    // `m` refers to the table inside `out.tablas`, which the erase destroys. The name is therefore
    // copied first, and `m` must not be used after it.
    const QString nombre = m.name();
    out.tablas.erase(nombre);
    out.tablas.emplace(nombre, std::move(solo));

    data::Table cab(general, QStringLiteral("CabExistencias.dbf")), prov(general, QStringLiteral("PROVEEDOR.DBF")),
        det(general, QStringLiteral("DetExistencias.dbf"));
    cab.setIndexName(QStringLiteral("NUM"));
    prov.setIndexFieldNames(QStringLiteral("CODI"));
    det.setIndexFieldNames(QStringLiteral("CODART;FECHA"));
    for (data::Table *t : {&cab, &prov, &det})
        t->open();
    // Limits the walk to this article, and the rest of the index keeps its lines in date order.
    det.setRange({codmat});
    ReportTable l = tablaDe(QStringLiteral("frDetExistencias"), det,
                            {QStringLiteral("TIPMOVIM"), QStringLiteral("UDREAL"), QStringLiteral("NOTAS"),
                             QStringLiteral("PROVEEDOR"), QStringLiteral("OBRA"), QStringLiteral("DATA")});
    for (det.first(); !det.eof(); det.next()) {
        const int row = copiaFila(det, l);
        const QString tipo = det.fieldByName(QStringLiteral("TIPO")).asString();
        l.set(row, QStringLiteral("TIPMOVIM"), purchasing::EtiquetaMovimiento(tipo));
        // Units are set only when the kind of movement yields a figure; otherwise the column is
        // not filled, rather than showing a zero.
        if (const auto ud = purchasing::UnidadesMovimiento(tipo, det.fieldByName(QStringLiteral("UD")).asFloat()))
            l.set(row, QStringLiteral("UDREAL"), *ud);
        l.set(row, QStringLiteral("PROVEEDOR"), busca(prov, det.fieldByName(QStringLiteral("CODIPRO")).asString(), "NOM"));
        // The work, date and notes come from the document header, found by number through the NUM
        // tag. They are filled only when that header exists, and for kind "9" a fixed text
        // replaces its notes.
        if (cab.findKey({det.fieldByName(QStringLiteral("NUM")).asInteger()})) {
            l.set(row, QStringLiteral("OBRA"), cab.fieldByName(QStringLiteral("OBRA")).value());
            // The document's date, which the listing by article prints.
            l.set(row, QStringLiteral("DATA"), cab.fieldByName(QStringLiteral("DATA")).value());
            l.set(row, QStringLiteral("NOTAS"), tipo.trimmed() == QLatin1String("9") ? QVariant(QStringLiteral("Existencias Iniciales"))
                                                                                     : cab.fieldByName(QStringLiteral("NOTAS")).value());
        }
    }
    out.tablas.emplace(l.name(), std::move(l));
    return out;
}

InformePresupuesto PreparaInformeProveedores(data::Connection &general, const QString &codigo)
{
    data::Table prov(general, QStringLiteral("PROVEEDOR.DBF"));
    prov.setIndexFieldNames(QStringLiteral("CODI"));
    prov.open();
    // The range needs the CODI order set above and an open table. Without a code the walk covers
    // every supplier in that order.
    if (!codigo.isEmpty())
        prov.setRange({codigo});
    InformePresupuesto out;
    ReportTable t = tablaDe(QStringLiteral("frProveedores"), prov, {});
    for (prov.first(); !prov.eof(); prov.next())
        copiaFila(prov, t);
    out.tablas.emplace(t.name(), std::move(t));
    return out;
}

// The steps have a fixed order: the index is chosen before opening, and the range comes after,
// since its bounds refer to the leading fields of that index. A tag beats a field list, and the
// field list beats the default. Range and filter are combined when the view has both.
void AbreSegunVista(data::Table &t, const VistaContactos &vista, const QString &porDefecto)
{
    if (!vista.indice.isEmpty())
        t.setIndexName(vista.indice);
    else
        t.setIndexFieldNames(vista.campos.isEmpty() ? porDefecto : vista.campos);
    t.open();
    if (vista.rango)
        t.setRange(vista.desde, vista.hasta);
    if (!vista.filtro.trimmed().isEmpty()) {
        t.setFilter(vista.filtro);
        t.setFiltered(true);
    }
}

// Any kind other than "C" lists suppliers. The row condition is applied on top of the view's range
// and filter and receives the trimmed code; without one, every row of the view is copied.
InformePresupuesto PreparaInformeContactos(data::Connection &general, const QString &tipCuen, const VistaContactos &vista)
{
    const bool clientes = tipCuen.trimmed() == QLatin1String("C");
    data::Table t(general, clientes ? QStringLiteral("CLIENTES.dbf") : QStringLiteral("PROVEEDOR.dbf"));
    AbreSegunVista(t, vista, QStringLiteral("CODI"));
    InformePresupuesto out;
    ReportTable r = tablaDe(clientes ? QStringLiteral("frClientes") : QStringLiteral("frProveedores"), t, {});
    for (t.first(); !t.eof(); t.next())
        if (!vista.acepta || vista.acepta(t.fieldByName(QStringLiteral("CODI")).asString().trimmed()))
            copiaFila(t, r);
    out.tablas.emplace(r.name(), std::move(r));
    return out;
}

} // namespace reports
