// The budget summary from the budget window of the real program: the closing lines, each
// chapter's share and cost per square metre, the works card's amount filled when it was 0,
// and the built surface summed from the surfaces dialog.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"
#include "works/ui/TFrmResumenPresup.h"
#include "works/ui/TFrmSuperficies.h"
#include "works/ui/budget/TFrmPresup.h"
#include "certifications/ui/TFrmCertific.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One budget line of CODPRE as the test writes it. nivel is 0 for the root, 1 for a chapter and 9
// for a priced item, and master repeats the codigo of the line above it in the tree: empty for the
// root, "00" for chapters, "01" or "02" for items.
struct Row {
    int nivel;
    const char *master, *codigo, *cap, *subcap;
    double cant, premob;
    const char *denom;
};

// Budget 0001: chapter 01 of 80000 and chapter 02 of 240000; built surface 100 m² on the
// card, whose amount is still 0; surface rows of 2 floors of 120 m² and 1 of 80 m².
void writeWorks(const QString &folder)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Only the items carry a price, so every total the test expects comes from cant x premob: 1 x
    // 80000 + 2 x 120000 = 320000. Changing a figure here changes the expected texts below.
    const Row rows[] = {{0, "", "00", "00", "00", 1, 0, "PRESUPUESTO"},
                        {1, "00", "01", "01", "0000", 1, 0, "CIMENTACION"},
                        {9, "01", "A", "01", "0001", 1, 80000, "Zapatas"},
                        {1, "00", "02", "02", "0000", 1, 0, "ESTRUCTURA"},
                        {9, "02", "B", "02", "0001", 2, 120000, "Forjados"}};
    double orden = 0;
    for (const Row &r : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString("0001");
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["CAP"].setAsString(r.cap);
        p["SUBCAP"].setAsString(r.subcap);
        p["CANT"].setAsFloat(r.cant);
        p["PREMOB"].setAsFloat(r.premob);
        // The increment comes first, so the rows are numbered 1 to 5 in the order of the array.
        p["ORDEN"].setAsFloat(++orden);
        p["DENOMPRE"].setAsString(r.denom);
        p.post();
    }
    writeWorksCard(con.folder(), [](data::Table &f) {
        f["SUPCONST"].setAsFloat(100);
        f["IMPO"].setAsFloat(0);
    });
    data::Table s(con, "DETSUPERF.DBF");
    s.open();
    for (auto [ud, sup] : {std::pair{2.0, 120.0}, std::pair{1.0, 80.0}}) {
        s.append();
        s["NOBRA"].setAsString("001/2026");
        s["DESCPLANTA"].setAsString(ud > 1 ? "Plantas tipo" : "Ático");
        s["UD"].setAsFloat(ud);
        s["SUP"].setAsFloat(sup);
        s.post();
    }
}



// The grid's text at (row, field).
QString cell(DBGrid *g, int row, const char *field)
{
    // The column is found by field name, so the checks don't depend on the order of the grid's
    // columns.
    const int col = g->Model()->ColumnOfField(QLatin1String(field));
    return g->Model()->data(g->Model()->index(row, col)).toString().trimmed();
}

} // namespace

TEST(ResumenPresupWindow, SummaryOfABudgetWithItsSurfaces)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeWorks(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    registerWorks(session);
    // Queued before the events are processed, since the question may come up during those passes.
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // An answer left over here could be taken by a later question.
    answers.clear();

    ASSERT_TRUE(AbrirObraPorCodigo(*session.general, "001/2026")) << answers.texts().join("|").toStdString();
    AcCreaPantalla(1);
    settle();
    ASSERT_TRUE(FrmPresup);
    TFrmPresup &presup = *FrmPresup;
    TDMObra *obra = presup.DMObra();
    ASSERT_TRUE(obra);
    ASSERT_GE(presup.EstructuraTree->topLevelItemCount(), 1);
    // The root line is made current before the summary is asked for, and the number and total
    // checked next are those of the whole budget.
    presup.EstructuraTree->setCurrentItem(presup.EstructuraTree->topLevelItem(0));
    settle();
    EXPECT_EQ(presup.NumPresup, "0001");
    EXPECT_EQ(presup.TotalLblW->text(), "320.000,00");
    ASSERT_TRUE(presup.ResumenBtn);

    // Set from inside the timers' callbacks: if a dialog never opens, its flag stays false and the
    // test fails instead of passing with its checks skipped.
    bool seen = false, surfaces = false;
    // Armed before the trigger below, because a modal dialog holds that call until it closes; the
    // callback runs in the dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto *w = qobject_cast<TFrmResumenPresup *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Resumen Comparativo Presupuesto");
        EXPECT_EQ(w->Resumen->toPlainText(), "SUMAN.............. \nTOTAL PRESUPUESTO.. ");
        EXPECT_EQ(w->Valores->toPlainText(), "320.000,00\n320.000,00");
        EXPECT_DOUBLE_EQ(w->TotalPresup, 320000);
        // 320000 / 100 m² = 3200; the pesetas use the fixed rate of 166.386 per euro, 3200 x
        // 166.386 = 532435.2, shown without decimals.
        EXPECT_EQ(w->RepM2->text(), "3200,00 €/m²");
        EXPECT_EQ(w->Repm2Pta->text(), "532.435 Pta/m²");
        // The chapters: 25 % and 75 % of the budget, whose card amount is now filled.
        ASSERT_EQ(w->Grid->Model()->rowCount(), 2);
        EXPECT_EQ(cell(w->Grid, 0, "POSPART"), "001");
        EXPECT_EQ(cell(w->Grid, 0, "DENOMPRE"), "CIMENTACION");
        EXPECT_EQ(cell(w->Grid, 0, "TOTAL"), "80.000,00");
        EXPECT_EQ(cell(w->Grid, 0, "POROBRA"), "25,00");
        // A chapter's cost is spread over the whole built surface: 80000 / 100 = 800 and 240000 /
        // 100 = 2400.
        EXPECT_EQ(cell(w->Grid, 0, "REPM2"), "800,00");
        EXPECT_EQ(cell(w->Grid, 1, "POROBRA"), "75,00");
        EXPECT_EQ(cell(w->Grid, 1, "REPM2"), "2.400,00");
        {
            // A table opened just for this check reads the amount from FITPRE itself, not from the
            // window's dataset.
            data::Table f(*obra->DBObra, "FITPRE.DBF");
            f.open();
            ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
            EXPECT_DOUBLE_EQ(f["IMPO"].asFloat(), 320000);
        }
        w->resize(1366, 700);
        w->grab().toImage().save("/tmp/resumen_presup.png");

        // The surfaces: accepting sums 2 x 120 + 1 x 80 into the built surface.
        QTimer::singleShot(50, [&] {
            auto *s = qobject_cast<TFrmSuperficies *>(QApplication::activeModalWidget());
            ASSERT_TRUE(s);
            surfaces = true;
            EXPECT_EQ(s->windowTitle(), "Detalle Superficies");
            EXPECT_EQ(s->Grid->Model()->rowCount(), 2);
            s->grab().toImage().save("/tmp/superficies.png");
            // Closes the inner dialog, so that the click that opened it can return and the checks
            // after it can run.
            s->AceptarBtn->click();
        });
        w->DetalleSupBtn->click();
        EXPECT_TRUE(surfaces);
        EXPECT_DOUBLE_EQ(obra->FitObra->fieldByName("SUPCONST").asFloat(), 320);
        EXPECT_EQ(w->TotalSupEdt->text().trimmed().toStdString(), "320");
        // Same total over the new surface: 320000 / 320 = 1000, or 166386 pesetas, and chapter 01
        // falls to 80000 / 320 = 250.
        EXPECT_EQ(w->RepM2->text(), "1000,00 €/m²");
        EXPECT_EQ(w->Repm2Pta->text(), "166.386 Pta/m²");
        EXPECT_EQ(cell(w->Grid, 0, "REPM2"), "250,00");
        // Ends the summary's modal loop; without it the trigger below would not return.
        w->AceptarBtn->click();
    });
    presup.ResumenBtn->trigger();
    EXPECT_TRUE(seen) << answers.texts().join("|").toStdString();

    // Ctrl+R in the budget window is its summary, not the main menu's certification entry.
    QApplication::setActiveWindow(presup.window());
    // The key is sent to the tree, so it takes the focus in the active window first, as a shortcut
    // depends on both.
    presup.EstructuraTree->setFocus();
    bool porTeclado = false;
    QTimer::singleShot(50, [&] {
        // With another window or none, the callback does nothing and porTeclado stays false for
        // the check below.
        if (auto *w = qobject_cast<TFrmResumenPresup *>(QApplication::activeModalWidget())) {
            porTeclado = true;
            w->reject();
        }
    });
    QTest::keyClick(presup.EstructuraTree, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(porTeclado);
    EXPECT_FALSE(FrmCertific) << "the certification window was opened instead";
}
