/*
 * Lets a form ask for a works by its code and turn that code into the works' folder.
 * CreaFilasObraPresupuesto builds the input rows, filling the code box through LlenaCodigosObra;
 * BuscaCodigoObra writes a code picked in a search dialog into that box, and CarpetaDeCodigoObra
 * resolves a code to a path. They all read the same ObrasAux dataset, so the functions that move
 * its cursor themselves hold a CursorGuard meanwhile.
 */
#include "works/ui/EligeObra.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/FieldWidth.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "works/ui/TFrmRecalculaPresup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace works {

// The box's input mask keeps its slash when no digit is typed, so an empty box reads "/": that
// gives an empty code, while " 12/2024 " gives "12/2024".
QString CodigoObraDeCaja(const QString &texto)
{
    const QString t = texto.trimmed();
    return t == QLatin1String("/") ? QString() : t;
}

void LlenaCodigosObra(QComboBox &box, TDMGeneral &dm)
{
    // Must come before the mask is set, since a combo box has no line edit until it is editable.
    // NoInsert keeps typed codes out of the list.
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setMinimumContentsLength(10);
    {
        data::Dataset &obras = *dm.ObrasAux;
        data::CursorGuard keep(obras);
        // Without this, a filter or range left on the shared dataset would shorten the list.
        obras.setFiltered(false);
        obras.cancelRange();
        for (obras.first(); !obras.eof(); obras.next())
            box.addItem(obras.fieldByName(QStringLiteral("NUMP")).asString().trimmed());
    }
    box.lineEdit()->setInputMask(QStringLiteral("###/####"));
    widgets::ClickGoesToFirstBlank(box.lineEdit());
}

QToolButton *BotonBuscaObras(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("Buscar Obras (F3)"));
    return b;
}

void BuscaCodigoObra(QWidget *parent, QComboBox &box, TDMGeneral &dm)
{
    if (dm.ObrasAux->isEmpty()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    const QVariant code = BuscaCodigo(parent, QStringLiteral("Búsqueda de Obras"), *dm.ObrasAux,
                                      GridColumns({{"NUMP", 10, "CODIGO"}, {"DENOM", 50, "DENOMINACION"}}),
                                      QStringLiteral("NUMP"), QStringLiteral("NUMP"));
    // An invalid result means nothing was chosen, and the box keeps its text. The focus returns to
    // the box either way.
    if (code.isValid())
        box.setEditText(code.toString().trimmed());
    box.setFocus();
}

// An empty result covers a blank code, an unknown one and a location that UbicacionObraValida
// rejects. `nombre` is optional; it is untouched in the first two cases but already filled in the
// third, so judge success by the returned path.
QString CarpetaDeCodigoObra(TDMGeneral &dm, const QString &codigo, QString *nombre)
{
    const QString code = codigo.trimmed();
    if (code.isEmpty() || code == QLatin1String("/"))
        return {};
    data::Dataset &obras = *dm.ObrasAux;
    data::CursorGuard keep(obras);
    obras.setFiltered(false);
    obras.cancelRange();
    if (!obras.locate(QStringLiteral("NUMP"), {code}))
        return {};
    if (nombre)
        *nombre = obras.fieldByName(QStringLiteral("DENOM")).asString().trimmed();
    const QString ubicacion = obras.fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
    if (!core::UbicacionObraValida(ubicacion))
        return {};
    return core::RutaCarpetaObra(dm.CarpetaObras, ubicacion);
}

// The widgets belong to `parent`, but the grid layout has no owner until the caller installs it.
// The budget list starts disabled and nothing here fills or enables it, nor connects the search
// button: that is left to the caller.
FilasObraPresupuesto CreaFilasObraPresupuesto(QWidget *parent, TDMGeneral &dm)
{
    FilasObraPresupuesto f;
    f.obra = new QComboBox(parent);
    LlenaCodigosObra(*f.obra, dm);
    f.busca = BotonBuscaObras(parent);
    f.nombre = new QLabel(parent);
    auto *obraLbl = new QLabel(QStringLiteral("&Obra"), parent);
    obraLbl->setBuddy(f.obra);

    f.presupuestos = new TListaPresupuestos(parent);
    f.presupuestos->setMinimumContentsLength(40);
    f.presupuestos->setEnabled(false);
    auto *presLbl = new QLabel(QStringLiteral("Presupuesto "), parent);
    presLbl->setBuddy(f.presupuestos);

    f.grid = new QGridLayout;
    auto *obraRow = new QHBoxLayout;
    obraRow->addWidget(f.obra);
    obraRow->addWidget(f.busca);
    obraRow->addWidget(f.nombre, 1);
    f.grid->addWidget(obraLbl, 0, 0);
    f.grid->addLayout(obraRow, 0, 1);
    f.grid->addWidget(presLbl, 1, 0);
    f.grid->addWidget(f.presupuestos, 1, 1);
    return f;
}

} // namespace works
