/*
 * Keeps the material offers of a works in OFERTAS.dbf, one table that holds both the works' own
 * list of materials (CODPROV empty) and the rows of the suppliers invited. Each OfertasObra method
 * opens a cursor of its own in the order it needs, narrows it or searches it by the leading fields
 * of that order, and then reads or writes the rows it finds. The methods that write do so inside a
 * data::WriteScope and commit as the last step. PrecioDeProveedor stands apart: it reads a price
 * list through the caller's dataset.
 */
#include "purchasing/OfertasObra.h"

#include "data/Table.h"
#include "data/WriteScope.h"
#include "purchasing/SupplierRules.h"

#include <QSet>

namespace purchasing {

namespace {

// The order decides what a caller can ask: setRange and findKey take their values in the sequence
// of these fields, so changing an order means changing the key lists used with it.
std::unique_ptr<data::Table> ofertas(data::Connection &con, const QString &orden)
{
    auto t = std::make_unique<data::Table>(con, QStringLiteral("OFERTAS.dbf"), QStringLiteral("OfertasAux"));
    t->setIndexFieldNames(orden);
    t->open();
    return t;
}

QString texto(data::Dataset &t, const char *f)
{
    return t.fieldByName(QLatin1String(f)).asString();
}

// Deletes the rows of the view `t` for which `borra` says so; returns how many went.
template <class F>
int borraFilas(data::Table &t, F borra)
{
    int n = 0;
    t.first();
    while (!t.eof()) {
        if (borra(t)) {
            // There is no next() after a delete: the loop counts on the cursor standing on the
            // following row already, and a step here would pass over it.
            t.deleteRecord();
            ++n;
        } else {
            t.next();
        }
    }
    return n;
}

} // namespace

OfertasObra::OfertasObra(data::Connection &general) : m_general(general) {}

QVector<ProveedorOferta> OfertasObra::Proveedores(const QString &obra) const
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV"));
    t->setRange({obra});
    QVector<ProveedorOferta> out;
    for (t->first(); !t->eof(); t->next()) {
        const QString p = texto(*t, "CODPROV");
        if (p.isEmpty())
            continue;
        // In supplier order the rows of one supplier are adjacent, so comparing with the last
        // entry is enough: rows "", 00001, 00001, 00003 give two entries. SELECTED is taken from
        // the supplier's first row.
        if (out.isEmpty() || out.last().codigo != p)
            out.push_back({p, t->fieldByName(QStringLiteral("SELECTED")).asBoolean()});
    }
    return out;
}

bool OfertasObra::TieneProveedor(const QString &obra, const QString &proveedor) const
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV"));
    // An empty code would find the rows of the works' list, which belong to no supplier.
    return !proveedor.isEmpty() && t->findKey({obra, proveedor});
}

int OfertasObra::Sincroniza(const QString &obra, const QString &proveedor, const QString &grupo)
{
    if (proveedor.isEmpty())
        return 0;
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV;CODMAT"));
    QStringList lista;
    QSet<QString> tiene;
    t->setRange({obra, QString()});
    for (t->first(); !t->eof(); t->next())
        lista << texto(*t, "CODMAT");
    t->setRange({obra, proveedor});
    for (t->first(); !t->eof(); t->next())
        tiene.insert(texto(*t, "CODMAT"));
    t->cancelRange();
    data::WriteScope scope(QStringLiteral("Ofertas Por Obra"));
    int n = 0;
    for (const QString &codmat : lista) {
        if (tiene.contains(codmat))
            continue;
        t->append();
        t->fieldByName(QStringLiteral("NOBRA")).setAsString(obra);
        t->fieldByName(QStringLiteral("CODPROV")).setAsString(proveedor);
        t->fieldByName(QStringLiteral("CODMAT")).setAsString(codmat);
        t->fieldByName(QStringLiteral("GRUPO")).setAsString(grupo);
        t->fieldByName(QStringLiteral("SELECTED")).setAsBoolean(false);
        t->post();
        // Remembering the code just added keeps a material listed twice from getting two rows: a
        // list A, B, B, C and a supplier that has A add B and C, and 2 is returned.
        tiene.insert(codmat);
        ++n;
    }
    scope.commit();
    return n;
}

OfertasObra::Aceptacion OfertasObra::Acepta(const QString &obra, const QString &proveedor)
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV"));
    t->setRange({obra});
    for (t->first(); !t->eof(); t->next())
        if (texto(*t, "CODPROV") != proveedor && t->fieldByName(QStringLiteral("SELECTED")).asBoolean())
            return Aceptacion::YaAceptada;
    t->setRange({obra, proveedor});
    data::WriteScope scope(QStringLiteral("Ofertas Por Obra"));
    for (t->first(); !t->eof(); t->next()) {
        // Rows already marked are not written again. SELECTED is no part of the order in use, so
        // the post does not move the row under the loop.
        if (t->fieldByName(QStringLiteral("SELECTED")).asBoolean())
            continue;
        t->edit();
        t->fieldByName(QStringLiteral("SELECTED")).setAsBoolean(true);
        t->post();
    }
    scope.commit();
    return Aceptacion::Hecha;
}

OfertasObra::Retirada OfertasObra::RetiraProveedor(const QString &obra, const QString &proveedor)
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV"));
    t->setRange({obra, proveedor});
    for (t->first(); !t->eof(); t->next())
        if (t->fieldByName(QStringLiteral("SELECTED")).asBoolean())
            return Retirada::Seleccionado;
    data::WriteScope scope(QStringLiteral("Ofertas Por Obra"));
    borraFilas(*t, [](data::Table &) { return true; });
    scope.commit();
    return Retirada::Hecha;
}

int OfertasObra::BorraOferta(const QString &obra)
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODPROV"));
    t->setRange({obra});
    data::WriteScope scope(QStringLiteral("Ofertas Por Obra"));
    const int n = borraFilas(*t, [](data::Table &) { return true; });
    scope.commit();
    return n;
}

int OfertasObra::BorraMaterialDeProveedores(const QString &obra, const QString &codmat)
{
    auto t = ofertas(m_general, QStringLiteral("NOBRA;CODMAT;CODPROV"));
    t->setRange({obra, codmat});
    data::WriteScope scope(QStringLiteral("Ofertas Por Obra"));
    const int n = borraFilas(*t, [](data::Table &r) {
        // The codes compare as text, so the list's own row, whose supplier is empty, sorts before
        // 00001 and stays.
        const QString p = texto(r, "CODPROV");
        return p >= QLatin1String("00001") && p <= QLatin1String("99999");
    });
    scope.commit();
    return n;
}

PrecioProveedorOferta PrecioDeProveedor(data::Dataset &precios, const QString &proveedor, const QString &codmat)
{
    PrecioProveedorOferta p;
    if (proveedor.isEmpty() || codmat.isEmpty())
        return p;
    // The search moves the caller's cursor, and on success leaves it on the price row.
    if (!precios.locate(QStringLiteral("CODIPRO;CODMAT"), {proveedor, codmat}))
        return p;
    p.encontrado = true;
    p.referencia = precios.fieldByName(QStringLiteral("REFPRO")).asString();
    p.coste = precios.fieldByName(QStringLiteral("PCOST")).asFloat();
    p.neto = PrecioNeto(p.coste, precios.fieldByName(QStringLiteral("DTO")).asFloat()).toDouble();
    return p;
}

} // namespace purchasing
