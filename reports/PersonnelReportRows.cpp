/*
 * Builds the personnel listing in memory from four tables and, separately, sums labour by
 * category. The listing first groups row numbers of advances and labour lines by worker code, then
 * walks the workers once, adding each accepted worker's row and hanging his advances, lines and
 * cost header from it. Labour lines take one of two paths: without an interval they are grouped up
 * front, with one they are read worker by worker through an index. Both paths fill the same map,
 * so the walk treats them alike. The category summary builds no tables here; it turns the options
 * into filters for CalculaResumenFactura.
 */
#include "reports/PersonnelReportRows.h"

#include "data/Dataset.h"
#include "reports/LabourCost.h"
#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"
#include "workreports/Personal.h"

#include <algorithm>
#include <tuple>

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
    // Row numbers are sorted, not rows, so callers can keep using them as indexes into `rows`; the
    // stable sort is what keeps record order among equals.
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
        const QString ca = rows.s(a, "CODI"), cb = rows.s(b, "CODI");
        if (ca != cb || !conFecha)
            return ca < cb;
        // An invalid QDate compares lower than any valid one, so undated rows come first within
        // their worker.
        return rows.v(a, "DATA").toDate() < rows.v(b, "DATA").toDate();
    });
    return out;
}

} // namespace

std::optional<InformePresupuesto> PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones,
                                                         const PasoListado &paso)
{
    InformePresupuesto out;
    // Text fields are trimmed as they are read, so the options are trimmed too before being
    // compared for equality.
    const QString codigo = opciones.codigo.trimmed();
    const QString obra = opciones.obra.trimmed();
    const bool intervalo = opciones.intervalo;
    const Rows personal = readAllRows(general, QStringLiteral("Personal.dbf"));
    const Rows anticipos = readAllRows(general, QStringLiteral("ANTICIP.dbf"));
    const Rows profesiones = readAllRows(general, QStringLiteral("Profesiones.dbf"));
    // With an interval each worker's lines are read through the worker-and-date index (with
    // the works first when one is asked for): a month is a small part of years of lines.
    // Without one every line is listed, and the table is read once.
    std::optional<RangedRows> porIndice;
    Rows todas;
    if (intervalo)
        porIndice.emplace(general, QStringLiteral("PartePersonal.dbf"),
                          obra.isEmpty() ? QStringLiteral("CODI;DATA") : QStringLiteral("NOBRA;CODI;DATA"));
    else
        todas = readAllRows(general, QStringLiteral("PartePersonal.dbf"));
    // This has to stay a reference to the reader's own rows: with an interval they are still empty
    // here, leeLineas adds to them later, and the row numbers it gets back index into them.
    const Rows &lineas = intervalo ? porIndice->rows() : todas;

    // The category a worker's list shows: its group, else its short name.
    QHash<QString, QString> categoria;
    // When a category code is repeated, the first record wins.
    for (size_t r = 0; r < profesiones.rows.size(); ++r)
        if (!categoria.contains(profesiones.s(r, "CODI")))
            categoria.insert(profesiones.s(r, "CODI"), profesiones.s(r, "GRUPO").isEmpty() ? profesiones.s(r, "DESCCURTA")
                                                                                         : profesiones.s(r, "GRUPO"));

    ReportTable tPersonal = TablaListado(QStringLiteral("FrPersonal"), personal,
                                         {QStringLiteral("NOMCOMPLETO"), QStringLiteral("NOMCATEGORIA")});
    ReportTable tAnticipos = TablaListado(QStringLiteral("frAnticipos"), anticipos, {}, tPersonal.name());
    // Only the columns matter at this point. With an interval no line has been read yet, but
    // RangedRows sets its field list on construction when the table exists.
    ReportTable tLineas = TablaListado(QStringLiteral("frControlPersonal"), lineas,
                                       {QStringLiteral("TOTLINCOST"), QStringLiteral("TOTLINFACT")}, tPersonal.name());
    ReportTable tCategorias = TablaListado(QStringLiteral("frCategoriaProfesional"), profesiones, {});
    ReportTable tCabecera(QStringLiteral("Cabecera"), CamposCabecera(), tPersonal.name());

    // Codes compare as text, both ends included: from "1" to "2", code "10" enters but "20" does
    // not, since it sorts after "2".
    auto enRango = [&](const QString &c) {
        return !opciones.rango || (c >= opciones.desde.trimmed() && c <= opciones.hasta.trimmed());
    };
    // Both reading paths pass their lines through this test. Dates count only with an interval:
    // then an undated line is left out, and an invalid bound leaves that side open.
    auto lineaEntra = [&](size_t l) {
        if (!enRango(lineas.s(l, "CODI")))
            return false;
        if (!obra.isEmpty() && lineas.s(l, "NOBRA") != obra)
            return false;
        const QDate d = lineas.v(l, "DATA").toDate();
        return !intervalo || (d.isValid() && (!opciones.fechaDesde.isValid() || d >= opciones.fechaDesde) &&
                              (!opciones.fechaHasta.isValid() || d <= opciones.fechaHasta));
    };
    auto anticipoDe = [&](size_t a) {
        Anticipo x;
        x.mes = anticipos.n(a, "MESDTO");
        x.anyo = anticipos.n(a, "ANYDTO");
        x.descontado = anticipos.b(a, "DESCONT");
        x.importe = anticipos.d(a, "IMPORTE");
        return x;
    };
    // Values outside 0 and 1, such as the default 2, switch off the service and contract filters.
    auto trabajadorEntra = [&](size_t p) {
        if (!enRango(personal.s(p, "CODI")))
            return false;
        if ((opciones.activos == 0 && !personal.b(p, "ENACTIVO")) || (opciones.activos == 1 && personal.b(p, "ENACTIVO")))
            return false;
        return opciones.contrato < 0 || opciones.contrato > 1 || personal.n(p, "TIPO") == opciones.contrato;
    };

    // Row numbers are appended in the order porTrabajador gives them, so each worker's list is
    // already by date and needs no further sorting.
    QHash<QString, std::vector<size_t>> anticiposDe, lineasDe;
    for (size_t r : porTrabajador(anticipos, codigo, true))
        if (!intervalo || AnticipoEnIntervalo(anticipoDe(r), opciones.fechaDesde, opciones.fechaHasta))
            anticiposDe[anticipos.s(r, "CODI")].push_back(r);
    if (!intervalo)
        for (size_t r : porTrabajador(lineas, codigo, true))
            if (lineaEntra(r))
                lineasDe[lineas.s(r, "CODI")].push_back(r);
    // The worker's lines of the interval, in date order (record order among equals).
    const QDate primero = opciones.fechaDesde.isValid() ? opciones.fechaDesde : QDate(1, 1, 1);
    // A missing bound becomes an extreme date because the index range needs a value for every key
    // part; for works "A" and worker "7" with no dates it runs from {A, 7, 0001-01-01} to {A, 7,
    // 9999-12-31}.
    const QDate ultimo = opciones.fechaHasta.isValid() ? opciones.fechaHasta : QDate(9999, 12, 31);
    // The bounds must follow the index order chosen when porIndice was built, hence the works goes
    // in front. An entry in lineasDe is created only once a line passes, and the worker loop
    // relies on this to skip those without lines.
    auto leeLineas = [&](const QString &codi) {
        QVariantList desde{codi, primero}, hasta{codi, ultimo};
        if (!obra.isEmpty()) {
            desde.prepend(obra);
            hasta.prepend(obra);
        }
        for (size_t r : porIndice->read(desde, hasta))
            if (lineas.s(r, "CODI") == codi && lineaEntra(r))
                lineasDe[codi].push_back(r);
    };

    std::vector<size_t> trabajadores = porTrabajador(personal, codigo, false);
    // Sorting by name starts from code order and is stable, so workers with identical names stay
    // in code order.
    if (opciones.orden == QLatin1String("NOM"))
        std::stable_sort(trabajadores.begin(), trabajadores.end(), [&](size_t a, size_t b) {
            const auto clave = [&](size_t r) {
                return std::make_tuple(personal.s(r, "LLIN1"), personal.s(r, "LLIN2"), personal.s(r, "NOM"));
            };
            return clave(a) < clave(b);
        });
    // Counted before the filters, so progress also advances over workers who end up not listed.
    const int total = int(trabajadores.size());
    for (int i = 0; i < total; ++i) {
        const size_t p = trabajadores[size_t(i)];
        const QString codi = personal.s(p, "CODI");
        if (paso && !paso(workreports::NombreCompleto(personal.s(p, "NOM"), personal.s(p, "LLIN1"), personal.s(p, "LLIN2")),
                          i, total))
            return std::nullopt;
        if (!trabajadorEntra(p))
            continue;
        if (intervalo)
            leeLineas(codi);
        // With an interval only the workers who worked in it are listed.
        if (intervalo && !lineasDe.contains(codi))
            continue;
        // The worker's row comes before its advances, lines and header, which need its number to
        // hang from.
        const int row = tPersonal.addRow();
        CopiaFila(personal, p, tPersonal, row);
        tPersonal.set(row, QStringLiteral("NOMCOMPLETO"),
                      workreports::NombreCompleto(personal.s(p, "NOM"), personal.s(p, "LLIN1"), personal.s(p, "LLIN2")));
        tPersonal.set(row, QStringLiteral("NOMCATEGORIA"), categoria.value(personal.s(p, "CATEPRO")));
        // Sums the advances listed under this worker; only the interval's cost header uses it.
        double totalAnticipos = 0;
        for (size_t a : anticiposDe.value(codi)) {
            CopiaFila(anticipos, a, tAnticipos, tAnticipos.addRow(row));
            totalAnticipos += anticipos.d(a, "IMPORTE");
        }
        std::vector<LineaHoras> horas;
        for (size_t l : lineasDe.value(codi)) {
            const int lr = tLineas.addRow(row);
            CopiaFila(lineas, l, tLineas, lr);
            // Inside this loop `i` is the line's amounts and hides the worker counter. These costs
            // use the prices stored in the line, whereas the header below uses the rates on the
            // worker's record.
            const ImportesLinea i = LineaPersonalAux(lineas.d(l, "CANTHN"), lineas.d(l, "CANTHE"), lineas.d(l, "CANTFACT"),
                                                     lineas.d(l, "PREUCOSTHN"), lineas.d(l, "PREUCOSTHE"),
                                                     lineas.d(l, "PREUFACT"));
            tLineas.set(lr, QStringLiteral("TOTLINCOST"), i.totCost);
            tLineas.set(lr, QStringLiteral("TOTLINFACT"), i.totFact);
            horas.push_back({lineas.v(l, "DATA").toDate(), lineas.d(l, "CANTHN"), lineas.d(l, "CANTHE"), lineas.d(l, "DIETA")});
        }
        if (intervalo) {
            DatosCosteTrabajador t;
            t.tipoPago = personal.s(p, "TIPOPAGO");
            t.soloHoras = personal.b(p, "SOLOHORAS");
            t.pCostH = personal.d(p, "PCOSTH");
            t.pCostHExt = personal.d(p, "PCOSTHEXT");
            t.fijo = personal.d(p, "FIJO");
            // The hours come from the lines just listed, so when a works is asked for they cover
            // that works alone, while the advances are not split by works.
            const CabeceraCoste c = CabeceraCosteTrabajador(t, CalculaHorasTrabajador(horas), totalAnticipos,
                                                            opciones.fechaDesde, opciones.fechaHasta);
            const int cr = tCabecera.addRow(row);
            tCabecera.set(cr, QStringLiteral("FEC1"), c.desde);
            tCabecera.set(cr, QStringLiteral("FEC2"), c.hasta);
            tCabecera.set(cr, QStringLiteral("COL1"), c.meses);
            tCabecera.set(cr, QStringLiteral("NUM1"), c.num1);
            tCabecera.set(cr, QStringLiteral("NUM2"), c.num2);
            tCabecera.set(cr, QStringLiteral("NUM3"), c.num3);
            tCabecera.set(cr, QStringLiteral("NUM4"), c.num4);
            tCabecera.set(cr, QStringLiteral("NUM5"), c.num5);
        }
    }
    // Categories are listed in full, whatever workers were chosen.
    for (size_t c : porTrabajador(profesiones, QString(), false))
        CopiaFila(profesiones, c, tCategorias, tCategorias.addRow());

    // std::move is only a cast, so the name used as key is read before the assignment takes the
    // table's contents. Nothing may use these tables afterwards.
    out.tablas[tPersonal.name()] = std::move(tPersonal);
    out.tablas[tAnticipos.name()] = std::move(tAnticipos);
    out.tablas[tLineas.name()] = std::move(tLineas);
    out.tablas[tCategorias.name()] = std::move(tCategorias);
    out.tablas[tCabecera.name()] = std::move(tCabecera);
    // The category summary's tables, empty unless the listing sums them.
    TablasResumenFactura({}, 2, 2, out.tablas);
    // A last call with an empty name and all workers done; a stop here still discards the whole
    // result.
    if (paso && !paso(QString(), total, total))
        return std::nullopt;
    return out;
}

InformePresupuesto PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones)
{
    // Dereferencing needs no check: both nullopt returns require a callback, and the one passed
    // here is empty.
    return *PreparaInformePersonal(general, opciones, PasoListado());
}

std::optional<ResumenFactura> ResumenCategoriasPersonal(data::Connection &general, const OpcionesPersonal &opciones,
                                                        const std::function<bool(const QString &, int, int)> &avance)
{
    // Without an interval the dates keep the defaults of OpcionesResumen.
    OpcionesResumen r;
    if (opciones.intervalo) {
        r.desde = opciones.fechaDesde;
        r.hasta = opciones.fechaHasta;
    }
    const QString desde = opciones.desde.trimmed(), hasta = opciones.hasta.trimmed();
    const QString codigo = opciones.codigo.trimmed();
    // The single code and the code range apply together. The lambda holds references to locals and
    // to `opciones`, so `r` must not be used after this function returns.
    r.filtroPersonal = [&](const data::Dataset &l) {
        const QString c = l.fieldByName(QStringLiteral("CODI")).asString().trimmed();
        if (!codigo.isEmpty() && c != codigo)
            return false;
        return !opciones.rango || (c >= desde && c <= hasta);
    };
    // Only the labour is summed here.
    r.filtroMaterial = [](const data::Dataset &) { return false; };
    r.filtroIndustrial = [](const data::Dataset &) { return false; };
    r.agrupaCategorias = true;
    r.avance = avance;
    ResumenFactura resumen = CalculaResumenFactura(general, r);
    // A cancelled summary may be partial, so it is dropped rather than returned.
    if (resumen.cancelado)
        return std::nullopt;
    return resumen;
}

} // namespace reports
