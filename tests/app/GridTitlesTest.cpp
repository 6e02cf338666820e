// Column titles of the grids a clerk meets in the warehouse, supplies, work-report relation and
// labour cost windows of the running program: each column carries the title the window gives
// it, and each title reads whole at 1366x768 (no column narrower than its title).

#include "ShownProgram.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "widgets/ActionRegistry.h"
#include "costs/ui/TFrmImputaCostePersonal.h"
#include "widgets/DBGrid.h"
#include "works/ModalScript.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksNavigation.h"
#include "workreports/ui/TFrmPartesPendientes.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <functional>

namespace {

QStringList titulos(DBGrid &g)
{
    QStringList out;
    for (int c = 0; c < g.model()->columnCount(); ++c)
        if (!g.isColumnHidden(c))
            out << g.model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The titles whose column is narrower than the title itself.
QStringList cortados(DBGrid &g)
{
    QStringList out;
    const QFontMetrics fm(g.horizontalHeader()->font());
    for (int c = 0; c < g.model()->columnCount(); ++c) {
        const QString t = g.model()->headerData(c, Qt::Horizontal).toString();
        if (!g.isColumnHidden(c) && g.columnWidth(c) < fm.horizontalAdvance(t))
            out << t;
    }
    return out;
}

struct Caso {
    const char *accion;
    std::function<DBGrid *()> rejilla;
    QStringList esperados;
};

} // namespace

TEST(GridTitles, WarehouseSuppliesRelationAndCostGridsCarryTheirOwnTitlesWhole)
{
    apptest::ShownProgram p;
    // The cost windows work on the works in course.
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    p.answers.clear();
    const Caso casos[] = {
        {"EntradasAlmacen",
         [] { return FrmMovimientosAlmacenVentana ? FrmMovimientosAlmacenVentana->MovimientosGrd : nullptr; },
         {"POS", "CODIGO", "UD", "DESCRIPCION", "CANT.", "P.COST", "% DTO", "NETO COST.", "PVP", "UBICACION", "TIPO",
          "TOT. EXIST.", "NUM.PARTE", "NUMFRAPRO", "NUMAP", "FECFRAPRO", "NOBRA", "COMPFRA"}},
        {"MovimientosPorArticulo",
         [] { return FrmMovimientosporArticulo ? FrmMovimientosporArticulo->MovimientosGrd : nullptr; },
         {"FECHA", "TIP", "NUM", "UD", "PCOST", "PVP", "UBICA", "PROVEEDOR", "NUMALB", "OBRA", "DENOMIN", "NOTAS"}},
        {"Suministrosdemateriales",
         [] { return FrmSuministros ? FrmSuministros->SuministrosGrd : nullptr; },
         {"F.SUM.", "NUM.DOC.", "CODIGO", "DESCRIPCION", "CANT.", "P.COSTE", "DTO", "P.FACT.", "TOTAL COSTE", "TOTAL PVP",
          "NUM. PARTE", "T", "C", "COD.PROV.", "PROVEEDOR", "OBRA", "DENOMINACION", "PRESUP.", "REF.FAB.", "REF.PROVEEDOR",
          "COMPFRA"}},
        // The relation of work reports: the material and subcontract lines of the report shown.
        {"ControPartes",
         [] { return FrmPartesPendientes ? FrmPartesPendientes->MaterialesGrd : nullptr; },
         {"CODIGO", "DESCRIPCION", "CANT.", "P.COSTE", "DTO.VTA", "P.FACT.", "TOT. COSTE", "TOT. FACT.", "NUM.DOC.", "PROV.",
          "PROVEEDOR", "NUM.DOC.PROV.", "NUM.FRA.PRO."}},
        {"ControPartes",
         [] { return FrmPartesPendientes ? FrmPartesPendientes->IndustrialesGrd : nullptr; },
         {"PROV", "INDUSTRIAL", "DESCRIPCION", "CANT.", "COSTE", "DTO", "FACTURACION"}},
        // The labour cost control: the lines of the report chosen.
        {"ControlCostesManodeObra",
         [&p]() -> DBGrid * {
             auto *w = p.main().MdiArea->findChild<TFrmImputaCostePersonal *>();
             return w ? w->PersonalGrid : nullptr;
         },
         {"CODIGO", "NOMBRE", "HORAS", "H. EXTRA", "P.COSTE H.E.", "P.COSTE H.N.", "TOTAL COSTE"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.accion);
        workstest::ModalScript script;   // nothing is asked on the way
        ASSERT_TRUE(p.main().Acciones->Trigger(c.accion));
        settle();
        EXPECT_EQ(script.seen(), 0) << script.titles().join('|').toStdString();
        DBGrid *g = c.rejilla();
        ASSERT_TRUE(g);
        EXPECT_EQ(titulos(*g), c.esperados);
        EXPECT_TRUE(cortados(*g).isEmpty()) << cortados(*g).join('|').toStdString();
        bvtest::Screenshot(p.main(), QStringLiteral("titulos_") + QLatin1String(c.accion) + QLatin1Char('_') + g->objectName());
        for (QMdiSubWindow *w : p.main().MdiArea->subWindowList())
            if (!qobject_cast<TFrmDatos *>(w->widget()))
                w->close();
        settle();
    }
}
