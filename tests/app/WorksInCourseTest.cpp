// The works in course in the real program: with a works open, the windows a clerk opens next
// start on it (the work-report window also after its first use, the invoicing of reports, the
// work-report listing, the supplies), and the first F6 on a works in study asks about its state
// and gives the new report its project.

#include "ShownProgram.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "reports/ui/TFramePartesdeObra.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmFacturaPartes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "workreports/ui/TFrmPartes.h"
#include "works/ui/WorksNavigation.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using workstest::ModalScript;

// The works "Casa" with one budget, in the state `estado`, billed by administration.
struct Program : apptest::ShownProgram {
    explicit Program(const char *estado = "C")
        : ShownProgram(
              [](bvtest::TestDataRoot &root) {
                  apptest::fila(root.path() + "/Casa", "CODPRE.DBF",
                                {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Vivienda unifamiliar"}});
              },
              [estado](TDMGeneral &g) {
                  data::Table o(*g.BravonettaGeneral, "Obras.DBF");
                  o.open();
                  EXPECT_TRUE(o.locate("NUMP", {"001/2026"}));
                  o.edit();
                  o["ESTADO"].setAsString(estado);
                  o["TIPO"].setAsString("A");
                  o.post();
                  apptest::addRow(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"PCOST", 15}, {"PFACT", 30}});
                  apptest::addRow(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Gil"}, {"CATEPRO", "001"},
                                                      {"ENACTIVO", true}, {"PCOSTH", 15}, {"PFACTHN", 30}});
              })
    {
    }
    ~Program()
    {
        for (data::Dataset *ds : {static_cast<data::Dataset *>(dm().PartesPersonal), static_cast<data::Dataset *>(dm().Partes)})
            if (ds->editing())
                ds->cancel();
    }
    TFrmPartes &f6()
    {
        main().Acciones->Trigger("PartesDeTrabajo");
        settle();
        EXPECT_TRUE(FrmPartes);
        return *FrmPartes;
    }
    QString obraDe(TFrmPartes &w) { return w.BuscaObras->currentText().remove('/').trimmed().isEmpty() ? QString() : w.BuscaObras->currentText(); }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), name);
    }
    // Closed as the user does; a new report left untyped is not kept.
    void cierra(QWidget *w)
    {
        answers.answer(data::Answer::No);
        w->parentWidget()->close();
        settle();
        answers.clear();
    }
};

} // namespace

TEST(WorksInCourse, TheWindowsOpenedWhileAWorksIsOpenStartOnIt)
{
    Program p;
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    ASSERT_EQ(p.dm().ObraActual, "001/2026");

    // F6: the works is there; the window used and closed, F6 again finds it there still.
    TFrmPartes &w = p.f6();
    EXPECT_EQ(p.obraDe(w), "001/2026");
    p.cierra(&w);
    ASSERT_FALSE(FrmPartes);
    EXPECT_EQ(p.dm().ObraActual, "001/2026");
    TFrmPartes &otra = p.f6();
    EXPECT_EQ(p.obraDe(otra), "001/2026");
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPRE").asString(), "0001");
    p.shot("obra_en_curso_partes");
    p.cierra(&otra);

    // The invoicing of reports lists the works' reports.
    ASSERT_TRUE(p.main().Acciones->Trigger("FactPorAdministracion"));
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    EXPECT_EQ(FrmFacturaPartes->BuscaObras->text(), "001/2026");
    EXPECT_EQ(FrmFacturaPartes->NumPresupCombo->currentText().contains("Vivienda unifamiliar"), true);
    p.shot("obra_en_curso_facturacion");
    p.cierra(FrmFacturaPartes);

    // The work-report listing: its works box.
    QString obraListado;
    ModalScript script;
    script.then([&](QWidget &d) {
        auto *f = apptest::frameOf<TFramePartesdeObra>(d, "Selección de Informe     [Partes de Obra...]");
        if (f)
            obraListado = f->ObraOrigenEdt->currentText();
        static_cast<QDialog &>(d).reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("InformesDeCostes"));
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(obraListado, "001/2026");

    // The supplies of materials.
    ASSERT_TRUE(p.main().Acciones->Trigger("Suministrosdemateriales"));
    settle();
    ASSERT_TRUE(FrmSuministros);
    EXPECT_EQ(FrmSuministros->ObraBox->currentText(), "001/2026");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

TEST(WorksInCourse, TheFirstF6OnAWorksInStudyAsksItsStateAndTheReportTakesTheProject)
{
    // "No": the works stays in study, the box is emptied and nothing is stored.
    {
        Program p("E");
        ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
        settle();
        p.answers.clear();
        p.answers.answer(data::Answer::No);
        TFrmPartes &w = p.f6();
        EXPECT_EQ(p.answers.texts(), QStringList{"La obra está marcada como En Estudio\n\r¿ Desea modificar el estado a En Curso?"});
        EXPECT_EQ(p.obraDe(w), "");
        EXPECT_EQ(p.field("Obras.DBF", "NUMP", "001/2026", "ESTADO").toString(), "E");
        EXPECT_EQ(p.rows("Partes.dbf"), 0);
    }
    // "Sí": the works goes in course and a day's labour is stored on the report of its budget.
    Program p("E");
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    p.answers.clear();
    p.answers.answer(data::Answer::Yes);
    TFrmPartes &w = p.f6();
    EXPECT_EQ(p.answers.texts().size(), 1);
    EXPECT_EQ(p.field("Obras.DBF", "NUMP", "001/2026", "ESTADO").toString(), "C");
    EXPECT_EQ(p.obraDe(w), "001/2026");
    EXPECT_EQ(w.NumPresupCombo->currentText(), "Vivienda unifamiliar  0001");
    w.NuevoPersonalBtn->click();
    settle();
    w.CodiPersonal->setFocus();
    QTest::keyClicks(w.CodiPersonal, "1");
    w.CantHNEdt->setFocus();
    settle();
    w.GuardaPersonalBtn->click();
    settle();
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(p.field("Partes.dbf", "NUMPART", 1, "NUMPRE").toString(), "0001");
    EXPECT_EQ(p.field("Partes.dbf", "NUMPART", 1, "NOBRA").toString(), "001/2026");
    EXPECT_EQ(p.field("PartePersonal.dbf", "NUMPART", 1, "CODI").toString(), "00001");
    EXPECT_EQ(p.answers.texts().size(), 1) << p.answers.texts().join('|').toStdString();
}
