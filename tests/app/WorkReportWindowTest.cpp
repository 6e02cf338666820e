// The work-report window in the real program: opened with F6, a day's report typed from an
// empty form and printed, the key step (an existing key moves to its report, a new date starts
// a new one), the works state and billing type, the labour page's rules, the security date of
// printing, the report search with its filter, the header card, and the materials and
// auxiliary-means pages (codes, free lines, suppliers' offers and prices, new materials); every
// window rendered at 1366x768.

#include "ShownProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/AdvancedFilterDialog.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "widgets/IntroTab.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/TCtrlxTAB.h"
#include "widgets/TEditorNum.h"
#include "widgets/DatasetModel.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "widgets/DBMemo.h"
#include "workreports/ui/TFrmBusquedaPartes.h"
#include "workreports/ui/TFrmFichaParte.h"
#include "workreports/ui/TFrmFiltro.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "workreports/ResumenParte.h"
#include "core/ui/TInputBoxFrm.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "works/OpenWorks.h"
#include "works/ui/TFrmFichaObra.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImage>
#include <QSet>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolButton>

namespace {

using workstest::ModalScript;

const QDate kMartes(2026, 3, 3), kSabado(2026, 3, 7);

using apptest::addRow;

// The button of dialog `d` whose caption is `texto`.
QPushButton *botonDe(QWidget &d, const QString &texto)
{
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    ADD_FAILURE() << "no button " << texto.toStdString() << " in " << d.windowTitle().toStdString();
    return nullptr;
}

struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program;
    Program(const QString &estado = "C", const QString &tipo = "A",
            const std::function<void(bvtest::TestDataRoot &)> &prepare = {})
        : program(answers, prepare)
    {
        registerWorks(program.session, [&](data::Dataset &o) {
            o.fieldByName("ESTADO").setAsString(estado);
            o.fieldByName("TIPO").setAsString(tipo);
        });
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        TDMGeneral &g = dm();
        {
            data::Dataset &c = *g.Configuracion;
            c.first();
            c.edit();
            c.fieldByName("HNDEF").setAsFloat(8);
            c.fieldByName("HEDEFEST").setAsFloat(0);
            c.fieldByName("HEDEFHIV").setAsFloat(0);
            c.fieldByName("VERMAUX").setAsBoolean(true);
            c.post();
        }
        addRow(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"},
                                      {"PCOST", 15}, {"PFACT", 30}, {"PHEXT", 20}});
        addRow(g, "Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEÓN"}, {"DESCCURTA", "PEÓN"}, {"PCOST", 10},
                                      {"PFACT", 18}, {"PHEXT", 12}});
        const char *nombres[] = {"Jesús", "María", "Pilar", "Andrés", "Lucía", "Tomás", "Elena"};
        for (int i = 0; i < 7; ++i)
            addRow(g, "Personal.dbf", {{"CODI", QString("%1").arg(i + 1, 5, 10, QChar('0'))},
                                       {"NOM", QString::fromUtf8(nombres[i])},
                                       {"LLIN1", "Gil"},
                                       {"LLIN2", "Sanz"},
                                       {"CATEPRO", i < 3 ? "001" : "002"},
                                       {"ENACTIVO", true},
                                       {"TIPO", 0},
                                       {"PCOSTH", i < 3 ? 15 : 10},
                                       {"PCOSTHEXT", i < 3 ? 20 : 12},
                                       {"PFACTHN", i < 3 ? 30 : 18},
                                       {"SOLOHORAS", i == 6}});
        const QDate hoy = QDate::currentDate();
        addRow(g, "SSPERSONAL.dbf", {{"CODI", "00001"}, {"TIPO", "F"}, {"DESCSS", "Trabajos en altura"}, {"FCADSS", hoy.addDays(30)}});
        addRow(g, "SSPERSONAL.dbf", {{"CODI", "00002"}, {"TIPO", "F"}, {"DESCSS", "Andamios"}, {"FCADSS", hoy.addDays(120)}});
        for (data::Dataset *ds : g.Datasets())
            if (ds->active() && !ds->editing())
                ds->refresh();
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~Program()
    {
        reports::VistaPreviaHook = nullptr;
        // What a test left half typed is dropped, not asked about.
        for (data::Dataset *ds : {static_cast<data::Dataset *>(dm().PartesPersonal), static_cast<data::Dataset *>(dm().ParteMaterial),
                                  static_cast<data::Dataset *>(dm().Partes),
                                  static_cast<data::Dataset *>(dm().DataParte)})
            if (ds->editing())
                ds->cancel();
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    TFrmPartes &open()
    {
        QAction *a = main().Acciones->Find("PartesDeTrabajo");
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(a->shortcut(), QKeySequence(Qt::Key_F6));
        a->trigger();
        settle();
        EXPECT_TRUE(FrmPartes);
        return *FrmPartes;
    }
    int rows(const char *table, const char *field = nullptr, const QVariant &value = {})
    {
        data::Table t(*dm().BravonettaGeneral, table);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += !field || t[field].asString() == value.toString();
        return n;
    }
    // The works typed into its box (the digits: the box puts the bar) and confirmed with Enter,
    // then the date typed into its box and the box left, as a clerk does.
    void key(TFrmPartes &w, const QDate &fecha, const char *obra = "001/2026")
    {
        apptest::clic(w.BuscaObras->lineEdit());
        apptest::tecla(Qt::Key_A, Qt::ControlModifier);
        apptest::teclea(QString::fromLatin1(obra).remove(QLatin1Char('/')));
        apptest::tecla(Qt::Key_Return);
        apptest::escribeFecha(w.FechaParteEdt, fecha);
    }
    // A labour line typed as a user does: "&Nuevo", the worker's code typed and the box left,
    // the hours typed over the day's, "&Guardar".
    void worker(TFrmPartes &w, const char *codigo, const char *horas = nullptr)
    {
        apptest::clic(w.NuevoPersonalBtn);
        apptest::escribe(w.CodiPersonal, QString::fromLatin1(codigo));
        if (horas)
            apptest::escribe(w.CantHNEdt, QString::fromLatin1(horas));
        apptest::clic(w.GuardaPersonalBtn);
    }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), name);
    }
};

// A new user's day: F6, the works, the date, five workers, saved and printed.
TEST(WorkReportWindow, ADaysReportWithFiveWorkersFromAnEmptyFormIsTypedAndPrinted)
{
    Program p;
    TFrmPartes &w = p.open();
    EXPECT_EQ(w.windowTitle(), "Entrada de Partes de Trabajo");
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), &w);
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    EXPECT_EQ(w.Paginas->tabText(0), "    Mano de O&bra");

    p.key(w, kMartes);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(w.NombreObra->text(), "Casa de campo");
    EXPECT_EQ(w.ClaveTipo(), "A");
    for (const char *c : {"1", "2", "3", "4", "5"})
        p.worker(w, c);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 5);
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Browse);
    EXPECT_EQ(p.dm().PartesPersonal->recordCount(), 5);
    // 3 × 8 h × 30 + 2 × 8 h × 18 to invoice; 3 × 8 × 15 + 2 × 8 × 10 of cost.
    EXPECT_EQ(w.TotFactMOBLbl->text(), "1.008,00");
    EXPECT_EQ(w.TotalMOBLbl->text(), "520,00");
    EXPECT_TRUE(w.PersonalImg->isVisible());
    p.shot("partes_dia_cinco_trabajadores");

    // "Imp": the chooser on the report templates, then the preview of the report shown.
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &) { ++previews; };
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmSelectInformes &>(d);
        EXPECT_FALSE(dlg.Filas().isEmpty());
        bvtest::Screenshot(dlg, "partes_elegir_informe");
        apptest::clic(dlg.PrevBtn);
    });
    apptest::pulsa(w.ImprimirBtn);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    // The drop-down of the main print button lists the same templates.
    ASSERT_FALSE(w.ImprimirMenu->actions().isEmpty());
    EXPECT_TRUE(apptest::menuDeBoton(apptest::barraNavegacion(p.main()).ImprimirBtn, w.ImprimirMenu->actions().first()->text()));
    EXPECT_EQ(previews, 2);
}

TEST(WorkReportWindow, TheKeyMovesToAStoredReportOrStartsANewOne)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    const int primero = p.dm().Partes->fieldByName("NUMPART").asInteger();

    // Only the date changed: a new report of that date; the first keeps its date and line.
    apptest::escribeFecha(w.FechaParteEdt, kMartes.addDays(1));
    settle();
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "0,00");
    p.worker(w, "2");
    EXPECT_EQ(p.rows("Partes.dbf"), 2);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", primero), 1);

    // The first key typed again: the window is on the first report, with its sums.
    apptest::escribeFecha(w.FechaParteEdt, kMartes);
    settle();
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Browse);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), primero);
    EXPECT_EQ(p.dm().Partes->fieldByName("DATA").asDate(), kMartes);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "240,00");
    EXPECT_TRUE(w.NumPartLbl->isVisible());

    // Another type of the same day: a new report.
    w.TipoParteCombo->setCurrentIndex(2);
    w.TipoParteComboChange();
    settle();
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    EXPECT_EQ(p.dm().Partes->fieldByName("TIPO").asString(), "N");

    // "Parte": a new report; the works asked about.
    p.answers.answer(data::Answer::No);
    apptest::pulsa(w.NuevoParteBtn);   // still inserting: nothing happens
    EXPECT_TRUE(p.answers.texts().isEmpty());
    p.dm().Partes->cancel();
    apptest::pulsa(w.NuevoParteBtn);
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea Cambiar de obra ?"});
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    EXPECT_EQ(p.dm().Partes->fieldByName("NOBRA").asString(), "001/2026");
}

TEST(WorkReportWindow, AFinishedWorksIsRefusedAndTheCodeEmptied)
{
    Program p("F");
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    EXPECT_EQ(p.answers.texts(),
              QStringList{"La obra se encuentra finalizada. \n\rNo se pueden insertar partes en una obra Finalizada"});
    EXPECT_EQ(w.BuscaObras->currentText().remove('/').trimmed(), "");
    EXPECT_EQ(w.ClaveObra(), "");
    EXPECT_EQ(p.rows("Partes.dbf"), 0);
}

TEST(WorkReportWindow, AWorksWithBillingTypeZeroOrUnknownIsRefused)
{
    Program p("C", "0");
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    EXPECT_EQ(p.answers.texts(),
              QStringList{"La obra no tiene asignado tipo de facturación.\r\nNo pueden introducirse partes en esta obra"});
    EXPECT_EQ(w.BuscaObras->currentText().remove('/').trimmed(), "");
    p.answers.clear();
    p.key(w, kMartes, "999/2026");
    EXPECT_EQ(p.answers.texts(), QStringList{"No existe la obra 999/2026"});
    EXPECT_EQ(p.rows("Partes.dbf"), 0);
}

TEST(WorkReportWindow, TheLabourPageFollowsTheWorkerTheHoursAndTheDisplayMode)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);

    // "7" is worker 00007, who has no distinction between normal and extra hours: no extras on
    // a Tuesday.
    apptest::clic(w.NuevoPersonalBtn);
    apptest::escribe(w.CodiPersonal, "7");
    EXPECT_EQ(p.dm().PartesPersonal->fieldByName("CODI").asString(), "00007");
    EXPECT_TRUE(w.CantHEEdt->isHidden());
    apptest::clic(w.GuardaPersonalBtn);

    // Worker 1: training expiring within 90 days; hours typed with a point; 8 + 2 to invoice.
    apptest::clic(w.NuevoPersonalBtn);
    apptest::escribe(w.CodiPersonal, "1");
    EXPECT_FALSE(w.CantHEEdt->isHidden());
    EXPECT_EQ(w.EstadosTrabajador().formacion, workreports::PorCaducar);
    apptest::escribe(w.CantHNEdt, "8.5");
    EXPECT_DOUBLE_EQ(p.dm().PartesPersonal->fieldByName("CANTHN").asFloat(), 8.5);
    apptest::escribe(w.CantHNEdt, "8");
    apptest::escribe(w.CantHEEdt, "2");
    EXPECT_DOUBLE_EQ(p.dm().PartesPersonal->fieldByName("CANTFACT").asFloat(), 10);
    // More than 24,99 hours: refused, with letters never reaching the box.
    apptest::escribe(w.CantHNEdt, "30abc");
    EXPECT_EQ(p.answers.texts(), QStringList{"Las horas de una línea no pueden pasar de 24,99."});
    EXPECT_LE(p.dm().PartesPersonal->fieldByName("CANTHN").asFloat(), 24.99);
    apptest::escribe(w.CantHNEdt, "8");
    apptest::clic(w.GuardaPersonalBtn);
    p.worker(w, "2");
    EXPECT_EQ(w.EstadosTrabajador().formacion, workreports::Correctos);

    // Three rows picked, the category changed: each line repriced and saved on its question.
    DBGrid &g = *w.PersonalFactGrd;
    for (int r = 0; r < 3; ++r)
        g.Model()->SetSelected(r, true);
    ModalScript script;
    script.then([&](QWidget &d) {
        bvtest::Screenshot(d, "partes_seleccion_categoria");
        auto *grid = d.findChild<QAbstractItemView *>();
        ASSERT_TRUE(grid);
        grid->setCurrentIndex(grid->model()->index(1, 0));   // PEÓN, by description
        static_cast<QDialog &>(d).accept();
    });
    p.answers.clear();
    for (int i = 0; i < 3; ++i)
        p.answers.answer(data::Answer::Yes);
    ASSERT_TRUE(apptest::menuContextual(g.viewport(), "Cambiar Categoría en Parte..."));
    EXPECT_EQ(p.answers.texts().size(), 3);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "CODCATE", "002"), 3);
    {
        data::Table t(*p.dm().BravonettaGeneral, "PartePersonal.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next())
            EXPECT_DOUBLE_EQ(t["PREUFACT"].asFloat(), 18);
    }

    // "Facturacion": no cost column.
    w.TipoVisual->setCurrentIndex(1);
    settle();
    for (const GridColumn &c : g.Columns())
        EXPECT_FALSE(QStringList({"PREUCOSTHE", "PREUCOSTHN", "TOTLINCOST"}).contains(c.fieldName)) << c.fieldName.toStdString();
    w.TipoVisual->setCurrentIndex(2);
    p.shot("partes_mano_de_obra");
}

TEST(WorkReportWindow, ASaturdayLineShowsExtraHoursForAWorkerWithoutDistinction)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kSabado);
    apptest::clic(w.NuevoPersonalBtn);
    apptest::escribe(w.CodiPersonal, "7");
    EXPECT_FALSE(w.CantHEEdt->isHidden());
}

TEST(WorkReportWindow, AnOldReportIsPrintedOnlyWithTheSecurityExemption)
{
    Program p;
    TFrmPartes &w = p.open();
    const QDate viejo = QDate::currentDate().addDays(-61);
    p.key(w, viejo);
    p.worker(w, "1");
    {
        data::Dataset &c = *p.dm().Configuracion;
        c.edit();
        c.fieldByName("SEGURO").setAsBoolean(true);
        c.fieldByName("MESLIMIT").setAsInteger(2);
        c.fieldByName("FECHALIMIT").setAsDateTime(QDate(2000, 1, 1));
        c.post();
    }
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &) { ++previews; };
    QAction *entrada = w.ImprimirMenu->actions().value(0);
    ASSERT_TRUE(entrada);
    // The entry chosen from the drop-down of the main window's print button.
    QToolButton *imprimir = apptest::barraNavegacion(p.main()).ImprimirBtn;
    auto eligeEntrada = [&] { return apptest::menuDeBoton(imprimir, entrada->text()); };

    // No users: printed.
    EXPECT_TRUE(eligeEntrada());
    EXPECT_EQ(previews, 1);

    // A user without the exemption: refused on every way in, nothing shown.
    auto usuario = [&](bool seguro) {
        data::Dataset &u = *p.dm().Usuarios;
        if (u.isEmpty())
            u.append();
        else
            u.edit();
        u.fieldByName("CODIGO").setAsString("001");
        u.fieldByName("NOMBRE").setAsString("JEFE DE OBRA");
        u.fieldByName("LIMPRIMIR").setAsBoolean(true);
        u.fieldByName("LSEGURO").setAsBoolean(seguro);
        u.post();
    };
    usuario(false);
    const QString refused = "No se puede imprimir el parte de trabajo. \r\nFecha inferior a fecha de seguridad.\r\n"
                            "Contacte con el administrador de permisos";
    EXPECT_TRUE(eligeEntrada());
    apptest::pulsa(w.ImprimirBtn);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(p.answers.texts(), QStringList({refused, refused}));

    usuario(true);
    EXPECT_TRUE(eligeEntrada());
    EXPECT_EQ(previews, 2);

    // While a report is being inserted nothing prints.
    apptest::escribeFecha(w.FechaParteEdt, QDate::currentDate());
    ASSERT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    eligeEntrada();
    apptest::pulsa(w.ImprimirBtn);
    EXPECT_EQ(previews, 2);
    p.dm().Partes->cancel();
}

TEST(WorkReportWindow, TheSearchListsFiltersAndFindsReports)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    apptest::escribeFecha(w.FechaParteEdt, kMartes.addDays(1));
    p.worker(w, "2");
    apptest::escribeFecha(w.FechaParteEdt, QDate::currentDate());
    p.worker(w, "3");
    const int hoy = p.dm().Partes->fieldByName("NUMPART").asInteger();
    apptest::escribeFecha(w.FechaParteEdt, kMartes);
    ASSERT_NE(p.dm().Partes->fieldByName("NUMPART").asInteger(), hoy);

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &s = static_cast<TFrmBusquedaPartes &>(d);
        EXPECT_EQ(s.windowTitle(), "Búsqueda de Partes de Obra [001/2026]");
        EXPECT_EQ(s.BuscaPartesGrd->DataSource()->recordCount(), 3);
        // Placed inside the screen's available area.
        EXPECT_TRUE(d.screen()->availableGeometry().contains(d.geometry()));
        bvtest::Screenshot(d, "partes_busqueda");
        // Typed numbers: "No Encontrado" on red until one matches.
        apptest::clic(s.NumParteEdt);
        apptest::teclea("9");
        EXPECT_EQ(s.EncontradoLbl->text(), "No Encontrado");
        apptest::tecla(Qt::Key_Backspace);
        EXPECT_TRUE(s.EncontradoLbl->isHidden());
        apptest::teclea(QString::number(hoy));
        EXPECT_EQ(s.EncontradoLbl->text(), "Encontrado");
        // The filter as it opens (the works, today to today): today's report only.
        apptest::clic(s.FiltrarBtn);
        EXPECT_EQ(s.BuscaPartesGrd->DataSource()->recordCount(), 1);
        apptest::clic(s.AceptarBtn);
    });
    script.then([&](QWidget &d) {
        auto &f = static_cast<TFrmFiltro &>(d);
        EXPECT_EQ(f.windowTitle(), "Filtro de Búsquedas de Partes de Obra");
        EXPECT_EQ(f.Obra(), "001/2026");
        bvtest::Screenshot(d, "partes_filtro");
        apptest::clic(f.AceptarBtn);
    });
    apptest::pulsa(w.BuscaBtn);
    EXPECT_EQ(script.seen(), 2);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), hoy);
    EXPECT_EQ(w.FechaParteEdt->date(), QDate::currentDate());
    EXPECT_EQ(p.dm().PartesAux->tag(), 0);
    EXPECT_EQ(p.dm().PartesAux->indexFieldNames(), "NOBRA;NUMPRE;TIPO;DATA");
}

TEST(WorkReportWindow, ACancelledDefaultWorksSearchKeepsTheCaption)
{
    Program p;
    TFrmPartes &w = p.open();
    const QString antes = w.windowTitle();
    ModalScript script;
    script.cancel();
    apptest::pulsa(w.ObraPredBtn);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(w.windowTitle(), antes);
}

TEST(WorkReportWindow, TheHeaderCardTakesAClientAndIsSharedByTheDaysReports)
{
    Program p;
    addRow(p.dm(), "CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"CIF", "A50000000"},
                                    {"DIRECCIO", "C/ Mayor 1"}, {"CP", "50001"}, {"POBLACIO", "Zaragoza"},
                                    {"TEL1", "976000000"}, {"MOVIL1", "600000000"}, {"EMAIL", "obra@almansa.es"}});
    addRow(p.dm(), "CLIENTES.dbf", {{"CODI", "00002"}, {"NOM", "Construcciones O'Donnell"}, {"POBLACIO", "Huesca"}});
    addRow(p.dm(), "CLIENTES.dbf", {{"CODI", "00003"}, {"NOM", "Reformas Zaragozanas"}, {"POBLACIO", "Teruel"}});
    p.dm().ClientesAux->refresh();
    // The header card is offered only for a works whose card is of the type "Varios" (various
    // clients).
    writeWorksCard(p.program.root.path() + "/Casa", [](data::Table &f) {
        f["NUMERO"].setAsString("0000");
        f["TIPOBRA"].setAsInteger(3);
    });
    RunDataAction([&] { p.dm().Obras->refresh(); });
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    ASSERT_TRUE(w.DatosBtn->isEnabled());
    QUrl abierta;
    TFrmFichaParte::AbrirUrl = [&](const QUrl &u) {
        abierta = u;
        return true;
    };
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &f = static_cast<TFrmFichaParte &>(d);
        EXPECT_EQ(f.windowTitle(), "Datos del Parte de Trabajo");
        apptest::clic(f.BuscaClientesBtn);
        EXPECT_EQ(f.TELEF2->text(), "600000000");
        EXPECT_TRUE(f.EMailBtn->isEnabled());
        apptest::clic(f.EMailBtn);
        bvtest::Screenshot(f, "partes_ficha");
        apptest::clic(f.BitBtn1);
    });
    // "&Avanzada" narrows the clients by the values of their fields, capitals or not, a quote
    // in the value included; the search then takes the one left.
    data::Dataset &clientes = *p.dm().ClientesAux;
    auto avanzada = [&](QWidget &busqueda) {
        auto *b = busqueda.findChild<QPushButton *>("AvanzadaBtn");
        EXPECT_TRUE(b);
        EXPECT_EQ(b ? b->text() : QString(), "&Avanzada");
        if (b)
            apptest::clic(b);
    };
    script.then([&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Búsqueda de Clientes");
        EXPECT_EQ(clientes.recordCount(), 3);
        bvtest::Screenshot(d, "partes_busqueda_clientes");
        avanzada(d);
        EXPECT_EQ(clientes.recordCount(), 1);
        EXPECT_EQ(clientes["CODI"].asString(), "00002");
        avanzada(d);
        EXPECT_EQ(clientes.recordCount(), 1);
        EXPECT_EQ(clientes["CODI"].asString(), "00001");
        apptest::clic(botonDe(d, "&Aceptar"));
    });
    script.then([&](QWidget &d) {
        auto &f = static_cast<AdvancedFilterDialog &>(d);
        EXPECT_EQ(f.windowTitle(), "Filtro Avanzado sobre Clientes");
        EXPECT_EQ(f.CamposGrd->item(0, 0)->text(), "NOM");   // the search's columns come first
        EXPECT_TRUE(f.PonValor("NOM", "o'don"));
        bvtest::Screenshot(f, "partes_ficha_filtro_avanzado");
        apptest::clic(f.AceptarBtn);
    });
    // Reopened with the last values: the name cleared, a town begun with; "zaragoza" in another
    // client's name does not count.
    script.then([&](QWidget &d) {
        auto &f = static_cast<AdvancedFilterDialog &>(d);
        EXPECT_EQ(f.Valores(), (QHash<QString, QString>{{"NOM", "o'don"}}));
        apptest::clic(f.LimpiarBtn);
        f.PonValor("POBLACIO", "zarag");
        apptest::eligeEnLista(f.CoincidenciaCombo, f.CoincidenciaCombo->itemText(int(AdvancedFilterDialog::Coincidencia::Principio)));
        apptest::clic(f.AceptarBtn);
    });
    apptest::pulsa(w.DatosBtn);
    settle();
    EXPECT_EQ(script.seen(), 4);
    // The advanced filter went with the search.
    EXPECT_FALSE(clientes.filtered() && !clientes.filter().isEmpty());
    EXPECT_EQ(clientes.recordCount(), 3);
    EXPECT_EQ(p.rows("DataParte.dbf"), 1);
    EXPECT_EQ(p.rows("DataParte.dbf", "NOM1", "Promociones Almansa, S.A."), 1);
    EXPECT_EQ(p.rows("DataParte.dbf", "NUMPART", p.dm().Partes->fieldByName("NUMPART").asInteger()), 1);
    EXPECT_EQ(abierta, QUrl("mailto:obra@almansa.es"));
    TFrmFichaParte::AbrirUrl = nullptr;
}

// The warehouse's "Abir Parte de trabajo..." lands on the report of its key.
TEST(WorkReportWindow, OtherWindowsOpenAReportByItsKey)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    const int n = p.dm().Partes->fieldByName("NUMPART").asInteger();
    apptest::escribeFecha(w.FechaParteEdt, kMartes.addDays(1));
    p.worker(w, "2");
    ASSERT_TRUE(core::servicios().partes.abreParte);
    core::servicios().partes.abreParte("001/2026", p.dm().Partes->fieldByName("NUMPRE").asString(), "A", kMartes);
    settle();
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), n);
    EXPECT_EQ(w.FechaParteEdt->date(), kMartes);
    EXPECT_EQ(w.BuscaObras->currentText(), "001/2026");
}

// The works "Casa" with the budgets (and card rows) 0001 and 0002; `cliente`, when given, is the
// client both card rows name.
void dosProyectosDe(bvtest::TestDataRoot &root, const QString &cliente)
{
    const QString folder = root.path() + "/Casa";
    data::Connection con(folder);
    data::Table pres(con, "CODPRE.DBF");
    pres.open();
    for (const char *numpre : {"0001", "0002"}) {
        pres.append();
        pres["NOBRA"].setAsString("001/2026");
        pres["NUMPRE"].setAsString(numpre);
        pres["NIVEL"].setAsInteger(0);
        pres["CODIGO"].setAsString("00");
        pres["DENOMPRE"].setAsString(QString("Proyecto ") + numpre);
        pres.post();
    }
    for (const char *numero : {"0001", "0002"})
        writeWorksCard(folder, [numero, &cliente](data::Table &f) {
            f["NUMERO"].setAsString(numero);
            if (!cliente.isEmpty())
                f["NOM1"].setAsString(cliente);
        });
}

void dosProyectos(bvtest::TestDataRoot &root)
{
    dosProyectosDe(root, QString());
}

// The button beside the works code opens the works (as the navigator does) and its card on the
// report's project.
TEST(WorkReportWindow, TheWorksCardButtonOpensTheReportsWorksOnItsProject)
{
    Program p("C", "A", dosProyectos);
    TFrmPartes &w = p.open();
    EXPECT_FALSE(w.FichaObraBtn->isEnabled());
    EXPECT_EQ(w.FichaObraBtn->toolTip(), "Acceso a la Ficha de la obra seleccionada");
    p.key(w, kMartes);
    const int segundo = w.Proyectos().indice("0002");
    ASSERT_GE(segundo, 0);
    w.EligeProyecto(segundo);
    settle();
    p.worker(w, "1");
    ASSERT_EQ(p.dm().Partes->fieldByName("NUMPRE").asString().trimmed(), "0002");
    ASSERT_TRUE(w.FichaObraBtn->isEnabled());
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    apptest::clic(w.FichaObraBtn);
    EXPECT_EQ(works::ObrasAbiertas(), 1) << p.answers.texts().join("|").toStdString();
    ASSERT_TRUE(FrmFichaObra);
    EXPECT_EQ(FrmFichaObra->NUMERO->text().trimmed(), "0002");
    p.shot("parte-ficha-obra");
}

} // namespace

// --- Materials and auxiliary-means pages ------------------------------------------------------

namespace {

// Cement 123 from the catalogue, suppliers 00012 (with an accepted offer for the works) and
// 00020 (an offer not accepted, and a price list with no cost), a family for new materials.
void catalogoMateriales(Program &p)
{
    TDMGeneral &g = p.dm();
    addRow(g, "Familias.dbf", {{"CODI", "01"}, {"DESC", "ALBAÑILERÍA"}});
    addRow(g, "Materiales.dbf", {{"CODI", "000000000000123"}, {"DESCRIPCIO", "Cemento gris"}, {"UNIDAD", "SAC"}, {"FAMILIA", "01"},
                                 {"PCOSTE", 5}, {"PVP1", 8}, {"FECHAMOD", QDate::currentDate().addDays(-366)}});
    addRow(g, "Materiales.dbf", {{"CODI", "000000000000124"}, {"DESCRIPCIO", "Arena"}, {"UNIDAD", "M3"}, {"FAMILIA", "01"},
                                 {"PCOSTE", 20}, {"PVP1", 30}, {"FECHAMOD", QDate::currentDate()}});
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", "Áridos del Ebro"}});
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00020"}, {"NOM", "Cementos Peña"}});
    addRow(g, "OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODMAT", "000000000000123"}, {"CODPROV", "00012"}, {"SELECTED", true},
                              {"PCOST", 4.5}, {"PVP", 7.5}});
    addRow(g, "OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODMAT", "000000000000123"}, {"CODPROV", "00020"}, {"SELECTED", false},
                              {"PCOST", 1}, {"PVP", 2}});
    addRow(g, "PRECPROV.dbf", {{"CODIPRO", "00020"}, {"CODMAT", "000000000000123"}, {"REFPRO", "CP-45"}, {"PCOST", 0}, {"DTO", 12},
                               {"PVP", 9}});
    for (data::Dataset *ds : g.Datasets())
        if (ds->active() && !ds->editing())
            ds->refresh();
}

// A material line as a user types it: "&Nuevo", the code (empty: a free line), leave the box.
void codigoMaterial(TFrmPartes &w, const char *codigo)
{
    apptest::clic(w.NuevoMaterialBtn);
    apptest::escribe(w.BuscaCodiMatEdt, QString::fromLatin1(codigo));
}

// New materials go into family 01 without asking, while it lives.
struct FamiliaDeNuevos {
    decltype(purchasing::EligeFamiliaMaterial) antes = purchasing::EligeFamiliaMaterial;
    FamiliaDeNuevos()
    {
        purchasing::EligeFamiliaMaterial = [](TDMGeneral &d, const QString &) {
            d.Familias->refresh();
            return d.Familias->locate("CODI", {"01"});
        };
    }
    ~FamiliaDeNuevos() { purchasing::EligeFamiliaMaterial = antes; }
};

// The window on a new report of 001/2026 on Tuesday, showing its materials page.
TFrmPartes &paginaMateriales(Program &p)
{
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    return w;
}


} // namespace

TEST(WorkReportWindow, MaterialLinesByCodeAndFreeLinesFollowTheTotals)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    EXPECT_EQ(w.Paginas->tabText(1), "    &Materiales ");
    EXPECT_EQ(w.Paginas->tabText(2), "    Medios &Auxiliares");
    apptest::pestana(w.Paginas, w.MaterialesPage);

    // 123 is material 000000000000123: card description, unit and prices; its card price is a
    // year and a day old, so the description is red.
    codigoMaterial(w, "123");
    data::Dataset &pm = *p.dm().ParteMaterial;
    EXPECT_EQ(pm.fieldByName("CODMAT").asString(), "000000000000123");
    EXPECT_EQ(pm.fieldByName("DESC").asString(), "Cemento gris");
    EXPECT_EQ(pm.fieldByName("UD").asString(), "SAC");
    EXPECT_EQ(w.DescripcionEdt->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(w.FichaBtn->isEnabled());
    EXPECT_FALSE(w.NouMatChk->isVisible());
    // Letters cannot be typed into a quantity.
    apptest::escribe(w.CantMatEdt, "abc");
    EXPECT_EQ(pm.fieldByName("CANT").asFloat(), 0);
    apptest::escribe(w.CantMatEdt, "10");
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPO", "M"), 1);
    EXPECT_EQ(w.TotCostMatLbl->text(), "50,00");
    EXPECT_EQ(w.TotFactMatLbl->text(), "80,00");

    // An empty code is a free line: the focus goes to the unit, the line may become a material.
    codigoMaterial(w, "");
    EXPECT_EQ(pm.state(), data::DatasetState::Insert);
    EXPECT_EQ(pm.fieldByName("CODMAT").asString(), "000000000000000");
    EXPECT_EQ(QApplication::focusWidget(), w.UDEdt);
    EXPECT_FALSE(w.FichaBtn->isEnabled());
    apptest::escribe(w.UDEdt, "UD");
    QTest::keyClicks(w.DescripcionEdt, "Tablero de encofrar");
    apptest::escribe(w.CantMatEdt, "2");
    apptest::escribe(w.PCosteMatEdt, "10");
    apptest::escribe(w.PorDtoEdt, "20");
    apptest::escribe(w.PFactMatEdt, "15");
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPO", "M"), 2);
    EXPECT_EQ(w.TotCostMatLbl->text(), "66,00");    // 50 + 2 × (10 − 20 %)
    EXPECT_EQ(w.TotFactMatLbl->text(), "110,00");   // 80 + 2 × 15
    EXPECT_EQ(w.MaterialesGrd->Model()->rowCount(), 2);
    p.shot("partes_materiales");

    // An unknown code is refused with the rule's message; nothing is written.
    codigoMaterial(w, "ABC");
    EXPECT_EQ(p.answers.texts(), QStringList{"El Material ABC NO existe."});
    p.answers.clear();
    pm.cancel();
    settle();
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 2);

    // The auxiliary means: their own page, lines of kind "X", totals of their own; the quantity
    // is hours of a day.
    apptest::pestana(w.Paginas, w.MediosPage);
    EXPECT_EQ(w.MediosAuxGrid->Model()->rowCount(), 0);
    apptest::clic(w.NuevoAuxBtn);
    w.BuscaCodiMatAux->setFocus();
    QTest::keyClick(w.BuscaCodiMatAux, Qt::Key_Tab);
    settle();
    EXPECT_EQ(pm.fieldByName("CODMAT").asString(), "000000000000000");
    w.DescripcionAuxEdt->setFocus();
    QTest::keyClicks(w.DescripcionAuxEdt, "Grua torre");
    apptest::escribe(w.RxDBCalcEdit2, "30");
    EXPECT_DOUBLE_EQ(pm.fieldByName("CANT").asFloat(), 24.99);
    apptest::escribe(w.RxDBCalcEdit2, "8");
    apptest::escribe(w.PCostMAuxEdt, "12");
    apptest::escribe(w.PVPFactMAuxEdt, "20");
    apptest::clic(w.GuardarAuxBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPO", "X"), 1);
    EXPECT_EQ(w.MediosAuxGrid->Model()->rowCount(), 1);
    EXPECT_EQ(w.TotCostMauxLbl->text(), "96,00");
    EXPECT_EQ(w.TotFactMauxLbl->text(), "160,00");
    EXPECT_EQ(w.TotCostMatLbl->text(), "66,00");
    p.shot("partes_medios_auxiliares");

    apptest::pestana(w.Paginas, w.MaterialesPage);
    EXPECT_EQ(w.MaterialesGrd->Model()->rowCount(), 2);
}

// "F&icha" opens the material card on the line's material. A line whose material is no longer
// in the catalogue asks to create it: No leaves the card alone, Yes makes the material again
// under the line's code (with its description and unit) in the chosen family, for the card to
// save.
TEST(WorkReportWindow, TheCardButtonOpensTheLinesMaterialOrCreatesAMissingOne)
{
    Program p;
    catalogoMateriales(p);
    FamiliaDeNuevos familia;
    TFrmPartes &w = paginaMateriales(p);
    for (const char *codigo : {"123", "124"}) {
        codigoMaterial(w, codigo);
        apptest::escribe(w.CantMatEdt, "1");
        apptest::clic(w.GuardaMaterialBtn);
    }
    ASSERT_EQ(p.rows("ParteMaterial.dbf"), 2);
    {
        // Sand leaves the catalogue; the line keeps its code.
        data::Table m(*p.dm().BravonettaGeneral, "Materiales.dbf");
        m.open();
        ASSERT_TRUE(m.locate("CODI", {"000000000000124"}));
        m.deleteRecord();
    }
    p.dm().Materiales->refresh();
    p.dm().MaterialesAux->refresh();
    data::Dataset &pm = *p.dm().ParteMaterial;
    data::Dataset &mat = *p.dm().Materiales;
    const QString cemento = "000000000000123", arena = "000000000000124";

    struct Caso {
        QString linea;
        std::optional<data::Answer> respuesta;   // to the question, when it is asked
        data::DatasetState estado;              // of the card's material afterwards
        QString material;                       // the card's code
    };
    const Caso casos[] = {
        {cemento, std::nullopt, data::DatasetState::Browse, cemento},
        {arena, data::Answer::No, data::DatasetState::Browse, cemento},
        {arena, data::Answer::Yes, data::DatasetState::Insert, arena},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.linea + (c.respuesta ? " respuesta" : "")).toStdString());
        p.answers.clear();
        apptest::alFrente(&w);   // the card opened the time before stands in front of it
        ASSERT_TRUE(pm.locate("CODMAT", {c.linea}));
        settle();
        ASSERT_TRUE(w.FichaBtn->isEnabled());
        if (c.respuesta)
            p.answers.answer(*c.respuesta);
        apptest::clic(w.FichaBtn);
        EXPECT_EQ(p.answers.texts(), c.respuesta ? QStringList{"El codigo de material no existe, ¿Desea crearlo ?"} : QStringList{});
        if (c.respuesta)
            EXPECT_EQ(p.answers.entries().front().caption, "Confirmación");
        ASSERT_TRUE(FrmMateriales);
        EXPECT_EQ(mat.state(), c.estado);
        EXPECT_EQ(mat["CODI"].asString(), c.material);
    }
    EXPECT_EQ(mat["DESCRIPCIO"].asString(), "Arena");
    EXPECT_EQ(mat["UNIDAD"].asString(), "M3");
    EXPECT_EQ(mat["FAMILIA"].asString(), "01");
    p.shot("partes_material_creado");
    EXPECT_TRUE(RunDataAction([&] { mat.post(); }));
    EXPECT_EQ(p.rows("Materiales.dbf", "CODI", arena), 1);
    widgets::CloseWindow(FrmMateriales);
    settle();
}

// The supplier of a line: an accepted offer gives both prices (cost in green); otherwise the
// supplier's price list, where a price of 0 keeps the line's and the discount is copied.
TEST(WorkReportWindow, TheSupplierOfAMaterialLineBringsItsOfferOrItsPrices)
{
    struct Caso {
        const char *tecleado, *codigo;
        double coste, venta, dto;
        bool verde;
        const char *referencia;
    };
    const Caso casos[] = {
        {"12", "00012", 4.5, 7.5, 0, true, ""},
        {"20", "00020", 5, 9, 12, false, "CP-45"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        Program p;
        catalogoMateriales(p);
        TFrmPartes &w = p.open();
        p.key(w, kMartes);
        apptest::pestana(w.Paginas, w.MaterialesPage);
        codigoMaterial(w, "123");
        w.CodiProveedor->setFocus();
        QTest::keyClicks(w.CodiProveedor, c.tecleado);
        EXPECT_FALSE(w.FichaProBtn->isEnabled());   // fewer than five characters
        QTest::keyClick(w.CodiProveedor, Qt::Key_Tab);
        settle();
        data::Dataset &pm = *p.dm().ParteMaterial;
        EXPECT_EQ(w.CodiProveedor->text(), c.codigo);
        EXPECT_EQ(pm.fieldByName("CODIPRO").asString(), c.codigo);
        EXPECT_DOUBLE_EQ(pm.fieldByName("PREUCOST").asFloat(), c.coste);
        EXPECT_DOUBLE_EQ(pm.fieldByName("PREUFACT").asFloat(), c.venta);
        EXPECT_DOUBLE_EQ(pm.fieldByName("DTO").asFloat(), c.dto);
        EXPECT_EQ(pm.fieldByName("CODIMATPRO").asString(), c.referencia);
        EXPECT_EQ(w.PCosteMatEdt->palette().color(QPalette::Base) == QColor(192, 220, 192), c.verde);
        EXPECT_TRUE(w.FichaProBtn->isEnabled());
        EXPECT_TRUE(w.NumAlbProv->isEnabled());
        EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    }

    // An unknown supplier: the message, the focus back, the line's supplier unchanged.
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    codigoMaterial(w, "123");
    apptest::escribe(w.CodiProveedor, "99");
    EXPECT_EQ(p.answers.texts(), QStringList{"El Proveedor 00099 No existe"});
    EXPECT_EQ(QApplication::focusWidget(), w.CodiProveedor);
    EXPECT_EQ(p.dm().ParteMaterial->fieldByName("CODIPRO").asString(), "");
}

// Discounts are percentages of the price; a stored line of kind "Q" saved on the materials page
// becomes a material line.
TEST(WorkReportWindow, DiscountsStayWithinTheWholePriceAndAQLineSavedBecomesAMaterialLine)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    codigoMaterial(w, "124");
    data::Dataset &pm = *p.dm().ParteMaterial;
    const struct {
        DBEditNum *edit;
        const char *tecleado;
        double guardado;
    } casos[] = {{w.PorDtoEdt, "150", 100}, {w.PorDtoEdt, "30", 30}, {w.PorDtoVtaEdt, "101", 100}, {w.PorDtoVtaEdt, "99", 99}};
    for (const auto &c : casos) {
        apptest::escribe(c.edit, c.tecleado);
        EXPECT_DOUBLE_EQ(c.edit->Link()->Field()->asFloat(), c.guardado) << c.tecleado;
    }
    apptest::escribe(w.CantMatEdt, "1");
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 1);

    // A "Q" line is shown on the materials page; saved there it is an "M" line.
    RunDataAction([&] {
        pm.edit();
        pm.fieldByName("TIPO").setAsString("Q");
        pm.post();
    });
    apptest::pestana(w.Paginas, w.MediosPage);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    ASSERT_EQ(w.MaterialesGrd->Model()->rowCount(), 1);
    apptest::escribe(w.CantMatEdt, "3");
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPO", "M"), 1);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPO", "Q"), 0);
}

// The subcontract page: the supplier padded by the line rule, the line with its work text, the
// totals; the supplier search only when asked for, and the closing question naming the line.
TEST(WorkReportWindow, ASubcontractLineIsTypedWithItsWorkTextAndTotals)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    EXPECT_EQ(w.Paginas->tabText(3), "Industriales");
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    apptest::clic(w.NuevoIndBtn);
    apptest::escribe(w.CodiProvEdt, "12");
    data::Dataset &pi = *p.dm().ParteIndustriales;
    EXPECT_EQ(w.CodiProvEdt->text(), "00012");
    EXPECT_EQ(pi.fieldByName("CODPROV").asString(), "00012");
    EXPECT_EQ(w.NomProveedorDB->text(), "Áridos del Ebro");
    w.DescIndEdt->setFocus();
    QTest::keyClicks(w.DescIndEdt, "Solera de hormigon");
    apptest::escribe(w.CantInd, "3");
    apptest::escribe(w.PCostInd, "100");
    apptest::escribe(w.DtoCosteIndustriales, "150");
    EXPECT_DOUBLE_EQ(pi.fieldByName("DTO").asFloat(), 100);   // a discount is at most the whole price
    apptest::escribe(w.DtoCosteIndustriales, "10");
    apptest::escribe(w.PFactInd, "150");
    w.TrabajoIndustrial->setFocus();
    QTest::keyClicks(w.TrabajoIndustrial, "Vertido y fratasado");
    apptest::clic(w.GuardarIndBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteIndustrial.dbf", "CODPROV", "00012"), 1);
    EXPECT_EQ(p.rows("TrabajoInd.dbf", "TRABAJO", "Vertido y fratasado"), 1);
    EXPECT_EQ(w.TotCostIndLbl->text(), "270,00");
    EXPECT_EQ(w.TotFactIndLbl->text(), "450,00");
    p.shot("partes_industriales");

    // Passing through the page with the box empty starts nothing: no new line, no search to be
    // held in.
    ModalScript script;
    w.CodiProvEdt->setFocus();
    w.CodiProvEdt->clear();
    QTest::keyClick(w.CodiProvEdt, Qt::Key_Tab);
    settle();
    EXPECT_EQ(script.seen(), 0);
    EXPECT_EQ(pi.state(), data::DatasetState::Browse);

    // The search opens when asked, with F3 or the box's button; "Cancelar" closes it for good.
    script.cancel();
    w.CodiProvEdt->setFocus();
    QTest::keyClick(w.CodiProvEdt, Qt::Key_F3);
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(script.titles().value(0), "Búsqueda de Proveedor");
    p.main().activateWindow();   // back from the search, as the user is
    settle();
    w.DescIndEdt->setFocus();
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(pi.state(), data::DatasetState::Browse);

    // A new line left without a supplier: closing asks about it by what the user sees.
    apptest::clic(w.NuevoIndBtn);
    ASSERT_EQ(pi.state(), data::DatasetState::Insert);
    script.cancel();
    apptest::clic(w.BuscaProvIndBtn);
    EXPECT_EQ(script.seen(), 2);
    EXPECT_EQ(pi.state(), data::DatasetState::Insert);
    p.answers.answer(data::Answer::Cancel);
    w.parentWidget()->close();
    settle();
    EXPECT_EQ(p.answers.texts(),
              QStringList{"La línea de industriales del parte tiene cambios sin guardar.\n¿ Desea Guardar los cambios ?"});
    EXPECT_TRUE(FrmPartes);
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    w.parentWidget()->close();
    settle();
    EXPECT_FALSE(FrmPartes);
    EXPECT_EQ(p.rows("ParteIndustrial.dbf"), 1);
}

// --- Day, keys, work done, lines of another project ------------------------------------------------

// The day beside the date: a working day in black with its normal hours; Saturday and a
// holiday of the calendar in maroon, extra hours only, the holiday named.
TEST(WorkReportWindow, TheDayShowsItsNameItsHolidayAndTheHoursOfTheDay)
{
    Program p;
    addRow(p.dm(), "Calendari.dbf", {{"ANYO", "2026"}, {"DATA", QDate(2026, 3, 19)}, {"FIESTA", "San José"}});
    p.dm().Calendari->refresh();
    TFrmPartes &w = p.open();
    const QColor granate(128, 0, 0), negro(Qt::black);
    const struct {
        QDate fecha;
        const char *texto;
        bool libre;
    } casos[] = {{kMartes, "martes", false}, {kSabado, "sábado", true}, {QDate(2026, 3, 19), "jueves - Fiesta de San José", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        w.FechaParteEdt->setDate(c.fecha);
        settle();
        EXPECT_EQ(w.DiadeSemana->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(w.DiadeSemana->palette().color(QPalette::WindowText), c.libre ? granate : negro);
        EXPECT_EQ(w.CantHNEdt->isHidden(), c.libre);
        EXPECT_EQ(w.HorasLbl->isHidden(), c.libre);
        EXPECT_FALSE(w.PCosteEdt->isHidden());
    }
    p.key(w, QDate(2026, 3, 19));
    p.shot("partes_dia_festivo");
}

// The warning compares the projects of the report's material lines with the report's: material
// and auxiliary-means lines of the report do not raise it; a line of another project does, and
// the double click brings it under the report's project.
TEST(WorkReportWindow, TheWarningNamesMaterialLinesOfAnotherProjectAndBringsThemIn)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    codigoMaterial(w, "123");
    apptest::escribe(w.CantMatEdt, "1");
    apptest::clic(w.GuardaMaterialBtn);
    apptest::pestana(w.Paginas, w.MediosPage);
    apptest::clic(w.NuevoAuxBtn);
    w.BuscaCodiMatAux->setFocus();
    QTest::keyClick(w.BuscaCodiMatAux, Qt::Key_Tab);
    settle();
    w.DescripcionAuxEdt->setFocus();
    QTest::keyClicks(w.DescripcionAuxEdt, "Andamio tubular");
    apptest::escribe(w.RxDBCalcEdit2, "2");
    apptest::clic(w.GuardarAuxBtn);
    EXPECT_TRUE(w.AtencionImg->isHidden());

    const int numero = p.dm().Partes->fieldByName("NUMPART").asInteger();
    addRow(p.dm(), "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", numero}, {"DATA", kMartes}, {"TIPPART", "A"},
                                         {"NUMPRE", "0099"}, {"TIPO", "M"}, {"CODMAT", "000000000000124"}, {"CANT", 1}});
    apptest::pestana(w.Paginas, w.MaterialesPage);
    EXPECT_FALSE(w.AtencionImg->isHidden());
    EXPECT_EQ(w.MaterialesGrd->Model()->rowCount(), 1);
    p.answers.answer(data::Answer::Yes);
    QTest::mouseDClick(w.AtencionImg, Qt::LeftButton);
    settle();
    EXPECT_EQ(p.answers.texts(),
              QStringList{"Se han detectado materiales que no están en el parte.\r\n ¿ Desea incorporarlos al parte de trabajo ?"});
    EXPECT_TRUE(w.AtencionImg->isHidden());
    EXPECT_EQ(w.MaterialesGrd->Model()->rowCount(), 2);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "NUMPRE", "0099"), 0);
}

// The materials grid's menu: the warehouse document entry only for a line that came from the
// warehouse, with one row at most selected; a missing exit document is said.
TEST(WorkReportWindow, TheWarehouseDocumentEntryFollowsTheLineAndTheSelection)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    for (const char *c : {"123", "124"}) {
        codigoMaterial(w, c);
        apptest::escribe(w.CantMatEdt, "1");
        apptest::clic(w.GuardaMaterialBtn);
    }
    data::Dataset &pm = *p.dm().ParteMaterial;
    RunDataAction([&] {
        pm.first();
        pm.edit();
        pm.fieldByName("NUMDOC").setAsInteger(7);
        pm.post();
        pm.first();
    });
    settle();
    // The menu of a row is the right click on it: the go-to entry only for a line with a
    // warehouse document, and not while several lines are marked.
    const QString ir = "Ir al documento de Movimiento de Almacén...";
    auto fila = [&](int r) { return w.MaterialesGrd->visualRect(w.MaterialesGrd->model()->index(r, 1)).center(); };
    QAbstractButton *esquina = nullptr;
    for (QAbstractButton *b : w.MaterialesGrd->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (qstrcmp(b->metaObject()->className(), "QTableCornerButton") == 0)
            esquina = b;
    ASSERT_TRUE(esquina);
    apptest::clic(esquina);   // every line marked
    ASSERT_EQ(w.MaterialesGrd->Model()->SelectedList().size(), 2);
    EXPECT_FALSE(apptest::menuContextual(w.MaterialesGrd->viewport(), ir, fila(0)));
    EXPECT_FALSE(w.IraldocumentodeMovimientodeAlmacn1->isVisible());
    EXPECT_FALSE(w.FichaProducto1->isEnabled());
    apptest::clic(esquina);   // the marks gone
    ASSERT_TRUE(w.MaterialesGrd->Model()->SelectedList().isEmpty());
    EXPECT_FALSE(apptest::menuContextual(w.MaterialesGrd->viewport(), ir, fila(1)));   // no document on that line
    EXPECT_TRUE(p.answers.texts().isEmpty());

    // The document of the line does not exist in the warehouse.
    EXPECT_TRUE(apptest::menuContextual(w.MaterialesGrd->viewport(), ir, fila(0)));
    EXPECT_EQ(p.answers.texts(), QStringList{"El documento de salida de almacén NO existe"});
}

// The labour line's note: F12 on the labour page, its button and the grid's "&Notas..." ask for it
// with the worker's name; a cancel leaves the line alone, and the note is saved with the line.
TEST(WorkReportWindow, ALabourLineTakesItsNoteFromF12TheButtonOrTheGridMenu)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    apptest::pestana(w.Paginas, w.PersonalPage);
    const QString nombre = p.dm().PartesPersonal->fieldByName("NOMBRE").asString().trimmed();
    EXPECT_EQ(w.ComLinBtn->toolTip(), "Comentarios a la linea del parte de obras");
    QAction *notas = nullptr;
    for (QAction *a : w.PersonalFactGrd->actions())
        if (a->text() == "&Notas...")
            notas = a;
    ASSERT_TRUE(notas);

    struct Caso {
        const char *como;
        std::function<void()> pide;
        bool acepta;
        const char *texto;
        const char *queda;
    };
    const Caso casos[] = {
        {"F12", [&] { apptest::tecla(Qt::Key_F12); }, true, "Revisar andamio", "Revisar andamio"},
        {"cancelado", [&] { apptest::clic(w.ComLinBtn); }, false, "No se guarda", "Revisar andamio"},
        {"menú",
         [&] {
             DBGrid *g = w.PersonalFactGrd;
             EXPECT_TRUE(apptest::menuContextual(g->viewport(), "&Notas...", g->visualRect(g->model()->index(0, 1)).center()));
         },
         true, "Trabajó en la cubierta", "Trabajó en la cubierta"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        // The note typed into the box the window asks with, then "&Aceptar" or Esc.
        ModalScript script;
        script.then([&](QWidget &d) {
            EXPECT_EQ(d.windowTitle(), "Comentarios " + nombre);
            EXPECT_EQ(d.findChild<QLabel *>("Prompt")->text(), "Comentario :");
            apptest::escribe(d.findChild<QLineEdit *>("Editor"), QString::fromUtf8(c.texto));
            if (c.acepta)
                apptest::clic(botonDe(d, "&Aceptar"));
            else
                apptest::tecla(Qt::Key_Escape);
        });
        c.pide();
        EXPECT_EQ(script.seen(), 1);
        if (p.dm().PartesPersonal->editing())
            apptest::clic(w.GuardaPersonalBtn);
        EXPECT_EQ(p.rows("PartePersonal.dbf", "NOTALIN", QString::fromUtf8(c.queda)), 1);
    }
}

// "&Res" (F11): the summary of the report shown with its totals; a date change onto the day of
// another report of the works asks, merges every line into it, and the window follows.
TEST(WorkReportWindow, TheSummaryShowsTheTotalsAndADateChangeMergesIntoTheReportOfThatDay)
{
    Program p;
    TFrmPartes &w = p.open();
    const QDate miercoles = kMartes.addDays(1);
    p.key(w, miercoles);
    p.worker(w, "4");
    const int destino = p.dm().Partes->fieldByName("NUMPART").asInteger();
    p.key(w, kMartes);
    p.worker(w, "1");
    p.worker(w, "2");
    EXPECT_TRUE(w.ResumenBtn->isEnabled());
    EXPECT_EQ(w.ResumenBtn->toolTip(), "F11 - Resumen del Parte de Obra");
    p.answers.clear();

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &r = static_cast<TFrmResumenParte &>(d);
        EXPECT_EQ(r.windowTitle(), "Resumen del Parte de Obra");
        EXPECT_EQ(r.TotMOBFact->text(), "480,00");   // 2 × 8 h × 30
        EXPECT_EQ(r.TotMOBCost->text(), "240,00");
        EXPECT_EQ(r.TOTALFACT->text(), "480,00");
        EXPECT_EQ(r.TotMatFact->text(), "0,00");
        EXPECT_EQ(r.FechaLbl->text(), kMartes.toString("dd/MM/yyyy"));
        EXPECT_TRUE(r.LiberarBtn->isHidden());
        EXPECT_TRUE(r.CambiaFechaBtn->isEnabled());
        bvtest::Screenshot(r, "partes_resumen");
        p.answers.answer(data::Answer::Yes);
        apptest::clic(r.CambiaFechaBtn);
        EXPECT_EQ(r.NumPartLbl->text(), QString::number(destino));
        EXPECT_EQ(r.TotMOBFact->text(), "624,00");   // and 8 h × 18 of the day's own line
        apptest::clic(r.BitBtn1);
    });
    // The new date typed into the box the button opens, and its "&Aceptar".
    script.then([&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Cambio de fecha del parte");
        apptest::escribeFecha(d.findChild<QDateEdit *>("Editor"), miercoles);
        apptest::clic(botonDe(d, "&Aceptar"));
    });
    apptest::tecla(Qt::Key_F11);
    settle();
    EXPECT_EQ(script.seen(), 2);
    EXPECT_EQ(p.answers.texts(), QStringList{workreports::kParteYaExiste});
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", destino), 3);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), destino);
    EXPECT_EQ(w.FechaParteEdt->date(), miercoles);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "624,00");
    EXPECT_EQ(p.dm().PartesPersonal->recordCount(), 3);
}

// "Nueva": a project by administration in the works shown. A name already used (blanks around
// it) is refused and asked again; the header card dialog edits the client data without keeping
// a card; the works gets card row 0003, a locked budget root in state "D", and its reports
// without project go to "0000"; the window goes on with a report of the new project.
TEST(WorkReportWindow, ANewAdministrationProjectTakesTheNextCardNumberAndTheReportsWithoutProject)
{
    Program p("C", "A", [](bvtest::TestDataRoot &root) { dosProyectosDe(root, "Cliente Uno"); });
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    addRow(p.dm(), "Partes.dbf", {{"NUMPART", 50}, {"NOBRA", "001/2026"}, {"NUMPRE", ""}, {"TIPO", "A"}, {"DATA", kSabado}});
    addRow(p.dm(), "PartePersonal.dbf", {{"NUMPART", 50}, {"NOBRA", "001/2026"}, {"NUMPRE", ""}, {"TIPO", "A"}, {"DATA", kSabado},
                                         {"CODI", "00001"}, {"CANTHN", 8}});
    ASSERT_TRUE(w.NuevaAdmonBtn->isEnabled());
    EXPECT_EQ(w.NuevaAdmonBtn->toolTip(), "Crear una nuevo proyecto por Administración");
    p.answers.clear();

    QStringList nombres{"  Proyecto 0001 ", "Reformas"}, titulos;
    auto hook = SetPromptDialogHook([&](QDialog &d) {
        titulos << d.windowTitle();
        d.findChild<QLineEdit *>()->setText(nombres.takeFirst());
        return int(QDialog::Accepted);
    });
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &f = static_cast<TFrmFichaParte &>(d);
        EXPECT_EQ(f.NOM1->text().trimmed(), "Cliente Uno");
        bvtest::Screenshot(f, "partes_nueva_admon_ficha");
        f.NOM1->setFocus();
        f.NOM1->selectAll();
        QTest::keyClicks(f.NOM1, "Cliente Nuevo");
        apptest::clic(f.BitBtn1);
    });
    apptest::pulsa(w.NuevaAdmonBtn);
    settle();
    SetPromptDialogHook(hook);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(titulos, QStringList(2, "Añadir obra de Administracion [001/2026]"));
    EXPECT_EQ(p.answers.texts(), QStringList{"La denominación de la obra   Proyecto 0001  ya existe"});
    EXPECT_EQ(p.rows("DataParte.dbf"), 0);

    const QString folder = p.program.root.path() + "/Casa";
    data::Connection con(folder);
    data::Table ficha(con, "FITPRE.DBF");
    ficha.open();
    EXPECT_EQ(ficha.recordCount(), 3);
    ficha.last();
    EXPECT_EQ(ficha["NUMERO"].asString(), "0003");
    EXPECT_EQ(ficha["TIPOFACT"].asString(), "A");
    EXPECT_EQ(ficha["DENOM"].asString().trimmed(), "Reformas");
    EXPECT_EQ(ficha["NOM1"].asString().trimmed(), "Cliente Nuevo");
    ficha.first();
    EXPECT_TRUE(ficha["ACCBASE"].asBoolean());
    data::Table pres(con, "CODPRE.DBF");
    pres.open();
    ASSERT_TRUE(pres.locate("NUMPRE", {"0003"}));
    EXPECT_EQ(pres["NIVEL"].asInteger(), 0);
    EXPECT_TRUE(pres["LOCK"].asBoolean());
    EXPECT_EQ(pres["ESTAT"].asString(), "D");
    EXPECT_EQ(pres["CANT"].asFloat(), 1);
    EXPECT_EQ(p.rows("Partes.dbf", "NUMPRE", "0000"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPRE", "0000"), 1);

    EXPECT_EQ(w.ClavePresup(), "0003");
    EXPECT_EQ(w.ClaveTipo(), "A");
    EXPECT_EQ(w.FechaParteEdt->date(), kMartes);
    EXPECT_GE(w.Proyectos().indice("0000"), 0);
    p.shot("partes_nueva_admon");
}

// The window's keys: F2 walks the pages; Esc with a line being typed on the page shown asks to
// save it and keeps the window, with nothing pending it closes the window; Ctrl+Del deletes the
// page's current line after its question, and never on an invoiced report.
TEST(WorkReportWindow, TheKeysWalkThePagesOfferThePendingLineDeleteLinesAndClose)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    p.worker(w, "2");
    p.answers.clear();

    // F2: labour → materials → auxiliary means → subcontract → labour.
    QStringList paginas;
    for (int i = 0; i < 4; ++i) {
        apptest::tecla(Qt::Key_F2);
        settle();
        paginas << w.Paginas->tabText(w.Paginas->currentIndex());
    }
    EXPECT_EQ(paginas, (QStringList{"    &Materiales ", "    Medios &Auxiliares", "Industriales", "    Mano de O&bra"}));

    // Ctrl+Del on the labour page, from the worker box: the line's question, then it goes.
    apptest::clic(w.CodiPersonal);
    p.answers.answer(data::Answer::Yes);
    apptest::tecla(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(p.answers.texts().size(), 1);
    EXPECT_TRUE(p.answers.texts().front().endsWith("¿ Desea eliminar la línea del parte de obra ?"));
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 1);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "240,00");
    p.answers.clear();

    // Esc with a subcontract line being typed: the save question; Cancel keeps the line and the
    // window, No drops the line and keeps the window.
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    apptest::clic(w.NuevoIndBtn);
    ASSERT_EQ(p.dm().ParteIndustriales->state(), data::DatasetState::Insert);
    p.answers.answer(data::Answer::Cancel);
    apptest::tecla(Qt::Key_Escape);
    settle();
    ASSERT_EQ(p.answers.texts().size(), 1);
    EXPECT_TRUE(p.answers.texts().front().endsWith("¿ Desea Guardar los cambios ?"));
    EXPECT_EQ(p.dm().ParteIndustriales->state(), data::DatasetState::Insert);
    p.answers.answer(data::Answer::No);
    apptest::tecla(Qt::Key_Escape);
    settle();
    EXPECT_EQ(p.dm().ParteIndustriales->state(), data::DatasetState::Browse);
    EXPECT_TRUE(FrmPartes);
    p.answers.clear();

    // An invoiced report keeps its lines.
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("FACT").setAsBoolean(true);
        h.post();
    });
    apptest::pestana(w.Paginas, w.PersonalPage);
    apptest::tecla(Qt::Key_Delete, Qt::ControlModifier);
    settle();
    EXPECT_EQ(p.answers.texts(), QStringList{"No se puede eliminar una linea de un parte facturado"});
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 1);
    p.answers.clear();
    // Ctrl+D, the main window's delete, is refused by the window whatever box has the focus.
    for (QWidget *caja : {static_cast<QWidget *>(w.ObsParteEdt), static_cast<QWidget *>(w.PersonalFactGrd)}) {
        apptest::clic(caja);
        ASSERT_EQ(QApplication::focusWidget(), caja);
        apptest::tecla(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(p.answers.texts(), QStringList{"No se puede eliminar un parte facturado"});
        EXPECT_EQ(p.answers.entries().back().caption, "Error");
        p.answers.clear();
    }
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 1);
    // Not invoiced, Ctrl+D is the main window's delete again: the report's own question.
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("FACT").setAsBoolean(false);
        h.post();
    });
    settle();
    p.answers.answer(data::Answer::No);
    apptest::clic(w.ObsParteEdt);
    apptest::tecla(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea eliminar el parte de trabajo ?"});
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    p.answers.clear();

    // Nothing pending: Esc closes the window.
    apptest::tecla(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(FrmPartes);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

// Enter moves on like Tab as the company says, read again each time the window comes to the
// front (the company may change its mind while the program runs), and again as it closes.
TEST(WorkReportWindow, EnterActsAsTabAsTheCompanySaysEachTimeTheWindowComesToTheFront)
{
    Program p;
    data::Dataset &empresa = *p.dm().Configuracion;
    auto empresaDice = [&](bool on) {
        empresa.first();
        empresa.edit();
        empresa["INTROTAB"].setAsBoolean(on);
        empresa.post();
    };
    empresaDice(true);   // after the start-up read it
    TFrmPartes &w = p.open();
    auto *sub = qobject_cast<QMdiSubWindow *>(w.parentWidget());
    ASSERT_TRUE(sub);
    auto enterPasa = [&] {
        apptest::clic(w.ObsParteEdt);
        EXPECT_EQ(QApplication::focusWidget(), w.ObsParteEdt);
        apptest::tecla(Qt::Key_Return);
        return QApplication::focusWidget() != w.ObsParteEdt;
    };
    EXPECT_TRUE(enterPasa());
    // The setting changes while another window is in front; this one reads it as it comes back.
    for (bool on : {false, true}) {
        p.main().Acciones->Trigger("Personal");
        settle();
        ASSERT_NE(p.main().MdiArea->activeSubWindow(), sub);
        empresaDice(on);
        p.main().MdiArea->setActiveSubWindow(sub);
        settle();
        EXPECT_EQ(enterPasa(), on) << "INTROTAB " << on;
    }
    empresaDice(false);
    RunDataAction([&] {
        if (p.dm().Partes->editing())
            p.dm().Partes->cancel();
    });
    widgets::CloseWindow(&w);
    settle();
    EXPECT_FALSE(FrmPartes);
    EXPECT_FALSE(widgets::SwitchIntroTab()->Activate());
}

// A free line being typed offers "Dar de alta como nuevo material": saved with it checked, the
// new material's family is chosen, the line is stored, then the material is made from it at the
// net cost (10 less 20 % is 8) and, once its card saved it, the line takes its code.
TEST(WorkReportWindow, AFreeLineBecomesANewMaterialAtItsNetCost)
{
    Program p;
    catalogoMateriales(p);
    FamiliaDeNuevos familia;
    TFrmPartes &w = paginaMateriales(p);
    codigoMaterial(w, "");
    EXPECT_FALSE(w.NouMatChk->isHidden());
    apptest::escribe(w.UDEdt, "UD");
    QTest::keyClicks(w.DescripcionEdt, "Ladrillo macizo");
    apptest::escribe(w.CantMatEdt, "100");
    apptest::escribe(w.PCosteMatEdt, "10");
    apptest::escribe(w.PorDtoEdt, "20");
    apptest::escribe(w.PFactMatEdt, "15");
    w.NouMatChk->setChecked(true);
    p.shot("partes_material_nuevo");
    ModalScript script;
    script.then([&](QWidget &d) {
        // The card shows the new material; it is saved there.
        EXPECT_EQ(p.dm().Materiales->state(), data::DatasetState::Insert);
        EXPECT_EQ(p.rows("ParteMaterial.dbf"), 1);   // the line is stored before the material
        RunDataAction([&] { p.dm().Materiales->post(); });
        static_cast<QDialog &>(d).accept();
    });
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    data::Table m(*p.dm().BravonettaGeneral, "Materiales.dbf");
    m.open();
    ASSERT_TRUE(m.locate("DESCRIPCIO", {"Ladrillo macizo"}));
    EXPECT_EQ(m["PCOSTE"].asFloat(), 8);
    EXPECT_EQ(m["PVP1"].asFloat(), 15);
    EXPECT_EQ(m["FAMILIA"].asString(), "01");
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "CODMAT", m["CODI"].asString()), 1);
    EXPECT_TRUE(w.NouMatChk->isHidden());
}

// The grid menus move the selected lines to another project's report of the same day (made
// with the next number), and "Separar Horas..." splits hours off the current labour line.

TEST(WorkReportWindow, LinesMoveToAnotherProjectAndHoursAreSplitFromTheGridMenus)
{
    Program p("C", "A", dosProyectos);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    w.EligeProyecto(w.Proyectos().indice("0001"));
    settle();
    for (const char *c : {"1", "2", "3"})
        p.worker(w, c);
    const int origen = p.dm().Partes->fieldByName("NUMPART").asInteger();
    p.answers.clear();
    EXPECT_EQ(w.CambiarTrabajadordePresupuesto1->text(), "Cambiar Trabajador de Presupuesto...");
    EXPECT_EQ(w.CambiarsuministrodePresupuesto1->text(), "Cambiar suministro de Presupuesto...");
    EXPECT_EQ(w.MenuItem4->text(), "Cambiar Industrial de Presupuesto...");

    // Two of the three labour lines to project 0002.
    w.PersonalFactGrd->Model()->SetSelected(0, true);
    w.PersonalFactGrd->Model()->SetSelected(1, true);
    w.EligePresupuesto = [](const QVector<ProyectoObra> &lista) {
        EXPECT_EQ(lista.size(), 2);
        return QVariant("0002");
    };
    w.CambiarTrabajadordePresupuesto1->trigger();
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("Partes.dbf"), 2);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPRE", "0002"), 2);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", origen), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", origen + 1), 2);
    EXPECT_EQ(p.dm().PartesPersonal->recordCount(), 1);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "240,00");
    EXPECT_TRUE(w.PersonalFactGrd->Model()->SelectedList().isEmpty());

    // 3 of the remaining line's 8 hours to a line of their own.
    {
        ModalScript script;
        script.then([&](QWidget &d) {
            EXPECT_EQ(d.windowTitle(), "Separar horas");
            apptest::escribe(d.findChild<TEditorNum *>("Editor"), "3");
            apptest::clic(botonDe(d, "&Aceptar"));
        });
        DBGrid *g = w.PersonalFactGrd;
        EXPECT_TRUE(apptest::menuContextual(g->viewport(), "Separar Horas...", g->visualRect(g->model()->index(0, 1)).center()));
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(p.dm().PartesPersonal->recordCount(), 2);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", origen), 2);
    EXPECT_EQ(w.TotFactMOBLbl->text(), "240,00");
    p.shot("partes_separar_horas");
}

// "&Coste": the works' cost structure, seeded from its budget on first use, offers the chapter;
// every line of the report takes it, the auxiliary-means line too while the materials page is
// shown, and the lines keep their project.
TEST(WorkReportWindow, TheCostButtonChargesEveryLineOfTheReportToTheChapterChosen)
{
    Program p("C", "A", [](bvtest::TestDataRoot &root) {
        const QString folder = root.path() + "/Casa";
        data::Connection con(folder);
        data::Table pres(con, "CODPRE.DBF");
        pres.open();
        const struct {
            const char *cap, *master, *denom;
            int nivel;
        } filas[] = {{"00", "00", "Proyecto 0001", 0}, {"01", "00", "Albañilería", 1}};
        int orden = 0;
        for (const auto &f : filas) {
            pres.append();
            pres["NOBRA"].setAsString("001/2026");
            pres["NUMPRE"].setAsString("0001");
            pres["NIVEL"].setAsInteger(f.nivel);
            pres["CAP"].setAsString(f.cap);
            pres["SUBCAP"].setAsString("0000");
            pres["MASTER"].setAsString(f.master);
            pres["ORDEN"].setAsInteger(++orden);
            pres["CODIGO"].setAsString(f.cap);
            pres["DENOMPRE"].setAsString(QString::fromUtf8(f.denom));
            pres.post();
        }
        writeWorksCard(folder);
    });
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    w.EligeProyecto(w.Proyectos().indice("0001"));
    settle();
    p.worker(w, "1");
    apptest::pestana(w.Paginas, w.MediosPage);
    apptest::clic(w.NuevoAuxBtn);
    RunDataAction([&] {
        data::Dataset &pm = *p.dm().ParteMaterial;
        pm.fieldByName("DESC").setAsString("Andamio");
        pm.fieldByName("CANT").setAsFloat(1);
    });
    apptest::clic(w.GuardarAuxBtn);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    codigoMaterial(w, "123");
    apptest::escribe(w.CantMatEdt, "2");
    apptest::clic(w.GuardaMaterialBtn);
    ASSERT_EQ(p.rows("ParteMaterial.dbf"), 2);
    p.answers.clear();
    ASSERT_TRUE(w.CosteBtn->isEnabled());
    EXPECT_EQ(w.CosteBtn->toolTip(), "Asignar coste a capítulo de Obra");

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &c = static_cast<TFrmImputaCostes &>(d);
        QTreeWidgetItem *capitulo = nullptr;
        for (QTreeWidgetItemIterator it(c.Arbol); *it; ++it)
            if ((*it)->text(0).contains("Albañilería"))
                capitulo = *it;
        ASSERT_TRUE(capitulo);
        bvtest::Screenshot(c, "partes_coste_dialogo");
        c.Arbol->setCurrentItem(capitulo);
        c.NodoElegido(capitulo);
        c.Aceptar();
    });
    apptest::pulsa(w.CosteBtn);
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("PartePersonal.dbf", "CAPCOST", "01"), 1);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "CAPCOST", "01"), 2);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "NUMPRE", "0001"), 2);
    data::Connection con(p.program.root.path() + "/Casa");
    data::Table cost(con, "CAPCOST.DBF");
    cost.open();
    EXPECT_GE(cost.recordCount(), 2);   // the budget's root and chapter, copied on first use
}

// The summary of an invoiced report keeps its key and offers "Liberar": the only report of its
// invoice set free, the invoice goes and the window shows the report as not invoiced.
TEST(WorkReportWindow, TheSummaryOfAnInvoicedReportReleasesItFromItsInvoice)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    const int num = p.dm().Partes->fieldByName("NUMPART").asInteger();
    addRow(p.dm(), "Facturas.dbf", {{"NUMEMP", "001"}, {"SERIE", "A"}, {"NUMFAC", "000009"}, {"NOBRA", "001/2026"},
                                    {"DATAFAC", kMartes}, {"IMPBRUT", 240}, {"BASIMP", 240}});
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("FACT").setAsBoolean(true);
        h.fieldByName("NUMEMP").setAsString("001");
        h.fieldByName("SERIE").setAsString("A");
        h.fieldByName("NUMFACT").setAsString("000009");
        h.post();
        p.dm().Facturas->refresh();
    });
    w.MuestraParte();
    settle();
    ASSERT_TRUE(w.EstadoLbl->isVisible());
    p.answers.clear();

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &r = static_cast<TFrmResumenParte &>(d);
        EXPECT_FALSE(r.LiberarBtn->isHidden());
        for (QWidget *c : std::initializer_list<QWidget *>{r.CambioObraBtn, r.CambiaFechaBtn, r.TipoBombo, r.RecalculoBtn,
                                                           r.NumResumPresupCombo})
            EXPECT_FALSE(c->isEnabled());
        bvtest::Screenshot(r, "partes_resumen_facturado");
        p.answers.answer(data::Answer::Yes);
        apptest::clic(r.LiberarBtn);
    });
    apptest::tecla(Qt::Key_F11);
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(p.answers.texts(), (QStringList{"¿ Desea Liberar el parte de la factura ?",
                                              "La factura resultante tiene importe 0. Se borrará la factura correspondiente"}));
    EXPECT_EQ(p.rows("Facturas.dbf"), 0);
    EXPECT_EQ(p.rows("Partes.dbf", "FACT", "False"), 1);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), num);
    EXPECT_FALSE(w.EstadoLbl->isVisible());
    EXPECT_TRUE(w.GuardaPersonalBtn->isEnabled());
}

// The summary's works change: to a works whose folder is missing the report takes an empty
// project and the project selector is disabled; choosing the report's own works does nothing.
TEST(WorkReportWindow, TheSummaryMovesAReportToAWorksWithoutFolderWithoutProject)
{
    Program p;
    addRow(p.dm(), "Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Nave sin carpeta"}, {"UBICACION", "NoExiste"},
                                 {"ACTIVA", true}, {"ESTADO", "C"}, {"TIPO", "A"}});
    for (data::Dataset *ds : {static_cast<data::Dataset *>(p.dm().ObrasAux), static_cast<data::Dataset *>(p.dm().DenomObras)})
        ds->refresh();
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    const int num = p.dm().Partes->fieldByName("NUMPART").asInteger();
    p.answers.clear();
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &r = static_cast<TFrmResumenParte &>(d);
        apptest::clic(r.CambioObraBtn);   // its own works: nothing
        EXPECT_EQ(r.NumObra->text(), "001/2026");
        apptest::clic(r.CambioObraBtn);
        EXPECT_EQ(r.NumObra->text(), "002/2026");
        EXPECT_EQ(r.NombreObra->text().trimmed(), "Nave sin carpeta");
        EXPECT_TRUE(r.DBText1->text().trimmed().isEmpty());
        EXPECT_FALSE(r.NumResumPresupCombo->isEnabled());
        apptest::clic(r.BitBtn1);
    });
    script.then([&](QWidget &d) { apptest::eligeObraEnBusqueda(d, "001/2026"); });
    script.then([&](QWidget &d) { apptest::eligeObraEnBusqueda(d, "002/2026"); });
    apptest::tecla(Qt::Key_F11);
    settle();
    EXPECT_EQ(script.seen(), 3);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("Partes.dbf", "NOBRA", "002/2026"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NOBRA", "002/2026"), 1);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), num);
    EXPECT_EQ(w.ClaveObra(), "002/2026");
}

namespace {

// A material line of the catalogue, `cant` of it, saved.
void lineaMaterial(TFrmPartes &w, const char *codigo, const char *cant)
{
    codigoMaterial(w, codigo);
    apptest::escribe(w.CantMatEdt, cant);
    apptest::clic(w.GuardaMaterialBtn);
}

// An auxiliary-means line without code, saved.
void lineaMedio(Program &p, TFrmPartes &w, const char *desc)
{
    apptest::clic(w.NuevoAuxBtn);
    RunDataAction([&] {
        data::Dataset &pm = *p.dm().ParteMaterial;
        pm.fieldByName("DESC").setAsString(desc);
        pm.fieldByName("CANT").setAsFloat(1);
    });
    apptest::clic(w.GuardarAuxBtn);
}

// A subcontract line of supplier `prov`, `cant` units, saved.
void lineaIndustrial(TFrmPartes &w, const char *prov, const char *cant)
{
    apptest::clic(w.NuevoIndBtn);
    apptest::escribe(w.CodiProvEdt, prov);
    w.DescIndEdt->setFocus();
    QTest::keyClicks(w.DescIndEdt, "Solera");
    apptest::escribe(w.CantInd, cant);
    apptest::clic(w.GuardarIndBtn);
}

QAbstractButton *esquina(DBGrid *g)
{
    for (QAbstractButton *b : g->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (qstrcmp(b->metaObject()->className(), "QTableCornerButton") == 0)
            return b;
    return nullptr;
}

QStringList campos(const QList<GridColumn> &cols)
{
    QStringList out;
    for (const GridColumn &c : cols)
        out << c.fieldName;
    return out;
}

QStringList campos(const QList<ColumnLayoutEntry> &cols)
{
    QStringList out;
    for (const ColumnLayoutEntry &c : cols)
        out << c.fieldName;
    return out;
}

// How many colours the 14×14 square at the right end of a cell shows: one (or two with a grid
// line) for a plain cell, many where a picture is drawn.
int coloresFinCelda(DBGrid *g, int row, int col)
{
    const QModelIndex i = g->Model()->index(row, col);
    g->scrollTo(i);
    settle();
    const QRect r = g->visualRect(i);
    const QImage img = g->viewport()->grab().toImage();
    QSet<QRgb> colores;
    for (int x = r.right() - 15; x < r.right() - 1; ++x)
        for (int y = r.top() + 1; y < std::min(r.bottom(), r.top() + 15); ++y)
            colores.insert(img.pixel(x, y));
    return int(colores.size());
}

} // namespace

// The small cost buttons beside the lines of the labour, materials and subcontract pages give the
// grid menus' "Asignar como coste de Partida...": the selected lines of the page (on the
// subcontract page its current line only) take the chapter chosen, in the dialog for that kind
// of line; the marks are cleared afterwards.
TEST(WorkReportWindow, TheCostButtonsBesideTheLinesChargeThePagesLines)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    p.worker(w, "2");
    apptest::pestana(w.Paginas, w.MaterialesPage);
    for (const char *codigo : {"123", "124", "123", "124"})
        lineaMaterial(w, codigo, "2");
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    lineaIndustrial(w, "12", "1");
    lineaIndustrial(w, "20", "1");
    ASSERT_EQ(p.rows("ParteMaterial.dbf"), 4);
    ASSERT_EQ(p.rows("ParteIndustrial.dbf"), 2);
    p.answers.clear();

    QStringList tipos;
    const auto previo = core::servicios().costes.eligeCoste;
    core::servicios().costes.eligeCoste = [&](QWidget *, const QString &obra, const QString &tipo,
                                              const core::EleccionCoste &) -> std::optional<core::EleccionCoste> {
        EXPECT_EQ(obra, "001/2026");
        tipos << tipo;
        return core::EleccionCoste{"0001", "01", "", "00"};
    };
    const struct {
        QToolButton *boton;
        QWidget *pagina;
        DBGrid *grid;
        std::vector<int> marcadas;
        const char *tabla, *tipo;
        int escritas;
    } casos[] = {{w.CosteParte, w.PersonalPage, w.PersonalFactGrd, {1}, "PartePersonal.dbf", "O", 1},
                 {w.CosteMatBtn, w.MaterialesPage, w.MaterialesGrd, {0, 1, 3}, "ParteMaterial.dbf", "M", 3},
                 {w.SpeedButton2, w.IndustrialesPage, w.IndustrialesGrd, {0, 1}, "ParteIndustrial.dbf", "I", 1}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabla);
        apptest::pestana(w.Paginas, c.pagina);
        settle();
        ASSERT_TRUE(c.boton);
        EXPECT_TRUE(c.boton->isVisible());
        EXPECT_FALSE(c.boton->icon().isNull());
        EXPECT_EQ(c.boton->toolTip(), "Asignar como coste de Partida...");
        for (int fila : c.marcadas)
            c.grid->Model()->SetSelected(fila, true);
        apptest::clic(c.boton);
        EXPECT_EQ(tipos.value(tipos.size() - 1), c.tipo);
        EXPECT_EQ(p.rows(c.tabla, "CAPCOST", "01"), c.escritas);
        EXPECT_TRUE(c.grid->Model()->SelectedList().isEmpty());
    }
    core::servicios().costes.eligeCoste = previo;
    EXPECT_EQ(tipos.size(), 3);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    apptest::pestana(w.Paginas, w.MaterialesPage);
    p.shot("partes_materiales_coste");
}

// The materials grid shows the user's stored columns; the display mode hides the cost columns
// from view only, so that the layout stored on closing still holds them in their place. The
// corner buttons of the labour and materials grids mark every row, then clear the marks.
TEST(WorkReportWindow, TheMaterialsGridKeepsTheUsersColumnsAndItsCornerMarksEveryRow)
{
    Program p;
    catalogoMateriales(p);
    const QString clave = "Software\\Bravonetta", seccion = "MaterialesPartesDeObra";
    ColumnLayout::Write(clave, seccion,
                        {{"DESC", 40, "DESCRIPCION", false}, {"CODMAT", 15, "CODIGO", false}, {"PREUCOST", 10, "COSTE", false},
                         {"PREUFACT", 10, "PRECIO", false}});
    const QStringList guardadas{"DESC", "CODMAT", "PREUCOST", "PREUFACT"};
    {
        TFrmPartes &w = p.open();
        p.key(w, kMartes);
        p.worker(w, "1");
        p.worker(w, "2");
        apptest::pestana(w.Paginas, w.MaterialesPage);
        EXPECT_EQ(campos(w.MaterialesGrd->Columns()), guardadas);
        lineaMaterial(w, "123", "2");
        lineaMaterial(w, "124", "1");

        for (DBGrid *g : {w.MaterialesGrd, w.PersonalFactGrd}) {
            QAbstractButton *b = esquina(g);
            ASSERT_TRUE(b);
            apptest::alaVista(g);
            apptest::clic(b);
            EXPECT_EQ(g->Model()->SelectedList().size(), 2);
            apptest::clic(b);
            EXPECT_TRUE(g->Model()->SelectedList().isEmpty());
        }

        w.TipoVisual->setCurrentIndex(1);   // the sale only
        settle();
        EXPECT_EQ(campos(w.MaterialesGrd->Columns()), (QStringList{"DESC", "CODMAT", "PREUFACT"}));
        p.main().MdiArea->closeAllSubWindows();
        settle();
        ASSERT_FALSE(FrmPartes);
    }
    EXPECT_EQ(campos(ColumnLayout::Read(clave, seccion)), guardadas);

    // Opened again under the same display mode; the whole display brings the cost back in place.
    TFrmPartes &w = p.open();
    apptest::pestana(w.Paginas, w.MaterialesPage);
    EXPECT_EQ(campos(w.MaterialesGrd->Columns()), (QStringList{"DESC", "CODMAT", "PREUFACT"}));
    w.TipoVisual->setCurrentIndex(2);
    settle();
    EXPECT_EQ(campos(w.MaterialesGrd->Columns()), guardadas);
}

// A line with an extended text is marked at the right end of its description in the materials
// and subcontract grids, its row's hint is the text, and a double click opens it; a line
// without one shows no mark and its double click opens nothing.
TEST(WorkReportWindow, ALineWithAnExtendedTextIsMarkedAtTheEndOfItsDescription)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.MaterialesPage);
    lineaMaterial(w, "123", "2");
    lineaMaterial(w, "124", "1");
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    lineaIndustrial(w, "12", "1");
    lineaIndustrial(w, "20", "1");
    for (auto [tabla, campo, valor] : {std::tuple{"ParteMaterial.dbf", "CODMAT", "000000000000123"},
                                       std::tuple{"ParteIndustrial.dbf", "CODPROV", "00012"}}) {
        data::Table t(*p.dm().BravonettaGeneral, tabla);
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t[campo].asString() == valor) {
                t.edit();
                t["TEXTLIN"].setAsString("Entregado en la planta baja");
                t.post();
            }
    }
    for (data::Dataset *ds : {static_cast<data::Dataset *>(p.dm().ParteMaterial), static_cast<data::Dataset *>(p.dm().ParteIndustriales)})
        ds->refresh();
    p.answers.clear();

    const struct {
        QWidget *pagina;
        DBGrid *grid;
        const char *desc, *codigo, *titulo;
    } casos[] = {{w.MaterialesPage, w.MaterialesGrd, "DESC", "CODMAT", "Descripción Ampliada [Cemento gris]"},
                 {w.IndustrialesPage, w.IndustrialesGrd, "DESCIND", "CODPROV", "Descripción Ampliada [Solera]"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.desc);
        apptest::pestana(w.Paginas, c.pagina);
        settle();
        DatasetModel *m = c.grid->Model();
        const int col = m->ColumnOfField(c.desc);
        ASSERT_GE(col, 0);
        ASSERT_EQ(m->rowCount(), 2);
        int conTexto = -1;
        for (int fila = 0; fila < 2; ++fila)
            if (!m->data(m->index(fila, col), Qt::ToolTipRole).toString().isEmpty())
                conTexto = fila;
        ASSERT_GE(conTexto, 0);
        EXPECT_EQ(m->data(m->index(conTexto, 0), Qt::ToolTipRole).toString(), "Entregado en la planta baja");
        EXPECT_GT(coloresFinCelda(c.grid, conTexto, col), 4);
        EXPECT_LE(coloresFinCelda(c.grid, 1 - conTexto, col), 2);

        ModalScript script;
        script.cancel();
        auto dobleClic = [&](int fila) {
            const QModelIndex i = m->index(fila, col);
            c.grid->setCurrentIndex(i);
            settle();
            emit c.grid->doubleClicked(i);
            settle();
        };
        dobleClic(1 - conTexto);
        EXPECT_EQ(script.seen(), 0);
        dobleClic(conTexto);
        EXPECT_EQ(script.seen(), 1);
        EXPECT_EQ(script.titles().value(0), QString::fromUtf8(c.titulo));
    }
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    p.shot("partes_industriales_texto");
}

// The summary's type box: a type no report of the day has retypes the report, its lines and
// its material lines; a type whose report exists merges into it, after the question, and that
// report's work text gets this one's after its own. The window then shows the merged report.
TEST(WorkReportWindow, TheSummaryRetypesTheReportOrMergesItWithItsWorkText)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    w.TipoParteCombo->setCurrentIndex(1);   // "Presupuesto"
    w.TipoParteComboChange();
    settle();
    p.worker(w, "3");
    const int destino = p.dm().Partes->fieldByName("NUMPART").asInteger();
    ASSERT_EQ(p.dm().Partes->fieldByName("TIPO").asString(), "P");
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("DESCTREB").setAsString("Encofrado. ");
        h.post();
    });
    w.TipoParteCombo->setCurrentIndex(0);
    w.TipoParteComboChange();
    settle();
    p.worker(w, "1");
    p.worker(w, "2");
    apptest::pestana(w.Paginas, w.MaterialesPage);
    lineaMaterial(w, "123", "2");
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("DESCTREB").setAsString("Solera.");
        h.post();
    });
    const int origen = p.dm().Partes->fieldByName("NUMPART").asInteger();
    ASSERT_NE(origen, destino);
    p.answers.clear();

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &r = static_cast<TFrmResumenParte &>(d);
        EXPECT_EQ(r.TipoBombo->currentText(), "Administración");
        r.TipoBombo->setCurrentIndex(2);   // "No Facturable": no report of that type
        r.TipoBomboExit();
        EXPECT_EQ(r.Clave().tipo, "N");
        EXPECT_EQ(r.NumPartLbl->text(), QString::number(origen));
        EXPECT_EQ(p.rows("PartePersonal.dbf", "TIPO", "N"), 2);
        EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPPART", "N"), 1);
        EXPECT_EQ(p.rows("Partes.dbf", "TIPO", "N"), 1);
        EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

        p.answers.answer(data::Answer::Yes);
        r.TipoBombo->setCurrentIndex(1);   // "Presupuesto": the report of that type takes the lines
        r.TipoBomboExit();
        EXPECT_EQ(r.NumPartLbl->text(), QString::number(destino));
        EXPECT_EQ(r.DBMemo1->toPlainText(), "Encofrado. Solera.");
        bvtest::Screenshot(r, "partes_resumen_tipo");
        apptest::clic(r.BitBtn1);
    });
    apptest::tecla(Qt::Key_F11);
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(p.answers.texts(), QStringList{workreports::kParteYaExiste});
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPART", destino), 3);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "TIPO", "P"), 3);
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "TIPPART", "P"), 1);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), destino);
    EXPECT_EQ(w.TipoParteCombo->currentText(), "Presupuesto");
    EXPECT_EQ(p.dm().PartesPersonal->recordCount(), 3);
}

// The summary's works change to a works with a folder: with ACCBASE on its selector lists the
// works' projects in force by number, "0000" named after the works first, and the report, whose
// project the works lacks, takes the first of them.
TEST(WorkReportWindow, TheSummaryListsTheProjectsOfTheWorksTheReportGoesTo)
{
    Program p("C", "A", [](bvtest::TestDataRoot &root) {
        data::Connection con(root.addWorks("Nave"));
        data::Table pres(con, "CODPRE.DBF");
        pres.open();
        for (auto [numpre, estat] : {std::pair{"0002", ""}, std::pair{"0001", "D"}, std::pair{"0003", "A"}}) {
            pres.append();
            pres["NOBRA"].setAsString("002/2026");
            pres["NUMPRE"].setAsString(numpre);
            pres["NIVEL"].setAsInteger(0);
            pres["CODIGO"].setAsString("00");
            pres["ESTAT"].setAsString(estat);
            pres["DENOMPRE"].setAsString(QString("Fase ") + numpre);
            pres.post();
        }
    });
    addRow(p.dm(), "Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Nave industrial"}, {"UBICACION", "Nave"},
                                 {"ACTIVA", true}, {"ESTADO", "C"}, {"TIPO", "A"}});
    for (data::Dataset *ds : {static_cast<data::Dataset *>(p.dm().ObrasAux), static_cast<data::Dataset *>(p.dm().DenomObras)})
        ds->refresh();
    RunDataAction([&] {
        data::Dataset &c = *p.dm().Configuracion;
        c.first();
        c.edit();
        c.fieldByName("ACCBASE").setAsBoolean(true);
        c.post();
    });
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    p.answers.clear();
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &r = static_cast<TFrmResumenParte &>(d);
        apptest::clic(r.CambioObraBtn);
        EXPECT_EQ(r.NumObra->text(), "002/2026");
        QComboBox *c = r.NumResumPresupCombo;
        QStringList lista;
        for (int i = 0; i < c->count(); ++i)
            lista << c->itemData(i).toString() + " " + c->itemText(i);
        EXPECT_EQ(lista, (QStringList{"0000 Nave industrial", "0001 Fase 0001", "0002 Fase 0002"}));
        EXPECT_EQ(c->maxVisibleItems(), 3);
        EXPECT_TRUE(c->isEnabled());
        EXPECT_EQ(c->currentData().toString(), "0000");
        EXPECT_EQ(r.DBText1->text(), "0000");
        bvtest::Screenshot(r, "partes_resumen_obra");
        apptest::clic(r.BitBtn1);
    });
    script.then([&](QWidget &d) { apptest::eligeObraEnBusqueda(d, "002/2026"); });
    apptest::tecla(Qt::Key_F11);
    settle();
    EXPECT_EQ(script.seen(), 2);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("Partes.dbf", "NUMPRE", "0000"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "NUMPRE", "0000"), 1);
    EXPECT_EQ(w.ClaveObra(), "002/2026");
}

// Moving a report's supplies or subcontract work to another project: when the report keeps
// other lines it stays; when nothing is left it goes after the message and a new report is
// started.
TEST(WorkReportWindow, AMoveThatEmptiesTheReportDeletesIt)
{
    const struct {
        const char *caso;
        bool conMedio;   // an auxiliary-means line stays behind
        bool industrial; // the subcontract line moves, else the material line
        bool borrado;
    } casos[] = {{"material, con medio auxiliar", true, false, false},
                 {"material, nada más", false, false, true},
                 {"industrial, nada más", false, true, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Program p("C", "A", dosProyectos);
        catalogoMateriales(p);
        TFrmPartes &w = p.open();
        p.key(w, kMartes);
        w.EligeProyecto(w.Proyectos().indice("0001"));
        settle();
        if (c.conMedio) {
            apptest::pestana(w.Paginas, w.MediosPage);
            lineaMedio(p, w, "Andamio");
        }
        if (c.industrial) {
            apptest::pestana(w.Paginas, w.IndustrialesPage);
            lineaIndustrial(w, "12", "1");
        } else {
            apptest::pestana(w.Paginas, w.MaterialesPage);
            lineaMaterial(w, "123", "2");
        }
        const int origen = p.dm().Partes->fieldByName("NUMPART").asInteger();
        ASSERT_GT(origen, 0);
        p.answers.clear();
        p.answers.answer(data::Answer::No);   // the new report's question about the works
        w.EligePresupuesto = [](const QVector<ProyectoObra> &) { return QVariant("0002"); };
        (c.industrial ? w.MenuItem4 : w.CambiarsuministrodePresupuesto1)->trigger();
        settle();
        const QStringList avisos = c.borrado ? QStringList{"El parte de trabajo está Vacío. Se procederá a su borrado",
                                                           "¿ Desea Cambiar de obra ?"}
                                             : QStringList{};
        EXPECT_EQ(p.answers.texts(), avisos);
        EXPECT_EQ(p.rows("Partes.dbf", "NUMPART", origen), c.borrado ? 0 : 1);
        EXPECT_EQ(p.rows("Partes.dbf", "NUMPRE", "0002"), 1);
        EXPECT_EQ(p.rows(c.industrial ? "ParteIndustrial.dbf" : "ParteMaterial.dbf", "NUMPRE", "0002"), 1);
        EXPECT_EQ(p.dm().Partes->state() == data::DatasetState::Insert, c.borrado);
        if (!c.borrado)
            EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), origen);
        else
            EXPECT_EQ(w.BuscaObras->currentText(), "001/2026");
        p.answers.clear();
    }
}

// The subcontract grid's menu, in order; the columns chosen there stay through page changes, and
// the display mode hides the cost from them only while it is in force.
TEST(WorkReportWindow, TheSubcontractGridMenuChoosesItsColumns)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    lineaIndustrial(w, "12", "1");
    QStringList menu;
    for (QAction *a : w.IndustrialesGrd->actions())
        menu << (a->isSeparator() ? QString("-") : a->text() + (a->isEnabled() ? "" : " (no)"));
    EXPECT_EQ(menu, (QStringList{"Ir a la ficha del Industrial... (no)", "-", "Cambiar Industrial de Presupuesto...", "-",
                                 "Asignar como coste de Partida...", "-", "Elegir Columnas visibles..."}));

    const QStringList elegidas{"CODPROV", "DESCIND", "PCOST", "PFACT"};
    {
        // All the columns taken out, then each one wanted clicked and added.
        ModalScript script;
        script.then([&](QWidget &v) {
            auto &d = static_cast<TFrmTriaColumnas &>(v);
            apptest::clic(d.EliminarTodosBtn);
            for (const QString &campo : elegidas) {
                const QList<QListWidgetItem *> items = d.TotalCampos->findItems(campo, Qt::MatchExactly);
                ASSERT_EQ(items.size(), 1) << campo.toStdString();
                d.TotalCampos->scrollToItem(items.first());
                apptest::clic(d.TotalCampos->viewport(), d.TotalCampos->visualItemRect(items.first()).center());
                apptest::clic(d.AgregarBtn);
            }
            apptest::clic(d.AceptarBtn);
        });
        DBGrid *g = w.IndustrialesGrd;
        EXPECT_TRUE(apptest::menuContextual(g->viewport(), "Elegir Columnas visibles...", g->visualRect(g->model()->index(0, 1)).center()));
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(campos(w.IndustrialesGrd->Columns()), elegidas);

    w.TipoVisual->setCurrentIndex(1);   // the sale only
    settle();
    const QStringList venta{"CODPROV", "DESCIND", "PFACT"};
    EXPECT_EQ(campos(w.IndustrialesGrd->Columns()), venta);
    apptest::pestana(w.Paginas, w.PersonalPage);
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    EXPECT_EQ(campos(w.IndustrialesGrd->Columns()), venta);
    w.TipoVisual->setCurrentIndex(2);
    settle();
    EXPECT_EQ(campos(w.IndustrialesGrd->Columns()), elegidas);
}

// A material line with neither a material nor a description is refused with its message and
// nothing is stored. A new material made from a free line needs a family: with none defined
// the user is told and neither the line nor a material is stored (no empty family list is
// shown); with the family choice cancelled nothing is stored either. Unticked, the line is
// stored as a free line.
TEST(WorkReportWindow, ABlankLineAndANewMaterialWithoutFamilyStoreNothing)
{
    Program p;
    TFrmPartes &w = paginaMateriales(p);
    codigoMaterial(w, "");
    ASSERT_EQ(p.dm().ParteMaterial->fieldByName("CODMAT").asString(), "000000000000000");
    apptest::escribe(w.CantMatEdt, "2");
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_EQ(p.answers.texts(), QStringList{"El código del material no puede estar en blanco"});
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    p.answers.clear();

    w.DescripcionEdt->setFocus();
    QTest::keyClicks(w.DescripcionEdt, "Ladrillo macizo");
    apptest::escribe(w.PCosteMatEdt, "10");
    ASSERT_FALSE(w.NouMatChk->isHidden());
    w.NouMatChk->setChecked(true);
    {
        ModalScript ninguna;
        apptest::clic(w.GuardaMaterialBtn);
        EXPECT_EQ(ninguna.seen(), 0) << ninguna.titles().join('|').toStdString();
    }
    EXPECT_EQ(p.answers.texts(), QStringList{QStringLiteral("No se han definido las Familias de los Materiales\r\n") + QString(20, ' ')
                                             + QStringLiteral("Alta Cancelada")});
    EXPECT_EQ(p.answers.entries().back().caption, "Aviso !");
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    EXPECT_EQ(p.rows("Materiales.dbf"), 0);
    EXPECT_EQ(p.dm().ParteMaterial->state(), data::DatasetState::Insert);
    p.shot("partes_material_sin_familia");
    p.answers.clear();

    addRow(p.dm(), "Familias.dbf", {{"CODI", "01"}, {"DESC", "ALBAÑILERÍA"}});
    RunDataAction([&] { p.dm().Familias->refresh(); });
    {
        ModalScript familia;
        familia.then([](QWidget &d) {
            EXPECT_EQ(d.windowTitle(), "Selección de la familia del Material...");
            static_cast<QDialog &>(d).reject();
        });
        apptest::clic(w.GuardaMaterialBtn);
        EXPECT_EQ(familia.seen(), 1);
    }
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    EXPECT_EQ(p.rows("Materiales.dbf"), 0);
    EXPECT_NE(p.dm().Materiales->state(), data::DatasetState::Insert);

    w.NouMatChk->setChecked(false);
    apptest::clic(w.GuardaMaterialBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("ParteMaterial.dbf", "CODMAT", "000000000000000"), 1);
    EXPECT_EQ(p.rows("Materiales.dbf"), 0);
}

// The subcontract line's sale discount is kept as a whole percentage: "2,50" typed is refused
// with a word and stays in the box to be mended, never stored as 2; what the box then shows is
// what the line stores and bills.
TEST(WorkReportWindow, TheSubcontractSaleDiscountShowsWhatIsStoredAndBilled)
{
    Program p;
    catalogoMateriales(p);
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    apptest::pestana(w.Paginas, w.IndustrialesPage);
    apptest::clic(w.NuevoIndBtn);
    apptest::escribe(w.CodiProvEdt, "12");
    w.DescIndEdt->setFocus();
    QTest::keyClicks(w.DescIndEdt, "Solera de hormigon");
    apptest::escribe(w.CantInd, "3");
    apptest::escribe(w.PCostInd, "100");
    apptest::escribe(w.PFactInd, "150");
    data::Dataset &pi = *p.dm().ParteIndustriales;
    p.answers.clear();
    apptest::escribe(w.DtoVentaIndustruales, "2,50");
    settle();
    EXPECT_EQ(p.answers.texts().value(0), "El valor 2,50 no es un número entero: aquí solo se admiten números enteros.")
        << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(w.DtoVentaIndustruales->Value(), 2.5);   // as typed, to be mended
    EXPECT_NE(pi.fieldByName("DTOVTA").asFloat(), 2);
    // Saving with it refuses too, and nothing is stored.
    p.answers.clear();
    apptest::clic(w.GuardarIndBtn);
    settle();
    EXPECT_FALSE(p.answers.texts().isEmpty());
    EXPECT_EQ(p.rows("ParteIndustrial.dbf", "CODPROV", "00012"), 0);
    p.answers.clear();
    apptest::escribe(w.DtoVentaIndustruales, "2");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(pi.fieldByName("DTOVTA").asFloat(), 2);
    apptest::clic(w.GuardarIndBtn);
    data::Table t(*p.dm().BravonettaGeneral, "ParteIndustrial.dbf");
    t.open();
    ASSERT_TRUE(t.locate("CODPROV", {"00012"}));
    EXPECT_DOUBLE_EQ(t["DTOVTA"].asFloat(), 2);
    EXPECT_EQ(w.TotFactIndLbl->text(), "441,00");   // 3 x 150 less 2 %
}

// --- Typed as a user types: keys to the widget with the focus, clicks on what is on screen ---------

namespace {

using apptest::clic;
using apptest::tecla;
using apptest::teclea;

// The stored report of `numPart`, read from the file.
QVariant campoParte(Program &p, int numPart, const char *campo)
{
    data::Table t(*p.dm().BravonettaGeneral, "Partes.dbf");
    t.open();
    return t.lookup("NUMPART", {numPart}, campo);
}

} // namespace

// Once a report is stored, the texts typed about it reach the file: the work done typed with
// F10 and accepted, the same text typed in the memo under the labour page, and the notes saved
// with the page's "&Guardar".
TEST(WorkReportWindow, TheTextsOfAStoredReportAreKept)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    ASSERT_EQ(p.rows("Partes.dbf"), 1);
    const int numero = p.dm().Partes->fieldByName("NUMPART").asInteger();
    p.main().activateWindow();
    clic(w.ObsParteEdt);
    ASSERT_EQ(QApplication::focusWidget(), w.ObsParteEdt);
    p.answers.clear();

    // F10: the text of the work done, typed and accepted.
    {
        ModalScript notas;
        notas.then([](QWidget &d) {
            auto &n = static_cast<TFrmNotasDBGeneral &>(d);
            EXPECT_TRUE(n.windowTitle().startsWith("Trabajo realizado en obra - Parte nº ")) << n.windowTitle().toStdString();
            clic(n.DBMemo1->viewport());
            teclea("DESESCOMBRO Y SOLERA");
            clic(n.AceptarBtn);
        });
        tecla(Qt::Key_F10);
        EXPECT_EQ(notas.seen(), 1);
    }
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(campoParte(p, numero, "DESCTREB").toString(), "DESESCOMBRO Y SOLERA");
    EXPECT_EQ(w.TrabajoMemo->toPlainText(), "DESESCOMBRO Y SOLERA");

    // "Observaciones" typed in the header, saved with the labour page's "&Guardar".
    clic(w.ObsParteEdt);
    teclea("FALTA HORMIGON");
    clic(w.GuardaPersonalBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(campoParte(p, numero, "NOTES").toString().trimmed(), "FALTA HORMIGON");
    EXPECT_EQ(campoParte(p, numero, "DESCTREB").toString(), "DESESCOMBRO Y SOLERA");

    // The memo under the labour page, then "&Guardar".
    clic(w.TrabajoMemo->viewport());
    tecla(Qt::Key_End, Qt::ControlModifier);
    teclea(" Y ENLUCIDO");
    clic(w.GuardaPersonalBtn);
    EXPECT_EQ(campoParte(p, numero, "DESCTREB").toString(), "DESESCOMBRO Y SOLERA Y ENLUCIDO");
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Browse);
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 1);
    p.shot("partes_textos_guardados");
}

// The window's keys work one after another without a click: F2 walks every page with the
// focus on the page reached, then F10, Ctrl+B, Alt+N and the worker's code typed.
TEST(WorkReportWindow, TheKeysKeepWorkingAfterAPageChange)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    p.main().activateWindow();
    clic(w.ObsParteEdt);
    p.answers.clear();

    QStringList paginas;
    for (int i = 0; i < 4; ++i) {
        tecla(Qt::Key_F2);
        paginas << w.Paginas->tabText(w.Paginas->currentIndex());
        QWidget *f = QApplication::focusWidget();
        QWidget *pagina = w.Paginas->currentWidget();
        ASSERT_TRUE(f && (f == pagina || pagina->isAncestorOf(f)))
            << "F2 nº " << i + 1 << ": " << (f ? f->metaObject()->className() : "sin foco");
    }
    EXPECT_EQ(paginas, (QStringList{"    &Materiales ", "    Medios &Auxiliares", "Industriales", "    Mano de O&bra"}));
    // Nothing was typed on the way: no line started on any page.
    EXPECT_FALSE(p.dm().ParteMaterial->editing());
    EXPECT_FALSE(p.dm().ParteIndustriales->editing());
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    p.shot("partes_foco_tras_f2");

    {
        ModalScript notas;
        notas.cancel();
        tecla(Qt::Key_F10);
        EXPECT_EQ(notas.seen(), 1);
        EXPECT_TRUE(notas.titles().value(0).startsWith("Trabajo realizado en obra")) << notas.titles().join('|').toStdString();
    }
    {
        ModalScript busca;
        busca.cancel();
        tecla(Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(busca.seen(), 1);
    }
    // Alt+N: a new labour line; the worker's code typed goes into it; Alt+G stores it.
    tecla(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(p.dm().PartesPersonal->state(), data::DatasetState::Insert);
    ASSERT_EQ(QApplication::focusWidget(), w.CodiPersonal);
    teclea("2");
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 2);
    EXPECT_EQ(p.rows("PartePersonal.dbf", "CODI", "00002"), 1);
}

// A new report closed with "No" to its save question leaves nothing: no question about its
// labour line comes after (over whatever report the window would then show), and the question
// names the window.
TEST(WorkReportWindow, ANewReportDeclinedAtCloseStoresNothing)
{
    Program p;
    TFrmPartes &w = p.open();
    p.key(w, kMartes);
    p.worker(w, "1");
    ASSERT_EQ(p.rows("Partes.dbf"), 1);
    // The stored report is invoiced.
    RunDataAction([&] {
        data::Dataset &h = *p.dm().Partes;
        h.edit();
        h.fieldByName("FACT").setAsBoolean(true);
        h.post();
    });
    p.main().activateWindow();
    clic(w.ObsParteEdt);
    p.answers.clear();

    // Ctrl+N: a new report of the same works (today), one worker typed in the labour box.
    p.answers.answer(data::Answer::No);   // "¿ Desea Cambiar de obra ?"
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    ASSERT_TRUE(w.BuscaObras->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.BuscaObras);
    tecla(Qt::Key_A, Qt::ControlModifier);
    teclea("0012026");
    tecla(Qt::Key_Return);
    ASSERT_EQ(w.ClaveObra(), "001/2026");
    ASSERT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    clic(w.CodiPersonal);
    teclea("1");
    tecla(Qt::Key_Tab);
    ASSERT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    ASSERT_TRUE(p.dm().PartesPersonal->editing());
    p.answers.clear();
    const int totales = p.rows("TotalParte.dbf");

    // Closed from the "Ventana" menu; "No" to the report, "Sí" to anything asked after.
    p.answers.answer(data::Answer::No).answer(data::Answer::Yes);
    p.main().Acciones->Find("AcTancaFinestra")->trigger();
    settle();
    ASSERT_EQ(p.answers.entries().size(), 1u) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.answers.texts().front(), "El parte tiene cambios sin guardar.\n¿ Desea Guardar los cambios ?");
    EXPECT_EQ(p.answers.entries().front().caption, "Entrada de Partes de Trabajo");
    EXPECT_FALSE(FrmPartes);
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.rows("PartePersonal.dbf"), 1);
    EXPECT_EQ(p.rows("TotalParte.dbf"), totales);
}
