#include "costs/HistoricoObra.h"

#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/ReglasPartes.h"

#include <QHash>

#include <utility>
#include <vector>

namespace costs {

void PreparaResumenHistorico(data::MemTable &resumen)
{
    if (resumen.active())
        resumen.close();
    using T = xbase::FieldType;
    resumen.addField(QStringLiteral("NOBRA"), T::Character, 8);
    resumen.addField(QStringLiteral("DATA"), T::Date);
    resumen.addField(QStringLiteral("CODCAT"), T::Character, 3);
    resumen.addField(QStringLiteral("NOTA"), T::Character, 80);
    resumen.addField(QStringLiteral("CANT"), T::Numeric, 14, 3);
    resumen.addField(QStringLiteral("PCOST"), T::Numeric, 14, 4);
    resumen.addField(QStringLiteral("PFACT"), T::Numeric, 14, 4);
    resumen.addField(QStringLiteral("TOTCOST"), T::Numeric, 18, 4);
    resumen.addField(QStringLiteral("TOTFACT"), T::Numeric, 18, 4);
    resumen.createTable();
    resumen.open();
    resumen.setIndexFieldNames(QStringLiteral("NOBRA;DATA;CODCAT"));
    for (const char *f : {"TOTCOST", "TOTFACT"})
        resumen[QLatin1String(f)].setCurrency(true);
}

int CalculaHistorico(TDMGeneral &dm, const QString &obra, data::MemTable &resumen, data::Progress *progreso)
{
    resumen.cancelRange();
    resumen.emptyTable();
    data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("HistoricoPartes"));
    data::Table lineas(*dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"), QStringLiteral("HistoricoPersonal"));
    data::Table categorias(*dm.BravonettaGeneral, QStringLiteral("Profesiones.dbf"), QStringLiteral("HistoricoCategorias"));
    // The orders are set before the tables open: they open on their tags, not on a pass over
    // every record.
    partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    // A report's lines by its number: a line re-imputed to another budget keeps its report,
    // and two reports of one works and date never share lines.
    lineas.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    lineas.open();
    categorias.open();
    partes.setRange({obra});
    if (progreso)
        progreso->setMaximum(partes.recordCount());

    // The rows are summed apart, one per date and category in the order first met, and go
    // into the summary once at the end: a row found again in the table would lay its view out
    // again on every line summed. Stopped half way, the summary stays empty.
    struct Fila {
        QDate fecha;
        QString cat;
        double cant = 0, pcost = 0, pfact = 0;
        data::Currency coste, venta;
    };
    std::vector<Fila> filas;
    QHash<QString, size_t> filaDe;
    int leidos = 0;
    for (partes.first(); !partes.eof(); partes.next()) {
        const QDate fecha = partes["DATA"].asDate();
        if (progreso) {
            progreso->setText(QStringLiteral("Sumando Parte de ") + fecha.toString(QStringLiteral("dd/MM/yyyy")));
            progreso->checkCancelled();
        }
        lineas.setRange({partes["NUMPART"].asInteger()});
        for (lineas.first(); !lineas.eof(); lineas.next()) {
            const QString cat = lineas["CODCATE"].asString();
            const double hn = lineas["CANTHN"].asFloat(), he = lineas["CANTHE"].asFloat();
            const QString clave = fecha.toString(Qt::ISODate) + QLatin1Char('|') + cat;
            auto it = filaDe.constFind(clave);
            if (it == filaDe.cend()) {
                it = filaDe.insert(clave, filas.size());
                filas.push_back({fecha, cat, 0, lineas["PREUCOSTHN"].asFloat(), lineas["PREUFACT"].asFloat(), {}, {}});
            }
            Fila &f = filas[*it];
            f.cant += hn + he;
            f.coste = f.coste + workreports::TotalLineaPersonalCoste(hn, he, lineas["PREUCOSTHN"].asFloat());
            f.venta = f.venta + data::Currency::fromDouble((hn + he) * lineas["PREUFACT"].asFloat());
        }
        ++leidos;
        if (progreso)
            progreso->step();
    }

    // The rows go in in the table's own order, out of sight: a sorted view would be sorted
    // again, and its grid told, on every row added. Its order comes back at the end.
    struct Llenado {
        data::MemTable &t;
        const QString orden = t.indexFieldNames();
        bool hecho = false;
        void acaba()
        {
            if (std::exchange(hecho, true))
                return;
            t.enableControls();
            t.setIndexFieldNames(orden);
        }
        ~Llenado()
        {
            // A row refused half way is given up, so that the order can come back.
            try {
                if (!hecho && t.state() != data::DatasetState::Browse)
                    t.cancel();
                acaba();
            } catch (...) {
            }
        }
    } llenado{resumen};
    resumen.setIndexFieldNames(QString());
    resumen.disableControls();
    QHash<QString, QString> nombres;   // category names, looked up once each
    for (const Fila &f : filas) {
        auto nombre = nombres.constFind(f.cat);
        if (nombre == nombres.cend())
            nombre = nombres.insert(
                f.cat, categorias.lookup(QStringLiteral("CODI"), {f.cat}, QStringLiteral("DESCRIPCIO")).toString().trimmed());
        resumen.append();
        resumen["NOBRA"].setValue(obra);
        resumen["DATA"].setAsDateTime(f.fecha);
        resumen["CODCAT"].setValue(f.cat);
        resumen["PCOST"].setValue(f.pcost);
        resumen["PFACT"].setValue(f.pfact);
        resumen["NOTA"].setValue(*nombre);
        resumen["CANT"].setValue(f.cant);
        resumen["TOTCOST"].setValue(f.coste.toDouble());
        resumen["TOTFACT"].setValue(f.venta.toDouble());
        resumen.post();
    }
    llenado.acaba();
    resumen.first();
    return leidos;
}

} // namespace costs
