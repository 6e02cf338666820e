// "&Proyectos de una obra..." in the real program: the budgets of a works read from its
// folder, their states changed from the pop-up menu, a budget by administration converted
// with its work reports, and the same window shown modally from the works search.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/DBGrid.h"
#include "works/OpenWorks.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/TFrmProyectos.h"
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Fills the budget tables of one works folder: two budgets at level 0, a chapter at level 1 and a
// card in FITPRE for each budget. The rows are tied by number: NUMPRE in CODPRE is NUMERO in
// FITPRE, and the works code is NOBRA in the first and NUMP in the second. Rows are appended to
// whatever the tables hold, so a second call on the same folder would double them.
void writeWorks(const QString &folder)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // std::tuple deduces const char * for each literal, so both tuples have the same type whatever
    // the length of the texts, as the braced list needs.
    for (auto [numpre, estat, denom] : {std::tuple{"0001", "", "Vivienda"}, std::tuple{"0002", "D", "Reforma cocina"}}) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(numpre);
        p["NIVEL"].setAsInteger(0);
        p["CODIGO"].setAsString("00");
        p["ESTAT"].setAsString(estat);
        // Looks at the first character of the state: "" gives false and "D" gives true, so budget
        // 0001 is written unlocked and 0002 locked.
        p["LOCK"].setAsBoolean(*estat != 0);
        p["DENOMPRE"].setAsString(QString::fromUtf8(denom));
        p.post();
    }
    // A chapter is no budget.
    p.append();
    // Shares NUMPRE 0001 with the first budget and differs from it by NIVEL, so whoever looks a
    // budget up by number must also ask for level 0.
    p["NOBRA"].setAsString("001/2026");
    p["NUMPRE"].setAsString("0001");
    p["NIVEL"].setAsInteger(1);
    p["CODIGO"].setAsString("01");
    p["DENOMPRE"].setAsString("Capítulo");
    p.post();
    data::Table f(con, "FITPRE.DBF");
    f.open();
    for (auto [numero, cliente, day] : {std::tuple{"0001", "Ana Pérez", 3}, std::tuple{"0002", "Luis Gil", 9}}) {
        f.append();
        f["NUMP"].setAsString("001/2026");
        f["NUMERO"].setAsString(numero);
        f["NOM1"].setAsString(QString::fromUtf8(cliente));
        f["CODICLI"].setAsString("00007");
        f["DATAP"].setAsDateTime(QDate(2026, 2, day));
        // The same value in both cards: the different states the window shows for the two budgets
        // cannot come from here, and after the conversion the untouched card is told by its 3.
        f["TIPOBRA"].setAsInteger(3);
        f["TIPOFACT"].setAsString("P");
        f.post();
    }
}

// Reports: 1 and 2 by administration of budget 0002, 3 by administration of budget 0001.
void writeReports(const QString &general)
{
    // Declared before the tables that use it, so it is destroyed after them.
    data::Connection con(general);
    data::Table partes(con, "Partes.dbf"), personal(con, "PartePersonal.dbf"), material(con, "ParteMaterial.dbf"),
        industrial(con, "ParteIndustrial.dbf");
    for (data::Table *t : {&partes, &personal, &material, &industrial})
        t->open();
    // Budget 0002 gets two reports, to see that the conversion goes past the first one; the report
    // of 0001 has the same TIPO, to see that it is left alone.
    for (auto [num, numpre] : {std::pair{1, "0002"}, std::pair{2, "0002"}, std::pair{3, "0001"}}) {
        partes.append();
        partes["NUMPART"].setAsInteger(num);
        partes["NOBRA"].setAsString("001/2026");
        partes["NUMPRE"].setAsString(numpre);
        partes["TIPO"].setAsString("A");
        partes["DATA"].setAsDateTime(QDate(2026, 3, num));
        partes.post();
        personal.append();
        personal["NUMPART"].setAsInteger(num);
        personal["NOBRA"].setAsString("001/2026");
        personal["NUMPRE"].setAsString(numpre);
        personal["TIPO"].setAsString("A");
        personal.post();
        material.append();
        // The number of the report is NUMPARTE here and in ParteIndustrial, but NUMPART in Partes
        // and PartePersonal. This row carries no NUMPRE, so its budget can be known just through
        // the report's number.
        material["NUMPARTE"].setAsInteger(num);
        material["NOBRA"].setAsString("001/2026");
        material["TIPO"].setAsString("A");
        material.post();
        // Two lines for each report, so that a change that stops at the first matching line shows
        // up as "P", "A" in the test.
        for (int i = 0; i < 2; ++i) {
            industrial.append();
            industrial["NUMPARTE"].setAsInteger(num);
            industrial["NOBRA"].setAsString("001/2026");
            industrial["NUMPRE"].setAsString(numpre);
            industrial["TIPO"].setAsString("A");
            industrial.post();
        }
    }
}

// Reads one field down the rows the dataset shows at the moment, in its order, so a filter in
// force shortens the list. Values are trimmed because DBF text fields are padded with blanks.
QStringList column(data::Dataset &ds, const char *field)
{
    QStringList out;
    // The walk moves the dataset's own cursor, the same one that marks the window's current row,
    // so the guard is set before the first move.
    data::CursorGuard keep(ds);
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(QLatin1String(field)).asString().trimmed();
    return out;
}

// TIPO of every row of `table` whose `key` is `value`.
QStringList tipos(data::Connection &con, const char *table, const char *key, int value)
{
    // Opens a table of its own on each call, so the answer comes from the stored rows and not from
    // a dataset the window holds. Every matching row adds an entry: two industrial lines give two,
    // and no match gives an empty list, which fails the comparison.
    data::Table t(con, QLatin1String(table));
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        if (t[QLatin1String(key)].asInteger() == value)
            out << t["TIPO"].asString().trimmed();
    return out;
}


// Two priced budgets of the works, each with its own chapter and item.
void writePricedBudgets(const QString &folder)
{
    // The level 0 rows and the cards come from here; the rows below hang from those budgets.
    writeWorks(folder);
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    struct Row {
        const char *numpre, *cap, *subcap;
        int nivel;
        const char *master, *codigo, *denom;
        double cant, premob;
    };
    // Both budgets use chapter code 01, so NUMPRE is what keeps them apart. An item's MASTER is
    // its chapter's CODIGO, and the chapter's is the "00" of the budget row. The amounts the
    // printing tests look for come from here: 3 x 120 = 360 and 12 x 18.5 = 222. No text is
    // repeated between budgets, so a row printed under the wrong one is noticed.
    const Row rows[] = {{"0001", "01", "0000", 1, "00", "01", "CIMENTACION VIVIENDA", 0, 0},
                        {"0001", "01", "0001", 9, "01", "V01", "Zapata corrida", 3, 120},
                        {"0002", "01", "0000", 1, "00", "01", "ALICATADOS COCINA", 0, 0},
                        {"0002", "01", "0001", 9, "01", "K01", "Azulejo blanco", 12, 18.5}};
    for (const Row &r : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(r.numpre);
        p["CAP"].setAsString(r.cap);
        p["SUBCAP"].setAsString(r.subcap);
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["DENOMPRE"].setAsString(QString::fromUtf8(r.denom));
        p["CANT"].setAsFloat(r.cant);
        p["PREMOB"].setAsFloat(r.premob);
        p.post();
    }
}

// Turns on or off the company setting that puts the works' own row, number 0000, at the head of
// the window's list. The tests set it before they open the window.
void setAccBase(TDMGeneral &dm, bool on)
{
    data::Dataset &conf = *dm.Configuracion;
    // The configuration may have no record yet; edit needs one, so the first is appended in that
    // case.
    if (conf.isEmpty())
        conf.append();
    else
        conf.edit();
    conf.fieldByName("ACCBASE").setAsBoolean(on);
    conf.post();
}

} // namespace

TEST(ProyectosWindow, BudgetsOfAWorksStatesAndConversion)
{
    // Declared before the program, which asks its questions through it, so it is still alive while
    // the program is being destroyed.
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeWorks(root.path() + "/Casa");
        writeReports(root.general());
    });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    registerWorks(session);
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    // Gives the start-up's question time to be asked and to take the No queued above; otherwise
    // that answer would be left for the first question of the test.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();
    setAccBase(*session.general, true);

    TFrmMain &main = *session.main;
    ASSERT_TRUE(main.Acciones->Find("Proyectos")->isEnabled());
    main.Acciones->Trigger("Proyectos");
    ASSERT_TRUE(FrmProyectos);
    // One reference for the whole test. It holds until the close at the end, after which only the
    // guarded pointer FrmProyectos may be looked at.
    TFrmProyectos &w = *FrmProyectos;
    EXPECT_EQ(w.windowTitle(), "Proyectos de la Obra");
    EXPECT_TRUE(main.MdiArea->subWindowList().contains(qobject_cast<QMdiSubWindow *>(w.parentWidget())));
    EXPECT_FALSE(w.FichaObraBtn->isEnabled());

    w.BuscaObras->setText("001/2026");
    w.CargaObra();
    EXPECT_EQ(w.NombreObra->text(), "Casa de campo");
    EXPECT_EQ(w.CarpetaObra, "Casa");
    EXPECT_EQ(w.CodigoObra, "001/2026");
    EXPECT_TRUE(w.FichaObraBtn->isEnabled());
    data::MemTable &mem = *w.LocPresupMem;
    // The works' own row first, with its name; chapters are no budgets.
    EXPECT_EQ(column(mem, "NUMPRE"), (QStringList{"0000", "0001", "0002"}));
    EXPECT_EQ(column(mem, "DENOMPRE"), (QStringList{"Casa de campo", "Vivienda", "Reforma cocina"}));
    // A blank ESTAT shows as PRESUPUESTO with index 0, and "D" as ADMINISTRACION with index 4. The
    // works' own row takes the values of a blank state.
    EXPECT_EQ(column(mem, "NOMESTAT"), (QStringList{"PRESUPUESTO", "PRESUPUESTO", "ADMINISTRACION"}));
    EXPECT_EQ(column(mem, "CLIENTE"), (QStringList{"", "Ana Pérez", "Luis Gil"}));
    EXPECT_EQ(column(mem, "INDEXTIPO"), (QStringList{"0", "0", "4"}));
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    // The date is read from the budget's card in FITPRE, where 0002 was given day 9; its row in
    // CODPRE was written without one.
    EXPECT_EQ(mem["DATA"].asDate(), QDate(2026, 2, 9));

    // The menu by row.
    mem.first();
    // The actions are set for the row the cursor stands on, so this is called again after every
    // move and before every trigger, as opening the pop-up would do.
    w.ConstruyeMenu();
    EXPECT_FALSE(w.AbrirProyectoAction->isEnabled());
    EXPECT_FALSE(w.ImprimirAction->isEnabled());
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    w.ConstruyeMenu();
    EXPECT_TRUE(w.AbrirProyectoAction->isEnabled());
    EXPECT_TRUE(w.ConvertirAction->isEnabled());
    EXPECT_TRUE(w.MarcarFacturadoAction->isVisible());
    EXPECT_FALSE(w.MarcarBloqueadoAction->isVisible());
    ASSERT_TRUE(mem.locate("NUMPRE", {"0001"}));
    w.ConstruyeMenu();
    // Converting is for budgets by administration, and 0001 is a priced one. The state a budget
    // already has is not offered either, which is why Presupuesto is hidden on this row.
    EXPECT_FALSE(w.ConvertirAction->isEnabled());
    EXPECT_TRUE(w.MarcarBloqueadoAction->isVisible());
    EXPECT_TRUE(w.MarcarAnuladoAction->isVisible());
    EXPECT_FALSE(w.MarcarPresupuestoAction->isVisible());

    // The filter "Administración".
    w.VerCombo->setCurrentText("Administración");
    // The filter works on the memory table itself, so the works' own row goes too, being a
    // PRESUPUESTO; back at index 0 the three rows return.
    EXPECT_EQ(column(mem, "NUMPRE"), (QStringList{"0002"}));
    w.VerCombo->setCurrentIndex(0);
    EXPECT_EQ(mem.recordCount(), 3);

    w.resize(1366, 700);
    w.grab().toImage().save("/tmp/proyectos_obra.png");

    // Locking budget 0001, then back to a priced budget.
    data::Connection obra(program.root.path() + "/Casa");
    // Reads the state from the works' folder through a new table each time, so it sees what was
    // really stored and not the window's copy. The level 0 filter keeps the chapter that shares
    // number 0001 from being found instead. A missing budget gives "?", because an empty text is a
    // valid state.
    auto estado = [&obra](const char *numpre) {
        data::Table p(obra, "CODPRE.DBF");
        p.open();
        p.setFilter("NIVEL = 0");
        p.setFiltered(true);
        return p.locate("NUMPRE", {numpre}) ? p["ESTAT"].asString().trimmed() : QString("?");
    };
    ASSERT_TRUE(mem.locate("NUMPRE", {"0001"}));
    // Answers are queued before the trigger, since the question is asked and answered inside it.
    // With No the stored state must stay blank.
    answers.answer(data::Answer::No);
    w.ConstruyeMenu();
    w.MarcarBloqueadoAction->trigger();
    EXPECT_EQ(estado("0001"), "");
    answers.answer(data::Answer::Yes);
    w.ConstruyeMenu();
    w.MarcarBloqueadoAction->trigger();
    EXPECT_EQ(answers.texts().last(), "¿ Desea cambiar el estado del proyecto a Bloqueado ?");
    EXPECT_EQ(estado("0001"), "L");
    EXPECT_EQ(mem["NOMESTAT"].asString().trimmed(), "BLOQUEADO");
    answers.answer(data::Answer::Yes);
    w.ConstruyeMenu();
    w.MarcarPresupuestoAction->trigger();
    EXPECT_EQ(estado("0001"), "");
    // After two changes of state the list still stands on the same budget, so the user does not
    // lose the row.
    EXPECT_EQ(mem["NUMPRE"].asString(), "0001");

    // Converting budget 0002 carries only its own reports, with every line.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    // Forgets the texts of the state changes, so that value(0) below is the conversion's own
    // question.
    answers.clear();
    answers.answer(data::Answer::Yes);
    w.ConstruyeMenu();
    w.ConvertirAction->trigger();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea convertir la obra [0002] de Administración a Presupuesto ?");
    EXPECT_EQ(answers.texts().last(), "Proceso de conversión realizado correctamente.");
    EXPECT_EQ(estado("0002"), "");
    data::Connection &general = *session.general->BravonettaGeneral;
    // The type must go from A to P in the four tables of each report, including the material line,
    // which names no budget, and both industrial lines.
    for (int num : {1, 2}) {
        EXPECT_EQ(tipos(general, "Partes.dbf", "NUMPART", num), (QStringList{"P"})) << num;
        EXPECT_EQ(tipos(general, "PartePersonal.dbf", "NUMPART", num), (QStringList{"P"})) << num;
        EXPECT_EQ(tipos(general, "ParteMaterial.dbf", "NUMPARTE", num), (QStringList{"P"})) << num;
        EXPECT_EQ(tipos(general, "ParteIndustrial.dbf", "NUMPARTE", num), (QStringList{"P", "P"})) << num;
    }
    // Report 3 is of the same works and was of the same type, but belongs to budget 0001: the
    // conversion goes by budget.
    EXPECT_EQ(tipos(general, "Partes.dbf", "NUMPART", 3), (QStringList{"A"}));
    EXPECT_EQ(tipos(general, "ParteIndustrial.dbf", "NUMPARTE", 3), (QStringList{"A", "A"}));
    {
        data::Table f(obra, "FITPRE.DBF");
        f.open();
        ASSERT_TRUE(f.locate("NUMERO", {"0002"}));
        // The converted budget's card goes from 3 to 0, while the other card keeps its 3.
        EXPECT_EQ(f["TIPOBRA"].asInteger(), 0);
        ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
        EXPECT_EQ(f["TIPOBRA"].asInteger(), 3);
    }
    EXPECT_EQ(mem["NOMESTAT"].asString().trimmed(), "PRESUPUESTO");

    // Shown again: the same window, with its works.
    MuestraProyectosObra(*session.general, "999/9999", true, false, main.MdiArea);
    // With the window already open, the works code passed in the call is not loaded: the existing
    // window comes back with 001/2026 still in it.
    EXPECT_EQ(FrmProyectos.data(), &w);
    EXPECT_EQ(w.CodigoObra, "001/2026");

    // The works card on budget 0002 opens the works.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    answers.clear();
    w.FichaObraBtn->click();
    EXPECT_EQ(works::ObrasAbiertas(), 1) << answers.texts().join("|").toStdString();
    ASSERT_TRUE(FrmFichaObra);
    // The card opens on the budget of the current row, not on the first one of the works.
    EXPECT_EQ(FrmFichaObra->NUMERO->text().trimmed(), "0002");

    w.close();
    for (int i = 0; i < 3; ++i) {
        // A deleteLater asked for outside an event loop is not delivered by processEvents alone,
        // so the deferred deletes are sent explicitly. The rounds are repeated because one
        // deletion may post further events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    EXPECT_FALSE(FrmProyectos);
}

TEST(ProyectosWindow, ModalFromTheWorksSearchAndUnknownWorks)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeWorks(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    registerWorks(session);
    answers.answer(data::Answer::No);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();

    // Has the main window as parent but lives on the stack: being declared after the program, it
    // is destroyed first, and the parent never tries to delete it.
    TFrmBuscaObras search(*session.general, session.main.get());
    // The action takes the works from the register's current row, so the cursor must be on it
    // before the trigger.
    ASSERT_TRUE(session.general->Obras->locate("NUMP", {"001/2026"}));
    ASSERT_TRUE(search.ProyectosAction->isEnabled());
    bool seen = false;
    // The trigger below does not return while the modal window is open, so the checks are
    // scheduled beforehand and run inside its event loop. A failed ASSERT leaves just this lambda,
    // hence the flag tested afterwards.
    QTimer::singleShot(50, [&] {
        auto *w = qobject_cast<TFrmProyectos *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = true;
        EXPECT_EQ(w->BuscaObras->text(), "001/2026");
        // The works was chosen by the search, so its code cannot be changed here.
        EXPECT_FALSE(w->BuscaObras->isEnabled());
        // No company setting for the works' own row: the two budgets.
        EXPECT_EQ(column(*w->LocPresupMem, "NUMPRE"), (QStringList{"0001", "0002"}));
        // Ends the modal loop; without it the trigger below would never return.
        w->close();
    });
    search.ProyectosAction->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(FrmProyectos);

    // A code the register does not hold opens nothing.
    EXPECT_FALSE(AbrirObraPorCodigo(*session.general, "555/5555"));
    EXPECT_EQ(answers.texts().last(), "La obra no existe");
    EXPECT_EQ(works::ObrasAbiertas(), 0);
}

TEST(ProyectosWindow, PrintsTheChosenBudgetOfItsWorksWithoutOpeningIt)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writePricedBudgets(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    registerWorks(session);
    answers.answer(data::Answer::No);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    answers.clear();
    setAccBase(*session.general, true);

    TFrmMain &main = *session.main;
    main.Acciones->Trigger("Proyectos");
    ASSERT_TRUE(FrmProyectos);
    TFrmProyectos &w = *FrmProyectos;
    w.BuscaObras->setText("001/2026");
    w.CargaObra();
    data::MemTable &mem = *w.LocPresupMem;

    // The works' own row prints nothing; a budget row does.
    mem.first();
    w.ConstruyeMenu();
    EXPECT_FALSE(w.ImprimirAction->isEnabled());
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    w.ConstruyeMenu();
    ASSERT_TRUE(w.ImprimirAction->isEnabled());

    QTemporaryDir out;
    const QString pdf = out.filePath("proyecto.pdf");
    int previews = 0;
    QString previewTitle;
    // Accepts the parameters as they stand, so the print goes on to the preview with nobody at the
    // screen.
    reports::ParametrosHook = [](TFrmParamImp &) { return true; };
    // Takes the place of the preview window: counts the call, keeps the title and writes the pages
    // to a PDF whose text can be searched. Each preview overwrites the same file, so its text is
    // read before the next one is asked for.
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        previewTitle = r.title();
        report::exportPdf(r.prepared(), pdf);
    };
    // The chooser lists the budget reports; "Prev." on the second one.
    QStringList listed;
    auto choose = [&](int row, bool print) {
        // The chooser is modal, so its handling is scheduled before the action is triggered. The
        // row and the button are captured by value because choose has already returned when the
        // timer fires; the list belongs to the test and can be taken by reference.
        QTimer::singleShot(50, [&listed, row, print] {
            auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            listed.clear();
            for (int i = 0; i < dlg->InformeGrd->rowCount(); ++i)
                listed << dlg->InformeGrd->item(i, 0)->text();
            dlg->InformeGrd->selectRow(row);
            dlg->InformeGrd->setCurrentCell(row, 0);
            (print ? dlg->ImpBtn : dlg->PrevBtn)->click();
        });
    };
    // Rows count from 0, so 1 is "Presupuesto por Partidas".
    choose(1, false);
    w.ImprimirAction->trigger();
    EXPECT_EQ(listed, QStringList({"Presupuesto y Mediciones", "Presupuesto por Partidas",
                                   "Resumen de Presupuesto por Capítulos"}));
    ASSERT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    EXPECT_EQ(previewTitle, "Presupuesto por Partidas");
    EXPECT_EQ(w.PresupImprimir, "0002");
    const QString printed = bvtest::PdfFileText(pdf);
    EXPECT_TRUE(printed.contains("ALICATADOS COCINA")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Azulejo blanco"));
    EXPECT_TRUE(printed.contains("222,00")) << printed.toStdString();   // 12 x 18.50
    EXPECT_FALSE(printed.contains("CIMENTACION VIVIENDA"));
    // Printing reads the works' folder: the works is not opened for it.
    EXPECT_EQ(works::ObrasAbiertas(), 0);

    // The other budget, another row of the same window.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0001"}));
    w.ConstruyeMenu();
    choose(0, false);
    w.ImprimirAction->trigger();
    ASSERT_EQ(previews, 2);
    EXPECT_EQ(w.PresupImprimir, "0001");
    const QString other = bvtest::PdfFileText(pdf);
    EXPECT_TRUE(other.contains("CIMENTACION VIVIENDA")) << other.toStdString();
    // The item of budget 0001: 3 x 120.
    EXPECT_TRUE(other.contains("360,00"));
    EXPECT_FALSE(other.contains("ALICATADOS COCINA"));

    // Closing the chooser prints nothing.
    QTimer::singleShot(50, [] {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->CerrarBtn->click();
    });
    w.ImprimirAction->trigger();
    EXPECT_EQ(previews, 2);

    // The hooks outlive the test and the preview one refers to its local variables, so they are
    // cleared before those go out of scope.
    reports::ParametrosHook = nullptr;
    reports::VistaPreviaHook = nullptr;
    w.close();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

TEST(ProyectosWindow, ThePrintDropDownListsTheBudgetReportsAndPrintsTheChosenBudget)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writePricedBudgets(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    ASSERT_TRUE(session.main);
    registerWorks(session);
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    setAccBase(*session.general, true);

    TFrmMain &main = *session.main;
    main.resize(1366, 768);
    main.show();
    settle();
    main.Acciones->Trigger("Proyectos");
    settle();
    ASSERT_TRUE(FrmProyectos);
    TFrmProyectos &w = *FrmProyectos;
    w.BuscaObras->setText("001/2026");
    w.CargaObra();
    data::MemTable &mem = *w.LocPresupMem;
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    settle();

    // The window's print menu is the main window's print drop-down: the budget reports.
    QToolButton *btn = main.DBNavegacionBar->ImprimirBtn;
    // The same menu object, not a copy: what the window does to its entries is what the main
    // window's button shows.
    ASSERT_EQ(btn->menu(), w.ImprimirMenu);
    EXPECT_EQ(w.PrintMenu(), w.ImprimirMenu);
    EXPECT_TRUE(btn->isEnabled());
    QStringList listed;
    for (QAction *a : w.ImprimirMenu->actions())
        listed << a->text();
    EXPECT_EQ(listed, QStringList({"Presupuesto y Mediciones", "Presupuesto por Partidas",
                                   "Resumen de Presupuesto por Capítulos"}));

    // Open on a budget row: every entry can run; on the works' own row none.
    QMenu &menu = *w.ImprimirMenu;
    // Unlike exec, popup returns at once, so the entries can be examined while the menu is open.
    // Opening it is what fits them to the current row.
    menu.popup(btn->mapToGlobal(QPoint(0, btn->height())));
    settle();
    for (QAction *a : menu.actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    {
        QPixmap shot = main.grab();
        QPainter painter(&shot);
        // An open menu is a window of its own and is missing from the main window's picture, so it
        // is drawn on top at its position, turned from screen to window coordinates.
        painter.drawPixmap(main.mapFromGlobal(menu.pos()), menu.grab());
        painter.end();
        shot.save(QDir::tempPath() + "/proyectos_menu_imprimir.png");
    }
    menu.hide();
    settle();
    mem.first();
    menu.popup(btn->mapToGlobal(QPoint(0, btn->height())));
    settle();
    for (QAction *a : menu.actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    menu.hide();
    settle();
    // Closed again, the entries say the user may print: the button stays usable.
    for (QAction *a : menu.actions())
        EXPECT_TRUE(a->isEnabled());

    QTemporaryDir out;
    const QString pdf = out.filePath("resumen.pdf");
    int previews = 0;
    QString previewTitle;
    reports::ParametrosHook = [](TFrmParamImp &) { return true; };
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        previewTitle = r.title();
        report::exportPdf(r.prepared(), pdf);
    };
    // The chapter summary of budget 0002, chosen on the menu, without the chooser.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    // Third entry, the chapter summary. The menu is closed, and a disabled QAction ignores
    // trigger, so this also depends on the entries having been enabled again when the menu was
    // hidden.
    menu.actions().value(2)->trigger();
    settle();
    ASSERT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    EXPECT_EQ(previewTitle, "Resumen de Presupuesto por Capítulos");
    EXPECT_EQ(w.PresupImprimir, "0002");
    QString printed = bvtest::PdfFileText(pdf);
    EXPECT_TRUE(printed.contains("RESUMEN DE PRESUPUESTO")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("ALICATADOS COCINA"));
    // The summary prints no items, but the chapter carries the amount of its single one.
    EXPECT_TRUE(printed.contains("222,00"));   // 12 x 18.50
    EXPECT_FALSE(printed.contains("CIMENTACION VIVIENDA"));
    EXPECT_FALSE(printed.contains("Azulejo blanco"));   // chapters only
    EXPECT_EQ(works::ObrasAbiertas(), 0);

    // Another entry on the other budget: its chapters and items.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0001"}));
    menu.actions().value(1)->trigger();
    settle();
    ASSERT_EQ(previews, 2);
    EXPECT_EQ(previewTitle, "Presupuesto por Partidas");
    printed = bvtest::PdfFileText(pdf);
    EXPECT_TRUE(printed.contains("CIMENTACION VIVIENDA")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Zapata corrida"));
    EXPECT_TRUE(printed.contains("360,00"));
    EXPECT_FALSE(printed.contains("ALICATADOS COCINA"));

    // The works' own row prints nothing, whatever runs the entry.
    mem.first();
    // Calls the print path directly, past the state of the menu entries, so the refusal must come
    // from the method's own check of the row.
    w.ImprimirInforme("Presupuesto por Partidas");
    settle();
    EXPECT_EQ(previews, 2);

    // A caption the catalogue does not hold is refused by name.
    ASSERT_TRUE(mem.locate("NUMPRE", {"0002"}));
    answers.clear();
    w.ImprimirInforme("Presupuesto Inventado");
    EXPECT_EQ(previews, 2);
    EXPECT_TRUE(answers.texts().join("|").contains("No Existe el Informe : Presupuesto Inventado"))
        << answers.texts().join("|").toStdString();

    // A user without the print right: the entries and the button are off, and the print path
    // itself refuses.
    data::Table &usr = *session.general->Usuarios;
    // Nobody logs in here: posting this user is enough for the print right to be found off.
    usr.append();
    usr["CODIGO"].setAsString("PEP");
    usr["LIMPRIMIR"].setAsBoolean(false);
    usr.post();
    // The entries were set up while printing was allowed, so the menu is loaded again to take the
    // new right into account.
    w.CargaMenuImprimir();
    settle();
    EXPECT_EQ(btn->menu(), w.ImprimirMenu);
    EXPECT_FALSE(btn->isEnabled());
    for (QAction *a : w.ImprimirMenu->actions())
        EXPECT_FALSE(a->isEnabled());
    answers.clear();
    // The row is a valid budget and the caption exists, so the missing right is what stops it.
    // Unlike on the works' own row, a message is required here.
    w.ImprimirInforme("Presupuesto por Partidas");
    EXPECT_EQ(previews, 2);
    EXPECT_FALSE(answers.texts().isEmpty());

    // Cleared while the variables they refer to still exist, as a later preview would otherwise
    // write to them.
    reports::ParametrosHook = nullptr;
    reports::VistaPreviaHook = nullptr;
    w.close();
    settle();
}
