// The budget editor in the real program, typed into as a user does (a cell chosen, keys typed,
// Tab or Enter, the tree clicked): on a budget imported from a FIEBDC-3 sample, measurement
// quantities go to their own item whatever the tree does next, chapter footers add up what the
// chapter lists, and the "%" of each chapter is its share of the budget; a new item keeps the one
// typed before it, takes its first measurement and decomposition lines, its page titles and its
// formulas; decomposition lines take their type, note and a supplier that exists.

#include "ImportedBudgetEditor.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"
#include "../works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <map>

namespace {

QString s(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString();
}
double n(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asFloat();
}

// The amount a label or footer shows, read back ("37.687,58").
double importe(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// The main window as it looks now, saved in the temporary folder as `nombre`.png.
void foto(TFrmMain &main, const QString &nombre)
{
    settle();
    main.grab().save(QDir::temp().filePath(nombre + QStringLiteral(".png")));
    bvtest::Screenshot(main, nombre);
}

class BudgetEditorTyping : public ImportedBudgetEditor {
protected:
    void SetUp() override
    {
        abre(QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_carreteras-full.bc3"));
        if (w) {
            obra = w->DMObra();
            ASSERT_TRUE(obra);
        }
    }

    // Clicks a node of the tree.
    void clic(QTreeWidgetItem *node) { apptest::nodo(w->EstructuraTree, node); }
    QTreeWidgetItem *busca(QTreeWidgetItem *padre, const std::function<bool(QTreeWidgetItem *)> &cond)
    {
        for (int i = 0; i < padre->childCount(); ++i) {
            QTreeWidgetItem *c = padre->child(i);
            if (cond(c))
                return c;
            if (QTreeWidgetItem *d = busca(c, cond))
                return d;
        }
        return nullptr;
    }
    QTreeWidgetItem *raiz() { return w->EstructuraTree->topLevelItem(0); }
    // The first item node under `desde` that has measurement lines.
    QTreeWidgetItem *partidaConMedicion(QTreeWidgetItem *desde, QTreeWidgetItem *salvo = nullptr)
    {
        return busca(desde, [&](QTreeWidgetItem *c) {
            if (TFrmPresup::ImagenNodo(c) != works::BudgetTree::Item || c == salvo || (salvo && c->parent() == salvo->parent()))
                return false;
            data::Table &p = *obra->PointerPresup;
            p.gotoBookmark(TFrmPresup::RegistroNodo(c));
            data::Table m(*obra->DBObra, "MEDIC.DBF");
            m.setIndexFieldNames("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");
            m.open();
            m.setRange({s(p, "NOBRA"), s(p, "NUMPRE"), s(p, "MASTER"), s(p, "SUBCAP")});
            return !m.isEmpty();
        });
    }

    // Types `texto` in the cell of row `fila`, column `campo`, as a user does: the cell is
    // clicked, the first key opens its editor with it (or, when Tab left the editor open there,
    // what it holds is typed over), the rest is typed there, and `salida` (Tab, Enter) leaves it.
    void teclea(DBGrid *g, int fila, const char *campo, const QString &texto, Qt::Key salida = Qt::Key_Tab)
    {
        apptest::celda(g, fila, campo);
        if (g->OpenEditor()) {
            // The cell was being edited already (Tab brought the editor there): what it holds is
            // selected and typed over.
            apptest::tecla(Qt::Key_A, Qt::ControlModifier);
            apptest::teclea(texto);
        } else {
            apptest::teclea(texto.left(1));
            ASSERT_TRUE(g->OpenEditor()) << campo << ": typing opens no editor";
            apptest::teclea(texto.mid(1));
        }
        apptest::tecla(salida);
    }

    // CANT of every item of the budget by record number.
    std::map<uint32_t, double> cantidades()
    {
        std::map<uint32_t, double> out;
        data::Table p(*obra->DBObra, "CODPRE.DBF");
        p.open();
        for (p.first(); !p.eof(); p.next())
            if (p.fieldByName("NIVEL").asInteger() == 9)
                out[p.recNo()] = n(p, "CANT");
        return out;
    }
    // The sum of the measurement lines of the item of record `recno`.
    double sumaLineas(uint32_t recno)
    {
        data::Table p(*obra->DBObra, "CODPRE.DBF");
        p.open();
        p.gotoBookmark(recno);
        data::Table m(*obra->DBObra, "MEDIC.DBF");
        m.setIndexFieldNames("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");
        m.open();
        m.setRange({s(p, "NOBRA"), s(p, "NUMPRE"), s(p, "MASTER"), s(p, "SUBCAP")});
        double sum = 0;
        for (m.first(); !m.eof(); m.next()) {
            auto dim = [&](const char *f) { return n(m, f) == 0 ? 1.0 : n(m, f); };
            sum += n(m, "CANT") * dim("DIM1") * dim("DIM2") * dim("DIM3");
        }
        return sum;
    }
    // The TOTAL column of the items grid, summed over the rows it lists.
    double sumaFilas()
    {
        DatasetModel *m = w->PartidasGrid->Model();
        const int col = m->ColumnOfField("TOTAL");
        EXPECT_GE(col, 0);
        double sum = 0;
        for (int r = 0; r < m->rowCount(); ++r)
            sum += importe(m->data(m->index(r, col)).toString());
        return sum;
    }
    QString pieTotal()
    {
        const int col = w->PartidasGrid->Model()->ColumnOfField("TOTAL");
        return w->PartidasGrid->FooterText(col);
    }

    TDMObra *obra = nullptr;
};

} // namespace

TEST_F(BudgetEditorTyping, AQuantityTypedOnAnItemsLinesStaysWithThatItemWhateverTheTreeDoesNext)
{
    QTreeWidgetItem *a = partidaConMedicion(raiz());
    ASSERT_TRUE(a);
    clic(a);
    const uint32_t recA = TFrmPresup::RegistroNodo(a);
    ASSERT_EQ(obra->Presup->recNo(), recA);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    ASSERT_GT(w->MedicionesGrid->Model()->rowCount(), 0);
    const std::map<uint32_t, double> antes = cantidades();

    // The quantity typed in the first line, and Tab to the next cell; then a click in the tree
    // on an item of another chapter.
    teclea(w->MedicionesGrid, 0, "CANT", "7");
    ASSERT_TRUE(obra->Medicion->editing());
    QTreeWidgetItem *b = partidaConMedicion(raiz(), a);
    ASSERT_TRUE(b);
    clic(b);
    EXPECT_FALSE(obra->Medicion->editing());

    const std::map<uint32_t, double> despues = cantidades();
    EXPECT_NEAR(despues.at(recA), sumaLineas(recA), 0.001) << "the item of the lines takes their sum";
    EXPECT_NE(despues.at(recA), antes.at(recA));
    for (const auto &[recno, cant] : antes)
        if (recno != recA)
            EXPECT_DOUBLE_EQ(despues.at(recno), cant) << "item " << recno << " changed";
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}

TEST_F(BudgetEditorTyping, TheMeasurementPageShowsItsTotalsFormattedAndUpToDateAfterEnter)
{
    QTreeWidgetItem *a = partidaConMedicion(raiz());
    ASSERT_TRUE(a);
    clic(a);
    const uint32_t recA = TFrmPresup::RegistroNodo(a);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    DBGrid *g = w->MedicionesGrid;
    DatasetModel *m = g->Model();
    ASSERT_GT(m->rowCount(), 0);
    const int desc = m->ColumnOfField("DESC"), total = m->ColumnOfField("TOTLIN"), cant = m->ColumnOfField("CANT");
    ASSERT_GE(total, 0);
    // The line's TOTAL reads as its quantities do: thousands grouped, three decimals.
    const auto celda = [&](int fila, int col) { return m->data(m->index(fila, col)).toString(); };
    for (int r = 0; r < m->rowCount(); ++r) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{3}$")).match(celda(r, total)).hasMatch())
            << "row " << r << ": " << celda(r, total).toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral(",\\d{3}$")).match(celda(r, cant)).hasMatch()) << celda(r, cant).toStdString();
    }

    // A quantity typed and Enter, the item still shown: its sum, its amount and the line's
    // total follow at once, as they read once the item is left and shown again.
    teclea(g, 0, "CANT", "7", Qt::Key_Return);
    EXPECT_FALSE(obra->Medicion->editing());
    const double suma = sumaLineas(recA);
    const QString pie = g->FooterText(desc);
    EXPECT_EQ(pie, QStringLiteral("Suma Medición : ") + data::FormatFloat(QStringLiteral("###,###,##0.00"), suma));
    const QString lineaTotal = celda(0, total);
    EXPECT_EQ(importe(lineaTotal), importe(data::FormatFloat(QStringLiteral("###,###,##0.000"),
                                                             n(*obra->Medicion, "TOTLIN"))));
    const QString etiqueta = w->TotalLblW->text();
    const QString cabecera = w->Panel2Lbl->text();
    foto(program->main(), "BudgetEditor_mediciones");

    QTreeWidgetItem *b = partidaConMedicion(raiz(), a);
    ASSERT_TRUE(b);
    clic(b);
    clic(a);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    EXPECT_EQ(g->FooterText(desc), pie);
    EXPECT_EQ(w->TotalLblW->text(), etiqueta);
    EXPECT_EQ(w->Panel2Lbl->text(), cabecera);
    EXPECT_EQ(celda(0, total), lineaTotal);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}

TEST_F(BudgetEditorTyping, ChapterFootersAndSharesAddUpWhatTheyListAfterAMeasurementIsTyped)
{
    // A first-level chapter whose items sit in sub-chapters: its rows are the sub-chapters.
    QTreeWidgetItem *capitulo = nullptr;
    for (int i = 0; i < raiz()->childCount() && !capitulo; ++i) {
        QTreeWidgetItem *c = raiz()->child(i);
        if (c->childCount() > 0 && works::BudgetTree::IsChapterImage(TFrmPresup::ImagenNodo(c->child(0))) &&
            partidaConMedicion(c))
            capitulo = c;
    }
    ASSERT_TRUE(capitulo);
    QTreeWidgetItem *partida = partidaConMedicion(capitulo);
    ASSERT_TRUE(partida);

    auto comprueba = [&](const char *cuando) {
        clic(capitulo);
        EXPECT_NEAR(importe(pieTotal()), sumaFilas(), 0.011) << cuando;
        EXPECT_EQ(w->TotalLblW->text(), pieTotal()) << cuando;
        // The budget: each chapter's "%" is its share of the budget's total.
        clic(raiz());
        DatasetModel *m = w->PartidasGrid->Model();
        const int total = m->ColumnOfField("TOTAL"), por = m->ColumnOfField("POROBRA");
        ASSERT_GE(por, 0);
        const double presupuesto = importe(pieTotal());
        ASSERT_GT(presupuesto, 0);
        double suma = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const double share = importe(m->data(m->index(r, por)).toString());
            EXPECT_NEAR(share, importe(m->data(m->index(r, total)).toString()) / presupuesto * 100, 0.05)
                << cuando << " row " << r;
            suma += share;
        }
        EXPECT_NEAR(suma, 100, 0.5) << cuando;
    };
    comprueba("as imported");
    foto(program->main(), "BudgetEditor_presupuesto");

    // A measurement typed on an item of the chapter, Enter, and back to the chapter in the tree.
    clic(partida);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    teclea(w->MedicionesGrid, 0, "CANT", "3", Qt::Key_Return);
    comprueba("after typing a measurement");
    // and the same while the chapter is shown: its items grid, a double click on an item's
    // quantity, the lines typed there.
    QTreeWidgetItem *sub = partida->parent();
    clic(sub);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    teclea(w->MedicionesGrid, 0, "CANT", "5", Qt::Key_Return);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(0));
    settle();
    w->PartidasGrid->setFocus();
    EXPECT_NEAR(importe(pieTotal()), sumaFilas(), 0.011) << "the sub-chapter shown";
    comprueba("after typing in the sub-chapter");
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}

TEST_F(BudgetEditorTyping, ANewItemKeepsTheOneTypedBeforeAndTakesItsFirstLines)
{
    // A chapter that lists items.
    QTreeWidgetItem *partida = partidaConMedicion(raiz());
    ASSERT_TRUE(partida);
    QTreeWidgetItem *capitulo = partida->parent();
    clic(capitulo);
    const int filas = w->PartidasGrid->Model()->rowCount();

    // "Nueva Partida...", a name typed in its row, and "Nueva Partida..." again: the first one
    // is asked about and kept.
    w->NuevaPartida1->trigger();
    settle();
    ASSERT_EQ(obra->Presup->state(), data::DatasetState::Insert);
    teclea(w->PartidasGrid, w->PartidasGrid->Model()->CurrentRow(), "DENOMPRE", "Bordillo de granito", Qt::Key_Tab);
    answers.answer(data::Answer::Yes);
    w->NuevaPartida1->trigger();
    settle();
    EXPECT_EQ(answers.texts().value(0), "Presup\n¿ Desea Guardar los cambios ?") << answers.texts().join("|").toStdString();
    ASSERT_EQ(obra->Presup->state(), data::DatasetState::Insert);
    teclea(w->PartidasGrid, w->PartidasGrid->Model()->CurrentRow(), "DENOMPRE", "Rigola", Qt::Key_Tab);
    answers.clear();

    // Its measurement page: a title at once, and the first line as the grid is entered.
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    settle();
    EXPECT_EQ(obra->Presup->state(), data::DatasetState::Browse) << "leaving the items page keeps the new item";
    EXPECT_TRUE(w->Panel2Lbl->text().contains("Rigola")) << w->Panel2Lbl->text().toStdString();
    apptest::clic(w->MedicionesGrid->viewport(), QPoint(8, 8));
    ASSERT_EQ(w->MedicionesGrid->Model()->rowCount(), 1) << "entering the grid starts the first line";
    teclea(w->MedicionesGrid, 0, "DESC", "Tramo norte", Qt::Key_Tab);
    teclea(w->MedicionesGrid, 0, "CANT", "2", Qt::Key_Tab);
    teclea(w->MedicionesGrid, 0, "DIM1", "12", Qt::Key_Return);
    // The navigator's "+" adds another line, and a formula typed in it is its units.
    QAction *mas = w->MedNavegador->findChild<QAction *>("MedNavegadorInsertar");
    ASSERT_TRUE(mas);
    mas->trigger();
    settle();
    ASSERT_EQ(w->MedicionesGrid->Model()->rowCount(), 2);
    teclea(w->MedicionesGrid, w->MedicionesGrid->Model()->CurrentRow(), "FORMULA", "2*0,25", Qt::Key_Return);
    obra->Medicion->post();
    settle();
    EXPECT_DOUBLE_EQ(n(*obra->Medicion, "CANT"), 0.5);
    // Ins adds a third before the current one.
    ASSERT_TRUE(w->MedicionesGrid->hasFocus() || w->MedicionesGrid->isAncestorOf(QApplication::focusWidget()));
    apptest::tecla(Qt::Key_Insert);
    EXPECT_EQ(obra->Medicion->state(), data::DatasetState::Insert);
    teclea(w->MedicionesGrid, w->MedicionesGrid->Model()->CurrentRow(), "CANT", "4", Qt::Key_Return);
    obra->Medicion->post();
    settle();
    EXPECT_EQ(w->MedicionesGrid->Model()->rowCount(), 3);

    // Its decomposition page takes a first line too; each line its type, a note and a supplier.
    apptest::pestana(w->PresupControl, w->PresupControl->widget(2));
    settle();
    apptest::clic(w->DescompuestoGrid->viewport(), QPoint(8, 8));
    ASSERT_EQ(w->DescompuestoGrid->Model()->rowCount(), 1);
    teclea(w->DescompuestoGrid, 0, "DESCLINEA", "Granito", Qt::Key_Tab);
    teclea(w->DescompuestoGrid, 0, "PRECIO", "15", Qt::Key_Return);
    obra->Descompuesto->post();
    settle();
    EXPECT_EQ(s(*obra->Descompuesto, "TIPO"), "0");
    QAction *materiales = nullptr;
    for (QAction *a : w->TipoLinea->actions())
        if (a->text() == "Materiales...")
            materiales = a;
    ASSERT_TRUE(materiales);
    materiales->trigger();
    obra->Descompuesto->post();
    EXPECT_EQ(s(*obra->Descompuesto, "TIPO"), "1");
    w->RespondeNotasLinea = [](TFrmNotasDBGeneral &d) {
        EXPECT_EQ(d.windowTitle(), "Notas de Granito");
        d.DBMemo1->ReplaceText("Granito gris Quintana");
        return true;
    };
    w->NotasdeLinea1->trigger();
    settle();
    EXPECT_EQ(s(*obra->Descompuesto, "NOTALIN"), "Granito gris Quintana");
    // A supplier that does not exist is refused; "1" is supplier 00001 when there is one.
    teclea(w->DescompuestoGrid, 0, "CODPROV", "7", Qt::Key_Return);
    EXPECT_TRUE(answers.texts().contains("El Proveedor no existe")) << answers.texts().join("|").toStdString();
    if (obra->Descompuesto->editing())
        obra->Descompuesto->cancel();
    EXPECT_EQ(s(*obra->Descompuesto, "CODPROV"), "");
    {
        data::Table &prov = *program->session.general->ProveedoresAux;
        prov.append();
        prov.fieldByName("CODI").setAsString("00001");
        prov.fieldByName("NOM").setAsString("Granitos del Norte");
        prov.post();
    }
    answers.clear();
    teclea(w->DescompuestoGrid, 0, "CODPROV", "1", Qt::Key_Return);
    obra->Descompuesto->post();
    settle();
    EXPECT_EQ(s(*obra->Descompuesto, "CODPROV"), "00001");
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    foto(program->main(), "BudgetEditor_descomposicion");
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    foto(program->main(), "BudgetEditor_mediciones");

    // Both items were kept, in the chapter shown.
    clic(capitulo);
    EXPECT_EQ(w->PartidasGrid->Model()->rowCount(), filas + 2);
    data::Table p(*obra->DBObra, "CODPRE.DBF");
    p.open();
    EXPECT_TRUE(p.locate("DENOMPRE", {"Bordillo de granito"}));
    ASSERT_TRUE(p.locate("DENOMPRE", {"Rigola"}));
    EXPECT_DOUBLE_EQ(n(p, "CANT"), 2 * 12 + 0.5 + 4);
    EXPECT_DOUBLE_EQ(n(p, "PREMOB"), 15);
    EXPECT_DOUBLE_EQ(n(p, "TOTMAT"), 15) << "the materials line prices the item's materials";
}

TEST_F(BudgetEditorTyping, ARowTheTreeCannotReadIsToldAndTheRestIsShown)
{
    int nodos = 0;
    for (QTreeWidgetItemIterator it(w->EstructuraTree); *it; ++it)
        ++nodos;
    // A row of a second budget that another workstation never finished writing.
    const CutRow cortado = appendCutRow(program->root.path() + "/Casa", "CODPRE.DBF", "0002");

    // "Actualizar Arbol": the tree of the budget is there, and the user is told which record of
    // which table could not be read (the grid, which reads the table too, may tell it again).
    apptest::clic(w->ActBtnPnl);
    settle();
    ASSERT_GE(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith("No se pueden leer 1 registro(s) de CODPRE.DBF (" + QString::number(cortado.recno) + ")"))
        << answers.texts().join(" | ").toStdString();
    int despues = 0;
    for (QTreeWidgetItemIterator it(w->EstructuraTree); *it; ++it)
        ++despues;
    EXPECT_EQ(despues, nodos);
    EXPECT_EQ(w->EstructuraTree->currentItem(), w->EstructuraTree->topLevelItem(0));
    cortado.Mend();
}
