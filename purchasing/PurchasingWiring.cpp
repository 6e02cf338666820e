#include "purchasing/PurchasingWiring.h"

namespace purchasing {

// No rules of this subsystem are hooked on yet.
void WireGeneral(TDMGeneral &)
{
}

void WireObra(works::TDMObra &)
{
}

} // namespace purchasing
