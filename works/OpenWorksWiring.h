#pragma once
// Ties the works subsystem to the general data module once it exists: the register's rules on
// Obras and ObrasAux (new-record defaults, calculated fields, the year-then-counter order) and
// what opening a works reads of the general module. The program calls it right after creating
// TDMGeneral; the general module cannot call down into the works subsystem itself.

class TDMGeneral;

namespace works {

// Closes Obras, ObrasAux and DenomObras, orders them by the NUMP tag, declares the register's
// calculated fields, wires ObrasNewRecord and the calculated-field rules, opens them again,
// and sets the context every works opener uses (SetOpenWorksContext), with the opening of the
// reports module's tables. Freeing the reports module is its owner's: the program sets
// openWorksContext().modulo.liberaInformes.
void EnlazaDMGeneral(TDMGeneral &dm);

} // namespace works
