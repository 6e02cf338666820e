#pragma once
// The certifications subsystem's hooks (app/Subsystems.cpp): its rules on the certification
// datasets of the general module and of every works module live here, not in those modules.

#include "works/TDMObraFwd.h"

class TDMGeneral;

namespace certifications {

// Rules on the general module's certification datasets (none yet).
void WireGeneral(TDMGeneral &dm);
// Rules on a works module's certification datasets; run as the module is built, before its
// tables open: the budgeted quantity (CANTPRE) of a certified item, the date (DATA) of a
// certification summary line's certification, and the row rules and amounts of
// CertificacionReglas.h.
void WireObra(works::TDMObra &obra);

} // namespace certifications
