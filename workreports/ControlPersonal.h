#pragma once
// A worker's month of labour: the normal and extra hours of his labour lines with at most 8
// normal hours a day, the diets, his fixed monthly pay and the advances due for deduction that
// month, and what he is to be paid.

#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <QVector>

class TDMGeneral;

namespace workreports {

// Normal hours a day; the rest of a day's normal hours are paid as extra hours.
inline constexpr double kHorasNormalesDia = 8;

struct LineaHoras {
    QDate fecha;
    double normales = 0, extras = 0, dietas = 0;
};

struct HorasMes {
    double normales = 0, extras = 0;
    int dietas = 0;
};

// The hours of `lineas` (in any order): on each day the first 8 normal hours stay normal and
// the rest, with every extra hour, are extra; each line's diets are rounded half to even. The
// one rule of a day's overtime: the labour listings count theirs with it too.
HorasMes SumaHorasMes(const QVector<LineaHoras> &lineas);

// What the window shows for one worker and month. Prices and the fixed pay start from the
// worker's card; the window may change them and compute the amounts again (Importes).
struct ControlMes {
    bool existe = false;       // the worker is on file
    QString nombre;
    bool soloHoras = false;    // both hour kinds at the normal-hour price; the normal hours are always paid
    QString tipoPago;          // "0" hours, "1" fixed pay only, "2" hours + fixed, "3" piecework
    HorasMes horas;
    double precioNormal = 0, precioExtra = 0, precioDieta = 0, fijo = 0;
    bool calculaNormales = false;
    data::Currency importeNormales, importeExtras, importeDietas, anticipos, total;
};

// The month `mes`/`anyo` of worker `codi` (Personal.dbf, PartePersonal.dbf, ANTICIP.dbf).
ControlMes CalculaControlPersonal(TDMGeneral &dm, const QString &codi, int anyo, int mes);

// The amounts and the total from the hours, the prices, the fixed pay and the tick (the diets
// and the advances stay as they are).
void Importes(ControlMes &c);

} // namespace workreports
