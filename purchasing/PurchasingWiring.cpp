#include "purchasing/PurchasingWiring.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "purchasing/SupplierRules.h"

namespace purchasing {

void WireGeneral(TDMGeneral &dm)
{
    TDMGeneral *g = &dm;
    if (data::Field *codi = dm.Proveedores->findField(QStringLiteral("CODI")))
        codi->onSetText = [g](data::Field &f, const QString &text) { ProveedoresCODISetText(*g, f, text); };
}

void WireObra(works::TDMObra &)
{
}

} // namespace purchasing
