// The budget window's drag and drop: items and chapters moved in the tree (or an item copied
// into another budget), rows and decomposition lines put in another order in their grids.
// Where a row goes and which keys it takes is the works module's (works/ArrastrePresupuesto.h);
// this side turns the mouse into rows and shows the result.

#include "works/ui/budget/TFrmPresup.h"

#include "data/DataError.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "works/ArrastrePresupuesto.h"
#include "works/ui/ArrastreVista.h"

#include <QTreeWidget>

namespace {

// The row of `grid` under `punto` (viewport coordinates); below the last row, the last one
// shown.
data::Bookmark filaEn(DBGrid *grid, const QPoint &punto)
{
    data::Dataset *ds = grid->DataSource();
    if (!ds || !ds->active() || ds->isEmpty())
        return 0;
    int fila = grid->rowAt(punto.y());
    if (fila < 0)
        fila = grid->rowAt(grid->viewport()->height() - 1);
    if (fila < 0)
        fila = grid->Model()->rowCount() - 1;
    data::Bookmark b = 0;
    try {
        ds->withRowAt(fila, [&] { b = ds->recNo(); });
    } catch (const data::DataError &) {
        return 0;   // the new row being inserted: no row yet
    }
    return b;
}

// The one row marked in `grid`, or 0.
data::Bookmark marcaUnica(DBGrid *grid)
{
    const QList<data::Bookmark> marcas = grid->Model()->SelectedList();
    return marcas.size() == 1 ? marcas.first() : 0;
}

} // namespace

void TFrmPresup::construyeArrastre()
{
    // The tree: Ctrl and the mouse move the selected node; a line scrolled per move near its
    // edges.
    auto *arbol = new ArrastreVista(EstructuraTree, this, QStringLiteral("EstructuraTree"), ArrastreVista::Inicio::ConCtrl,
                                    ArrastreVista::Desplaza::Linea, 5);
    arbol->Arrastrado = [this] { return data::Bookmark(RegistroNodo(NodoSeleccionado())); };
    arbol->Acepta = {QStringLiteral("EstructuraTree")};
    arbol->Suelta = [this](const QString &, data::Bookmark fila, const QPoint &punto) { EstructuraTreeDragDrop(fila, punto); };

    // The grids: a marked row is dragged within its own grid; the measurement lines can be
    // dragged but are dropped nowhere.
    struct Rejilla {
        DBGrid *grid;
        const char *nombre;
        bool acepta;
    };
    for (const Rejilla &r : {Rejilla{PartidasGrid, "PartidasGrid", true}, Rejilla{DescompuestoGrid, "DescompuestoGrid", true},
                             Rejilla{MedicionesGrid, "MedicionesGrid", false}}) {
        auto *a = new ArrastreVista(r.grid, this, QLatin1String(r.nombre), ArrastreVista::Inicio::ConMarca,
                                    ArrastreVista::Desplaza::Pagina, 15);
        DBGrid *grid = r.grid;
        a->Arrastrado = [grid] {
            const QList<data::Bookmark> marcas = grid->Model()->SelectedList();
            return marcas.isEmpty() ? data::Bookmark(0) : marcas.first();
        };
        if (r.acepta)
            a->Acepta = {QLatin1String(r.nombre)};
    }
    for (ArrastreVista *a : PartidasGrid->findChildren<ArrastreVista *>())
        a->Suelta = [this](const QString &, data::Bookmark, const QPoint &punto) { PartidasGridDragDrop(punto); };
    for (ArrastreVista *a : DescompuestoGrid->findChildren<ArrastreVista *>())
        a->Suelta = [this](const QString &, data::Bookmark, const QPoint &punto) { DescompuestoGridDragDrop(punto); };
}

void TFrmPresup::EstructuraTreeDragDrop(data::Bookmark origen, const QPoint &punto)
{
    if (!m_dm || !origen)
        return;
    QTreeWidgetItem *sobre = EstructuraTree->itemAt(punto);
    const data::Bookmark destino = sobre ? RegistroNodo(sobre) : 0;
    works::ResultadoArrastre r;
    {
        HourglassGuard hourglass;
        RunDataAction([&] { r = works::SueltaEnArbol(*m_dm, origen, destino); });
    }
    if (r.tipo == works::Arrastre::Nada)
        return;
    // The tree is built again and shows the row where it went.
    RunDataAction([&] {
        CargarArbol();
        QTreeWidgetItem *n = NodoDeRegistro(r.fila);
        if (!n)
            n = NodoPresupuesto(r.numPre);
        if (!n)
            return;
        EstructuraTree->scrollToItem(n);
        SeleccionaYMuestra(n);
    });
}

void TFrmPresup::PartidasGridDragDrop(const QPoint &punto)
{
    const data::Bookmark movido = marcaUnica(PartidasGrid);
    if (!m_dm || !movido)
        return;
    const data::Bookmark destino = filaEn(PartidasGrid, punto);
    bool cambiado = false;
    RunDataAction([&] { cambiado = works::MuevePartidaAntesDe(*m_dm, movido, destino); });
    PartidasGrid->Model()->UnselectAll();
    if (!cambiado)
        return;
    // An item's node stays where it is until the tree is next built; a chapter's follows its
    // new place now.
    data::Table &p = *m_dm->Presup;
    if (!p.bookmarkValid(movido))
        return;
    p.gotoBookmark(movido);
    if (p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
        return;
    const uint32_t mostrado = RegistroNodo(NodoSeleccionado());
    RunDataAction([&] {
        CargarArbol();
        if (QTreeWidgetItem *n = NodoDeRegistro(mostrado))
            SeleccionaYMuestra(n);
        if (m_dm->Presup->bookmarkValid(movido))
            m_dm->Presup->gotoBookmark(movido);
    });
}

void TFrmPresup::DescompuestoGridDragDrop(const QPoint &punto)
{
    const data::Bookmark movido = marcaUnica(DescompuestoGrid);
    if (!m_dm || !movido)
        return;
    const data::Bookmark destino = filaEn(DescompuestoGrid, punto);
    RunDataAction([&] { works::MueveLineaAntesDe(*m_dm, movido, destino); });
    DescompuestoGrid->Model()->UnselectAll();
}
