#pragma once
// The report templates that ship with the program, in the engine's own format, and the rows
// that list them in a new database's report catalogue (INFCONTROL.dbf) for its company. A
// firm copies one and changes it in the designer; the program never overwrites a template
// file that is already in the reports folder.

#include "report/ReportTemplate.h"

#include <QList>
#include <QString>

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

// When the catalogue holds no row at all (a new database): writes the shipped templates that
// are missing into the reports folder and lists them in the catalogue for the current company.
// Returns the number of catalogue rows added.
int SiembraCatalogoInformes(TDMGeneral &dm);

} // namespace reports
