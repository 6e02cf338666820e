// A new firm's first steps in the real program, with keys to the focused widget and clicks on
// what is on screen, from a company as the program creates it: nothing typed is lost on the way
// (the work-report window opens on its works box, the worker card keeps the box clicked into
// and stores no blank worker on New),
// a first supplier is stored before the firm has any category, an empty works box says nothing,
// the categories' "+" starts a row at its code; every window rendered at 1366x768.

#include "ShownProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmOfertas.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "sales/ui/TFrmCategorias.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBText.h"
#include "widgets/DatasetModel.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "workreports/ui/TFrmAnticipos.h"
#include "workreports/ui/TFrmPartes.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksNavigation.h"
#include "workreports/ui/TFrmPersonal.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using apptest::ShownProgram;

// The works "Casa" as a new firm has it after its first works: in progress, billed by
// administration.
void obraEnCurso(TDMGeneral &dm)
{
    data::Dataset &o = *dm.Obras;
    ASSERT_TRUE(o.locate("NUMP", {"001/2026"}));
    o.edit();
    o.fieldByName("ESTADO").setAsString("C");
    o.fieldByName("TIPO").setAsString("A");
    o.post();
}

void shot(ShownProgram &p, const QString &name)
{
    settle();
    EXPECT_EQ(p.main().size(), QSize(1366, 768));
    bvtest::Screenshot(p.main(), name);
}

} // namespace

// F6 and the works typed at once: the digits go into the works box, the bar comes by itself.
TEST(NewFirmFirstMonth, TheWorkReportWindowOpensOnItsWorksBox)
{
    ShownProgram p({}, obraEnCurso);
    apptest::activa(&p.main());
    apptest::tecla(Qt::Key_F6);
    ASSERT_TRUE(FrmPartes);
    TFrmPartes &w = *FrmPartes;
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), &w);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget() == w.BuscaObras || w.BuscaObras->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
    apptest::teclea("0012026");
    apptest::tecla(Qt::Key_Tab);
    EXPECT_EQ(w.BuscaObras->currentText(), "001/2026");
    EXPECT_EQ(w.NombreObra->text(), "Casa de campo");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    shot(p, "primer_mes_partes_obra_tecleada");
}

// Ctrl+N on the worker card, a click into "Nombre" and the name typed: the code proposed as the
// code box is left does not take the focus back, and the worker is stored with what was typed.
TEST(NewFirmFirstMonth, TheWorkerCardKeepsTheFocusWhereTheUserPutIt)
{
    ShownProgram p({}, [](TDMGeneral &dm) {
        apptest::addRow(dm, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"}});
        apptest::addRow(dm, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "María"}, {"LLIN1", "Gil"}, {"CATEPRO", "001"}, {"ENACTIVO", true}});
    });
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    data::Dataset &personal = *p.dm().Personal;
    // The card opens on the firm's first worker; Ctrl+N starts the second.
    ASSERT_EQ(personal.state(), data::DatasetState::Browse);
    apptest::tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(personal.state(), data::DatasetState::Insert);
    EXPECT_TRUE(card.CodigoEdt->hasFocus());

    apptest::clic(card.NombreEdt);
    EXPECT_TRUE(card.NombreEdt->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    apptest::teclea(QStringLiteral("Jesús"));
    EXPECT_EQ(card.NombreEdt->text(), QStringLiteral("Jesús"));
    EXPECT_EQ(card.CodigoEdt->text().trimmed(), "00002");
    shot(p, "primer_mes_trabajador_nuevo");

    apptest::tecla(Qt::Key_Tab);
    apptest::tecla(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(personal.state(), data::DatasetState::Browse) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Personal.dbf", "CODI", "00002", "NOM").toString().trimmed(), QStringLiteral("Jesús"));
    EXPECT_EQ(p.rows("Personal.dbf"), 2);
}

// A new firm's worker card opens on a new worker. Ctrl+N on it, with nothing typed (only the
// defaults and the code it proposes), stores nothing and begins another new worker; once a name
// is typed, Ctrl+N keeps the worker, as before.
TEST(NewFirmFirstMonth, CtrlNOnAnUntouchedNewWorkerStoresNothing)
{
    // The firm's first category made, no worker yet (the card opens only once one exists).
    ShownProgram p({}, [](TDMGeneral &dm) {
        apptest::addRow(dm, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"}});
    });
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal) << p.answers.texts().join('|').toStdString();
    TFrmPersonal &card = *FrmPersonal;
    data::Dataset &personal = *p.dm().Personal;
    ASSERT_EQ(p.rows("Personal.dbf"), 0);
    ASSERT_EQ(personal.state(), data::DatasetState::Insert);
    apptest::clic(card.CodigoEdt);
    for (int i = 0; i < 2; ++i) {
        apptest::tecla(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(personal.state(), data::DatasetState::Insert) << i;
        EXPECT_EQ(p.rows("Personal.dbf"), 0) << i;
    }
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    apptest::clic(card.NombreEdt);
    apptest::teclea(QStringLiteral("Ana"));
    apptest::tecla(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(personal.state(), data::DatasetState::Insert);
    EXPECT_EQ(p.rows("Personal.dbf"), 1) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Personal.dbf", "CODI", "00001", "NOM").toString().trimmed(), QStringLiteral("Ana"));
    shot(p, "primer_mes_trabajador_sin_teclear");
    p.answers.answer(data::Answer::No);   // the card closing asks about the worker just begun
}

// "Ofertas..." with no works chosen yet: the box shows its mask alone, and nothing is said.
TEST(NewFirmFirstMonth, OffersWithoutAWorksSayNothing)
{
    ShownProgram p;
    p.dm().ObraActual.clear();
    p.main().Acciones->Trigger("Ofertas");
    settle();
    auto *w = p.main().MdiArea->activeSubWindow() ? qobject_cast<TFrmOfertas *>(p.main().MdiArea->activeSubWindow()->widget())
                                                  : nullptr;
    ASSERT_TRUE(w);
    // The box left empty, as a user tabs through it.
    apptest::clic(apptest::cajaDeTexto(w->ObraBox));
    apptest::tecla(Qt::Key_Tab);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    shot(p, "primer_mes_ofertas_sin_obra");
}

// The firm's first supplier, typed into the card as it opens: stored without a category while
// the firm has none. Once a category exists, a supplier without one is refused in Spanish and
// kept on the card.
TEST(NewFirmFirstMonth, TheFirstSupplierIsStoredBeforeAnyCategoryExists)
{
    ShownProgram p;
    p.main().Acciones->Trigger("Proveedores");
    settle();
    auto *card = p.main().MdiArea->activeSubWindow()
                     ? qobject_cast<TFrmProveedores *>(p.main().MdiArea->activeSubWindow()->widget())
                     : nullptr;
    ASSERT_TRUE(card);
    data::Dataset &prov = *p.dm().Proveedores;
    ASSERT_EQ(prov.state(), data::DatasetState::Insert);
    apptest::escribe(card->NombreEdt, QStringLiteral("Ferralla Norte, S.L."));
    EXPECT_EQ(card->CategoriaCombo->count(), 0);
    apptest::tecla(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(prov.state(), data::DatasetState::Browse);
    EXPECT_EQ(p.rows("PROVEEDOR.dbf"), 1);
    const QString codigo = prov.fieldByName("CODI").asString();
    EXPECT_EQ(p.field("PROVEEDOR.dbf", "CODI", codigo, "NOM").toString().trimmed(), "Ferralla Norte, S.L.");
    shot(p, "primer_mes_primer_proveedor");

    apptest::addRow(p.dm(), "Categorias.dbf", {{"CATEG", "SUM"}, {"DESCRIP", "Suministradores"}});
    p.dm().Categorias->refresh();
    apptest::tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(prov.state(), data::DatasetState::Insert);
    apptest::escribe(card->NombreEdt, QStringLiteral("Áridos del Ebro, S.A."));
    apptest::tecla(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(p.answers.texts().join('|').toStdString(), "El campo 'Categoría' debe tener un valor.");
    EXPECT_EQ(prov.state(), data::DatasetState::Insert);
    EXPECT_EQ(card->NombreEdt->text(), QStringLiteral("Áridos del Ebro, S.A."));
    EXPECT_EQ(p.rows("PROVEEDOR.dbf"), 1);
    p.answers.answer(data::Answer::No);   // the card closed at the end: the supplier not kept
}

// "+" on the categories' tool bar starts a row at its code: what is typed next is the code,
// then Tab and the description; the row is stored as typed.
TEST(NewFirmFirstMonth, TheCategoriesPlusStartsARowAtItsCode)
{
    ShownProgram p;
    p.main().Acciones->Trigger("Categorias");
    settle();
    ASSERT_TRUE(FrmCategorias);
    TFrmCategorias &w = *FrmCategorias;
    apptest::pulsa(w.NuevoBtn);
    apptest::teclea("SUM");
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea("Suministradores");
    apptest::tecla(Qt::Key_Return);
    shot(p, "primer_mes_categorias_nueva");
    apptest::pulsa(w.GuardarBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Categorias.dbf", "CATEG", "SUM", "DESCRIP").toString().trimmed(), "Suministradores");
    EXPECT_EQ(p.rows("Categorias.dbf"), 1);

    // The "+" of the main window's bar does the same, whatever cell was current.
    apptest::celda(w.CategoriasGrd, 0, "DESCRIP");
    apptest::pulsa(apptest::barraNavegacion(p.main()).AcNuevo);
    apptest::teclea("MAT");
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea("Materiales");
    apptest::tecla(Qt::Key_Return);
    apptest::pulsa(w.GuardarBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.field("Categorias.dbf", "CATEG", "MAT", "DESCRIP").toString().trimmed(), "Materiales");
    EXPECT_EQ(p.field("Categorias.dbf", "CATEG", "SUM", "DESCRIP").toString().trimmed(), "Suministradores");
    EXPECT_EQ(p.rows("Categorias.dbf"), 2);
}

// A new advance from the worker card: the year it is deducted in reads as a year ("2027"),
// not grouped as a quantity.
TEST(NewFirmFirstMonth, TheAdvanceDialogShowsItsYearWithoutGrouping)
{
    ShownProgram p({}, [](TDMGeneral &dm) {
        apptest::addRow(dm, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"}});
        apptest::addRow(dm, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "María"}, {"LLIN1", "Gil"}, {"CATEPRO", "001"}, {"ENACTIVO", true}});
    });
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    apptest::pulsa(FrmPersonal->AnticiposBtn);
    ASSERT_TRUE(FrmAnticipos);
    QString anyo, guardado;
    auto antes = TFrmAnticipos::EjecutaEntrada;
    TFrmAnticipos::EjecutaEntrada = [&](TFrmEntradaAnticipo &d) {
        d.show();
        settle();
        for (DBEditNum *e : d.findChildren<DBEditNum *>())
            if (e->Link()->Field() && e->Link()->Field()->fieldName() == QLatin1String("ANYDTO"))
                anyo = e->text();
        guardado = QString::number(p.dm().Anticipos->fieldByName("ANYDTO").asInteger());
        bvtest::Screenshot(d, "primer_mes_anticipo_nuevo");
        return int(QDialog::Rejected);
    };
    FrmAnticipos->NouApuntClick(true);
    TFrmAnticipos::EjecutaEntrada = antes;
    EXPECT_EQ(guardado, QString::number(QDate::currentDate().addMonths(1).year()));
    EXPECT_EQ(anyo.trimmed(), guardado);
}

// The materials page of the work-report window beside the works navigator: no label is drawn
// over a box of the supplier's row, or over anything else of the line's panel.
TEST(NewFirmFirstMonth, TheMaterialsPageBesideTheNavigatorHasNothingDrawnOverAnother)
{
    ShownProgram p({}, obraEnCurso);
    auto elige = works::EligeCarpetaObra;
    auto busca = works::BuscaObrasAbrir;
    works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
    works::BuscaObrasAbrir = nullptr;
    ASSERT_TRUE(p.main().Acciones->Trigger("AcAbrir"));
    settle();
    works::EligeCarpetaObra = elige;
    works::BuscaObrasAbrir = busca;
    ASSERT_TRUE(FrmDatos);
    ASSERT_TRUE(FrmDatos->isVisible());
    apptest::activa(&p.main());
    apptest::tecla(Qt::Key_F6);
    ASSERT_TRUE(FrmPartes);
    TFrmPartes &w = *FrmPartes;
    apptest::alaVista(w.NumAlbProv);
    QWidget *panel = w.NumAlbProv->parentWidget();
    QList<QWidget *> vistos;
    for (QObject *o : panel->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && c->isVisible() && !c->isWindow())
            vistos << c;
    for (int i = 0; i < vistos.size(); ++i)
        for (int j = i + 1; j < vistos.size(); ++j)
            EXPECT_FALSE(vistos[i]->geometry().intersects(vistos[j]->geometry()))
                << vistos[i]->metaObject()->className() << " " << vistos[i]->objectName().toStdString() << " "
                << (qobject_cast<QLabel *>(vistos[i]) ? qobject_cast<QLabel *>(vistos[i])->text().toStdString() : "") << " over "
                << vistos[j]->metaObject()->className() << " " << vistos[j]->objectName().toStdString() << " "
                << (qobject_cast<QLabel *>(vistos[j]) ? qobject_cast<QLabel *>(vistos[j])->text().toStdString() : "");
    shot(p, "primer_mes_partes_materiales_con_navegador");
}
