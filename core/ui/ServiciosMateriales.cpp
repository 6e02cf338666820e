#include "core/ui/ServiciosMateriales.h"

#include "data/Table.h"

ServiciosMateriales &serviciosMateriales()
{
    static ServiciosMateriales s;
    return s;
}

QString BuscaMaterial(QWidget *parent, const QString &familia, const QString &texto)
{
    const ServiciosMateriales &s = serviciosMateriales();
    return s.busca ? s.busca(parent, familia, texto) : QString();
}

bool MuestraMateriales(const QString &codigo, bool nuevo, bool modal)
{
    const ServiciosMateriales &s = serviciosMateriales();
    return s.muestra ? s.muestra(codigo, nuevo, modal) : false;
}

QString BuscaMaterialLinea(QWidget *parent, data::Dataset &lineas, const EjecutaDatos &ejecuta)
{
    ejecuta([&] {
        if (lineas.state() == data::DatasetState::Browse && lineas.isEmpty())
            lineas.append();
    });
    const QString descripcion = lineas.fieldByName(QStringLiteral("DESCLINEA")).asString().trimmed();
    const QString codigo = BuscaMaterial(parent, QString(), descripcion);
    if (codigo.isEmpty())
        return {};
    ejecuta([&] {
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
    bool material = false;
    ejecuta([&] {
        data::Table materiales(general, QStringLiteral("Materiales.dbf"), QStringLiteral("Materiales"));
        materiales.setIndexFieldNames(QStringLiteral("CODI"));
        materiales.open();
        material = materiales.findKey({codigo});
    });
    return material && MuestraMateriales(codigo);
}
