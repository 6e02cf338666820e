/*
 * Builds the warehouse movements listing in one of two shapes. By document, the work is handed
 * whole to PreparaInformeAlmacen; by article, the table made by PreparaListadoMateriales becomes
 * the master and warehouse lines are hung below its rows. Those lines pass two sieves:
 * lineasEnFechas narrows the read through the file's tags, and the caller then tells each line by
 * kind and date. The lines kept are grouped by article code before the materials are walked, so a
 * material finds its own with one lookup.
 */
#include "reports/WarehouseListingRows.h"

#include "purchasing/MovimientosArticulo.h"
#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"
#include "reports/MaterialReportRows.h"
#include "reports/WorksReportRows.h"

#include <algorithm>
#include <limits>

namespace reports {

namespace {

// The document kind of each choice of movement; empty: every kind.
QString tipoMovimiento(int movimientos)
{
    // Values outside 0 to 2, the default 3 included, give the empty text: 1 gives "1", 3 gives "".
    return movimientos >= 0 && movimientos <= 2 ? QString::number(movimientos) : QString();
}

// The warehouse lines the interval can keep, in record order, as a read of every line gives
// them (the caller still tells each one): the lines of no document out of the interval, through
// the lines' tag on the document number, and the inventory lines, through the tag on the kind.
// Every line when some document has no number, or without those tags.
Rows lineasEnFechas(data::Connection &general, const Rows &cab, const QHash<QString, size_t> &docPorNum,
                    const QString &tipo, const QDate &desde, const QDate &hasta)
{
    const QString archivo = QStringLiteral("DetExistencias.dbf");
    std::vector<qint64> fuera;
    for (auto it = docPorNum.constBegin(); it != docPorNum.constEnd(); ++it) {
        const QVariant n = cab.v(*it, "NUM");
        const bool entero = !n.isNull() && (n.typeId() == QMetaType::Int || n.typeId() == QMetaType::LongLong);
        if (!entero)
            return readAllRows(general, archivo);
        if (!LineaAlmacenEnFechas(QString(), true, cab.v(*it, "DATA").toDate(), desde, hasta))
            fuera.push_back(n.toLongLong());
    }
    if (fuera.empty())
        return readAllRows(general, archivo);
    std::sort(fuera.begin(), fuera.end());
    // The numbers between those of the documents out of the interval.
    const qint64 menor = std::numeric_limits<qint32>::min(), mayor = std::numeric_limits<qint32>::max();
    std::vector<std::pair<QVariantList, QVariantList>> entre;
    // In 64 bits f + 1 cannot overflow at the largest 32-bit number; desdeNum then passes mayor
    // and the closing range is not added.
    qint64 desdeNum = menor;
    // Each number left out closes one range and opens the next, which is why they were sorted.
    // Leaving out 5 and 8 gives the lowest to 4, 6 to 7, and 9 to the highest; neighbours such as
    // 5 and 6 leave no range between them. Numbers of no known document stay inside the ranges,
    // for the caller to judge.
    for (qint64 f : fuera) {
        if (desdeNum <= f - 1)
            entre.push_back({{desdeNum}, {f - 1}});
        desdeNum = f + 1;
    }
    if (desdeNum <= mayor)
        entre.push_back({{desdeNum}, {mayor}});

    RangedRows lineas(general, archivo, RangedRows::Tag{QStringLiteral("NUM"), QStringLiteral("NUM")}, QStringList());
    if (!lineas.usable())
        return readAllRows(general, archivo);
    // Inventory lines count whatever their document's date, unless another kind was chosen.
    const QString inventario = QStringLiteral("9");
    // The number ranges alone would lose the inventory lines of documents out of the interval, so
    // when this second tag cannot be added the whole file is read instead.
    if (tipo.isEmpty() &&
        !lineas.alsoThrough(RangedRows::Tag{QStringLiteral("TIPO"), QStringLiteral("TIPO")}, {{{inventario}, {inventario}}}))
        return readAllRows(general, archivo);
    lineas.readInRecordOrder(entre);
    return lineas.takeRows();
}

} // namespace

InformePresupuesto PreparaListadoAlmacen(data::Connection &general, const OpcionesListadoAlmacen &op)
{
    // Dereferenced without a test because the result is empty only when a callback asks to stop,
    // and this one is empty.
    return *PreparaListadoAlmacen(general, op, PasoListado());
}

std::optional<InformePresupuesto> PreparaListadoAlmacen(data::Connection &general, const OpcionesListadoAlmacen &op,
                                                        const PasoListado &paso)
{
    const QString tipo = tipoMovimiento(op.movimientos);
    if (!op.porArticulo)
        return PreparaInformeAlmacen(general, op.desde, op.hasta, false, false, tipo, paso);

    OpcionesListadoMateriales om;
    om.orden = op.orden;
    om.desdeMaterial = op.desdeMaterial;
    om.hastaMaterial = op.hastaMaterial;
    om.desdeFamilia = op.desdeFamilia;
    om.hastaFamilia = op.hastaFamilia;
    om.soloConExistencias = op.soloConExistencias;
    // One bar for the two passes over the materials: choosing them, then their lines.
    PasoListado eleccion;
    // The total is doubled so that the choice fills the first half of the bar: 10 of 50 is shown
    // as 10 of 100. The lines pass then goes on from the middle.
    if (paso)
        eleccion = [&paso](const QString &detalle, int hechos, int total) { return paso(detalle, hechos, 2 * total); };
    std::optional<InformePresupuesto> out = PreparaListadoMateriales(general, om, eleccion);
    if (!out)
        return std::nullopt;
    const ReportTable &materiales = out->tabla(QStringLiteral("frMateriales"));

    const Rows cab = readRows(general, QStringLiteral("CabExistencias.dbf"),
                              {QStringLiteral("NUM"), QStringLiteral("DATA"), QStringLiteral("OBRA"), QStringLiteral("NOTAS")},
                              {QStringLiteral("NOTAS")});
    const QHash<QString, size_t> docPorNum = IndicePor(cab, "NUM");
    const Rows det = lineasEnFechas(general, cab, docPorNum, tipo, op.desde, op.hasta);
    const Rows prov = readRows(general, QStringLiteral("PROVEEDOR.DBF"), {QStringLiteral("CODI"), QStringLiteral("NOM")}, {});
    const QHash<QString, size_t> provPorCodi = IndicePor(prov, "CODI");

    QHash<QString, std::vector<size_t>> lineasDe;
    for (size_t l = 0; l < det.rows.size(); ++l) {
        const QString t = det.s(l, "TIPO");
        if (!tipo.isEmpty() && t != tipo)
            continue;
        const auto doc = docPorNum.constFind(det.s(l, "NUM"));
        const bool hallado = doc != docPorNum.constEnd();
        // The deciding test, needed for every line: lineasEnFechas may have read the whole file. A
        // line without a document is judged with an invalid date and the flag that none was found.
        if (!LineaAlmacenEnFechas(t, hallado, hallado ? cab.v(*doc, "DATA").toDate() : QDate(), op.desde, op.hasta))
            continue;
        lineasDe[det.s(l, "CODART")].push_back(l);
    }

    ReportTable tDet = TablaListado(QStringLiteral("frDetExistencias"), det,
                                    {QStringLiteral("TIPLIN"), QStringLiteral("TIPMOVIM"), QStringLiteral("UDREAL"),
                                     QStringLiteral("DATA"), QStringLiteral("OBRA"), QStringLiteral("PROVEEDOR"),
                                     QStringLiteral("NOTAS")},
                                    materiales.name());
    const int total = materiales.rowCount();
    for (int m = 0; m < total; ++m) {
        const QString codi = materiales.value(m, QStringLiteral("CODI")).toString().trimmed();
        if (paso && !paso(codi, total + m, 2 * total))
            return std::nullopt;
        auto it = lineasDe.find(codi);
        if (it == lineasDe.end())
            continue;
        std::vector<size_t> &lineas = *it;
        // Sorted by the line's own FECHA, although the interval was tested on the document's DATA.
        // The sort is stable, so lines of one day keep their record order.
        std::stable_sort(lineas.begin(), lineas.end(),
                         [&](size_t a, size_t b) { return det.v(a, "FECHA").toDate() < det.v(b, "FECHA").toDate(); });
        for (size_t l : lineas) {
            const int row = tDet.addRow(m);
            CopiaFila(det, l, tDet, row);
            const QString t = det.s(l, "TIPO");
            tDet.set(row, QStringLiteral("TIPLIN"), TipoLineaAlmacen(t));
            tDet.set(row, QStringLiteral("TIPMOVIM"), purchasing::EtiquetaMovimiento(t));
            if (const auto ud = purchasing::UnidadesMovimiento(t, det.d(l, "UD")))
                tDet.set(row, QStringLiteral("UDREAL"), *ud);
            const auto doc = docPorNum.constFind(det.s(l, "NUM"));
            if (doc != docPorNum.constEnd()) {
                tDet.set(row, QStringLiteral("DATA"), cab.v(*doc, "DATA"));
                tDet.set(row, QStringLiteral("OBRA"), cab.v(*doc, "OBRA"));
                // The notes column a material's movements print, as the movements window's print.
                tDet.set(row, QStringLiteral("NOTAS"), t == QLatin1String("9") ? QVariant(QStringLiteral("Existencias Iniciales"))
                                                                               : cab.v(*doc, "NOTAS"));
            }
            const auto p = provPorCodi.constFind(det.s(l, "CODIPRO"));
            if (p != provPorCodi.constEnd())
                tDet.set(row, QStringLiteral("PROVEEDOR"), prov.v(*p, "NOM"));
        }
    }
    // Added only now because materiales refers to a table inside out->tablas, and inserting
    // another earlier could disturb it while the loop still reads it.
    out->tablas[tDet.name()] = std::move(tDet);
    return out;
}

} // namespace reports
