#pragma once
// Material lines that carry a report's number but another project: a warehouse exit or a
// project changed afterwards leaves them out of the report's key, so the report does not show
// them. The work-report window warns about them and offers to bring them under the report's
// project.

#include <QString>

class TDMGeneral;

namespace workreports {

// Lines of report `numPart` (material and auxiliary means alike) whose project is not `numPre`.
int LineasMaterialOtroProyecto(TDMGeneral &dm, int numPart, const QString &numPre);
// Those lines take project `numPre`, all or none; how many moved.
int IncorporaLineasMaterial(TDMGeneral &dm, int numPart, const QString &numPre);

} // namespace workreports
