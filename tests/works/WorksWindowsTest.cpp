// The works explorer and the works card through the real main window: maintenance of works
// folders, opening from the explorer, the card's edits, client look-up and add-client, and
// the change of works code from the card (refused while another program has the works open).

#include "support/TestDataRoot.h"
#include "support/Settle.h"
#include "ModalScript.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TInputBoxFrm.h"
#include "workreports/WorkReportsWiring.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmBusca.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmFichaObra.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>
#include "core/ui/TInputBoxFrm.h"
#include "widgets/FormBinding.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void shot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("BV_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

QStringList listed(TFrmBusca &f)
{
    QStringList out;
    for (int i = 0; i < f.ListView1->count(); ++i)
        out << f.ListView1->item(i)->text();
    return out;
}

class WorksWindows : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ProgramFolder::SetUp();
        withDatabase();
        title = "BvFicha" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        withIni([this](core::DbFileIni &i) { i.name = title; });
        // The template of new works, as the start-up's structure check leaves it.
        bvtest::copyFolder(bvtest::templateWorks(), root + "Defs_Fox");
        // As the program wires it: the explorer moves a deleted works' reports through the
        // work-report rules.
        dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &g) {
            works::EnlazaDMGeneral(g);
            workreports::WireGeneral(g);
        });
        dm->Configuracion->append();
        dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
        dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
        dm->Configuracion->post();
        main = std::make_unique<TFrmMain>(*dm);
        works::EnlazaVentanaPrincipal(*main, *dm);
        main->resize(1366, 768);
        main->show();
        bvtest::copyFolder(bvtest::templateWorks(), root + "Casa");
        workstest::addObra(*dm->Obras, "001/2026", "Casa", true, "CASA DE CAMPO");
        bvtest::copyFolder(bvtest::templateWorks(), root + "Piso");
        workstest::addObra(*dm->Obras, "002/2026", "Piso", true, "PISO");
    }
    void TearDown() override
    {
        main.reset();
        settle();
        works::SetOpenWorksContext({});
        dm.reset();
        QSettings(QStringLiteral("Bravonetta"), title).clear();
    }
    // Opens works `folder` from the explorer with its card.
    TFrmFichaObra *openCard(const QString &folder)
    {
        workstest::ModalScript script;
        script.then([folder](QWidget &w) {
            auto &f = dynamic_cast<TFrmBusca &>(w);
            EXPECT_TRUE(f.Selecciona(folder));
            f.AbrirClick(0);
        });
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        return FrmFichaObra.data();
    }
    int count(const char *table, const char *field, const QString &value, const QString &folder = {})
    {
        data::Connection c(folder.isEmpty() ? dm->BravonettaGeneral->folder() : root + folder);
        data::Table t(c, QLatin1String(table));
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.fieldByName(QLatin1String(field)).asString().trimmed() == value;
        return n;
    }
    void addClient(const QString &codi, const QString &nom, const QString &cif)
    {
        dm->Clientes->append();
        dm->Clientes->fieldByName("CODI").setAsString(codi);
        dm->Clientes->fieldByName("NOM").setAsString(nom);
        dm->Clientes->fieldByName("CIF").setAsString(cif);
        dm->Clientes->fieldByName("POBLACIO").setAsString("SORIA");
        dm->Clientes->post();
    }

    QString title;
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(WorksWindows, ExplorerMaintainsWorksFolders)
{
    workstest::ModalScript script;
    script.then([this](QWidget &w) {
        auto &f = dynamic_cast<TFrmBusca &>(w);
        EXPECT_EQ(f.windowTitle(), "Exploración de Obras");
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso"}));
        // New works from the template.
        f.NuevoBtnClick();
        f.FinEdicion("Chalet");
        EXPECT_EQ(listed(f), QStringList({"Casa", "Chalet", "Piso"}));
        EXPECT_EQ(QDir(root + "Chalet").entryList(QDir::Files), QDir(root + "Defs_Fox").entryList(QDir::Files));
        // Rename: folder and register row.
        ASSERT_TRUE(f.Selecciona("Chalet"));
        f.RenombrarClick();
        f.FinEdicion("Villa");
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso", "Villa"}));
        EXPECT_EQ(count("Obras.DBF", "UBICACION", "Villa"), 1);
        // Delete with its work reports moved into the folder.
        dm->Partes->append();
        dm->Partes->fieldByName("NOBRA").setAsString("001/2026");
        dm->Partes->fieldByName("NUMPART").setAsInteger(1);
        dm->Partes->post();
        ASSERT_TRUE(f.Selecciona("Casa"));
        answers.answer(data::Answer::Yes);
        f.BorrarBtnClick();
        EXPECT_EQ(listed(f), QStringList({"Piso", "Villa"}));
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 0);
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026", "~Casa"), 1);
        f.VerBorradosChk->click();
        EXPECT_EQ(listed(f), QStringList({"Piso", "Villa", "~Casa"}));
        ASSERT_TRUE(f.Selecciona("~Casa"));
        EXPECT_FALSE(f.BorrarBtn->isEnabled());
        EXPECT_TRUE(f.RecuperaBtn->isEnabled());
        f.AbrirClick(0);   // a deleted works cannot be opened
        EXPECT_TRUE(f.isVisible());
        f.ListaBtn->trigger();
        shot(f, "TFrmBusca");
        f.RecuperaBtnClick();
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso", "Villa"}));
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
        EXPECT_EQ(count("Obras.DBF", "UBICACION", "Casa"), 1);
        f.reject();
    });
    EXPECT_TRUE(main->Acciones->Trigger("ExplorarObras"));
    EXPECT_EQ(script.seen(), 1);
    // The work-report rules show their progress while they move the reports.
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea Eliminar la Obra Casa ?", "Archivando partes de obra",
                                            "No se puede Abrir una obra Borrada...", "Recuperando partes de obra"}));
    EXPECT_FALSE(FrmDatos);   // maintenance only: nothing was opened
}

TEST_F(WorksWindows, CardEditsClientLookupAndAddClient)
{
    TFrmFichaObra *card = openCard("Casa");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), "Ficha de Obra - [Casa]");
    // The empty card was filled from the register row.
    EXPECT_EQ(card->DENOM->text(), "CASA DE CAMPO");
    EXPECT_EQ(card->NUMP->text().trimmed(), "001/2026");

    addClient("00007", "CONSTRUCCIONES SORIA SL", "B12345678");
    card->BuscaClientesBtnClick("00007");
    EXPECT_EQ(card->NOM1->text(), "CONSTRUCCIONES SORIA SL");
    EXPECT_EQ(card->NIF1->text(), "B12345678");
    EXPECT_EQ(card->POBLACIO->text(), "SORIA");
    EXPECT_FALSE(card->AddClientBtn->isEnabled());
    EXPECT_FALSE(card->FichaClienteBtn->isHidden());

    // Clearing, then adding a client whose CIF exists (written another way): no second client.
    answers.answer(data::Answer::Yes);
    card->BorraDatosCliBtnClick();
    EXPECT_TRUE(card->NOM1->text().isEmpty());
    EXPECT_TRUE(card->AddClientBtn->isEnabled());
    card->NOM1->setText("OTRO NOMBRE");
    card->Ficha()->Touched(card->NOM1);
    card->NIF1->setText("b-12345678");
    card->Ficha()->Touched(card->NIF1);
    answers.answer(data::Answer::No);
    card->AddClientBtnClick();
    EXPECT_EQ(count("CLIENTES.dbf", "CIF", "B12345678") + count("CLIENTES.dbf", "CIF", "b-12345678"), 1);
    EXPECT_TRUE(card->AddClientBtn->isEnabled());
    answers.answer(data::Answer::Yes);
    card->AddClientBtnClick();
    EXPECT_FALSE(card->AddClientBtn->isEnabled());
    EXPECT_TRUE(answers.texts().contains("El cliente ya Existe. [00007]\r\n¿Desea enlazar la obra con el cliente ?"));
    {
        data::Table &f = *card->DMObra->FitObra;
        EXPECT_EQ(f.fieldByName("CODICLI").asString(), "00007");
    }

    // A blank CIF is refused; a new CIF makes a new client with the next code.
    answers.answer(data::Answer::Yes);
    card->BorraDatosCliBtnClick();
    card->NIF1->setText("");
    card->Ficha()->Touched(card->NIF1);
    answers.clear();
    card->AddClientBtnClick();
    EXPECT_EQ(answers.texts(), QStringList({"No se puede añadir un cliente con el CIF en blanco."}));
    card->NOM1->setText("NUEVO CLIENTE");
    card->Ficha()->Touched(card->NOM1);
    card->NIF1->setText("X9999999");
    card->Ficha()->Touched(card->NIF1);
    card->AddClientBtnClick();
    EXPECT_EQ(count("CLIENTES.dbf", "CIF", "X9999999"), 1);
    EXPECT_EQ(card->DMObra->FitObra->fieldByName("CODICLI").asString(), "00008");

    // Edits go to the card; the base card's name goes to the register.
    card->DENOM->setText("CASA DE CAMPO REFORMADA");
    card->Ficha()->Touched(card->DENOM);
    card->OBRA->setText("VIVIENDA");
    card->Ficha()->Touched(card->OBRA);
    shot(*main, "TFrmFichaObra_main");
    shot(*card, "TFrmFichaObra");
    card->AceptarBtnClick();
    settle();
    EXPECT_FALSE(FrmFichaObra);
    EXPECT_EQ(count("FITPRE.DBF", "OBRA", "VIVIENDA", "Casa"), 1);
    EXPECT_EQ(count("Obras.DBF", "DENOM", "CASA DE CAMPO REFORMADA"), 1);
}

TEST_F(WorksWindows, CodeChangeFromTheCardAndRefusedWhileOpenElsewhere)
{
    TFrmFichaObra *card = openCard("Casa");
    ASSERT_TRUE(card);
    data::Table &f = *card->DMObra->FitObra;
    ASSERT_EQ(f.fieldByName("NUMERO").asString(), "0000");
    dm->Partes->append();
    dm->Partes->fieldByName("NOBRA").setAsString("001/2026");
    dm->Partes->post();

    auto hook = SetPromptDialogHook([](QDialog &d) {
        if (auto *e = d.findChild<QLineEdit *>())
            e->setText("005/2026");
        return int(QDialog::Accepted);
    });
    // Another program has the works open: refused, nothing changed.
    {
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const QString folder = root + "Casa";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            data::Connection c(folder);
            data::Table t(c, "CODPRE.DBF");
            t.open();
            char b = 1;
            (void)!write(ready[1], &b, 1);
            (void)!read(done[0], &b, 1);
            _exit(0);
        }
        char b = 0;
        ASSERT_EQ(read(ready[0], &b, 1), 1);
        answers.answer(data::Answer::Yes);
        card->NUMPDblClick();
        (void)!write(done[1], &b, 1);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_FALSE(answers.entries().empty());
        EXPECT_TRUE(answers.texts().last().contains("abierta en otro puesto")) << answers.texts().join("|").toStdString();
        EXPECT_EQ(count("Obras.DBF", "NUMP", "001/2026"), 1);
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
        EXPECT_EQ(card->NUMP->text().trimmed(), "001/2026");
    }
    answers.clear();
    answers.answer(data::Answer::Yes);
    card->NUMPDblClick();
    SetPromptDialogHook(hook);
    EXPECT_EQ(answers.texts().last(), "Proceso de cambio de código realizado correctamente");
    EXPECT_EQ(count("Obras.DBF", "NUMP", "005/2026"), 1);
    EXPECT_EQ(count("Obras.DBF", "NUMP", "001/2026"), 0);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "005/2026"), 1);
    EXPECT_EQ(count("FITPRE.DBF", "NUMP", "005/2026", "Casa"), 1);
    EXPECT_EQ(dm->ObraActual, "005/2026");
    EXPECT_EQ(card->NUMP->text().trimmed(), "005/2026");
    EXPECT_TRUE(card->DMObra->FitObra->active());
}
