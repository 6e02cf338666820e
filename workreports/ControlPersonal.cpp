/*
 * Works out what a worker is due for one month. CalculaControlPersonal reads the worker's card,
 * the month's labour lines and the advances, has SumaHorasMes split the hours, and hands the
 * result to Importes for the amounts. Importes can also be called alone after a price change, but
 * it relies on the hours, diets and advances already being filled in.
 */
#include "workreports/ControlPersonal.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"

#include <map>

#include <algorithm>
#include <cmath>

namespace workreports {

HorasMes SumaHorasMes(const QVector<LineaHoras> &lineas)
{
    HorasMes h;
    // Hours are gathered by day before the limit is applied. Two lines of 5 normal hours on one
    // date make 10, so 8 stay normal and 2 become extra; taken line by line, neither would pass
    // the limit.
    std::map<QDate, double> normalesDia;
    for (const LineaHoras &l : lineas) {
        normalesDia[l.fecha] += l.normales;
        h.extras += l.extras;
        // Rounding line by line matters: 0.5 gives 0 and 1.5 gives 2, so two lines of 0.5 add up
        // to 0, not 1.
        h.dietas += int(std::nearbyint(l.dietas));   // the default rounding: halves to even
    }
    for (const auto &[dia, normales] : normalesDia) {
        h.normales += std::min(normales, kHorasNormalesDia);
        h.extras += std::max(0.0, normales - kHorasNormalesDia);
    }
    return h;
}

void Importes(ControlMes &c)
{
    // Each amount is rounded before it is added, so the total agrees with the amounts shown.
    const auto importe = [](double x) { return data::Currency::fromDouble(data::RoundDec(x, 4)); };
    c.importeNormales = c.calculaNormales ? importe(c.precioNormal * c.horas.normales) : data::Currency();
    c.importeExtras = importe(c.precioExtra * c.horas.extras);
    const data::Currency fijo = importe(c.fijo);
    // Advances are held as a negative amount, so adding them deducts them. With pay type "1",
    // fixed pay of 1000, diets of 50 and advances of -200, the total is 850 whatever the hours.
    if (c.tipoPago == QLatin1String("0") || c.tipoPago == QLatin1String("2"))
        c.total = fijo + c.importeNormales + c.importeExtras + c.importeDietas + c.anticipos;
    else
        c.total = fijo + c.importeDietas + c.anticipos;
}

ControlMes CalculaControlPersonal(TDMGeneral &dm, const QString &codi, int anyo, int mes)
{
    ControlMes c;
    data::Connection &con = *dm.BravonettaGeneral;
    data::Table personal(con, QStringLiteral("Personal.dbf"));
    personal.setIndexFieldNames(QStringLiteral("CODI"));
    personal.open();
    // A blank or unknown code returns the empty result, with `existe` false and zero amounts.
    if (codi.trimmed().isEmpty() || !personal.findKey({codi}))
        return c;
    c.existe = true;
    auto num = [&](const char *f) { return personal.fieldByName(QLatin1String(f)).asFloat(); };
    c.nombre = (personal.fieldByName(QStringLiteral("NOM")).asString().trimmed() + QLatin1Char(' ')
                + personal.fieldByName(QStringLiteral("LLIN1")).asString().trimmed() + QLatin1Char(' ')
                + personal.fieldByName(QStringLiteral("LLIN2")).asString().trimmed())
                   .trimmed();
    c.soloHoras = personal.fieldByName(QStringLiteral("SOLOHORAS")).asBoolean();
    c.tipoPago = personal.fieldByName(QStringLiteral("TIPOPAGO")).asString().trimmed();
    c.precioNormal = num("PCOSTH");
    c.precioExtra = c.soloHoras ? num("PCOSTH") : num("PCOSTHEXT");
    c.precioDieta = num("DIETA");
    c.fijo = num("FIJO");
    c.calculaNormales = c.soloHoras;

    const QDate primero(anyo, mes, 1);
    // The first of the next month less one day gives the right end for any month: for February
    // 2024, 1 March less a day is the 29th.
    const QDate ultimo = primero.addMonths(1).addDays(-1);
    data::Table lineas(con, QStringLiteral("PartePersonal.dbf"));
    lineas.setIndexFieldNames(QStringLiteral("CODI;DATA"));
    lineas.open();
    // The index on worker and date lets one range pick the month, both end days included.
    lineas.setRange({codi, primero}, {codi, ultimo});
    QVector<LineaHoras> l;
    for (lineas.first(); !lineas.eof(); lineas.next())
        l.push_back({lineas.fieldByName(QStringLiteral("DATA")).asDate(), lineas.fieldByName(QStringLiteral("CANTHN")).asFloat(),
                     lineas.fieldByName(QStringLiteral("CANTHE")).asFloat(), lineas.fieldByName(QStringLiteral("DIETA")).asFloat()});
    c.horas = SumaHorasMes(l);
    c.importeDietas = data::Currency::fromDouble(data::RoundDec(c.precioDieta * c.horas.dietas, 4));

    // Advances due for deduction this month and not deducted yet.
    data::Table anticipos(con, QStringLiteral("ANTICIP.dbf"));
    anticipos.setIndexFieldNames(QStringLiteral("CODI;DATA"));
    anticipos.open();
    // The range covers all the worker's advances, because the deduction month is not in the index.
    // One dated in March with MESDTO 4 counts in April.
    anticipos.setRange({codi});
    data::Currency suma;
    for (anticipos.first(); !anticipos.eof(); anticipos.next())
        if (!anticipos.fieldByName(QStringLiteral("DESCONT")).asBoolean()
            && anticipos.fieldByName(QStringLiteral("MESDTO")).asInteger() == mes
            && anticipos.fieldByName(QStringLiteral("ANYDTO")).asInteger() == anyo)
            suma += data::Currency::fromDouble(anticipos.fieldByName(QStringLiteral("IMPORTE")).asFloat());
    c.anticipos = data::Currency() - suma;
    Importes(c);
    return c;
}

} // namespace workreports
