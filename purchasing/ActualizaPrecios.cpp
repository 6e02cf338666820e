#include "purchasing/ActualizaPrecios.h"

#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QSet>

#include <cmath>

namespace purchasing {

namespace {

struct Precio {
    const char *campo;   // the line's price field
    double valor;        // the card's price
    bool aplica;         // its kind was ticked
};

// Writes the card's prices into the current line; true when a value changed.
bool aplicaPrecios(data::Table &linea, const std::initializer_list<Precio> &precios, bool soloCeros)
{
    bool cambia = false;
    for (const Precio &p : precios) {
        if (!p.aplica)
            continue;
        data::Field &f = linea.fieldByName(QLatin1String(p.campo));
        if (soloCeros && f.asFloat() != 0)
            continue;
        if (f.asFloat() == p.valor)
            continue;
        if (!linea.editing())
            linea.edit();
        f.setAsFloat(p.valor);
        cambia = true;
    }
    if (cambia)
        linea.post();
    return cambia;
}

} // namespace

ResultadoActualizaPrecios ActualizaPreciosPartes(TDMGeneral &dm, const OpcionesActualizaPrecios &o, data::Progress *progress)
{
    using Estado = ResultadoActualizaPrecios::Estado;
    ResultadoActualizaPrecios r;
    if (!o.coste && !o.venta) {
        r.estado = Estado::SinTipoPrecio;
        return r;
    }
    const QDate desde = o.desde.isValid() ? o.desde : kDesdeSinFecha;
    const QDate hasta = o.hasta.isValid() ? o.hasta : kHastaSinFecha;
    data::Connection &con = *dm.BravonettaGeneral;

    // The card's prices.
    data::Table ficha(con, o.personal ? QStringLiteral("Personal.dbf") : QStringLiteral("Materiales.dbf"),
                      o.personal ? QStringLiteral("Personal") : QStringLiteral("Materiales"));
    ficha.setIndexFieldNames(QStringLiteral("CODI"));
    ficha.open();
    if (o.codigo.trimmed().isEmpty() || !ficha.findKey({o.codigo})) {
        r.estado = Estado::NoExiste;
        return r;
    }
    auto precio = [&ficha](const char *f) { return ficha.fieldByName(QLatin1String(f)).asFloat(); };

    // The report headers, to know which are still to be invoiced.
    data::Table partes(con, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"));
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();

    data::Table lineas(con, o.personal ? QStringLiteral("PartePersonal.dbf") : QStringLiteral("ParteMaterial.dbf"),
                       o.personal ? QStringLiteral("PartePersonal") : QStringLiteral("ParteMaterial"));
    const QString clave = o.personal ? QStringLiteral("CODI") : QStringLiteral("CODMAT");
    const QString numCampo = o.personal ? QStringLiteral("NUMPART") : QStringLiteral("NUMPARTE");
    lineas.setIndexFieldNames(clave + QStringLiteral(";DATA"));
    lineas.open();
    lineas.setRange({o.codigo, desde}, {o.codigo, hasta});
    r.lineas = lineas.recordCount();
    if (progress)
        progress->setMaximum(r.lineas);

    QSet<int> cambiados, facturados, pendientes;
    data::WriteScope scope(o.personal ? QStringLiteral("Actualización de Personal en Partes de Obra")
                                      : QStringLiteral("Actualización de Materiales en Partes de Obra"));
    // Each line is read once in code and date order; its report is looked up once.
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        if (progress)
            progress->step();
        const int num = lineas.fieldByName(numCampo).asInteger();
        if (!pendientes.contains(num)) {
            if (facturados.contains(num))
                continue;
            if (!partes.findKey({num}) || partes.fieldByName(QStringLiteral("FACT")).asBoolean()) {
                facturados.insert(num);
                continue;
            }
            pendientes.insert(num);
        }
        bool cambia = false;
        if (o.personal)
            cambia = aplicaPrecios(lineas,
                                   {{"PREUCOSTHN", precio("PCOSTH"), o.coste},
                                    {"PREUCOSTHE", precio("PCOSTHEXT"), o.coste},
                                    {"PREUFACT", precio("PFACTHN"), o.venta}},
                                   o.soloCeros);
        else
            cambia = aplicaPrecios(lineas, {{"PREUCOST", precio("PCOSTE"), o.coste}, {"PREUFACT", precio("PVP1"), o.venta}},
                                   o.soloCeros);
        if (cambia) {
            ++r.cambiadas;
            cambiados.insert(num);
        }
    }
    lineas.cancelRange();
    // Every report that changed, whether by its material or its labour lines, gets totals
    // that add up its lines at their new prices.
    if (!cambiados.isEmpty()) {
        const auto &reescribe = serviciosPartes().reescribeTotales;
        if (!reescribe)
            throw data::DataError(QStringLiteral("No están disponibles los totales de los partes de trabajo"));
        for (int num : cambiados)
            reescribe(num);
    }
    r.partes = int(cambiados.size());
    scope.commit();
    return r;
}

} // namespace purchasing
