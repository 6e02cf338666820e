// Dates and codes typed as a clerk types them, in the real program: the date of a work report and
// of a warehouse document as digits, a wrong date told and not taken, a supplier's code without
// its zeros in a warehouse line, the account statement's code box typed wherever it is clicked,
// and a category's code that cannot take more than it holds.

#include "ShownProgram.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmExtracto.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "widgets/DateEdit.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmPartesPendientes.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

void datos(TDMGeneral &g)
{
    data::Table o(*g.BravonettaGeneral, "Obras.DBF");
    o.open();
    EXPECT_TRUE(o.locate("NUMP", {"001/2026"}));
    o.edit();
    o["ESTADO"].setAsString("C");
    o["TIPO"].setAsString("A");
    o.post();
    apptest::addRow(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"PCOST", 15}, {"PFACT", 30}});
    apptest::addRow(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Gil"}, {"CATEPRO", "001"},
                                        {"ENACTIVO", true}, {"PCOSTH", 15}, {"PFACTHN", 30}});
    apptest::addRow(g, "Familias.dbf", {{"CODI", "001"}, {"DESC", "Conglomerantes"}});
    apptest::addRow(g, "Materiales.dbf", {{"CODI", "000000000000123"}, {"FAMILIA", "001"}, {"DESCRIPCIO", "Cemento gris"},
                                          {"UNIDAD", "sac"}, {"PCOSTE", 6.5}, {"PVP1", 8.5}, {"STOCK", 40.0},
                                          {"CONTEXIST", true}});
    apptest::addRow(g, "PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", "Áridos y Hormigones del Ebro, S.A."}});
    apptest::addRow(g, "CLIENTES.dbf", {{"CODI", "00007"}, {"NOM", "Construcciones Ribera, S.L."}});
    const int y = QDate::currentDate().year();
    const QString empresa = g.Configuracion->fieldByName("NUMERO").asString();
    apptest::addRow(g, "Saldos.dbf", {{"NUMEMP", empresa}, {"TIPCUEN", "C"}, {"CODI", "00007"}, {"NUMAP", 1},
                                      {"DATAFAC", QDate(y - 2, 11, 5)}, {"CONCEPTO", "Factura 000001"}, {"DEBSAL", 500.0}});
    apptest::addRow(g, "Saldos.dbf", {{"NUMEMP", empresa}, {"TIPCUEN", "C"}, {"CODI", "00007"}, {"NUMAP", 2},
                                      {"DATAFAC", QDate(y, 1, 15)}, {"CONCEPTO", "Factura 000002"}, {"DEBSAL", 1200.0}});
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram({}, datos) {}
    ~Program()
    {
        for (data::Dataset *ds : dm().Datasets())
            if (ds->editing())
                ds->cancel();
    }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), name);
    }
    // `keys` typed into a date box entered with Tab, and the box left with Tab.
    void teclea(QDateEdit *fecha, const QString &keys)
    {
        fecha->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClicks(fecha, keys);
        QTest::keyClick(fecha, Qt::Key_Tab);
        settle();
    }
    // `keys` typed into a date box after a click on its day, and the box left with Tab.
    void pulsaYTeclea(QDateEdit *fecha, const QString &keys)
    {
        QApplication::setActiveWindow(&main());
        auto *texto = fecha->findChild<QLineEdit *>();
        QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(6, texto->height() / 2));
        settle();
        EXPECT_TRUE(fecha->hasFocus());
        EXPECT_FALSE(texto->hasSelectedText());
        QTest::keyClicks(fecha, keys);
        QTest::keyClick(fecha, Qt::Key_Tab);
        settle();
    }
};

} // namespace

TEST(TypedDates, AWorkReportsDateIsTypedAsDigitsAndAWrongOneIsTold)
{
    Program p;
    p.main().Acciones->Trigger("PartesDeTrabajo");
    settle();
    ASSERT_TRUE(FrmPartes);
    TFrmPartes &w = *FrmPartes;
    w.BuscaObras->setFocus();
    w.BuscaObras->setEditText("001/2026");
    QTest::keyClick(w.BuscaObras->lineEdit(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(qobject_cast<DateEdit *>(w.FechaParteEdt));

    // A wrong date: told, the box keeps its day, no report moves to it.
    p.answers.clear();
    p.answers.answer(data::Answer::Ok);
    p.teclea(w.FechaParteEdt, "31022026");
    EXPECT_EQ(p.answers.texts(), QStringList{"'31022026' no es una fecha válida"});
    EXPECT_EQ(w.FechaParteEdt->date(), QDate::currentDate());
    EXPECT_EQ(p.dm().Partes->fieldByName("DATA").asDate(), QDate::currentDate());

    // "14122026": the report of 14/12/2026, its day named, a worker stored on it.
    p.answers.clear();
    p.teclea(w.FechaParteEdt, "14122026");
    EXPECT_EQ(w.FechaParteEdt->date(), QDate(2026, 12, 14));
    EXPECT_EQ(w.DiadeSemana->text(), "lunes");
    EXPECT_EQ(p.dm().Partes->fieldByName("DATA").asDate(), QDate(2026, 12, 14));
    w.NuevoPersonalBtn->click();
    settle();
    w.CodiPersonal->setFocus();
    QTest::keyClicks(w.CodiPersonal, "1");
    w.CantHNEdt->setFocus();
    settle();
    w.GuardaPersonalBtn->click();
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Partes.dbf", "NUMPART", 1, "DATA").toDate(), QDate(2026, 12, 14));
    p.shot("fecha_tecleada_parte");

    // With separators and a short year, typed after a click on the day: a new report of the
    // next day.
    p.pulsaYTeclea(w.FechaParteEdt, "15-12-26");
    EXPECT_EQ(w.FechaParteEdt->date(), QDate(2026, 12, 15));
    EXPECT_EQ(p.dm().Partes->state(), data::DatasetState::Insert);
    EXPECT_EQ(p.dm().Partes->fieldByName("DATA").asDate(), QDate(2026, 12, 15));
}

TEST(TypedDates, AWarehouseDocumentsDateIsTypedAsDigits)
{
    Program p;
    p.main().Acciones->Trigger("EntradasAlmacen");
    settle();
    ASSERT_TRUE(FrmMovimientosAlmacenVentana);
    TFrmMovimientosAlmacen &w = *FrmMovimientosAlmacenVentana;
    ASSERT_TRUE(qobject_cast<DateEdit *>(w.FechaEdt));
    p.pulsaYTeclea(w.FechaEdt, "14122026");
    EXPECT_EQ(w.FechaEdt->date(), QDate(2026, 12, 14));
    EXPECT_EQ(p.dm().CabExistencias->fieldByName("DATA").asDate(), QDate(2026, 12, 14));

    // A line whose supplier is typed without its zeros is the supplier 00001's.
    w.NuevoBtn->click();
    settle();
    QTest::keyClicks(w.BuscaCodiMatEdt, "123");
    w.CantidadEdt->setFocus();
    settle();
    w.CantidadEdt->selectAll();
    QTest::keyClicks(w.CantidadEdt, "10");
    w.ProveedorEdt->setFocus();
    QTest::keyClicks(w.ProveedorEdt, "1");
    w.AlbaranEdt->setFocus();
    settle();
    EXPECT_EQ(w.ProveedorEdt->text(), "00001");
    EXPECT_EQ(w.NombreProveedorTxt->text(), "Áridos y Hormigones del Ebro, S.A.");
    w.GuardarBtn->click();
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("DetExistencias.dbf", "CODART", "000000000000123", "CODIPRO").toString(), "00001");
    EXPECT_EQ(p.field("DetExistencias.dbf", "CODART", "000000000000123", "FECHA").toDate(), QDate(2026, 12, 14));
    p.shot("fecha_tecleada_almacen");
}

// The relation of work reports starts with its interval blank: the calendar of a blank date box
// opens on the current month, and a date typed there limits the relation.
TEST(TypedDates, TheCalendarOfABlankDateBoxOpensOnTheCurrentMonth)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    DateEdit &desde = *FrmPartesPendientes->DesdeFechaEdt;
    EXPECT_TRUE(desde.IsBlank());
    QTest::mouseClick(&desde, Qt::LeftButton, {}, QPoint(desde.width() - 6, desde.height() / 2));
    settle();
    QCalendarWidget *c = desde.calendarWidget();
    ASSERT_TRUE(c && c->isVisible());
    EXPECT_EQ(c->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(c->monthShown(), QDate::currentDate().month());
    bvtest::Screenshot(*c->window(), "calendario_fecha_vacia");
    c->window()->hide();
    p.teclea(&desde, "1/3/26");
    EXPECT_EQ(FrmPartesPendientes->Criterios().desde, QDate(2026, 3, 1));
}

TEST(TypedCodes, TheStatementsCodeBoxTakesDigitsWhereverItIsClicked)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Trigger("CuentasClientes"));
    settle();
    ASSERT_TRUE(FrmExtracto);
    TFrmExtracto &w = *FrmExtracto;
    // A click at the right of the empty box, then "7": client 00007.
    QTest::mouseClick(w.CodiEdt, Qt::LeftButton, {}, QPoint(w.CodiEdt->width() - 6, w.CodiEdt->height() / 2));
    QTest::keyClicks(w.CodiEdt, "7");
    EXPECT_EQ(w.CodiEdt->text(), "7");
    QTest::keyClick(w.CodiEdt, Qt::Key_Return);
    w.ExtractoGrd->setFocus();
    settle();
    EXPECT_EQ(w.CodiEdt->text(), "00007");
    EXPECT_EQ(w.NomLbl->text().trimmed(), "Construcciones Ribera, S.L.");
    EXPECT_EQ(p.answers.texts(), QStringList{"Cálculo de Saldos"});
    // The statement starts on last year's first of January: this year's invoice is listed, the
    // older one is brought forward.
    EXPECT_EQ(w.AnyEdt->value(), QDate::currentDate().year() - 1);
    EXPECT_EQ(w.ExtractoGrd->Model()->rowCount(), 1);
    EXPECT_EQ(w.SaldoAntLbl->text().trimmed(), "500,00");
    p.shot("extracto_codigo_tecleado");
}

TEST(TypedCodes, ACategorysCodeTakesNoMoreThanItHolds)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Trigger("Categorias"));
    settle();
    ASSERT_TRUE(FrmCategorias);
    TFrmCategorias &w = *FrmCategorias;
    w.NuevoBtn->trigger();
    settle();
    DBGrid &g = *w.CategoriasGrd;
    g.setFocus();
    const QModelIndex codigo = g.model()->index(g.Model()->CurrentRow(), 0);
    g.setCurrentIndex(codigo);
    g.edit(codigo);
    settle();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    // Typed as if it were the name: the code takes its three characters and no more.
    QTest::keyClicks(editor, "SUBCONTRATAS");
    EXPECT_EQ(editor->text(), "SUB");
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    auto *nombre = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(nombre);
    QTest::keyClicks(nombre, "Subcontratas");
    QTest::keyClick(nombre, Qt::Key_Return);
    settle();
    w.GuardarBtn->trigger();
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Categorias.dbf", "CATEG", "SUB", "DESCRIP").toString(), "Subcontratas");
    p.shot("categorias_codigo");
}
