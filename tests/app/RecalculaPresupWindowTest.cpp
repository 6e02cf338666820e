// "R&ecalcular Presupuesto..." in the real program: the dialog on the works in course, its
// budget list without locked budgets, and the recalculation it runs on the works folder.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/ui/TFrmRecalculaPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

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
    session.general->ObraActual = "001/2026";

    TFrmMain &main = *session.main;
    ASSERT_TRUE(main.Acciones->Find("RecalcularPto")->isEnabled());
    // The start-up asks to set the company's VAT rates (none yet): not now.
    answers.answer(data::Answer::No);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();
    answers.answer(data::Answer::Yes);
    bool seen = false;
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
        dlg->grab().toImage().save("/tmp/recalcula_presup.png");
        dlg->AceptarBtn->click();
    });
    main.Acciones->Trigger("RecalcularPto");
    EXPECT_TRUE(seen);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea proceder al Recálculo del presupuesto seleccionado ?") << answers.texts().join("|").toStdString();
    EXPECT_EQ(answers.texts().last(), "Proceso de Recálculo finalizado");

    data::Connection con(program.root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "A"}));
    EXPECT_EQ(p["NOBRA"].asString(), "001/2026");
    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(p["TOTMAT"].asFloat(), 10);
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "B"}));
    EXPECT_DOUBLE_EQ(p["TOTOTROS"].asFloat(), 12);
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "01"}));
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 40);   // 2 x 20
    EXPECT_DOUBLE_EQ(p["TOTOTROS"].asFloat(), 36);   // 3 x 12
}
