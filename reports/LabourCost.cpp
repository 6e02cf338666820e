/*
 * Turns a worker's labour lines and pay settings into the figures that head his listing. The lines
 * are first totalled into hours, overtime and allowances; the header builder then takes those
 * totals, with the advances already summed by the caller, and picks amounts by the kind of pay.
 */
#include "reports/LabourCost.h"

#include "workreports/ControlPersonal.h"

#include <QLocale>

namespace reports {

HorasTrabajador CalculaHorasTrabajador(const std::vector<LineaHoras> &lineas)
{
    // The day's overtime is the work reports' own rule.
    QVector<workreports::LineaHoras> dias;
    dias.reserve(int(lineas.size()));
    HorasTrabajador out;
    for (const LineaHoras &l : lineas) {
        dias.push_back({l.fecha, l.normales, l.extra, 0});
        out.dietas += l.dieta;
    }
    // Lines of 6, 4 and 4 normal hours on one date come back as 8 normal and 6 extra, so the sum
    // below still gives 14.
    const workreports::HorasMes h = workreports::SumaHorasMes(dias);
    out.horas = h.normales + h.extras;
    out.extra = h.extras;
    return out;
}

bool AnticipoEnIntervalo(const Anticipo &a, const QDate &desde, const QDate &hasta)
{
    if (a.descontado || !desde.isValid() || !hasta.isValid())
        return false;
    // Counting months this way makes neighbours differ by one across a year end: December 2023 is
    // 24288, January 2024 is 24289.
    const int mes = a.anyo * 12 + a.mes;
    return mes >= desde.year() * 12 + desde.month() && mes <= hasta.year() * 12 + hasta.month();
}

QString MesesIntervalo(const QDate &desde, const QDate &hasta)
{
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QString de = desde.isValid() ? es.monthName(desde.month()) : QString();
    if (!hasta.isValid() || desde.month() == hasta.month())
        return de;
    return de + QLatin1Char('/') + es.monthName(hasta.month());
}

CabeceraCoste CabeceraCosteTrabajador(const DatosCosteTrabajador &t, const HorasTrabajador &horas, double anticipos,
                                      const QDate &desde, const QDate &hasta)
{
    CabeceraCoste c;
    c.desde = desde;
    c.hasta = hasta;
    c.meses = MesesIntervalo(desde, hasta);
    c.num1 = horas.extra;
    c.num2 = t.pCostHExt;
    c.num3 = t.fijo;
    c.num4 = horas.dietas;
    if (t.tipoPago.trimmed() == QLatin1String("1"))
        c.num1 = 0;
    c.num5 = anticipos;
    // Comes after the fixed-pay test so that it wins: a worker with both settings shows all his
    // hours, not zero.
    if (t.soloHoras) {
        c.num1 = horas.horas;
        c.num2 = t.pCostH;
    }
    return c;
}

} // namespace reports
