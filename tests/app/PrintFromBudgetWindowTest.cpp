// Printing in the real program: a new database lists the shipped reports, the budget window
// and the works card hand their reports to the main window's print button, and an entry runs
// the report launcher on the works and budget shown, down to the PDF the preview exports.

#include "PrintedPages.h"
#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs the whole program over a temporary data root and steers it through its windows, the way a
// user reaches a report. Each test writes a works folder through the start-up callback, answers
// the opening question, adds a works row and opens the works. It then sets the budget number and
// activates the window that is to print, because the main window's one print button changes its
// menu with the active window. Hooks stand in for the parameter form and the preview, and the
// checks read the text of the exported PDF.
void writeBudget(const QString &folder)
{
    writeHouseBudget(folder);
    writeWorksCard(folder, [](data::Table &f) {
        f["ENEUROS"].setAsBoolean(true);
        f["TIPOFACT"].setAsString("1");
    });
}

// A null menu gives an empty list, so a window that hands over no reports fails the comparison of
// captions instead of crashing the test.
QStringList captions(QMenu *m)
{
    QStringList out;
    if (m)
        for (QAction *a : m->actions())
            out << a->text();
    return out;
}

} // namespace

TEST(PrintFromBudgetWindow, TheBudgetAndCardReportsRunFromThePrintButton)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeBudget(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    TFrmMain &main = *session.main;
    // The start-up asks to set the company's VAT rates (none yet): not now.
    answers.answer(data::Answer::No);
    settle();
    // Drops what the start-up said, so the texts shown by a failing check further down come from
    // the printing steps.
    answers.clear();

    // The main menu lists the shipped budget reports, ready to run.
    QStringList entries;
    for (QAction *a : main.ReportEntries()) {
        entries << a->text();
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_TRUE(entries.contains("Presupuesto y Mediciones")) << entries.join("|").toStdString();
    EXPECT_TRUE(entries.contains("Resumen de Presupuesto por Capítulos"));
    EXPECT_TRUE(main.Acciones->Find("GeneradorInformes")->isEnabled());

    // The company window's catalogue page takes a template to the designer.
    ASSERT_TRUE(main.Acciones->Trigger("Configuracion"));
    settle();
    TFrmEmpresa *empresa = nullptr;
    // The cast gives null for every other kind of window, so the company window is found whatever
    // else is open.
    for (QMdiSubWindow *sub : main.MdiArea->subWindowList())
        if (auto *e = qobject_cast<TFrmEmpresa *>(sub->widget()))
            empresa = e;
    ASSERT_TRUE(empresa);
    EXPECT_TRUE(empresa->IrDisenoAc->isEnabled());
    QString disenado;
    // The timer must be armed before the click, because a modal designer holds the call until it
    // is closed. The callback then runs inside the designer's event loop, keeps its title and
    // closes it. With no modal window up, the title stays empty and the check below fails.
    QTimer::singleShot(100, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            disenado = d->windowTitle();
            d->close();
        }
    });
    empresa->IrDisenoInformeClick();
    settle();
    EXPECT_FALSE(disenado.isEmpty()) << "the designer did not open";
    empresa->close();
    settle();

    {
        data::Dataset &obras = *session.general->Obras;
        // The dataset's new-record handler is set aside so that the row holds just the values
        // given here, and it is put back once the row is posted.
        auto newRecord = obras.onNewRecord;
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName("NUMP").setAsString("001/2026");
        // Has to name the folder written at start-up, as this row is what leads to the budget and
        // card stored there.
        obras.fieldByName("UBICACION").setAsString("Casa");
        obras.fieldByName("DENOM").setAsString("Casa de campo");
        obras.post();
        obras.onNewRecord = newRecord;
    }
    AbrirNavegadorObra(1);
    settle();
    ASSERT_TRUE(FrmPresup);
    FrmPresup->NumPresup = "0001";
    // The form sits inside its QMdiSubWindow, so its parent is what the area can activate.
    // Activating it makes the print button offer this window's reports.
    main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(FrmPresup->parentWidget()));
    settle();

    QToolButton *print = main.DBNavegacionBar->ImprimirBtn;
    EXPECT_TRUE(print->isEnabled());
    const QStringList budgetReports = captions(print->menu());
    // Compares the whole list in order, so an extra, missing or moved entry fails. The trigger by
    // position below relies on this order.
    EXPECT_EQ(budgetReports, QStringList({"Presupuesto y Mediciones", "Presupuesto por Partidas",
                                          "Resumen de Presupuesto por Capítulos"}));

    QTemporaryDir out;
    const QString pdf = out.filePath("presupuesto.pdf");
    int previews = 0;
    // Leaves the parameter form as it stands and returns true, and the run is then expected to
    // reach the preview.
    reports::ParametrosHook = [](TFrmParamImp &) { return true; };
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
    };
    ASSERT_TRUE(print->menu());
    // Position 2 is the third caption checked above, the summary by chapters.
    print->menu()->actions().value(2)->trigger();
    EXPECT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    QProcess text;
    // The final dash sends the text to standard output. White space is folded afterwards, so a
    // phrase broken over columns or lines still matches. If the tool does not run, the text is
    // empty and the checks on it fail.
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(60000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains("CIMENTACION")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("CUBIERTA"));
    EXPECT_TRUE(printed.contains("1.380,00")) << printed.toStdString();   // 360 + 1,020

    // The works card hands over the works-card reports.
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(FrmFichaObra->parentWidget()));
    settle();
    // The menu is asked for again because the same button now serves the works card.
    EXPECT_EQ(captions(print->menu()), QStringList({"Ficha de Obra"}));
    print->menu()->actions().value(0)->trigger();
    // The counter runs on from the budget report, so 2 means the card added exactly one preview.
    EXPECT_EQ(previews, 2) << answers.texts().join("|").toStdString();

    // The hooks are global and the preview one refers to locals of this test, so they are cleared
    // before those locals go.
    reports::ParametrosHook = nullptr;
    reports::VistaPreviaHook = nullptr;
}

// A budget of thousands of millions prints its summary with the amount in words whole, from
// the budget window's print button.
TEST(PrintFromBudgetWindow, ABudgetOfThousandsOfMillionsPrintsItsAmountInWords)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        const QString folder = root.path() + "/Casa";
        // The fourth value of a row repeats the fifth of its parent: the chapter 01 hangs from
        // 0001 and the item F01 from 01. The single item makes the whole total, 1000 x
        // 1,474,152.91 = 1,474,152,910.00.
        writeBudgetRows(folder, {{"00", "0000", 0, "", "0001", "Autovía del Cierzo", 0, 0},
                                 {"01", "0000", 1, "0001", "01", "FIRMES", 0, 0},
                                 {"01", "0001", 9, "01", "F01", "Mezcla bituminosa en caliente", 1000, 1474152.91}});
        writeWorksCard(folder, [](data::Table &f) { f["ENEUROS"].setAsBoolean(true); });
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    registerWorks(program.session);
    AbrirNavegadorObra(1);
    settle();
    ASSERT_TRUE(FrmPresup);
    FrmPresup->NumPresup = "0001";
    main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(FrmPresup->parentWidget()));
    settle();
    QToolButton *print = main.DBNavegacionBar->ImprimirBtn;
    ASSERT_TRUE(print->menu());
    QAction *resumen = nullptr;
    // Picks the summary by its caption, so its place in the menu does not matter here.
    for (QAction *a : print->menu()->actions())
        if (a->text() == "Resumen de Presupuesto por Capítulos")
            resumen = a;
    ASSERT_TRUE(resumen);
    answers.clear();   // what opening the works told
    reports::ParametrosHook = [](TFrmParamImp &) { return true; };
    // Takes over the preview and printer hooks for the length of the trigger and puts the former
    // ones back. Unless exactly one report is printed it fails and returns an empty one, so the
    // checks on the text fail too.
    const apptest::Impreso impreso = apptest::imprime([&] { resumen->trigger(); }, "presupuesto-miles-de-millones");
    reports::ParametrosHook = nullptr;
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    EXPECT_TRUE(impreso.contiene("1.474.152.910,00")) << impreso.texto().toStdString();
    // Spanish counts this amount as 1,474 millions, so the words open with MIL CUATROCIENTOS and
    // MILLONES comes once, after the thousands.
    EXPECT_TRUE(impreso.contiene("MIL CUATROCIENTOS SETENTA Y CUATRO MILLONES CIENTO CINCUENTA Y DOS MIL NOVECIENTOS DIEZ EUROS"))
        << impreso.texto().toStdString();
}
