#include "sales/DueDates.h"

#include <cmath>

namespace sales {

namespace {

QDate conDia(const QDate &d, int dia)
{
    return QDate(d.year(), d.month(), std::min(dia, d.daysInMonth()));
}

} // namespace

QList<QDate> FechasVencimiento(const QDate &fechaFactura, const PlazosPago &plazos, int diaPago)
{
    QList<QDate> out;
    if (!fechaFactura.isValid() || plazos.numVtos <= 0)
        return out;
    QDate fecha;
    if (plazos.vtoMes) {
        // Whole months, half to even: 45 days are two months, 15 days none.
        const int meses = int(std::nearbyint(plazos.diasIni / 30.0));
        fecha = fechaFactura.addMonths(meses);   // keeps the day, or the month's last one
    } else {
        fecha = fechaFactura.addDays(plazos.diasIni);
    }
    for (int i = 0; i < plazos.numVtos; ++i) {
        if (i > 0)
            fecha = fecha.addDays(plazos.dias);
        if (diaPago > 0) {
            if (i == 0 && fecha.day() > diaPago)
                fecha = QDate(fecha.year(), fecha.month(), 1).addMonths(1);
            fecha = conDia(fecha, diaPago);
        }
        out << fecha;
    }
    return out;
}

} // namespace sales
