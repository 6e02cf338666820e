#pragma once
// The workreports subsystem's hooks (app/Subsystems.cpp): its rules on the work-report datasets of the
// general module and of every works module live here, not in those modules.

#include "works/TDMObraFwd.h"

class TDMGeneral;

namespace workreports {

// Rules on the general module's datasets; run at start-up right after the module is built.
void WireGeneral(TDMGeneral &dm);
// Rules on a works module's datasets; run as each works module is built, before its tables
// open.
void WireObra(works::TDMObra &obra);

} // namespace workreports
