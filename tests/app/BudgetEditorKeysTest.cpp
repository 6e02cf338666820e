// The budget editor of a works whose budget came from a FIEBDC-3 file, in the real program: the
// tree is as wide as its chapters' codes and names need (ten subchapters whose names begin
// alike read apart), and shows a node's whole text on hover; Esc in the items grid drops what
// was typed into the cell and asks nothing; Down from an edited row stores it, as in every
// grid.

#include "ImportedBudgetEditor.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// A budget as an estimating program writes it: one chapter with ten subchapters whose names
// begin alike, each with one item.
QByteArray presupuestoBc3()
{
    QByteArray b;
    b += "~V|Prueba|FIEBDC-3/2007|Prueba||ANSI|Presupuesto de prueba|3|8||\r\n";
    b += "~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|0\\13\\6\\\\21|\\2\\\\\\3\\\\2\\2\\2\\\\2\\3\\EUR\\||\r\n";
    b += "~C|OBRA##||Urbanizacion|0|010126|0|\r\n";
    b += "~D|OBRA##|CAPITULO1#\\\\1\\|\r\n";
    b += "~C|CAPITULO1#||CAPITULO1 URBANIZACION DE LA PARCELA|0|010126|0|\r\n";
    QByteArray hijos;
    for (int i = 1; i <= 10; ++i)
        hijos += QStringLiteral("CAPITULO1.%1#\\\\1\\").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    b += "~D|CAPITULO1#|" + hijos + "|\r\n";
    for (int i = 1; i <= 10; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        b += "~C|CAPITULO1." + n + "#||CAPITULO1 SUBCAPITULO " + n + " RED DE SANEAMIENTO TRAMO " + n + "|0|010126|0|\r\n";
        b += "~D|CAPITULO1." + n + "#|P" + n + "\\\\2\\|\r\n";
        b += "~C|P" + n + "|m|Tuberia de PVC de 200 mm tramo " + n + "|" + QByteArray::number(10 + i) + "|010126|0|\r\n";
    }
    return b;
}

class BudgetEditorKeys : public ImportedBudgetEditor {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString bc3 = tmp.filePath("parcela.bc3");
        {
            QFile f(bc3);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(presupuestoBc3());
        }
        abre(bc3);
    }
    // The stored DENOMPRE of the budget row coded `codigo`, read from the file.
    QString guardado(const QString &codigo)
    {
        data::Connection c(program->root.path() + "/Casa");
        data::Table t(c, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["CODIGO"].asString().trimmed() == codigo)
                return t["DENOMPRE"].asString().trimmed();
        return {};
    }
    QTreeWidgetItem *nodoQueEmpieza(const QString &texto)
    {
        for (QTreeWidgetItemIterator it(w->EstructuraTree); *it; ++it)
            if ((*it)->text(0).contains(texto))
                return *it;
        return nullptr;
    }

    QTemporaryDir tmp;
};

} // namespace

TEST_F(BudgetEditorKeys, TheTreeReadsEverySubchapterWholeOrOnHover)
{
    QTreeWidget *arbol = w->EstructuraTree;
    QTreeWidgetItem *capitulo = nodoQueEmpieza("URBANIZACION DE LA PARCELA");
    ASSERT_TRUE(capitulo);
    capitulo->setExpanded(true);
    settle();
    int subcapitulos = 0;
    const QFontMetrics fm(arbol->font());
    QSet<QString> vistos;
    for (int i = 0; i < capitulo->childCount(); ++i) {
        QTreeWidgetItem *n = capitulo->child(i);
        if (!n->text(0).contains("SUBCAPITULO"))
            continue;
        ++subcapitulos;
        arbol->scrollToItem(n);
        const QRect r = arbol->visualItemRect(n);
        // What the row shows in the room the tree gives it, cut as the tree cuts it: the code
        // and the words that tell the subchapters apart are there.
        const int sitio = arbol->viewport()->width() - r.left() - arbol->iconSize().width() - 8;
        const QString visto = fm.elidedText(n->text(0), Qt::ElideRight, sitio);
        EXPECT_TRUE(visto.contains(QStringLiteral("SUBCAPITULO %1").arg(subcapitulos, 2, 10, QLatin1Char('0'))))
            << visto.toStdString();
        vistos << visto;
        // And the pointer over it shows it whole.
        QHelpEvent help(QEvent::ToolTip, r.center(), arbol->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(arbol->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), n->text(0));
    }
    EXPECT_EQ(subcapitulos, 10);
    EXPECT_EQ(vistos.size(), 10);
    QToolTip::hideText();
    // The grids beside it keep most of the window.
    EXPECT_LT(w->PanelArbre->width(), w->width() / 2);
    bvtest::Screenshot(program->main(), "presupuesto_arbol_subcapitulos");
}

// Esc in a cell being typed drops what was typed, as in every grid, and asks nothing (the
// program is not left); Down from a row typed into stores it and goes to the next.
TEST_F(BudgetEditorKeys, EscDropsTheCellTypedAndDownStoresTheRow)
{
    QTreeWidgetItem *capitulo = nodoQueEmpieza("URBANIZACION DE LA PARCELA");
    ASSERT_TRUE(capitulo);
    apptest::nodo(w->EstructuraTree, capitulo);
    DBGrid *g = w->PartidasGrid;
    ASSERT_GE(g->model()->rowCount(), 10);
    data::Dataset &presup = *w->DMObra()->Presup;
    const int col = g->Model()->ColumnOfField("DENOMPRE");
    ASSERT_GE(col, 0);
    const QString antes = g->model()->index(0, col).data().toString().trimmed();
    const QString codigo = g->model()->index(0, g->Model()->ColumnOfField("CODIGO")).data().toString().trimmed();
    ASSERT_FALSE(codigo.isEmpty());
    ASSERT_EQ(guardado(codigo), antes);

    apptest::celda(g, 0, "DENOMPRE");
    apptest::teclea("Tramo sin terminar");
    apptest::tecla(Qt::Key_Escape);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(program->main().isVisible());
    EXPECT_FALSE(presup.editing());
    EXPECT_EQ(g->model()->index(0, col).data().toString().trimmed(), antes);
    EXPECT_EQ(guardado(codigo), antes);
    // Esc again on the grid, nothing being typed: still nothing asked.
    apptest::tecla(Qt::Key_Escape);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();

    apptest::celda(g, 0, "DENOMPRE");
    apptest::tecla(Qt::Key_A, Qt::ControlModifier);
    apptest::teclea("RED DE SANEAMIENTO NORTE");
    apptest::tecla(Qt::Key_Down);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_FALSE(presup.editing());
    EXPECT_EQ(g->Model()->CurrentRow(), 1);
    EXPECT_EQ(guardado(codigo), "RED DE SANEAMIENTO NORTE");

    // The cell left with Enter first, the row still being typed into: Down stores it too.
    const QString segundo = g->model()->index(1, g->Model()->ColumnOfField("CODIGO")).data().toString().trimmed();
    apptest::celda(g, 1, "DENOMPRE");
    apptest::tecla(Qt::Key_A, Qt::ControlModifier);
    apptest::teclea("RED DE SANEAMIENTO SUR");
    apptest::tecla(Qt::Key_Return);
    apptest::tecla(Qt::Key_Down);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_FALSE(presup.editing());
    EXPECT_EQ(guardado(segundo), "RED DE SANEAMIENTO SUR");
    bvtest::Screenshot(program->main(), "presupuesto_fila_guardada_con_abajo");
}
