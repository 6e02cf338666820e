// The works explorer and the works card through the real main window: maintenance of works
// folders, opening from the explorer, the card's edits, client look-up and add-client, and
// the change of works code from the card (refused while another program has the works open).

#include "../app/UserInput.h"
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
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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

// Where the explorer shows the folder `carpeta` (the list scrolled to it, as a user scrolls).
QPoint dondeCarpeta(TFrmBusca &f, const QString &carpeta)
{
    const QList<QListWidgetItem *> items = f.ListView1->findItems(carpeta, Qt::MatchExactly);
    EXPECT_EQ(items.size(), 1) << "not listed: " << carpeta.toStdString();
    if (items.isEmpty())
        return {};
    f.ListView1->scrollToItem(items.first());
    return f.ListView1->visualItemRect(items.first()).center();
}

// A click on the folder `carpeta` in the explorer's list.
void eligeCarpeta(TFrmBusca &f, const QString &carpeta)
{
    apptest::clic(f.ListView1->viewport(), dondeCarpeta(f, carpeta));
    EXPECT_EQ(f.Seleccionada(), carpeta);
}

// A double click on the row of the look-up grid whose `campo` shows `valor`.
void dobleClicEnFila(DBGrid *g, const char *campo, const QString &valor)
{
    ASSERT_TRUE(g);
    const int col = g->Model()->ColumnOfField(QLatin1String(campo));
    ASSERT_GE(col, 0);
    int fila = -1;
    for (int r = 0; r < g->model()->rowCount() && fila < 0; ++r)
        if (g->model()->index(r, col).data().toString().trimmed() == valor)
            fila = r;
    ASSERT_GE(fila, 0) << "no row shows " << valor.toStdString();
    g->scrollTo(g->model()->index(fila, col));
    apptest::dobleClic(g->viewport(), g->visualRect(g->model()->index(fila, col)).center());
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
            eligeCarpeta(f, folder);
            EXPECT_TRUE(apptest::menuDeBoton(f.AbrirBtn, "Ficha de Obra..."));
        });
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        EXPECT_EQ(script.seen(), 1);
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
        // A new works' name abandoned with Esc leaves nothing behind, and the button works again.
        apptest::pulsa(f.NuevoBtn);
        apptest::teclea("Borrador");
        apptest::tecla(Qt::Key_Escape);
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso"}));
        EXPECT_FALSE(QDir(root + "Borrador").exists());
        EXPECT_TRUE(f.isVisible());
        // New works from the template: the button opens the new folder's name for typing.
        apptest::pulsa(f.NuevoBtn);
        apptest::teclea("Chalet");
        apptest::tecla(Qt::Key_Return);
        EXPECT_EQ(listed(f), QStringList({"Casa", "Chalet", "Piso"}));
        EXPECT_EQ(QDir(root + "Chalet").entryList(QDir::Files), QDir(root + "Defs_Fox").entryList(QDir::Files));
        EXPECT_TRUE(f.isVisible());   // the Return that ended the name opened nothing
        // A rename ended without changing the name changes nothing and leaves the list usable.
        eligeCarpeta(f, "Piso");
        apptest::tecla(Qt::Key_F2);
        apptest::tecla(Qt::Key_Return);
        EXPECT_EQ(listed(f), QStringList({"Casa", "Chalet", "Piso"}));
        EXPECT_TRUE(f.BorrarBtn->isEnabled());
        // Rename with F2: folder and register row.
        eligeCarpeta(f, "Chalet");
        apptest::tecla(Qt::Key_F2);
        apptest::teclea("Villa");
        apptest::tecla(Qt::Key_Return);
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso", "Villa"}));
        EXPECT_TRUE(QDir(root + "Villa").exists());
        EXPECT_FALSE(QDir(root + "Chalet").exists());
        EXPECT_EQ(count("Obras.DBF", "UBICACION", "Villa"), 1);
        EXPECT_TRUE(f.isVisible());
        // Delete with its work reports moved into the folder.
        dm->Partes->append();
        dm->Partes->fieldByName("NOBRA").setAsString("001/2026");
        dm->Partes->fieldByName("NUMPART").setAsInteger(1);
        dm->Partes->post();
        eligeCarpeta(f, "Casa");
        answers.answer(data::Answer::Yes);
        apptest::pulsa(f.BorrarBtn);
        EXPECT_EQ(listed(f), QStringList({"Piso", "Villa"}));
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 0);
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026", "~Casa"), 1);
        apptest::clic(f.VerBorradosChk);
        EXPECT_EQ(listed(f), QStringList({"Piso", "Villa", "~Casa"}));
        eligeCarpeta(f, "~Casa");
        EXPECT_FALSE(f.BorrarBtn->isEnabled());
        EXPECT_TRUE(f.RecuperaBtn->isEnabled());
        EXPECT_FALSE(f.AbrirBtn->isEnabled());
        apptest::dobleClic(f.ListView1->viewport(), dondeCarpeta(f, "~Casa"));   // a deleted works cannot be opened
        EXPECT_TRUE(f.isVisible());
        apptest::pulsa(f.ListaBtn);
        shot(f, "TFrmBusca");
        eligeCarpeta(f, "~Casa");
        apptest::pulsa(f.RecuperaBtn);
        EXPECT_EQ(listed(f), QStringList({"Casa", "Piso", "Villa"}));
        EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
        EXPECT_EQ(count("Obras.DBF", "UBICACION", "Casa"), 1);
        apptest::clic(f.CancelarBtn);
        EXPECT_FALSE(f.isVisible());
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
    addClient("00003", "REFORMAS DUERO SA", "A11111111");
    {
        // The search lists the clients; the user double-clicks the one wanted.
        workstest::ModalScript script;
        script.then([](QWidget &d) {
            EXPECT_EQ(d.windowTitle(), "Búsqueda de Clientes");
            dobleClicEnFila(d.findChild<DBGrid *>(), "CODI", "00007");
        });
        apptest::alaVista(card->BuscaClientesBtn);
        apptest::clic(card->BuscaClientesBtn);
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(card->NOM1->text(), "CONSTRUCCIONES SORIA SL");
    EXPECT_EQ(card->NIF1->text(), "B12345678");
    EXPECT_EQ(card->POBLACIO->text(), "SORIA");
    EXPECT_EQ(card->DMObra->FitObra->fieldByName("CODICLI").asString(), "00007");
    EXPECT_FALSE(card->AddClientBtn->isEnabled());
    EXPECT_FALSE(card->FichaClienteBtn->isHidden());

    // Clearing, then adding a client whose CIF exists (written another way): no second client.
    answers.answer(data::Answer::Yes);
    apptest::clic(card->BorraDatosCliBtn);
    EXPECT_TRUE(card->NOM1->text().isEmpty());
    EXPECT_TRUE(card->AddClientBtn->isEnabled());
    EXPECT_TRUE(card->BorraDatosCliBtn->isHidden());
    apptest::escribe(card->NOM1, "OTRO NOMBRE");
    apptest::escribe(card->NIF1, "b-12345678");
    answers.answer(data::Answer::No);
    apptest::clic(card->AddClientBtn);
    EXPECT_EQ(count("CLIENTES.dbf", "CIF", "B12345678") + count("CLIENTES.dbf", "CIF", "b-12345678"), 1);
    EXPECT_TRUE(card->AddClientBtn->isEnabled());
    answers.answer(data::Answer::Yes);
    apptest::clic(card->AddClientBtn);
    EXPECT_FALSE(card->AddClientBtn->isEnabled());
    EXPECT_TRUE(answers.texts().contains("El cliente ya Existe. [00007]\r\n¿Desea enlazar la obra con el cliente ?"));
    {
        data::Table &f = *card->DMObra->FitObra;
        EXPECT_EQ(f.fieldByName("CODICLI").asString(), "00007");
    }

    // A blank CIF is refused; a new CIF makes a new client with the next code.
    answers.answer(data::Answer::Yes);
    apptest::clic(card->BorraDatosCliBtn);
    apptest::escribe(card->NIF1, "");
    answers.clear();
    apptest::clic(card->AddClientBtn);
    EXPECT_EQ(answers.texts(), QStringList({"No se puede añadir un cliente con el CIF en blanco."}));
    EXPECT_TRUE(card->AddClientBtn->isEnabled());
    apptest::escribe(card->NOM1, "NUEVO CLIENTE");
    apptest::escribe(card->NIF1, "X9999999");
    apptest::clic(card->AddClientBtn);
    EXPECT_EQ(count("CLIENTES.dbf", "CIF", "X9999999"), 1);
    EXPECT_EQ(count("CLIENTES.dbf", "NOM", "NUEVO CLIENTE"), 1);
    EXPECT_EQ(card->DMObra->FitObra->fieldByName("CODICLI").asString(), "00008");
    EXPECT_FALSE(card->AddClientBtn->isEnabled());

    // Edits go to the card; the base card's name goes to the register.
    apptest::escribe(card->DENOM, "CASA DE CAMPO REFORMADA");
    apptest::alaVista(card->OBRA);
    apptest::escribe(card->OBRA, "VIVIENDA");
    shot(*main, "TFrmFichaObra_main");
    shot(*card, "TFrmFichaObra");
    apptest::clic(card->AceptarBtn);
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

    // The new code typed over the old one in the box the double click opens, and Return.
    auto nuevoCodigo = [](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Cambio de Número de Obra");
        apptest::tecla(Qt::Key_A, Qt::ControlModifier);
        apptest::teclea("005/2026");
        apptest::tecla(Qt::Key_Return);
    };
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
        {
            workstest::ModalScript script;
            script.then(nuevoCodigo);
            apptest::dobleClic(card->NUMP);
            EXPECT_EQ(script.seen(), 1);
        }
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
    {
        workstest::ModalScript script;
        script.then(nuevoCodigo);
        apptest::dobleClic(card->NUMP);
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(answers.texts().last(), "Proceso de cambio de código realizado correctamente");
    EXPECT_EQ(count("Obras.DBF", "NUMP", "005/2026"), 1);
    EXPECT_EQ(count("Obras.DBF", "NUMP", "001/2026"), 0);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "005/2026"), 1);
    EXPECT_EQ(count("FITPRE.DBF", "NUMP", "005/2026", "Casa"), 1);
    EXPECT_EQ(dm->ObraActual, "005/2026");
    EXPECT_EQ(card->NUMP->text().trimmed(), "005/2026");
    EXPECT_TRUE(card->DMObra->FitObra->active());
}
