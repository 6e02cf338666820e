#include "costs/ListadoCostes.h"

#include "costs/ControlCostes.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "reports/InvoiceSummary.h"
#include "reports/ReportTable.h"

namespace costs {

namespace {

QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

std::optional<reports::InformePresupuesto> PreparaListadoCostes(data::Connection &general, data::Connection &obra,
                                                                const OpcionesListadoCostes &op)
{
    reports::InformePresupuesto inf;
    reports::ResumenFactura resumen;
    {
        reports::OpcionesResumen r;
        r.obra = op.obra;
        r.desde = op.desde;
        r.hasta = op.hasta;
        r.tarifaObra = false;
        r.sinComparados = true;
        const QString numPre = op.numPre.trimmed();
        if (!numPre.isEmpty())
            r.filtro = [numPre](const data::Dataset &p) { return p["NUMPRE"].asString().trimmed() == numPre; };
        r.avance = op.avance;
        resumen = reports::CalculaResumenFactura(general, r);
        if (resumen.cancelado)
            return std::nullopt;
    }
    reports::TablasResumenFactura(resumen, op.decPrecio, op.decTotal, inf.tablas);

    reports::ReportTable cab(QStringLiteral("Cabecera"), reports::CamposCabecera());
    const int c = cab.addRow();
    cab.set(c, QStringLiteral("COL1"), QStringLiteral("Listado de Costes"));
    cab.set(c, QStringLiteral("COL2"), QStringLiteral("Desde : ") + fecha(op.desde) + QStringLiteral(" Hasta : ") + fecha(op.hasta));
    cab.set(c, QStringLiteral("COL3"), op.obra);
    inf.tablas[cab.name()] = std::move(cab);

    reports::ReportTable caps(QStringLiteral("frCapCostes"),
                              {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"), QStringLiteral("NIVEL"),
                               QStringLiteral("DENOMPRE"), QStringLiteral("TOTAL")});
    reports::ReportTable saldos(QStringLiteral("frSaldos"),
                                {QStringLiteral("TIPCUEN"), QStringLiteral("NUMAP"), QStringLiteral("DATAFAC"), QStringLiteral("CODI"),
                                 QStringLiteral("NOMPROVEEDOR"), QStringLiteral("CONCEPTO"), QStringLiteral("IMPORTE"),
                                 QStringLiteral("NUMPRE"), QStringLiteral("CAP")},
                                QStringLiteral("frCapCostes"));
    data::Table capCost(obra, QStringLiteral("CAPCOST.DBF"));
    data::Table entradas(general, QStringLiteral("Saldos.dbf"));
    data::Table proveedores(general, QStringLiteral("PROVEEDOR.dbf"));
    capCost.open();
    entradas.open();
    proveedores.open();
    capCost.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    if (op.numPre.trimmed().isEmpty())
        capCost.setRange({op.obra});
    else
        capCost.setRange({op.obra, op.numPre.trimmed()});
    entradas.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
    proveedores.setIndexFieldNames(QStringLiteral("CODI"));
    for (capCost.first(); !capCost.eof(); capCost.next()) {
        if (capCost["NIVEL"].asInteger() > 1)
            continue;
        const QString numpre = capCost["NUMPRE"].asString(), cap = capCost["CAP"].asString();
        const int fila = caps.addRow();
        caps.set(fila, QStringLiteral("NOBRA"), op.obra);
        caps.set(fila, QStringLiteral("NUMPRE"), numpre);
        caps.set(fila, QStringLiteral("CAP"), cap);
        caps.set(fila, QStringLiteral("NIVEL"), capCost["NIVEL"].asInteger());
        caps.set(fila, QStringLiteral("DENOMPRE"), capCost["DENOMPRE"].asString());
        double total = 0;
        entradas.setRange({op.obra, numpre, cap});
        for (entradas.first(); !entradas.eof(); entradas.next()) {
            const QDate d = entradas["DATAFAC"].asDate();
            if (!EsApunteDeCoste(entradas) || !d.isValid() || d < op.desde || d > op.hasta)
                continue;
            const int s = saldos.addRow(fila);
            for (const char *f : {"TIPCUEN", "NUMAP", "CODI", "CONCEPTO", "NUMPRE", "CAP"})
                saldos.set(s, QLatin1String(f), entradas[QLatin1String(f)].value());
            saldos.set(s, QStringLiteral("DATAFAC"), d);
            saldos.set(s, QStringLiteral("IMPORTE"), entradas["IMPORTE"].asFloat());
            const QString codi = entradas["CODI"].asString();
            if (!codi.isEmpty() && proveedores.findKey({codi}))
                saldos.set(s, QStringLiteral("NOMPROVEEDOR"), proveedores["NOM"].asString());
            total += entradas["IMPORTE"].asFloat();
        }
        caps.set(fila, QStringLiteral("TOTAL"), total);
    }
    inf.tablas[caps.name()] = std::move(caps);
    inf.tablas[saldos.name()] = std::move(saldos);
    return inf;
}

} // namespace costs
