/*
 * Ties the main window's commands and the shared purchasing services to the windows that answer
 * them. WireMainWindow is the way in: it sets the suppliers command, calls WireMateriales and
 * WireAlmacen for the rest, and ends with the supplier search. Nothing is opened here; what is
 * stored are functions that run when a command or service is used. Other modules reach the
 * searches and windows through core::servicios().compras, without including the purchasing
 * windows.
 */
#include "purchasing/ui/PurchasingUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/Servicios.h"
#include "core/ui/ServiciosMateriales.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "core/ui/TFrmMain.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/ui/TFrmActualizaMateriales.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmFamilias.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmOfertas.h"
#include "purchasing/ui/TFrmOfertasCapPart.h"
#include "purchasing/ui/TFrmRelMateriales.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "purchasing/ui/TFrmSelectFamilia.h"
#include "purchasing/ui/TFrmSuministros.h"

#include <QPointer>

namespace purchasing {

namespace {

void WireMateriales(TFrmMain &main, TDMGeneral &dm)
{
    // The functions stored below may be called after the main window or the data module has been
    // destroyed. A QPointer turns null when its object goes, so each function tests what it
    // captured and does nothing instead of using a dead object.
    QPointer<TFrmMain> m(&main);
    QPointer<TDMGeneral> g(&dm);
    main.EnableCommand(QStringLiteral("MantenimientoMateriales"), [m, g] {
        if (m && g)
            purchasing::MuestraMateriales(m->MdiArea, *g, QString(), false, false);
    });
    main.EnableCommand(QStringLiteral("Familias"), [m, g] {
        if (m && g)
            MuestraFamilias(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("Subfamilias"), [m, g] {
        if (m && g)
            MuestraSubFamilias(m->MdiArea, *g);
    });
    // The materials list, from the maintenance bar and from the warehouse bar.
    for (const char *id : {"MaterialBtn", "ToolButton24"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m && g)
                MuestraRelacionMateriales(m->MdiArea, *g);
        });
    main.EnableCommand(QStringLiteral("MovimientosPorArticulo"), [m, g] {
        if (m && g)
            MuestraMovimientosPorArticulo(m->MdiArea, *g);
    });
    // The material offers per works, from the main menu and from the offers drop-down.
    for (const char *id : {"Ofertas", "OfertasdeMateriales1"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m && g)
                MuestraOfertas(m->MdiArea, *g);
        });
    main.EnableCommand(QStringLiteral("OfertasdeCapitulosPartidas1"), [m, g] {
        if (m && g)
            MuestraOfertasCapPart(m->MdiArea, *g);
    });
    // Captures nothing, since the caller hands over the data module. The rule can thus ask for a
    // family without knowing the dialog.
    EligeFamiliaMaterial = [](TDMGeneral &d, const QString &caption) { return EligeFamilia(d, caption); };
    core::ServiciosCompras &s = core::servicios().compras;
    // Needs just the data module, as the dialog opens over the caller's own parent. Once the
    // module is gone the answer is an empty text, which has to be read as nothing chosen.
    s.buscaMaterial = [g](QWidget *parent, const QString &familia, const QString &texto) {
        return g ? purchasing::BuscaMaterial(*g, parent, familia, texto) : QString();
    };
    // Opens inside the main window's area, so both pointers must be alive; otherwise it answers
    // false and no window is shown.
    s.muestraMaterial = [m, g](const QString &codigo, bool nuevo, bool modal) {
        return m && g && purchasing::MuestraMateriales(m->MdiArea, *g, codigo, nuevo, modal);
    };
    s.actualizaPreciosPartes = [g](QWidget *parent, const QString &codigo, bool personal) {
        if (g)
            purchasing::MuestraActualizaMateriales(*g, codigo, personal, parent);
    };
}

// The warehouse documents, one command per kind (menu entries, the warehouse drop-down and its
// bar), and the re-linking of documents to work reports.
void WireAlmacen(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> m(&main);
    QPointer<TDMGeneral> g(&dm);
    // Pairs each command with the kind of document it opens. Several commands may share a kind:
    // "EntradasAlmacen" and "EntradasdeAlmacn2" both open kind 0. A new menu entry for an existing
    // kind needs just one more row here.
    const std::pair<const char *, int> documentos[] = {
        {"EntradasAlmacen", 0},    {"SalidasAlmacen", 1},    {"DevolucionObras", 2},
        {"Action2", 3},            {"DevDirectaAlmacen", 4}, {"EntradasdeAlmacn2", 0},
        {"SalidasdeAlmacn2", 1},   {"DevolucindeObras2", 2}, {"DevolucinDirectaaProveedor2", 3},
    };
    // The kind is copied into each function as t. The copy is needed because the loop's variables
    // are gone by the time the command runs, and C++17 does not let a lambda capture a structured
    // binding by its plain name.
    for (const auto &[id, tipo] : documentos)
        main.EnableCommand(QLatin1String(id), [m, g, t = tipo] {
            if (m && g)
                MuestraMovimientosAlmacen(m->MdiArea, *g, t);
        });
    main.EnableCommand(QStringLiteral("Recalculodocumento"), [m, g] {
        // Takes the main window itself, where the other commands of this group pass its MdiArea.
        if (m && g)
            MuestraRecDocAlmacen(m, *g);
    });
    main.EnableCommand(QStringLiteral("Suministrosdemateriales"), [m, g] {
        if (m && g)
            MuestraSuministros(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("Action1"), [m, g] {
        if (m && g)
            MuestraSuministrosMaterial(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("SuministrosIndustriales"), [m, g] {
        if (m && g)
            MuestraSuministrosIndustrial(m->MdiArea, *g);
    });
}

} // namespace

// Both objects must be built before this call, as commands are enabled on the first and the
// functions stored here work on the second.
void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    // The card shows the supplier DMGeneral.Proveedores stands on: the works card, the client
    // card and the supplier searches move it there before they run this command.
    main.EnableCommand(QStringLiteral("Proveedores"), [m, g] {
        if (m)
            MuestraProveedores(m->MdiArea, *g);
    });
    WireMateriales(main, dm);
    WireAlmacen(main, dm);

    // The shared supplier search: names first, as the user looks a supplier up.
    core::servicios().compras.buscaProveedor = [gp = QPointer<TDMGeneral>(&dm)](QWidget *parent) {
        // An invalid QVariant tells the caller that no supplier was chosen.
        if (!gp)
            return QVariant();
        // Searches ProveedoresAux, so looking for a supplier does not move the one the card shows.
        return BuscaCodigo(parent, QStringLiteral("Búsqueda de Proveedores"), *gp->ProveedoresAux,
                           GridColumns({{"NOM", 50, "NOMBRE"}, {"CODI", 8, "CODIGO"}}), QStringLiteral("CODI"),
                           QStringLiteral("NOM"));
    };
}

} // namespace purchasing
