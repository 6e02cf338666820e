/*
 * Narrows a dataset of work-report headers by criteria, attaches the stored totals to each header
 * and sums what is left. AplicaRelacion sets order, range and filter on the dataset it is given.
 * DeclaraTotalesRelacion hooks calculated fields onto the table and SumaRelacion adds two of them,
 * so the totals have to be declared before the sum. The two writing operations check the user's
 * right first: one aligns the project of the lines through its own cursors, the other deletes a
 * header on the module's Partes dataset.
 */
#include "workreports/RelacionPartes.h"

#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/OperacionesPartes.h"
#include "workreports/ReglasComun.h"

#include <memory>
#include <vector>

namespace workreports {

// Index 3 gives "1"; index 6 (kTipoTodos), like other values outside 0 to 5, gives an empty
// string, which AplicaRelacion takes as no condition on the type.
QString TipoDeIndice(int indice)
{
    static const char *const tipos[] = {"A", "P", "N", "1", "2", "3"};
    return indice >= 0 && indice < 6 ? QLatin1String(tipos[indice]) : QString();
}

// The first criterion present picks the range: report number, works with project, works, then
// dates alone. With a number, dates and project take no part, since the filter does not test them
// either.
void AplicaRelacion(data::Dataset &partes, const CriteriosRelacion &c)
{
    data::ControlsGuard quiet(partes);
    partes.setFiltered(false);
    partes.cancelRange();
    const QString obra = c.obra.trimmed();
    const QDate desde = c.desde.isValid() ? c.desde : QDate(1980, 1, 1);
    const QDate hasta = c.hasta.isValid() ? c.hasta : QDate(2999, 12, 31);
    if (c.numParte > 0) {
        partes.setIndexFieldNames(QStringLiteral("NUMPART"));
        partes.setRange({c.numParte});
    } else if (!obra.isEmpty() && c.porPresupuesto) {
        partes.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;DATA"));
        // Both bounds share works and project and differ in the date, the last field of the order,
        // so the range is one unbroken stretch. With no start and an end of 31/03/2024 it runs
        // from 01/01/1980 to that day.
        partes.setRange({obra, c.presup, desde}, {obra, c.presup, hasta});
    } else if (!obra.isEmpty()) {
        partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        partes.setRange({obra, desde}, {obra, hasta});
    } else {
        partes.setIndexFieldNames(QStringLiteral("DATA"));
        partes.setRange({desde}, {hasta});
    }
    // Type, state and works hold whatever the range (a typed number is still filtered).
    const QString tipo = TipoDeIndice(c.tipo);
    const int estado = c.estado;
    if (tipo.isEmpty() && estado == kEstadoTodos && obra.isEmpty()) {
        partes.setFilterCallback(nullptr);
    } else {
        // The values are captured by copy because the callback stays on the dataset after this
        // function returns.
        partes.setFilterCallback([tipo, estado, obra](data::Dataset &p) {
            if (!tipo.isEmpty() && p.fieldByName(QStringLiteral("TIPO")).asString().trimmed() != tipo)
                return false;
            const bool fact = p.fieldByName(QStringLiteral("FACT")).asBoolean();
            if ((estado == kEstadoPendiente && fact) || (estado == kEstadoFacturado && !fact))
                return false;
            // The works ranges already ensure this; the test matters for a typed number, whose
            // range says nothing of the works.
            return obra.isEmpty() || p.fieldByName(QStringLiteral("NOBRA")).asString().trimmed() == obra;
        });
        partes.setFiltered(true);
    }
    partes.first();
}

void DeclaraTotalesRelacion(data::Table &partes, data::Table &totales)
{
    const auto C = data::FieldType::Currency;
    static const char *const campos[] = {"TOTPARTE", "TOTCOSTPARTE", "TOTMOBRA", "TOTCOSTMOBRA",
                                         "TOTMAT",   "TOTCOSTMAT",   "TOTIND",   "TOTCOSTIND"};
    for (const char *f : campos)
        partes.addCalcField(QLatin1String(f), C).setDisplayFormat(QStringLiteral("##,###,##0.00"));
    // The handler keeps this pointer, so `totales` must live as long as `partes` can calculate
    // fields. A calculation also moves its cursor and may change its order.
    data::Table *t = &totales;
    partes.onCalcFields += [t](data::Dataset &ds) {
        if (!t->active())
            return;
        if (t->indexFieldNames() != kClaveParte)
            t->setIndexFieldNames(kClaveParte);
        if (!t->findKey(claveDe(ds, "TIPO").valores()))
            return;   // no totals row: the totals stay empty
        auto v = [t](const char *f) { return data::Currency::fromDouble(t->fieldByName(QLatin1String(f)).asFloat()); };
        auto pon = [&ds](const char *f, data::Currency c) { ds.fieldByName(QLatin1String(f)).setAsCurrency(c); };
        // Labour 100, material 50, auxiliary 10 and subcontract 40 give 200. The auxiliary part
        // gets no calculated field of its own, so the three partial sales below add up to 190.
        pon("TOTPARTE", v("TOTALMOBRA") + v("TOTMAT") + v("TOTALMAUX") + v("TOTALIND"));
        pon("TOTCOSTPARTE", v("TCOSTMOBRA") + v("TCOSTMAT") + v("TCOSTMAUX") + v("TCOSTIND"));
        pon("TOTMOBRA", v("TOTALMOBRA"));
        pon("TOTCOSTMOBRA", v("TCOSTMOBRA"));
        pon("TOTMAT", v("TOTMAT"));
        pon("TOTCOSTMAT", v("TCOSTMAT"));
        pon("TOTIND", v("TOTALIND"));
        pon("TOTCOSTIND", v("TCOSTIND"));
    };
}

PieRelacion SumaRelacion(data::Dataset &partes)
{
    PieRelacion pie;
    data::CursorGuard keep(partes);
    data::ControlsGuard quiet(partes);
    for (partes.first(); !partes.eof(); partes.next()) {
        ++pie.partes;
        pie.venta += partes.fieldByName(QStringLiteral("TOTPARTE")).asCurrency();
        pie.coste += partes.fieldByName(QStringLiteral("TOTCOSTPARTE")).asCurrency();
    }
    return pie;
}

ResultadoAlineacion AlineaProyectoLineas(TDMGeneral &dm, const QVector<int> &numeros)
{
    ResultadoAlineacion r;
    if (!PermiteOperacion(dm, {QStringLiteral("Cont&rol de Partes..."), QStringLiteral("P&artes Pendientes de Facturación...")},
                          core::Modificacion))
        data::Abort();
    data::Connection &con = *dm.BravonettaGeneral;
    data::Table partes(con, QStringLiteral("Partes.dbf"));
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    // The report-number field is NUMPART in the labour table and NUMPARTE in the other two, so
    // each file carries its own name for order and range.
    const std::pair<const char *, const char *> tablas[] = {
        {"ParteMaterial.dbf", "NUMPARTE"}, {"PartePersonal.dbf", "NUMPART"}, {"ParteIndustrial.dbf", "NUMPARTE"}};
    std::vector<std::unique_ptr<data::Table>> lineas;
    for (const auto &[fichero, numero] : tablas) {
        lineas.push_back(std::make_unique<data::Table>(con, QLatin1String(fichero)));
        lineas.back()->setIndexFieldNames(QLatin1String(numero));
        lineas.back()->open();
    }
    data::WriteScope scope(QStringLiteral("Recalcular los proyectos de las líneas"));
    ReglasPartes &reglas = *Reglas(dm);
    for (int n : numeros) {
        if (!partes.findKey({n}))
            continue;
        const QString numPre = partes.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
        const bool fact = partes.fieldByName(QStringLiteral("FACT")).asBoolean();
        int cambiadas = 0;
        for (auto &t : lineas) {
            t->setRange({n});
            // The tables are ordered by report number, which this loop does not write, so posting
            // a line leaves it in its place in the range.
            for (t->first(); !t->eof(); t->next()) {
                data::Field &f = t->fieldByName(QStringLiteral("NUMPRE"));
                if (f.asString().trimmed() == numPre)
                    continue;
                // Counted before the invoiced test, so that an invoiced report with differing
                // lines can be told from one already aligned. With one differing line, an invoiced
                // report adds 1 to `facturados`; any other adds 1 to `lineas` and has its totals
                // rewritten.
                ++cambiadas;
                if (fact)
                    continue;
                t->edit();
                f.setAsString(numPre);
                t->post();
            }
            t->cancelRange();
        }
        if (cambiadas == 0)
            continue;
        if (fact) {
            ++r.facturados;
            continue;
        }
        r.lineas += cambiadas;
        reglas.ReescribeTotales(n);
    }
    scope.commit();
    return r;
}

void BorraParteRelacion(TDMGeneral &dm, int numPart)
{
    if (!PermiteOperacion(dm, {QStringLiteral("Cont&rol de Partes..."), QStringLiteral("P&artes Pendientes de Facturación...")},
                          core::AccesoTotal))
        data::Abort();
    // The delete goes through the module's own dataset, where the header rule acts, so its cursor
    // has to be kept and given back.
    data::Table &p = *dm.Partes;
    data::CursorGuard keep(p);
    abreVista(p, QStringLiteral("NUMPART"));
    if (!p.findKey({numPart}))
        throw data::DataError(QStringLiteral("El parte de trabajo no existe..."));
    // The header rule refuses or takes the report's lines with it; no second question.
    data::TagGuard<data::Dataset> mark(p, -1);
    p.deleteRecord();
}

} // namespace workreports
