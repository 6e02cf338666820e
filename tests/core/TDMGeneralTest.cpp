// The general data module on a fresh data root: its datasets, the settings cache, the number
// formats and the rules of the company rows and report links.

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMainStatusBar.h"
#include "StartUpFixture.h"
#include "core/TDMGeneralModules.h"
#include "core/PimbrelFiles.h"
#include "core/RunTempFolder.h"
#include "data/Prompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class GeneralModule : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
    }

    std::unique_ptr<TDMGeneral> create() { return std::make_unique<TDMGeneral>(root); }

    // Appends a company row straight into Config.DBF.
    void addCompany(const QString &numero, bool desact, int redDecPu = 2)
    {
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString(numero);
        t["DESACT"].setAsBoolean(desact);
        t["REDDECPU"].setAsInteger(redDecPu);
        t["REDCANT"].setAsInteger(3);
        t["INTROTAB"].setAsBoolean(true);
        t["VALOREURO"].setAsFloat(166.386);
        t.post();
    }
};

TEST_F(GeneralModule, OpensEveryDatasetOfTheGeneralDatabase)
{
    auto dm = create();
    EXPECT_EQ(DMGeneral, dm.get());
    for (data::Table *t : dm->TableDatasets()) {
        const bool closedAtStart = t == dm->FichaObras || t == dm->NomSubPresup;
        EXPECT_EQ(t->active(), !closedAtStart) << t->name().toStdString();
    }
    EXPECT_EQ(dm->Bancos->indexName(), "BANC");
    EXPECT_EQ(dm->ParteIndustriales->masterSource(), dm->Partes);
    EXPECT_EQ(dm->Accesos->masterSource(), dm->Usuarios);
    EXPECT_TRUE(dm->FormacionPRL->filtered());
    EXPECT_EQ(dm->PartesAux->tag(), 1);
    EXPECT_EQ(dm->TableDatasets().size(), 98u);
    EXPECT_EQ(dm->Datasets().size(), 101u);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_FALSE(dm->CarpetaTemporal.isEmpty());
    EXPECT_TRUE(QDir(dm->CarpetaTemporal).exists());
    EXPECT_EQ(dm->TempConnection->folder(), dm->CarpetaTemporal);
    dm.reset();
    EXPECT_EQ(DMGeneral, nullptr);
}

TEST_F(GeneralModule, DecimalsFollowTheCompanyRowAndGiveTheFormats)
{
    addCompany("001", false, 0);
    auto dm = create();
    // REDDECPU 0 counts as two decimals; REDCANT 3 gives three; REDDECTOT blank gives two.
    EXPECT_EQ(dm->DecPrecio, 2);
    EXPECT_EQ(dm->DecCantidad, 3);
    EXPECT_EQ(dm->DecTotal, 2);
    EXPECT_TRUE(dm->IntroTab());
    struct Case {
        int kind;
        int decPrecio;
        const char *format;
    };
    const Case cases[] = {
        {2, 2, "###,###,##0.00"}, {2, 3, "###,###,##0.000"}, {1, 0, "###,###,##0.000"},
        {3, 0, "###,###,##0.00"}, {7, 4, "###,###,##0.00"},   {0, 4, "###,###,##0.00"},
    };
    for (const Case &c : cases) {
        dm->DecPrecio = c.decPrecio;
        EXPECT_EQ(dm->FormatoDecimales(c.kind), c.format) << c.kind << " " << c.decPrecio;
    }
    // The number formats of the lines follow the decimals at creation.
    EXPECT_EQ(dm->DetFraCli->fieldByName("CANT").displayFormat(), "###,###,##0.000");
    EXPECT_EQ(dm->DetFraCli->fieldByName("CANT").tag(), 1);
    EXPECT_EQ(dm->PartesPersonal->fieldByName("PREUFACT").editFormat(), "###,###,##0.00");
    EXPECT_EQ(dm->Materiales->fieldByName("PVP1").displayFormat(), "###,###,##0.00");
    EXPECT_EQ(dm->Materiales->fieldByName("PVP1").tag(), 0);

    // A post takes the decimals and the copy options again.
    dm->Configuracion->edit();
    dm->Configuracion->fieldByName("REDDECPU").setAsInteger(4);
    dm->Configuracion->fieldByName("COPYTEXT").setAsBoolean(true);
    dm->Configuracion->post();
    EXPECT_EQ(dm->DecPrecio, 4);
    EXPECT_TRUE(dm->CopiaTexto);
}

TEST_F(GeneralModule, NewCompanyFollowsTheHighestNumberAndCopiesTheFirstOnesSettings)
{
    addCompany("001", false);
    addCompany("002", false);
    addCompany("003", true);
    auto dm = create();
    EXPECT_EQ(dm->Configuracion->recordCount(), 2);   // the deactivated one is hidden
    dm->Configuracion->append();
    // ... but keeps its number: "003" would merge the new company's documents with its own.
    EXPECT_EQ(dm->Configuracion->fieldByName("NUMERO").asString(), "004");
    EXPECT_TRUE(dm->Configuracion->fieldByName("INTROTAB").asBoolean());
    EXPECT_DOUBLE_EQ(dm->Configuracion->fieldByName("VALOREURO").asFloat(), 166.386);
    dm->Configuracion->cancel();
}

TEST_F(GeneralModule, DeletingACompanyIsRefusedWhileItHasDocuments)
{
    addCompany("", false);
    addCompany("002", false);
    addCompany("003", false);
    {
        data::Connection conn(root + "General_fox");
        data::Table saldos(conn, "Saldos.dbf");
        saldos.open();
        saldos.append();
        saldos["NUMEMP"].setAsString("002");
        saldos.post();
    }
    auto dm = create();
    data::Table &cfg = *dm->Configuracion;

    // The main company (empty number).
    cfg.first();
    EXPECT_THROW(cfg.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "No se puede eliminar la Empresa Principal");

    // Account entries but no invoices: refused, and the invoice order is put back.
    ASSERT_TRUE(cfg.locate("NUMERO", {"002"}));
    EXPECT_THROW(cfg.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(1), "No se puede borrar la empresa. Tiene documentos asociados");
    EXPECT_EQ(dm->Facturas->indexFieldNames(), "NOBRA;SERIE;NUMFAC;DATAFAC");
    EXPECT_FALSE(dm->Saldos->hasRange());

    // No documents: the question decides.
    ASSERT_TRUE(cfg.locate("NUMERO", {"003"}));
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(cfg.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(2), "¿ Desea eliminar la empresa ?");
    answers.answer(data::Answer::Yes);
    cfg.deleteRecord();
    EXPECT_EQ(cfg.recordCount(), 2);
}

TEST_F(GeneralModule, ReportLinksTakeTheChosenTypeAndAskBeforeDeleting)
{
    auto dm = create();
    dm->TipoInformeActual = [] { return 9; };
    dm->InfControl->append();
    EXPECT_EQ(dm->InfControl->fieldByName("TIPO").asInteger(), 9);
    EXPECT_EQ(dm->InfControl->fieldByName("COPIAS").asInteger(), 1);
    dm->InfControl->fieldByName("NOMBRE").setAsString("Listado de Obras");
    dm->InfControl->post();

    answers.answer(data::Answer::No);
    EXPECT_THROW(dm->InfControl->deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar el enlace con el informe ?");
    answers.answer(data::Answer::Yes);
    dm->InfControl->deleteRecord();
    EXPECT_TRUE(dm->InfControl->isEmpty());
}

TEST_F(GeneralModule, EditingStateShowsInTheThirdPanel)
{
    auto dm = create();
    TBarraEstado bar;
    MuestraEstado(&bar, dm->Bancos);
    EXPECT_EQ(bar.PanelText(2), "");
    dm->Bancos->append();
    MuestraEstado(&bar, dm->Bancos);
    EXPECT_EQ(bar.PanelText(2), "Inserción");
    dm->Bancos->fieldByName("BANC").setAsString("0001");
    dm->Bancos->post();
    dm->Bancos->edit();
    MuestraEstado(&bar, dm->Bancos);
    EXPECT_EQ(bar.PanelText(2), "Edición");
    dm->Bancos->cancel();
    MuestraEstado(nullptr, dm->Bancos);   // no bar: nothing happens
    MuestraEstado(&bar, nullptr);
    EXPECT_EQ(bar.PanelText(2), "");
}

TEST_F(GeneralModule, TemporaryFolderBelongsToThisRunAndGoesWithIt)
{
    QString temp;
    {
        auto dm = create();
        temp = dm->CarpetaTemporal;
        EXPECT_TRUE(temp.endsWith('/'));
        // A name of its own nobody can guess, for its owner's eyes only.
        EXPECT_TRUE(QDir(temp).dirName().startsWith("tmp."));
        EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        auto other = create();
        EXPECT_NE(other->CarpetaTemporal, temp);
    }
    EXPECT_FALSE(QDir(temp).exists());
}

// What runs that ended without their clean-up left in the temporary folder is swept while the
// module starts: every dead run's folder goes, tables and all, by the time the module is gone;
// a folder too young to judge without its marker stays, and so does the folder of each live
// run, the sweeping one's own and another's.
TEST_F(GeneralModule, DeadRunsFoldersGoAndLiveRunsKeepTheirs)
{
    const QString base = core::GetTempFolder();
    const QString prefix = "tmp." + core::WindowsUserName() + "." + core::ComputerNameText() + ".";
    const auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    QStringList dead;
    for (int i = 0; i < 200; ++i) {
        const QString folder = base + prefix + QString("muerto%1/").arg(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        touch(folder + core::RunTempFolder::MarkerName);
        touch(folder + "tmpCab000.dbf");
        dead << folder;
    }
    const QString young = base + prefix + "reciente/";
    ASSERT_TRUE(QDir().mkpath(young));
    touch(young + "tmpCab000.dbf");

    QString first, second;
    {
        auto dm = create();
        first = dm->CarpetaTemporal;
        auto other = create();
        second = other->CarpetaTemporal;
        // Each run holds its own folder while the other one sweeps.
        EXPECT_TRUE(QFileInfo::exists(first + core::RunTempFolder::MarkerName));
        EXPECT_TRUE(QFileInfo::exists(second + core::RunTempFolder::MarkerName));
    }
    for (const QString &folder : dead)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(young + "tmpCab000.dbf"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    QDir(young).removeRecursively();
}

} // namespace
