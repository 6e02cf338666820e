// The cost listing of the reports menu ("&Listados de Costes..."): the chooser docks its frame,
// the works typed offers its budgets; the chapters with their entries, the chapter of the entries
// not yet charged made for the print alone (the works' cost structure keeps its rows), each
// worker's cost in the works, and a selection without work reports said.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFrmSelectInformes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace {

using apptest::fila;
using workstest::ModalScript;

const int kAnyo = QDate::currentDate().year();

int filasCapCost(const QString &casa)
{
    data::Connection c(casa);
    data::Table t(c, QStringLiteral("CAPCOST.DBF"));
    t.open();
    return t.recordCount();
}

// The works "Casa": budget 0001 with a chapter "01" and budget 0002 with its own chapter "00";
// supplier invoices charged to "01", to no chapter ("00") of each budget; a worker's labour of
// one day in March; a worker paid a fixed wage.
void datos(bvtest::TestDataRoot &root)
{
    const QString casa = root.path() + "/Casa";
    writeWorksCard(casa);
    fila(casa, "CODPRE.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Vivienda unifamiliar"}});
    fila(casa, "CODPRE.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0002"}, {"NIVEL", 0}, {"DENOMPRE", "Garaje"}});
    fila(casa, "CAPCOST.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"CAP", "01"}, {"SUBCAP", "000"}, {"NIVEL", 1},
                               {"DENOMPRE", "Cimentación"}});
    fila(casa, "CAPCOST.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0002"}, {"CAP", "00"}, {"SUBCAP", "000"}, {"NIVEL", 1},
                               {"DENOMPRE", "Sin imputar del garaje"}});
    const QString g = root.general();
    fila(g, "Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Hormigones Sur"}});
    const QDate dia(kAnyo, 3, 2);
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 1}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"}, {"CAP", "01"},
                           {"DATAFAC", dia}, {"CONCEPTO", "Hormigón zapatas"}, {"IMPORTE", 500.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 2}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"}, {"CAP", "00"},
                           {"DATAFAC", dia}, {"CONCEPTO", "Factura sin capítulo"}, {"IMPORTE", 70.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 3}, {"OBRA", "001/2026"}, {"NUMPRE", "0002"}, {"CAP", "00"},
                           {"DATAFAC", dia}, {"CONCEPTO", "Puerta garaje"}, {"IMPORTE", 30.0}});
    fila(g, "Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
    fila(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"PCOSTHEXT", 20.0}});
    fila(g, "Personal.dbf", {{"CODI", "00002"}, {"NOM", "Ana"}, {"LLIN1", "Alba"}, {"TIPOPAGO", "1"}, {"FIJO", 1500.0}});
    fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", dia}});
    for (const char *codi : {"00001", "00002"})
        fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", dia},
                                      {"CODI", codi}, {"CODCATE", "PEO"}, {"CANTHN", 10.0}, {"CANTHE", 1.0},
                                      {"CANTFACT", 11.0}, {"PREUCOSTHN", 10.0}, {"PREUFACT", 20.0}});
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos) {}
};

struct Capitulo {
    QString numpre, cap, denom;
    double total;
    bool operator==(const Capitulo &o) const
    {
        return numpre == o.numpre && cap == o.cap && denom == o.denom && total == o.total;
    }
};

std::ostream &operator<<(std::ostream &os, const Capitulo &c)
{
    return os << c.numpre.toStdString() << "." << c.cap.toStdString() << " " << c.denom.toStdString() << " " << c.total;
}

QList<Capitulo> capitulos()
{
    QList<Capitulo> out;
    const reports::ReportTable &t = DMInformes->Informe.tabla("frCapCostes");
    for (int r = 0; r < t.rowCount(); ++r)
        out << Capitulo{t.value(r, "NUMPRE").toString().trimmed(), t.value(r, "CAP").toString().trimmed(),
                        t.value(r, "DENOMPRE").toString().trimmed(), t.value(r, "TOTAL").toDouble()};
    return out;
}

TEST(CostListingFrame, ChaptersWithTheUnchargedOneMadeForThePrintAndEachWorkersCost)
{
    Program p;
    const QString casa = p.program.root.path() + "/Casa";
    const int antes = filasCapCost(casa);
    QList<QList<Capitulo>> vistos;
    QList<double> extras, horas;
    reports::VistaPreviaHook = [&](report::Report &) {
        vistos << capitulos();
        const reports::ReportTable &c = DMInformes->Informe.tabla("CabeceraPersonal");
        for (int r = 0; r < c.rowCount(); ++r)
            extras << c.value(r, "NUM1").toDouble();
    };
    QStringList presupuestos;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->windowTitle(), "Selección de Informe     [Listados de Costes...]");
        auto *f = qobject_cast<TFrameListCost *>(chooser->FrameListado());
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->ObraOrigenEdt->currentText().remove('/').trimmed().isEmpty());
        f->ObraOrigenEdt->setEditText("001/2026");
        for (int i = 0; i < f->NumPresupCombo->count(); ++i)
            presupuestos << f->NumPresupCombo->itemData(i).toString();
        w.resize(1366, 768);
        if (const QString shots = qEnvironmentVariable("BV_SCREENSHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            w.grab().save(shots + "/listado_costes.png");
        }
        // Budget 0001; then every budget; then a second run with dates only on the first.
        f->CodiPersonal->setText("00001");
        f->CodiPersonalHasta->setText("00002");
        chooser->PrevBtn->click();
        f->TodasChk->setChecked(true);
        chooser->PrevBtn->click();
        // Reports of another state: nothing to list.
        f->EstadoGrp->button(1)->click();
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosDeCostes"));
    settle();
    EXPECT_EQ(presupuestos, (QStringList{"0001", "0002"}));
    ASSERT_EQ(vistos.size(), 2);
    const QString sin = QString::fromUtf8("ATENCIÓN - FACTURAS SIN IMPUTACION !!!!");
    EXPECT_EQ(vistos[0], (QList<Capitulo>{{"0001", "00", sin, 70}, {"0001", "01", "Cimentación", 500}}));
    // Budget 0002 keeps its own chapter "00" and gets none added.
    EXPECT_EQ(vistos[1], (QList<Capitulo>{{"0001", "00", sin, 70}, {"0001", "01", "Cimentación", 500},
                                          {"0002", "00", "Sin imputar del garaje", 30}}));
    // 10 normal hours and 1 extra: 3 of overtime; the fixed wage none.
    EXPECT_EQ(extras, (QList<double>{3, 0, 3, 0}));
    EXPECT_EQ(p.answers.texts(), (QStringList{"Recálculo de Resumenes de Partes de Obra", "Recálculo de Resumenes de Partes de Obra",
                                              "Recálculo de Resumenes de Partes de Obra",
                                              "No hay ningún valor que cumpla las condiciones"}));
    // The works' cost structure is as it was.
    EXPECT_EQ(filasCapCost(casa), antes);
}

// No budget chosen is every budget of the works, as the work reports summed then are: each
// entry listed once, none left out.
TEST(CostListingFrame, WithoutABudgetEveryBudgetOfTheWorks)
{
    Program p;
    QList<Capitulo> visto;
    reports::VistaPreviaHook = [&](report::Report &) { visto = capitulos(); };
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        auto *f = qobject_cast<TFrameListCost *>(chooser->FrameListado());
        ASSERT_TRUE(f);
        f->ObraOrigenEdt->setEditText("001/2026");
        f->NumPresupCombo->clear();
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosDeCostes"));
    settle();
    const QString sin = QString::fromUtf8("ATENCIÓN - FACTURAS SIN IMPUTACION !!!!");
    EXPECT_EQ(visto, (QList<Capitulo>{{"0001", "00", sin, 70}, {"0001", "01", "Cimentación", 500},
                                      {"0002", "00", "Sin imputar del garaje", 30}}));
}

// The shipped template of each worker's cost in the works prints, below each worker of the
// range who worked there, his overtime at its rate, or his fixed pay, for the interval.
TEST(CostListingFrame, EachWorkersCostInTheWorksPrinted)
{
    Program p;
    QString printed;
    reports::VistaPreviaHook = [&](report::Report &r) {
        printed = bvtest::PdfText(r);
        // With BV_SCREENSHOTS set, the print is kept there to be looked at.
        if (const QString shots = qEnvironmentVariable("BV_SCREENSHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            report::exportPdf(r.prepared(), shots + "/coste_personal_obra.pdf");
        }
    };
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        auto *f = qobject_cast<TFrameListCost *>(chooser->FrameListado());
        ASSERT_TRUE(f);
        bool elegido = false;
        for (int i = 0; i < chooser->Filas().size(); ++i)
            if (chooser->Filas()[i].nombre == "Coste de Personal de la Obra") {
                chooser->InformeGrd->setCurrentCell(i, 0);
                elegido = true;
            }
        EXPECT_TRUE(elegido);
        f->ObraOrigenEdt->setEditText("001/2026");
        f->FechasChk->setChecked(true);
        f->DesdeFecha->setDate(QDate(kAnyo, 3, 1));
        f->HastaFecha->setDate(QDate(kAnyo, 3, 31));
        f->CodiPersonal->setText("00001");
        f->CodiPersonalHasta->setText("00002");
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosDeCostes"));
    settle();
    for (const char *want : {"COSTE DE PERSONAL", "Obra 001/2026", "00001 Jesús Pérez", "Mes: marzo", "H. extra: 3,00 a 20,00",
                             "00002 Ana Alba", "H. extra: 0,00", "Fijo: 1.500,00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
}

} // namespace
