// The services one subsystem offers another, as the real program's start-up fills them, and
// the company window's supplier search reached through them.

#include "RunningProgram.h"
#include "support/Screenshot.h"

#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "core/Servicios.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

// Starts the program through its real start-up path and checks the links between its subsystems.
// One test asks for the list of unfilled services and expects it empty. The other writes two
// suppliers, opens the company window, presses its search button and reads the dialog that
// appears, then checks that the chosen supplier reached the configuration record. Each test builds
// its own program, whose scripted prompt answers the questions it asks.
void addSupplier(TDMGeneral &dm, const char *codi, const char *nom)
{
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("PROVEEDOR.dbf"));
    t.open();
    t.append();
    t["CODI"].setAsString(codi);
    t["NOM"].setAsString(QString::fromUtf8(nom));
    t.post();
}

TEST(Services, TheProgramsStartUpFillsEveryService)
{
    // Declared before the program so that it outlives it: the program holds a pointer to this
    // prompt until its destructor clears it.
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    ASSERT_TRUE(program.session.main);
    EXPECT_EQ(core::ServiciosVacios(), QStringList{});
}

TEST(Services, TheCompanyWindowsSupplierSearchIsTheSupplierSearch)
{
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    ASSERT_TRUE(program.session.main);
    TDMGeneral &dm = *program.session.general;
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();
    // Code order and name order differ.
    addSupplier(dm, "00001", "Ziur Prevención, S.L.");
    addSupplier(dm, "00002", "Andamios Moncayo");
    // The rows went in through a separate table object, so the list that is already open has to be
    // reread to show them.
    dm.ProveedoresAux->refresh();
    main.resize(1366, 768);
    main.show();
    settle();

    ASSERT_TRUE(main.Acciones->Trigger("Configuracion"));
    settle();
    TFrmEmpresa *empresa = nullptr;
    for (QMdiSubWindow *sub : main.MdiArea->subWindowList())
        if (auto *e = qobject_cast<TFrmEmpresa *>(sub->widget()))
            empresa = e;
    ASSERT_TRUE(empresa);

    QString titulo;
    QStringList columnas, filas;
    bool lista = false;
    // Queued before the click, because the click does not return while the modal dialog is open;
    // the timer fires inside the dialog's own event loop. With no dialog up it leaves the captured
    // values empty, and the expectations below fail.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        titulo = w->windowTitle();
        auto *grid = w->findChild<DBGrid *>();
        if (grid && grid->model()) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                columnas << grid->model()->headerData(c, Qt::Horizontal).toString();
            // Only the first column is read, trimmed of padding: "Andamios Moncayo" (00002) must
            // come before "Ziur Prevención, S.L." (00001), which proves order by name.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                filas << grid->model()->index(r, 0).data().toString().trimmed();
        }
        lista = w->findChild<QListWidget *>() || w->findChild<QComboBox *>();
        // The second supplier by name is the prevention service.
        dm.ProveedoresAux->locate("CODI", {"00001"});
        bvtest::Screenshot(*w, "busqueda_proveedores_empresa");
        // Accepting takes the row located above and ends the dialog, which lets the pending click
        // return.
        if (auto *buttons = w->findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->click();
    });
    empresa->BuscaSpaBtn->click();
    settle();

    EXPECT_EQ(titulo, "Búsqueda de Proveedores");
    EXPECT_FALSE(lista);
    EXPECT_EQ(columnas, (QStringList{"NOMBRE", "CODIGO"}));
    EXPECT_EQ(filas, (QStringList{"Andamios Moncayo", "Ziur Prevención, S.L."}));
    EXPECT_EQ(dm.Configuracion->fieldByName("CODSPA").asString().trimmed(), "00001");
    EXPECT_EQ(dm.Configuracion->fieldByName("NOMSPA").asString().trimmed(), "Ziur Prevención, S.L.");
    // Not kept: the test's company stays as it was.
    answers.answer(data::Answer::No);
    answers.answer(data::Answer::No);
    // The list is returned by value, so closing windows does not disturb the loop.
    for (QMdiSubWindow *w : main.MdiArea->subWindowList())
        w->close();
    // Lets the closing finish before the program's destructor takes down the main window and the
    // data modules.
    settle();
}

} // namespace
