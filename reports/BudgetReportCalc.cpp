/*
 * Works out the figures and texts of a printed budget as plain functions that keep no state
 * between calls. A row's price comes from the shared pricing rule and its amounts are built on
 * that rounded price, with separate rounding for works in euros and for the rest. The summary
 * takes the execution amount through the shared closing rule and gives labelled lines, which are
 * then added up for the total. Smaller helpers number positions, total measurement and
 * decomposition lines, and write amounts in words.
 */
#include "reports/BudgetReportCalc.h"

#include "core/PimbrelText.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "works/PrecioUnitario.h"

#include <cmath>

namespace reports {

namespace {

double r(int decimals, double x)
{
    return data::RoundDec(x, decimals);
}

} // namespace

ImportePartida CalculaImportePartida(const DatosPartida &p, const DatosObraInforme &obra, const DecimalesInforme &dec,
                                     BandaPartida banda)
{
    // Auxiliary means of 5 % give 1.05. It is applied to the cost only; the sale price gets its
    // percentages inside PrecioUnitarioVenta.
    const double kAux = 1 + p.medaux / 100;
    ImportePartida out;
    if (obra.enEuros) {
        out.precio = works::PrecioUnitarioVenta(p.premob, p.medaux, p.benind, dec.precio);
        // The amount keeps the unit-price decimals, not the totals' ones.
        out.total = r(dec.precio, out.precio * p.cant);
        // The unit cost is rounded before it is multiplied: 10 with 5 % gives 10.50, and a
        // quantity of 3 gives 31.50.
        const double coste = r(dec.precio, p.premat * kAux);
        out.coste = r(dec.precio, p.cant * coste);
        return out;
    }
    out.precio = works::PrecioUnitarioVenta(p.premob, p.medaux, p.benind, 0);
    double coste = 0;
    // The bands differ in what is rounded first. With a price of 1000, a quantity of 2.344 and two
    // quantity decimals, Partidas and SubPartidas give 2344 but SubFinal gives 2340. Only Partidas
    // keeps decimals in the unit cost.
    switch (banda) {
    case BandaPartida::Partidas:
        out.total = r(0, out.precio * p.cant);
        coste = r(obra.decPrecCoste, p.premat * kAux);
        break;
    case BandaPartida::SubPartidas:
        out.total = r(0, out.precio * p.cant);
        coste = r(0, p.premat * kAux);
        break;
    case BandaPartida::SubFinal:
        out.total = r(0, out.precio * r(dec.cantidad, p.cant));
        coste = r(0, p.premat * kAux);
        break;
    }
    // The cost uses the quantity as stored in all bands, also in SubFinal, where the sale amount
    // uses the rounded one.
    out.coste = r(0, p.cant * coste);
    return out;
}

QString NumeroPosicion(int numero)
{
    return data::FormatFloat(QStringLiteral("000"), numero);
}

QString PosicionHija(const QString &padre, int numero)
{
    return padre + QLatin1Char('.') + NumeroPosicion(numero);
}

double TotalLineaMedicion(double cant, double dim1, double dim2, double dim3)
{
    // A zero dimension counts as 1, so 2 x 3.5 x 0 x 2 gives 14. The quantity is not treated so:
    // zero there makes the line zero.
    auto d = [](double x) { return x != 0 ? x : 1.0; };
    return cant * d(dim1) * d(dim2) * d(dim3);
}

double TotalLineaDescompuesto(double precio, double factor, double cant)
{
    const double total = factor != 0 ? precio * factor * cant : precio * cant;
    return r(4, total);
}

QString TipoMaterial(const QString &tipo)
{
    bool ok = false;
    const int n = tipo.trimmed().toInt(&ok);
    // toInt gives 0 on failure, so without this test an empty or non-numeric kind would be named
    // as labour.
    if (!ok)
        return {};
    switch (n) {
    case 0: return QStringLiteral("MANO DE OBRA");
    case 1: return QStringLiteral("MATERIALES");
    case 2: return QStringLiteral("MAQUINARIA");
    case 3: return QStringLiteral("OFICIOS");
    case 4: return QStringLiteral("PARTIDAS SIN DESCOMPONER");
    default: return {};
    }
}

double EjecucionPartida(const DatosPartida &p, int decPrecio)
{
    return works::ImportePartidaVenta(p.premob, p.medaux, p.benind, p.cant, decPrecio);
}

// The order must be kept, because ResumenPresupuesto matches the amounts to the concepts by
// position.
std::vector<works::ConceptoCierre> ConceptosCierre(const QList<ConceptoPresupuesto> &conceptos)
{
    std::vector<works::ConceptoCierre> out;
    out.reserve(size_t(conceptos.size()));
    for (const ConceptoPresupuesto &c : conceptos)
        out.push_back({c.descrip, c.porcen, c.importe, c.dto, c.acumula});
    return out;
}

QList<LineaResumen> ResumenPresupuesto(double ejecucion, double benind, bool benPto,
                                       const QList<ConceptoPresupuesto> &conceptos)
{
    QList<LineaResumen> out;
    out.append({QStringLiteral("IMPORTE EJECUCION MATERIAL"), ejecucion});
    const works::CierrePresupuesto cierre = works::AplicaConceptosCierre(ejecucion, benind, benPto, ConceptosCierre(conceptos));
    // The profit gets no line when it is zero or already inside the prices.
    if (benind != 0 && !benPto)
        out.append({data::FormatFloat(QStringLiteral("##0.00"), benind) + QStringLiteral(" % BENEFICIO INDUSTRIAL"),
                    cierre.beneficio});
    for (qsizetype i = 0; i < conceptos.size(); ++i) {
        const ConceptoPresupuesto &c = conceptos[i];
        out.append({data::FormatFloat(QStringLiteral("##0.00"), c.porcen) + QLatin1Char(' ') + c.descrip.trimmed(),
                    cierre.importes[size_t(i)]});
    }
    return out;
}

// Adds the amounts as they stand, so a discount lowers the total only if its line carries a
// negative amount.
double TotalResumen(const QList<LineaResumen> &lineas)
{
    double total = 0;
    for (const LineaResumen &l : lineas)
        total += l.importe;
    return total;
}

QString ImporteEnLetras(double importe)
{
    QString texto = core::SignedAmountToWords(importe);
    // The first character is left as it came and the rest is put in capitals.
    if (texto.size() > 1)
        texto = texto.left(1) + texto.mid(1).toUpper();
    // The words come with doubled inner blanks where the pieces meet; printed, one blank reads right.
    return texto.simplified();
}

double PorcentajeCapitulo(double totalCapitulo, double totalPresupuesto)
{
    // Written as a negation so that a total that is not a number also gives 0, besides zero and
    // negative ones. A chapter of 250 in a budget of 1000 gives 25.
    if (!(totalPresupuesto > 0))
        return 0;
    return totalCapitulo / totalPresupuesto * 100;
}

} // namespace reports
