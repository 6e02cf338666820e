// A new client, supplier or material card in the real program whose code another workstation
// stores while it is being typed: the card is saved under the next free code, and the user is
// told which one, from the card's own save.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "works/ModalScript.h"

#include "core/CodigoLibre.h"
#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "purchasing/ui/TFrmSelectFamilia.h"
#include "sales/ui/TFrmClientes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// Eleven clients and suppliers, a supplier category and a family with one material.
void prepara(bvtest::TestDataRoot &root)
{
    const QString g = root.general();
    // The codes run without gaps from 00001 to 00011, padded to five digits, so the next free
    // client or supplier code is 00012.
    for (int i = 1; i <= 11; ++i) {
        const QString codi = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        apptest::fila(g, "CLIENTES.dbf", {{"CODI", codi}, {"NOM", QStringLiteral("Cliente %1").arg(i)}});
        apptest::fila(g, "PROVEEDOR.dbf", {{"CODI", codi}, {"NOM", QStringLiteral("Proveedor %1").arg(i)}, {"CATEG", "SUM"}});
    }
    apptest::fila(g, "Categorias.dbf", {{"CATEG", "SUM"}, {"DESCRIP", "Suministradores"}});
    apptest::fila(g, "Familias.dbf", {{"CODI", "001"}, {"DESC", "Áridos"}});
    apptest::fila(g, "Materiales.dbf", {{"CODI", "000000000100001"}, {"FAMILIA", "001"}, {"DESCRIPCIO", "Arena"}});
}

} // namespace

TEST(CodeTakenAtSave, TheCardIsSavedUnderTheNextFreeCodeAndTheUserIsToldWhichOne)
{
    // Declared before the program, so it is destroyed after it and can still answer while the
    // program closes.
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    // The answer is queued before the events run, so it is ready when the question comes up. The
    // clear that follows drops the start-up's texts.
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    struct Caso {
        const char *comando, *tabla, *campoNombre;
        QString propuesto, guardado;
    };
    // The code the new card proposes, then the one it must end up with once the first is taken:
    // 00012 is stored elsewhere, so the save moves on to 00013.
    const Caso casos[] = {
        {"Clientes", "CLIENTES.dbf", "NOM", "00012", "00013"},
        {"Proveedores", "PROVEEDOR.dbf", "NOM", "00012", "00013"},
        {"MantenimientoMateriales", "Materiales.dbf", "DESCRIPCIO", "000000000100002", "000000000100003"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.comando);
        // The check on the messages compares the whole list, so nothing from the previous case may
        // remain in it.
        answers.clear();
        data::Table *ficha = nullptr;
        if (QLatin1String(caso.comando) == QLatin1String("Clientes")) {
            main.Acciones->Trigger(caso.comando);
            settle();
            ASSERT_TRUE(FrmClientes);
            FrmClientes->NuevoCliente();
            ficha = dm.Clientes;
        } else if (QLatin1String(caso.comando) == QLatin1String("Proveedores")) {
            main.Acciones->Trigger(caso.comando);
            settle();
            ASSERT_TRUE(FrmProveedores);
            FrmProveedores->NuevoProveedor();
            ficha = dm.Proveedores;
            ficha->fieldByName("CATEG").setAsString("SUM");
        } else {
            // Set up before the action is triggered, because the family dialog is modal and must
            // be answered while it is open. The seeded family 001 already has material
            // 000000000100001, so the proposal ends in 2.
            workstest::ModalScript familia;
            familia.then([](QWidget &w) {
                auto *f = qobject_cast<TFrmSelectFamilia *>(&w);
                ASSERT_TRUE(f);
                f->Busca("Áridos");
                f->accept();
            });
            main.Acciones->Trigger(caso.comando);
            settle();
            ASSERT_TRUE(FrmMateriales);
            ficha = dm.Materiales;
            // The window may already be on a new card after the family is chosen; AcNuevo is
            // triggered only when it is not.
            if (ficha->state() != data::DatasetState::Insert) {
                main.Acciones->Trigger("AcNuevo");
                settle();
            }
        }
        settle();
        ASSERT_EQ(ficha->state(), data::DatasetState::Insert);
        // The other workstation's row below uses this same code, so the collision happens only if
        // the card really proposes it; otherwise the test stops here.
        ASSERT_EQ(ficha->fieldByName("CODI").asString(), caso.propuesto);
        ficha->fieldByName(caso.campoNombre).setAsString("Ficha nueva");
        // Another workstation stores it, on its own connection to the folder.
        apptest::fila(program.root.general(), caso.tabla, {{"CODI", caso.propuesto}, {caso.campoNombre, "Del otro puesto"}});

        main.DBNavegacionBar->AcGuardar->trigger();
        settle();
        EXPECT_EQ(ficha->state(), data::DatasetState::Browse);
        EXPECT_EQ(ficha->fieldByName("CODI").asString(), caso.guardado);
        // Exact equality: one message naming both codes, and no other question or warning during
        // the save.
        EXPECT_EQ(answers.texts(), QStringList{core::TextoCodigoCambiado(caso.propuesto, caso.guardado)});
        // Each case starts with no card window left open; the last settle lets the closing finish
        // before the next action.
        for (QMdiSubWindow *w : main.MdiArea->subWindowList())
            w->close();
        settle();
    }
}
