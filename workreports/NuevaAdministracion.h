#pragma once
// "Nueva" of the work-report window: a new project of a works billed by administration, with
// its works-card row, a locked budget root in state "D" and the root of its cost structure;
// the works' reports without project move to the pseudo-project "0000", which the works card
// now accepts. Written straight in the works folder and the general tables, in one write.

#include "core/ServiciosPartes.h"

#include <QDateTime>
#include <QString>
#include <QVariantHash>
#include <QVector>

class TDMGeneral;

namespace workreports {

// The client fields a project card copies from the works' first card row and the report's
// header card lets the user edit.
const QStringList &CamposClienteProyecto();

// Those fields of the first card row of the works folder `carpeta` (empty without a card).
QVariantHash ClienteFichaObra(const QString &carpeta);

// `nombre`, trimmed, is the name of one of `proyectos` (exact, case kept).
bool NombreProyectoUsado(const QVector<ProyectoObra> &proyectos, const QString &nombre);

// The number of the new card row of works folder `carpeta`: the last NUMERO plus one (1 for
// none, or for a NUMERO that is no number), four digits.
QString SiguienteNumeroProyecto(const QString &carpeta);

// Creates the project in works `obra` (folder `carpeta`) named `nombre`, with the client data
// `cliente`; returns its number. All of it or nothing.
QString CreaProyectoAdministracion(TDMGeneral &dm, const QString &obra, const QString &carpeta, const QString &nombre,
                                   const QVariantHash &cliente, const QDateTime &ahora = QDateTime::currentDateTime());

} // namespace workreports
