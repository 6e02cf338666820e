// The budget window's decomposition lines and the material catalogue: the material search of
// a line's code and the material card of a line.

#include "works/ui/budget/TFrmPresup.h"

#include "core/TDMGeneral.h"
#include "core/ui/ServiciosMateriales.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "works/TDMObra.h"

#include <algorithm>

void TFrmPresup::BuscaCodiMatEdtCustomDlg()
{
    TDMObra *dm = DMObra();
    if (!dm || DescompuestoGrid->ReadOnly() || !dm->Presup->active() || dm->Presup->isEmpty())
        return;
    if (BuscaMaterialLinea(this, *dm->Descompuesto, [](const std::function<void()> &f) { RunDataAction(f); }).isEmpty())
        return;
    const int c = DescompuestoGrid->Model()->ColumnOfField(QStringLiteral("DESCLINEA"));
    if (c >= 0)
        DescompuestoGrid->setCurrentIndex(DescompuestoGrid->model()->index(std::max(DescompuestoGrid->Model()->CurrentRow(), 0), c));
}

bool TFrmPresup::AbreMaterialLinea()
{
    TDMObra *dm = DMObra();
    if (!dm || !DMGeneral)
        return false;
    return MuestraMaterialLinea(*DMGeneral->BravonettaGeneral, *dm->Descompuesto,
                                [](const std::function<void()> &f) { RunDataAction(f); });
}
