/*
 * Builds the in-memory tables of a certification report for one budget. It first settles the
 * decimals, the currency and which certifications count, then loads the certification and budget
 * trees and fixes one certified quantity per row in cantCert. After that it walks the tree from
 * each first-level chapter, filling three nested bands plus the measurement and decomposition
 * lines. The chapter totals gathered on the way feed the summary lines and the header row, so the
 * chapters must be finished before the summary is calculated. Rows of the different source tables
 * are matched through text keys, and tree recursion stops at a fixed depth.
 */
#include "reports/CertificationReportData.h"
#include "reports/ReportRows.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/RowAccess.h"

#include <algorithm>
#include <functional>

namespace reports {

namespace {

// The order matters: the same list names the columns to read and, by index, the cells copied into
// the printed rows. Append new fields here rather than handling them apart, and both sides stay
// aligned.
const QStringList kCertFields = {
    QStringLiteral("NOBRA"),  QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"), QStringLiteral("CAP"),
    QStringLiteral("SUBCAP"), QStringLiteral("NIVEL"),  QStringLiteral("DESC1"),    QStringLiteral("CANTCERT"),
    QStringLiteral("PREMAT"), QStringLiteral("PREMOB"), QStringLiteral("MEDAUX"),   QStringLiteral("BENIND"),
    QStringLiteral("MASTER"), QStringLiteral("ORDEN"),  QStringLiteral("CODIGO"),   QStringLiteral("UD"),
    QStringLiteral("DATACERT")};
// Calculated columns shared by the three bands. A band fills just its own variant of some pairs:
// CANTREAL or CANTOFICIAL, TOTPRESUP or TOTPARTPRESUP; the other column of the pair stays unset.
const QStringList kItemCalc = {
    QStringLiteral("POS"),         QStringLiteral("POSPRESUP"),   QStringLiteral("POSPRE"),     QStringLiteral("PRECIO"),
    QStringLiteral("TOTPARTIDA"),  QStringLiteral("TOTPARTCOST"), QStringLiteral("CANTPRE"),    QStringLiteral("CANPEND"),
    QStringLiteral("CANTCERTANT"), QStringLiteral("CANTREAL"),    QStringLiteral("CANTOFICIAL"), QStringLiteral("TOTCAPCERT"),
    QStringLiteral("TOTPRESUP"),   QStringLiteral("TOTPARTPRESUP"), QStringLiteral("PORCERT"),  QStringLiteral("TOTPARTCERT"),
    QStringLiteral("EXTRA"),       QStringLiteral("CANTACTUAL"),  QStringLiteral("IMPANTERIOR"), QStringLiteral("IMPACTUAL")};
const QStringList kTabCertFields = {QStringLiteral("NOBRA"),  QStringLiteral("NUMPRE"), QStringLiteral("NUMCERT"),
                                    QStringLiteral("NETO"),   QStringLiteral("IMPORT"), QStringLiteral("TOTACUM"),
                                    QStringLiteral("DATA"),   QStringLiteral("PORCA"),  QStringLiteral("SERIEA"),
                                    QStringLiteral("NUMFRAA"), QStringLiteral("SERIEB"), QStringLiteral("NUMFRAB"),
                                    QStringLiteral("LIQ"),    QStringLiteral("EMIT")};

// Key that matches one row across CODCERT, RESCERT and CODPRE. The order number is written with
// exactly three decimals so that equal orders give equal text: master 01, level 9, order 2 ends in
// 2.000. The separator character keeps neighbouring parts from running together, so master 1 with
// level 19 cannot look like master 11 with level 9.
QString clave(const QString &master, int nivel, double orden)
{
    return master + QLatin1Char('\x1f') + QString::number(nivel) + QLatin1Char('\x1f') + QString::number(orden, 'f', 3);
}

} // namespace

// Takes the highest NUMCERT instead of the last row read, so the order of the rows in the table
// does not matter.
int UltimaCertificacion(data::Connection &obra, const QString &numPre)
{
    const Rows t = readRows(obra, QStringLiteral("TABCERT.DBF"), {QStringLiteral("NUMCERT")}, {}, "NUMPRE", numPre.trimmed());
    int last = 0;
    for (size_t r = 0; r < t.rows.size(); ++r)
        last = std::max(last, t.n(r, "NUMCERT"));
    return last;
}

// Runs in a fixed order: card and decimals, list of certifications, quantities, bands, then
// summary. Later lambdas capture the earlier results by reference, so moving a block up can make
// it read values that are not filled yet.
InformeCertificacion PreparaInformeCertificacion(data::Connection &obra, const OpcionesCertificacion &op)
{
    InformeCertificacion out;
    const QString numPre = op.numPre.trimmed();

    // Works card, company and closing concepts; the decimals of the works.
    {
        // The works card report already yields FrObras and frConceptos, which are fetched further
        // down with at(), so both must be among the tables moved here.
        InformePresupuesto ficha = PreparaInformeFichaObra(obra, numPre, op.empresa);
        for (auto &[name, table] : ficha.tablas)
            out.tablas[name] = std::move(table);
    }
    // This reference, like those to the tables created later, is kept while more tables are added
    // to out.tablas. The container must therefore keep references to its elements valid across
    // insertions.
    const ReportTable &fichaObra = out.tablas.at(QStringLiteral("FrObras"));
    const bool hayFicha = fichaObra.rowCount() > 0;
    // Without a card row this gives a null QVariant, which converts to 0 or false, so callers that
    // need another default test isNull first, as enEuros does to fall back to true.
    auto ficha = [&](const char *f) { return hayFicha ? fichaObra.value(0, QLatin1String(f)) : QVariant(); };
    out.decimales = op.decimalesEmpresa;
    for (auto [f, target] : {std::pair{"REDCANT", &out.decimales.cantidad}, std::pair{"REDPREC", &out.decimales.precio},
                             std::pair{"REDTOTAL", &out.decimales.total}}) {
        const QVariant v = ficha(f);
        // The company's decimals are the starting point and the card overrides them one by one. A
        // null or 0 on the card means not set: with 2 from the company and 0 on the card, 2 stays.
        if (!v.isNull() && v.toInt() != 0)
            *target = v.toInt();
    }
    const DecimalesInforme &dec = out.decimales;
    const bool enEuros = ficha("ENEUROS").isNull() ? true : ficha("ENEUROS").toBool();
    const double valMoneda = ficha("VALMONEDA").toDouble();

    // The certifications: those printed are the chosen one alone, or those up to it; only the
    // issued ones when asked.
    Rows tab = readRows(obra, QStringLiteral("TABCERT.DBF"), kTabCertFields, {}, "NUMPRE", numPre);
    std::vector<size_t> ordenTab(tab.rows.size());
    for (size_t i = 0; i < ordenTab.size(); ++i)
        ordenTab[i] = i;
    // Ascending number order is what makes the last entry of certs the one being printed. The
    // stable sort keeps rows with the same number in the order they were read.
    std::stable_sort(ordenTab.begin(), ordenTab.end(), [&](size_t a, size_t b) { return tab.n(a, "NUMCERT") < tab.n(b, "NUMCERT"); });
    const int ultima = ordenTab.empty() ? 0 : tab.n(ordenTab.back(), "NUMCERT");
    const int n = op.numero;
    bool filtrada = false;
    QList<CertificacionImpresa> certs;
    QList<size_t> filasCert;
    // True when the stored CANTCERT cannot be used as it is and the quantities must be summed
    // again. With certifications 1 to 3, choosing 3 leaves it false; choosing 2, or choosing 3
    // alone with soloSeleccionada, sets it.
    if (!ordenTab.empty() && (ultima != n || op.soloSeleccionada))
        filtrada = true;
    for (size_t i : ordenTab) {
        const int num = tab.n(i, "NUMCERT");
        if (filtrada && (op.soloSeleccionada ? num != n : num > n))
            continue;
        if (op.emitidas && !tab.b(i, "EMIT"))
            continue;
        // The values are given by position, so they must follow the member order of
        // CertificacionImpresa. The row index goes into filasCert in the same pass, which keeps
        // both lists parallel: the last of each is the same certification.
        certs.append({num, tab.d(i, "PORCA"), tab.d(i, "NETO"), tab.d(i, "IMPORT"), tab.d(i, "TOTACUM"), tab.b(i, "EMIT"),
                      tab.b(i, "LIQ")});
        filasCert.append(i);
    }
    out.resumado = filtrada;

    // The certification tree, each item's quantity per certification and the budget.
    Rows cert = readRows(obra, QStringLiteral("CODCERT.DBF"), kCertFields, {QStringLiteral("DESC1")}, "NUMPRE", numPre);
    const Rows res = readRows(obra, QStringLiteral("RESCERT.dbf"),
                          {QStringLiteral("MASTER"), QStringLiteral("NIVEL"), QStringLiteral("ORDEN"), QStringLiteral("SUBCAP"),
                           QStringLiteral("NUMCERT"), QStringLiteral("CANT")},
                          {}, "NUMPRE", numPre);
    const Rows presup = readRows(obra, QStringLiteral("CODPRE.DBF"),
                             {QStringLiteral("MASTER"), QStringLiteral("NIVEL"), QStringLiteral("ORDEN"), QStringLiteral("CANT"),
                              QStringLiteral("CODIGO"), QStringLiteral("PREMOB"), QStringLiteral("PREMAT"),
                              QStringLiteral("MEDAUX"), QStringLiteral("BENIND")},
                             {}, "NUMPRE", numPre);
    // Several RESCERT rows can share a key, one for each certification that touched the item, so
    // the quantities are kept as a list and not as a sum.
    QHash<QString, QList<CantidadCertificacion>> porPartida;
    QHash<QString, QString> subcapRes;
    for (size_t r = 0; r < res.rows.size(); ++r) {
        const QString k = clave(res.s(r, "MASTER"), res.n(r, "NIVEL"), res.d(r, "ORDEN"));
        porPartida[k].append({res.n(r, "NUMCERT"), res.d(r, "CANT")});
    }
    QHash<QString, double> cantPresup;
    // A key present here also means that the row belongs to the budget, which later decides EXTRA.
    // If two budget rows share a key, insert keeps the quantity of the last one.
    for (size_t r = 0; r < presup.rows.size(); ++r)
        cantPresup.insert(clave(presup.s(r, "MASTER"), presup.n(r, "NIVEL"), presup.d(r, "ORDEN")), presup.d(r, "CANT"));

    const size_t total = cert.rows.size();
    // Parallel to cert.rows and the one source of certified quantities from here on: filters,
    // amounts and printed cells read it instead of the CANTCERT column. Rows that are not items
    // keep their stored value.
    std::vector<double> cantCert(total);
    for (size_t r = 0; r < total; ++r) {
        cantCert[r] = cert.d(r, "CANTCERT");
        if (!filtrada || cert.n(r, "NIVEL") != 9)
            continue;
        // An earlier certification (or the chosen one alone): its quantities to that point,
        // for this print only.
        double suma = 0;
        // For quantities 10, 5 and 4 in certifications 1, 2 and 3, choosing 2 gives 15, or 5 with
        // soloSeleccionada. An item without RESCERT rows gets an empty list and so 0.
        for (const CantidadCertificacion &c : porPartida.value(clave(cert.s(r, "MASTER"), 9, cert.d(r, "ORDEN"))))
            if (op.soloSeleccionada ? c.numCert == n : c.numCert <= n)
                suma += c.cant;
        cantCert[r] = suma;
    }

    // A chapter's budget amount is the budget's own: its items as the budget holds them now,
    // whatever the certification copy kept of them (prices, order, items added since).
    const ArbolFilas arbolPresup = OrdenArbol(presup);
    DatosObraInforme datosObra;
    datosObra.enEuros = enEuros;
    datosObra.decPrecCoste = ficha("DECPREC").toInt();
    // Recursive sum over the budget tree: items add their calculated total, other rows add what
    // lies below their own code. It is a std::function because a lambda cannot call itself by name
    // otherwise. The depth limit ends a tree that loops, and an empty code returns 0 at once
    // instead of collecting rows filed under an empty key.
    std::function<double(const QString &, int)> presupuestoDe = [&](const QString &codigo, int depth) -> double {
        double suma = 0;
        if (depth > 64 || codigo.isEmpty())
            return suma;
        for (int h : arbolPresup.hijos.value(codigo)) {
            const size_t r = size_t(h);
            if (presup.n(r, "NIVEL") == 9)
                suma += CalculaImportePartida({presup.d(r, "PREMOB"), presup.d(r, "PREMAT"), presup.d(r, "MEDAUX"),
                                               presup.d(r, "BENIND"), presup.d(r, "CANT")},
                                              datosObra, dec, BandaPartida::Partidas)
                            .total;
            else
                suma += presupuestoDe(presup.s(r, "CODIGO"), depth + 1);
        }
        return suma;
    };

    // Index order NUMPRE;MASTER;NIVEL;ORDEN and the rows below each row.
    const ArbolFilas arbol = OrdenArbol(cert);
    const std::vector<int> &orden = arbol.orden;
    const QHash<QString, QVector<int>> &hijos = arbol.hijos;
    // Items are leaves whatever their CODIGO says. Children are looked up by code, so an item
    // whose code equals that of a chapter would otherwise appear to own the rows of that chapter.
    auto hijosDe = [&](int fila) -> QVector<int> {
        if (cert.n(size_t(fila), "NIVEL") == 9)
            return {};
        return hijos.value(cert.s(size_t(fila), "CODIGO"));
    };
    // Prices come from the certification copy, not from the budget. The callers here pass 0 as
    // quantity because the calculation functions receive the quantities as separate arguments.
    auto datos = [&](size_t r, double cant) {
        return DatosPartida{cert.d(r, "PREMOB"), cert.d(r, "PREMAT"), cert.d(r, "MEDAUX"), cert.d(r, "BENIND"), cant};
    };
    // Items below a row, with a depth guard against a tree that loops on itself.
    std::function<void(int, int, const std::function<void(size_t)> &)> partidasBajo =
        [&](int fila, int depth, const std::function<void(size_t)> &f) {
            if (depth > 64)
                return;
            for (int h : hijosDe(fila)) {
                if (cert.n(size_t(h), "NIVEL") == 9)
                    f(size_t(h));
                else
                    partidasBajo(h, depth + 1, f);
            }
        };

    const bool T = op.todasPartidas, S = op.soloSeleccionada;
    // A row below a chapter prints when every item prints, or when it is a certified item, or
    // when it holds a certified item.
    auto acepta = [&](size_t r, BandaCertificacion banda) {
        const bool item = cert.n(r, "NIVEL") == 9;
        // The last band is more lenient: rows that are not items always print, and an item with
        // quantity 0 is dropped only when soloSeleccionada is set and todasPartidas is not. In the
        // two upper bands an item with quantity 0 needs todasPartidas.
        if (banda == BandaCertificacion::CertFinal) {
            if (T)
                return true;
            return !(item && S) || cantCert[r] != 0;
        }
        if (item)
            return T || cantCert[r] != 0;
        // A row that is not an item depends on what is below it. With no items underneath the
        // callback never runs, so the row is left out even when todasPartidas is set.
        bool alguna = false;
        partidasBajo(int(r), 0, [&](size_t p) { alguna = alguna || T || cantCert[p] != 0; });
        return alguna;
    };

    const QStringList bandas = {QStringLiteral("frPartidasCertificacion"), QStringLiteral("frSubPartidasCert"),
                                QStringLiteral("frCertFinal")};
    // Parallel to bandas: the same index selects the table name and the calculation rule, so both
    // lists must change together.
    const BandaCertificacion reglas[] = {BandaCertificacion::PartidasCert, BandaCertificacion::SubPartidasCert,
                                         BandaCertificacion::CertFinal};
    ReportTable &capitulos = out.tablas[QStringLiteral("frCapitulosCert")] =
        ReportTable(QStringLiteral("frCapitulosCert"),
                    kCertFields + QStringList{QStringLiteral("POSCAP"), QStringLiteral("TOTCAP"), QStringLiteral("SUPCAPS"),
                                              QStringLiteral("PORCAP"), QStringLiteral("TOTCAPCERT"), QStringLiteral("IMPANTERIOR"),
                                              QStringLiteral("IMPACTUAL"), QStringLiteral("TOTORIGEN"),
                                              QStringLiteral("PORORIGEN")});
    QString master = capitulos.name();
    // Each band names the previous one as its master, forming the chain chapters, items,
    // sub-items, final rows. The row passed to addRow must therefore belong to the table one step
    // up.
    for (const QString &b : bandas) {
        out.tablas[b] = ReportTable(b, kCertFields + kItemCalc, master);
        master = b;
    }
    // The first ten names are read from MEDICERT and copied by index; TOTLIN is calculated. A new
    // stored field must go before TOTLIN, and the count of 10 used for reading and copying must
    // grow with it. The decomposition list follows the same pattern, with two calculated names at
    // its end.
    const QStringList medFields = {QStringLiteral("MASTER"), QStringLiteral("SUBCAP"), QStringLiteral("ORDEN"),
                                   QStringLiteral("NUMCERT"), QStringLiteral("DESC"), QStringLiteral("CANT"),
                                   QStringLiteral("MED1"), QStringLiteral("MED2"), QStringLiteral("MED3"),
                                   QStringLiteral("DATA"), QStringLiteral("TOTLIN")};
    ReportTable &mediciones = out.tablas[QStringLiteral("FrMedicionesCertific")] =
        ReportTable(QStringLiteral("FrMedicionesCertific"), medFields, bandas[0]);
    const QStringList desFields = {QStringLiteral("MASTER"), QStringLiteral("SUBCAP"), QStringLiteral("ORDEN"),
                                   QStringLiteral("TIPO"),   QStringLiteral("CODIGO"), QStringLiteral("DESCLINEA"),
                                   QStringLiteral("CANT"),   QStringLiteral("FACTOR"), QStringLiteral("PRECIO"),
                                   QStringLiteral("PCOST"),  QStringLiteral("TOTLIN"), QStringLiteral("TOTLINCOST")};
    ReportTable &descompuestos = out.tablas[QStringLiteral("frDescompuestosCert")] =
        ReportTable(QStringLiteral("frDescompuestosCert"), desFields, bandas[0]);

    // Measurement and decomposition lines by item (MASTER + SUBCAP).
    QHash<QString, QVector<size_t>> medPorPartida, desPorPartida;
    Rows medic;
    if (op.medicion) {
        medic = readRows(obra, QStringLiteral("MEDICERT.DBF"), medFields.mid(0, 10), {}, "NUMPRE", numPre);
        for (size_t r = 0; r < medic.rows.size(); ++r) {
            // Printing one certification alone implies showing just its own lines. If no
            // certification passed the filters there is no number to compare with, and the lines
            // are kept.
            const bool soloActual = op.soloMedicionActual || S;
            if (soloActual && !certs.isEmpty() && medic.n(r, "NUMCERT") != certs.last().numCert)
                continue;
            medPorPartida[medic.s(r, "MASTER") + QLatin1Char('\x1f') + medic.s(r, "SUBCAP")].append(r);
        }
    }
    const Rows descomp = readRows(obra, QStringLiteral("DESCOMP.DBF"), desFields.mid(0, 10), {}, "NUMPRE", numPre);
    for (size_t r = 0; r < descomp.rows.size(); ++r)
        desPorPartida[descomp.s(r, "MASTER") + QLatin1Char('\x1f') + descomp.s(r, "SUBCAP")].append(r);

    auto copia = [&](ReportTable &t, int row, size_t r) {
        for (int i = 0; i < kCertFields.size(); ++i)
            t.set(row, kCertFields[i], cert.rows[r][i]);
        // Set after the copy on purpose, so that the stored quantity gives way to the one summed
        // for this print.
        t.set(row, QStringLiteral("CANTCERT"), cantCert[r]);
        if (!op.descripciones)
            t.set(row, QStringLiteral("DESC1"), QVariant());
    };

    // What the chapter being printed certifies before, now and to origin (its printed items).
    double capAnterior = 0, capActual = 0, capOrigen = 0;
    // One row of a band: quantities, prices and amounts; chapter rows show no quantities.
    auto calcula = [&](ReportTable &t, int row, size_t r, BandaCertificacion banda) {
        const bool item = cert.n(r, "NIVEL") == 9;
        const QString k = clave(cert.s(r, "MASTER"), cert.n(r, "NIVEL"), cert.d(r, "ORDEN"));
        CantidadesCertificadas q;
        // For the chosen certification alone the quantity is already final, so nothing counts as
        // previous: anterior stays 0 and IMPACTUAL equals the whole amount.
        if (banda == BandaCertificacion::PartidasCert && S)
            q.real = cantCert[r];
        else
            q = CalculaCantidadesCertificadas(certs, porPartida.value(k), cantCert[r], !op.reales, banda, dec);
        // Membership is tested apart from the value, because a budget quantity of 0 and a row that
        // is not in the budget both give 0 but differ in EXTRA.
        const bool enPresupuesto = cantPresup.contains(k);
        double cantPre = enPresupuesto ? cantPresup.value(k) : 0.0;
        if (banda == BandaCertificacion::PartidasCert)
            cantPre = data::RoundDec(cantPre, dec.precio);
        const ImporteCertificado imp = CalculaImporteCertificado(datos(r, 0), q.real, cantCert[r], cantPre, enEuros,
                                                                 valMoneda, banda, dec);
        // A budget row with SUBCAP 0000 prints no quantities or price. A row missing from the
        // budget shows them whatever its SUBCAP.
        const bool muestra = !enPresupuesto || cert.s(r, "SUBCAP") != QLatin1String("0000");
        t.set(row, QStringLiteral("EXTRA"), !enPresupuesto);
        if (muestra) {
            t.set(row, QStringLiteral("CANTPRE"), cantPre);
            t.set(row, QStringLiteral("CANPEND"), cantPre - cantCert[r]);
            t.set(row, QStringLiteral("CANTCERTANT"), q.anterior);
            t.set(row, banda == BandaCertificacion::CertFinal ? QStringLiteral("CANTOFICIAL") : QStringLiteral("CANTREAL"), q.real);
            t.set(row, QStringLiteral("PRECIO"), imp.precio);
            t.set(row, QStringLiteral("TOTPARTIDA"), imp.total);
            // This certification alone: to origin less what was certified before.
            const double anterior = data::RoundDec(imp.precio * q.anterior, dec.precio);
            t.set(row, QStringLiteral("CANTACTUAL"), q.real - q.anterior);
            t.set(row, QStringLiteral("IMPANTERIOR"), anterior);
            t.set(row, QStringLiteral("IMPACTUAL"), imp.total - anterior);
            // Rows that are not items print amounts too, but adding them would count twice the
            // items below them.
            if (item) {
                capAnterior += anterior;
                capActual += imp.total - anterior;
                capOrigen += imp.total;
            }
        } else {
            t.set(row, QStringLiteral("CANTCERT"), QVariant());
        }
        t.set(row, QStringLiteral("TOTPARTCOST"), imp.coste);
        t.set(row, QStringLiteral("TOTPARTCERT"), imp.totalCert);
        t.set(row, banda == BandaCertificacion::PartidasCert ? QStringLiteral("TOTPRESUP") : QStringLiteral("TOTPARTPRESUP"),
              imp.totalPresup);
        if (banda == BandaCertificacion::PartidasCert) {
            t.set(row, QStringLiteral("PORCERT"), imp.porcentaje);
            double capCert = 0;
            if (!item)
                partidasBajo(int(r), 0, [&](size_t p) {
                    capCert += CertificadoPartida(datos(p, 0), data::RoundDec(cantCert[p], dec.cantidad), dec);
                });
            t.set(row, QStringLiteral("TOTCAPCERT"), capCert);
        }
        // The line tables have the first band as master, so lines are attached only there. Their
        // key is MASTER with SUBCAP, unlike the key used for quantities. Without op.medicion the
        // measurement index is empty and the first loop does nothing.
        if (item && banda == BandaCertificacion::PartidasCert) {
            const QString lk = cert.s(r, "MASTER") + QLatin1Char('\x1f') + cert.s(r, "SUBCAP");
            for (size_t m : medPorPartida.value(lk)) {
                const int mr = mediciones.addRow(row);
                for (int i = 0; i < 10; ++i)
                    mediciones.set(mr, medFields[i], medic.rows[m][i]);
                mediciones.set(mr, QStringLiteral("TOTLIN"), TotalLineaMedicion(medic.d(m, "CANT"), medic.d(m, "MED1"),
                                                                                medic.d(m, "MED2"), medic.d(m, "MED3")));
            }
            for (size_t d : desPorPartida.value(lk)) {
                const int dr = descompuestos.addRow(row);
                for (int i = 0; i < 10; ++i)
                    descompuestos.set(dr, desFields[i], descomp.rows[d][i]);
                const double cant = descomp.d(d, "CANT"), factor = descomp.d(d, "FACTOR");
                descompuestos.set(dr, QStringLiteral("TOTLIN"), TotalLineaDescompuesto(descomp.d(d, "PRECIO"), factor, cant));
                descompuestos.set(dr, QStringLiteral("TOTLINCOST"), TotalLineaDescompuesto(descomp.d(d, "PCOST"), factor, cant));
            }
        }
    };

    // Prints the accepted rows below fila and goes down into those that are not items. A rejected
    // row takes everything below it out of the print, and it uses no number, so positions have no
    // gaps.
    std::function<void(int, int, int, const QString &, int)> baja = [&](int fila, int band, int masterRow,
                                                                        const QString &pos, int depth) {
        int numero = 0;
        for (int h : hijosDe(fila)) {
            const size_t r = size_t(h);
            const BandaCertificacion regla = reglas[std::min(band, 2)];
            if (!acepta(r, regla))
                continue;
            ReportTable &t = out.tablas[bandas[std::min(band, 2)]];
            const int row = t.addRow(masterRow);
            copia(t, row, r);
            const QString p = PosicionHija(pos, ++numero);
            t.set(row, QStringLiteral("POS"), p);
            t.set(row, QStringLiteral("POSPRESUP"), p);
            t.set(row, QStringLiteral("POSPRE"), p);
            calcula(t, row, r, regla);
            if (cert.n(r, "NIVEL") != 9 && depth < 64) {
                // Going down one band makes the new row the master of its children. The last band
                // has no table below it, so deeper rows stay in it and keep the same masterRow,
                // which points into the second band; passing row there would link them to the
                // wrong table.
                if (band < 2)
                    baja(h, band + 1, row, p, depth + 1);
                else
                    baja(h, band, masterRow, p, depth + 1);
            }
        }
    };

    // Chapters.
    int numeroCap = 0;
    double totalPresupuesto = 0, sumaCertificado = 0;
    for (int i : orden) {
        const size_t r = size_t(i);
        // CAP is compared as text, which leaves out an empty CAP and 00. The chapters that pass
        // print even when nothing in them is certified, since acepta is not applied at this level.
        if (cert.n(r, "NIVEL") != 1 || !(cert.s(r, "CAP") > QLatin1String("00")))
            continue;
        const int row = capitulos.addRow();
        copia(capitulos, row, r);
        capitulos.set(row, QStringLiteral("CANTCERT"), QVariant());
        const QString pos = QStringLiteral("%1").arg(++numeroCap, 2, 10, QLatin1Char('0'));
        capitulos.set(row, QStringLiteral("POSCAP"), pos);
        double budget = presupuestoDe(cert.s(r, "CODIGO"), 0), certificado = 0;
        partidasBajo(i, 0, [&](size_t p) { certificado += CertificadoPartida(datos(p, 0), cantCert[p], dec); });
        // Zero means that there is no second currency; multiplying by it would wipe out both
        // amounts. The conversion comes before the totals are added, so PORCAP and the summary
        // work on converted figures.
        if (valMoneda != 0) {
            budget = data::RoundDec(budget * valMoneda, dec.precio);
            certificado = data::RoundDec(certificado * valMoneda, dec.precio);
        }
        bool sub = false;
        // SUPCAPS is set as soon as one direct child is not an item, that is, when the chapter has
        // a further level.
        for (int h : hijosDe(i))
            sub = sub || cert.n(size_t(h), "NIVEL") < 9;
        capitulos.set(row, QStringLiteral("SUPCAPS"), sub);
        capitulos.set(row, QStringLiteral("TOTCAP"), budget);
        capitulos.set(row, QStringLiteral("TOTCAPCERT"), certificado);
        totalPresupuesto += budget;
        sumaCertificado += certificado;
        // Must come right before baja, which fills these through calcula; otherwise the chapter
        // would also carry the amounts of the previous ones.
        capAnterior = capActual = capOrigen = 0;
        baja(i, 0, row, pos, 0);
        capitulos.set(row, QStringLiteral("IMPANTERIOR"), capAnterior);
        capitulos.set(row, QStringLiteral("IMPACTUAL"), capActual);
        capitulos.set(row, QStringLiteral("TOTORIGEN"), capOrigen);
        // With 250 to origin on a budget of 1000 this gives 25. A chapter with no budget gets 0
        // instead of a division by zero.
        capitulos.set(row, QStringLiteral("PORORIGEN"), budget != 0 ? capOrigen / budget * 100 : 0.0);
    }
    // Needs a second pass, because the share of a chapter depends on the sum of all of them, known
    // only once the first loop ends.
    for (int row = 0; row < capitulos.rowCount(); ++row)
        capitulos.set(row, QStringLiteral("PORCAP"),
                      PorcentajeCapitulo(capitulos.value(row, QStringLiteral("TOTCAP")).toDouble(), totalPresupuesto));

    // The certification printed.
    ReportTable &tabCert = out.tablas[QStringLiteral("frTabCert")] =
        ReportTable(QStringLiteral("frTabCert"), kTabCertFields + QStringList{QStringLiteral("NOTAFIN")});
    // Holds one row, or none when no certification passed the filters, so the table can be empty.
    if (!filasCert.isEmpty()) {
        const size_t r = filasCert.last();
        const int row = tabCert.addRow();
        for (int i = 0; i < kTabCertFields.size(); ++i)
            tabCert.set(row, kTabCertFields[i], tab.rows[r][i]);
        tabCert.set(row, QStringLiteral("NOTAFIN"), NotaFinalCertificacion(tab.b(r, "LIQ")));
    }

    // A summary by chapters lists the certifications before the one printed.
    ReportTable &anteriores = out.tablas[QStringLiteral("frResumCert")] =
        ReportTable(QStringLiteral("frResumCert"), kTabCertFields);
    if (op.resumenCapitulos && !filasCert.isEmpty()) {
        const int actual = tab.n(filasCert.last(), "NUMCERT");
        // Goes through the full sorted table instead of certs, since certs may hold just the
        // chosen certification or just the issued ones.
        for (size_t r : ordenTab) {
            if (tab.n(r, "NUMCERT") >= actual)
                continue;
            const int row = anteriores.addRow();
            for (int i = 0; i < kTabCertFields.size(); ++i)
                anteriores.set(row, kTabCertFields[i], tab.rows[r][i]);
        }
    }

    // Summary lines and the header row.
    DatosResumenCertificacion d;
    d.certificaciones = certs;
    // Already converted when valMoneda is not zero, as the chapter loop did it before adding.
    d.sumaCapitulos = sumaCertificado;
    d.reales = op.reales;
    d.valMoneda = valMoneda;
    d.benind = ficha("BENIND").toDouble();
    d.benPto = ficha("BENPTO").toBool();
    const ReportTable &conceptos = out.tablas.at(QStringLiteral("frConceptos"));
    for (int i = 0; i < conceptos.rowCount(); ++i)
        d.conceptos.append({conceptos.value(i, QStringLiteral("DESCRIP")).toString(),
                            conceptos.value(i, QStringLiteral("PORCEN")).toDouble(),
                            conceptos.value(i, QStringLiteral("IMPORT")).toDouble(),
                            conceptos.value(i, QStringLiteral("DTO")).toBool(),
                            conceptos.value(i, QStringLiteral("ACUMULA")).toBool()});
    const ResumenCertificacion resumen = CalculaResumenCertificacion(d, dec);
    ReportTable &lineas = out.tablas[QStringLiteral("DBResumenConceptos")] =
        ReportTable(QStringLiteral("DBResumenConceptos"), {QStringLiteral("CONCEPTO"), QStringLiteral("IMPORTE")});
    for (const LineaResumen &l : resumen.lineas) {
        const int row = lineas.addRow();
        lineas.set(row, QStringLiteral("CONCEPTO"), l.concepto);
        lineas.set(row, QStringLiteral("IMPORTE"), l.importe);
    }
    const QStringList cabFields = CamposCabecera();
    // A single row whose column names come from CamposCabecera, which must include the four
    // columns set below.
    ReportTable &cab = out.tablas[QStringLiteral("Cabecera")] = ReportTable(QStringLiteral("Cabecera"), cabFields);
    const int c = cab.addRow();
    cab.set(c, QStringLiteral("COL1"), resumen.textoDeducir);
    cab.set(c, QStringLiteral("NUM1"), resumen.deducir);
    cab.set(c, QStringLiteral("COL3"), resumen.importeLetras);
    cab.set(c, QStringLiteral("NUM2"), resumen.importe);
    out.importe = resumen.importe;
    // The first summary line supplies this amount. The empty check is needed because calling
    // first() on an empty QList is not allowed.
    out.ejecucion = resumen.lineas.isEmpty() ? 0.0 : resumen.lineas.first().importe;
    return out;
}

} // namespace reports
