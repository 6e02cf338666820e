#pragma once
// The dates of an invoice's due dates from its payment method and the client's payment day.

#include <QDate>
#include <QList>

namespace sales {

struct PlazosPago {
    int numVtos = 0;     // NUMVTOS
    int diasIni = 0;     // DIASINI: to the first due date
    int dias = 0;        // DIAS: between due dates
    bool vtoMes = false; // VTOMES: the first date moves by whole months
};

// `numVtos` dates (none when it is 0 or less). The client's payment day `diaPago` (0: none)
// sets the day of each date, the last day of a shorter month; the first date moves to the
// next month first when its day was already past the payment day.
QList<QDate> FechasVencimiento(const QDate &fechaFactura, const PlazosPago &plazos, int diaPago);

} // namespace sales
