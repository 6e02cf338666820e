#include "costs/ListadoCostes.h"

#include "costs/ControlCostes.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "reports/InvoiceSummary.h"
#include "reports/ReportTable.h"

#include <QHash>
#include <QSet>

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
    // No budget chosen is every budget of the works, as the work reports summed then are.
    const QString soloPresup = op.todosLosPresupuestos ? QString() : op.numPre.trimmed();
    // Ordered (and ranged) before they open: a table opened in its own order is laid out whole,
    // and the ledger is the whole firm's.
    capCost.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    if (soloPresup.isEmpty())
        capCost.setRange({op.obra});
    else
        capCost.setRange({op.obra, soloPresup});
    entradas.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
    entradas.setRange({op.obra});
    proveedores.setIndexFieldNames(QStringLiteral("CODI"));
    capCost.open();
    entradas.open();
    proveedores.open();

    // A chapter code as entries and chapters are matched: blank is "00", the code of what is
    // charged to no chapter of the budget.
    auto codigoCapitulo = [](const QString &cap) {
        const QString c = cap.trimmed();
        return c.isEmpty() ? QStringLiteral("00") : c;
    };
    struct Apunte {
        QVariant tipcuen, numap, codi, concepto, numpre, cap;
        QDate fecha;
        double importe = 0;
        QString proveedor;
    };
    struct Capitulo {
        QString numpre, cap, denompre;
        int nivel = 0;
        std::vector<Apunte> apuntes;
    };
    std::vector<Capitulo> capitulos;
    QHash<QString, size_t> porClave;   // "budget|chapter": the one row that lists its entries
    QSet<QString> presupuestos;        // the budgets the structure has rows of
    auto clave = [](const QString &numpre, const QString &cap) { return numpre + QLatin1Char('|') + cap; };
    auto anadeCapitulo = [&](Capitulo c) {
        const QString k = clave(c.numpre, c.cap);
        capitulos.push_back(std::move(c));
        // Two rows of one key (a root and a chapter "00") would list the same entries twice:
        // the first one takes them.
        if (!porClave.contains(k))
            porClave.insert(k, capitulos.size() - 1);
    };
    const QString kSinImputar = QStringLiteral("ATENCIÓN - FACTURAS SIN IMPUTACION !!!!");
    auto banda = [&](const QString &numpre) {
        anadeCapitulo({numpre, QStringLiteral("00"), kSinImputar, 1, {}});
        return capitulos.size() - 1;
    };
    // The reports menu lists chapters (level 1) and gives each budget the chapter of its
    // entries not yet charged; the cost window lists the budgets' roots too, whose code "00"
    // gathers those entries.
    for (capCost.first(); !capCost.eof(); capCost.next()) {
        const int nivel = capCost["NIVEL"].asInteger();
        const QString numpre = capCost["NUMPRE"].asString().trimmed();
        presupuestos.insert(numpre);
        if (nivel > 1 || nivel < 0 || (op.capituloSinImputar && nivel != 1))
            continue;
        anadeCapitulo({numpre, codigoCapitulo(capCost["CAP"].asString()), capCost["DENOMPRE"].asString(), nivel, {}});
    }
    if (op.capituloSinImputar) {
        // Each budget listed gets the chapter of its entries not yet charged, unless its structure
        // has one: made here for the print, never written to the works' structure.
        QStringList lista;
        if (soloPresup.isEmpty()) {
            lista = QStringList(presupuestos.begin(), presupuestos.end());
            for (const QString &p : op.presupuestosObra)
                if (!lista.contains(p.trimmed()))
                    lista << p.trimmed();
        } else {
            lista << soloPresup;
        }
        for (const QString &p : lista)
            if (!porClave.contains(clave(p, QStringLiteral("00"))))
                banda(p);
    }

    // Every cost entry of the period goes to exactly one row: its chapter; else the row of what
    // its budget has not charged ("00"), made when the listing has none; entries of no budget
    // go with the works' base budget "0000" when it has rows (its node in the cost window shows
    // them), else to a row of their own. A listing of one budget also lists the works' entries
    // of no budget: they are costs no budget claims, and the row says they need charging.
    const bool baseObra = presupuestos.contains(QStringLiteral("0000"));
    for (entradas.first(); !entradas.eof(); entradas.next()) {
        const QDate d = entradas["DATAFAC"].asDate();
        if (!EsApunteDeCoste(entradas) || !d.isValid() || d < op.desde || d > op.hasta)
            continue;
        QString numpre = entradas["NUMPRE"].asString().trimmed();
        if (!soloPresup.isEmpty() && !numpre.isEmpty() && numpre != soloPresup)
            continue;
        if (numpre.isEmpty() && baseObra)
            numpre = QStringLiteral("0000");
        size_t fila = 0;
        if (auto it = porClave.constFind(clave(numpre, codigoCapitulo(entradas["CAP"].asString()))); it != porClave.cend())
            fila = *it;
        else if (auto sin = porClave.constFind(clave(numpre, QStringLiteral("00"))); sin != porClave.cend())
            fila = *sin;
        else
            fila = banda(numpre);
        Apunte a;
        a.tipcuen = entradas["TIPCUEN"].value();
        a.numap = entradas["NUMAP"].value();
        a.codi = entradas["CODI"].value();
        a.concepto = entradas["CONCEPTO"].value();
        a.numpre = entradas["NUMPRE"].value();
        a.cap = entradas["CAP"].value();
        a.fecha = d;
        a.importe = entradas["IMPORTE"].asFloat();
        const QString codi = entradas["CODI"].asString();
        if (!codi.isEmpty() && proveedores.findKey({codi}))
            a.proveedor = proveedores["NOM"].asString();
        capitulos[fila].apuntes.push_back(std::move(a));
    }
    std::stable_sort(capitulos.begin(), capitulos.end(), [](const Capitulo &a, const Capitulo &b) {
        return std::pair(a.numpre, a.cap) < std::pair(b.numpre, b.cap);
    });

    for (const Capitulo &c : capitulos) {
        const int fila = caps.addRow();
        caps.set(fila, QStringLiteral("NOBRA"), op.obra);
        caps.set(fila, QStringLiteral("NUMPRE"), c.numpre);
        caps.set(fila, QStringLiteral("CAP"), c.cap);
        caps.set(fila, QStringLiteral("NIVEL"), c.nivel);
        caps.set(fila, QStringLiteral("DENOMPRE"), c.denompre);
        double total = 0;
        for (const Apunte &a : c.apuntes) {
            const int s = saldos.addRow(fila);
            saldos.set(s, QStringLiteral("TIPCUEN"), a.tipcuen);
            saldos.set(s, QStringLiteral("NUMAP"), a.numap);
            saldos.set(s, QStringLiteral("CODI"), a.codi);
            saldos.set(s, QStringLiteral("CONCEPTO"), a.concepto);
            saldos.set(s, QStringLiteral("NUMPRE"), a.numpre);
            saldos.set(s, QStringLiteral("CAP"), a.cap);
            saldos.set(s, QStringLiteral("DATAFAC"), a.fecha);
            saldos.set(s, QStringLiteral("IMPORTE"), a.importe);
            if (!a.proveedor.isEmpty())
                saldos.set(s, QStringLiteral("NOMPROVEEDOR"), a.proveedor);
            total += a.importe;
        }
        caps.set(fila, QStringLiteral("TOTAL"), total);
    }
    inf.tablas[caps.name()] = std::move(caps);
    inf.tablas[saldos.name()] = std::move(saldos);
    return inf;
}

} // namespace costs
