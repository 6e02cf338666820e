// The works opened through the main window's commands: each works with its own navigator and
// module, one module per works, closing one navigator frees only its own; the budget and
// certification commands open the page of the navigator in course; the works in course is
// the one the reindex command rebuilds.

#include "support/TestDataRoot.h"
#include "support/Settle.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/DatabaseRebuild.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmReindexa.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TForm4.h"
#include "works/ui/TFrmBuscaObras.h"
#include "ModalScript.h"
#include "works/ui/TFrmDatos.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class WorksWindow : public TMdiChild {
public:
    QPointer<TDMObra> DMObra;
};

class MainWindowWorks : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ProgramFolder::SetUp();
        withDatabase();
        title = "BvObras" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        withIni([this](core::DbFileIni &i) { i.name = title; });
        savedChooser = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [this] { return choices.isEmpty() ? QString() : choices.takeFirst(); };

        dm = std::make_unique<TDMGeneral>(root, works::EnlazaDMGeneral);
        // VAT rates set: showing the main window asks nothing.
        dm->Configuracion->append();
        dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
        dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
        dm->Configuracion->post();
        main = std::make_unique<TFrmMain>(*dm);
        works::EnlazaVentanaPrincipal(*main, *dm);
        main->show();
        for (int tag : {1, 2})
            RegistraVentanaObra(tag, {[this, tag](TFrmDatos &) {
                                          ++created[tag];
                                          return new WorksWindow;
                                      },
                                      [](TMdiChild &w, TDMObra *m) { static_cast<WorksWindow &>(w).DMObra = m; }});
        addWorks("001/2026", "Casa", "Casa de campo");
        addWorks("002/2026", "2014_Piso", "Piso");
    }
    void TearDown() override
    {
        main.reset();
        settle();
        for (int tag : {0, 1, 2})
            RegistraVentanaObra(tag, {});
        works::EligeCarpetaObra = savedChooser;
        works::SetOpenWorksContext({});
        dm.reset();
        QSettings(QStringLiteral("Bravonetta"), title).clear();
    }

    void addWorks(const QString &nump, const QString &folder, const QString &denom)
    {
        bvtest::copyFolder(bvtest::templateWorks(), root + folder);
        workstest::addObra(*dm->Obras, nump, folder, true, denom);
    }
    TFrmDatos *open(const QString &folder)
    {
        choices << folder;
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        return FrmDatos.data();
    }
    QList<TFrmDatos *> navigators() const
    {
        QList<TFrmDatos *> out;
        for (QMdiSubWindow *s : main->MdiArea->subWindowList())
            if (auto *nav = qobject_cast<TFrmDatos *>(s->widget()))
                out << nav;
        return out;
    }
    WorksWindow *window(const QString &name) const
    {
        for (QMdiSubWindow *s : main->MdiArea->subWindowList())
            if (s->widget() && s->widget()->objectName() == name)
                return dynamic_cast<WorksWindow *>(s->widget());
        return nullptr;
    }
    void activate(TFrmDatos *nav) { main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(nav->parentWidget())); }

    QString title;
    QStringList choices;
    std::function<QString()> savedChooser;
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TFrmMain> main;
    int created[3] = {0, 0, 0};
};

TEST_F(MainWindowWorks, TwoWorksEachWithItsModuleAndNavigatorClosingOneFreesOnlyItsOwn)
{
    EXPECT_FALSE(main->Acciones->Find("ReindexarObraEnCurso")->isEnabled());
    TFrmDatos *casaNav = open("Casa");
    TFrmDatos *pisoNav = open("2014_Piso");
    ASSERT_TRUE(casaNav && pisoNav);
    ASSERT_EQ(navigators().size(), 2);

    TDMObra *casa = works::BuscaDMObra("Casa");
    TDMObra *piso = works::BuscaDMObra("2014_Piso");
    ASSERT_TRUE(casa && piso);
    EXPECT_NE(casa, piso);
    EXPECT_EQ(casaNav->DMObra(), casa);
    EXPECT_EQ(pisoNav->DMObra(), piso);
    EXPECT_EQ(piso->objectName(), "c2014_Piso");
    EXPECT_EQ(pisoNav->CarpetaObra, "c2014_Piso");
    EXPECT_EQ(pisoNav->CodigoObra, "002/2026");
    EXPECT_TRUE(piso->DBObra->folder().endsWith("2014_Piso") || piso->DBObra->folder().endsWith("2014_Piso/"));
    EXPECT_EQ(main->ObrasAbiertas, 2);
    EXPECT_TRUE(main->Acciones->Find("ReindexarObraEnCurso")->isEnabled());
    // The works card step binds the main window's record navigator to the works card rows.
    EXPECT_TRUE(main->DBNavegacionBar->isVisible());
    EXPECT_EQ(main->DBNavegacionBar->Bound(), piso->FitObraSrc);
    EXPECT_TRUE(main->windowTitle().endsWith("]"));

    // The same works again: its navigator comes forward, no second module of it.
    open("Casa");
    EXPECT_EQ(navigators().size(), 2);
    EXPECT_EQ(main->ObrasAbiertas, 2);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), casaNav);

    // Closing the first works frees its module; the other keeps its module and open tables.
    QPointer<TDMObra> casaGone(casa);
    casaNav->Outlook1ItemClick(6);
    settle();
    EXPECT_TRUE(casaGone.isNull());
    EXPECT_EQ(works::BuscaDMObra("Casa"), nullptr);
    EXPECT_EQ(works::BuscaDMObra("2014_Piso"), piso);
    EXPECT_TRUE(piso->FitObra->active());
    EXPECT_EQ(main->ObrasAbiertas, 1);
    EXPECT_EQ(navigators().size(), 1);
}

TEST_F(MainWindowWorks, BudgetAndCertificationOpenOnTheNavigatorInCourse)
{
    TFrmDatos *casaNav = open("Casa");
    TFrmDatos *pisoNav = open("2014_Piso");
    ASSERT_TRUE(casaNav && pisoNav);

    // The navigator opened last is in course.
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarCertificacion"));
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    EXPECT_EQ(created[1], 1);
    EXPECT_EQ(created[2], 1);
    WorksWindow *budget = window("Presupuesto_" + pisoNav->objectName());
    WorksWindow *cert = window("Certificacion_" + pisoNav->objectName());
    ASSERT_TRUE(budget && cert);
    EXPECT_EQ(budget->DMObra, pisoNav->DMObra());
    EXPECT_EQ(cert->DMObra, pisoNav->DMObra());

    // With the last one closed, the one left is in course: the works commands keep a works.
    pisoNav->Outlook1ItemClick(6);
    settle();
    EXPECT_EQ(FrmDatos, casaNav);
    EXPECT_EQ(window("Presupuesto_" + QString("FrmDatos_1")), nullptr);
    activate(casaNav);
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    WorksWindow *casaBudget = window("Presupuesto_" + casaNav->objectName());
    ASSERT_TRUE(casaBudget);
    EXPECT_EQ(casaBudget->DMObra, casaNav->DMObra());

    // AcCreaPantalla with the Tag its caller sets: the active navigator's certification window.
    activate(casaNav);
    main->SetCommandTag("AcCreaPantalla", 2);
    EXPECT_TRUE(main->Acciones->Trigger("AcCreaPantalla"));
    WorksWindow *casaCert = window("Certificacion_" + casaNav->objectName());
    ASSERT_TRUE(casaCert);
    EXPECT_EQ(casaCert->DMObra, casaNav->DMObra());
}

// With no works open, the commands that need one run the works search first; cancelling it
// ends the command and opens nothing.
TEST_F(MainWindowWorks, WithNoWorksOpenTheSearchRunsFirstAndCancellingEndsIt)
{
    workstest::ModalScript script;
    QStringList ids = {"ConfeccionarPresupuesto", "ConfeccionarCertificacion", "AbrirObra"};
    if (main->Acciones->Find("FichadeObra")->isEnabled())
        ids << "FichadeObra";
    for (const QString &id : ids) {
        script.cancel();
        EXPECT_TRUE(main->Acciones->Trigger(id)) << id.toStdString();
    }
    EXPECT_EQ(script.seen(), ids.size());
    for (const QString &t : script.titles())
        EXPECT_TRUE(t.contains("Rápida de Obras")) << t.toStdString();
    EXPECT_TRUE(navigators().isEmpty());
    EXPECT_EQ(created[1] + created[2], 0);
    EXPECT_TRUE(answers.entries().empty()) << answers.texts().join("|").toStdString();

    // The search opens the chosen works, then the budget page of it.
    script.then([this](QWidget &w) {
        auto &search = dynamic_cast<TFrmBuscaObras &>(w);
        ASSERT_TRUE(dm->Obras->locate("UBICACION", {"2014_Piso"}));
        search.AceptarBtnClick();
    });
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    ASSERT_EQ(navigators().size(), 1);
    EXPECT_EQ(navigators()[0]->CarpetaObra, "c2014_Piso");   // the key of a folder that begins with a digit
    EXPECT_EQ(created[1], 1);
    EXPECT_TRUE(window("Presupuesto_" + navigators()[0]->objectName()));
}

// An empty register has nothing to search: the opening says so and shows no window.
TEST_F(MainWindowWorks, OpeningOnAnEmptyRegisterSaysSoAndShowsNothing)
{
    while (!dm->Obras->isEmpty()) {
        dm->Obras->first();
        dm->Obras->deleteRecord();
    }
    workstest::ModalScript script;
    EXPECT_TRUE(main->Acciones->Trigger("AbrirObra"));
    EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    EXPECT_EQ(script.seen(), 0);
    EXPECT_EQ(answers.texts(), QStringList({"El Fichero de Obras está Vacio", "El Fichero de Obras está Vacio"}));
    EXPECT_TRUE(navigators().isEmpty());
}

TEST_F(MainWindowWorks, DataModuleListShowsEachWorksWithItsNavigator)
{
    TFrmDatos *casaNav = open("Casa");
    ASSERT_TRUE(casaNav);
    EXPECT_TRUE(main->Acciones->Trigger("AcVerDM"));
    ASSERT_TRUE(Form4);
    QStringList lines;
    for (int i = 0; i < Form4->ListBox1->count(); ++i)
        lines << Form4->ListBox1->item(i)->text();
    EXPECT_TRUE(lines.contains("Casa / " + casaNav->objectName())) << lines.join("|").toStdString();
    for (const QString &l : lines)
        EXPECT_FALSE(l.startsWith("DMGeneral"));
}

TEST_F(MainWindowWorks, ReindexOfTheWorksInCourseRebuildsItsFolderAndGivesItsTablesBack)
{
    open("Casa");
    TFrmDatos *pisoNav = open("2014_Piso");
    TDMObra *piso = works::BuscaDMObra("2014_Piso");
    ASSERT_TRUE(pisoNav && piso);
    // Another process's view of the works in course: the rebuild packs it.
    QFile::remove(root + "2014_Piso/MEDIC.DBF");
    ASSERT_FALSE(QFileInfo::exists(root + "2014_Piso/MEDIC.DBF"));

    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(main->Acciones->Trigger("ReindexarObraEnCurso"));

    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea reindexar la obra en curso ?"}));
    EXPECT_EQ(FrmReindexa, nullptr);
    QStringList medic = QDir(root + "2014_Piso").entryList(QDir::Files).filter("medic.dbf", Qt::CaseInsensitive);
    EXPECT_FALSE(medic.isEmpty());
    for (data::Table *t : piso->Tablas())
        EXPECT_TRUE(t->active()) << t->name().toStdString();
    EXPECT_TRUE(works::BuscaDMObra("Casa")->FitObra->active());
}

} // namespace
