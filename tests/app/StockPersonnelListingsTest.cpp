// The materials, warehouse-movement and personnel listings of the main window: each opened from
// its menu command in the real program, its frame filled as a user would (codes completed or
// refused when the box is left), and its shipped template printed to PDF and read back.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListAlmacen.h"
#include "reports/ui/TFrameMateriales.h"
#include "reports/ui/TFramePersonal.h"
#include "reports/ui/TFrmSelectInformes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using apptest::frameOf;
using apptest::fila;
using workstest::ModalScript;

// Fixture dates hang on the current year because the warehouse frame opens on 1 January of this
// year up to today, and the tests check the rows that default range lets through.
const int kAnyo = QDate::currentDate().year();

// Two families and their materials, warehouse documents of this year and the last, three
// workers with March's labour lines and advances.
void datos(bvtest::TestDataRoot &root)
{
    // The rows below are tied together by code, document number and date. Changing one value can
    // move a row into or out of several listings, so check the expectations of each test before
    // editing.
    const QString g = root.general();
    // Codes are stored padded to three digits. The materials test types 12 and expects 012, and
    // types 99 as a code neither family has.
    fila(g, "Familias.dbf", {{"CODI", "012"}, {"DESC", "Áridos"}});
    fila(g, "Familias.dbf", {{"CODI", "020"}, {"DESC", "Ferretería"}});
    // A numeric material code fills fifteen digits, while a code with letters such as A12 is
    // stored as typed. The stocks of 5 and 0 separate the two materials when only articles with
    // stock are asked for.
    fila(g, "Materiales.dbf", {{"CODI", "000000000000045"}, {"DESCRIPCIO", "Arena de río"}, {"FAMILIA", "012"}, {"STOCK", 5.0},
                               {"UBICACION", "A100"}, {"PCOSTE", 12.5}});
    fila(g, "Materiales.dbf", {{"CODI", "A12"}, {"DESCRIPCIO", "Tornillo rosca chapa"}, {"FAMILIA", "020"}, {"STOCK", 0.0},
                               {"UBICACION", "B200"}});
    // TIPO 0 is an entry and 1 an exit. Document 3 is dated last year so that the default date
    // range has something to leave out.
    fila(g, "CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"DATA", QDate(kAnyo, 1, 2)}});
    fila(g, "CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"DATA", QDate(kAnyo, 1, 3)}, {"OBRA", "001/2026"}});
    fila(g, "CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 3}, {"DATA", QDate(kAnyo - 1, 5, 3)}, {"OBRA", "001/2025"}});
    // Lines belong to their document through TIPO and NUM. Each has its own NUMALB text, so
    // finding that text in the printed output tells exactly which line was listed.
    fila(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"CODART", "000000000000045"}, {"UD", 10.0}, {"NUMALB", "ALB-ENTRADA"}});
    fila(g, "DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"CODART", "000000000000045"}, {"UD", 4.0}, {"NUMALB", "ALB-SALIDA"}});
    fila(g, "DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"CODART", "A12"}, {"UD", 7.0}, {"NUMALB", "ALB-TORNILLO"}});
    fila(g, "DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 3}, {"CODART", "A12"}, {"UD", 1.0}, {"NUMALB", "ALB-VIEJO"}});

    // The overtime price of 20 and the fixed amount of 1200 come back in the labour cost listing
    // as "a 20,00" and "Fijo: 1.200,00".
    fila(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"ENACTIVO", true}, {"PCOSTHEXT", 20.0},
                             {"FIJO", 1200.0}});
    // Ana is inactive and has no labour lines, so both the list of active workers and the March
    // cost must omit her.
    fila(g, "Personal.dbf", {{"CODI", "00002"}, {"NOM", "Ana"}, {"LLIN1", "Alba"}, {"ENACTIVO", false}});
    fila(g, "Personal.dbf", {{"CODI", "00003"}, {"NOM", "Luis"}, {"LLIN1", "Mora"}, {"ENACTIVO", true}});
    fila(g, "Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
    // One part in March and one in April, so that a March interval has to separate them.
    fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(kAnyo, 3, 10)}});
    fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 2}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(kAnyo, 4, 10)}});
    // Three lines for the same worker, day and part: 6 + 4 + 4 = 14 hours, and 3 x 10 = 30 of
    // DIETA. No single line holds these totals, so the listings must add the lines up to print
    // them.
    for (double h : {6.0, 4.0, 4.0})
        fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"CODI", "00001"}, {"DATA", QDate(kAnyo, 3, 10)}, {"NUMPART", 1},
                                      {"NUMPRE", "0001"}, {"TIPO", "A"}, {"CODCATE", "PEO"}, {"CANTHN", h}, {"CANTFACT", h},
                                      {"PREUCOSTHN", 10.0}, {"PREUFACT", 20.0}, {"DIETA", 10.0}});
    // Luis's 8 hours fall in April. If they leaked into March, the category total would be 22
    // instead of 14.
    fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"CODI", "00003"}, {"DATA", QDate(kAnyo, 4, 10)}, {"NUMPART", 2},
                                  {"NUMPRE", "0001"}, {"TIPO", "A"}, {"CODCATE", "PEO"}, {"CANTHN", 8.0}});
    // The advance carries its own discount month and year, MESDTO and ANYDTO, besides its date.
    // Both point to March here.
    fila(g, "ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(kAnyo, 3, 1)}, {"DESC", "Anticipo de marzo"}, {"MESDTO", 3},
                            {"ANYDTO", kAnyo}, {"IMPORTE", 100.0}});
}

// Each test builds its own instance over the rows of datos, so the texts gathered in answers
// belong to that test alone.
struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos) {}
};

// The chooser's catalogue row named `nombre` made current.
void eligeInforme(QWidget &w, const QString &nombre)
{
    // The index in Filas() is used as the grid row, so both must keep the same order. A name that
    // is not found leaves the current row as it was.
    auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
    for (int i = 0; i < chooser->Filas().size(); ++i)
        if (chooser->Filas()[i].nombre == nombre)
            chooser->InformeGrd->setCurrentCell(i, 0);
}


// The listing is finished when the click returns. The warehouse test relies on this when it
// changes options between one preview and the next.
void preview(QWidget &w)
{
    qobject_cast<TFrmSelectInformes *>(&w)->PrevBtn->click();
}

// The literals hold accented letters in UTF-8, so they are decoded as such before the
// case-sensitive search.
bool contiene(const QString &texto, const char *want)
{
    return texto.contains(QString::fromUtf8(want));
}

TEST(StockPersonnelListings, MaterialsOfAFamilyIntervalWithCodesCompletedOrRefused)
{
    Program p;
    QString printed;
    QStringList filas;
    // The hook receives the finished report in place of a preview window, and its text is kept for
    // the checks at the end. It must be set before the command is triggered.
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    QString trasError, completado, nombre;
    ModalScript script;
    // The step runs while the chooser is open, so it has to be registered before Trigger. A failed
    // ASSERT inside it leaves only the lambda, not the test.
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameMateriales>(w, "Selección de Informe     [Listado de Materiales...]", &filas);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->OrdenCombo->currentText(), "CODIGO");
        // No family has this code: leaving the box must empty it and give the message expected
        // first in answers.
        apptest::escribe(f->CodiFamDesde, "99");
        trasError = f->CodiFamDesde->text();
        // A short code is completed on leaving the box, 12 becoming 012, and the family's name is
        // filled in beside it.
        apptest::escribe(f->CodiFamDesde, "12");
        completado = f->CodiFamDesde->text();
        nombre = f->NomFamiliaDesde->text();
        // With 012 at both ends the interval holds a single family, which leaves out the screw of
        // family 020.
        apptest::escribe(f->CodiFamHasta, "12");
        w.resize(1366, 768);
        bvtest::Screenshot(w, "listado_materiales");
        preview(w);
        // Closing the chooser ends the command started by Trigger, so the checks after it can run.
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadodeMateriales"));
    settle();
    EXPECT_EQ(filas, QStringList{"Listado de Materiales"});
    EXPECT_TRUE(trasError.isEmpty());
    EXPECT_EQ(completado, "012");
    EXPECT_EQ(nombre, "Áridos");
    // The whole list is compared in order: the refusal of 99, then the progress text of the
    // listing. Any further message would fail the test.
    EXPECT_EQ(p.answers.texts(), (QStringList{"El código de Familia no existe", "Listado de Materiales"}));
    EXPECT_TRUE(contiene(printed, "LISTADO DE MATERIALES")) << printed.toStdString();
    EXPECT_TRUE(contiene(printed, "Arena de río")) << printed.toStdString();
    EXPECT_FALSE(contiene(printed, "Tornillo")) << printed.toStdString();
}

TEST(StockPersonnelListings, WarehouseExitsByDocumentThenArticlesWithStock)
{
    Program p;
    QStringList printed;
    reports::VistaPreviaHook = [&](report::Report &r) { printed << bvtest::PdfText(r); };
    QString desde, hasta, letras;
    // Both start at the opposite of what is expected, so the test also fails if the step never
    // reaches the lines that set them.
    bool familiasAntes = true, familiasDespues = false;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListAlmacen>(w, "Selección de Informe     [Listados...]");
        ASSERT_TRUE(f);
        // The defaults: every material, this year up to today, every kind, by document.
        desde = f->CodiMatDesde->text();
        hasta = f->CodiMatHasta->text();
        EXPECT_EQ(reports::FechaDe(f->DesdeFecha), QDate(kAnyo, 1, 1));
        EXPECT_EQ(reports::FechaDe(f->HastaFecha), QDate::currentDate());
        // Id 3 stands for every kind of movement.
        EXPECT_EQ(f->TipMovGrp->checkedId(), 3);
        familiasAntes = f->FamiliasGrp->isVisible();
        // Completed to fifteen digits, 45 sorts before A12, so the interval takes in both
        // materials. Left as 45 it would sort after 000000000000045 and lose the sand.
        apptest::escribe(f->CodiMatDesde, "45");
        apptest::escribe(f->CodiMatHasta, "A12");
        letras = f->CodiMatHasta->text();
        w.resize(1366, 768);
        bvtest::Screenshot(w, "listado_almacen_documento");
        // Button 1 keeps exits only, which is what drops ALB-ENTRADA from the first printout.
        f->TipMovGrp->button(1)->click();
        eligeInforme(w, "Movimientos por Documento");
        preview(w);

        // Changing from documents to articles brings up the family group, so its visibility is
        // read again after the click.
        f->TipoList->button(1)->click();
        familiasDespues = f->FamiliasGrp->isVisible();
        // Back to every kind, so that the entry ALB-ENTRADA can appear under its article.
        f->TipMovGrp->button(3)->click();
        f->ExistenciasChk->setChecked(true);
        bvtest::Screenshot(w, "listado_almacen_articulo");
        eligeInforme(w, "Movimientos por Artículo");
        preview(w);
        // The same report is printed again with only this option changed, so the screw's
        // appearance can come from nothing else.
        f->ExistenciasChk->setChecked(false);
        preview(w);
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosAlmacen"));
    settle();
    // The untouched boxes hold the first and last material codes of the table.
    EXPECT_EQ(desde, "000000000000045");
    EXPECT_EQ(hasta, "A12");
    EXPECT_EQ(letras, "A12");
    EXPECT_FALSE(familiasAntes);
    EXPECT_TRUE(familiasDespues);
    // One progress text for each of the three previews and nothing else, which also shows that
    // both typed codes were accepted without a message.
    EXPECT_EQ(p.answers.texts(), QStringList(3, "Listado de Control de Almacén"));
    // Fatal on purpose, since the checks below index the list.
    ASSERT_EQ(printed.size(), 3);
    // Exits of this year: the document of January with both its lines.
    EXPECT_TRUE(contiene(printed[0], "MOVIMIENTOS DE ALMACÉN")) << printed[0].toStdString();
    EXPECT_TRUE(contiene(printed[0], "ALB-SALIDA") && contiene(printed[0], "ALB-TORNILLO")) << printed[0].toStdString();
    // Two filters at work: the entry is left out by its kind, ALB-VIEJO by its date in the
    // previous year.
    EXPECT_FALSE(contiene(printed[0], "ALB-ENTRADA") || contiene(printed[0], "ALB-VIEJO")) << printed[0].toStdString();
    // By article with stock only: the sand; then both articles again.
    EXPECT_TRUE(contiene(printed[1], "Arena de río") && contiene(printed[1], "ALB-ENTRADA")) << printed[1].toStdString();
    EXPECT_FALSE(contiene(printed[1], "Tornillo")) << printed[1].toStdString();
    EXPECT_TRUE(contiene(printed[2], "Tornillo rosca chapa") && contiene(printed[2], "ALB-TORNILLO")) << printed[2].toStdString();
    EXPECT_FALSE(contiene(printed[2], "ALB-VIEJO")) << printed[2].toStdString();
}

// The message quotes the completed code, not the 46 typed, so completion comes before the lookup.
TEST(StockPersonnelListings, UnknownMaterialIsToldWithItsCode)
{
    Program p;
    QString trasError;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListAlmacen>(w, "Selección de Informe     [Listados...]");
        ASSERT_TRUE(f);
        apptest::escribe(f->CodiMatDesde, "46");
        trasError = f->CodiMatDesde->text();
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosAlmacen"));
    settle();
    EXPECT_TRUE(trasError.isEmpty());
    EXPECT_EQ(p.answers.texts(), QStringList{"El código de Material (000000000000046) no existe"});
}

TEST(StockPersonnelListings, LabourCostOfMarchListsWhoWorkedWithOvertimeAndAdvances)
{
    Program p;
    QString printed;
    // Each starts at the opposite of its expected value, as a guard against a step that did not
    // run.
    bool intervalo = false, orden = true, estado = true;
    ModalScript script;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFramePersonal>(w, "Selección de Informe     [Control de Mano de Obra...]");
        ASSERT_TRUE(f);
        intervalo = f->IntervaloGrp->isVisible();
        orden = f->OrdenacionGrp->isVisible();
        estado = f->TipoPersonalGrp->isVisible();
        // The default interval runs from the first worker code to the last, so Ana's 00002 lies
        // inside it and her absence from the printout is not due to the codes.
        EXPECT_EQ(f->CodiPersonal->text(), "00001");
        EXPECT_EQ(f->CodiPersonalHasta->text(), "00003");
        // The frame proposes the whole previous month. Only the year and month of this date are
        // used: in January it gives December of the year before, and on 31 March a day in
        // February.
        const QDate mes = QDate::currentDate().addMonths(-1);
        EXPECT_EQ(f->DesdeFecEdt->date(), QDate(mes.year(), mes.month(), 1));
        EXPECT_EQ(f->HastaFecEdt->date(), QDate(mes.year(), mes.month(), mes.daysInMonth()));
        // The default month depends on the day the test runs, so March is set by hand to reach the
        // fixture's rows.
        f->DesdeFecEdt->setDate(QDate(kAnyo, 3, 1));
        f->HastaFecEdt->setDate(QDate(kAnyo, 3, 31));
        w.resize(1366, 768);
        bvtest::Screenshot(w, "control_mano_obra");
        preview(w);
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadoControlMO"));
    settle();
    EXPECT_TRUE(intervalo);
    EXPECT_FALSE(orden);
    EXPECT_FALSE(estado);
    // Amounts are printed with a decimal comma and a dot for thousands. The 6,00 of overtime
    // equals Jesús's 14 hours less 8, and Dietas is his three lines of 10.
    for (const char *want : {"COSTE DE PERSONAL", "00001 Jesús Pérez", "Mes: marzo", "H. extra: 6,00 a 20,00", "Fijo: 1.200,00",
                             "Dietas: 30,00", "Anticipos a descontar: 100,00"})
        EXPECT_TRUE(contiene(printed, want)) << want << "\n" << printed.toStdString();
    // Luis worked in April, Ana not at all.
    EXPECT_FALSE(contiene(printed, "Luis") || contiene(printed, "Ana")) << printed.toStdString();
}

// The same frame class serves this command and the labour cost one. Here it hides the date
// interval, which the other shows.
TEST(StockPersonnelListings, ListOfWorkersInActiveService)
{
    Program p;
    QString printed;
    bool intervalo = true;
    ModalScript script;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFramePersonal>(w, "Selección de Informe     [Listados de Personal...]");
        ASSERT_TRUE(f);
        intervalo = f->IntervaloGrp->isVisible();
        EXPECT_EQ(f->TipoPersonal->checkedId(), 2);
        // Worker 00007 does not exist, so the box is emptied and the refusal is recorded. The
        // valid code that follows is completed and shows the name made from NOM and LLIN1.
        apptest::escribe(f->CodiPersonal, "7");
        EXPECT_TRUE(f->CodiPersonal->text().isEmpty());
        apptest::escribe(f->CodiPersonal, "1");
        EXPECT_EQ(f->NomPersonalDesde->text(), "Jesús Pérez");
        // Button 0 restricts the list to active workers. The default is id 2, so without this
        // click the restriction would not be tested.
        f->TipoPersonal->button(0)->click();
        w.resize(1366, 768);
        bvtest::Screenshot(w, "listado_personal");
        preview(w);
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosdePersonal"));
    settle();
    EXPECT_FALSE(intervalo);
    EXPECT_EQ(p.answers.texts(), (QStringList{"El trabajador no existe", "Listado de Personal"}));
    EXPECT_TRUE(contiene(printed, "LISTADO DE PERSONAL")) << printed.toStdString();
    EXPECT_TRUE(contiene(printed, "Jesús Pérez") && contiene(printed, "Luis Mora")) << printed.toStdString();
    EXPECT_FALSE(contiene(printed, "Ana Alba")) << printed.toStdString();
}

TEST(StockPersonnelListings, LabourSummedByCategoryForTheMonth)
{
    Program p;
    QString printed;
    ModalScript script;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFramePersonal>(w, "Selección de Informe     [Control de Mano de Obra...]");
        ASSERT_TRUE(f);
        f->DesdeFecEdt->setDate(QDate(kAnyo, 3, 1));
        f->HastaFecEdt->setDate(QDate(kAnyo, 3, 31));
        // This goes with the category summary, whose progress text comes before that of the
        // personnel cost in the list checked below.
        f->CalculTotCatChk->setChecked(true);
        eligeInforme(w, "Resumen por Categorías");
        preview(w);
        qobject_cast<TFrmSelectInformes *>(&w)->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadoControlMO"));
    settle();
    // Texts are compared whole and in order, so they must match what the program shows letter by
    // letter.
    EXPECT_EQ(p.answers.texts(), (QStringList{"Calculando Resumen Por Categrías", "Calculando Coste de Personal"}));
    // March alone: Jesús's 14 hours, not Luis's of April.
    for (const char *want : {"RESUMEN POR CATEGORÍAS", "Peón 14,00 10,00 20,00 140,00", "TOTAL 14,00"})
        EXPECT_TRUE(contiene(printed, want)) << want << "\n" << printed.toStdString();
}

// Each listing shows its progress while its rows are made; stopped there, it prints nothing and
// says nothing more.
TEST(StockPersonnelListings, StoppedAtItsProgressAListingPrintsNothing)
{
    // Each menu command is paired with the progress text it is expected to show first.
    const std::pair<const char *, const char *> listados[] = {{"ListadodeMateriales", "Listado de Materiales"},
                                                              {"ListadosAlmacen", "Listado de Control de Almacén"},
                                                              {"ListadoControlMO", "Calculando Coste de Personal"},
                                                              {"ListadosdePersonal", "Listado de Personal"}};
    // A new program on each turn keeps the recorded texts and the cancellation of one listing from
    // reaching the next.
    for (const auto &[accion, progreso] : listados) {
        Program p;
        int impresos = 0;
        reports::VistaPreviaHook = [&](report::Report &) { ++impresos; };
        // Zero stops the listing at its first progress, and it must be set before the command is
        // triggered.
        p.answers.cancelProgressAfter(0);
        ModalScript script;
        script.then([&](QWidget &w) {
            auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
            ASSERT_TRUE(chooser);
            // The cast gives null for the materials and warehouse frames, which are left at their
            // defaults. For the personnel frame March is set, so that the labour cost has rows to
            // work on when it is stopped.
            if (auto *f = qobject_cast<TFramePersonal *>(chooser->FrameListado())) {
                f->DesdeFecEdt->setDate(QDate(kAnyo, 3, 1));
                f->HastaFecEdt->setDate(QDate(kAnyo, 3, 31));
            }
            preview(w);
            chooser->reject();
        });
        // Command names are plain ASCII, while the progress texts hold accents and need decoding
        // from UTF-8.
        ASSERT_TRUE(p.main().Acciones->Trigger(QLatin1String(accion)));
        settle();
        EXPECT_EQ(impresos, 0) << accion;
        // Exactly one text: a notice of cancellation or of an empty listing after the progress
        // would make the comparison fail.
        EXPECT_EQ(p.answers.texts(), QStringList{QString::fromUtf8(progreso)}) << accion;
    }
}

} // namespace
