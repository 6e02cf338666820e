#include "workreports/WorkReportsWiring.h"

namespace workreports {

// No rules of this subsystem are hooked on yet.
void WireGeneral(TDMGeneral &)
{
}

void WireObra(works::TDMObra &)
{
}

} // namespace workreports
