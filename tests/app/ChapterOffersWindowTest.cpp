// The offers on budget chapters and items in the real program: opened from its main-menu
// entry, offers numbered per budget, a chapter taken through the cost dialog, suppliers added
// as price columns of the works' lines file, and the shipped offer report.

#include "RunningProgram.h"

#include "costs/ui/TFrmImputaCostes.h"
#include "purchasing/ui/TFrmOfertasCapPart.h"
#include "report/PageRenderer.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "support/Screenshot.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "works/OpenWorks.h"
#include "works/ui/WorksNavigation.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

void fill(const QString &folder, const char *table, const std::vector<std::vector<std::pair<const char *, QVariant>>> &rows)
{
    data::Connection c(folder);
    data::Table t(c, table);
    t.open();
    for (const auto &row : rows) {
        t.append();
        for (const auto &[f, v] : row)
            t[f].setValue(v);
        t.post();
    }
}

void prepare(bvtest::TestDataRoot &root)
{
    fill(root.general(), "PROVEEDOR.DBF",
         {{{"CODI", "00007"}, {"NOM", "Excavaciones Hermanos Ruiz, S.L."}},
          {{"CODI", "00012"}, {"NOM", QString::fromUtf8("Movimientos de Tierra del Ebro, S.A.")}},
          {{"CODI", "00020"}, {"NOM", "Hormigones Pardo"}}});
    auto fila = [](const char *numpre, const char *cap, const char *subcap, const char *master, const char *codigo,
                   const char *denom, int nivel, double orden, double cant, double premat) {
        return std::vector<std::pair<const char *, QVariant>>{
            {"NOBRA", "001/2026"}, {"NUMPRE", numpre}, {"CAP", cap}, {"SUBCAP", subcap}, {"MASTER", master},
            {"CODIGO", codigo}, {"DENOMPRE", QString::fromUtf8(denom)}, {"DESC1", QString::fromUtf8(denom) + QStringLiteral(", medido sobre perfil.")},
            {"NIVEL", nivel}, {"ORDEN", orden}, {"CANT", cant}, {"PREMAT", premat}, {"UD", "m3"}};
    };
    fill(root.path() + "/Casa", "CODPRE.DBF",
         {fila("0001", "00", "0000", "00", "00", "Casa de campo", 0, 1, 0, 0),
          fila("0001", "01", "0000", "00", "01", "Movimiento de tierras", 1, 1, 1, 0),
          fila("0001", "01", "0001", "01", "E01", "Excavación en zanjas", 9, 1, 12.5, 18.3),
          fila("0001", "01", "0002", "01", "E02", "Relleno de tierras", 9, 2, 4, 7.25),
          fila("0001", "01", "0003", "01", "E03", "Transporte a vertedero", 9, 3, 30, 3.1),
          fila("0001", "02", "0000", "00", "02", "Estructura", 1, 2, 1, 0),
          fila("0001", "02", "0001", "02", "E10", "Forjado unidireccional", 9, 1, 120, 41.9)});
}

struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers, prepare};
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
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TFrmMain &main() { return program.main(); }
    TDMGeneral &dm() { return *program.session.general; }
};

// The report chosen from the window's print drop-down: the rows it printed from.
struct Printed {
    int pages = -1;
    std::map<QString, int> rows;
    QStringList lines;
    Printed()
    {
        reports::VistaPreviaHook = [this](report::Report &r) {
            pages = r.prepared().pageCount();
            if (pages) {
                const report::PreparedPage &page = r.prepared().pages.first();
                lines = report::pageTextLines(page);
                // The first page as it prints, to be looked at.
                const QString shots = qEnvironmentVariable("BV_SCREENSHOTS");
                if (!shots.isEmpty()) {
                    QImage img((page.size * 4).toSize(), QImage::Format_RGB32);
                    img.fill(Qt::white);
                    QPainter painter(&img);
                    report::paintPage(painter, page, 4);
                    painter.end();
                    img.save(shots + QStringLiteral("/OfertaCapitulos.png"));
                }
            }
            if (DMInformes)
                for (const auto &[name, t] : DMInformes->Informe.tablas)
                    rows[name] = t.rowCount();
        };
    }
    ~Printed() { reports::VistaPreviaHook = nullptr; }
};

QStringList titulos(DBGrid &g)
{
    QStringList out;
    for (const GridColumn &c : g.Columns())
        out << c.fieldName;
    return out;
}

TEST(ChapterOffersWindow, OffersTakeAChapterAndSuppliersPriceItFromTheMenuToThePrint)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Find("OfertasdeCapitulosPartidas1")->isEnabled());
    p.main().Acciones->Trigger("OfertasdeCapitulosPartidas1");
    settle();
    ASSERT_TRUE(FrmOfertasCapPart);
    TFrmOfertasCapPart &w = *FrmOfertasCapPart;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Ofertas por Obra [Capítulos | Partidas]"));
    EXPECT_FALSE(w.PartidasBtn->isEnabled());

    // A works that is not in the register is said and opens nothing.
    w.ObraBox->setCurrentText("999/2026");
    EXPECT_FALSE(w.CambiaObra());
    EXPECT_EQ(p.answers.texts(), QStringList({"La obra 999/2026 no existe"}));
    EXPECT_EQ(w.CabOferta(), nullptr);

    w.ObraBox->setCurrentText("001/2026");
    ASSERT_TRUE(w.CambiaObra());
    EXPECT_TRUE(w.PresupCombo->isEnabled());
    EXPECT_EQ(w.Presupuesto(), "0001");
    data::Table &cab = *w.CabOferta();
    for (const char *nombre : {"Movimiento de tierras", "Estructura"}) {
        cab.append();
        cab["DENOMOF"].setAsString(nombre);
        cab.post();
    }
    QStringList numeros;
    for (cab.first(); !cab.eof(); cab.next())
        numeros << cab["CODOFERTA"].asString();
    EXPECT_EQ(numeros, QStringList({"0000000001", "0000000002"}));
    cab.first();
    EXPECT_TRUE(w.PartidasBtn->isEnabled());

    // The chapter is chosen in the cost dialog, as the user would.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFrmImputaCostes *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTreeWidgetItem *n = d->BuscaNodo(QString::fromUtf8("01 - Movimiento de tierras"));
        if (n) {
            n->setSelected(true);
            d->Arbol->setCurrentItem(n, 0, QItemSelectionModel::NoUpdate);
            d->AceptarBtn->click();
        }
        if (d->isVisible())
            d->reject();
    });
    w.PartidasBtn->click();
    settle();
    data::Table &det = *w.DetOferta();
    EXPECT_EQ(det.recordCount(), 3) << p.answers.texts().join('|').toStdString();

    // Two suppliers: two price columns; an unknown one is said.
    p.answers.clear();
    w.AnadeProveedor("99999");
    EXPECT_EQ(p.answers.texts(), QStringList({"El proveedor 99999 no existe"}));
    w.AnadeProveedor("00007");
    ASSERT_TRUE(det.active());
    ASSERT_TRUE(det.locate("CODIGO", {"E01"}));
    det.edit();
    det["PR_00007"].setAsFloat(17.5);
    det.post();
    // With the works open in the program too, its module lets go of the lines file meanwhile
    // and reads the new column afterwards.
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    TDMObra *modulo = works::BuscaDMObra(QStringLiteral("Casa"));
    ASSERT_TRUE(modulo);
    ASSERT_TRUE(modulo->DetOferta->active());
    p.answers.clear();
    w.AnadeProveedor("00012");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_TRUE(modulo->DetOferta->active());
    EXPECT_TRUE(modulo->DetOferta->findField("PR_00012"));
    EXPECT_EQ(w.ProveedoresOferta(), QStringList({"00007", "00012"}));
    // The add dialog offers the supplier without a column; removing and awarding, the two with one.
    auto filas = [](const std::function<void()> &abre) {
        int n = -1;
        QTimer::singleShot(0, [&n] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            if (auto *g = d->findChild<DBGrid *>())
                n = g->DataSource()->recordCount();
            d->reject();
        });
        abre();
        return n;
    };
    EXPECT_EQ(filas([&] { w.AnadeProveedor(); }), 1);
    EXPECT_EQ(filas([&] { w.QuitaProveedor(); }), 2);
    EXPECT_EQ(filas([&] { w.EligeContratista(); }), 2);
    EXPECT_EQ(w.ProveedoresOferta(), QStringList({"00007", "00012"}));
    EXPECT_EQ(titulos(*w.LineasGrd), QStringList({"DENOMPRE", "CANTPRE", "PRECIO", "PR_00007", "PR_00012"}));
    ASSERT_TRUE(det.locate("CODIGO", {"E01"}));
    EXPECT_DOUBLE_EQ(det["PR_00007"].asFloat(), 17.5);
    // The other offer of the works shows the same columns, with no price yet.
    cab.last();
    EXPECT_EQ(cab["CODOFERTA"].asString(), "0000000002");
    EXPECT_EQ(titulos(*w.LineasGrd).size(), 5);

    // The contractor is one of the invited suppliers; a code that is no supplier is refused.
    cab.first();
    cab.edit();
    cab["CODPROV"].setAsString("55555");
    p.answers.clear();
    EXPECT_FALSE(RunDataAction([&] { cab.post(); }));
    EXPECT_EQ(p.answers.texts(), QStringList({"El proveedor 55555 no existe"}));
    cab["CODPROV"].setAsString("00007");
    cab.post();
    EXPECT_EQ(cab["NOMPROVEEDOR"].asString(), "Excavaciones Hermanos Ruiz, S.L.");
    ASSERT_TRUE(det.locate("CODIGO", {"E01"}));
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w.parentWidget())) {
        p.main().MdiArea->setActiveSubWindow(sub);
        sub->showMaximized();
    }
    settle();
    bvtest::Screenshot(p.main(), "ofertas_capitulos_partidas");

    // The shipped report prints every offer of the works with its supplier prices.
    {
        Printed printed;
        ASSERT_TRUE(w.PrintMenu());
        QAction *entrada = nullptr;
        for (QAction *a : w.PrintMenu()->actions())
            if (a->text().remove('&') == QString::fromUtf8("Oferta por Capítulos y Partidas"))
                entrada = a;
        ASSERT_NE(entrada, nullptr);
        entrada->trigger();
        settle();
        EXPECT_GE(printed.pages, 1) << p.answers.texts().join('|').toStdString();
        EXPECT_EQ(printed.rows["frCabOferta"], 2);
        EXPECT_EQ(printed.rows["frDetOferta"], 3);
        EXPECT_EQ(printed.rows["frPreciosOferta"], 6);
        EXPECT_EQ(printed.rows["frTotalesOferta"], 4);
        // E01's price of the first supplier, 12.5 x 17.5, and that supplier's total of the offer.
        const QString pagina = printed.lines.join('\n');
        EXPECT_TRUE(pagina.contains(QString::fromUtf8("Excavación en zanjas"))) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains("218,75")) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains("TOTAL 00007")) << pagina.toStdString();
    }

    // Removing a supplier whose column holds a price asks first.
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    w.QuitaProveedor("00007");
    EXPECT_EQ(w.ProveedoresOferta(), QStringList({"00007", "00012"}));
    w.QuitaProveedor("00012");
    EXPECT_EQ(w.ProveedoresOferta(), QStringList({"00007"}));
    EXPECT_EQ(p.answers.texts().size(), 1);
}

TEST(ChapterOffersWindow, AWorksWithoutBudgetsKeepsTheBudgetListOffAndTheAwardSaysNoSupplierIsInvited)
{
    Program p;
    p.program.root.addWorks(QStringLiteral("Nave"));
    registerWorks(p.program.session, [](data::Dataset &o) {
        o.fieldByName("NUMP").setAsString("002/2026");
        o.fieldByName("UBICACION").setAsString("Nave");
        o.fieldByName("DENOM").setAsString("Nave sin presupuesto");
    });
    // The company charges costs to the works as a whole: the list gets the works' own row.
    data::Dataset &conf = *p.dm().Configuracion;
    conf.first();
    conf.edit();
    conf.fieldByName("ACCBASE").setAsBoolean(true);
    conf.post();
    p.main().Acciones->Trigger("OfertasdeCapitulosPartidas1");
    settle();
    ASSERT_TRUE(FrmOfertasCapPart);
    TFrmOfertasCapPart &w = *FrmOfertasCapPart;
    w.ObraBox->setCurrentText("002/2026");
    ASSERT_TRUE(w.CambiaObra());
    EXPECT_EQ(w.PresupCombo->count(), 1);
    EXPECT_EQ(w.PresupCombo->itemData(0).toString(), "0000");
    EXPECT_FALSE(w.PresupCombo->isEnabled());
    data::Table &cab = *w.CabOferta();
    cab.append();
    cab["DENOMOF"].setAsString("Cubierta");
    cab.post();
    EXPECT_EQ(cab["CODOFERTA"].asString(), "0000000001");
    p.answers.clear();
    w.EligeContratista();
    EXPECT_EQ(p.answers.texts(), QStringList({QString::fromUtf8("No existe ningún proveedor asignado a la oferta")}));

    // An offer being typed into is saved when another works is chosen, not dropped with the tables.
    cab.edit();
    cab["DENOMOF"].setAsString("Cubierta y fachada");
    w.ObraBox->setCurrentText("001/2026");
    ASSERT_TRUE(w.CambiaObra());
    EXPECT_TRUE(w.PresupCombo->isEnabled());
    w.ObraBox->setCurrentText("002/2026");
    ASSERT_TRUE(w.CambiaObra());
    ASSERT_FALSE(w.CabOferta()->isEmpty());
    EXPECT_EQ(w.CabOferta()->fieldByName("DENOMOF").asString(), "Cubierta y fachada");
}

} // namespace
