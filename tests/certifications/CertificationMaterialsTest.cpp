// The certification window's decomposition lines and the material catalogue, in the real
// program: the material search of a line's code (F3, the cell's button) and the material card
// of a line, on an item that exists only in the certification.

#include "../app/RunningProgram.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmCertific.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "widgets/DBGrid.h"
#include "works/FiebdcImport.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CertMaterials : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        program = std::make_unique<RunningProgram>(answers, [](bvtest::TestDataRoot &root) {
            data::Connection obra(root.path() + "/Casa");
            works::FiebdcImportTables t(obra);
            t.open();
            works::FiebdcImportOptions options;
            works::ImportaFicheroFIEBDC(t, "001/2026", QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_carreteras-full.bc3"),
                                        options);
            t.close();
            data::Connection general(root.path() + "/General_fox");
            data::Table f(general, "Familias.dbf");
            f.open();
            f.append();
            f["CODI"].setValue("001");
            f["DESC"].setValue("Cerámicos");
            f.post();
            data::Table m(general, "Materiales.dbf");
            m.open();
            m.append();
            m["CODI"].setValue("000000000100001");
            m["FAMILIA"].setValue("001");
            m["DESCRIPCIO"].setValue("Ladrillo hueco doble");
            m["TIPO"].setValue("1");
            m["PCOSTE"].setAsFloat(0.2);
            m["PVP1"].setAsFloat(0.3);
            m.post();
        });
        ASSERT_TRUE(program->session.main);
        registerWorks(program->session);
        program->session.general->ObraActual = "001/2026";
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        saved = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
        savedBusca = works::BuscaObrasAbrir;
        works::BuscaObrasAbrir = nullptr;
    }
    void TearDown() override
    {
        works::EligeCarpetaObra = saved;
        works::BuscaObrasAbrir = savedBusca;
        program.reset();
        settle();
    }

    void selecciona(TFrmCertific *w, QTreeWidgetItem *node)
    {
        w->EstructuraTree->setCurrentItem(node);
        settle();
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
    std::function<QString()> saved;
    std::function<bool()> savedBusca;
};

} // namespace

TEST_F(CertMaterials, LinesOfAnItemOfTheCertificationSearchAndShowTheirMaterial)
{
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("AcAbrir"));
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    TFrmCertific *w = FrmCertific.data();
    w->RespondeNombre = [](const QString &, QString &answer) {
        answer = QStringLiteral("Certificación");
        return true;
    };
    TDMObra *obra = w->DMObra();
    ASSERT_TRUE(obra);

    // An item of the budget offers no line editing, and so no search.
    QTreeWidgetItem *raiz = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(raiz);
    {
        workstest::ModalScript nada;
        w->BuscaCodiMatEdtCustomDlg();
        settle();
        EXPECT_EQ(nada.seen(), 0);
    }

    // A chapter and an item of the certification only, with one line.
    selecciona(w, raiz);
    w->NuevoClick(1);
    obra->Certific->fieldByName("DENOMPRE").setAsString("Obras adicionales");
    obra->Certific->post();
    settle();
    ASSERT_TRUE(w->NodoDeRegistro(obra->Certific->recNo()));
    selecciona(w, w->NodoDeRegistro(obra->Certific->recNo()));
    w->NuevoClick(9);
    obra->Certific->fieldByName("DENOMPRE").setAsString("Tabique de ladrillo");
    obra->Certific->post();
    settle();
    ASSERT_TRUE(w->NodoDeRegistro(obra->Certific->recNo()));
    selecciona(w, w->NodoDeRegistro(obra->Certific->recNo()));
    ASSERT_FALSE(w->DescompCertGrid->ReadOnly());
    w->DescompCertGridEnter();
    data::Table &d = *obra->DescompCert;
    ASSERT_EQ(d.state(), data::DatasetState::Insert);
    d.fieldByName("DESCLINEA").setAsString("Ladrillo");
    d.post();

    // F3 in the lines grid: the search opens on the line's description and the code chosen
    // goes through the line's code rule.
    w->PageControl->setCurrentWidget(w->DescomposicionPage);
    QApplication::setActiveWindow(&main);
    w->DescompCertGrid->setFocus();
    {
        workstest::ModalScript busca;
        busca.then([](QWidget &win) {
            auto *f = qobject_cast<TFrmBuscaMaterial *>(&win);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle(), "Búsqueda de Materiales");
            EXPECT_EQ(f->Codigo(), "000000000100001");
            f->accept();
        });
        QTest::keyClick(w->DescompCertGrid, Qt::Key_F3);
        settle();
        EXPECT_EQ(busca.seen(), 1);
    }
    if (d.editing())
        d.post();
    EXPECT_EQ(d.fieldByName("CODIGO").asString(), "000000000100001");
    EXPECT_EQ(d.fieldByName("DESCLINEA").asString(), "Ladrillo hueco doble");

    // Typed codes: digits are padded to 15, anything else is kept as typed.
    d.edit();
    d.fieldByName("CODIGO").setAsString("123");
    EXPECT_EQ(d.fieldByName("CODIGO").asString(), "000000000000123");
    d.fieldByName("CODIGO").setAsString("AB-1");
    EXPECT_EQ(d.fieldByName("CODIGO").asString(), "AB-1");
    EXPECT_FALSE(w->AbreMaterialLinea()) << "a code that is no material opens nothing";
    d.cancel();

    // A double click opens the card on the line's material.
    const QModelIndex celda = w->DescompCertGrid->Model()->index(0, 0);
    emit w->DescompCertGrid->doubleClicked(celda);
    settle();
    ASSERT_TRUE(FrmMateriales);
    EXPECT_EQ(DMGeneral->Materiales->fieldByName("CODI").asString(), "000000000100001");
    qobject_cast<QMdiSubWindow *>(FrmMateriales->parentWidget())->close();
    settle();
}
