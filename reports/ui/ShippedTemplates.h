#pragma once
// The report templates that ship with the program, in the engine's own format, and the rows
// that list them in a new database's report catalogue (INFCONTROL.dbf) for its company. A
// firm copies one and changes it in the designer; the program never overwrites a template
// file that is already in the reports folder.

#include "report/ReportTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDMGeneral;

namespace reports {

struct PlantillaServida {
    int tipo = 0;               // report type of the catalogue
    QString nombre;             // caption in the catalogue
    QString fichero;            // file name in the reports folder
    report::ReportTemplate plantilla;
};

// Every shipped template.
QList<PlantillaServida> PlantillasServidas();

// When the catalogue holds no row at all (a new database): lists the shipped templates in the
// catalogue for the current company, under the catalogue's lock (another workstation starting
// the same new database at once finds it filled); then ReponePlantillasServidas. Returns the
// number of catalogue rows added.
int SiembraCatalogoInformes(TDMGeneral &dm);

// Writes into the reports folder the shipped templates that the catalogue names and the folder
// lacks, and those found empty or unreadable (a write cut short by a full disk); an unreadable
// one is kept beside as "<file>.ilegible". What was written again is told as a repair; a write
// that fails is told as a warning (and tried again at the next start). Returns the failures.
QStringList ReponePlantillasServidas(TDMGeneral &dm);

} // namespace reports
