// The commands of the running program that act on many work reports, each opened from its
// menu entry: the bulk deletion, the transfer between works, the relation of reports with its
// footers, the monthly labour control, the labour rates and the re-pricing. Bad input gets its
// Spanish message and writes nothing.

#include "ShownProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "support/Screenshot.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "workreports/ui/CajaObra.h"
#include "workreports/ui/TFrmActualizaPrecios.h"
#include "workreports/ui/TFrmBorraPartes.h"
#include "workreports/ui/TFrmCambioCodigo.h"
#include "workreports/ui/TFrmControlPersonal.h"
#include "workreports/ui/TFrmPartesPendientes.h"
#include "workreports/ReglasPartes.h"
#include "workreports/ui/TFrmPreciosObra.h"
#include "works/OpenWorks.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ModalScript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using apptest::addRow;

// The column chooser answered as a user answers it: the field's row clicked among the
// columns shown, "Eliminar", then "Aceptar".
void quitaColumna(QWidget &d, const char *campo)
{
    auto &t = static_cast<TFrmTriaColumnas &>(d);
    QListWidgetItem *fila = nullptr;
    for (int i = 0; i < t.SelectedCampos->count(); ++i)
        if (t.SelectedCampos->item(i)->data(Qt::UserRole + 1).toString() == QLatin1String(campo))
            fila = t.SelectedCampos->item(i);
    ASSERT_TRUE(fila) << campo;
    t.SelectedCampos->scrollToItem(fila);
    apptest::clic(t.SelectedCampos->viewport(), t.SelectedCampos->visualItemRect(fila).center());
    apptest::clic(t.EliminarBtn);
    apptest::clic(t.AceptarBtn);
}

// A click on a check box where a user clicks it: on its square (a box stretched by its row
// takes no click on the empty space beyond its text).
void marca(QCheckBox *c)
{
    ASSERT_TRUE(c);
    QStyleOptionButton o;
    o.initFrom(c);
    o.text = c->text();
    const QRect cuadro = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, c);
    const bool antes = c->isChecked();
    apptest::clic(c, cuadro.center());
    EXPECT_NE(c->isChecked(), antes) << "the click did not turn " << c->text().toStdString();
}

int rows(TDMGeneral &dm, const char *table, const char *field, const QString &value)
{
    data::Table t(*dm.BravonettaGeneral, table);
    t.open();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        n += t[field].asString().trimmed() == value;
    return n;
}

// Budget roots (projects) of works `obra` in the works folder `folder`: number and name.
void addProjects(const QString &folder, const char *obra, const std::vector<std::pair<const char *, QString>> &projects)
{
    data::Connection con(folder);
    data::Table pres(con, "CODPRE.DBF");
    pres.open();
    for (const auto &[numpre, denom] : projects) {
        pres.append();
        pres["NOBRA"].setAsString(obra);
        pres["NUMPRE"].setAsString(numpre);
        pres["NIVEL"].setAsInteger(0);
        pres["CODIGO"].setAsString("00");
        pres["DENOMPRE"].setAsString(denom);
        pres.post();
    }
}

double total(TDMGeneral &dm, int numPart, const char *field)
{
    data::Table t(*dm.BravonettaGeneral, "TotalParte.dbf");
    t.open();
    for (t.first(); !t.eof(); t.next())
        if (t["NUMPART"].asInteger() == numPart)
            return t[field].asFloat();
    return -1;
}

class Operations : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QDir::homePath() + "/.config/Bravonetta/Bravonetta.ini");
        program = std::make_unique<RunningProgram>(answers);
        ASSERT_TRUE(program->session.main);
        answers.answer(data::Answer::No);   // no default VAT rates yet: not now
        settle();
        program->main().resize(1366, 768);
        registerWorks(program->session);
        TDMGeneral &g = dm();
        addRow(g, "Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Piso del centro"}, {"ACTIVA", true}});
        addRow(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL"},
                                      {"PCOST", 15.0}, {"PFACT", 30.0}});
        addRow(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "ANA"}, {"LLIN1", "GARCIA"}, {"CATEPRO", "001"}, {"PCOSTH", 15},
                                   {"PCOSTHEXT", 22}, {"PFACTHN", 30}, {"ENACTIVO", true}, {"TIPOPAGO", "0"}});
        for (data::Dataset *d : g.Datasets())
            if (d->active() && !d->editing())
                d->refresh();
        // Reports of 001/2026 on 1 and 31 March and 1 April, each with a labour line.
        for (const QDate &f : {QDate(2026, 3, 1), QDate(2026, 3, 31), QDate(2026, 4, 1)}) {
            data::Dataset &p = *g.Partes;
            p.append();
            p["NOBRA"].setAsString("001/2026");
            p["NUMPRE"].setAsString("0001");
            p["TIPO"].setAsString("A");
            p["DATA"].setAsDateTime(f);
            p.post();
            data::Dataset &l = *g.PartesPersonal;
            l.append();
            l["CODI"].setAsString("00001");
            l["CANTHN"].setAsFloat(10);
            l["CANTFACT"].setAsFloat(10);
            l.post();
        }
    }
    void TearDown() override { program.reset(); }
    TDMGeneral &dm() { return *program->session.general; }
    TFrmMain &main() { return program->main(); }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(Operations, BulkDeletionOfADateRangeFromTheMenu)
{
    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmBorraPartes *>(&w);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->DesdeFecha->isEnabled());
        apptest::escribe(d->ObraOrigen->Caja, "001/2026");
        EXPECT_TRUE(d->ObraOrigen->Nombre->isVisible());
        EXPECT_EQ(d->ObraOrigen->Nombre->text(), "Casa de campo");
        marca(d->FechasChk);
        EXPECT_TRUE(d->DesdeFecha->isEnabled());
        apptest::escribeFecha(d->DesdeFecha, QDate(2026, 3, 1));
        apptest::escribeFecha(d->HastaFecha, QDate(2026, 3, 31));
        bvtest::Screenshot(*d, "operaciones_borrar_partes");
        answers.answer(data::Answer::Yes);
        apptest::clic(d->AceptarBtn);
    });
    EXPECT_TRUE(main().Acciones->Trigger("BorrarPartes"));
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(answers.texts().contains("¿ Desea proceder al Borrado de los partes de obra ?"));
    EXPECT_TRUE(answers.texts().contains("Proceso realizado correctamente"));
    EXPECT_EQ(rows(dm(), "Partes.dbf", "NOBRA", "001/2026"), 1);
    EXPECT_EQ(rows(dm(), "PartePersonal.dbf", "NOBRA", "001/2026"), 1);
    // The progress said, for each of the two reports, which part of it was going.
    const QStringList fases{"Partes de Personal...", "Partes de Material...", "Cabeceras de Partes..."};
    EXPECT_EQ(answers.progressTexts(), fases + fases);
}

TEST_F(Operations, TransferRefusesAnEmptyDestinationThenMoves)
{
    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmCambioCodigo *>(&w);
        ASSERT_TRUE(d);
        apptest::escribe(d->ObraOrigen->Caja, "001/2026");
        EXPECT_TRUE(d->BorraOrigenChk->isChecked());
        apptest::clic(d->AceptarBtn);   // no destination
        EXPECT_EQ(answers.texts().last(), "No se ha indicado la obra de destino");
        EXPECT_TRUE(d->isVisible());
        apptest::escribe(d->ObraDesti->Caja, "002/2026");
        EXPECT_EQ(d->ObraDesti->Nombre->text(), "Piso del centro");
        marca(d->FechasChk);
        apptest::escribeFecha(d->DesdeFecha, QDate(2026, 3, 1));
        apptest::escribeFecha(d->HastaFecha, QDate(2026, 3, 31));
        bvtest::Screenshot(*d, "operaciones_traspaso");
        answers.answer(data::Answer::Yes);
        apptest::clic(d->AceptarBtn);
    });
    EXPECT_TRUE(main().Acciones->Trigger("TraspasoPartesEntreObras"));
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(answers.texts().contains("Proceso realizado correctamente"));
    EXPECT_EQ(rows(dm(), "Partes.dbf", "NOBRA", "002/2026"), 2);
    EXPECT_EQ(rows(dm(), "PartePersonal.dbf", "NOBRA", "002/2026"), 2);
    EXPECT_EQ(rows(dm(), "TotalParte.dbf", "NOBRA", "002/2026"), 2);
    EXPECT_EQ(rows(dm(), "Partes.dbf", "NOBRA", "001/2026"), 1);
}

TEST_F(Operations, RelationListsEveryReportWithItsFootersAndExports)
{
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    EXPECT_EQ(w.TipoParteCombo->currentText(), "<Todos>");
    EXPECT_EQ(w.EstadoCombo->currentText(), "<Todos>");
    EXPECT_EQ(w.PendientesGrd->DataSource(), nullptr);   // empty until a build
    {
        // The works box left empty offers the works search; none is chosen here.
        workstest::ModalScript ninguna;
        apptest::clic(w.SpeedButton3);
        EXPECT_EQ(w.NumerosListados().size(), 3);
        EXPECT_EQ(w.PendientesGrd->FooterText(1), "Nº Partes : 3");
        EXPECT_TRUE(w.ImprimirBtn->isEnabled());
        // A typed number lists that report alone; a state it does not have lists nothing.
        // Without a works chosen the relation is built again by the search button only.
        const int primero = w.NumerosListados().first();
        apptest::escribe(w.NumAlbaranEdt, QString::number(primero));
        EXPECT_EQ(w.NumerosListados().size(), 3);
        apptest::clic(w.SpeedButton3);
        EXPECT_EQ(w.NumerosListados(), QVector<int>{primero});
        apptest::eligeEnLista(w.EstadoCombo, w.EstadoCombo->itemText(1));
        apptest::clic(w.SpeedButton3);
        EXPECT_TRUE(w.NumerosListados().isEmpty());
        apptest::escribe(w.NumAlbaranEdt, "");
        apptest::eligeEnLista(w.EstadoCombo, w.EstadoCombo->itemText(2));
        // With a works typed, leaving its box builds the relation.
        apptest::escribe(w.BuscaObras->Caja, "001/2026");
        EXPECT_EQ(w.NumerosListados().size(), 3);
        EXPECT_EQ(ninguna.seen(), 0) << ninguna.titles().join('|').toStdString();
    }
    bvtest::Screenshot(main(), "operaciones_relacion_partes");

    // The print with the summaries: the chooser on the work-report listings, then the preview;
    // a cancelled build of the summaries shows nothing.
    int previews = 0;
    QString texto;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        texto = report::toPlainText(r.prepared());
        if (const QString shots = qEnvironmentVariable("BV_SCREENSHOTS"); !shots.isEmpty())
            report::exportPdf(r.prepared(), shots + "/operaciones_resumen_partes.pdf");
    };
    auto elige = [&](QWidget &d) {
        auto &dlg = static_cast<TFrmSelectInformes &>(d);
        const QList<reports::FilaCatalogo> filas = dlg.Filas();
        for (int i = 0; i < filas.size(); ++i)
            if (filas[i].nombre == "Resumen de Partes") {
                QAbstractItemView *g = dlg.InformeGrd;
                g->scrollTo(g->model()->index(i, 0));
                apptest::clic(g->viewport(), g->visualRect(g->model()->index(i, 0)).center());
            }
        bvtest::Screenshot(dlg, "operaciones_relacion_elegir_informe");
        apptest::clic(dlg.PrevBtn);
    };
    {
        workstest::ModalScript script;
        script.then(elige);
        apptest::clic(w.ImprimirBtn);
        EXPECT_EQ(script.seen(), 1);
        EXPECT_EQ(previews, 1);
        // The relation's dates in the header and the labour summary: 30 h of the category.
        EXPECT_TRUE(texto.contains("Desde : 01/01/1980 hasta : 31/12/2999")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("OFICIAL")) << texto.toStdString();
    }
    {
        workstest::ModalScript script;
        script.then(elige);
        answers.cancelProgressAfter(1);
        apptest::clic(w.ImprimirBtn);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(answers.texts().last(), "Impresión cancelada por el usuario");
        answers.cancelProgressAfter(-1);
    }
    reports::VistaPreviaHook = nullptr;

    // The summary of the current report opens from the relation.
    {
        workstest::ModalScript script;
        script.cancel();
        EXPECT_TRUE(apptest::menuContextual(w.PendientesGrd->viewport(), "Ver Resumen del Parte...",
                                            w.PendientesGrd->visualRect(w.PendientesGrd->model()->index(0, 1)).center()));
        EXPECT_EQ(script.seen(), 1);
        EXPECT_EQ(w.NumerosListados().size(), 3);
    }

    QTemporaryDir dir;
    w.ExportaExcel(dir.filePath("relacion"));
    EXPECT_TRUE(QFile::exists(dir.filePath("relacion.xlsx")));

    // The main window's Delete button deletes the current report through the header rule.
    answers.answer(data::Answer::Yes);
    apptest::alFrente(&w);
    apptest::pulsa(apptest::barraNavegacion(main()).AcBorrarRegistre);
    EXPECT_EQ(rows(dm(), "Partes.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(w.NumerosListados().size(), 2);
}

TEST_F(Operations, RelationMarksRowsChoosesColumnsAndOpensTheWorksCard)
{
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    // The grid takes keys once clicked where it has no rows (a click on a row would mark it).
    auto alGrid = [&] {
        QWidget *v = w.PendientesGrd->viewport();
        apptest::clic(v, QPoint(v->width() / 2, v->height() - 4));
    };
    const QString columnas = "Elegir Columnas Visibles...";
    // Before a build there is nothing to mark or to choose columns of.
    EXPECT_FALSE(apptest::menuContextual(w.PendientesGrd->viewport(), columnas));
    EXPECT_FALSE(w.ColumnasAct->isEnabled());
    alGrid();
    apptest::tecla(Qt::Key_F2);
    EXPECT_TRUE(w.PendientesGrd->Model()->SelectedList().isEmpty());
    apptest::clic(w.SpeedButton3);

    // F2 marks every report listed; Esc first clears the marks only.
    alGrid();
    apptest::tecla(Qt::Key_F2);
    EXPECT_EQ(w.PendientesGrd->Model()->SelectedList().size(), 3);
    apptest::tecla(Qt::Key_Escape);
    ASSERT_TRUE(FrmPartesPendientes);
    EXPECT_TRUE(w.PendientesGrd->Model()->SelectedList().isEmpty());

    // The column chooser: the works name taken out stays out.
    {
        workstest::ModalScript script;
        script.then([](QWidget &d) { quitaColumna(d, "DENOMOBRA"); });
        EXPECT_TRUE(apptest::menuContextual(w.PendientesGrd->viewport(), columnas));
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(w.PendientesGrd->Model()->ColumnOfField("DENOMOBRA"), -1);
    EXPECT_GE(w.PendientesGrd->Model()->ColumnOfField("TOTPARTE"), 0);
    w.PendientesGrd->RestoreDesignLayout();   // the layout is kept for the other tests too

    // "Ficha de la Obra..." goes by the works box: empty, no works; typed, its works opens on its card.
    EXPECT_TRUE(apptest::menuContextual(w.PendientesGrd->viewport(), "Ficha de la Obra..."));
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), "La obra no existe");
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    writeWorksCard(program->root.path() + "/Casa");
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    EXPECT_EQ(w.NumerosListados().size(), 3);
    EXPECT_TRUE(apptest::menuContextual(w.PendientesGrd->viewport(), "Ficha de la Obra..."));
    EXPECT_EQ(works::ObrasAbiertas(), 1) << answers.texts().join("|").toStdString();
    ASSERT_TRUE(FrmFichaObra);
    EXPECT_EQ(FrmFichaObra->NUMERO->text().trimmed(), "0001");

    // With no marks Esc closes the relation.
    apptest::alFrente(&w);
    alGrid();
    apptest::tecla(Qt::Key_Escape);
    EXPECT_FALSE(FrmPartesPendientes);
}

TEST_F(Operations, RelationWorksWithTheMainWindowsPrintAndDeleteButtons)
{
    EXPECT_TRUE(main().Acciones->Trigger("PartesPendientes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    QToolButton *boton = apptest::barraNavegacion(main()).ImprimirBtn;
    ASSERT_TRUE(boton);
    EXPECT_EQ(boton->menu(), w.ImprimirMenu);
    QAction *resumen = nullptr;
    for (QAction *a : w.ImprimirMenu->actions())
        if (a->text().remove('&') == "Resumen de Partes")
            resumen = a;
    ASSERT_TRUE(resumen);

    int previews = 0;
    QString texto;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        texto = report::toPlainText(r.prepared());
    };
    // Nothing listed yet: the entries are off and print nothing.
    EXPECT_FALSE(apptest::menuDeBoton(boton, "Resumen de Partes"));
    EXPECT_FALSE(resumen->isEnabled());
    EXPECT_EQ(previews, 0);
    // The pending reports of the works, previewed with the relation's dates.
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    apptest::escribeFecha(w.DesdeFechaEdt, QDate(2026, 3, 1));
    apptest::escribeFecha(w.HastaFechaEdt, QDate(2026, 3, 31));
    EXPECT_EQ(w.NumerosListados().size(), 2);
    EXPECT_TRUE(apptest::menuDeBoton(boton, "Resumen de Partes"));
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(texto.contains("Desde : 01/03/2026 hasta : 31/03/2026")) << texto.toStdString();
    // The reports listed end with what they cost and come to, together.
    EXPECT_TRUE(texto.contains("TOTAL PARTES")) << texto.toStdString();

    // Nothing is typed into the relation; Delete takes the current report through the header rule.
    NavigationBar &barra = apptest::barraNavegacion(main());
    EXPECT_FALSE(barra.AcNuevo->isEnabled());
    ASSERT_TRUE(barra.AcBorrarRegistre->isEnabled());
    answers.answer(data::Answer::Yes);
    apptest::pulsa(barra.AcBorrarRegistre);
    EXPECT_TRUE(answers.texts().contains("¿ Desea eliminar el parte seleccionado ?"));
    EXPECT_EQ(rows(dm(), "Partes.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(w.NumerosListados().size(), 1);
}

// The lower pane holds the lines of the report under the relation's cursor: none while the
// relation is not built yet, none when it lists no report.
TEST_F(Operations, TheRelationsLinesAreThoseOfTheReportUnderItsCursor)
{
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    DBGrid &personal = *w.PersonalGrd;
    EXPECT_EQ(personal.Model()->rowCount(), 0);
    EXPECT_EQ(personal.FooterText(personal.Model()->ColumnOfField("TOTLINFACT")), "0,00");
    bvtest::Screenshot(main(), "relacion_sin_construir");

    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    ASSERT_EQ(w.NumerosListados().size(), 3);
    ASSERT_EQ(personal.Model()->rowCount(), 1);
    EXPECT_EQ(personal.DataSource()->fieldByName("NUMPART").asInteger(), w.Relacion()["NUMPART"].asInteger());
    apptest::celda(w.PendientesGrd, 1, "NUMPART");
    ASSERT_EQ(personal.Model()->rowCount(), 1);
    EXPECT_EQ(personal.DataSource()->fieldByName("NUMPART").asInteger(), w.NumerosListados()[1]);

    // A works without reports: an empty relation and no lines under it.
    apptest::escribe(w.BuscaObras->Caja, "002/2026");
    EXPECT_TRUE(w.NumerosListados().isEmpty());
    EXPECT_EQ(personal.Model()->rowCount(), 0);
    EXPECT_EQ(w.MaterialesGrd->Model()->rowCount(), 0);
}

TEST_F(Operations, RelationEditsItsLinesThroughTheReportRules)
{
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    const QVector<int> listados = w.NumerosListados();
    ASSERT_EQ(listados.size(), 3);
    const int n = w.Relacion()["NUMPART"].asInteger();
    ASSERT_EQ(n, listados.first());
    EXPECT_DOUBLE_EQ(total(dm(), n, "TOTALMOBRA"), 10 * 30);

    // The labour lines are whole rows until a double click lets their cells be edited.
    DBGrid &personal = *w.PersonalGrd;
    ASSERT_EQ(personal.Model()->rowCount(), 1);
    EXPECT_TRUE(personal.ReadOnly());
    EXPECT_EQ(personal.selectionBehavior(), QAbstractItemView::SelectRows);
    const QModelIndex horas = personal.Model()->index(0, personal.Model()->ColumnOfField("CANTFACT"));
    apptest::dobleClic(personal.viewport(), personal.visualRect(horas).center());
    EXPECT_FALSE(personal.ReadOnly());
    EXPECT_EQ(personal.selectionBehavior(), QAbstractItemView::SelectItems);
    // Twelve hours typed over the cell's hours: the report's totals and the relation's columns
    // follow.
    apptest::tecla(Qt::Key_A, Qt::ControlModifier);
    apptest::teclea("12");
    apptest::tecla(Qt::Key_Return);
    apptest::celda(w.PendientesGrd, 0, "NUMPART");   // back to the relation
    EXPECT_FALSE(personal.DataSource()->editing());
    EXPECT_DOUBLE_EQ(total(dm(), n, "TOTALMOBRA"), 12 * 30);
    EXPECT_EQ(w.Relacion()["NUMPART"].asInteger(), n);
    EXPECT_DOUBLE_EQ(w.Relacion()["TOTMOBRA"].asFloat(), 12 * 30);
    EXPECT_EQ(personal.FooterText(personal.Model()->ColumnOfField("TOTLINFACT")), "360,00");
    bvtest::Screenshot(main(), "operaciones_relacion_edicion");

    // An invoiced report's lines are not changed.
    {
        data::Table p(*dm().BravonettaGeneral, "Partes.dbf");
        p.open();
        ASSERT_TRUE(p.locate("NUMPART", {n}));
        p.edit();
        p["FACT"].setAsBoolean(true);
        p.post();
    }
    answers.clear();
    apptest::celda(&personal, 0, "CANTFACT");
    apptest::teclea("20");
    apptest::tecla(Qt::Key_Return);
    apptest::celda(w.PendientesGrd, 0, "NUMPART");
    EXPECT_FALSE(personal.DataSource()->editing());
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), "No se puede modificar un parte Facturado.");
    EXPECT_DOUBLE_EQ(total(dm(), n, "TOTALMOBRA"), 12 * 30);
    apptest::clic(w.SpeedButton3);
    EXPECT_EQ(personal.Model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 225));

    // A material line of the second report goes with the grid's delete key, asked first.
    const int m = listados[1];
    addRow(dm(), "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", m}, {"NUMPRE", "0001"}, {"TIPPART", "A"},
                                       {"DATA", QDate(2026, 3, 31)}, {"TIPO", "M"}, {"DESC", "Arena"}, {"CANT", 2.0},
                                       {"PREUFACT", 5.0}});
    addRow(dm(), "ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", m}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                         {"DATA", QDate(2026, 3, 31)}, {"CODPROV", "00007"}, {"DESCIND", "Fontanería"}});
    addRow(dm(), "TrabajoInd.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", m}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                    {"DATA", QDate(2026, 3, 31)}, {"CODPROV", "00007"}, {"TRABAJO", "Cambio de tuberías"}});
    workreports::Reglas(dm())->ReescribeTotales(m);
    apptest::clic(w.SpeedButton3);
    apptest::celda(w.PendientesGrd, 1, "NUMPART");
    ASSERT_EQ(w.Relacion()["NUMPART"].asInteger(), m);
    // The subcontract line's work text beside its grid.
    EXPECT_EQ(w.TrabajoIndMemo->toPlainText(), "Cambio de tuberías");
    apptest::pestana(w.Detalle, w.Detalle->widget(3));
    bvtest::Screenshot(main(), "operaciones_relacion_industriales");
    apptest::pestana(w.Detalle, w.Detalle->widget(2));
    EXPECT_DOUBLE_EQ(total(dm(), m, "TOTMAT"), 10);
    DBGrid &materiales = *w.MaterialesGrd;
    ASSERT_EQ(materiales.Model()->rowCount(), 1);
    answers.answer(data::Answer::No);
    apptest::celda(&materiales, 0, "DESC");
    apptest::tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.texts().last(), "¿ Desea eliminar la línea del parte de trabajo ?");
    EXPECT_EQ(rows(dm(), "ParteMaterial.dbf", "DESC", "Arena"), 1);
    answers.answer(data::Answer::Yes);
    apptest::tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows(dm(), "ParteMaterial.dbf", "DESC", "Arena"), 0);
    EXPECT_DOUBLE_EQ(total(dm(), m, "TOTMAT"), 0);
    EXPECT_EQ(materiales.Model()->rowCount(), 0);
}

TEST_F(Operations, RelationSearchesTheWorksProjectsByName)
{
    addProjects(program->root.path() + "/Casa", "001/2026", {{"0001", "Proyecto 0001"}, {"0002", "Proyecto 0002"}});
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    EXPECT_FALSE(w.BuscaDenomBtn->isEnabled());
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    ASSERT_TRUE(w.BuscaDenomBtn->isEnabled());
    EXPECT_EQ(w.NumPreLbl->text().trimmed(), "0001");
    EXPECT_EQ(w.NumerosListados().size(), 3);
    settle();
    bvtest::Screenshot(main(), "operaciones_relacion_proyectos");
    // The second project chosen by its name: the relation is built on it (it has no reports).
    int ofrecidos = -1;
    workstest::ModalScript script;
    script.then([&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Búsqueda de Presupuesto");
        auto *grid = d.findChild<DBGrid *>();
        ASSERT_TRUE(grid);
        ofrecidos = grid->Model()->rowCount();
        apptest::dobleClic(grid->viewport(), grid->visualRect(grid->model()->index(1, 0)).center());
    });
    apptest::clic(w.BuscaDenomBtn);
    EXPECT_EQ(ofrecidos, 2);
    EXPECT_EQ(w.NumPreLbl->text().trimmed(), "0002");
    EXPECT_TRUE(w.NumerosListados().isEmpty());
    // "Todos" ranges on the works alone and takes the search away.
    marca(w.TodosChk);
    EXPECT_FALSE(w.BuscaDenomBtn->isEnabled());
}

TEST_F(Operations, RelationProjectSearchOpensOnTheProjectShown)
{
    // By name the second project comes first.
    addProjects(program->root.path() + "/Casa", "001/2026", {{"0001", "Reforma de cocina"}, {"0002", "Ampliación"}});
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    struct Caso {
        const char *mostrado;
        int fila;   // of the search's grid, in name order
    };
    for (const Caso &c : {Caso{"0001", 1}, Caso{"0002", 0}}) {
        apptest::eligeEnLista(w.NumPresupCombo, w.NumPresupCombo->itemText(w.NumPresupCombo->findData(c.mostrado)));
        ASSERT_EQ(w.NumPreLbl->text().trimmed(), c.mostrado);
        QString actual;
        int fila = -1;
        workstest::ModalScript script;
        script.then([&](QWidget &d) {
            auto *grid = d.findChild<DBGrid *>();
            ASSERT_TRUE(grid);
            actual = grid->DataSource()->fieldByName("NUMPRE").asString().trimmed();
            fila = grid->currentIndex().row();
            apptest::tecla(Qt::Key_Escape);
        });
        apptest::clic(w.BuscaDenomBtn);
        EXPECT_EQ(script.seen(), 1);
        EXPECT_EQ(actual, QString(c.mostrado));
        EXPECT_EQ(fila, c.fila) << c.mostrado;
        EXPECT_EQ(w.NumPreLbl->text().trimmed(), c.mostrado);   // cancelled: nothing changes
    }
}

TEST_F(Operations, RelationProjectListDropsDownUpToDateWithTheWorksBox)
{
    addProjects(program->root.path() + "/Casa", "001/2026", {{"0001", "Reforma de cocina"}, {"0002", "Ampliación"}});
    addProjects(program->root.addWorks("Piso"), "002/2026", {{"0005", "Planta baja"}});
    {
        data::Table obras(*dm().BravonettaGeneral, "Obras.DBF");
        obras.open();
        ASSERT_TRUE(obras.locate("NUMP", {"002/2026"}));
        obras.edit();
        obras["UBICACION"].setAsString("Piso");
        obras.post();
    }
    addRow(dm(), "Partes.dbf", {{"NOBRA", "002/2026"}, {"NUMPRE", "0005"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)},
                                {"NUMPART", 90}});
    for (data::Dataset *d : {dm().Obras, dm().ObrasAux, dm().DenomObras})
        d->refresh();
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    auto despliega = [&] {
        w.NumPresupCombo->showPopup();
        settle();
        w.NumPresupCombo->hidePopup();
    };
    // A works typed but not built yet: the empty list is loaded and the relation built first.
    w.BuscaObras->SetCodigo("001/2026");
    ASSERT_EQ(w.NumPresupCombo->count(), 0);
    despliega();
    EXPECT_EQ(w.NumPresupCombo->count(), 2);
    EXPECT_EQ(w.NumPreLbl->text().trimmed(), "0001");
    EXPECT_EQ(w.NumerosListados().size(), 3);
    // Another works typed: its projects, and its reports, before the list shows.
    w.BuscaObras->SetCodigo("002/2026");
    despliega();
    ASSERT_EQ(w.NumPresupCombo->count(), 1);
    EXPECT_EQ(w.NumPresupCombo->itemText(0), "Planta baja");
    EXPECT_EQ(w.NumerosListados(), QVector<int>{90});
    // The list of the works shown just drops down: the relation is not built again (it would
    // range on the project now shown, which has no reports).
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    ASSERT_EQ(w.NumerosListados().size(), 3);
    w.NumPresupCombo->setCurrentIndex(w.NumPresupCombo->findData("0002"));
    despliega();
    EXPECT_EQ(w.NumPreLbl->text().trimmed(), "0002");
    EXPECT_EQ(w.NumerosListados().size(), 3);
}

TEST_F(Operations, RelationShowsTheLabourCategorysGroup)
{
    addRow(dm(), "Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "AYUDANTE DE ENCOFRADOR"}, {"DESCCURTA", "AYUDANTE"},
                                     {"GRUPO", "ENCOFRADORES"}});
    dm().Profesiones->refresh();
    dm().ProfesionesAux->refresh();
    // One labour line per report: a category with a group, one without, one that is not there.
    const std::vector<std::pair<const char *, const char *>> casos = {
        {"002", "ENCOFRADORES"}, {"001", "OFICIAL"}, {"999", ""}};
    {
        data::Table l(*dm().BravonettaGeneral, "PartePersonal.dbf");
        l.open();
        size_t i = 0;
        for (l.first(); !l.eof() && i < casos.size(); l.next(), ++i) {
            l.edit();
            l["CODCATE"].setAsString(casos[i].first);
            l.post();
        }
        ASSERT_EQ(i, casos.size());
    }
    EXPECT_TRUE(main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &w = *FrmPartesPendientes;
    apptest::escribe(w.BuscaObras->Caja, "001/2026");
    ASSERT_EQ(w.NumerosListados().size(), 3);
    DBGrid &personal = *w.PersonalGrd;
    const int col = personal.Model()->ColumnOfField("NOMCATEGORIA");
    ASSERT_GE(col, 0);
    QStringList vistas;
    for (w.Relacion().first(); !w.Relacion().eof(); w.Relacion().next()) {
        settle();
        ASSERT_EQ(personal.Model()->rowCount(), 1);
        vistas << personal.Model()->index(0, col).data().toString().trimmed();
    }
    QStringList esperadas;
    for (const auto &c : casos)
        esperadas << c.second;
    vistas.sort();
    esperadas.sort();
    EXPECT_EQ(vistas, esperadas);
    w.Relacion().first();
    settle();
    bvtest::Screenshot(main(), "operaciones_relacion_categoria");
}

TEST_F(Operations, RelationKeepsWhereItWasLeftAndItsColumns)
{
    auto abre = [&]() -> QMdiSubWindow * {
        EXPECT_TRUE(main().Acciones->Trigger("PartesPendientes"));
        settle();
        return FrmPartesPendientes ? qobject_cast<QMdiSubWindow *>(FrmPartesPendientes->parentWidget()) : nullptr;
    };
    QMdiSubWindow *sub = abre();
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->isMaximized());
    const QSize area = main().MdiArea->viewport()->size();
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area));
    // The works name column taken out, the window maximised and closed.
    TFrmPartesPendientes *w = FrmPartesPendientes;
    apptest::clic(w->SpeedButton3);
    {
        workstest::ModalScript script;
        script.then([](QWidget &d) { quitaColumna(d, "DENOMOBRA"); });
        EXPECT_TRUE(apptest::menuContextual(w->PendientesGrd->viewport(), "Elegir Columnas Visibles..."));
        EXPECT_EQ(script.seen(), 1);
    }
    sub->showMaximized();
    settle();
    apptest::clic(w->CerrarBtn);
    ASSERT_FALSE(FrmPartesPendientes);
    EXPECT_TRUE(ColumnLayout::OpenSettings()->value("PartesPendientes/Maximizada").toBool());

    // Opened again: maximised, without that column.
    sub = abre();
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(FrmPartesPendientes->PendientesGrd->Model()->ColumnOfField("DENOMOBRA"), -1);
    EXPECT_GE(FrmPartesPendientes->PendientesGrd->Model()->ColumnOfField("TOTPARTE"), 0);
    // Left normal, it opens over the area again.
    sub->showNormal();
    settle();
    {
        QWidget *v = FrmPartesPendientes->PendientesGrd->viewport();
        apptest::clic(v, QPoint(v->width() / 2, v->height() - 4));
    }
    apptest::tecla(Qt::Key_Escape);
    ASSERT_FALSE(FrmPartesPendientes);
    sub = abre();
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area));
    FrmPartesPendientes->PendientesGrd->RestoreDesignLayout();
}

TEST_F(Operations, MonthlyLabourControlOfAWorker)
{
    EXPECT_TRUE(main().Acciones->Trigger("ControlPersonal"));
    settle();
    ASSERT_TRUE(FrmControlPersonal);
    TFrmControlPersonal &w = *FrmControlPersonal;
    w.Calendari->setSelectedDate(QDate(2026, 3, 15));
    apptest::escribe(w.CodiPersonal, "99");
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), "El trabajador no existe");
    EXPECT_TRUE(w.CodiPersonal->text().isEmpty());
    apptest::escribe(w.CodiPersonal, "1");
    EXPECT_EQ(w.CodiPersonal->text(), "00001");
    // Two days of 10 hours: 16 normal and 4 extra.
    EXPECT_EQ(w.TotHNLbl->text(), "16,00");
    EXPECT_EQ(w.TotHELbl->text(), "4,00");
    EXPECT_EQ(w.TotaCobrarLbl->text(), "88,00");
    marca(w.CalculHNChk);
    EXPECT_EQ(w.TotaCobrarLbl->text(), "328,00");
    settle();
    bvtest::Screenshot(main(), "operaciones_control_personal");

    // The month prints through the labour-cost listings' chooser.
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &) { ++previews; };
    workstest::ModalScript script;
    script.then([&](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
    apptest::clic(w.ImprimirBtn);
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(previews, 1) << answers.texts().join('|').toStdString();
}

TEST_F(Operations, RatesAndRepricingWindows)
{
    // Each window's script goes before the next window opens: a script left watching would
    // take the next window as one more of its own and close it.
    {
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *d = qobject_cast<TFrmPreciosObra *>(&w);
            ASSERT_TRUE(d);
            apptest::clic(d->BuscaObras->Boton);
            EXPECT_EQ(d->BuscaObras->Codigo(), "001/2026");
            EXPECT_TRUE(d->AplicarBtn->isEnabled());
            apptest::clic(d->GenerarBtn);
            ASSERT_EQ(d->PreciosGrd->rowCount(), 1);
            // The sale price typed into its cell, a "." for the decimal comma.
            QTableWidget *g = d->PreciosGrd;
            apptest::clic(g->viewport(), g->visualItemRect(g->item(0, 2)).center());
            apptest::teclea("33.5");
            apptest::tecla(Qt::Key_Return);
            EXPECT_EQ(g->item(0, 2)->text(), "33,50");
            answers.answer(data::Answer::Yes);
            apptest::clic(d->AplicarBtn);
            bvtest::Screenshot(*d, "operaciones_precios_obra");
            apptest::clic(d->CerrarBtn);
        });
        script.then([&](QWidget &d) { apptest::eligeObraEnBusqueda(d, "001/2026"); });
        EXPECT_TRUE(main().Acciones->Trigger("EstablecerPreciosMO"));
        EXPECT_EQ(script.seen(), 2);
    }
    EXPECT_EQ(rows(dm(), "Tarifas.dbf", "NOBRA", "001/2026"), 1);
    {
        data::Table t(*dm().BravonettaGeneral, "Tarifas.dbf");
        t.open();
        t.first();
        EXPECT_DOUBLE_EQ(t["PFACT"].asFloat(), 33.5);
    }

    workstest::ModalScript script2;
    script2.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmActualizaPrecios *>(&w);
        ASSERT_TRUE(d);
        apptest::clic(d->AceptarBtn);
        EXPECT_EQ(answers.texts().last(), "No se ha indicado la obra a Actualizar");
        apptest::escribe(d->BuscaObras->Caja, "001/2026");
        apptest::clic(d->AceptarBtn);
        EXPECT_EQ(answers.texts().last(), "No se ha seleccionado tipo de precio a actualizar");
        // A works without projects is re-priced through every works only.
        EXPECT_FALSE(d->lTotSubObrasChk->isEnabled());
        apptest::escribe(d->BuscaObras->Caja, "");
        ASSERT_TRUE(d->TodasChk->isEnabled());
        marca(d->TodasChk);
        apptest::eligeEnLista(d->TipoActCombo, d->TipoActCombo->itemText(0));
        apptest::escribe(d->PorManoObra, "0");
        marca(d->PrecioVentaChk);
        bvtest::Screenshot(*d, "operaciones_actualiza_precios");
        apptest::clic(d->AceptarBtn);
        EXPECT_EQ(d->DesdeFechaEdt->text(), "30/12/1899");
        EXPECT_EQ(d->HastaFechaEdt->text(), "31/12/2099");
    });
    EXPECT_TRUE(main().Acciones->Trigger("ActualizarPrecios"));
    EXPECT_EQ(script2.seen(), 1);
    EXPECT_TRUE(answers.texts().contains("Proceso de actualización realizado correctamente"));
    // 0 %, cost to sale, sale only: every labour sale price is its cost.
    data::Table l(*dm().BravonettaGeneral, "PartePersonal.dbf");
    l.open();
    for (l.first(); !l.eof(); l.next())
        EXPECT_DOUBLE_EQ(l["PREUFACT"].asFloat(), l["PREUCOSTHN"].asFloat());
}

} // namespace

// "Recalcular Partes de Obra" > one works, stopped after the first of its three reports: the
// report done has its totals written again, the two others keep the totals they had (none is
// left without its row), and the user is told how many were done; run again whole, all three
// are right.
TEST_F(Operations, RecalculatingOneWorksStoppedHalfWayLeavesTheOtherReportsAsTheyWere)
{
    std::vector<int> numeros;
    {
        data::Table t(*dm().BravonettaGeneral, "TotalParte.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            numeros.push_back(t["NUMPART"].asInteger());
            t.edit();
            t["TOTALMOBRA"].setAsFloat(1);
            t.post();
        }
    }
    std::sort(numeros.begin(), numeros.end());
    ASSERT_EQ(numeros.size(), 3u);
    auto recalcula = [&](int cancelarTras) {
        workstest::ModalScript busca;
        busca.then([&](QWidget &d) {
            // The search opens on the first works of the register, 001/2026.
            EXPECT_EQ(d.windowTitle(), "Búsqueda de Obras");
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == "&Aceptar") {
                    b->click();
                    return;
                }
            static_cast<QDialog &>(d).accept();
        });
        answers.clear();
        answers.answer(data::Answer::Yes);
        answers.cancelProgressAfter(cancelarTras);
        EXPECT_TRUE(main().Acciones->Trigger("RecalcularUnaObra"));
        settle();
        EXPECT_EQ(busca.seen(), 1);
        answers.cancelProgressAfter(-1);
    };
    recalcula(1);
    EXPECT_TRUE(answers.texts().contains("¿ Desea recalcular los partes de la obra ?"));
    EXPECT_TRUE(answers.texts().contains("Proceso cancelado por el usuario. Partes recalculados: 1"))
        << answers.texts().join('|').toStdString();
    EXPECT_EQ(rows(dm(), "TotalParte.dbf", "NOBRA", "001/2026"), 3);
    EXPECT_DOUBLE_EQ(total(dm(), numeros[0], "TOTALMOBRA"), 300);
    EXPECT_DOUBLE_EQ(total(dm(), numeros[1], "TOTALMOBRA"), 1);
    EXPECT_DOUBLE_EQ(total(dm(), numeros[2], "TOTALMOBRA"), 1);

    recalcula(-1);
    EXPECT_TRUE(answers.texts().contains("Proceso finalizado correctamente")) << answers.texts().join('|').toStdString();
    EXPECT_EQ(rows(dm(), "TotalParte.dbf", "NOBRA", "001/2026"), 3);
    for (int n : numeros)
        EXPECT_DOUBLE_EQ(total(dm(), n, "TOTALMOBRA"), 300) << n;
}
