#include "reports/PersonnelReportRows.h"

#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"
#include "workreports/Personal.h"

#include <algorithm>

namespace reports {

namespace {

// Row numbers of `rows` in KEY;DATA order (record order among equals), only worker `codigo`
// when given.
std::vector<size_t> porTrabajador(const Rows &rows, const QString &codigo, bool conFecha)
{
    std::vector<size_t> out;
    for (size_t r = 0; r < rows.rows.size(); ++r)
        if (codigo.isEmpty() || rows.s(r, "CODI") == codigo)
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
        const QString ca = rows.s(a, "CODI"), cb = rows.s(b, "CODI");
        if (ca != cb || !conFecha)
            return ca < cb;
        return rows.v(a, "DATA").toDate() < rows.v(b, "DATA").toDate();
    });
    return out;
}

} // namespace

InformePresupuesto PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones)
{
    InformePresupuesto out;
    const QString codigo = opciones.codigo.trimmed();
    const Rows personal = readAllRows(general, QStringLiteral("Personal.dbf"));
    const Rows anticipos = readAllRows(general, QStringLiteral("ANTICIP.dbf"));
    const Rows lineas = readAllRows(general, QStringLiteral("PartePersonal.dbf"));
    const Rows profesiones = readAllRows(general, QStringLiteral("Profesiones.dbf"));

    // The category a worker's list shows: its group, else its short name.
    QHash<QString, QString> categoria;
    for (size_t r = 0; r < profesiones.rows.size(); ++r)
        if (!categoria.contains(profesiones.s(r, "CODI")))
            categoria.insert(profesiones.s(r, "CODI"), profesiones.s(r, "GRUPO").isEmpty() ? profesiones.s(r, "DESCCURTA")
                                                                                         : profesiones.s(r, "GRUPO"));

    ReportTable tPersonal = TablaListado(QStringLiteral("FrPersonal"), personal,
                                         {QStringLiteral("NOMCOMPLETO"), QStringLiteral("NOMCATEGORIA")});
    ReportTable tAnticipos = TablaListado(QStringLiteral("frAnticipos"), anticipos, {}, tPersonal.name());
    ReportTable tLineas = TablaListado(QStringLiteral("frControlPersonal"), lineas,
                                       {QStringLiteral("TOTLINCOST"), QStringLiteral("TOTLINFACT")}, tPersonal.name());
    ReportTable tCategorias = TablaListado(QStringLiteral("frCategoriaProfesional"), profesiones, {});

    QHash<QString, std::vector<size_t>> anticiposDe, lineasDe;
    for (size_t r : porTrabajador(anticipos, codigo, true))
        anticiposDe[anticipos.s(r, "CODI")].push_back(r);
    for (size_t r : porTrabajador(lineas, codigo, true))
        lineasDe[lineas.s(r, "CODI")].push_back(r);

    for (size_t p : porTrabajador(personal, codigo, false)) {
        const int row = tPersonal.addRow();
        CopiaFila(personal, p, tPersonal, row);
        tPersonal.set(row, QStringLiteral("NOMCOMPLETO"),
                      workreports::NombreCompleto(personal.s(p, "NOM"), personal.s(p, "LLIN1"), personal.s(p, "LLIN2")));
        tPersonal.set(row, QStringLiteral("NOMCATEGORIA"), categoria.value(personal.s(p, "CATEPRO")));
        const QString codi = personal.s(p, "CODI");
        for (size_t a : anticiposDe.value(codi))
            CopiaFila(anticipos, a, tAnticipos, tAnticipos.addRow(row));
        for (size_t l : lineasDe.value(codi)) {
            const int lr = tLineas.addRow(row);
            CopiaFila(lineas, l, tLineas, lr);
            const ImportesLinea i = LineaPersonalAux(lineas.d(l, "CANTHN"), lineas.d(l, "CANTHE"), lineas.d(l, "CANTFACT"),
                                                     lineas.d(l, "PREUCOSTHN"), lineas.d(l, "PREUCOSTHE"),
                                                     lineas.d(l, "PREUFACT"));
            tLineas.set(lr, QStringLiteral("TOTLINCOST"), i.totCost);
            tLineas.set(lr, QStringLiteral("TOTLINFACT"), i.totFact);
        }
    }
    for (size_t c : porTrabajador(profesiones, QString(), false))
        CopiaFila(profesiones, c, tCategorias, tCategorias.addRow());

    out.tablas[tPersonal.name()] = std::move(tPersonal);
    out.tablas[tAnticipos.name()] = std::move(tAnticipos);
    out.tablas[tLineas.name()] = std::move(tLineas);
    out.tablas[tCategorias.name()] = std::move(tCategorias);
    return out;
}

} // namespace reports
