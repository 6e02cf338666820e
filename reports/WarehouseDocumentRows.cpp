/*
 * Builds the tables for printing one warehouse document: its header, its lines and, for some
 * documents, the works card. Both document tables are read and cut down to the number asked for,
 * then materials and suppliers are indexed by code so that each line can look up its texts. Lines
 * are tied to the header by its row index, and computed columns are added to the stored ones. All
 * three tables are handed back even when they hold no rows.
 */
#include "reports/WarehouseDocumentRows.h"

#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"
#include "reports/WorkReportRows.h"

namespace reports {

namespace {

// The rows of document `num` (NUM is a binary integer: compared by value, not by its bytes).
Rows delDocumento(Rows todas, int num)
{
    // Takes the rows by value so that those that match can be moved out. fields and col go along
    // unchanged, as lookups by name need them, and recno stays parallel to rows.
    Rows out;
    out.fields = todas.fields;
    out.col = todas.col;
    for (size_t r = 0; r < todas.rows.size(); ++r)
        if (todas.n(r, "NUM") == num) {
            out.rows.push_back(std::move(todas.rows[r]));
            out.recno.push_back(todas.recno[r]);
        }
    return out;
}

} // namespace

InformePresupuesto PreparaInformeDocumentoAlmacen(data::Connection &general, int num,
                                                  const OpcionesDocumentoAlmacen &opciones)
{
    InformePresupuesto out;
    const Rows cab = delDocumento(readAllRows(general, QStringLiteral("CabExistencias.dbf")), num);
    const Rows det = delDocumento(readAllRows(general, QStringLiteral("DetExistencias.dbf")), num);
    const Rows mat = readRows(general, QStringLiteral("Materiales.dbf"),
                              {QStringLiteral("CODI"), QStringLiteral("UNIDAD"), QStringLiteral("DESCRIPCIO")}, {});
    const Rows prov = readRows(general, QStringLiteral("PROVEEDOR.dbf"), {QStringLiteral("CODI"), QStringLiteral("NOM")}, {});
    const QHash<QString, size_t> material = IndicePor(mat, "CODI");
    const QHash<QString, size_t> proveedor = IndicePor(prov, "CODI");

    ReportTable tCab = TablaListado(QStringLiteral("frCabExistencias"), cab,
                                    {QStringLiteral("FACTOR"), QStringLiteral("TIPODOCUMENTO"), QStringLiteral("DENOMIN")});
    ReportTable tDet = TablaListado(QStringLiteral("frDetExistencias"), det,
                                    {QStringLiteral("TIPLIN"), QStringLiteral("UNIDAD"), QStringLiteral("DESCMAT"),
                                     QStringLiteral("NOMPROVEEDOR"), QStringLiteral("IMPORTE")},
                                    tCab.name());
    NombresObras obras(general, opciones.carpetaDatos);
    QVariantHash ficha;
    // Without a header row nothing is filled, not even from lines that exist; with several under
    // one number the first is used.
    if (!cab.rows.empty()) {
        const int row = tCab.addRow();
        CopiaFila(cab, 0, tCab, row);
        const QString tipo = cab.s(0, "TIPO");
        const QString nobra = cab.s(0, "OBRA");
        tCab.set(row, QStringLiteral("FACTOR"), FactorDocumentoAlmacen(tipo));
        tCab.set(row, QStringLiteral("TIPODOCUMENTO"), TextoDocumentoAlmacen(tipo));
        if (!nobra.isEmpty()) {
            const NombresObras::Ficha &f = obras.obra(nobra, cab.s(0, "NUMPRE"));
            tCab.set(row, QStringLiteral("DENOMIN"), f.denom);
            // Entries belong to the warehouse, not to a works.
            if (tipo != QLatin1String("0"))
                ficha = f.ficha;
        }
        const QStringList precios = {QStringLiteral("PCOST"), QStringLiteral("PVP"), QStringLiteral("PORDESC"),
                                     QStringLiteral("IMPORTE")};
        for (size_t l = 0; l < det.rows.size(); ++l) {
            const int r = tDet.addRow(row);
            CopiaFila(det, l, tDet, r);
            tDet.set(r, QStringLiteral("TIPLIN"), TipoLineaAlmacen(det.s(l, "TIPO")));
            // A code without a match leaves the line as copied; the line itself is kept.
            if (const auto m = material.constFind(det.s(l, "CODART")); m != material.constEnd()) {
                tDet.set(r, QStringLiteral("UNIDAD"), mat.s(*m, "UNIDAD"));
                tDet.set(r, QStringLiteral("DESCMAT"), mat.s(*m, "DESCRIPCIO"));
            }
            if (const auto p = proveedor.constFind(det.s(l, "CODIPRO")); p != proveedor.constEnd())
                tDet.set(r, QStringLiteral("NOMPROVEEDOR"), prov.s(*p, "NOM"));
            tDet.set(r, QStringLiteral("IMPORTE"), CosteSuministro(det.d(l, "UD"), det.d(l, "PCOST"), det.d(l, "PORDESC")));
            // Blanked last, since the copy and the amount above have filled these columns; the
            // amount is worked out from det, not from the table.
            if (opciones.sinPrecios)
                for (const QString &f : precios)
                    tDet.set(r, f, QVariant());
        }
    }
    // A QHash lists its keys in no fixed order; sorting gives the columns the same order on each
    // run.
    QStringList camposFicha = ficha.keys();
    camposFicha.sort();
    ReportTable tObra(QStringLiteral("FrObras"), camposFicha);
    if (!ficha.isEmpty()) {
        const int r = tObra.addRow();
        for (auto it = ficha.constBegin(); it != ficha.constEnd(); ++it)
            tObra.set(r, it.key(), it.value());
    }
    // std::move is only a cast here, so name() is read before the assignment empties the table.
    out.tablas[tCab.name()] = std::move(tCab);
    out.tablas[tDet.name()] = std::move(tDet);
    out.tablas[tObra.name()] = std::move(tObra);
    return out;
}

} // namespace reports
