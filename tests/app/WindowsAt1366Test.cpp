// The running program on the smallest screen it is made for (1366x768): every window shows whole
// the figures it exists for. The budget editor and the certification window show their amount
// columns and footers inside the grid, without scrolling sideways, however the view is chosen;
// the work-report materials page and the invoicing of reports keep each label beside its box and
// each button off the frames; and the dialogs are wide enough for their titles.

#include "ShownProgram.h"
#include "support/Screenshot.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmCertific.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStatusBar.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "sales/ui/TFrmFacturaPartes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "widgets/MaintenanceWindow.h"
#include "workreports/ui/TFrmPartes.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <tuple>

namespace {

// --- The works on screen --------------------------------------------------------------------

struct Partida {
    const char *cap, *subcap;
    int nivel;
    const char *master, *codigo, *denom;
    double orden, cant, premob, premat, cantcert;
};

// Budget 0001 of a block of flats: item totals from 14,89 to 1.234.500,00, a budget of
// 1.433.964,48 (its cost 1.147.068,11). The certification has the first three items certified,
// the structure past its budget (103,00 %).
const Partida kPartidas[] = {
    {"00", "0000", 0, "00", "0001", "Edificio de 24 viviendas y garajes", 0, 0, 0, 0, 0},
    {"01", "0000", 1, "00", "01", "MOVIMIENTO DE TIERRAS", 1, 0, 0, 0, 0},
    {"01", "0001", 9, "01", "E02AM010", "Desbroce y limpieza del terreno por medios mecánicos", 1, 1, 14.89, 11.9, 1},
    {"01", "0002", 9, "01", "E02EM020", "Excavación en zanjas en terreno compacto", 2, 37, 28.01, 22.4, 20},
    {"02", "0000", 1, "00", "02", "ESTRUCTURA", 2, 0, 0, 0, 0},
    {"02", "0003", 9, "02", "E05HFA010", "Forjado unidireccional de viguetas y bovedilla", 1, 1583, 125.34, 100.27, 1630.49},
    {"03", "0000", 1, "00", "03", "CERRAMIENTOS Y FACHADAS", 3, 0, 0, 0, 0},
    {"03", "0004", 9, "03", "E07LP010", "Fachada ventilada de placas cerámicas", 1, 12500, 98.76, 79, 0},
};

void escribeObra(const QString &folder)
{
    writeWorksCard(folder, [](data::Table &f) { f["ENEUROS"].setAsBoolean(true); });
    data::Connection c(folder);
    data::Table pre(c, "CODPRE.DBF"), cer(c, "CODCERT.DBF");
    pre.open();
    cer.open();
    for (const Partida &r : kPartidas)
        for (data::Table *t : {&pre, &cer}) {
            t->append();
            (*t)["NOBRA"].setAsString("001/2026");
            (*t)["NUMPRE"].setAsString("0001");
            (*t)["CAP"].setAsString(QLatin1String(r.cap));
            (*t)["SUBCAP"].setAsString(QLatin1String(r.subcap));
            (*t)["NIVEL"].setAsInteger(r.nivel);
            (*t)["MASTER"].setAsString(QLatin1String(r.master));
            (*t)["CODIGO"].setAsString(QLatin1String(r.codigo));
            (*t)["DENOMPRE"].setAsString(QString::fromUtf8(r.denom));
            (*t)["ORDEN"].setAsFloat(r.orden);
            (*t)["PREMOB"].setAsFloat(r.premob);
            (*t)["PREMAT"].setAsFloat(r.premat);
            (*t)["UD"].setAsString(r.nivel == 9 ? "m2" : "");
            if (t == &pre)
                (*t)["CANT"].setAsFloat(r.cant);
            else
                (*t)["CANTCERT"].setAsFloat(r.nivel == 9 ? r.cantcert : 1);
            t->post();
        }
}

// --- What a grid shows --------------------------------------------------------------------------

// Room an item view leaves on each side of a cell's text.
int margenCelda(const QWidget &w)
{
    return w.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &w) + 1;
}

// What of column `campo` of `g` cannot be read whole: the column out of the grid's sight, its
// title, a cell or its footer wider than the column. Empty when all of it reads.
QStringList cortado(DBGrid &g, const char *campo)
{
    QStringList out;
    DatasetModel *m = g.Model();
    const int col = m->ColumnOfField(QLatin1String(campo));
    if (col < 0 || g.isColumnHidden(col))
        return {QStringLiteral("%1: sin columna").arg(QLatin1String(campo))};
    QHeaderView *h = g.horizontalHeader();
    const int x = h->sectionViewportPosition(col), ancho = h->sectionSize(col);
    if (x < 0 || x + ancho > g.viewport()->width())
        out << QStringLiteral("%1 fuera de la vista (%2..%3 de %4)").arg(QLatin1String(campo)).arg(x).arg(x + ancho).arg(g.viewport()->width());
    const QString titulo = m->headerData(col, Qt::Horizontal).toString();
    if (QFontMetrics(h->font()).horizontalAdvance(titulo.trimmed()) > ancho)
        out << QStringLiteral("título \"%1\"").arg(titulo);
    const QFontMetrics fm(g.font());
    const int sitio = ancho - 2 * margenCelda(g);
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString texto = m->data(m->index(r, col), Qt::DisplayRole).toString();
        QFont f = g.font();
        const QVariant fuente = m->data(m->index(r, col), Qt::FontRole);
        if (fuente.isValid())
            f = fuente.value<QFont>();
        if (QFontMetrics(f).horizontalAdvance(texto) > sitio)
            out << QStringLiteral("celda \"%1\"").arg(texto);
    }
    const QString pie = g.FooterText(col);
    // The footer writes its text three points inside the column on each side.
    if (g.ShowFooter() && fm.horizontalAdvance(pie) > ancho - 6)
        out << QStringLiteral("pie \"%1\"").arg(pie);
    return out;
}

// The shown columns of `g` that are not text: the figures.
QStringList columnasDeCifras(DBGrid &g)
{
    QStringList out;
    DatasetModel *m = g.Model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const data::Field *f = m->FieldAt(c);
        if (!g.isColumnHidden(c) && f && f->dataType() != data::FieldType::String && f->dataType() != data::FieldType::Memo &&
            f->dataType() != data::FieldType::Boolean)
            out << f->fieldName();
    }
    return out;
}

QStringList cortadas(DBGrid &g, const QStringList &campos)
{
    QStringList out;
    for (const QString &c : campos)
        out << cortado(g, c.toLatin1().constData());
    return out;
}

// The first node of the tree whose caption holds `texto`.
QTreeWidgetItem *nodo(QTreeWidget *t, const QString &texto)
{
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if ((*it)->text(0).contains(texto))
            return *it;
    return nullptr;
}

// A click on node `n` of the tree, as the user chooses it.
void clic(QTreeWidget *t, QTreeWidgetItem *n)
{
    ASSERT_TRUE(n);
    t->scrollToItem(n);
    const QRect r = t->visualItemRect(n);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    settle();
}

// The rectangle of `w` in the coordinates of `ventana`.
QRect enVentana(const QWidget *w, const QWidget *ventana)
{
    return QRect(w->mapTo(ventana, QPoint(0, 0)), w->size());
}

// What of `panel` does not read: a label over another control (a box, a button), a check box or
// a label narrower than its text.
QStringList queNoSeLee(QWidget *panel)
{
    QStringList out;
    const auto nombre = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    QList<QWidget *> controles;
    for (QWidget *w : panel->findChildren<QWidget *>())
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                               qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
            controles << w;
    for (QLabel *l : panel->findChildren<QLabel *>()) {
        const QString texto = l->text().remove(QLatin1Char('&')).trimmed();
        if (!l->isVisible() || texto.isEmpty() || !l->pixmap().isNull())
            continue;
        const QRect rl = enVentana(l, panel);
        // Where the text is written: a label stretched by its layout does not reach what follows.
        const int ancho = l->fontMetrics().horizontalAdvance(texto);
        const QRect escrito(rl.topLeft(), QSize(std::min(rl.width(), ancho), rl.height()));
        for (QWidget *c : controles)
            if (!c->isAncestorOf(l) && escrito.intersects(enVentana(c, panel)))
                out << QStringLiteral("\"%1\" sobre %2").arg(texto, nombre(c));
        if (rl.width() < ancho)
            out << QStringLiteral("\"%1\" cortada").arg(texto);
    }
    for (QCheckBox *c : panel->findChildren<QCheckBox *>())
        if (c->isVisible() && c->width() < c->sizeHint().width())
            out << QStringLiteral("\"%1\" cortada").arg(c->text());
    // A layout given less room than its controls need lays them over each other.
    for (QWidget *w : panel->findChildren<QWidget *>())
        if (w->isVisible() && w->layout() && w->width() < w->layout()->minimumSize().width())
            out << QStringLiteral("%1 apretado (%2 de %3)").arg(nombre(w)).arg(w->width()).arg(w->layout()->minimumSize().width());
    return out;
}

// The least room a title bar needs for `titulo`: the title, in the bold font window managers
// write it with, and the window's icon and close button beside it.
int anchoTitulo(const QWidget &w, const QString &titulo)
{
    QFont f = QApplication::font();
    f.setBold(true);
    const int barra = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
    return QFontMetrics(f).horizontalAdvance(titulo) + 2 * barra;
}

} // namespace

// The items grid of the budget editor, maximised at 1366x768 with the tree beside it: in each
// view ("Precio Venta", "Precio Coste", "Completo"), on the budget (its chapters) and on a
// chapter (its items), every figure column is in sight, its title, cells and footer whole.
TEST(WindowsAt1366, TheBudgetEditorShowsEveryAmountWholeInEachView)
{
    apptest::ShownProgram p([](bvtest::TestDataRoot &root) { escribeObra(root.path() + "/Casa"); });
    TFrmMain &main = p.main();
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarPresupuesto"));
    settle();
    ASSERT_TRUE(FrmPresup);
    TFrmPresup &w = *FrmPresup;
    DBGrid &g = *w.PartidasGrid;
    const struct {
        const char *nodo;
        const char *venta, *coste;   // the node's totals, as the footers show them
    } nodos[] = {{"Edificio", "1.433.964,48", "1.147.068,11"},
                 {"MOVIMIENTO", "1.051,26", "840,70"},
                 {"ESTRUCTURA", "198.413,22", "158.727,41"},
                 {"CERRAMIENTOS", "1.234.500,00", "987.500,00"}};
    const char *vistas[] = {"Precio Venta", "Precio Coste", "Completo"};
    for (int v = 0; v < 3; ++v) {
        w.TipoVistaCombo->setCurrentIndex(v);
        settle();
        for (const auto &n : nodos) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(vistas[v]), QLatin1String(n.nodo)).toStdString());
            clic(w.EstructuraTree, nodo(w.EstructuraTree, QLatin1String(n.nodo)));
            const QStringList cifras = columnasDeCifras(g);
            EXPECT_TRUE(cifras.contains(v == 1 ? "TOTPARTCOST" : "TOTAL")) << cifras.join('|').toStdString();
            EXPECT_TRUE(cortadas(g, cifras).isEmpty()) << cortadas(g, cifras).join(" | ").toStdString();
            EXPECT_EQ(g.horizontalScrollBar()->value(), 0);
            if (v != 1) {
                EXPECT_EQ(g.FooterText(g.Model()->ColumnOfField("TOTAL")), QString::fromUtf8(n.venta));
            }
            if (v != 0) {
                EXPECT_EQ(g.FooterText(g.Model()->ColumnOfField("TOTPARTCOST")), QString::fromUtf8(n.coste));
            }
            bvtest::Screenshot(main, QStringLiteral("presupuesto_%1_%2").arg(v).arg(QString::fromLatin1(n.nodo)));
        }
    }
    // What the screen narrowed is not the user's layout: the summary keeps its own width.
    widgets::CloseWindow(&w);
    settle();
    ASSERT_FALSE(FrmPresup);
    int resumen = 0;
    for (const ColumnLayoutEntry &e : ColumnLayout::Read(QStringLiteral("Bravonetta"), QStringLiteral("Partidas")))
        if (e.fieldName == QLatin1String("DENOMPRE"))
            resumen = e.width;
    EXPECT_EQ(resumen, 43);
}

// The certification window at 1366x768: the items grid shows up to "% EJEC." in sight, with the
// chapters' and the items' amounts and percentages whole, the footers too.
TEST(WindowsAt1366, TheCertificationShowsItsAmountsAndPercentagesWhole)
{
    apptest::ShownProgram p([](bvtest::TestDataRoot &root) { escribeObra(root.path() + "/Casa"); });
    TFrmMain &main = p.main();
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    TFrmCertific &w = *FrmCertific;
    DBGrid &g = *w.PartidasCertGrid;
    for (const char *n : {"Edificio", "MOVIMIENTO", "ESTRUCTURA", "CERRAMIENTOS"}) {
        SCOPED_TRACE(n);
        clic(w.EstructuraTree, nodo(w.EstructuraTree, QLatin1String(n)));
        const QStringList cifras = columnasDeCifras(g);
        EXPECT_TRUE(cifras.contains("POREJEC")) << cifras.join('|').toStdString();
        EXPECT_TRUE(cortadas(g, cifras).isEmpty()) << cortadas(g, cifras).join(" | ").toStdString();
        bvtest::Screenshot(main, QStringLiteral("certificacion_%1").arg(QString::fromLatin1(n).trimmed()));
    }
    // The structure, past its budget.
    clic(w.EstructuraTree, nodo(w.EstructuraTree, QStringLiteral("ESTRUCTURA")));
    EXPECT_EQ(g.FooterText(g.Model()->ColumnOfField("POREJEC")), QStringLiteral("103,00"));
}

// The materials page of the work-report window: no label over a box or a button, with a free
// line being typed (which offers to make it a new material) as without one.
TEST(WindowsAt1366, TheWorkReportMaterialsPageKeepsEachLabelBesideItsBox)
{
    apptest::ShownProgram p;
    TFrmMain &main = p.main();
    // The works in course, billed by administration.
    data::Dataset &obras = *p.dm().Obras;
    ASSERT_TRUE(obras.locate("NUMP", {"001/2026"}));
    obras.edit();
    obras.fieldByName("ESTADO").setAsString("C");
    obras.fieldByName("TIPO").setAsString("A");
    obras.post();
    // The company shows the auxiliary means' page too.
    data::Dataset &empresa = *p.dm().Configuracion;
    empresa.first();
    empresa.edit();
    empresa.fieldByName("VERMAUX").setAsBoolean(true);
    empresa.post();
    ASSERT_TRUE(main.Acciones->Trigger("PartesDeTrabajo"));
    settle();
    ASSERT_TRUE(FrmPartes);
    TFrmPartes &w = *FrmPartes;
    w.BuscaObras->setFocus();
    w.BuscaObras->setEditText("001/2026");
    QTest::keyClick(w.BuscaObras->lineEdit(), Qt::Key_Return);
    settle();
    w.FechaParteEdt->setDate(QDate(2026, 3, 3));
    w.FechaParteExit();
    settle();
    for (QWidget *pagina : {w.PersonalPage, w.MediosPage, w.IndustrialesPage, w.MaterialesPage}) {
        QTabBar *pestanas = w.Paginas->tabBar();
        QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(w.Paginas->indexOf(pagina)).center());
        settle();
        ASSERT_EQ(w.Paginas->currentWidget(), pagina);
        SCOPED_TRACE(w.Paginas->tabText(w.Paginas->currentIndex()).toStdString());
        EXPECT_TRUE(queNoSeLee(pagina).isEmpty()) << queNoSeLee(pagina).join(" | ").toStdString();
        bvtest::Screenshot(main, QStringLiteral("parte_pagina_%1").arg(w.Paginas->currentIndex()));
    }
    // A free line: "&Nuevo" and the code box left empty.
    QTest::mouseClick(w.NuevoMaterialBtn, Qt::LeftButton);
    settle();
    w.BuscaCodiMatEdt->setFocus();
    QTest::keyClick(w.BuscaCodiMatEdt, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(w.NouMatChk->isVisible());
    EXPECT_TRUE(queNoSeLee(w.MaterialesPage).isEmpty()) << queNoSeLee(w.MaterialesPage).join(" | ").toStdString();
    // The line's amounts in sight in the grid under it.
    const QStringList importes{"CANT", "PREUCOST", "PREUFACT", "TOTLINFACT", "TOTLINCOST"};
    EXPECT_TRUE(cortadas(*w.MaterialesGrd, importes).isEmpty()) << cortadas(*w.MaterialesGrd, importes).join(" | ").toStdString();
    bvtest::Screenshot(main, QStringLiteral("parte_materiales_linea_libre"));
    RunDataAction([&] { p.dm().ParteMaterial->cancel(); });
}

// The works with three open reports of large amounts, and a company that shows every line of
// the invoice's calculations (overheads and IRPF too): the tallest the window gets.
void escribePartes(bvtest::TestDataRoot &root)
{
    escribeObra(root.path() + "/Casa");
    data::Connection c(root.general());
    data::Table cfg(c, "Config.dbf");
    cfg.open();
    if (cfg.isEmpty()) {
        cfg.append();
        cfg["NUMERO"].setAsString("001");
    } else {
        cfg.first();
        cfg.edit();
    }
    cfg["USARBI"].setAsBoolean(true);
    cfg["IRPF"].setAsFloat(15);
    cfg.post();
    for (int n = 1; n <= 3; ++n) {
        const QDate dia(2026, 3, n + 1);
        apptest::fila(root.general(), "Partes.dbf",
                      {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"DATA", dia}, {"NUMPART", n}, {"TIPO", "A"}});
        apptest::fila(root.general(), "TotalParte.dbf",
                      {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"DATA", dia}, {"NUMPART", n}, {"TIPO", "A"},
                       {"TOTALMOBRA", 123456.78 * n}, {"TOTMAT", 98765.43}, {"TOTALIND", 4321.09}});
    }
}

// "Facturación de Partes de Trabajo": its buttons stay off the " Datos de Factura " frame and
// the other groups, each group's controls inside it.
TEST(WindowsAt1366, TheInvoicingOfReportsKeepsItsButtonsOffTheFrames)
{
    apptest::ShownProgram p(escribePartes);
    TFrmMain &main = p.main();
    ASSERT_TRUE(main.Acciones->Trigger("FactPorAdministracion"));
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    // The works typed into its box and the box left, as a clerk does.
    apptest::escribe(w.BuscaObras, "0012026");
    apptest::tecla(Qt::Key_Tab);
    settle();
    ASSERT_EQ(w.Lista().recordCount(), 3);
    QTest::mouseClick(w.SelTotBtn, Qt::LeftButton);
    settle();
    ASSERT_FALSE(w.CalculosPlegados());
    // Labour, materials and subcontract work of the three reports.
    EXPECT_EQ(w.TotalSelLbl->text(), QStringLiteral("1.050.000,24"));
    bvtest::Screenshot(main, QStringLiteral("facturacion_partes"));
    QStringList encima;
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (!b->isVisible())
            continue;
        for (QGroupBox *grp : w.findChildren<QGroupBox *>()) {
            if (!grp->isVisible() || grp->isAncestorOf(b) || b->isAncestorOf(grp))
                continue;
            if (enVentana(b, &w).intersects(enVentana(grp, &w)))
                encima << QStringLiteral("\"%1\" sobre \"%2\"").arg(b->text(), grp->title());
        }
    }
    EXPECT_TRUE(encima.isEmpty()) << encima.join(" | ").toStdString();
    // Every label, amounts included, whole and beside its box; each group holds what it shows.
    EXPECT_TRUE(queNoSeLee(&w).isEmpty()) << queNoSeLee(&w).join(" | ").toStdString();
    QStringList fuera;
    for (QGroupBox *grp : w.findChildren<QGroupBox *>()) {
        if (!grp->isVisible())
            continue;
        for (QWidget *c : grp->findChildren<QWidget *>())
            if (c->isVisible() && c->parentWidget() == grp && !grp->rect().contains(c->geometry()))
                fuera << QStringLiteral("%1 en \"%2\"").arg(c->objectName(), grp->title());
    }
    EXPECT_TRUE(fuera.isEmpty()) << fuera.join(" | ").toStdString();
}

// The dialogs the main window opens are as wide as their titles need: the user reads which one
// is open ("Identificación de Usuario", not "Identificació...").
TEST(WindowsAt1366, DialogsAreWideEnoughForTheirTitles)
{
    apptest::ShownProgram p;
    TFrmMain &main = p.main();
    // A user, so that a double click on the status bar asks who logs in.
    apptest::addRow(p.dm(), "USR.dbf", {{"CODIGO", "001"}, {"NOMBRE", "Ana"}, {"TIPO", 3}});
    const std::tuple<const char *, std::function<void()>> casos[] = {
        {"Identificación de Usuario",
         [&main] { QTest::mouseDClick(main.BarraEstado, Qt::LeftButton, {}, main.BarraEstado->rect().center()); }},
        {"Comprobación de Integridad de Datos", [&main] { main.Acciones->Trigger("ComprobarIntegridad"); }},
        {"Envío de Obra a Soporte Técnico", [&main] { main.Acciones->Trigger("EnviarObra"); }},
    };
    for (const auto &[titulo, abre] : casos) {
        SCOPED_TRACE(titulo);
        int ancho = 0, minimo = 0, necesita = 0;
        QString visto;
        workstest::ModalScript script;
        script.then([&](QWidget &d) {
            visto = d.windowTitle();
            ancho = d.width();
            minimo = d.minimumWidth();
            necesita = anchoTitulo(d, d.windowTitle());
            bvtest::Screenshot(d, QStringLiteral("dialogo_%1").arg(QString::fromUtf8(titulo).section(' ', 0, 0)));
            if (auto *dlg = qobject_cast<QDialog *>(&d))
                dlg->reject();
        });
        abre();
        settle();
        ASSERT_EQ(script.seen(), 1);
        EXPECT_EQ(visto, QString::fromUtf8(titulo));
        // As it opens, and as narrow as the user can make it.
        EXPECT_GE(ancho, necesita) << visto.toStdString();
        EXPECT_GE(minimo, necesita) << visto.toStdString();
    }
}
