// Small things a user meets in the real program, each through the window or the paper it
// shows: the quick contact search says when the list it shows is filtered and lets Alt+B reach
// its list.

#include "ShownProgram.h"
#include "UserInput.h"
#include "../works/ModalScript.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmBancos.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmParamRelFacturas.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBox.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/TFrmImportaFIEBDC.h"
#include "works/ui/TFrmProyectos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QListView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

// --- The quick contact search -----------------------------------------------------------------

namespace {

void contactos(bvtest::TestDataRoot &root)
{
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", "Ferralla Bermejo, S.L."}});
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00002"}, {"NOM", "Aceros del Moncayo"}});
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00003"}, {"NOM", "Brocas y Herramientas Navarro"}});
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}});
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00002"}, {"NOM", "Comunidad Calle Mayor 4"}});
}

// A filter by name as a search of the cards leaves it on the shared table.
void filtraPorNombre(data::Dataset &t, const QString &principio)
{
    t.setFilter(QStringLiteral("NOM = '") + principio + QStringLiteral("*'"));
    t.setFiltered(true);
}

} // namespace

TEST(QuickContactSearch, TheCaptionAndTheCancelButtonTellAFilterOnTheListShown)
{
    apptest::ShownProgram p(contactos);
    TFrmMain &main = p.main();
    filtraPorNombre(*p.dm().Proveedores, "Ferr");

    // Opened on the suppliers, which another window left filtered.
    ASSERT_TRUE(main.Acciones->Trigger("BuscaContactos"));
    settle();
    ASSERT_TRUE(FrmBusquedaRapida);
    TFrmBusquedaRapida &w = *FrmBusquedaRapida;
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida [Filtro por Nombre de Proveedor]");
    EXPECT_TRUE(w.CancelFiltroBtn->isVisible());
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 1");
    bvtest::Screenshot(main, "busqueda-rapida-filtrada");

    // "Cancelar los Filtros": every supplier, and the button goes.
    apptest::clic(w.CancelFiltroBtn);
    EXPECT_FALSE(p.dm().Proveedores->filtered());
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida");
    EXPECT_FALSE(w.CancelFiltroBtn->isVisible());
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 3");

    // "Tipo de &Búsqueda" is a label of its list: Alt+B reaches it, and Down shows the clients.
    QLabel *tipo = nullptr;
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->text().trimmed() == "Tipo de &Búsqueda")
            tipo = l;
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->buddy(), w.TipoBusqueda) << "without a buddy the label shows its \"&\"";
    apptest::clic(w.BuscaRapidaPnl->viewport());
    apptest::tecla(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(w.TipoBusqueda->hasFocus());
    apptest::tecla(Qt::Key_Down);
    EXPECT_EQ(w.TipoBusqueda->currentText(), "Clientes");
    EXPECT_EQ(w.Cuenta(), "Número de Clientes : 2");
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida");
    EXPECT_FALSE(w.CancelFiltroBtn->isVisible());

    // Another window filters the clients meanwhile; back in the search, it says so.
    ASSERT_TRUE(main.Acciones->Trigger("Bancos"));
    settle();
    ASSERT_TRUE(FrmBancos);
    filtraPorNombre(*p.dm().Clientes, "Prom");
    apptest::clic(FrmBancos);
    apptest::tecla(Qt::Key_Escape);
    ASSERT_FALSE(FrmBancos) << "Esc did not close the banks";
    ASSERT_TRUE(FrmBusquedaRapida);
    EXPECT_EQ(main.MdiArea->activeSubWindow(), w.parentWidget());
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida [Filtro por Nombre de Cliente]");
    EXPECT_TRUE(w.CancelFiltroBtn->isVisible());
    bvtest::Screenshot(main, "busqueda-rapida-clientes-filtrados");
}
