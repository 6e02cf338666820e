// The proforma of work done in the real program: "P&roformas..." asks for a works, the window
// offers its budget and the period of its reports, and "Mostrar" previews the shipped proforma
// of work done with the period header, the heading typed, what the pending reports add up to
// and the total; a period without pending reports is told and previews nothing.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmProforma.h"
#include "support/Screenshot.h"
#include "widgets/DBDateEdit.h"
#include "works/ui/TFrmBuscaObras.h"
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

void escribe(data::Connection &c, const char *tabla, const QList<QList<QPair<const char *, QVariant>>> &filas)
{
    data::Table t(c, QLatin1String(tabla));
    t.open();
    for (const auto &f : filas)
        fila(t, f);
}

void writeWorks(bvtest::TestDataRoot &root)
{
    data::Connection g(root.general());
    escribe(g, "Config.DBF", {{{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0},
                                {"IVAREDUCID", 10.0}}});
    escribe(g, "Obras.DBF", {{{"NUMP", "001/2026"}, {"UBICACION", "Casa"}, {"DENOM", "Casa de campo"}, {"ACTIVA", true}},
                             {{"NUMP", "002/2026"}, {"DENOM", "Nave sin carpeta"}, {"ACTIVA", true}}});
    escribe(g, "CLIENTES.dbf", {{{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"CIF", "A02000111"}}});
    escribe(g, "Profesiones.dbf", {{{"CODI", "OF1"}, {"DESCCURTA", "Oficial 1ª"}}});
    escribe(g, "Partes.dbf", {{{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)}},
                              {{"NOBRA", "001/2026"}, {"NUMPART", 2}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 9)}},
                              {{"NOBRA", "001/2026"}, {"NUMPART", 3}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 2, 2)},
                               {"FACT", true}},
                              {{"NOBRA", "002/2026"}, {"NUMPART", 4}, {"TIPO", "A"}, {"DATA", QDate(2026, 5, 4)}, {"FACT", true}}});
    escribe(g, "PartePersonal.dbf",
            {{{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)}, {"CODCATE", "OF1"},
              {"CANTFACT", 8.0}, {"PREUFACT", 25.0}}});
    escribe(g, "ParteMaterial.dbf",
            {{{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", QDate(2026, 3, 2)}, {"TIPO", "M"},
              {"CODMAT", "CEM01"}, {"DESC", "Cemento gris"}, {"CANT", 10.0}, {"PREUFACT", 8.0}},
             {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", QDate(2026, 3, 9)}, {"TIPO", "M"},
              {"CODMAT", "CEM01"}, {"DESC", "Cemento gris"}, {"CANT", 20.0}, {"PREUFACT", 9.0}}});
    data::Connection obra(root.path() + "/Casa");
    escribe(obra, "CODPRE.DBF", {{{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Reforma de la casa"}}});
    escribe(obra, "FITPRE.DBF", {{{"NUMP", "001/2026"}, {"NUMERO", "0001"}, {"IVA", 21.0}, {"CODICLI", "00001"}}});
}

// Chooses the catalogue row `nombre` in the next report chooser and previews it.
void eligeInforme(const QString &nombre)
{
    QTimer::singleShot(0, [nombre] {
        auto *c = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
        if (!c)
            return;
        for (int i = 0; i < c->Filas().size(); ++i)
            if (c->Filas()[i].nombre == nombre)
                c->InformeGrd->selectRow(i);
        c->PrevBtn->click();
    });
}

class ProformaProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, writeWorks);
        ASSERT_TRUE(program->session.main);
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        program->main().resize(1366, 768);
        program->main().show();
        settle();
    }
    void TearDown() override
    {
        reports::VistaPreviaHook = nullptr;
        if (FrmProforma)
            delete FrmProforma.data();
        program.reset();
    }
    TDMGeneral &dm() { return *program->session.general; }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(ProformaProgram, TheMenuOpensTheWindowOnAWorksAndMostrarPreviewsTheWorkDone)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("FacturaProforma")->isEnabled());
    // No works in use: the works search chooses one.
    QTimer::singleShot(0, [this] {
        auto *d = qobject_cast<TFrmBuscaObras *>(QApplication::activeModalWidget());
        if (d && dm().Obras->locate("NUMP", {"001/2026"}))
            d->AceptarBtnClick();
    });
    main.Acciones->Trigger("FacturaProforma");
    settle();
    ASSERT_TRUE(FrmProforma);
    TFrmProforma &w = *FrmProforma;
    EXPECT_EQ(w.windowTitle(), "Confección de Facturas Proforma");
    EXPECT_EQ(w.CodiObraEdt->text(), "001/2026");
    EXPECT_EQ(w.NomObraLbl->text(), "Casa de campo");
    // Every report of the works, invoiced or not.
    EXPECT_EQ(w.DesdeEdt->text(), "02/02/2026");
    EXPECT_EQ(w.HastaEdt->text(), "09/03/2026");
    EXPECT_EQ(w.NumPresupCombo->currentText(), "Reforma de la casa");
    EXPECT_FALSE(w.BuscaBtn->isEnabled());   // one budget: nothing to choose
    EXPECT_DOUBLE_EQ(w.PorIVAEdt->value(), 21);
    EXPECT_FALSE(w.PorIVAEdt->property("ivaInusual").toBool());
    w.PorIVAEdt->setValue(5);
    EXPECT_TRUE(w.PorIVAEdt->property("ivaInusual").toBool());
    w.PorIVAEdt->setValue(21);

    w.NumFacturaEdt->setText("PR-7");
    w.CabeceraEdt->setText("Trabajos de albañilería de marzo");
    w.PorDtoEdt->setValue(10);
    w.resize(w.sizeHint());
    bvtest::Screenshot(w, "proforma");

    QTemporaryDir out;
    const QString pdf = out.filePath("proforma.pdf");
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
        const QString keep = qEnvironmentVariable("BV_SCREENSHOTS");
        if (!keep.isEmpty())
            QFile::copy(pdf, keep + "/proforma-vista.pdf");
    };
    eligeInforme("Proforma de Trabajos Realizados");
    w.ProformaBtn->click();
    settle();
    ASSERT_EQ(previews, 1) << answers.texts().join(" | ").toStdString();
    // The budget's card names its client: the window shows it as the one made out to.
    EXPECT_EQ(w.CodClienteEdt->text(), "00001");
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    const QString printed = bvtest::PdfFileText(pdf);
    // 8 h at 25 and 30 of cement at the first line's 8: 440, less 10 %: 396, VAT 83.16.
    for (const char *want : {"FACTURA PROFORMA", "PR-7", "Promociones Almansa", "Trabajos realizados entre 02/02/2026 y 09/03/2026",
                             "Trabajos de albañilería de marzo", "Oficial 1ª", "Cemento gris", "30,00", "440,00", "396,00",
                             "83,16", "479,16"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    {
        data::Table p(*dm().BravonettaGeneral, "Partes.dbf");
        p.open();
        for (p.first(); !p.eof(); p.next())
            EXPECT_EQ(p["FACT"].asBoolean(), p["NUMPART"].asInteger() >= 3);   // as they were
    }

    // A period of invoiced reports only: told, nothing previewed.
    w.DesdeEdt->setText("01/02/2026");
    w.HastaEdt->setText("28/02/2026");
    eligeInforme("Proforma de Trabajos Realizados");
    w.ProformaBtn->click();
    settle();
    EXPECT_EQ(previews, 1);
    // After the progress of the sum, the message.
    EXPECT_EQ(answers.texts().value(answers.texts().size() - 1), "No hay ningún parte en el periodo seleccionado");

    // Another works chosen whose reports are all invoiced: told, and the period of all of them.
    answers.clear();
    QTimer::singleShot(0, [this] {
        auto *d = qobject_cast<TFrmBuscaObras *>(QApplication::activeModalWidget());
        if (d && dm().Obras->locate("NUMP", {"002/2026"}))
            d->AceptarBtnClick();
    });
    w.CodiObraBtn->click();
    settle();
    EXPECT_EQ(answers.texts(), QStringList{"No hay ningún parte Pendiente de Facturación"});
    EXPECT_EQ(w.CodiObraEdt->text(), "002/2026");
    EXPECT_EQ(w.NomObraLbl->text(), "Nave sin carpeta");
    EXPECT_EQ(w.DesdeEdt->text(), "04/05/2026");
    EXPECT_EQ(w.HastaEdt->text(), "04/05/2026");
    EXPECT_FALSE(w.NumPresupCombo->isEnabled());

    // "&Cancelar" closes and frees the window; its grouping and discount are kept for the next.
    w.AgruparChk->setChecked(true);
    w.CancelarBtn->click();
    settle();
    EXPECT_FALSE(FrmProforma);
    QTimer::singleShot(0, [this] {
        auto *d = qobject_cast<TFrmBuscaObras *>(QApplication::activeModalWidget());
        if (d && dm().Obras->locate("NUMP", {"001/2026"}))
            d->AceptarBtnClick();
    });
    main.Acciones->Trigger("FacturaProforma");
    settle();
    ASSERT_TRUE(FrmProforma);
    EXPECT_TRUE(FrmProforma->AgruparChk->isChecked());
    EXPECT_DOUBLE_EQ(FrmProforma->PorDtoEdt->value(), 10);
}

} // namespace
