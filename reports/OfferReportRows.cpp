#include "reports/OfferReportRows.h"

#include "data/Connection.h"
#include "purchasing/SupplierRules.h"
#include "reports/ListingTables.h"

#include <algorithm>

namespace reports {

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
            if (pr != precio.constEnd()) {
                t.set(row, QStringLiteral("REFPROV"), precios.v(*pr, "REFPRO"));
                t.set(row, QStringLiteral("PVPPROV"), precios.v(*pr, "PVP"));
                t.set(row, QStringLiteral("PCOSTPROV"),
                      purchasing::PrecioNeto(precios.d(*pr, "PCOST"), precios.d(*pr, "DTO")).toDouble());
            }
            t.set(row, QStringLiteral("TOTLIN"), ofertas.d(o, "CANT") * ofertas.d(o, "PVP"));
            t.set(row, QStringLiteral("TOTLICOST"), ofertas.d(o, "CANT") * ofertas.d(o, "PCOST"));
        }
        out.tablas[t.name()] = std::move(t);
    };
    tabla(QStringLiteral("frOfertas"), "CODPROV", "CODMAT");
    tabla(QStringLiteral("FrCompataviva"), "CODMAT", "CODPROV");
    ReportTable resumen = TablaTotResumen(general);
    out.tablas[resumen.name()] = std::move(resumen);
    return out;
}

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
