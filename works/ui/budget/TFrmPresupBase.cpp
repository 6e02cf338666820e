// The budget window's "Base de Datos de Precios" sub-menu: the current item filled from a
// price base item, and the current item written into the price base (works/IntercambioBasePrecios.h).

#include "works/ui/budget/TFrmPresup.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "works/IntercambioBasePrecios.h"
#include "works/ui/TFrmBuscaPartidas.h"
#include "works/ui/budget/PresupBasePrecios.h"

#include "widgets/WindowAccess.h"

#include <QMenu>
#include <QPointer>

namespace {

QPointer<TDMGeneral> g_general;

} // namespace

namespace works {

void EnlazaPresupuestoBasePrecios(TDMGeneral *dm)
{
    g_general = dm;
}

std::function<std::optional<PartidaElegida>(TDMGeneral &, bool, QWidget *)> BuscaEnBasePrecios = BuscarPartidaBase;

} // namespace works

void TFrmPresup::construyeMenuBasePrecios()
{
    BaseDatosPrecios = TreeMenu->addMenu(QStringLiteral("Base de Datos de Precios"));
    BaseDatosPrecios->setObjectName(QStringLiteral("BaseDatosPrecios"));
    InsertarpreciodeBasedePrecios1 = BaseDatosPrecios->addAction(QStringLiteral("Insertar precio de Base de Precios"));
    InsertarpreciodeBasedePrecios1->setObjectName(QStringLiteral("InsertarpreciodeBasedePrecios1"));
    CopiarPrecioaBasedePrecios1 = BaseDatosPrecios->addAction(QStringLiteral("Copiar Precio a Base de Precios"));
    CopiarPrecioaBasedePrecios1->setObjectName(QStringLiteral("CopiarPrecioaBasedePrecios1"));
    connect(InsertarpreciodeBasedePrecios1, &QAction::triggered, this, [this] {
        if (ExigePermiso(data::Operacion::Modificar))
            InsertarpreciodeBasedePrecios1Click();
    });
    connect(CopiarPrecioaBasedePrecios1, &QAction::triggered, this, [this] {
        if (ExigePermiso(data::Operacion::Modificar))
            CopiarPrecioaBasedePrecios1Click();
    });
    widgets::GuardAction(InsertarpreciodeBasedePrecios1, this, data::Operacion::Modificar);
    widgets::GuardAction(CopiarPrecioaBasedePrecios1, this, data::Operacion::Modificar);
    // The "..." of the code column inserts a price as the menu entry does, on an item of a
    // budget that may change.
    PartidasGrid->SetEditorButton(QStringLiteral("CODIGO"), [this] {
        if (m_dm && !PartidasGrid->ReadOnly() && !m_dm->Presup->isEmpty() &&
            m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
            InsertarpreciodeBasedePrecios1Click();
    });
    // Only items are priced from or into the price base, and only with the program's general module.
    connect(BaseDatosPrecios, &QMenu::aboutToShow, this, [this] {
        const bool item = m_dm && !m_dm->Presup->isEmpty() && m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() == 9;
        InsertarpreciodeBasedePrecios1->setEnabled(g_general && item);
        CopiarPrecioaBasedePrecios1->setEnabled(g_general && item);
    });
}

void TFrmPresup::InsertarpreciodeBasedePrecios1Click()
{
    if (!m_dm || !g_general || m_dm->Presup->isEmpty())
        return;
    const auto elegida = works::BuscaEnBasePrecios(*g_general, false, this);
    if (!elegida || elegida->capitulo)
        return;
    HourglassGuard wait;
    data::ControlsGuard quiet(*m_dm->Presup);
    RunDataAction([&] { works::InsertaPrecioBase(*m_dm, *g_general, elegida->marca); });
}

void TFrmPresup::CopiarPrecioaBasedePrecios1Click()
{
    if (!m_dm || !g_general || m_dm->Presup->isEmpty())
        return;
    const auto elegida = works::BuscaEnBasePrecios(*g_general, true, this);
    if (!elegida)
        return;
    HourglassGuard wait;
    RunDataAction([&] { works::CopiaPrecioABase(*m_dm, *g_general, elegida->marca); });
}
