#pragma once
// The works subsystem's row of the program's table of subsystems (app/Subsystems.cpp).
// Its rules on the works module are the module's own, so it has no works-module hook.

class TDMGeneral;

namespace works {

// The works register's rules and the price base's rules on the general module, and what
// opening a works reads of it (EnlazaDMGeneral, EnlazaBasePrecios).
void WireGeneral(TDMGeneral &dm);

} // namespace works
