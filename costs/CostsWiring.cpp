#include "costs/CostsWiring.h"

namespace costs {

// The cost structure has no rules on the modules' datasets: it is built, from the budgets, by the
// windows that show it (costs/EstructuraCostes.h), and the cost tags are written by those that set
// them (costs/Imputacion.h).
void WireGeneral(TDMGeneral &)
{
}

void WireObra(works::TDMObra &)
{
}

} // namespace costs
