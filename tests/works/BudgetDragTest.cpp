// Drag and drop in the budget window, opened through the main window's own commands on a
// works with two small budgets. Drops are delivered to the views as the windowing system
// delivers them (a QDropEvent with the window's own payload on the view's viewport), so the
// window's handlers, the works module's rules and the files underneath all take part.

#include "support/TestDataRoot.h"
#include "BudgetWindowFixture.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/ProgramSetup.h"
#include "works/ArrastrePresupuesto.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/TDMObra.h"
#include "works/ui/ArrastreVista.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksUiWiring.h"
#include "works/ui/budget/PresupBasePrecios.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using workstest::settle;

QString str(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asString().trimmed();
}

// One budget row as the test writes and reads it.
struct Row {
    QString numpre;
    int nivel;
    QString master, codigo, cap, subcap;
    double orden;
    QString denom;
};

class BudgetDrag : public workstest::BudgetWindowFixture {
protected:
    void SetUp() override
    {
        Prepara("BvArrastre");
        works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
        escribePresupuestos();
    }

    // Budget 0001: chapter 01 with items A1..A3 (orders 10, 20, 30) and sub-chapter 01.001 with
    // item T1 (measurement lines and five decomposition lines ordered 1..5); chapter 02 with
    // item F1, whose number 0001 chapter 01 also uses. Budget 0002: chapter 01 with item V1.
    // Every row has its certification mirror.
    void escribePresupuestos()
    {
        data::Connection obra(root + "Casa");
        data::Table p(obra, "CODPRE.DBF"), m(obra, "MEDIC.DBF"), d(obra, "DESCOMP.dbf"), c(obra, "CODCERT.dbf"),
            t(obra, "TOTALES.DBF");
        for (data::Table *x : {&p, &m, &d, &c, &t})
            x->open();
        const std::vector<Row> rows = {
            {"0001", 0, "00", "00", "00", "0000", 0, "Reforma"},
            {"0001", 1, "00", "01", "01", "0000", 10, "Albañilería"},
            {"0001", 2, "01", "01.001", "01", "0000", 10, "Tabiques"},
            {"0001", 9, "01", "A1", "01", "0001", 10, "Item A1"},
            {"0001", 9, "01", "A2", "01", "0002", 20, "Item A2"},
            {"0001", 9, "01", "A3", "01", "0003", 30, "Item A3"},
            {"0001", 9, "01.001", "T1", "01", "0001", 10, "Tabique T1"},
            {"0001", 1, "00", "02", "02", "0000", 20, "Fontanería"},
            {"0001", 9, "02", "F1", "02", "0001", 10, "Tubo F1"},
            {"0002", 0, "00", "00", "00", "0000", 0, "Anexo"},
            {"0002", 1, "00", "01", "01", "0000", 10, "Varios"},
            {"0002", 9, "01", "V1", "01", "0001", 10, "Item V1"},
        };
        for (const Row &r : rows) {
            for (data::Table *x : {&p, &c}) {
                x->append();
                x->fieldByName("NOBRA").setAsString("001/2026");
                x->fieldByName("NUMPRE").setAsString(r.numpre);
                x->fieldByName("NIVEL").setAsInteger(r.nivel);
                x->fieldByName("MASTER").setAsString(r.master);
                x->fieldByName("CODIGO").setAsString(r.codigo);
                x->fieldByName("CAP").setAsString(r.cap);
                x->fieldByName("SUBCAP").setAsString(r.subcap);
                x->fieldByName("ORDEN").setAsFloat(r.orden);
                x->fieldByName("DENOMPRE").setAsString(r.denom);
                if (x->findField("CANT"))
                    x->fieldByName("CANT").setAsFloat(r.nivel == 9 ? 2 : 1);
                x->fieldByName("PREMOB").setAsFloat(r.nivel == 9 ? 10 : 0);
                x->post();
            }
        }
        auto linea = [](data::Table &x, const char *master, const char *subcap, double orden) {
            x.append();
            x.fieldByName("NPRE").setAsString("001/2026");
            x.fieldByName("NUMPRE").setAsString("0001");
            x.fieldByName("MASTER").setAsString(master);
            x.fieldByName("SUBCAP").setAsString(subcap);
            x.fieldByName("ORDEN").setAsFloat(orden);
        };
        for (int k = 1; k <= 5; ++k) {
            linea(d, "01.001", "0001", k);
            d.fieldByName("CODIGO").setAsString(QString("MO%1").arg(k));
            d.fieldByName("DESCLINEA").setAsString(QString("Linea %1").arg(k));
            d.fieldByName("TIPO").setAsString("0");
            d.fieldByName("CANT").setAsFloat(1);
            d.fieldByName("FACTOR").setAsFloat(1);
            d.fieldByName("PRECIO").setAsFloat(2);
            d.post();
            t.append();
            t.fieldByName("NUMPRE").setAsString("0001");
            t.fieldByName("CODIGO").setAsString(QString("MO%1").arg(k));
            t.fieldByName("PRECIO").setAsFloat(2);
            t.post();
        }
        for (const char *master : {"01.001", "02"}) {
            linea(m, master, "0001", 10);
            m.fieldByName("DESC").setAsString("Planta baja");
            m.fieldByName("CANT").setAsFloat(2);
            m.post();
        }
    }

    TFrmPresup *abre()
    {
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
        settle();
        return FrmPresup.data();
    }

    // Every budget row of the works, by its code within its budget.
    std::map<QString, Row> filas(TDMObra *obra, const char *file = "CODPRE.DBF")
    {
        data::Table t(*obra->DBObra, file);
        t.open();
        std::map<QString, Row> out;
        for (t.first(); !t.eof(); t.next()) {
            const Row r{str(t, "NUMPRE"), t.fieldByName("NIVEL").asInteger(), str(t, "MASTER"), str(t, "CODIGO"),
                        str(t, "CAP"),    str(t, "SUBCAP"), t.fieldByName("ORDEN").asFloat(), str(t, "DENOMPRE")};
            out[r.numpre + ":" + r.codigo] = r;
        }
        return out;
    }

    // The certification mirror agrees with the budget: one mirror per row, on the row's key.
    void mirrorsAgree(TDMObra *obra)
    {
        std::multiset<QString> budget, mirror;
        for (auto [file, out] : {std::pair{"CODPRE.DBF", &budget}, std::pair{"CODCERT.dbf", &mirror}}) {
            data::Table t(*obra->DBObra, file);
            t.open();
            for (t.first(); !t.eof(); t.next())
                out->insert(QString("%1|%2|%3|%4|%5").arg(str(t, "NUMPRE"), str(t, "MASTER")).arg(t.fieldByName("NIVEL").asInteger())
                                .arg(t.fieldByName("ORDEN").asFloat()).arg(str(t, "SUBCAP")));
        }
        EXPECT_EQ(budget, mirror);
        EXPECT_EQ(std::set<QString>(budget.begin(), budget.end()).size(), budget.size()) << "two rows share a key";
    }

    // Lines of MEDIC or DESCOMP by (NUMPRE, MASTER, SUBCAP).
    int lineas(TDMObra *obra, const char *file, const QString &numpre, const QString &master, const QString &subcap)
    {
        data::Table t(*obra->DBObra, file);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += str(t, "NUMPRE") == numpre && str(t, "MASTER") == master && str(t, "SUBCAP") == subcap;
        return n;
    }

    data::Bookmark recno(TDMObra *obra, const QString &numpre, const QString &codigo)
    {
        data::Table t(*obra->DBObra, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (str(t, "NUMPRE") == numpre && str(t, "CODIGO") == codigo)
                return t.recNo();
        return 0;
    }

    void muestra(TFrmPresup *w, data::Bookmark fila)
    {
        QTreeWidgetItem *n = w->NodoDeRegistro(fila);
        ASSERT_TRUE(n);
        w->EstructuraTree->setCurrentItem(n);
        settle();
    }

    // Sends what the windowing system sends when a drag carrying `fila` from `origen` of `w`
    // is let go at `punto` of `vista`; returns whether the view took the drop.
    bool suelta(TFrmPresup *w, QAbstractItemView *vista, const QString &origen, data::Bookmark fila, const QPoint &punto)
    {
        std::unique_ptr<QMimeData> mime(ArrastreVista::Carga(w, origen, fila));
        QDragMoveEvent over(punto, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier, QEvent::DragEnter);
        QCoreApplication::sendEvent(vista->viewport(), &over);
        if (!over.isAccepted())
            return false;
        QDropEvent drop(QPointF(punto), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vista->viewport(), &drop);
        settle();
        return drop.isAccepted();
    }

    // The tree: the node of `origen` dropped on the node of `destino` (0: below every node).
    bool sueltaEnArbol(TFrmPresup *w, data::Bookmark origen, data::Bookmark destino)
    {
        QPoint punto(5, w->EstructuraTree->viewport()->height() - 2);
        if (destino) {
            QTreeWidgetItem *n = w->NodoDeRegistro(destino);
            EXPECT_TRUE(n);
            if (!n)
                return false;
            w->EstructuraTree->scrollToItem(n);
            punto = w->EstructuraTree->visualItemRect(n).center();
        }
        return suelta(w, w->EstructuraTree, "EstructuraTree", origen, punto);
    }

    int filaDe(DBGrid *g, data::Bookmark b)
    {
        for (int r = 0; r < g->Model()->rowCount(); ++r) {
            data::Bookmark x = 0;
            g->DataSource()->withRowAt(r, [&] { x = g->DataSource()->recNo(); });
            if (x == b)
                return r;
        }
        return -1;
    }

    // A grid: the row `movido` marked and dropped on the row `destino`.
    bool sueltaEnRejilla(TFrmPresup *w, DBGrid *g, const QString &nombre, data::Bookmark movido, data::Bookmark destino)
    {
        g->Model()->UnselectAll();
        g->Model()->SetSelected(filaDe(g, movido), true);
        const int r = filaDe(g, destino);
        EXPECT_GE(r, 0);
        g->scrollTo(g->Model()->index(r, 1));
        return suelta(w, g, nombre, movido, g->visualRect(g->Model()->index(r, 1)).center());
    }

};

TEST_F(BudgetDrag, ItemsDroppedInTheGridTakeTheMidpointAndAreRenumberedWhenNoRoomIsLeft)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    const data::Bookmark a1 = recno(obra, "0001", "A1"), a2 = recno(obra, "0001", "A2"), a3 = recno(obra, "0001", "A3");
    muestra(w, recno(obra, "0001", "01"));
    DBGrid *g = w->PartidasGrid;

    // 10, 20, 30: the third dropped on the second takes 15, on the first 5.
    EXPECT_TRUE(sueltaEnRejilla(w, g, "PartidasGrid", a3, a2));
    EXPECT_DOUBLE_EQ(filas(obra)["0001:A3"].orden, 15);
    EXPECT_TRUE(g->Model()->SelectedList().isEmpty());
    EXPECT_TRUE(sueltaEnRejilla(w, g, "PartidasGrid", a3, a1));
    EXPECT_DOUBLE_EQ(filas(obra)["0001:A3"].orden, 5);
    mirrorsAgree(obra);

    // Two rows marked, or a drag from another grid or another window: nothing happens.
    g->Model()->SelectAll();
    std::unique_ptr<QMimeData> mime(ArrastreVista::Carga(w, "PartidasGrid", a1));
    QDropEvent drop(QPointF(g->visualRect(g->Model()->index(filaDe(g, a2), 1)).center()), Qt::MoveAction, mime.get(),
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g->viewport(), &drop);
    g->Model()->UnselectAll();
    EXPECT_FALSE(suelta(w, g, "MedicionesGrid", a1, g->visualRect(g->Model()->index(0, 1)).center()));
    {
        std::unique_ptr<QMimeData> ajeno(ArrastreVista::Carga(main.get(), "PartidasGrid", a1));
        QDragMoveEvent over(QPoint(20, 20), Qt::MoveAction, ajeno.get(), Qt::LeftButton, Qt::NoModifier, QEvent::DragEnter);
        QCoreApplication::sendEvent(g->viewport(), &over);
        EXPECT_FALSE(over.isAccepted());
    }
    const auto antes = filas(obra);
    EXPECT_DOUBLE_EQ(antes.at("0001:A1").orden, 10);
    EXPECT_DOUBLE_EQ(antes.at("0001:A2").orden, 20);

    // Dropping two rows in front of each other in turn halves their gap each time: once the
    // three decimals give no room, the chapter's items are numbered 10, 20, 30 in their new
    // order; no two rows ever share an order (nor their mirrors).
    data::Bookmark x = a1, y = a3;   // A3 (5) before A1 (10): A1 goes before A3, and so on
    bool renumbered = false;
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(sueltaEnRejilla(w, g, "PartidasGrid", x, y));
        auto f = filas(obra);
        const QString cx = x == a1 ? "0001:A1" : "0001:A3", cy = y == a1 ? "0001:A1" : "0001:A3";
        EXPECT_LT(f[cx].orden, f[cy].orden) << "drop " << k;
        std::set<double> ordenes{f["0001:A1"].orden, f["0001:A2"].orden, f["0001:A3"].orden};
        EXPECT_EQ(ordenes.size(), 3u) << "drop " << k;
        if (ordenes == std::set<double>{10, 20, 30} && k > 0)
            renumbered = true;
        std::swap(x, y);
    }
    EXPECT_TRUE(renumbered);
    mirrorsAgree(obra);

    // Below the last row the drop takes the last row shown: A1 goes just before it.
    g->Model()->UnselectAll();
    g->Model()->SetSelected(filaDe(g, a1), true);
    EXPECT_TRUE(suelta(w, g, "PartidasGrid", a1, QPoint(30, g->viewport()->height() - 3)));
    data::Table &p = *obra->Presup;
    QStringList orden;
    for (p.first(); !p.eof(); p.next())
        if (p.fieldByName("NIVEL").asInteger() == 9)
            orden << str(p, "CODIGO");
    EXPECT_EQ(orden.indexOf("A1"), orden.size() - 2) << orden.join(",").toStdString();
}

TEST_F(BudgetDrag, ADecompositionLineDroppedBetweenTwoLinesTakesTheirMidpoint)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    muestra(w, recno(obra, "0001", "T1"));
    w->PresupControl->setCurrentIndex(2);
    settle();
    DBGrid *g = w->DescompuestoGrid;
    data::Table &d = *obra->Descompuesto;
    ASSERT_EQ(d.recordCount(), 5);
    std::map<double, data::Bookmark> por;
    for (d.first(); !d.eof(); d.next())
        por[d.fieldByName("ORDEN").asFloat()] = d.recNo();
    const double precio = obra->Presup->fieldByName("PREMOB").asFloat();

    auto orden = [&](data::Bookmark b) {
        d.gotoBookmark(b);
        return d.fieldByName("ORDEN").asFloat();
    };
    // 1..5: line 1 dropped on line 5 goes between 4 and 5; line 5 dropped on line 2 (now the
    // first) takes half of 2.
    EXPECT_TRUE(sueltaEnRejilla(w, g, "DescompuestoGrid", por[1], por[5]));
    EXPECT_DOUBLE_EQ(orden(por[1]), 4.5);
    EXPECT_TRUE(sueltaEnRejilla(w, g, "DescompuestoGrid", por[5], por[2]));
    EXPECT_DOUBLE_EQ(orden(por[5]), 1);
    QStringList descs;
    for (d.first(); !d.eof(); d.next())
        descs << str(d, "DESCLINEA");
    EXPECT_EQ(descs, (QStringList{"Linea 5", "Linea 2", "Linea 3", "Linea 4", "Linea 1"}));
    EXPECT_DOUBLE_EQ(obra->Presup->fieldByName("PREMOB").asFloat(), precio) << "the order changes no price";
    // A line dropped on itself, or with no line marked, changes nothing.
    EXPECT_TRUE(sueltaEnRejilla(w, g, "DescompuestoGrid", por[3], por[3]));
    g->Model()->UnselectAll();
    EXPECT_TRUE(suelta(w, g, "DescompuestoGrid", por[3], g->visualRect(g->Model()->index(0, 1)).center()));
    EXPECT_DOUBLE_EQ(orden(por[3]), 3);
    // The measurement lines are dropped nowhere.
    EXPECT_FALSE(suelta(w, g, "MedicionesGrid", por[3], QPoint(30, 10)));
}

TEST_F(BudgetDrag, ItemsMoveUnderAnotherChapterOrAreCopiedIntoAnotherBudgetWithTheirLines)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    w->EstructuraTree->expandAll();
    const data::Bookmark f1 = recno(obra, "0001", "F1");

    // Refusals: on a budget root, on an item; a budget root is never dragged.
    answers.clear();
    EXPECT_TRUE(sueltaEnArbol(w, f1, recno(obra, "0001", "00")));
    EXPECT_TRUE(sueltaEnArbol(w, f1, recno(obra, "0001", "A1")));
    EXPECT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "00"), recno(obra, "0001", "02")));
    ASSERT_EQ(answers.entries().size(), 2u);
    EXPECT_EQ(answers.entries()[0].text, "No se puede copiar una Partida en el nivel raiz de la obra");
    EXPECT_EQ(answers.entries()[0].caption, "Error");
    EXPECT_EQ(answers.entries()[1].text, "No se puede mover el elemento seleccionado sobre una Partida");
    EXPECT_EQ(filas(obra)["0001:F1"].master, "02");

    // F1 under chapter 01, whose items already use number 0001 and order 10: it takes the
    // next free number and goes after them; its lines and mirror follow it.
    ASSERT_TRUE(sueltaEnArbol(w, f1, recno(obra, "0001", "01")));
    auto f = filas(obra);
    EXPECT_EQ(f["0001:F1"].master, "01");
    EXPECT_EQ(f["0001:F1"].cap, "01");
    EXPECT_EQ(f["0001:F1"].subcap, "0004");
    EXPECT_DOUBLE_EQ(f["0001:F1"].orden, 40);
    EXPECT_EQ(f["0001:A1"].subcap, "0001");
    EXPECT_EQ(lineas(obra, "MEDIC.DBF", "0001", "01", "0004"), 1);
    EXPECT_EQ(lineas(obra, "MEDIC.DBF", "0001", "02", "0001"), 0);
    mirrorsAgree(obra);
    ASSERT_TRUE(w->NodoSeleccionado());
    EXPECT_EQ(TFrmPresup::RegistroNodo(w->NodoSeleccionado()), f1);
    EXPECT_EQ(TFrmPresup::RegistroNodo(w->NodoSeleccionado()->parent()), recno(obra, "0001", "01"));
    // On its own chapter: as it was.
    w->EstructuraTree->expandAll();
    EXPECT_TRUE(sueltaEnArbol(w, f1, recno(obra, "0001", "01")));
    EXPECT_EQ(filas(obra)["0001:F1"].subcap, "0004");
    EXPECT_DOUBLE_EQ(filas(obra)["0001:F1"].orden, 40);

    // T1 onto chapter 01 of budget 0002: a copy there, under that chapter, with its lines; the
    // budget's code list gets the codes the lines use.
    w->EstructuraTree->expandAll();
    ASSERT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "T1"), recno(obra, "0002", "01")));
    f = filas(obra);
    ASSERT_TRUE(f.count("0002:T1"));
    EXPECT_EQ(f["0002:T1"].master, "01");
    EXPECT_EQ(f["0002:T1"].subcap, "0002");
    EXPECT_EQ(f["0001:T1"].master, "01.001") << "the original stays";
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", "0002", "01", "0002"), 5);
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", "0001", "01.001", "0001"), 5);
    EXPECT_EQ(lineas(obra, "MEDIC.DBF", "0002", "01", "0002"), 1);
    mirrorsAgree(obra);
    {
        data::Table t(*obra->DBObra, "TOTALES.DBF");
        t.open();
        int codigos = 0;
        for (t.first(); !t.eof(); t.next())
            codigos += str(t, "NUMPRE") == "0002" && str(t, "CODIGO").startsWith("MO");
        EXPECT_EQ(codigos, 5);
    }
    EXPECT_EQ(w->NodoSeleccionado()->text(0), "Tabique T1");
}

TEST_F(BudgetDrag, AChapterMovesWithItsWholeBranchAndLeavesNothingBehind)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    w->EstructuraTree->expandAll();
    const data::Bookmark c01 = recno(obra, "0001", "01"), sub = recno(obra, "0001", "01.001");

    // Refusals: no target, an item, its own branch.
    answers.clear();
    EXPECT_TRUE(sueltaEnArbol(w, c01, 0));
    EXPECT_TRUE(sueltaEnArbol(w, c01, recno(obra, "0001", "F1")));
    EXPECT_TRUE(sueltaEnArbol(w, c01, sub));
    ASSERT_EQ(answers.entries().size(), 3u);
    EXPECT_EQ(answers.entries()[0].text, "No se ha seleccionado destino en el árbol");
    EXPECT_EQ(answers.entries()[0].kind, data::MessageKind::Warning);
    EXPECT_EQ(answers.entries()[0].caption, "Error");
    EXPECT_EQ(answers.entries()[1].text, "No se puede mover el elemento seleccionado sobre una Partida");
    EXPECT_EQ(answers.entries()[2].text, "No se puede mover un capítulo dentro de sí mismo");

    // The sub-chapter under chapter 02 (one node below it): code 02.002, level 2, its item
    // and lines with it.
    ASSERT_TRUE(sueltaEnArbol(w, sub, recno(obra, "0001", "02")));
    auto f = filas(obra);
    ASSERT_TRUE(f.count("0001:02.002"));
    EXPECT_EQ(f["0001:02.002"].nivel, 2);
    EXPECT_EQ(f["0001:02.002"].master, "02");
    EXPECT_EQ(f["0001:02.002"].cap, "02");
    EXPECT_EQ(f["0001:T1"].master, "02.002");
    EXPECT_EQ(f["0001:T1"].cap, "02");
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", "0001", "02.002", "0001"), 5);
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", "0001", "01.001", "0001"), 0);
    mirrorsAgree(obra);

    // And back under 01 (three items there: 01.004), then chapter 01 with its branch into
    // budget 0002, where 01 is taken: it becomes 02 there, its sub-chapter 02.004; nothing of
    // it stays in 0001.
    w->EstructuraTree->expandAll();
    ASSERT_TRUE(sueltaEnArbol(w, sub, c01));
    EXPECT_EQ(filas(obra)["0001:01.004"].master, "01");
    EXPECT_EQ(filas(obra)["0001:T1"].master, "01.004");
    w->EstructuraTree->expandAll();
    ASSERT_TRUE(sueltaEnArbol(w, c01, recno(obra, "0002", "00")));
    f = filas(obra);
    for (const auto &[key, row] : f)
        if (row.numpre == "0001") {
            EXPECT_FALSE(row.master.startsWith("01")) << key.toStdString();
            EXPECT_FALSE(row.codigo.startsWith("01")) << key.toStdString();
        }
    ASSERT_TRUE(f.count("0002:02"));
    EXPECT_EQ(f["0002:02"].nivel, 1);
    EXPECT_EQ(f["0002:02"].master, "00");
    EXPECT_EQ(f["0002:02"].cap, "02");
    ASSERT_TRUE(f.count("0002:02.004"));
    EXPECT_EQ(f["0002:02.004"].master, "02");
    EXPECT_EQ(f["0002:02.004"].nivel, 2);
    for (const char *item : {"A1", "A2", "A3"}) {
        EXPECT_EQ(f[QString("0002:") + item].master, "02");
        EXPECT_EQ(f[QString("0002:") + item].cap, "02");
    }
    EXPECT_EQ(f["0002:T1"].master, "02.004");
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", "0002", "02.004", "0001"), 5);
    EXPECT_EQ(lineas(obra, "MEDIC.DBF", "0002", "02.004", "0001"), 1);
    EXPECT_EQ(f["0002:01"].denom, "Varios") << "the chapter already there keeps its code";
    mirrorsAgree(obra);
    EXPECT_EQ(TFrmPresup::RegistroNodo(w->NodoSeleccionado()), c01);
    EXPECT_EQ(w->NodoSeleccionado()->text(0).right(11), "Albañilería");
    w->EstructuraTree->expandAll();
    settle();
    main->grab().save(QDir::temp().filePath("BudgetDrag.png"));
}

TEST_F(BudgetDrag, ClosedAndCertifiedBudgetsRefuseMoves)
{
    {
        // Budget 0002 locked; budget 0001 with a certification.
        data::Connection obra(root + "Casa");
        data::Table p(obra, "CODPRE.DBF");
        p.open();
        for (p.first(); !p.eof(); p.next())
            if (str(p, "NUMPRE") == "0002" && p.fieldByName("NIVEL").asInteger() == 0) {
                p.edit();
                p.fieldByName("LOCK").setAsBoolean(true);
                p.post();
            }
    }
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    w->EstructuraTree->expandAll();
    const auto antes = filas(obra);

    answers.clear();
    EXPECT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "02"), recno(obra, "0002", "00")));
    EXPECT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "F1"), recno(obra, "0002", "01")));
    ASSERT_EQ(answers.entries().size(), 2u);
    EXPECT_EQ(answers.entries()[0].text, "No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto 0002");
    EXPECT_EQ(filas(obra).size(), antes.size());
    EXPECT_EQ(filas(obra)["0001:02"].nivel, 1);

    {
        data::Table c(*obra->DBObra, "TabCert.dbf");
        c.open();
        c.append();
        c.fieldByName("NUMPRE").setAsString("0001");
        c.fieldByName("NUMCERT").setAsInteger(1);
        c.post();
    }
    answers.clear();
    EXPECT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "F1"), recno(obra, "0001", "01")));
    EXPECT_TRUE(sueltaEnArbol(w, recno(obra, "0001", "01.001"), recno(obra, "0001", "02")));
    EXPECT_EQ(answers.texts(), (QStringList{"No pueden moverse elementos de un presupuesto certificado",
                                            "No pueden moverse elementos de un presupuesto certificado"}));
    EXPECT_EQ(filas(obra)["0001:F1"].master, "02");
    EXPECT_EQ(filas(obra)["0001:01.001"].master, "01");
    // Orders within a chapter still change there (the mirror goes with its row).
    muestra(w, recno(obra, "0001", "01"));
    EXPECT_TRUE(sueltaEnRejilla(w, w->PartidasGrid, "PartidasGrid", recno(obra, "0001", "A3"), recno(obra, "0001", "A2")));
    EXPECT_DOUBLE_EQ(filas(obra)["0001:A3"].orden, 15);
    mirrorsAgree(obra);
}

TEST_F(BudgetDrag, TheCodeCellsButtonInsertsAPriceFromThePriceBase)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    muestra(w, recno(obra, "0001", "01"));
    int llamadas = 0;
    const auto busqueda = works::BuscaEnBasePrecios;
    works::BuscaEnBasePrecios = [&](TDMGeneral &, bool soloCapitulos, QWidget *) -> std::optional<PartidaElegida> {
        EXPECT_FALSE(soloCapitulos);
        ++llamadas;
        return std::nullopt;
    };
    DBGrid *g = w->PartidasGrid;
    const QModelIndex celda = g->Model()->index(filaDe(g, recno(obra, "0001", "A1")), g->Model()->ColumnOfField("CODIGO"));
    ASSERT_TRUE(celda.isValid());
    g->setCurrentIndex(celda);
    g->edit(celda);
    auto *editor = qobject_cast<QLineEdit *>(g->OpenEditor());
    ASSERT_TRUE(editor);
    QAction *boton = editor->findChild<QAction *>("EditorButton");
    ASSERT_TRUE(boton);
    boton->trigger();
    settle();
    EXPECT_EQ(llamadas, 1);
    EXPECT_FALSE(g->OpenEditor()) << "the cell is closed before the search";
    EXPECT_EQ(str(*obra->Presup, "CODIGO"), "A1");
    works::BuscaEnBasePrecios = busqueda;
}

TEST(BudgetDragRules, OrderBeforeATarget)
{
    struct Case {
        std::vector<double> hermanos;
        double objetivo;
        std::optional<double> esperado;
    };
    const Case cases[] = {
        {{10, 20}, 20, 15},         {{10, 20}, 10, 5},      {{1, 2, 3, 4}, 4, 3.5},
        {{10, 10.001}, 10.001, {}}, {{0}, 0, {}},
        {{10, 12.5, 15}, 12.5, 11.25}, {{10, 10.0015, 11}, 11, 10.501},
    };
    for (const Case &c : cases)
        EXPECT_EQ(works::OrdenAntesDe(c.hermanos, c.objetivo), c.esperado) << c.objetivo;
}

} // namespace
