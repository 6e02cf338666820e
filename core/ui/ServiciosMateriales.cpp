/*
 * Passes material searches and cards on to the purchasing services, answering with an empty code
 * or false when these are not set. The two line functions build on that: one writes the code found
 * into the current line, the other checks the line's code against the catalogue before showing the
 * card.
 */
#include "core/ui/ServiciosMateriales.h"

#include "core/Servicios.h"
#include "data/Table.h"

QString BuscaMaterial(QWidget *parent, const QString &familia, const QString &texto)
{
    const core::ServiciosCompras &s = core::servicios().compras;
    return s.buscaMaterial ? s.buscaMaterial(parent, familia, texto) : QString();
}

bool MuestraMateriales(const QString &codigo, bool nuevo, bool modal)
{
    const core::ServiciosCompras &s = core::servicios().compras;
    return s.muestraMaterial ? s.muestraMaterial(codigo, nuevo, modal) : false;
}

QString BuscaMaterialLinea(QWidget *parent, data::Dataset &lineas, const EjecutaDatos &ejecuta)
{
    // Starts a line only on an empty list at rest; one already being inserted is kept.
    ejecuta([&] {
        if (lineas.state() == data::DatasetState::Browse && lineas.isEmpty())
            lineas.append();
    });
    const QString descripcion = lineas.fieldByName(QStringLiteral("DESCLINEA")).asString().trimmed();
    const QString codigo = BuscaMaterial(parent, QString(), descripcion);
    if (codigo.isEmpty())
        return {};
    ejecuta([&] {
        // A line just appended is already being edited and must not be put into edit again.
        if (!lineas.editing())
            lineas.edit();
        lineas.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
    });
    return codigo;
}

bool MuestraMaterialLinea(data::Connection &general, data::Dataset &lineas, const EjecutaDatos &ejecuta)
{
    if (!lineas.active() || lineas.isEmpty())
        return false;
    const QString codigo = lineas.fieldByName(QStringLiteral("CODIGO")).asString().trimmed();
    if (codigo.isEmpty())
        return false;
    // Stays false if the caller's error handling swallows a failure inside the step, so no card
    // opens then.
    bool material = false;
    ejecuta([&] {
        data::Table materiales(general, QStringLiteral("Materiales.dbf"), QStringLiteral("Materiales"));
        // The key search below looks for the code in this index, so it is chosen before searching.
        materiales.setIndexFieldNames(QStringLiteral("CODI"));
        materiales.open();
        material = materiales.findKey({codigo});
    });
    return material && MuestraMateriales(codigo);
}
