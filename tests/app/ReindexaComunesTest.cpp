// "&Reindexar Ficheros Comunes..." in the real program while a maintenance window keeps general
// tables of its own open: the window is closed first (it asks its own question), the works
// window stays, and the rebuild goes through; a window that will not close is named.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

int abiertas(TFrmMain &main, const char *clase)
{
    int n = 0;
    for (QMdiSubWindow *sub : main.MdiArea->subWindowList())
        if (sub->widget() && sub->widget()->inherits(clase))
            ++n;
    return n;
}

} // namespace

TEST(ReindexaComunes, MaintenanceWindowsAreClosedFirstAndWorksWindowsStay)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeWorksCard(root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    settle();
    registerWorks(program.session);
    ASSERT_TRUE(works::AbreObraEnCarpeta("Casa"));
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("Proveedores"));
    settle();
    ASSERT_EQ(abiertas(main, "TFrmProveedores"), 1);

    // A supplier half typed: its window asks, and Cancel keeps it open; the command says so
    // and rebuilds nothing.
    data::Dataset &prov = *program.session.general->Proveedores;
    prov.append();
    prov.fieldByName("NOM").setAsString("Áridos del Norte");
    answers.clear();
    answers.answer(data::Answer::Yes).answer(data::Answer::Cancel);
    main.Acciones->Trigger("ReindexarFicherosComunes");
    settle();
    EXPECT_TRUE(answers.texts().last().startsWith("No se pueden reindexar los ficheros comunes mientras la ventana «"))
        << answers.texts().join("|").toStdString();
    EXPECT_EQ(abiertas(main, "TFrmProveedores"), 1);
    EXPECT_TRUE(prov.editing()) << "what was typed is still there";
    prov.cancel();

    answers.clear();
    answers.answer(data::Answer::Yes);
    main.Acciones->Trigger("ReindexarFicherosComunes");
    settle();
    EXPECT_EQ(answers.texts().last(), "Proceso de Reindexación realizado correctamente") << answers.texts().join("|").toStdString();
    EXPECT_EQ(abiertas(main, "TFrmProveedores"), 0);
    EXPECT_EQ(abiertas(main, "TFrmDatos"), 1) << "the works stays open";
    // The general tables are back: the register still answers.
    EXPECT_TRUE(program.session.general->Obras->active());
    EXPECT_TRUE(program.session.general->Obras->locate("NUMP", {"001/2026"}));
}
