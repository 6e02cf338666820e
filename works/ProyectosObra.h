#pragma once
// The budgets ("proyectos") of one works, read and changed straight in its folder without
// opening the works: the list the budgets window shows, the change of a budget's state and
// the conversion of a budget kept by administration into a priced one, which carries its
// work reports along.

#include <QDate>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace works {

struct ProyectoObra {
    QString nobra;
    QString numpre;
    QString denompre;
    QDate data;        // the budget's works-card date
    QString estat;     // "" priced, "L" locked, "A" annulled, "D" administration, "F" invoiced
    QString cliente;   // the works card's client name and code
    QString codclient;
};

// "PRESUPUESTO", "BLOQUEADO", ... by state; the grid's image index (0, 1, 2, 4, 5).
QString NombreEstadoProyecto(const QString &estat);
int IndiceTipoProyecto(const QString &estat);

// One entry per budget root row of the works folder's CODPRE.DBF (NIVEL 0), dates and
// clients from its FITPRE.DBF; with `accBase`, first a "0000" entry named after the works.
// Sorted by budget number.
QList<ProyectoObra> LeeProyectosObra(const QString &carpetaObra, const QString &codigoObra,
                                     const QString &denomObra, bool accBase);

// Sets the state of budget `numpre` on its root row (DataError when there is none).
void CambiaEstadoProyecto(const QString &carpetaObra, const QString &numpre, const QString &estat);

// A budget by administration becomes a priced one: its root row loses state and lock, its
// works-card row gets TIPOBRA 0, and every work report of the works and budget of type "A"
// (and each of its labour, material and subcontract lines) becomes type "P". Returns the
// number of reports converted.
int ConvierteAdministracionAPresupuesto(const QString &carpetaObra, data::Connection &general,
                                        const QString &codigoObra, const QString &numpre);

} // namespace works
