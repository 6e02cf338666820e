/*
 * Reads a budget's closing concepts and runs a net amount through them. The reader filters the
 * rows by budget and works and sorts them; the calculation then takes them strictly in the order
 * given, because a concept can change the base of those after it. Both result vectors run parallel
 * to the input.
 */
#include "works/ConceptosCierre.h"

#include "data/Currency.h"
#include "data/Dataset.h"

#include <algorithm>

namespace works {

CierrePresupuesto AplicaConceptosCierre(double neto, double benInd, bool benPto, const std::vector<ConceptoCierre> &conceptos,
                                        bool moneda)
{
    auto m = [moneda](double x) { return moneda ? data::Currency::fromDouble(x).toDouble() : x; };
    CierrePresupuesto out;
    const double base0 = m(neto);
    double total = base0, base = base0;
    // Profit joins the total but not the base: with net 1000, 6% profit and a 10% discount, the
    // amounts are 60 and -100, the total 960. Only if that discount accumulates does the next
    // percentage apply to 960.
    if (benInd != 0 && !benPto) {
        out.beneficio = m(benInd / 100 * base);
        total = m(total + out.beneficio);
    }
    for (const ConceptoCierre &c : conceptos) {
        double importe = 0;
        if (c.porcen != 0)
            importe = (c.dto ? -1 : 1) * m(c.porcen / 100 * base);
        else if (c.dto)
            importe = -m(c.importe);
        total = m(total + importe);
        out.importes.push_back(importe);
        out.acumulados.push_back(total);
        if (c.acumula)
            base = total;
    }
    out.total = total;
    return out;
}

std::vector<ConceptoCierre> LeeConceptosCierre(data::Dataset &k, const QString &codigoObra, const QString &numPre)
{
    struct Fila {
        int orden;
        ConceptoCierre c;
    };
    std::vector<Fila> filas;
    const QString numpre = numPre.trimmed().left(4);
    data::CursorGuard keep(k);
    for (k.first(); !k.eof(); k.next()) {
        if (k["NUMPRE"].asString().trimmed() != numpre)
            continue;
        const QString obra = k["OBRA"].asString().trimmed();
        if (!codigoObra.isEmpty() && !codigoObra.trimmed().startsWith(obra))
            continue;
        filas.push_back({k["ORDEN"].asInteger(),
                         {k["DESCRIP"].asString().trimmed(), k["PORCEN"].asFloat(), k["IMPORT"].asFloat(),
                          k["DTO"].asBoolean(), k["ACUMULA"].asBoolean()}});
    }
    // Stable, so concepts with the same ORDEN keep the cursor's order.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila &a, const Fila &b) { return a.orden < b.orden; });
    std::vector<ConceptoCierre> out;
    out.reserve(filas.size());
    for (Fila &f : filas)
        out.push_back(std::move(f.c));
    return out;
}

} // namespace works
