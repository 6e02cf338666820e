#include "costs/ListadoCostes.h"

#include "costs/ControlCostes.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "reports/InvoiceSummary.h"
#include "reports/ReportTable.h"

#include <algorithm>
#include <vector>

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
        r.sinComparados = true;
        r.estado = op.estado;
        r.filtroPersonal = op.filtroPersonal;
        r.agrupaCategorias = op.agrupaCategorias;
        const QString numPre = op.todosLosPresupuestos ? QString() : op.numPre.trimmed();
        if (!numPre.isEmpty())
            r.filtro = [numPre](const data::Dataset &p) { return p["NUMPRE"].asString().trimmed() == numPre; };
        r.avance = op.avance;
        resumen = reports::CalculaResumenFactura(general, r);
        if (resumen.cancelado)
            return std::nullopt;
        if (op.partesSumados)
            *op.partesSumados = resumen.partes;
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
    // Ordered (and ranged) before they open: a table opened in its own order is laid out whole,
    // and the ledger is the whole firm's.
    capCost.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    if (op.todosLosPresupuestos || (op.numPre.trimmed().isEmpty() && !op.capituloSinImputar))
        capCost.setRange({op.obra});
    else
        capCost.setRange({op.obra, op.numPre.trimmed()});
    entradas.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
    entradas.setRange({op.obra});
    proveedores.setIndexFieldNames(QStringLiteral("CODI"));
    capCost.open();
    entradas.open();
    proveedores.open();

    struct Capitulo {
        QString numpre, cap, denompre;
        int nivel = 0;
    };
    std::vector<Capitulo> capitulos;
    for (capCost.first(); !capCost.eof(); capCost.next()) {
        if (capCost["NIVEL"].asInteger() > 1)
            continue;
        capitulos.push_back({capCost["NUMPRE"].asString(), capCost["CAP"].asString(), capCost["DENOMPRE"].asString(),
                             capCost["NIVEL"].asInteger()});
    }
    if (op.capituloSinImputar) {
        // Each budget listed gets the chapter of its entries not yet charged, unless its structure
        // has one: made here for the print, never written to the works' structure.
        QStringList presupuestos;
        if (op.todosLosPresupuestos) {
            for (const Capitulo &c : capitulos)
                if (c.nivel == 1 && !presupuestos.contains(c.numpre.trimmed()))
                    presupuestos << c.numpre.trimmed();
            for (const QString &p : op.presupuestosObra)
                if (!presupuestos.contains(p.trimmed()))
                    presupuestos << p.trimmed();
        } else {
            presupuestos << op.numPre.trimmed();
        }
        for (const QString &p : presupuestos) {
            const bool tiene = std::any_of(capitulos.begin(), capitulos.end(), [&](const Capitulo &c) {
                return c.nivel == 1 && c.numpre.trimmed() == p && c.cap.trimmed() == QLatin1String("00");
            });
            if (!tiene)
                capitulos.push_back({p, QStringLiteral("00"), QStringLiteral("ATENCIÓN - FACTURAS SIN IMPUTACION !!!!"), 1});
        }
        std::stable_sort(capitulos.begin(), capitulos.end(), [](const Capitulo &a, const Capitulo &b) {
            return std::pair(a.numpre.trimmed(), a.cap.trimmed()) < std::pair(b.numpre.trimmed(), b.cap.trimmed());
        });
    }
    for (const Capitulo &c : capitulos) {
        const QString numpre = c.numpre, cap = c.cap;
        const int fila = caps.addRow();
        caps.set(fila, QStringLiteral("NOBRA"), op.obra);
        caps.set(fila, QStringLiteral("NUMPRE"), numpre);
        caps.set(fila, QStringLiteral("CAP"), cap);
        caps.set(fila, QStringLiteral("NIVEL"), c.nivel);
        caps.set(fila, QStringLiteral("DENOMPRE"), c.denompre);
        double total = 0;
        // The chapter "00" of a budget gathers what is charged to no chapter of it: entries
        // with "00" and those whose chapter was left blank (a supplier invoice of the works
        // booked without one).
        QStringList capsEntradas{cap};
        if (c.nivel == 1 && cap.trimmed() == QLatin1String("00"))
            capsEntradas << QString();
        for (const QString &capEntrada : capsEntradas) {
            entradas.setRange({op.obra, numpre, capEntrada});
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
        }
        caps.set(fila, QStringLiteral("TOTAL"), total);
    }
    inf.tablas[caps.name()] = std::move(caps);
    inf.tablas[saldos.name()] = std::move(saldos);
    return inf;
}

} // namespace costs
