/*
 * Runs the register's wiring before the price base's, on the same module.
 */
#include "works/WorksWiring.h"

#include "works/OpenWorksWiring.h"
#include "works/PriceBase.h"

namespace works {

void WireGeneral(TDMGeneral &dm)
{
    EnlazaDMGeneral(dm);
    EnlazaBasePrecios(dm);
}

} // namespace works
