#include "reports/BudgetReportData.h"
#include "reports/ReportRows.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/RowAccess.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <tuple>

namespace reports {

namespace {

const QStringList kPresupFields = {
    QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"), QStringLiteral("CAP"),
    QStringLiteral("SUBCAP"), QStringLiteral("NIVEL"), QStringLiteral("ORDEN"), QStringLiteral("CODIGO"),
    QStringLiteral("DESC1"), QStringLiteral("CANT"), QStringLiteral("PREMAT"), QStringLiteral("PREMOB"),
    QStringLiteral("MEDAUX"), QStringLiteral("MASTER"), QStringLiteral("BENIND"), QStringLiteral("UD"),
    QStringLiteral("ESTAT")};
const QStringList kItemCalc = {QStringLiteral("POS"), QStringLiteral("PRECIO"), QStringLiteral("TOTPARTIDA"),
                               QStringLiteral("TOTPARTCOST"), QStringLiteral("PRECIODIVISA"),
                               QStringLiteral("TOTALDIVISA"), QStringLiteral("TOTCAP")};
const QStringList kMedicFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                  QStringLiteral("SUBCAP"), QStringLiteral("MASTER"), QStringLiteral("ORDEN"),
                                  QStringLiteral("DESC"), QStringLiteral("CANT"), QStringLiteral("DIM1"),
                                  QStringLiteral("DIM2"), QStringLiteral("DIM3"), QStringLiteral("FORMULA")};
const QStringList kDescompFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                    QStringLiteral("SUBCAP"), QStringLiteral("MASTER"), QStringLiteral("ORDEN"),
                                    QStringLiteral("TIPO"), QStringLiteral("CODIGO"), QStringLiteral("DESCLINEA"),
                                    QStringLiteral("CANT"), QStringLiteral("FACTOR"), QStringLiteral("PRECIO"),
                                    QStringLiteral("PCOST")};
const QStringList kTotalesFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                    QStringLiteral("SUBCAP"), QStringLiteral("ORDEN"), QStringLiteral("TIPO"),
                                    QStringLiteral("CODIGO"), QStringLiteral("DESCLINEA"), QStringLiteral("CANT"),
                                    QStringLiteral("FACTOR"), QStringLiteral("PRECIO"), QStringLiteral("PCOST"),
                                    QStringLiteral("UD")};
const QStringList kConceptFields = {QStringLiteral("OBRA"), QStringLiteral("NUMPRE"), QStringLiteral("ORDEN"),
                                    QStringLiteral("DESCRIP"), QStringLiteral("PORCEN"), QStringLiteral("ACUMULA"),
                                    QStringLiteral("IMPORT"), QStringLiteral("DTO")};
const QStringList kFitpreFields = {
    QStringLiteral("NUMP"), QStringLiteral("NUMERO"), QStringLiteral("DATAP"), QStringLiteral("DENOM"),
    QStringLiteral("NOM1"), QStringLiteral("NOM2"), QStringLiteral("NOM3"), QStringLiteral("NIF1"),
    QStringLiteral("NIF2"), QStringLiteral("NIF3"), QStringLiteral("DIR"), QStringLiteral("CP"),
    QStringLiteral("POBLACIO"), QStringLiteral("TELEF1"), QStringLiteral("TELEF2"), QStringLiteral("OBRA"),
    QStringLiteral("EMPLA"), QStringLiteral("TERM"), QStringLiteral("ARQ"), QStringLiteral("TELARQ"),
    QStringLiteral("APAR"), QStringLiteral("TELAPAR"), QStringLiteral("LICMUN"), QStringLiteral("FECINI"),
    QStringLiteral("FECFIN"), QStringLiteral("IMPO"), QStringLiteral("BAJAPRE"), QStringLiteral("GARANTIA"),
    QStringLiteral("BENIND"), QStringLiteral("GASTOGEN"), QStringLiteral("REVISION"), QStringLiteral("IVA"),
    QStringLiteral("ACEPT"), QStringLiteral("TIPOBRA"), QStringLiteral("EMAIL"), QStringLiteral("DATAENT"),
    QStringLiteral("DATAACC"), QStringLiteral("DATAPRINI"), QStringLiteral("DIRARQ"), QStringLiteral("DIRAPAR"),
    QStringLiteral("DUROBRA"), QStringLiteral("ENEUROS"), QStringLiteral("DECPREC"), QStringLiteral("TIPOFACT"),
    QStringLiteral("NOTAS"), QStringLiteral("SUPCONST"), QStringLiteral("NUMVIV"), QStringLiteral("CODICLI"),
    QStringLiteral("BENPTO"), QStringLiteral("MONEDA"), QStringLiteral("VALMONEDA"), QStringLiteral("NUMEMP"),
    QStringLiteral("REDCANT"), QStringLiteral("REDPREC"), QStringLiteral("REDTOTAL"), QStringLiteral("EXENTAIVA")};
const QStringList kEmpresaFields = {
    QStringLiteral("NUMERO"), QStringLiteral("NOMBRE"), QStringLiteral("RAZONSOC"), QStringLiteral("CIF"),
    QStringLiteral("DIRECC"), QStringLiteral("CP"), QStringLiteral("POBLACION"), QStringLiteral("COMUNIDAD"),
    QStringLiteral("PAIS"), QStringLiteral("TELEFONO"), QStringLiteral("TELEFONO2"), QStringLiteral("FAX"),
    QStringLiteral("MOVIL"), QStringLiteral("EMAIL"), QStringLiteral("WEB")};

// The works card row of budget `numPre` (the first row when none matches), or -1.
int filaFicha(const Rows &fitpre, const QString &numPre)
{
    for (size_t r = 0; r < fitpre.rows.size(); ++r)
        if (fitpre.s(r, "NUMERO") == numPre)
            return int(r);
    return fitpre.rows.empty() ? -1 : 0;
}

void tablasComunes(InformePresupuesto &out, const Rows &fitpre, int ficha, const QVariantHash &empresa)
{
    ReportTable obras(QStringLiteral("FrObras"), kFitpreFields);
    if (ficha >= 0) {
        const int row = obras.addRow();
        for (const QString &f : kFitpreFields)
            obras.set(row, f, fitpre.rows[size_t(ficha)][fitpre.col.value(f)]);
    }
    out.tablas[obras.name()] = std::move(obras);
    ReportTable emp(QStringLiteral("frEmpresa"), kEmpresaFields);
    const int row = emp.addRow();
    for (const QString &f : kEmpresaFields)
        emp.set(row, f, empresa.value(f));
    out.tablas[emp.name()] = std::move(emp);
}

void tablaConceptos(InformePresupuesto &out, Rows &conceptos, const Rows &fitpre, int ficha)
{
    std::stable_sort(conceptos.rows.begin(), conceptos.rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        return a[conceptos.c("ORDEN")].toInt() < b[conceptos.c("ORDEN")].toInt();
    });
    const double impo = ficha >= 0 ? fitpre.d(size_t(ficha), "IMPO") : 0.0;
    ReportTable t(QStringLiteral("frConceptos"), kConceptFields + QStringList{QStringLiteral("TOTCONCEPT"), QStringLiteral("TOTPRESUP"),
                                                                              QStringLiteral("TITULO"), QStringLiteral("TOTCERT")});
    double anterior = 0;
    for (size_t r = 0; r < conceptos.rows.size(); ++r) {
        const int row = t.addRow();
        for (const QString &f : kConceptFields)
            t.set(row, f, conceptos.rows[r][conceptos.col.value(f)]);
        ConceptoPresupuesto c{conceptos.s(r, "DESCRIP"), conceptos.d(r, "PORCEN"), conceptos.d(r, "IMPORT"),
                              conceptos.b(r, "DTO"), conceptos.b(r, "ACUMULA")};
        const double total = TotalConcepto(c, impo);
        t.set(row, QStringLiteral("TOTCONCEPT"), total);
        t.set(row, QStringLiteral("TOTPRESUP"), impo + total + (r > 0 ? anterior : 0.0));
        t.set(row, QStringLiteral("TITULO"), r + 1 == conceptos.rows.size() ? QStringLiteral("SUMAN") : QStringLiteral("TOTAL PRESUPUESTO"));
        anterior = total;
    }
    out.tablas[t.name()] = std::move(t);
}

QList<ConceptoPresupuesto> conceptosDe(const Rows &conceptos)
{
    QList<ConceptoPresupuesto> out;
    for (size_t r = 0; r < conceptos.rows.size(); ++r)
        out.append({conceptos.s(r, "DESCRIP"), conceptos.d(r, "PORCEN"), conceptos.d(r, "IMPORT"), conceptos.b(r, "DTO"),
                    conceptos.b(r, "ACUMULA")});
    return out;
}

QString claveLinea(const QString &nobra, const QString &master, const QString &subcap)
{
    return nobra + QLatin1Char('\x1f') + master + QLatin1Char('\x1f') + subcap;
}

// Lines (measurement or decomposition) of each item, by the item's key, in ORDEN order.
QHash<QString, QVector<int>> lineasPorPartida(const Rows &lines)
{
    QHash<QString, QVector<int>> out;
    for (size_t r = 0; r < lines.rows.size(); ++r)
        out[claveLinea(lines.s(r, "NPRE"), lines.s(r, "MASTER"), lines.s(r, "SUBCAP"))].append(int(r));
    for (QVector<int> &v : out)
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return lines.d(size_t(a), "ORDEN") < lines.d(size_t(b), "ORDEN"); });
    return out;
}

} // namespace

InformePresupuesto PreparaInformePresupuesto(data::Connection &obra, const OpcionesPresupuesto &op)
{
    InformePresupuesto out;
    const QString numPre = op.numPre.trimmed();

    Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    const int ficha = filaFicha(fitpre, numPre);
    const int fichaDec = filaFicha(fitpre, op.presupFicha.trimmed().isEmpty() ? numPre : op.presupFicha.trimmed());

    // Decimals: the works card's rounding when set, else the company's.
    out.decimales = op.decimalesEmpresa;
    if (fichaDec >= 0) {
        auto dec = [&](const char *f, int &target) {
            const QVariant v = fitpre.v(size_t(fichaDec), f);
            if (!v.isNull() && v.toInt() != 0)
                target = v.toInt();
        };
        dec("REDCANT", out.decimales.cantidad);
        dec("REDPREC", out.decimales.precio);
        dec("REDTOTAL", out.decimales.total);
    }
    DatosObraInforme datosObra;
    if (ficha >= 0) {
        const QVariant euros = fitpre.v(size_t(ficha), "ENEUROS");
        datosObra.enEuros = euros.isNull() ? true : euros.toBool();
        datosObra.decPrecCoste = fitpre.n(size_t(ficha), "DECPREC");
        datosObra.valMoneda = fitpre.d(size_t(ficha), "VALMONEDA");
    }
    const DecimalesInforme &dec = out.decimales;
    tablasComunes(out, fitpre, ficha, op.empresa);

    // The budget tree.
    Rows presup = readRows(obra, QStringLiteral("CODPRE.DBF"), kPresupFields, {QStringLiteral("DESC1")}, "NUMPRE", numPre);
    const size_t n = presup.rows.size();
    // Index order NUMPRE;MASTER;NIVEL;ORDEN and the rows below each row.
    const ArbolFilas arbol = OrdenArbol(presup);
    const std::vector<int> &orden = arbol.orden;
    const QHash<QString, QVector<int>> &hijos = arbol.hijos;
    auto hijosDe = [&](int fila) -> QVector<int> {
        if (presup.n(size_t(fila), "NIVEL") == 9)
            return {};   // items have no rows below them
        return hijos.value(presup.s(size_t(fila), "CODIGO"));
    };

    // Item amounts (the chapter band's rule) and branch totals over the whole tree.
    std::vector<ImportePartida> importes(n);
    auto datos = [&](size_t r) {
        return DatosPartida{presup.d(r, "PREMOB"), presup.d(r, "PREMAT"), presup.d(r, "MEDAUX"), presup.d(r, "BENIND"),
                            presup.d(r, "CANT")};
    };
    for (size_t r = 0; r < n; ++r)
        if (presup.n(r, "NIVEL") == 9)
            importes[r] = CalculaImportePartida(datos(r), datosObra, dec, BandaPartida::Partidas);
    std::vector<double> totalRama(n, 0);
    std::vector<bool> sumada(n, false);
    std::function<double(int, int)> rama = [&](int fila, int depth) -> double {
        if (presup.n(size_t(fila), "NIVEL") == 9)
            return importes[size_t(fila)].total;
        if (sumada[size_t(fila)])
            return totalRama[size_t(fila)];
        sumada[size_t(fila)] = true;
        double sum = 0;
        if (depth < 64)   // a tree that loops on itself is not followed for ever
            for (int h : hijosDe(fila))
                sum += rama(h, depth + 1);
        totalRama[size_t(fila)] = sum;
        return sum;
    };

    const QString capIni = op.capInicial.trimmed(), capFin = op.capFinal.trimmed();
    auto enRango = [&](size_t r) {
        const QString cap = presup.s(r, "CAP");
        return cap > QLatin1String("00") && (capIni.isEmpty() || cap >= capIni) && (capFin.isEmpty() || cap <= capFin);
    };

    // Tables.
    auto nueva = [&](const QString &name, const QStringList &fields, const QString &master = QString()) -> ReportTable & {
        out.tablas[name] = ReportTable(name, fields, master);
        return out.tablas[name];
    };
    const QStringList capCalc = {QStringLiteral("POSCAP"), QStringLiteral("TOTCAP"), QStringLiteral("SUPCAPS"),
                                 QStringLiteral("PORCAP"), QStringLiteral("TOTCAPCERT"), QStringLiteral("TOTCAPDIVISA")};
    ReportTable &capitulos = nueva(QStringLiteral("frCapitulos"), kPresupFields + capCalc);
    const QStringList bandas = {QStringLiteral("frPartidas"), QStringLiteral("frSubPartidas"), QStringLiteral("frSubFinal"),
                                QStringLiteral("frFinal")};
    const QStringList medBandas = {QStringLiteral("frMediciones"), QStringLiteral("frSubMediciones"),
                                   QStringLiteral("frSubFinalMediciones"), QStringLiteral("frFinalMediciones")};
    const QStringList descBandas = {QStringLiteral("frDescompuestos"), QStringLiteral("frSubDescompuestos"),
                                    QStringLiteral("frSubFinalDescompuestos"), QStringLiteral("frFinalDescompuestos")};
    for (int i = 0; i < bandas.size(); ++i) {
        nueva(bandas[i], kPresupFields + kItemCalc, i == 0 ? QStringLiteral("frCapitulos") : bandas[i - 1]);
        nueva(medBandas[i], kMedicFields + QStringList{QStringLiteral("TOTLIN")}, bandas[i]);
        nueva(descBandas[i], kDescompFields + QStringList{QStringLiteral("TOTLIN"), QStringLiteral("TOTLINCOST")}, bandas[i]);
    }
    ReportTable &subCapitulos = nueva(QStringLiteral("frSubCapitulosDB"), kPresupFields + kItemCalc);
    ReportTable &cuadro = nueva(QStringLiteral("frCuadroDescompuestos"),
                                kPresupFields + kItemCalc + QStringList{QStringLiteral("POSPRESUP")});
    ReportTable &descCuadro = nueva(QStringLiteral("frDescompuestosCuadro"),
                                    kDescompFields + QStringList{QStringLiteral("TOTLIN"), QStringLiteral("TOTLINCOST")},
                                    QStringLiteral("frCuadroDescompuestos"));
    ReportTable &notas = nueva(QStringLiteral("FrNotas"), {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                                           QStringLiteral("SUBCAP"), QStringLiteral("NOTA")},
                               QStringLiteral("frCapitulos"));

    // Lines.
    const Rows medic = op.medicion ? readRows(obra, QStringLiteral("MEDIC.DBF"), kMedicFields, {}, "NUMPRE", numPre) : Rows{};
    Rows descomp = readRows(obra, QStringLiteral("DESCOMP.DBF"), kDescompFields, {}, "NUMPRE", numPre);
    const auto medPorPartida = lineasPorPartida(medic);
    const auto descPorPartida = lineasPorPartida(descomp);
    const bool filtraTipos = op.precios && !(op.manoObra && op.materiales && op.maquinaria && op.industriales);
    auto tipoImpreso = [&](const QString &tipo) {
        if (!filtraTipos)
            return true;
        return (op.manoObra && tipo == QLatin1String("0")) || (op.materiales && tipo == QLatin1String("1")) ||
               (op.maquinaria && tipo == QLatin1String("2")) || (op.industriales && tipo == QLatin1String("3"));
    };

    auto copiaFila = [&](ReportTable &t, int row, size_t r) {
        for (int i = 0; i < kPresupFields.size(); ++i)
            t.set(row, kPresupFields[i], presup.rows[r][i]);
    };
    auto importeFila = [&](ReportTable &t, int row, size_t r, BandaPartida banda) {
        const bool capitulo = presup.s(r, "SUBCAP") == QLatin1String("0000") || presup.n(r, "NIVEL") < 9;
        if (capitulo) {
            // Chapter rows never show a quantity or prices.
            t.set(row, QStringLiteral("CANT"), QVariant());
            t.set(row, QStringLiteral("TOTCAP"), rama(int(r), 0));
            return;
        }
        const ImportePartida imp = CalculaImportePartida(datos(r), datosObra, dec, banda);
        t.set(row, QStringLiteral("PRECIO"), imp.precio);
        t.set(row, QStringLiteral("TOTPARTIDA"), imp.total);
        t.set(row, QStringLiteral("TOTPARTCOST"), imp.coste);
        if (datosObra.valMoneda != 0) {
            const double pd = data::RoundDec(imp.precio * datosObra.valMoneda, dec.precio);
            t.set(row, QStringLiteral("PRECIODIVISA"), pd);
            t.set(row, QStringLiteral("TOTALDIVISA"), presup.d(r, "CANT") * pd);
        }
    };
    auto lineas = [&](size_t r, int band, int bandRow) {
        const QString key = claveLinea(presup.s(r, "NOBRA"), presup.s(r, "MASTER"), presup.s(r, "SUBCAP"));
        ReportTable &med = out.tablas[medBandas[band]];
        for (int m : medPorPartida.value(key)) {
            const int row = med.addRow(bandRow);
            for (int i = 0; i < kMedicFields.size(); ++i)
                med.set(row, kMedicFields[i], medic.rows[size_t(m)][i]);
            const double cant = medic.d(size_t(m), "CANT"), d1 = medic.d(size_t(m), "DIM1"), d2 = medic.d(size_t(m), "DIM2"),
                         d3 = medic.d(size_t(m), "DIM3");
            med.set(row, QStringLiteral("TOTLIN"), TotalLineaMedicion(cant, d1, d2, d3));
            // Dimensions that are zero print blank.
            for (const char *f : {"CANT", "DIM1", "DIM2", "DIM3"})
                if (medic.d(size_t(m), f) == 0)
                    med.set(row, QLatin1String(f), QVariant());
        }
        ReportTable &des = out.tablas[descBandas[band]];
        for (int d : descPorPartida.value(key)) {
            if (!tipoImpreso(descomp.s(size_t(d), "TIPO")))
                continue;
            const int row = des.addRow(bandRow);
            for (int i = 0; i < kDescompFields.size(); ++i)
                des.set(row, kDescompFields[i], descomp.rows[size_t(d)][i]);
            const double cant = descomp.d(size_t(d), "CANT"), factor = descomp.d(size_t(d), "FACTOR");
            des.set(row, QStringLiteral("TOTLIN"), TotalLineaDescompuesto(descomp.d(size_t(d), "PRECIO"), factor, cant));
            des.set(row, QStringLiteral("TOTLINCOST"), TotalLineaDescompuesto(descomp.d(size_t(d), "PCOST"), factor, cant));
        }
    };

    std::vector<QString> posicion(n);
    const BandaPartida reglas[] = {BandaPartida::Partidas, BandaPartida::SubPartidas, BandaPartida::SubFinal,
                                   BandaPartida::SubFinal};
    // Rows below `fila` into band `band` (rows deeper than the last band go into it too).
    std::function<void(int, int, int, const QString &, int)> baja = [&](int fila, int band, int masterRow,
                                                                        const QString &pos, int depth) {
        int numero = 0;
        for (int h : hijosDe(fila)) {
            const size_t r = size_t(h);
            const int nivel = presup.n(r, "NIVEL");
            if (nivel < 9 && nivel > op.nivelMaximo)
                continue;
            ReportTable &t = out.tablas[bandas[band]];
            const int row = t.addRow(masterRow);
            copiaFila(t, row, r);
            const QString p = PosicionHija(pos, ++numero);
            posicion[r] = p;
            t.set(row, QStringLiteral("POS"), p);
            importeFila(t, row, r, reglas[band]);
            if (nivel == 9) {
                ++out.partidas;
                lineas(r, band, row);
            } else if (depth < 64) {
                if (band + 1 < bandas.size())
                    baja(h, band + 1, row, p, depth + 1);
                else
                    baja(h, band, masterRow, p, depth + 1);
            }
        }
    };

    // Chapters.
    QVector<int> capRows;
    int numeroCap = 0;
    double totalCapitulos = 0;
    for (int i : orden) {
        const size_t r = size_t(i);
        if (presup.n(r, "NIVEL") != 1 || !enRango(r))
            continue;
        const int row = capitulos.addRow();
        copiaFila(capitulos, row, r);
        const QString pos = NumeroPosicion(++numeroCap);
        posicion[r] = pos;
        capitulos.set(row, QStringLiteral("POSCAP"), pos);
        const double total = rama(i, 0);
        totalCapitulos += total;
        capitulos.set(row, QStringLiteral("TOTCAP"), total);
        bool sub = false;
        for (int h : hijosDe(i))
            sub = sub || presup.n(size_t(h), "NIVEL") < 9;
        capitulos.set(row, QStringLiteral("SUPCAPS"), sub);
        capitulos.set(row, QStringLiteral("TOTCAPCERT"), 0.0);
        if (datosObra.valMoneda != 0)
            capitulos.set(row, QStringLiteral("TOTCAPDIVISA"), total * datosObra.valMoneda);
        capRows.append(i);
        if (!op.soloCapitulos)
            baja(i, 0, row, pos, 0);
    }
    for (int row = 0; row < capitulos.rowCount(); ++row)
        capitulos.set(row, QStringLiteral("PORCAP"),
                      PorcentajeCapitulo(capitulos.value(row, QStringLiteral("TOTCAP")).toDouble(), totalCapitulos));

    // Every chapter and sub-chapter, and the price-decomposition table.
    for (int i : orden) {
        const size_t r = size_t(i);
        const int nivel = presup.n(r, "NIVEL");
        if (nivel >= 1 && nivel < 9) {
            const int row = subCapitulos.addRow();
            copiaFila(subCapitulos, row, r);
            subCapitulos.set(row, QStringLiteral("POS"), posicion[r]);
            subCapitulos.set(row, QStringLiteral("TOTCAP"), rama(i, 0));
        } else if (nivel == 9 && enRango(r)) {
            const int row = cuadro.addRow();
            copiaFila(cuadro, row, r);
            importeFila(cuadro, row, r, BandaPartida::Partidas);
            cuadro.set(row, QStringLiteral("POS"), posicion[r]);
            cuadro.set(row, QStringLiteral("POSPRESUP"), posicion[r]);
            const QString key = claveLinea(presup.s(r, "NOBRA"), presup.s(r, "MASTER"), presup.s(r, "SUBCAP"));
            for (int d : descPorPartida.value(key)) {
                if (!tipoImpreso(descomp.s(size_t(d), "TIPO")))
                    continue;
                const int lr = descCuadro.addRow(row);
                for (int k = 0; k < kDescompFields.size(); ++k)
                    descCuadro.set(lr, kDescompFields[k], descomp.rows[size_t(d)][k]);
                const double cant = descomp.d(size_t(d), "CANT"), factor = descomp.d(size_t(d), "FACTOR");
                descCuadro.set(lr, QStringLiteral("TOTLIN"), TotalLineaDescompuesto(descomp.d(size_t(d), "PRECIO"), factor, cant));
                descCuadro.set(lr, QStringLiteral("TOTLINCOST"), TotalLineaDescompuesto(descomp.d(size_t(d), "PCOST"), factor, cant));
            }
        }
    }

    // Notes of each chapter.
    const Rows notaRows = readRows(obra, QStringLiteral("NOTAPRE.DBF"), notas.fields(), {QStringLiteral("NOTA")}, "NUMPRE", numPre);
    for (int c = 0; c < capitulos.rowCount(); ++c) {
        const QString cap = capitulos.value(c, QStringLiteral("CAP")).toString();
        const QString subcap = capitulos.value(c, QStringLiteral("SUBCAP")).toString();
        for (size_t r = 0; r < notaRows.rows.size(); ++r) {
            if (notaRows.s(r, "CAP") != cap || notaRows.s(r, "SUBCAP") != subcap)
                continue;
            const int row = notas.addRow(c);
            for (const QString &f : notas.fields())
                notas.set(row, f, notaRows.rows[r][notaRows.col.value(f)]);
        }
    }

    // Resource totals.
    {
        InformePresupuesto t = PreparaInformeConceptos(obra, numPre, op.empresa);
        out.tablas[QStringLiteral("FrTotales")] = std::move(t.tablas[QStringLiteral("FrTotales")]);
    }

    // Closing concepts and the summary lines.
    Rows conceptos = readRows(obra, QStringLiteral("CONCEPT.DBF"), kConceptFields, {}, "NUMPRE", numPre);
    tablaConceptos(out, conceptos, fitpre, ficha);
    double ejecucion = 0;
    for (size_t r = 0; r < n; ++r)
        if (presup.n(r, "NIVEL") == 9 && enRango(r))
            ejecucion += EjecucionPartida(datos(r), dec.precio);
    out.ejecucion = ejecucion;
    Rows conceptosOrden = conceptos; // already in ORDEN order
    const double benind = ficha >= 0 ? fitpre.d(size_t(ficha), "BENIND") : 0.0;
    const bool benPto = ficha >= 0 && fitpre.b(size_t(ficha), "BENPTO");
    const QList<LineaResumen> lineasResumen = ResumenPresupuesto(ejecucion, benind, benPto, conceptosDe(conceptosOrden));
    ReportTable &resumen = nueva(QStringLiteral("DBResumenConceptos"), {QStringLiteral("CONCEPTO"), QStringLiteral("IMPORTE")});
    for (const LineaResumen &l : lineasResumen) {
        const int row = resumen.addRow();
        resumen.set(row, QStringLiteral("CONCEPTO"), l.concepto);
        resumen.set(row, QStringLiteral("IMPORTE"), l.importe);
    }
    out.totalPresupuesto = TotalResumen(lineasResumen);

    // The header row budget templates print under the summary: the total and its words.
    const QStringList cabFields = CamposCabecera();
    ReportTable &cabecera = nueva(QStringLiteral("Cabecera"), cabFields);
    const int cab = cabecera.addRow();
    const double total = data::RoundDec(out.totalPresupuesto, 2);
    cabecera.set(cab, QStringLiteral("COL1"), QStringLiteral("TOTAL PRESUPUESTO"));
    cabecera.set(cab, QStringLiteral("COL3"), ImporteEnLetras(total));
    cabecera.set(cab, QStringLiteral("NUM1"), ejecucion);
    cabecera.set(cab, QStringLiteral("NUM2"), total);

    // What the print options hide.
    for (const QString &b : bandas + QStringList{QStringLiteral("frCuadroDescompuestos"), QStringLiteral("frSubCapitulosDB")}) {
        ReportTable &t = out.tablas[b];
        for (const char *f : {"PRECIO", "TOTPARTIDA", "PRECIODIVISA", "TOTALDIVISA"})
            t.setFieldVisible(QLatin1String(f), op.precios);
        t.setFieldVisible(QStringLiteral("DESC1"), op.descripcion);
    }
    capitulos.setFieldVisible(QStringLiteral("TOTCAP"), op.precios);
    out.tablas[QStringLiteral("frSubCapitulosDB")].setFieldVisible(QStringLiteral("TOTCAP"), op.precios);
    resumen.setFieldVisible(QStringLiteral("IMPORTE"), op.precios);
    return out;
}

InformePresupuesto PreparaInformeFichaObra(data::Connection &obra, const QString &numPre, const QVariantHash &empresa)
{
    InformePresupuesto out;
    const Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    const int ficha = filaFicha(fitpre, numPre.trimmed());
    tablasComunes(out, fitpre, ficha, empresa);
    // The card's own band walks a copy of the works row: FrObras stays on it for the page
    // header and footer, which a walk to its end would leave with nothing to show.
    {
        const ReportTable &obras = out.tablas.at(QStringLiteral("FrObras"));
        ReportTable copia(QStringLiteral("FrFichaObra"), obras.fields());
        for (int r = 0; r < obras.rowCount(); ++r) {
            const int row = copia.addRow();
            for (const QString &f : obras.fields())
                copia.set(row, f, obras.value(r, f));
        }
        out.tablas[copia.name()] = std::move(copia);
    }
    const QString numero = ficha >= 0 ? fitpre.s(size_t(ficha), "NUMERO") : numPre.trimmed();
    Rows conceptos = readRows(obra, QStringLiteral("CONCEPT.DBF"), kConceptFields, {}, "NUMPRE", numero);
    tablaConceptos(out, conceptos, fitpre, ficha);
    const QStringList subFields = {QStringLiteral("NOBRA"), QStringLiteral("ORDEN"), QStringLiteral("TIPO"),
                                   QStringLiteral("NOMBRE"), QStringLiteral("TELCONT"), QStringLiteral("CODI"),
                                   QStringLiteral("CONTRATO"), QStringLiteral("FECCONT"), QStringLiteral("IMPCONT")};
    const Rows sub = readRows(obra, QStringLiteral("SUBCONT.DBF"), subFields, {});
    ReportTable t(QStringLiteral("FrSubContratas"), subFields);
    for (size_t r = 0; r < sub.rows.size(); ++r) {
        const int row = t.addRow();
        for (int i = 0; i < subFields.size(); ++i)
            t.set(row, subFields[i], sub.rows[r][i]);
    }
    out.tablas[t.name()] = std::move(t);
    return out;
}

InformePresupuesto PreparaInformeConceptos(data::Connection &obra, const QString &numPre, const QVariantHash &empresa)
{
    InformePresupuesto out;
    const Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    tablasComunes(out, fitpre, filaFicha(fitpre, numPre.trimmed()), empresa);
    Rows tot = numPre.trimmed().isEmpty()
                   ? readRows(obra, QStringLiteral("TOTALES.DBF"), kTotalesFields, {})
                   : readRows(obra, QStringLiteral("TOTALES.DBF"), kTotalesFields, {}, "NUMPRE", numPre.trimmed());
    std::vector<int> orden(tot.rows.size());
    for (size_t i = 0; i < orden.size(); ++i)
        orden[i] = int(i);
    // Index NUMPRE;TIPO;CODIGO.
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        const auto ka = std::make_tuple(tot.s(size_t(a), "NUMPRE"), tot.s(size_t(a), "TIPO"), tot.s(size_t(a), "CODIGO"));
        const auto kb = std::make_tuple(tot.s(size_t(b), "NUMPRE"), tot.s(size_t(b), "TIPO"), tot.s(size_t(b), "CODIGO"));
        return ka < kb;
    });
    ReportTable t(QStringLiteral("FrTotales"), kTotalesFields + QStringList{QStringLiteral("TOTAL"), QStringLiteral("TOTALCOST"),
                                                                            QStringLiteral("TIPOMAT")});
    for (int i : orden) {
        const size_t r = size_t(i);
        const int row = t.addRow();
        for (int k = 0; k < kTotalesFields.size(); ++k)
            t.set(row, kTotalesFields[k], tot.rows[r][k]);
        t.set(row, QStringLiteral("TOTAL"), data::RoundDec(tot.d(r, "CANT") * tot.d(r, "PRECIO"), 4));
        t.set(row, QStringLiteral("TOTALCOST"), data::RoundDec(tot.d(r, "CANT") * tot.d(r, "PCOST"), 4));
        if (!tot.s(r, "TIPO").isEmpty())
            t.set(row, QStringLiteral("TIPOMAT"), TipoMaterial(tot.s(r, "TIPO")));
    }
    out.tablas[t.name()] = std::move(t);
    return out;
}

InformePresupuesto PreparaInformeBasePrecios(data::Connection &general, const QVariantHash &empresa)
{
    InformePresupuesto out;
    tablasComunes(out, Rows{}, -1, empresa);
    const QStringList capFields = {QStringLiteral("CAP"), QStringLiteral("DESCAP")};
    const QStringList parFields = {QStringLiteral("CAP"), QStringLiteral("SUBCAP"), QStringLiteral("CODIGO"), QStringLiteral("UD"),
                                   QStringLiteral("DENOMPRE"), QStringLiteral("PREMOB"), QStringLiteral("PREMAT"),
                                   QStringLiteral("MEDAUX")};
    Rows caps = readRows(general, QStringLiteral("DBCAPITULO.dbf"), capFields, {});
    Rows pars = readRows(general, QStringLiteral("DBCodpre.DBF"), parFields, {});
    std::stable_sort(caps.rows.begin(), caps.rows.end(),
                     [](const QVariantList &a, const QVariantList &b) { return a[0].toString() < b[0].toString(); });
    QHash<QString, QVector<int>> porCap;
    for (size_t r = 0; r < pars.rows.size(); ++r)
        porCap[pars.s(r, "CAP")].append(int(r));
    for (QVector<int> &v : porCap)
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return pars.s(size_t(a), "CODIGO") < pars.s(size_t(b), "CODIGO"); });
    ReportTable capitulos(QStringLiteral("frBaseCapitulos"), capFields);
    ReportTable partidas(QStringLiteral("frBasePartidas"), parFields, QStringLiteral("frBaseCapitulos"));
    for (size_t c = 0; c < caps.rows.size(); ++c) {
        const int row = capitulos.addRow();
        for (int i = 0; i < capFields.size(); ++i)
            capitulos.set(row, capFields[i], caps.rows[c][i]);
        for (int p : porCap.value(caps.s(c, "CAP"))) {
            const int pr = partidas.addRow(row);
            for (int i = 0; i < parFields.size(); ++i)
                partidas.set(pr, parFields[i], pars.rows[size_t(p)][i]);
        }
    }
    out.tablas[capitulos.name()] = std::move(capitulos);
    out.tablas[partidas.name()] = std::move(partidas);
    return out;
}

} // namespace reports
