// "Ajustar..." in the real program on a budget whose code list cannot hold what the adjustment
// would write: it is refused before the first write, naming the item, and no price moves.

#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/TEditorNum.h"
#include "works/ui/TFrmAjustaPresup.h"
#include "works/ui/TFrmRecalculaPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

// Budget 0001: chapter 01 with items A, B and C, each using 40.000 units of labour MO01 at 1:
// 120.000 units in all, more than the code list's quantity (N(10,4)) holds.
void writeBudget(const QString &folder)
{
    writeWorksCard(folder);
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // NIVEL 0 is the budget's own row, 1 the chapter and 9 an item, and MASTER names the CODIGO of
    // the row above it. Each item's PREMOB is its labour line's 40,000 units at a price of 1, so
    // the items agree with the lines written below.
    struct Row {
        int nivel;
        const char *master, *codigo, *subcap;
        double orden, cant, premob;
    } rows[] = {{0, "", "00", "0000", 0, 1, 0},       {1, "00", "01", "0000", 10, 1, 0},
                {9, "01", "A", "0001", 1, 1, 40000},  {9, "01", "B", "0002", 2, 1, 40000},
                {9, "01", "C", "0003", 3, 1, 40000}};
    for (const Row &r : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString("0001");
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["CAP"].setAsString("01");
        p["SUBCAP"].setAsString(r.subcap);
        p["ORDEN"].setAsFloat(r.orden);
        p["CANT"].setAsFloat(r.cant);
        p["PREMOB"].setAsFloat(r.premob);
        p["VER"].setAsString("5.0");
        p["DENOMPRE"].setAsString(QStringLiteral("Partida %1").arg(r.codigo));
        p.post();
    }
    data::Table d(con, "DESCOMP.DBF");
    d.open();
    // MASTER and SUBCAP tie a line to its item: 0001 belongs to A, 0002 to B and 0003 to C, so
    // these values must follow the rows above.
    for (const char *subcap : {"0001", "0002", "0003"}) {
        d.append();
        d["NPRE"].setAsString("001/2026");
        d["NUMPRE"].setAsString("0001");
        d["MASTER"].setAsString("01");
        d["SUBCAP"].setAsString(subcap);
        d["TIPO"].setAsString("0");
        d["CODIGO"].setAsString("MO01");
        d["PRECIO"].setAsFloat(1);
        d["PCOST"].setAsFloat(0.5);
        // N(10,4) counts the decimal point, so the largest value is 99999.9999. One line fits with
        // 40000.0000 and two with 80000.0000; the third makes 120000.0000, eleven characters, so
        // the overflow appears only once C is added.
        d["CANT"].setAsFloat(40000);
        d.post();
    }
}

} // namespace

TEST(AjustePresupuestoWindow, AValueItsFieldCannotHoldRefusesTheWholeAdjustment)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeBudget(root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    registerWorks(program.session);
    program.session.general->ObraActual = "001/2026";
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Drops the start-up texts so that the checks below read what the adjustment told.
    answers.clear();

    workstest::ModalScript script;
    // The step is queued before the action is triggered because the dialog is modal and must be
    // filled in while it is open. A failed ASSERT in here leaves only this lambda, not the test.
    script.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmAjustaPresup *>(&w);
        ASSERT_TRUE(d);
        d->PresupCombo->Rellena();
        ASSERT_EQ(d->PresupCombo->count(), 1);
        d->PresupCombo->setCurrentIndex(0);
        // Choosing an index from code closes no popup, so the handler is called by hand.
        d->PresupComboCloseUp();
        d->TipoActCombo->setCurrentIndex(2);
        d->GlobalEdt->SetValue(10);
        d->GlobalEdtChange();
        // Queued before the click, since the confirmation is asked while the click is being
        // handled.
        answers.answer(data::Answer::Yes);
        d->AceptarBtn->click();
    });
    program.main().Acciones->Trigger("Ajustar");
    settle();
    // Without this count the checks for unchanged prices would also pass if the dialog had never
    // opened.
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(answers.texts().contains(
        "No se puede ajustar el presupuesto: la cantidad del concepto «MO01» en la lista de conceptos de la partida «C» "
        "Partida C (120.000,0000) no cabe en su campo. No se ha cambiado ningún precio."))
        << answers.texts().join("|").toStdString();
    EXPECT_FALSE(answers.texts().contains("Proceso de ajuste finalizado"));

    // Nothing was written: no line, item or code list row.
    data::Connection con(program.root.path() + "/Casa");
    data::Table d(con, "DESCOMP.DBF");
    d.open();
    for (d.first(); !d.eof(); d.next())
        EXPECT_DOUBLE_EQ(d["PRECIO"].asFloat(), 1);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Only the items carry a price here; the budget and chapter rows were written with PREMOB 0.
    for (p.first(); !p.eof(); p.next())
        if (p["NIVEL"].asInteger() == 9)
            EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 40000);
    data::Table t(con, "TOTALES.DBF");
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    data::Table c(con, "CONCDESCOMP.DBF");
    c.open();
    EXPECT_EQ(c.recordCount(), 0);
}
