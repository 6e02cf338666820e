#include "costs/HistoricoObra.h"

#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/ReglasPartes.h"

#include <QHash>

#include <utility>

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

    // The rows go in in the table's own order, out of sight: a sorted view would be sorted
    // again, and its grid told, on every line summed. Its order comes back at the end (also
    // when the user stops the sum).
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
            // Stopped half way: a row left in edit is given up, so that the order can come back.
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

    // One summary row per date and category, found without searching the table each line.
    QHash<QString, data::Bookmark> filas;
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
            const auto it = filas.constFind(clave);
            if (it != filas.cend()) {
                resumen.gotoBookmark(*it);
                resumen.edit();
            } else {
                resumen.append();
                resumen["NOBRA"].setValue(obra);
                resumen["DATA"].setAsDateTime(fecha);
                resumen["CODCAT"].setValue(cat);
                resumen["PCOST"].setValue(lineas["PREUCOSTHN"].asFloat());
                resumen["PFACT"].setValue(lineas["PREUFACT"].asFloat());
                resumen["NOTA"].setValue(
                    categorias.lookup(QStringLiteral("CODI"), {cat}, QStringLiteral("DESCRIPCIO")).toString().trimmed());
                resumen["CANT"].setValue(0.0);
                resumen["TOTCOST"].setValue(0.0);
                resumen["TOTFACT"].setValue(0.0);
            }
            resumen["CANT"].setValue(resumen["CANT"].asFloat() + hn + he);
            const data::Currency coste = workreports::TotalLineaPersonalCoste(hn, he, lineas["PREUCOSTHN"].asFloat());
            const data::Currency venta = data::Currency::fromDouble((hn + he) * lineas["PREUFACT"].asFloat());
            resumen["TOTCOST"].setValue((resumen["TOTCOST"].asCurrency() + coste).toDouble());
            resumen["TOTFACT"].setValue((resumen["TOTFACT"].asCurrency() + venta).toDouble());
            resumen.post();
            if (it == filas.cend())
                filas.insert(clave, resumen.bookmark());
        }
        ++leidos;
        if (progreso)
            progreso->step();
    }
    llenado.acaba();
    resumen.first();
    return leidos;
}

} // namespace costs
