// The client and supplier cards and the maintenance windows in the real program, as a new firm
// meets them at 1366x768: a supplier typed before any category exists, the categories the card
// offers, the client's works page, the address band, and windows opened beside a works'
// navigator.

#include "support/Screenshot.h"
#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmClientes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    Program()
    {
        registerWorks(program.session);
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~Program()
    {
        // Cards left on a new row are not kept.
        answers.clear();
        for (int i = 0; i < 8; ++i)
            answers.answer(data::Answer::No);
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    QWidget *open(const char *command)
    {
        EXPECT_TRUE(main().Acciones->Find(command)->isEnabled()) << command;
        main().Acciones->Trigger(command);
        settle();
        QMdiSubWindow *sub = main().MdiArea->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().width(), 1366);
        bvtest::Screenshot(main(), name);
    }
};

void addClient(TDMGeneral &dm)
{
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("CLIENTES.dbf"));
    t.open();
    t.append();
    t["CODI"].setAsString("00001");
    t["NOM"].setAsString("Construcciones Moncayo, S.L.");
    t["CIF"].setAsString("B50998877");
    t["DIRECCIO"].setAsString("Avenida de Cataluña 20");
    t["CP"].setAsString("50014");
    t["POBLACIO"].setAsString("Zaragoza");
    t["PROVINCIA"].setAsString("Zaragoza");
    t["TEL1"].setAsString("976 470 011");
    t["EMAIL"].setAsString("obras@moncayo.es");
    t.post();
    data::Table &obras = *dm.Obras;
    obras.first();
    obras.edit();
    obras["CODCLI"].setAsString("00001");
    obras.post();
    dm.Clientes->refresh();
    dm.ClientesAux->refresh();
}

} // namespace

TEST(CardWindows, ASupplierWithoutCategoryIsToldInSpanishAndKeptUntilOneIsChosen)
{
    Program p;
    // The firm's first category, made in the categories window.
    auto *cats = qobject_cast<TFrmCategorias *>(p.open("Categorias"));
    ASSERT_TRUE(cats);
    cats->NuevoBtn->trigger();
    data::Table &c = *cats->Categorias();
    c["CATEG"].setText("SUM");
    c["DESCRIP"].setAsString("Suministradores");
    cats->GuardarBtn->trigger();
    ASSERT_EQ(c.state(), data::DatasetState::Browse);
    cats->parentWidget()->close();
    settle();

    auto *card = qobject_cast<TFrmProveedores *>(p.open("Proveedores"));
    ASSERT_TRUE(card);
    // An empty register starts on a new supplier; its code comes as the code box is left.
    data::Dataset &prov = *p.dm().Proveedores;
    ASSERT_EQ(prov.state(), data::DatasetState::Insert);
    card->CodigoEdt->setFocus();
    card->CodigoEdtExit();
    QTest::keyClicks(card->NombreEdt, QStringLiteral("Ferralla Norte, S.L."));

    // Saved from the main window's bar without a category: it is asked for by its caption, in
    // Spanish only, and the supplier typed stays on the card.
    p.main().DBNavegacionBar->AcGuardar->trigger();
    settle();
    EXPECT_EQ(p.answers.texts().join('|').toStdString(), "El campo 'Categoría' debe tener un valor.");
    EXPECT_EQ(prov.state(), data::DatasetState::Insert);
    EXPECT_EQ(card->NombreEdt->text(), "Ferralla Norte, S.L.");
    p.shot("proveedor_sin_categoria");

    // The card offers the category.
    card->CategoriaCombo->showPopup();
    card->CategoriaCombo->hidePopup();
    const int sum = card->CategoriaCombo->findData("SUM");
    ASSERT_GE(sum, 0) << "the card's category list does not show the new category";
    card->CategoriaCombo->setCurrentIndex(sum);
    emit card->CategoriaCombo->activated(sum);

    p.answers.clear();
    p.main().DBNavegacionBar->AcGuardar->trigger();
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(prov.state(), data::DatasetState::Browse);
    p.dm().ProveedoresAux->refresh();
    ASSERT_TRUE(p.dm().ProveedoresAux->locate("NOM", {"Ferralla Norte, S.L."}));
    EXPECT_EQ(p.dm().ProveedoresAux->fieldByName("CATEG").asString(), "SUM");
}

TEST(CardWindows, TheClientsWorksPageNamesItsColumnsAndTheAddressBandIsNotSquashed)
{
    Program p;
    addClient(p.dm());
    auto *card = qobject_cast<TFrmClientes *>(p.open("Clientes"));
    ASSERT_TRUE(card);
    // Every box of the further addresses is as high as its text needs.
    auto *band = qobject_cast<QGroupBox *>(card->TituloEdt->parentWidget());
    ASSERT_TRUE(band);
    for (QLineEdit *e : band->findChildren<QLineEdit *>())
        EXPECT_GE(e->height(), e->sizeHint().height()) << e->objectName().toStdString() << " squashed to " << e->height();
    p.shot("clientes_datos");
    card->Paginas->setCurrentIndex(1);
    p.shot("clientes_contabilidad");

    card->Paginas->setCurrentWidget(card->ObrasGrd);
    settle();
    ASSERT_EQ(card->ObrasGrd->model()->rowCount(), 1);
    QStringList titles;
    for (int i = 0; i < 3; ++i)
        titles << card->ObrasGrd->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles.join('|').toStdString(), "CODIGO|FECHA|DENOMINACION");
    p.shot("clientes_obras");
}

TEST(CardWindows, WindowsOpenBesideTheWorksNavigator)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    settle();
    ASSERT_TRUE(FrmDatos);
    auto *nav = qobject_cast<QMdiSubWindow *>(FrmDatos->parentWidget());
    ASSERT_TRUE(nav);
    const int edge = nav->geometry().right();
    for (const char *command : {"Proveedores", "Clientes", "Bancos"}) {
        QWidget *w = p.open(command);
        ASSERT_TRUE(w) << command;
        const QRect g = w->parentWidget()->geometry();
        EXPECT_GT(g.left(), edge) << command << " under the navigator";
        EXPECT_LE(g.right(), p.main().MdiArea->viewport()->width()) << command;
    }
    p.shot("junto_al_navegador");
}
