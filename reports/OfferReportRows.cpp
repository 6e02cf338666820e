/*
 * Builds the report tables for supplier offers, at two levels. The material offers are joined in
 * memory with suppliers, materials and supplier prices, and come out twice in different orders,
 * together with a summary table. The chapter offers are read from a works' own folder and added to
 * an existing report as linked tables: offers, their lines, each line's price per supplier, and
 * each offer's total per supplier. Look-ups go through hashes built once per call, and a code that
 * is not found leaves its columns blank instead of dropping the row.
 */
#include "reports/OfferReportRows.h"

#include "data/Connection.h"
#include "purchasing/SupplierRules.h"
#include "reports/ListingTables.h"

#include <algorithm>
#include <memory>

namespace reports {

// Missing fields count as empty text and their separators stay, so the parts keep their places: a
// supplier without telephone or fax still shows " - Fax." on that line.
QString TarjetaProveedor(const QVariantHash &p)
{
    auto s = [&](const char *f) { return p.value(QLatin1String(f)).toString().trimmed(); };
    const QString crlf = QStringLiteral("\r\n");
    return s("NOM") + crlf + s("DIRECCIO") + crlf + s("CP") + QLatin1Char(' ') + s("POBLACIO") + crlf + s("PROVINCIA") + crlf +
           s("TEL1") + QStringLiteral(" - Fax.") + s("FAX") + crlf + s("EMAIL");
}

InformePresupuesto PreparaInformeOfertas(data::Connection &general, const QString &nobraDada)
{
    InformePresupuesto out;
    // A blank works number means the offers of all works.
    const QString nobra = nobraDada.trimmed();
    const Rows ofertas = nobra.isEmpty() ? readAllRows(general, QStringLiteral("OFERTAS.dbf"))
                                         : readAllRows(general, QStringLiteral("OFERTAS.dbf"), "NOBRA", nobra);
    const Rows proveedores = readRows(general, QStringLiteral("Proveedor.DBF"),
                                      {QStringLiteral("CODI"), QStringLiteral("NOM"), QStringLiteral("DIRECCIO"),
                                       QStringLiteral("CP"), QStringLiteral("POBLACIO"), QStringLiteral("PROVINCIA"),
                                       QStringLiteral("TEL1"), QStringLiteral("FAX"), QStringLiteral("EMAIL")},
                                      {});
    const Rows materiales = readRows(general, QStringLiteral("Materiales.dbf"),
                                     {QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"), QStringLiteral("UNIDAD"),
                                      QStringLiteral("PCOSTE"), QStringLiteral("PVP1"), QStringLiteral("CODI2")},
                                     {});
    const Rows precios = readRows(general, QStringLiteral("PRECPROV.dbf"),
                                  {QStringLiteral("CODIPRO"), QStringLiteral("CODMAT"), QStringLiteral("REFPRO"),
                                   QStringLiteral("PCOST"), QStringLiteral("DTO"), QStringLiteral("PVP")},
                                  {});
    const QHash<QString, size_t> prov = IndicePor(proveedores, "CODI");
    const QHash<QString, size_t> mat = IndicePor(materiales, "CODI");
    // Prices are found by supplier and material together, which IndicePor cannot do with its
    // single field. The separator keeps supplier "1" with material "23" apart from "12" with "3".
    // As there, the first record wins when a pair is repeated.
    QHash<QString, size_t> precio;
    for (size_t r = 0; r < precios.rows.size(); ++r) {
        const QString k = precios.s(r, "CODIPRO") + QLatin1Char('|') + precios.s(r, "CODMAT");
        if (!precio.contains(k))
            precio.insert(k, r);
    }
    const QStringList calc = {QStringLiteral("NomProveedor"), QStringLiteral("DESCRIPCION"), QStringLiteral("UD"),
                              QStringLiteral("PCOSTEMAT"),    QStringLiteral("PVPMAT"),      QStringLiteral("ProveedorMEMO"),
                              QStringLiteral("REFFAB"),       QStringLiteral("REFPROV"),     QStringLiteral("PCOSTPROV"),
                              QStringLiteral("PVPPROV"),      QStringLiteral("TOTLIN"),      QStringLiteral("TOTLICOST")};
    // Builds one table from all the offers, ordered by works and then by the two given fields. It
    // sorts row numbers, so `ofertas` stays untouched for the second call, and offers with equal
    // keys keep their record order.
    auto tabla = [&](const QString &name, const char *primero, const char *segundo) {
        std::vector<size_t> orden(ofertas.rows.size());
        for (size_t i = 0; i < orden.size(); ++i)
            orden[i] = i;
        std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
            const QString ka = ofertas.s(a, "NOBRA") + QLatin1Char('|') + ofertas.s(a, primero) + QLatin1Char('|') + ofertas.s(a, segundo);
            const QString kb = ofertas.s(b, "NOBRA") + QLatin1Char('|') + ofertas.s(b, primero) + QLatin1Char('|') + ofertas.s(b, segundo);
            return ka < kb;
        });
        ReportTable t = TablaListado(name, ofertas, calc);
        for (size_t o : orden) {
            const int row = t.addRow();
            // The stored fields go in first; the calculated columns are set afterwards, so they
            // prevail if the offers table already has a field of the same name.
            CopiaFila(ofertas, o, t, row);
            const QString codProv = ofertas.s(o, "CODPROV"), codMat = ofertas.s(o, "CODMAT");
            if (prov.contains(codProv)) {
                const size_t p = prov.value(codProv);
                QVariantHash card;
                for (int i = 0; i < proveedores.fields.size(); ++i)
                    card.insert(proveedores.fields[i], proveedores.rows[p][i]);
                t.set(row, QStringLiteral("NomProveedor"), proveedores.v(p, "NOM"));
                t.set(row, QStringLiteral("ProveedorMEMO"), TarjetaProveedor(card));
            }
            if (mat.contains(codMat)) {
                const size_t m = mat.value(codMat);
                t.set(row, QStringLiteral("DESCRIPCION"), materiales.v(m, "DESCRIPCIO"));
                t.set(row, QStringLiteral("UD"), materiales.v(m, "UNIDAD"));
                t.set(row, QStringLiteral("PCOSTEMAT"), materiales.v(m, "PCOSTE"));
                t.set(row, QStringLiteral("PVPMAT"), materiales.v(m, "PVP1"));
                t.set(row, QStringLiteral("REFFAB"), materiales.v(m, "CODI2"));
            }
            const auto pr = precio.constFind(codProv + QLatin1Char('|') + codMat);
            // The supplier's cost is the net that PrecioNeto gives for its price and discount,
            // while the selling price is taken as stored. A pair without a price record leaves
            // these three columns blank.
            if (pr != precio.constEnd()) {
                t.set(row, QStringLiteral("REFPROV"), precios.v(*pr, "REFPRO"));
                t.set(row, QStringLiteral("PVPPROV"), precios.v(*pr, "PVP"));
                t.set(row, QStringLiteral("PCOSTPROV"),
                      purchasing::PrecioNeto(precios.d(*pr, "PCOST"), precios.d(*pr, "DTO")).toDouble());
            }
            // The totals use the quantity and prices of the offer itself, not those of the
            // material or the supplier's price list. A quantity of 3 with PVP 12.5 and PCOST 10
            // gives 37.5 and 30, without rounding.
            t.set(row, QStringLiteral("TOTLIN"), ofertas.d(o, "CANT") * ofertas.d(o, "PVP"));
            t.set(row, QStringLiteral("TOTLICOST"), ofertas.d(o, "CANT") * ofertas.d(o, "PCOST"));
        }
        out.tablas[t.name()] = std::move(t);
    };
    tabla(QStringLiteral("frOfertas"), "CODPROV", "CODMAT");
    // With the material ahead of the supplier, the offers different suppliers made for one
    // material of a works stand next to each other for comparison.
    tabla(QStringLiteral("FrCompataviva"), "CODMAT", "CODPROV");
    ReportTable resumen = TablaTotResumen(general);
    out.tablas[resumen.name()] = std::move(resumen);
    return out;
}

void AnadeOfertasCapitulos(InformePresupuesto &inf, data::Connection &general, const QString &carpetaObra)
{
    // Without a folder (the material offers' window) the tables are there, without rows.
    std::unique_ptr<data::Connection> enMemoria, enCarpeta;
    if (carpetaObra.isEmpty())
        enMemoria = std::make_unique<data::Connection>();
    else
        enCarpeta = std::make_unique<data::Connection>(carpetaObra);
    // `obra` only refers to whichever connection was created; the two pointers own them and keep
    // them alive until the function ends.
    data::Connection &obra = enCarpeta ? *enCarpeta : *enMemoria;
    const Rows cab = readAllRows(obra, QStringLiteral("CABOFERTA.dbf"));
    const Rows det = readAllRows(obra, QStringLiteral("DETOFERTA.dbf"));
    const Rows presup = readRows(obra, QStringLiteral("CODPRE.DBF"),
                                 {QStringLiteral("NUMPRE"), QStringLiteral("NIVEL"), QStringLiteral("DENOMPRE")}, {});
    const Rows proveedores = readRows(general, QStringLiteral("Proveedor.DBF"), {QStringLiteral("CODI"), QStringLiteral("NOM")}, {});
    const QHash<QString, size_t> prov = IndicePor(proveedores, "CODI");
    // An unknown supplier gives an empty variant, so its row stays with a blank name.
    auto nombre = [&](const QString &codi) { return prov.contains(codi) ? proveedores.v(prov.value(codi), "NOM") : QVariant(); };
    QHash<QString, QVariant> nombrePresup;
    // The budget's name is taken from its level 0 row only, and from the first one if there are
    // several.
    for (size_t r = 0; r < presup.rows.size(); ++r)
        if (presup.n(r, "NIVEL") == 0 && !nombrePresup.contains(presup.s(r, "NUMPRE")))
            nombrePresup.insert(presup.s(r, "NUMPRE"), presup.v(r, "DENOMPRE"));
    // The supplier columns the lines file has: "PR_" and the supplier's code.
    QStringList columnas;
    for (const QString &f : det.fields)
        if (f.startsWith(QLatin1String("PR_"), Qt::CaseInsensitive))
            columnas << f;

    // Returns the row numbers in order and moves no rows. Fields are compared in turn, the next
    // one deciding only when the previous ones are equal; rows equal in all of them keep their
    // record order.
    auto ordena = [](const Rows &rows, const std::vector<const char *> &campos) {
        std::vector<size_t> orden(rows.rows.size());
        for (size_t i = 0; i < orden.size(); ++i)
            orden[i] = i;
        std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
            for (const char *c : campos) {
                const QVariant va = rows.v(a, c), vb = rows.v(b, c);
                // Numbers are compared as numbers, because as text 10 would come before 9.
                if (va.typeId() == QMetaType::Double || vb.typeId() == QMetaType::Double) {
                    if (va.toDouble() != vb.toDouble())
                        return va.toDouble() < vb.toDouble();
                } else if (rows.s(a, c) != rows.s(b, c)) {
                    return rows.s(a, c) < rows.s(b, c);
                }
            }
            return false;
        });
        return orden;
    };

    ReportTable tCab = TablaListado(QStringLiteral("frCabOferta"), cab, {QStringLiteral("DENOMPRESUP"), QStringLiteral("NOMPROVEEDOR")});
    // Naming a master links the tables: lines and totals hang from the offer, and prices hang from
    // the line. The addRow calls below pass the parent's row number to match, so a parent row has
    // to be added before its children.
    ReportTable tDet = TablaListado(QStringLiteral("frDetOferta"), det, {QStringLiteral("IMPORTE")}, tCab.name());
    ReportTable tPre(QStringLiteral("frPreciosOferta"),
                     {QStringLiteral("CODPROV"), QStringLiteral("NOMPROV"), QStringLiteral("PRECIO"), QStringLiteral("IMPORTE")},
                     tDet.name());
    ReportTable tTot(QStringLiteral("frTotalesOferta"), {QStringLiteral("CODPROV"), QStringLiteral("NOMPROV"), QStringLiteral("IMPORTE")},
                     tCab.name());
    // The lines of each offer, by budget and offer number.
    QHash<QString, std::vector<size_t>> lineas;
    // Rows are appended in sorted order, so each offer's list is already sorted and needs no
    // further work when it is walked.
    for (size_t l : ordena(det, {"NUMPRE", "CODOFERTA", "CODPROV", "CODIGO", "CAP", "SUBCAP", "MASTER", "ORDEN"}))
        lineas[det.s(l, "NUMPRE") + QLatin1Char('|') + det.s(l, "CODOFERTA")].push_back(l);
    for (size_t o : ordena(cab, {"NUMPRE", "CODOFERTA", "DATAOFERTA"})) {
        const int rc = tCab.addRow();
        CopiaFila(cab, o, tCab, rc);
        tCab.set(rc, QStringLiteral("DENOMPRESUP"), nombrePresup.value(cab.s(o, "NUMPRE")));
        tCab.set(rc, QStringLiteral("NOMPROVEEDOR"), nombre(cab.s(o, "CODPROV")));
        // One running total per supplier column, in the order of `columnas`, started again at zero
        // for each offer.
        std::vector<double> totales(size_t(columnas.size()), 0.0);
        // An offer without lines gets an empty list here; it still appears, with totals of zero.
        for (size_t l : lineas.value(cab.s(o, "NUMPRE") + QLatin1Char('|') + cab.s(o, "CODOFERTA"))) {
            const int rl = tDet.addRow(rc);
            CopiaFila(det, l, tDet, rl);
            const double cant = det.d(l, "CANTPRE");
            tDet.set(rl, QStringLiteral("IMPORTE"), cant * det.d(l, "PRECIO"));
            // Turns the supplier columns of one line into rows, one for each supplier, so a
            // template can repeat them without knowing how many there are.
            for (int c = 0; c < columnas.size(); ++c) {
                // Drops the three characters of the prefix: "PR_0012" leaves the code "0012".
                const QString codi = columnas[c].mid(3);
                // A blank price reads as 0 and still produces a row, so each line has the same
                // suppliers in the same order. The Latin-1 copy of the name lives until the end of
                // this statement, long enough for the call that reads it.
                const double precio = det.v(l, columnas[c].toLatin1().constData()).toDouble();
                const int rp = tPre.addRow(rl);
                tPre.set(rp, QStringLiteral("CODPROV"), codi);
                tPre.set(rp, QStringLiteral("NOMPROV"), nombre(codi));
                tPre.set(rp, QStringLiteral("PRECIO"), precio);
                tPre.set(rp, QStringLiteral("IMPORTE"), cant * precio);
                // Two lines of 2 units at 5 and 3 units at 4 bring this supplier's total to 22.
                totales[size_t(c)] += cant * precio;
            }
        }
        // Written after the lines because the totals are complete only then, with one row per
        // supplier column, even for a supplier that priced nothing.
        for (int c = 0; c < columnas.size(); ++c) {
            const int rt = tTot.addRow(rc);
            tTot.set(rt, QStringLiteral("CODPROV"), columnas[c].mid(3));
            tTot.set(rt, QStringLiteral("NOMPROV"), nombre(columnas[c].mid(3)));
            tTot.set(rt, QStringLiteral("IMPORTE"), totales[size_t(c)]);
        }
    }
    for (ReportTable *t : {&tCab, &tDet, &tPre, &tTot})
        inf.tablas[t->name()] = std::move(*t);
}

// Reads the whole of Resumen.dbf, with no selection by works, and gives each row its own cost and
// sale amounts: 2.5 units at a cost of 10.333 give 25.8325.
ReportTable TablaTotResumen(data::Connection &general)
{
    const Rows resumen = readAllRows(general, QStringLiteral("Resumen.dbf"));
    ReportTable t = TablaListado(QStringLiteral("TotResumen"), resumen, {QStringLiteral("TOTCOST"), QStringLiteral("TOTFACT")});
    for (size_t r = 0; r < resumen.rows.size(); ++r) {
        const int row = t.addRow();
        CopiaFila(resumen, r, t, row);
        // Not rounded: the template's own format decides the decimals.
        t.set(row, QStringLiteral("TOTCOST"), resumen.d(r, "CANT") * resumen.d(r, "PCOSTE"));
        t.set(row, QStringLiteral("TOTFACT"), resumen.d(r, "CANT") * resumen.d(r, "PVENTA"));
    }
    return t;
}

} // namespace reports
