// Opening works: each open works has its own navigator, data module and windows; closing one
// frees only its own; a works that cannot open is reported and not counted.

#include "WorksTestRoot.h"
#include "support/Settle.h"

#include "core/TDMGeneralModules.h"
#include "data/Prompt.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/TForm4.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TOutlook.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using workstest::addObra;
using workstest::TestRoot;

namespace {

class Host : public TFrmDatosHost {
public:
    QMdiArea area;
    QString caption, panel0, panel1;
    data::Dataset *bound = nullptr;
    int invoicing = 0;

    Host() { area.resize(1000, 700); area.show(); }
    QMdiArea *MdiArea() override { return &area; }
    void SetStatusPanels(const QString &p0, const QString &p1) override { panel0 = p0; panel1 = p1; }
    void SetMainCaption(const QString &c) override { caption = c; }
    void BindRecordNavigator(data::Dataset *ds) override { bound = ds; }
    void ClickInvoicing() override { ++invoicing; }
    QString ProgramFolder() const override { return "/prog/"; }
    QString VersionText(int style) const override { return style == 2 ? "5.2" : "5.2.1"; }
};

// A works window as the works card and budget windows will be: bound to a works module.
class WorksWindow : public TMdiChild {
public:
    QPointer<TDMObra> DMObra;
};

struct Program {
    TestRoot root;
    Host host;
    std::unique_ptr<data::Table> obras;
    QString obraActual, presupuestoFicha;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
    int created[3] = {0, 0, 0};

    Program()
    {
        data::Connection &gen = root.makeGeneral();
        obras = std::make_unique<data::Table>(gen, "Obras.DBF", "Obras");
        obras->setIndexName("NUMP");
        obras->open();

        works::OpenWorksContext ctx;
        ctx.carpetaObras = root.root();
        ctx.obras = obras.get();
        ctx.obraActual = &obraActual;
        ctx.presupuestoFicha = &presupuestoFicha;
        ctx.tituloPrograma = "Bravonetta";
        works::SetOpenWorksContext(ctx);
        SetTFrmDatosHost(&host);
        for (int tag : {0, 1, 2})
            RegistraVentanaObra(tag, {[this, tag](TFrmDatos &) {
                                          ++created[tag];
                                          return new WorksWindow;
                                      },
                                      [](TMdiChild &w, TDMObra *dm) { static_cast<WorksWindow &>(w).DMObra = dm; }});
    }
    ~Program()
    {
        // A navigator takes its works windows with it: hold them weakly.
        QList<QPointer<QMdiSubWindow>> subs;
        for (QMdiSubWindow *s : host.area.subWindowList())
            subs << s;
        for (const auto &s : subs)
            delete s.data();
        SetTFrmDatosHost(nullptr);
        works::SetOpenWorksContext({});
    }

    // A works in the register and its folder, with a works card and a budget row.
    void works(const QString &nump, const QString &folder, const QString &denom, const QString &ver = "5.2")
    {
        const QString path = root.makeWorks(folder);
        data::Connection c(path);
        data::Table card(c, "FITPRE.DBF");
        card.open();
        card.append();
        card.fieldByName("NUMP").setAsString(nump);
        card.fieldByName("NUMERO").setAsString("0001");
        card.post();
        data::Table budget(c, "CODPRE.DBF");
        budget.open();
        budget.append();
        budget.fieldByName("NUMPRE").setAsString("0001");
        budget.fieldByName("VER").setAsString(ver);
        budget.post();
        addObra(*obras, nump, folder, true, denom);
    }

    TFrmDatos *open(const QString &nump, int tag)
    {
        EXPECT_TRUE(obras->locate("NUMP", {nump}));
        AbrirNavegadorObra(tag);
        return FrmDatos.data();
    }

    WorksWindow *window(const QString &name)
    {
        for (QMdiSubWindow *s : host.area.subWindowList())
            if (s->widget() && s->widget()->objectName() == name)
                return dynamic_cast<WorksWindow *>(s->widget());
        return nullptr;
    }
};

} // namespace

TEST(WorksNavigator, TwoWorksOpenAtOnceAndClosingOneFreesOnlyItsOwn)
{
    Program p;
    p.works("332/2014", "2014_Casa", "Casa de 2014", "4");
    p.works("001/2015", "Casa", "Casa nueva");
    const int before = works::ObrasAbiertas();

    TFrmDatos *first = p.open("332/2014", 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->CarpetaObra, "c2014_Casa");
    EXPECT_EQ(first->CodigoObra, "332/2014");
    EXPECT_EQ(p.obraActual, "332/2014");
    ASSERT_TRUE(first->DMObra());
    EXPECT_EQ(first->DMObra()->objectName(), "c2014_Casa");
    EXPECT_EQ(works::BuscaDMObra("2014_Casa"), first->DMObra());
    EXPECT_EQ(p.host.caption, "Bravonetta · Ver. 5.2.1 [2014_Casa]");
    EXPECT_EQ(p.host.bound, first->DMObra()->FitObra);

    QPointer<WorksWindow> budget1 = p.window("Presupuesto_" + first->objectName());
    ASSERT_TRUE(budget1);
    EXPECT_EQ(budget1->DMObra, first->DMObra());
    EXPECT_TRUE(first->Posee(budget1));
    // The budget window converted the works saved by the older version.
    {
        data::Table all(*first->DMObra()->DBObra, "CODPRE.DBF");
        all.open();
        EXPECT_EQ(all.fieldByName("VER").asString(), "5.2");
    }

    TFrmDatos *second = p.open("001/2015", 1);
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->CarpetaObra, "Casa");
    EXPECT_EQ(works::BuscaDMObra("Casa"), second->DMObra());
    EXPECT_NE(second->DMObra(), first->DMObra());
    EXPECT_EQ(works::ObrasAbiertas(), before + 2);
    QPointer<WorksWindow> budget2 = p.window("Presupuesto_" + second->objectName());
    ASSERT_TRUE(budget2);
    EXPECT_NE(budget2, budget1);
    EXPECT_EQ(budget2->DMObra, second->DMObra());
    // The first budget window needed no progress window; the second one shows it.
    EXPECT_EQ(p.prompt.texts(), QStringList({"Convirtiendo obra de versión anterior...", "Creando Presupuesto..."}));

    // Asking again for the first works' budget brings its window back.
    first->Outlook1ItemClick(2);
    EXPECT_EQ(p.created[1], 2);
    EXPECT_EQ(p.host.area.activeSubWindow()->widget(), budget1.data());

    // One works card, re-bound to whichever works asks for it.
    first->Outlook1ItemClick(1);
    QPointer<WorksWindow> card = dynamic_cast<WorksWindow *>(UltimaVentanaObra(0));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->DMObra, first->DMObra());
    second->Outlook1ItemClick(1);
    EXPECT_EQ(p.created[0], 1);
    EXPECT_EQ(card->DMObra, second->DMObra());

    // Activating a navigator moves the register and the caption to its works.
    first->FormActivate();
    EXPECT_EQ(p.obras->fieldByName("NUMP").asString(), "332/2014");
    EXPECT_EQ(p.host.caption, "Bravonetta · Ver. 5.2.1 [Casa de 2014]");
    EXPECT_EQ(p.host.panel0, "c2014_Casa");
    EXPECT_EQ(p.host.panel1, "/prog/c2014_Casa");

    // "Cerrar" on the first works.
    QPointer<TFrmDatos> firstNav = first;
    QPointer<TDMObra> firstModule = first->DMObra();
    QPointer<TDMObra> secondModule = second->DMObra();
    first->Outlook1ItemClick(6);
    settle();
    EXPECT_FALSE(firstNav);
    EXPECT_FALSE(firstModule);
    EXPECT_FALSE(budget1);
    EXPECT_FALSE(card);   // it was made by the first navigator and went with it
    EXPECT_TRUE(secondModule);
    EXPECT_TRUE(budget2);
    EXPECT_EQ(budget2->DMObra, secondModule);
    EXPECT_EQ(works::BuscaDMObra("2014_Casa"), nullptr);
    EXPECT_EQ(works::BuscaDMObra("Casa"), secondModule);
    EXPECT_EQ(works::ObrasAbiertas(), before + 1);
    // The works left is the works in course, and the caption follows it.
    EXPECT_EQ(p.obraActual, "001/2015");
    EXPECT_EQ(p.host.caption, "Bravonetta · Ver. 5.2.1 [Casa nueva]");
    // The second works still works: its tables are open and readable.
    EXPECT_TRUE(secondModule->FitObra->active());
    EXPECT_EQ(secondModule->FitObra->fieldByName("NUMP").asString(), "001/2015");

    // Opened again, the works is not converted a second time (and, the last budget window
    // having gone with its navigator, the new one needs no progress window).
    p.prompt.clear();
    QPointer<TFrmDatos> again = p.open("332/2014", 1);
    ASSERT_TRUE(again);
    EXPECT_TRUE(p.window("Presupuesto_" + again->objectName()));
    EXPECT_EQ(p.prompt.texts(), QStringList());
}

TEST(WorksNavigator, AWorksThatCannotOpenIsReportedAndNotCounted)
{
    Program p;
    // A folder without the works tables.
    QDir(p.root.root()).mkdir("Vacia");
    addObra(*p.obras, "005/2016", "Vacia", true, "Sin tablas");
    const int before = works::ObrasAbiertas();

    TFrmDatos *nav = p.open("005/2016", 0);
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->DMObra(), nullptr);
    EXPECT_EQ(works::ObrasAbiertas(), before);
    EXPECT_EQ(works::BuscaDMObra("Vacia"), nullptr);
    ASSERT_EQ(p.prompt.entries().size(), 1u);
    EXPECT_TRUE(p.prompt.texts().at(0).startsWith("No se ha podido abrir la obra 005/2016 (carpeta Vacia)")) << p.prompt.texts().at(0).toStdString();
    EXPECT_EQ(p.created[0], 0);

    // The side bar of that navigator opens nothing and says why.
    nav->Outlook1ItemClick(2);
    EXPECT_EQ(p.created[1], 0);
    EXPECT_EQ(p.prompt.texts().value(1), "La obra Vacia no está abierta");
}

TEST(WorksNavigator, AMissingFolderLeavesNoNavigator)
{
    Program p;
    addObra(*p.obras, "006/2016", "NoExiste", true, "Perdida");
    const int windows = int(p.host.area.subWindowList().size());
    EXPECT_EQ(p.open("006/2016", 0), nullptr);
    EXPECT_EQ(p.prompt.texts(), QStringList({"Error en la creación de la obra. El directorio NoExiste no existe"}));
    EXPECT_EQ(int(p.host.area.subWindowList().size()), windows);
}

TEST(WorksNavigator, TheModuleListNamesEachModuleAndItsNavigator)
{
    Program p;
    p.works("001/2015", "Casa", "Casa nueva");
    TFrmDatos *nav = p.open("001/2015", -1);
    ASSERT_TRUE(nav && nav->DMObra());
    AcVerDM();
    ASSERT_TRUE(Form4);
    QStringList lines;
    for (int i = 0; i < Form4->ListBox1->count(); ++i)
        lines << Form4->ListBox1->item(i)->text();
    EXPECT_EQ(lines.value(0), "------------- DATAMODULES ----------------");
    EXPECT_TRUE(lines.contains("Casa / " + nav->objectName())) << lines.join('|').toStdString();
    for (const QString &l : lines)
        EXPECT_FALSE(l.startsWith("DMGeneral"));
}
