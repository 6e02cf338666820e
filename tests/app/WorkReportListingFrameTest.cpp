// The work-report listing of the main window ("&Partes de Obra..." of the reports' costs): the
// chooser docks its frame, the works typed offers its budgets, the selection's header text, the
// listing printed to PDF and read back, and an empty selection said.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFramePartesdeObra.h"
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
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using apptest::fila;
using workstest::ModalScript;

// The reports' dates and the texts expected from them are both built on this one year, so the
// checks hold whatever year the test runs in. The "2026" in the works number is plain text and
// does not follow it.
const int kAnyo = QDate::currentDate().year();

// The works "Casa" with a budget and an annulled one; two reports of March by administration,
// their labour of one category, a subcontractor's work.
void datos(bvtest::TestDataRoot &root)
{
    // Only the works card and its budgets go in the works' own folder; suppliers, categories,
    // workers and the reports themselves go in the general one.
    const QString casa = root.path() + "/Casa";
    writeWorksCard(casa);
    fila(casa, "CODPRE.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Vivienda unifamiliar"}});
    // This row differs in its ESTAT of "A": the budget box must leave it out, so only "0001" is
    // expected there.
    fila(casa, "CODPRE.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0002"}, {"NIVEL", 0}, {"DENOMPRE", "Anexo anulado"}, {"ESTAT", "A"}});
    const QString g = root.general();
    fila(g, "Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Fontanería Ruiz"}});
    fila(g, "Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
    fila(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}});
    // The day serves as the report number too. Each report costs 8 h at 10, 160 in all, while
    // CANTFACT by PREUFACT gives 4 x 20 = 80 and 6 x 30 = 180: a header that summed those would
    // show 260 instead.
    for (int dia : {2, 3}) {
        const QDate d(kAnyo, 3, dia);
        fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dia}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d}});
        fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dia}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d},
                                      {"CODI", "00001"}, {"NOMBRE", "Jesús Pérez"}, {"CODCATE", "PEO"}, {"CANTHN", 8.0},
                                      {"CANTFACT", dia == 2 ? 4.0 : 6.0}, {"PREUCOSTHN", 10.0},
                                      {"PREUFACT", dia == 2 ? 20.0 : 30.0}});
    }
    // Its cost of 100 must stay out of the labour figure, which is still expected to be 160.
    // CODPROV ties it to the supplier named in the selection's text.
    fila(g, "ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(kAnyo, 3, 2)},
                                    {"CODPROV", "00001"}, {"DESCIND", "Fontanería baño"}, {"CANT", 1.0}, {"PCOST", 100.0},
                                    {"PFACT", 150.0}});
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos) {}
};

TEST(WorkReportListingFrame, AWorksBudgetsTheSelectionsTextAndItsReportsPrinted)
{
    Program p;
    // These are filled inside the hook and the script, and checked once the chooser has closed.
    QString printed;
    QStringList presupuestos, cabeceras;
    QString nombreObra;
    double costeManoObra = -1;
    // Each preview overwrites both values, so the checks at the end also need the second, empty
    // print not to replace the first one's text.
    reports::VistaPreviaHook = [&](report::Report &r) {
        printed = bvtest::PdfText(r);
        costeManoObra = DMInformes->Informe.tabla("Cabecera").value(0, "NUM1").toDouble();
    };
    ModalScript script;
    // The script has to be in place before the menu entry is triggered, since it acts on the
    // chooser while that is open. A failed ASSERT in here leaves only the lambda; the checks after
    // the trigger still run.
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->windowTitle(), "Selección de Informe     [Partes de Obra...]");
        auto *f = qobject_cast<TFramePartesdeObra *>(chooser->FrameListado());
        ASSERT_TRUE(f);
        EXPECT_TRUE(chooser->PrevBtn->isEnabled());
        EXPECT_EQ(f->TipoParteCombo->currentText(), "<Todos>");
        EXPECT_EQ(f->EstadoGrp->checkedId(), 2);
        f->ObraOrigenEdt->setEditText("001/2026");
        // Read straight after the typing, with no settling between: the name and the budgets must
        // be loaded by the text change itself.
        nombreObra = f->DenomObraOrigen->text();
        for (int i = 0; i < f->NumPresupCombo->count(); ++i)
            presupuestos << f->NumPresupCombo->itemData(i).toString();
        // A subcontractor and no dates: the header starts on a new line; dates: one line.
        f->DesdeEdt->setText("00001");
        cabeceras << f->TextoSeleccion();
        // Emptied so that the second text is made from the dates alone.
        f->DesdeEdt->clear();
        f->FechasChk->setChecked(true);
        f->DesdeFecha->setDate(QDate(kAnyo, 3, 1));
        f->HastaFecha->setDate(QDate(kAnyo, 3, 31));
        cabeceras << f->TextoSeleccion();
        w.resize(1366, 768);
        // The picture is saved only when the variable names a folder; an ordinary run writes none.
        if (const QString shots = qEnvironmentVariable("BV_SCREENSHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            w.grab().save(shots + "/listado_partes.png");
        }
        // The click prints before it returns, so the report type changed below affects the second
        // print only.
        chooser->PrevBtn->click();
        // Reports of a kind the works has none of.
        f->TipoParteCombo->setCurrentIndex(1);
        chooser->PrevBtn->click();
        // The empty print leaves the chooser open, so the script closes it itself.
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("InformesDeCostes"));
    settle();
    EXPECT_EQ(nombreObra, "Casa de campo");
    EXPECT_EQ(presupuestos, QStringList{"0001"});
    const QString desde = QDate(kAnyo, 3, 1).toString("dd/MM/yyyy"), hasta = QDate(kAnyo, 3, 31).toString("dd/MM/yyyy");
    EXPECT_EQ(cabeceras, (QStringList{"\nIndustrial : 00001 - Fontanería Ruiz", "Desde : " + desde + " hasta : " + hasta}));
    // 16 hours worked at 10.
    EXPECT_DOUBLE_EQ(costeManoObra, 160);
    for (QString want : {QString("001/2026"), QDate(kAnyo, 3, 2).toString("dd/MM/yyyy"), QDate(kAnyo, 3, 3).toString("dd/MM/yyyy")})
        EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();
    // The whole list is compared, in order: one more message of any kind fails the test, and the
    // empty selection's must come last.
    EXPECT_EQ(p.answers.texts(), (QStringList{"Recálculo de Resumenes de Partes de Obra", "Recálculo de Resumenes de Partes de Obra",
                                              "No hay ningún parte que cumpla las condiciones"}));
}

} // namespace
