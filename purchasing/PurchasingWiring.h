#pragma once
// The purchasing subsystem's hooks (app/Subsystems.cpp): its rules on the warehouse and purchasing datasets of the
// general module and of every works module live here, not in those modules.

#include "works/TDMObraFwd.h"

class TDMGeneral;

namespace purchasing {

// Rules on the general module's datasets; run at start-up right after the module is built.
void WireGeneral(TDMGeneral &dm);
// Rules on a works module's datasets; run as each works module is built, before its tables
// open.
void WireObra(works::TDMObra &obra);

} // namespace purchasing
