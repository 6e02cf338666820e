/*
 * Calculates the amounts, running balances and fixed texts that listing rows show beside their
 * stored fields. Each function works only on its arguments and keeps no state, so rows can be
 * computed in any order; only the statement balances depend on the order of their input. Amounts
 * are rounded to four decimals at each stored step, and where that rounding falls differs between
 * the kinds of line.
 */
#include "reports/ListingCalc.h"

#include "data/Currency.h"

namespace reports {

namespace {
// Currency fields hold four decimals.
double c4(double x)
{
    return data::RoundDec(x, 4);
}
} // namespace

// Billing 150 against a cost of 100 gives 50, and billing 80 gives -20. The zero test avoids the
// division and leaves the margin blank instead of infinite.
QVariant PorcentajeBeneficio(double fact, double cost)
{
    if (cost == 0)
        return {};
    return (fact / cost - 1) * 100;
}

ImportesLinea LineaPersonal(double cantHN, double cantHE, double cantFact, double costHN, double costHE,
                            double preuFact, double dto)
{
    ImportesLinea o;
    o.pvpNet = c4(preuFact - dto * preuFact / 100);
    o.totCostReal = c4(cantHN * costHN + cantHE * costHE);
    // Multiplies the unrounded net price, not pvpNet: 0.3333 less 10 % is 0.29997, so 1000 units
    // bill 299.97, where the rounded 0.3 would bill 300.
    o.totFact = c4((preuFact - dto / 100 * preuFact) * cantFact);
    o.totCost = c4((cantHN + cantHE) * costHN);
    o.porBen = PorcentajeBeneficio(o.totFact, o.totCost);
    return o;
}

// Here each kind of hour is costed at its own rate in totCost itself. The net prices, totCostReal
// and the margin keep their defaults.
ImportesLinea LineaPersonalAux(double cantHN, double cantHE, double cantFact, double costHN, double costHE,
                               double preuFact)
{
    ImportesLinea o;
    o.totCost = c4(cantHN * costHN + cantHE * costHE);
    o.totFact = c4(cantFact * preuFact);
    return o;
}

ImportesLinea LineaMaterial(double cant, double preuCost, double dto, double preuFact, double dtoVta)
{
    ImportesLinea o;
    o.pCostNet = c4(preuCost - dto * preuCost / 100);
    o.pvpNet = c4(preuFact - dtoVta * preuFact / 100);
    // The totals start from the net prices already rounded, so the printed unit price times the
    // quantity agrees with the printed total.
    o.totCost = c4(o.pCostNet * cant);
    o.totFact = c4(o.pvpNet * cant);
    o.porBen = PorcentajeBeneficio(o.totFact, o.totCost);
    return o;
}

ImportesLinea LineaIndustrial(double cant, double pCost, double dto, double pFact, double dtoVta)
{
    ImportesLinea o;
    o.pCostNet = c4(pCost - pCost * dto / 100);
    o.pvpNet = c4(pFact - pFact * dtoVta / 100);
    o.totCost = c4(o.pCostNet * cant);
    o.totFact = c4(o.pvpNet * cant);
    o.porBen = PorcentajeBeneficio(o.totFact, o.totCost);
    return o;
}

double CosteSuministro(double cant, double pCost, double dto)
{
    return c4(cant * c4(pCost - dto * pCost / 100));
}

std::vector<SaldoMovimiento> SaldosPorMovimiento(double anterior, double anteriorContable,
                                                 const std::vector<MovimientoCuenta> &movimientos)
{
    std::vector<SaldoMovimiento> out;
    out.reserve(movimientos.size());
    double saldo = c4(anterior), contable = c4(anteriorContable);
    for (const MovimientoCuenta &m : movimientos) {
        // Each balance is rounded before the next entry builds on it. From 100 and 100, a debit of
        // 50 with 5 retained gives 150 and 145; a credit of 30 then gives 120 and 115.
        saldo = c4(saldo + m.debe - m.haber);
        contable = c4(contable + m.debe - m.haber - m.retencion);
        out.push_back({saldo, contable});
    }
    return out;
}

// Only an exit subtracts; entries, returns and any other or empty kind count as positive.
int FactorDocumentoAlmacen(const QString &tipo)
{
    return tipo.trimmed() == QLatin1String("1") ? -1 : 1;
}

QString TextoDocumentoAlmacen(const QString &tipo)
{
    const QString t = tipo.trimmed();
    if (t == QLatin1String("0"))
        return QStringLiteral("ENTRADA DE ALMACEN");
    if (t == QLatin1String("1"))
        return QStringLiteral("SALIDA DE ALMACEN");
    if (t == QLatin1String("2"))
        return QStringLiteral("DEVOLUCION DE OBRA");
    return {};
}

QString TipoLineaAlmacen(const QString &tipo)
{
    const QString t = tipo.trimmed();
    if (t == QLatin1String("0"))
        return QStringLiteral("E");
    if (t == QLatin1String("1"))
        return QStringLiteral("S");
    if (t == QLatin1String("2"))
        return QStringLiteral("D");
    if (t == QLatin1String("9"))
        return QStringLiteral("I");
    return {};
}

bool LineaAlmacenEnFechas(const QString &tipoLinea, bool documentoHallado, const QDate &fechaDocumento,
                          const QDate &desde, const QDate &hasta)
{
    // The order of the tests matters: a missing document and an inventory line pass before the
    // date is looked at, because an invalid date is refused even when both bounds are open.
    if (!documentoHallado)
        return true;
    if (tipoLinea.trimmed() == QLatin1String("9"))
        return true;
    if (!fechaDocumento.isValid())
        return false;
    return (!desde.isValid() || fechaDocumento >= desde) && (!hasta.isValid() || fechaDocumento <= hasta);
}

QString RupturaParte(const QDate &fecha, const QString &tipo, int numPart)
{
    // Meant to be compared for equality: the day comes first, so the keys do not sort by date.
    return fecha.toString(QStringLiteral("dd/MM/yyyy")) + tipo.trimmed() + QString::number(numPart);
}

QString NombrePresupuestoParte(const QString &numPre, const QString &denomObra, const QVariant &denomPresupuesto)
{
    if (numPre.trimmed() == QLatin1String("0000"))
        return denomObra.trimmed();
    if (!denomPresupuesto.isValid() || denomPresupuesto.isNull())
        return QStringLiteral("Presupuesto NO EXISTE");
    return denomPresupuesto.toString().trimmed();
}

} // namespace reports
