/*
 * Works out the figures of a budget's summary: cost per square metre, closing lines, chapter
 * totals and their share, and built surface. The closing lines take their amounts from
 * AplicaConceptosCierre, and the branch and budget totals come from TDMObra, so here they are only
 * gathered and formatted. Functions that walk a shared cursor hold a guard on it while they do.
 */
#include "works/ResumenPresup.h"

#include "works/ConceptosCierre.h"

#include "data/Dataset.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "works/TDMObra.h"

namespace works {

namespace {

// The peseta's fixed rate to the euro.
constexpr double kPesetasEuro = 166.386;

} // namespace

Repercusion CalculaRepercusion(double totalPresup, double supConst)
{
    Repercusion r;
    // For 100000 € over 200 m² this gives 500 €/m² and 83193 Pta/m². The pesetas come from the
    // full total, not from the rounded euros. A zero or negative surface shows zeros instead of
    // dividing.
    if (supConst > 0) {
        r.porM2 = totalPresup / supConst;
        r.euros = data::FormatFloat(QStringLiteral("###0.00"), r.porM2) + QStringLiteral(" €/m²");
        r.pesetas = data::FormatFloat(QStringLiteral("###,##0"), totalPresup * kPesetasEuro / supConst)
                    + QStringLiteral(" Pta/m²");
    } else {
        r.euros = data::FormatFloat(QStringLiteral("###0.00"), 0) + QStringLiteral(" €/m²");
        r.pesetas = data::FormatFloat(QStringLiteral("###,##0"), 0) + QStringLiteral(" Pta/m²");
    }
    return r;
}

LineasResumen CalculaLineasResumen(const QString &totalTexto, data::Dataset &conceptos, double benInd, bool benPto)
{
    LineasResumen out;
    double t = 0;
    if (!totalTexto.trimmed().isEmpty()) {
        // The label shows "1.234,56": without its thousands dots it reads with a decimal comma.
        QString texto = totalTexto.trimmed();
        // The dots must go before the comma becomes one: "1.234,56" turns into "1234,56" and then
        // "1234.56". A text with a decimal point would be misread, "12.50" as 1250.
        texto.remove(QLatin1Char('.'));
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        t = texto.toDouble(&ok);
        if (!ok)
            t = 0;
    }
    out.resumen << QStringLiteral("SUMAN.............. ");
    // The text is shown as received, even when it could not be read and the calculation starts
    // from 0. Each label added to resumen has its amount added to valores, so the two lists stay
    // in step.
    out.valores << totalTexto;
    std::vector<ConceptoCierre> lista;
    if (conceptos.active()) {
        data::CursorGuard keep(conceptos);
        // DTO, ACUMULA and IMPORT may be missing from the dataset; they then count as false and 0.
        auto flag = [&](const char *f) {
            const data::Field *field = conceptos.findField(QLatin1String(f));
            return field && field->asBoolean();
        };
        auto num = [&](const char *f) {
            const data::Field *field = conceptos.findField(QLatin1String(f));
            return field ? field->asFloat() : 0.0;
        };
        for (conceptos.first(); !conceptos.eof(); conceptos.next())
            lista.push_back({conceptos["DESCRIP"].asString().trimmed(), conceptos["PORCEN"].asFloat(), num("IMPORT"), flag("DTO"),
                             flag("ACUMULA")});
    }
    // The concepts as every total of the budget takes them, the certification's included.
    const CierrePresupuesto cierre = AplicaConceptosCierre(t, benInd, benPto, lista);
    // With benPto set the industrial benefit gets no line of its own, though it is still passed to
    // the calculation above.
    if (benInd != 0 && !benPto) {
        out.resumen << data::FormatFloat(QStringLiteral("###.##"), benInd) + QStringLiteral(" % BENEFICIO INDUSTRIAL");
        out.valores << data::FormatFloat(QStringLiteral("###,##0.00"), cierre.beneficio);
    }
    for (size_t i = 0; i < lista.size(); ++i) {
        // importes is read by the position of the concept in lista, so both must keep the same
        // order.
        out.resumen << data::FormatFloat(QStringLiteral("###.##"), lista[i].porcen) + QLatin1Char(' ') + lista[i].descrip;
        out.valores << data::FormatFloat(QStringLiteral("###,##0.00"), cierre.importes[i]);
    }
    out.resumen << QStringLiteral("TOTAL PRESUPUESTO.. ");
    out.valores << data::FormatFloat(QStringLiteral("###,###,##0.00"), cierre.total);
    out.total = cierre.total;
    return out;
}

QHash<QString, double> TotalesCapitulos(TDMObra &dm, const QString &numPre)
{
    QHash<QString, double> out;
    QStringList capitulos;
    {
        // The codes are collected first and the guards end with this block, so TotalRama runs with
        // the cursor already restored. The row's number is trimmed but numPre is not, so it must
        // come without padding.
        data::Table &aux = *dm.PresupAux;
        data::CursorGuard keep(aux);
        data::ControlsGuard quiet(aux);
        for (aux.first(); !aux.eof(); aux.next())
            if (aux["NUMPRE"].asString().trimmed() == numPre
                && aux.fieldByName(QStringLiteral("NIVEL")).asInteger() == 1)
                capitulos << aux["CODIGO"].asString().trimmed();
    }
    for (const QString &cap : capitulos)
        out.insert(cap, dm.TotalRama(numPre, cap).venta);
    return out;
}

double ImportePresupuesto(TDMObra &dm, const QString &numPre)
{
    double impo = 0;
    {
        data::Table &f = *dm.FitObraAux;
        data::CursorGuard keep(f);
        f.refresh();
        if (f.locate(QStringLiteral("NUMERO"), {numPre}))
            impo = f["IMPO"].asFloat();
    }
    // A missing card row and a stored amount of 0 are treated alike: the total is calculated from
    // the budget.
    if (impo == 0)
        impo = dm.TotalPresupuesto(numPre).venta;
    return impo;
}

double PorcentajeObra(double totalCapitulo, double importe)
{
    // A chapter of 25000 in a budget of 200000 gives 12.5; a budget of 0 gives 0 rather than a
    // division by zero.
    return importe == 0 ? 0 : totalCapitulo / importe * 100;
}

double SumaSuperficies(data::Dataset &det)
{
    double sum = 0;
    data::CursorGuard keep(det);
    data::ControlsGuard quiet(det);
    // Adds units times surface, so 2 units of 45.5 count 91. It walks the rows the dataset
    // currently lets through, so any range or filter set on it decides what is summed.
    for (det.first(); !det.eof(); det.next())
        sum += det["UD"].asFloat() * det["SUP"].asFloat();
    return sum;
}

void ActualizaSuperficieConstruida(TDMObra &dm)
{
    data::Table &det = *dm.DetSuperficies;
    det.checkBrowseMode();
    const double sum = SumaSuperficies(det);
    data::Table &f = *dm.FitObra;
    // An edit already under way on the card is continued, and the post below then also saves its
    // other pending changes.
    if (!f.editing())
        f.edit();
    f.fieldByName(QStringLiteral("SUPCONST")).setAsFloat(sum);
    f.post();
}

} // namespace works
