// "R&ecalcular Presupuesto..." in the real program: the dialog on the works in course, its
// budget list without locked budgets, and the recalculation it runs on the works folder.

#include "support/Screenshot.h"
#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/TDMObraRecalculo.h"
#include "works/ui/TFrmRecalculaPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// One CODPRE.DBF row of the fixture. `master` holds the `codigo` of the row above it: level 0 is
// the budget's root "00", level 1 a chapter hanging on "00", level 9 an item hanging on its
// chapter. `lock` comes last with a default, so only the locked row has to spell it out.
struct Row {
    const char *numpre;
    int nivel;
    const char *master, *codigo, *subcap;
    double cant, premob;
    bool lock = false;
};

void writeBudget(const QString &folder)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Budget 0001 has one chapter with two items: A, quantity 2 and no price yet, and B, quantity
    // 3 priced 12. Budget 0002 is a lone root row, and the lock is set on that level 0 row.
    const Row rows[] = {{"0001", 0, "", "00", "", 1, 0},      {"0001", 1, "00", "01", "", 1, 0},
                        {"0001", 9, "01", "A", "0001", 2, 0}, {"0001", 9, "01", "B", "0002", 3, 12},
                        {"0002", 0, "", "00", "", 1, 0, true}};
    for (const Row &r : rows) {
        p.append();
        p["NOBRA"].setAsString("999/1999");   // a copied folder: the works code is put right
        p["NUMPRE"].setAsString(r.numpre);
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["SUBCAP"].setAsString(r.subcap);
        p["CANT"].setAsFloat(r.cant);
        p["PREMOB"].setAsFloat(r.premob);
        p["LOCK"].setAsBoolean(r.lock);
        p["DENOMPRE"].setAsString(QStringLiteral("Presupuesto %1").arg(r.numpre));
        p.post();
    }
    data::Table d(con, "DESCOMP.DBF");
    d.open();
    for (auto [tipo, precio, cant, factor] : {std::tuple{"0", 10.0, 2.0, 0.0}, std::tuple{"1", 5.0, 1.0, 2.0}}) {
        d.append();
        d["NPRE"].setAsString("001/2026");
        d["NUMPRE"].setAsString("0001");
        d["MASTER"].setAsString("01");
        d["SUBCAP"].setAsString("0001");
        d["TIPO"].setAsString(tipo);
        d["PRECIO"].setAsFloat(precio);
        d["CANT"].setAsFloat(cant);
        d["FACTOR"].setAsFloat(factor);
        d.post();
    }
}

} // namespace

TEST(RecalculaPresupWindow, FromTheMainWindowOnTheWorksInCourse)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeBudget(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    {
        data::Dataset &obras = *session.general->Obras;
        // The new-record handler is taken off while the row is appended, so the record holds just
        // the three fields set here, and it is put back straight after the post.
        auto newRecord = obras.onNewRecord;
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName("NUMP").setAsString("001/2026");
        obras.fieldByName("UBICACION").setAsString("Casa");
        obras.fieldByName("DENOM").setAsString("Casa de campo");
        obras.post();
        obras.onNewRecord = newRecord;
        session.general->ObrasAux->refresh();
    }
    // The works in course is set directly, without opening a works window; the command takes its
    // works from here.
    session.general->ObraActual = "001/2026";

    TFrmMain &main = *session.main;
    ASSERT_TRUE(main.Acciones->Find("RecalcularPto")->isEnabled());
    // The start-up asks to set the company's VAT rates (none yet): not now.
    answers.answer(data::Answer::No);
    // Several passes of the event loop, so that the start-up question comes up and takes the
    // queued No before the answers are cleared. Left pending, it could take the Yes meant for the
    // recalculation.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();
    answers.answer(data::Answer::Yes);
    bool seen = false;
    // Scheduled before the command is triggered, because Trigger does not return while the modal
    // dialog is up: the timer fires inside the dialog's own event loop. An ASSERT in here leaves
    // only the lambda, hence the `seen` flag checked afterwards.
    QTimer::singleShot(50, [&] {
        auto *dlg = qobject_cast<TFrmRecalculaPresup *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), "Recálculo Presupuestos");
        EXPECT_EQ(dlg->NombreObra->text(), "Casa de campo");
        EXPECT_TRUE(dlg->AceptarBtn->isEnabled());
        EXPECT_FALSE(dlg->MaterialesChk->isVisible());
        dlg->PresupCombo->Rellena();
        ASSERT_EQ(dlg->PresupCombo->count(), 1);   // budget 0002 is locked
        EXPECT_EQ(dlg->PresupCombo->itemText(0), "0001-Presupuesto 0001");
        dlg->PresupCombo->setCurrentIndex(0);
        dlg->adjustSize();
        bvtest::Screenshot(*dlg, QStringLiteral("recalcula_presup"));
        dlg->AceptarBtn->click();
    });
    main.Acciones->Trigger("RecalcularPto");
    EXPECT_TRUE(seen);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea proceder al Recálculo del presupuesto seleccionado ?") << answers.texts().join("|").toStdString();
    EXPECT_EQ(answers.texts().last(), "Proceso de Recálculo finalizado");

    data::Connection con(program.root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Located by budget and code together, since codes such as "00" repeat from one budget to the
    // next.
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "A"}));
    EXPECT_EQ(p["NOBRA"].asString(), "001/2026");
    // A's unit price is the sum of its lines, 20 + 10; its own quantity of 2 counts only in the
    // chapter's totals.
    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(p["TOTMAT"].asFloat(), 10);
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "B"}));
    // B has no lines to be priced from, so it keeps its 12 and the whole amount is counted under
    // TOTOTROS.
    EXPECT_DOUBLE_EQ(p["TOTOTROS"].asFloat(), 12);
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "01"}));
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 40);   // 2 x 20
    EXPECT_DOUBLE_EQ(p["TOTOTROS"].asFloat(), 36);   // 3 x 12
}

// Runs the command with no budget chosen over three budgets: 0001 open, 0002 locked and 0003
// certified. The stale works code 999/1999 and a price that disagrees with its line serve as
// markers: they survive only where the recalculation did not write.
TEST(RecalculaPresupWindow, EveryBudgetLeavesTheClosedAndCertifiedOnesAndSaysWhich)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        const QString folder = root.path() + "/Casa";
        writeBudget(folder);
        // 0003: an item priced 99 whose line says 7, on which a certification was issued.
        data::Connection con(folder);
        data::Table p(con, "CODPRE.DBF");
        p.open();
        // No row of 0003 is locked, so the certification alone must keep it out.
        const Row rows[] = {{"0003", 0, "", "00", "", 1, 0}, {"0003", 1, "00", "01", "", 1, 0}, {"0003", 9, "01", "C", "0001", 1, 99}};
        for (const Row &r : rows) {
            p.append();
            p["NOBRA"].setAsString("999/1999");
            p["NUMPRE"].setAsString(r.numpre);
            p["NIVEL"].setAsInteger(r.nivel);
            p["MASTER"].setAsString(r.master);
            p["CODIGO"].setAsString(r.codigo);
            p["SUBCAP"].setAsString(r.subcap);
            p["CANT"].setAsFloat(r.cant);
            p["PREMOB"].setAsFloat(r.premob);
            p["DENOMPRE"].setAsString(QStringLiteral("Presupuesto %1").arg(r.numpre));
            p.post();
        }
        data::Table d(con, "DESCOMP.DBF");
        d.open();
        d.append();
        d["NPRE"].setAsString("999/1999");
        d["NUMPRE"].setAsString("0003");
        d["MASTER"].setAsString("01");
        d["SUBCAP"].setAsString("0001");
        d["TIPO"].setAsString("0");
        d["PRECIO"].setAsFloat(7);
        d["CANT"].setAsFloat(1);
        d.post();
        data::Table t(con, "TabCert.dbf");
        t.open();
        // This one row, tying certification 1 to budget 0003, is what makes the dialog list it as
        // "certificado".
        t.append();
        t["NUMPRE"].setAsString("0003");
        t["NUMCERT"].setAsInteger(1);
        t.post();
    });
    ASSERT_TRUE(program.session.main);
    registerWorks(program.session);
    program.session.general->ObraActual = "001/2026";
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();
    answers.answer(data::Answer::Yes);
    bool seen = false;
    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *dlg = qobject_cast<TFrmRecalculaPresup *>(&w);
        ASSERT_TRUE(dlg);
        seen = true;
        // No budget chosen stands for every budget: the dialog says which are left out.
        EXPECT_TRUE(dlg->AceptarBtn->isEnabled());
        EXPECT_TRUE(dlg->PresupCombo->currentText().isEmpty());
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents.
        EXPECT_FALSE(dlg->CerradosLbl->isHidden());
        EXPECT_EQ(dlg->CerradosLbl->text(),
                  "No se recalculan los presupuestos cerrados o certificados: 0002 (bloqueado), 0003 (certificado)");
        EXPECT_EQ(works::PresupuestosRecalculables(dlg->CarpetaObra()), QStringList{"0001-Presupuesto 0001"});
        dlg->resize(dlg->sizeHint());
        bvtest::Screenshot(*dlg, QStringLiteral("recalcula_presup_cerrados"));
        dlg->AceptarBtn->click();
        // If accepting did not close the dialog, it is rejected here; otherwise Trigger would stay
        // blocked and the test would hang instead of failing.
        if (dlg->isVisible())
            dlg->reject();
    });
    program.main().Acciones->Trigger("RecalcularPto");
    ASSERT_TRUE(seen);
    EXPECT_EQ(answers.texts().last(), "Proceso de Recálculo finalizado") << answers.texts().join("|").toStdString();

    data::Connection con(program.root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "A"}));
    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 30) << "the open budget is recalculated";
    // The certified budget keeps its price and the locked one its works code.
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0003", "C"}));
    // Recalculated from its line, C would cost 7 x 1 = 7, so 99 shows the budget was passed over.
    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 99);
    EXPECT_EQ(p["NOBRA"].asString(), "999/1999");
    // Budget 0002 has no items, so its root row is found by level.
    ASSERT_TRUE(p.locate("NUMPRE;NIVEL", {"0002", 0}));
    EXPECT_EQ(p["NOBRA"].asString(), "999/1999");

    // Named on its own, a closed budget is refused before anything is written.
    EXPECT_THROW(works::RecalculaPresupuesto(program.root.path() + "/Casa", "001/2026", "0003", {}), std::exception);
    // The table was opened before the refused call, so it is read again; otherwise the check could
    // pass on values loaded earlier.
    p.refresh();
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0003", "C"}));
    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 99);
}
