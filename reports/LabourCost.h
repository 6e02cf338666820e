#pragma once
// A worker's labour cost over an interval, as the cost and personnel listings print it above
// his lines: hours, overtime, allowances and the salary advances to deduct in the interval's
// months. One routine for every listing that prints it.

#include <QDate>
#include <QString>
#include <vector>

namespace reports {

// One labour line of the worker.
struct LineaHoras {
    QDate fecha;
    double normales = 0;   // CANTHN
    double extra = 0;      // CANTHE
    double dieta = 0;      // DIETA
};

struct HorasTrabajador {
    double horas = 0;    // every hour, normal and extra
    double extra = 0;    // overtime: the extra hours, plus each day's normal hours beyond 8
    double dietas = 0;
};

// The hours of `lineas` (any order). A day's normal hours beyond 8 count as overtime once for
// the day, however many lines make them up: 6, 4 and 4 normal hours give 6.
HorasTrabajador CalculaHorasTrabajador(const std::vector<LineaHoras> &lineas);

// An advance of salary (ANTICIP.dbf).
struct Anticipo {
    int mes = 0, anyo = 0;        // MESDTO, ANYDTO: when it is deducted
    bool descontado = false;      // DESCONT
    double importe = 0;
};
// Whether an advance not yet deducted falls due in a month of `desde`..`hasta`, months taken
// with their years (an interval across the year end reaches the next year's months).
bool AnticipoEnIntervalo(const Anticipo &a, const QDate &desde, const QDate &hasta);

// The worker's fields the header reads (Personal.dbf).
struct DatosCosteTrabajador {
    QString tipoPago;         // TIPOPAGO: "1" fixed pay, no overtime
    bool soloHoras = false;   // SOLOHORAS: paid by the hour
    double pCostH = 0, pCostHExt = 0, fijo = 0;
};

// The header row of a worker: FEC1, FEC2, COL1 (the interval's month names), NUM1 overtime (or
// every hour when paid by the hour, none with fixed pay), NUM2 its rate, NUM3 the fixed pay,
// NUM4 the allowances, NUM5 the advances to deduct.
struct CabeceraCoste {
    QDate desde, hasta;
    QString meses;
    double num1 = 0, num2 = 0, num3 = 0, num4 = 0, num5 = 0;
};
CabeceraCoste CabeceraCosteTrabajador(const DatosCosteTrabajador &trabajador, const HorasTrabajador &horas,
                                      double anticipos, const QDate &desde, const QDate &hasta);

// "marzo" for an interval within one month number, "marzo/abril" across two.
QString MesesIntervalo(const QDate &desde, const QDate &hasta);

} // namespace reports
