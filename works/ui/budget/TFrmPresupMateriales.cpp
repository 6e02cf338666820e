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
    data::Table &lineas = *dm->Descompuesto;
    RunDataAction([&] {
        if (lineas.state() == data::DatasetState::Browse && lineas.isEmpty())
            lineas.append();
    });
    // The search opens on the line's description.
    const QString descripcion = lineas.fieldByName(QStringLiteral("DESCLINEA")).asString().trimmed();
    const QString codigo = BuscaMaterial(this, QString(), descripcion);
    if (codigo.isEmpty())
        return;
    RunDataAction([&] {
        if (!lineas.editing())
            lineas.edit();
        lineas.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
    });
    const int c = DescompuestoGrid->Model()->ColumnOfField(QStringLiteral("DESCLINEA"));
    if (c >= 0)
        DescompuestoGrid->setCurrentIndex(DescompuestoGrid->model()->index(std::max(DescompuestoGrid->Model()->CurrentRow(), 0), c));
}

bool TFrmPresup::AbreMaterialLinea()
{
    TDMObra *dm = DMObra();
    if (!dm || !DMGeneral || !dm->Descompuesto->active() || dm->Descompuesto->isEmpty())
        return false;
    const QString codigo = dm->Descompuesto->fieldByName(QStringLiteral("CODIGO")).asString().trimmed();
    if (codigo.isEmpty())
        return false;
    bool material = false;
    RunDataAction([&] {
        data::Table materiales(*DMGeneral->BravonettaGeneral, QStringLiteral("Materiales.dbf"), QStringLiteral("Materiales"));
        materiales.setIndexFieldNames(QStringLiteral("CODI"));
        materiales.open();
        material = materiales.findKey({codigo});
    });
    return material && MuestraMateriales(codigo);
}
