#include "costs/CostsWiring.h"

namespace costs {

// No rules of this subsystem are hooked on yet.
void WireGeneral(TDMGeneral &)
{
}

void WireObra(works::TDMObra &)
{
}

} // namespace costs
