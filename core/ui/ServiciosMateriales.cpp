#include "core/ui/ServiciosMateriales.h"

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
