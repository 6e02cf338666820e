/*
 * Builds the in-memory tables of three listings: the works list, the global position of works, and
 * the warehouse documents with their lines. Each one reads its source tables into rows, chooses
 * and orders them by row index, and only then copies them into report tables, where detail rows
 * hang from the row number of their master. The two works listings share the card texts and the
 * works columns they fill. Where a progress callback is accepted, its refusal ends the work with
 * an empty optional, and no partly filled report is handed back.
 */
#include "reports/WorksReportRows.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/Table.h"
#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"
#include "reports/MaterialReportRows.h"
#include "reports/WorkReportRows.h"

#include <algorithm>
#include <map>
#include <optional>

namespace reports {

namespace {

QString txt(const QVariantHash &h, const char *f)
{
    return h.value(QLatin1String(f)).toString().trimmed();
}

// An invalid date gives an empty text, which the heading of the global position relies on when no
// start date was chosen.
QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// CAP "00" with SUBCAP "01" to "04" marks the four sums taken from report lines; any other pair is
// named by its codes, so "02" and "01" give "Coste Directo 02/01".
QString concepto(const QString &cap, const QString &subcap)
{
    if (cap == QLatin1String("00")) {
        if (subcap == QLatin1String("01"))
            return QStringLiteral("Mano de Obra");
        if (subcap == QLatin1String("02"))
            return QStringLiteral("Materiales y Maquinaria");
        if (subcap == QLatin1String("03"))
            return QStringLiteral("Medios Auxiliares");
        if (subcap == QLatin1String("04"))
            return QStringLiteral("Industriales");
    }
    return QStringLiteral("Coste Directo ") + cap + QLatin1Char('/') + subcap;
}

// The rows (`campos`) of `file` of the works `obras` dated from `desde` to `hasta`, in record
// order, as a read of the whole table gives them (sums over them come out the same to the last
// digit). An interval is a small part of years of lines: they are read through the table's tag
// `etiqueta` on works and date when it has one, else the whole table is read. Callers still
// check the works and the date of each row.
Rows filasDeObras(data::Connection &general, const QString &file, const QStringList &campos, const QString &etiqueta,
                  const QStringList &obras, const QDate &desde, const QDate &hasta)
{
    RangedRows porIndice(general, file, RangedRows::Tag{etiqueta, QStringLiteral("NOBRA+DTOS(DATA)")}, campos);
    if (!porIndice.usable())
        return readRows(general, file, campos, {});
    // One range per works, from its code with the first date to the same code with the last. The
    // caller passes each code once, so no range is asked for twice.
    std::vector<std::pair<QVariantList, QVariantList>> rangos;
    for (const QString &o : obras)
        rangos.push_back({{o, desde}, {o, hasta}});
    porIndice.readInRecordOrder(rangos);
    return porIndice.takeRows();
}

} // namespace

// The keys returned are the names of the extra columns both works listings declare in kTextos, so
// a key renamed here must change there too. An empty card returns no keys, and the callers' loops
// then set none of those columns.
QVariantHash TextosFichaObra(const QVariantHash &f)
{
    QVariantHash out;
    if (f.isEmpty())
        return out;
    const QString crlf = QStringLiteral("\r\n");
    out.insert(QStringLiteral("Emplazamiento"), txt(f, "OBRA") + crlf + txt(f, "EMPLA") + crlf + txt(f, "TERM"));
    QString prop = txt(f, "NOM1");
    // Only filled names and telephones add a line, so the owner's block has no gaps: NOM1 and
    // TELEF2 alone give two lines.
    for (const char *n : {"NOM2", "NOM3"})
        if (!txt(f, n).isEmpty())
            prop += crlf + txt(f, n);
    for (const char *t : {"TELEF1", "TELEF2"})
        if (!txt(f, t).isEmpty())
            prop += crlf + QStringLiteral("Tel.: ") + txt(f, t);
    out.insert(QStringLiteral("Propiedad"), prop);
    QString dir;
    // The name decides whether its block appears: a telephone whose name is empty is left out.
    if (!txt(f, "ARQ").isEmpty())
        dir = txt(f, "ARQ") + crlf + QStringLiteral("Tel.: ") + txt(f, "TELARQ");
    if (!txt(f, "APAR").isEmpty())
        dir += crlf + txt(f, "APAR") + crlf + QStringLiteral("Tel.: ") + txt(f, "TELAPAR");
    out.insert(QStringLiteral("DireccionTecnica"), dir);
    // Any TIPOFACT other than "A", an empty one included, reads as "Presupuesto".
    out.insert(QStringLiteral("FACTURACION"),
               txt(f, "TIPOFACT") == QLatin1String("A") ? QStringLiteral("Administración") : QStringLiteral("Presupuesto"));
    out.insert(QStringLiteral("DENOMFITXA"), txt(f, "DENOM"));
    return out;
}

// Joins two passes over the works table by record number: one holds every row in memory, the other
// is a cursor that supplies only the order and the choice of the view. The output therefore
// follows the cursor, not the order of the rows read.
InformePresupuesto PreparaListaObras(data::Connection &general, const QString &carpetaDatos, const VistaContactos &vista)
{
    const Rows obras = readAllRows(general, QStringLiteral("Obras.DBF"));
    QHash<uint32_t, size_t> porRegistro;
    for (size_t r = 0; r < obras.rows.size(); ++r)
        porRegistro.insert(obras.recno[r], r);
    // The view's order, range and filter walked through a cursor; the rows themselves as read.
    data::Table t(general, QStringLiteral("Obras.DBF"), QStringLiteral("ListaObrasDB"));
    // The view has to be applied before the walk starts, because the loop below takes its order
    // and its limits from the cursor alone.
    AbreSegunVista(t, vista, QStringLiteral("NUMP"));
    static const QStringList kTextos = {QStringLiteral("Emplazamiento"), QStringLiteral("Propiedad"),
                                        QStringLiteral("DireccionTecnica"), QStringLiteral("FACTURACION"),
                                        QStringLiteral("DENOMFITXA")};
    ReportTable lista = TablaListado(QStringLiteral("FrListaObras"), obras, kTextos);
    NombresObras nombres(general, carpetaDatos);
    for (t.first(); !t.eof(); t.next()) {
        const auto r = porRegistro.constFind(t.recNo());
        // A record the cursor meets but the earlier read did not bring has no row to copy, so it
        // is passed over.
        if (r == porRegistro.constEnd())
            continue;
        // The view's own acceptance test is optional; without one, every works the cursor reaches
        // is listed.
        if (vista.acepta && !vista.acepta(obras.s(*r, "NUMP")))
            continue;
        const int row = lista.addRow();
        CopiaFila(obras, *r, lista, row);
        const QVariantHash textos = TextosFichaObra(nombres.obra(obras.s(*r, "NUMP"), QString()).ficha);
        for (auto it = textos.cbegin(); it != textos.cend(); ++it)
            lista.set(row, it.key(), it.value());
    }
    InformePresupuesto out;
    out.tablas.emplace(lista.name(), std::move(lista));
    return out;
}

// Works in stages: choose the works, add up their lines per report key, walk each works' reports
// to fill its concept rows, then write the tables. Lines are summed before any report is looked
// at, so the walk only looks up finished sums, and the report filters act there, on the reports
// and not on the lines.
std::optional<InformePresupuesto> PreparaInformePosicionGlobal(data::Connection &general, const OpcionesPosicionGlobal &op,
                                                               const PasoListado &paso)
{
    InformePresupuesto out;
    // Open ends become real dates so that the later tests are plain comparisons. Without an end
    // date the listing stops today, and a report dated tomorrow is left out.
    const QDate desde = op.desde.isValid() ? op.desde : QDate(1, 1, 1);
    const QDate hasta = op.hasta.isValid() ? op.hasta : QDate::currentDate();

    // The works that pass the filters.
    const Rows obras = readAllRows(general, QStringLiteral("Obras.DBF"));
    std::vector<size_t> lista;
    for (size_t r = 0; r < obras.rows.size(); ++r) {
        // State 0 keeps the works that are not active, 1 the active ones, and any other value
        // keeps both.
        if (op.estado == 0 && obras.b(r, "ACTIVA"))
            continue;
        if (op.estado == 1 && !obras.b(r, "ACTIVA"))
            continue;
        if (!op.tipoObra.isEmpty() && obras.s(r, "TIPO") != op.tipoObra)
            continue;
        if (!op.fase.isEmpty() && obras.s(r, "ESTADO") != op.fase)
            continue;
        // Holds row numbers of `obras`, not copies, so the list can be sorted by name at the end
        // while the sums stay filed under the works code.
        lista.push_back(r);
    }
    if (paso && !paso(QStringLiteral("Preparando ficheros del listado..."), 0, int(lista.size())))
        return std::nullopt;

    // The reports and lines of the listed works in the interval, each read once; each works
    // then takes its own.
    QStringList codigos;
    // Each code goes in once, in table order, since every entry becomes a range to read.
    for (size_t o : lista)
        if (!codigos.contains(obras.s(o, "NUMP")))
            codigos << obras.s(o, "NUMP");
    // With no works chosen nothing is read, and the empty rows make the loops below do nothing.
    const Rows partes = lista.empty() ? Rows()
                                      : filasDeObras(general, QStringLiteral("Partes.dbf"),
                                                     {QStringLiteral("NOBRA"), QStringLiteral("NUMPART"), QStringLiteral("NUMPRE"),
                                                      QStringLiteral("TIPO"), QStringLiteral("DATA"), QStringLiteral("FACT")},
                                                     QStringLiteral("NOBRA"), codigos, desde, hasta);
    // The name of the type column is a parameter because material lines keep the report's type in
    // TIPPART, while their TIPO tells the kind of line. The four parts must be built alike for
    // reports and lines, or the lookup by key finds nothing.
    auto clave = [](const Rows &rows, size_t r, const char *tipo) {
        return rows.s(r, "NOBRA") + QLatin1Char('|') + rows.s(r, "NUMPRE") + QLatin1Char('|') + rows.s(r, tipo) +
               QLatin1Char('|') + rows.v(r, "DATA").toDate().toString(Qt::ISODate);
    };
    // Per report key: cost and billing of each concept.
    struct Sumas {
        // The positions are labour, materials and machinery, auxiliary means and subcontracts, in
        // the same order as `subcaps` "01" to "04" further down.
        double coste[4] = {0, 0, 0, 0}, venta[4] = {0, 0, 0, 0};
    };
    // Sums stay in double here and become Currency once per report key, when they are added to the
    // works. If whole tables were read, keys of works not listed land here too, but no report asks
    // for them.
    QHash<QString, Sumas> porParte;
    if (!lista.empty()) {
        const Rows p = filasDeObras(general, QStringLiteral("PartePersonal.dbf"),
                                    {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("TIPO"),
                                     QStringLiteral("DATA"), QStringLiteral("CANTHN"), QStringLiteral("CANTHE"),
                                     QStringLiteral("CANTFACT"), QStringLiteral("PREUCOSTHN"), QStringLiteral("PREUFACT")},
                                    QStringLiteral("NOBRA"), codigos, desde, hasta);
        // Lines outside the interval belong to no report counted here.
        auto fuera = [&](const Rows &rows, size_t r) {
            const QDate d = rows.v(r, "DATA").toDate();
            return !d.isValid() || d < desde || d > hasta;
        };
        for (size_t r = 0; r < p.rows.size(); ++r) {
            // A labour line with PREUCOSTHN at zero is left out whole, its billing included.
            if (p.d(r, "PREUCOSTHN") == 0 || fuera(p, r))
                continue;
            Sumas &s = porParte[clave(p, r, "TIPO")];
            // One cost price covers both quantities, while billing has its own quantity: CANTHN 8
            // and CANTHE 2 at 15 cost 150, and CANTFACT 9 at 20 bills 180.
            s.coste[0] += (p.d(r, "CANTHN") + p.d(r, "CANTHE")) * p.d(r, "PREUCOSTHN");
            s.venta[0] += p.d(r, "CANTFACT") * p.d(r, "PREUFACT");
        }
        const Rows m = filasDeObras(general, QStringLiteral("ParteMaterial.dbf"),
                                    {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("TIPPART"),
                                     QStringLiteral("DATA"), QStringLiteral("TIPO"), QStringLiteral("CANT"),
                                     QStringLiteral("PREUCOST"), QStringLiteral("PREUFACT"), QStringLiteral("COMP"),
                                     QStringLiteral("NUMAP")},
                                    QStringLiteral("NOBRA"), codigos, desde, hasta);
        for (size_t r = 0; r < m.rows.size(); ++r) {
            const QString t = m.s(r, "TIPO");
            // "X" goes to position 2, "M" and "Q" to position 1; any other kind gets -1 and is
            // skipped before it can index the arrays.
            const int i = t == QLatin1String("X") ? 2 : (t == QLatin1String("M") || t == QLatin1String("Q")) ? 1 : -1;
            if (i < 0 || (i == 2 && !op.mediosAuxiliares) || fuera(m, r))
                continue;
            // A bought line with its account entry reaches the works through that entry.
            if (m.b(r, "COMP") && m.n(r, "NUMAP") != 0)
                continue;
            Sumas &s = porParte[clave(m, r, "TIPPART")];
            // Cost and billing share the quantity here, unlike labour: 3 units with prices 10 and
            // 14 add 30 and 42.
            s.coste[i] += m.d(r, "CANT") * m.d(r, "PREUCOST");
            s.venta[i] += m.d(r, "CANT") * m.d(r, "PREUFACT");
        }
        const Rows in = filasDeObras(general, QStringLiteral("ParteIndustrial.dbf"),
                                     {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("TIPO"),
                                      QStringLiteral("DATA"), QStringLiteral("CANT"), QStringLiteral("PCOST"),
                                      QStringLiteral("PFACT")},
                                     QStringLiteral("NOBRA"), codigos, desde, hasta);
        for (size_t r = 0; r < in.rows.size(); ++r) {
            if (fuera(in, r))
                continue;
            Sumas &s = porParte[clave(in, r, "TIPO")];
            s.coste[3] += in.d(r, "CANT") * in.d(r, "PCOST");
            s.venta[3] += in.d(r, "CANT") * in.d(r, "PFACT");
        }
    }
    // Reports are grouped by works once, so each works walks its own row numbers instead of every
    // report.
    QHash<QString, std::vector<size_t>> partesDe;
    for (size_t r = 0; r < partes.rows.size(); ++r)
        partesDe[partes.s(r, "NOBRA")].push_back(r);
    QHash<QString, std::vector<size_t>> costesDe;
    Rows saldos;
    // Without the direct cost option the table is not read, `costesDe` stays empty and the loop
    // over a works' entries has nothing to do.
    if (op.costeDirecto) {
        saldos = readRows(general, QStringLiteral("Saldos.dbf"),
                          {QStringLiteral("OBRA"), QStringLiteral("CAP"), QStringLiteral("SUBCAP"), QStringLiteral("DATAFAC"),
                           QStringLiteral("IMPORTE")},
                          {});
        for (size_t r = 0; r < saldos.rows.size(); ++r)
            costesDe[saldos.s(r, "OBRA")].push_back(r);
    }

    // Per works, its rows by (CAP, SUBCAP).
    struct Fila {
        data::Currency coste, venta;
    };
    // Ordered maps give the printed order of the rows, by CAP and then SUBCAP, so the "00" rows
    // come before "01". They also keep references to their elements valid while others are
    // inserted, which `suyas` and `f` depend on.
    std::map<QString, std::map<std::pair<QString, QString>, Fila>> filas;
    const QStringList subcaps = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};
    int hechas = 0;
    for (size_t o : lista) {
        const QString nobra = obras.s(o, "NUMP");
        std::vector<size_t> suyos = partesDe.value(nobra);
        // Reports go by date, and those of the same day keep their record order. The sums do not
        // need it, but the progress texts follow it.
        std::stable_sort(suyos.begin(), suyos.end(),
                         [&](size_t a, size_t b) { return partes.v(a, "DATA").toDate() < partes.v(b, "DATA").toDate(); });
        QSet<QString> contadas;
        for (size_t p : suyos) {
            const QDate d = partes.v(p, "DATA").toDate();
            // The date is tested again because the rows may come from a read of the whole table.
            if (!d.isValid() || d < desde || d > hasta)
                continue;
            // Kind 0 leaves out the invoiced reports, 1 leaves out those not invoiced, and any
            // other value takes both.
            if ((op.tipoParte == 0 && partes.b(p, "FACT")) || (op.tipoParte == 1 && !partes.b(p, "FACT")))
                continue;
            // Asked before each report, so a refusal takes effect between two reports; `hechas`
            // counts finished works and does not move within one.
            if (paso && !paso(QStringLiteral("OBRA : ") + nobra + QStringLiteral(" Parte ") +
                                  QString::number(partes.n(p, "NUMPART")) + QStringLiteral(" / ") + fecha(d),
                              hechas, int(lista.size())))
                return std::nullopt;
            auto &suyas = filas[nobra];
            // Indexing creates the entry, so one accepted report is enough for the works to show
            // all its concepts, at zero when it has no lines. Auxiliary means appear only when the
            // option asks for them.
            for (int i = 0; i < 4; ++i)
                if (i != 2 || op.mediosAuxiliares)
                    suyas[{QStringLiteral("00"), subcaps[i]}];
            // Reports that share works, budget, kind and date share their lines: counted once.
            const QString k = clave(partes, p, "TIPO");
            // The sums under a key already hold the lines of all its reports: two reports sharing
            // lines that cost 100 must add 100, not 200. The check comes after the filters, so a
            // rejected report does not use up the key for an accepted one.
            if (contadas.contains(k))
                continue;
            contadas.insert(k);
            const auto it = porParte.constFind(k);
            // A report without lines has no sums; its zero rows were made above.
            if (it == porParte.constEnd())
                continue;
            for (int i = 0; i < 4; ++i) {
                if (i == 2 && !op.mediosAuxiliares)
                    continue;
                Fila &f = suyas[{QStringLiteral("00"), subcaps[i]}];
                f.coste += data::Currency::fromDouble(it->coste[i]);
                f.venta += data::Currency::fromDouble(it->venta[i]);
            }
        }
        for (size_t s : costesDe.value(nobra)) {
            const QDate d = saldos.v(s, "DATAFAC").toDate();
            if (!d.isValid() || d < desde || d > hasta)
                continue;
            // The same amount goes to cost and to billing, so an entry of 500 leaves the
            // difference between the two unchanged. A works with no accepted report gets its first
            // rows here.
            Fila &f = filas[nobra][{saldos.s(s, "CAP"), saldos.s(s, "SUBCAP")}];
            f.coste += data::Currency::fromDouble(saldos.d(s, "IMPORTE"));
            f.venta += data::Currency::fromDouble(saldos.d(s, "IMPORTE"));
        }
        ++hechas;
        if (paso && !paso(QStringLiteral("OBRA : ") + nobra, hechas, int(lista.size())))
            return std::nullopt;
    }

    // The works in name order, their rows below them.
    std::stable_sort(lista.begin(), lista.end(), [&](size_t a, size_t b) { return obras.s(a, "DENOM") < obras.s(b, "DENOM"); });
    static const QStringList kTextos = {QStringLiteral("Emplazamiento"), QStringLiteral("Propiedad"),
                                        QStringLiteral("DireccionTecnica"), QStringLiteral("FACTURACION"),
                                        QStringLiteral("DENOMFITXA")};
    ReportTable tObras = TablaListado(QStringLiteral("FrListaObras"), obras, kTextos);
    // Naming the works table as master lets each summary row hang from its works through the row
    // number given to addRow.
    ReportTable tResumen(QStringLiteral("frResumen"),
                         {QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("CANT"), QStringLiteral("PVENTA"),
                          QStringLiteral("PCOSTE"), QStringLiteral("FECHA"), QStringLiteral("TIPO"), QStringLiteral("NOBRA"),
                          QStringLiteral("CAP"), QStringLiteral("SUBCAP"), QStringLiteral("TOTFACT"), QStringLiteral("TOTCOST"),
                          QStringLiteral("CONCEPTO")},
                         tObras.name());
    NombresObras nombres(general, op.carpetaDatos);
    data::Currency totalCoste, totalVenta;
    for (size_t o : lista) {
        const QString nobra = obras.s(o, "NUMP");
        // Every chosen works gets its row, even when it has no summary rows below it.
        const int row = tObras.addRow();
        CopiaFila(obras, o, tObras, row);
        const QVariantHash textos = TextosFichaObra(nombres.obra(nobra, QString()).ficha);
        for (auto it = textos.cbegin(); it != textos.cend(); ++it)
            tObras.set(row, it.key(), it.value());
        const auto suyas = filas.find(nobra);
        if (suyas == filas.end())
            continue;
        for (const auto &[k, f] : suyas->second) {
            // CODI, CANT, FECHA and TIPO are declared in the table but not filled here.
            const int rr = tResumen.addRow(row);
            tResumen.set(rr, QStringLiteral("NOBRA"), nobra);
            tResumen.set(rr, QStringLiteral("DESC"), obras.s(o, "DENOM"));
            tResumen.set(rr, QStringLiteral("CAP"), k.first);
            tResumen.set(rr, QStringLiteral("SUBCAP"), k.second);
            tResumen.set(rr, QStringLiteral("PCOSTE"), f.coste.toDouble());
            tResumen.set(rr, QStringLiteral("PVENTA"), f.venta.toDouble());
            tResumen.set(rr, QStringLiteral("TOTFACT"), 0.0);
            tResumen.set(rr, QStringLiteral("TOTCOST"), 0.0);
            tResumen.set(rr, QStringLiteral("CONCEPTO"), concepto(k.first, k.second));
            // The heading totals are added from the very rows printed, so they agree with the
            // detail.
            totalCoste += f.coste;
            totalVenta += f.venta;
        }
    }
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    const int c = cab.addRow();
    cab.set(c, QStringLiteral("COL1"), QStringLiteral("Posición Global"));
    // The start shows what the user chose, blank when open, and not the year 1 used for comparing;
    // the end shows the date really applied.
    cab.set(c, QStringLiteral("COL2"), QStringLiteral("Desde : ") + fecha(op.desde.isValid() ? op.desde : QDate()) +
                                           QStringLiteral(" Hasta : ") + fecha(hasta));
    // When both kinds of report are taken, COL3 is left unset.
    if (op.tipoParte == 0)
        cab.set(c, QStringLiteral("COL3"), QStringLiteral("Partes Pendientes de Facturación"));
    else if (op.tipoParte == 1)
        cab.set(c, QStringLiteral("COL3"), QStringLiteral("Partes Facturados"));
    cab.set(c, QStringLiteral("NUM1"), totalCoste.toDouble());
    cab.set(c, QStringLiteral("NUM2"), totalVenta.toDouble());
    out.tablas[tObras.name()] = std::move(tObras);
    out.tablas[tResumen.name()] = std::move(tResumen);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

InformePresupuesto PreparaInformeAlmacen(data::Connection &general, const QDate &desde, const QDate &hasta,
                                         bool soloConExistencias, bool lineasSueltas, const QString &tipo)
{
    // An empty callback is never called, and a refusal is the only way the other overload returns
    // nothing, so the optional always has a value here.
    return *PreparaInformeAlmacen(general, desde, hasta, soloConExistencias, lineasSueltas, tipo, PasoListado());
}

// Chooses the documents by date and type, reads their lines, and writes either lines under their
// document or, with `lineasSueltas`, the documents and one separate run of lines. The line filter
// is shared by both forms.
std::optional<InformePresupuesto> PreparaInformeAlmacen(data::Connection &general, const QDate &desde, const QDate &hasta,
                                                        bool soloConExistencias, bool lineasSueltas, const QString &tipo,
                                                        const PasoListado &paso)
{
    InformePresupuesto out;
    const Rows cab = readAllRows(general, QStringLiteral("CabExistencias.dbf"));
    std::vector<size_t> docs;
    for (size_t r = 0; r < cab.rows.size(); ++r)
        if (EnFechas(cab.v(r, "DATA").toDate(), desde, hasta) && (tipo.isEmpty() || cab.s(r, "TIPO") == tipo))
            docs.push_back(r);
    // The lines of the chosen documents alone, through the lines' tag on the document number
    // (in record order, as a read of every line gives them); loose lines, or without that tag,
    // every line.
    Rows det;
    std::optional<RangedRows> deDocs;
    // The ranges are built from these values, so one document with a null or non-numeric NUM sends
    // the whole listing to the full read. With no documents the test holds, and no range is asked
    // for.
    const bool numerados = std::all_of(docs.begin(), docs.end(), [&](size_t d) {
        const QVariant n = cab.v(d, "NUM");
        return !n.isNull() && (n.typeId() == QMetaType::Int || n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Double);
    });
    if (!lineasSueltas && numerados)
        deDocs.emplace(general, QStringLiteral("DetExistencias.dbf"), RangedRows::Tag{QStringLiteral("NUM"), QStringLiteral("NUM")},
                       QStringList());
    // Each range starts and ends at the same number, which brings just that document's lines.
    if (deDocs && deDocs->usable()) {
        std::vector<std::pair<QVariantList, QVariantList>> rangos;
        for (size_t d : docs)
            rangos.push_back({{cab.v(d, "NUM")}, {cab.v(d, "NUM")}});
        deDocs->readInRecordOrder(rangos);
        det = deDocs->takeRows();
    } else {
        det = readAllRows(general, QStringLiteral("DetExistencias.dbf"));
    }
    QHash<QString, bool> conStock;
    // The first Materiales row of a code decides, and later repeats are ignored. Any stock other
    // than zero counts, a negative one included.
    if (soloConExistencias) {
        const Rows mat = readRows(general, QStringLiteral("Materiales.dbf"), {QStringLiteral("CODI"), QStringLiteral("STOCK")}, {});
        for (size_t r = 0; r < mat.rows.size(); ++r)
            if (!conStock.contains(mat.s(r, "CODI")))
                conStock.insert(mat.s(r, "CODI"), mat.d(r, "STOCK") != 0);
    }
    // Indexes every header read, not only the chosen ones, so that a loose line can still find its
    // document's date.
    const QHash<QString, size_t> docPorNum = IndicePor(cab, "NUM");
    // A line without a document is passed on as not found with an invalid date, and the date rule
    // decides from its type. With the stock filter on, an article missing from Materiales counts
    // as having none.
    auto lineaPasa = [&](size_t l) {
        const auto it = docPorNum.constFind(det.s(l, "NUM"));
        const bool hallado = it != docPorNum.constEnd();
        if (!LineaAlmacenEnFechas(det.s(l, "TIPO"), hallado, hallado ? cab.v(*it, "DATA").toDate() : QDate(), desde, hasta))
            return false;
        return !soloConExistencias || conStock.value(det.s(l, "CODART"), false);
    };

    {
        // Each document's key made once, not at every comparison.
        std::vector<QString> clave(cab.rows.size());
        // Indexed by header row, so it is as long as `cab` although only the chosen positions are
        // filled. The ISO form makes dates sort correctly as text, after works and type.
        for (size_t d : docs)
            clave[d] = cab.s(d, "OBRA") + QLatin1Char('|') + cab.s(d, "TIPO") + QLatin1Char('|') +
                       cab.v(d, "DATA").toDate().toString(Qt::ISODate);
        std::stable_sort(docs.begin(), docs.end(), [&](size_t a, size_t b) { return clave[a] < clave[b]; });
    }
    ReportTable tCab = TablaListado(QStringLiteral("frCabExistencias"), cab, {QStringLiteral("FACTOR"), QStringLiteral("TIPODOCUMENTO")});
    // Loose lines have no master table, which matches the -1 they are added with below.
    ReportTable tDet = TablaListado(QStringLiteral("frDetExistencias"), det, {QStringLiteral("TIPLIN")},
                                    lineasSueltas ? QString() : tCab.name());
    // Grouped in record order, so the lines under each document keep that order.
    QHash<QString, std::vector<size_t>> lineasDe;
    for (size_t l = 0; l < det.rows.size(); ++l)
        lineasDe[det.s(l, "NUM")].push_back(l);
    auto linea = [&](size_t l, int master) {
        const int row = tDet.addRow(master);
        CopiaFila(det, l, tDet, row);
        tDet.set(row, QStringLiteral("TIPLIN"), TipoLineaAlmacen(det.s(l, "TIPO")));
    };
    const int total = int(docs.size());
    for (int i = 0; i < total; ++i) {
        const size_t d = docs[size_t(i)];
        // Asked before the document is written, with the count already done: the first of 20
        // reports 0 of 20.
        if (paso && !paso(QStringLiteral("Documento ") + cab.s(d, "NUM"), i, total))
            return std::nullopt;
        const int row = tCab.addRow();
        CopiaFila(cab, d, tCab, row);
        tCab.set(row, QStringLiteral("FACTOR"), FactorDocumentoAlmacen(cab.s(d, "TIPO")));
        tCab.set(row, QStringLiteral("TIPODOCUMENTO"), TextoDocumentoAlmacen(cab.s(d, "TIPO")));
        // With loose lines the documents still get their rows, but nothing is hung from them.
        if (!lineasSueltas)
            if (const auto suyas = lineasDe.constFind(cab.s(d, "NUM")); suyas != lineasDe.cend())
                for (size_t l : *suyas)
                    if (lineaPasa(l))
                        linea(l, row);
    }
    if (lineasSueltas) {
        std::vector<size_t> orden;
        for (size_t l = 0; l < det.rows.size(); ++l)
            if (lineaPasa(l))
                orden.push_back(l);
        // Compares the number and not its text, so document 9 comes before 10; lines of one
        // document stay in record order.
        std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) { return det.n(a, "NUM") < det.n(b, "NUM"); });
        for (size_t l : orden)
            linea(l, -1);
    }
    out.tablas[tCab.name()] = std::move(tCab);
    out.tablas[tDet.name()] = std::move(tDet);
    return out;
}

} // namespace reports
