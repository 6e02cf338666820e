// The cost control windows in the real program: labour cost imputation and the works history,
// opened from their main-menu entries on a works with a budget and two days of reports.

#include "RunningProgram.h"

#include "costs/ui/TFrmHistorico.h"
#include "costs/ui/TFrmImputaCostePersonal.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "data/MemTable.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "support/Screenshot.h"
#include "widgets/ActionRegistry.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTreeWidget>

namespace {

// Every row that names a works uses this code, and SetUp makes it the current works, so the
// windows and the written tables meet on it.
const QString kObra = QStringLiteral("001/2026");

// Appends one record per inner list through a connection of its own, which closes with the table
// when the function returns. Each row is posted separately, and a field left out of a row keeps
// whatever append gives it.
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

// Writes the budget in the works' own folder and everything else in the general one. NUMPART ties
// the labour lines to their report: report 1 gets two lines and report 2 gets one.
void prepare(bvtest::TestDataRoot &root)
{
    const QString casa = root.path() + "/Casa";
    using R = std::vector<std::pair<const char *, QVariant>>;
    // Level 0 is the budget itself and level 1 its chapters. The first test looks nodes up by
    // texts such as "02 - Estructura", which match the code and name given here, so changing
    // either means changing the test too.
    auto budget = [](const char *cap, const char *subcap, const char *master, const char *codigo, const char *denom, int nivel,
                     double orden) {
        return R{{"NOBRA", kObra},   {"NUMPRE", "0001"}, {"CAP", cap},       {"SUBCAP", subcap},
                 {"MASTER", master}, {"CODIGO", codigo}, {"NIVEL", nivel},   {"ORDEN", orden},
                 {"DENOMPRE", QString::fromUtf8(denom)}};
    };
    fill(casa, "CODPRE.DBF",
         {budget("00", "0000", "00", "00", "Casa de campo", 0, 1), budget("01", "0000", "00", "01", "Cimentación", 1, 1),
          budget("02", "0000", "00", "02", "Estructura", 1, 2), budget("03", "0000", "00", "03", "Albañilería", 1, 3)});
    const QDate d1(2026, 3, 2), d2(2026, 3, 3);
    fill(root.general(), "Partes.dbf",
         {R{{"NUMPART", 1}, {"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d1},
            {"DESCTREB", "Excavación de zanjas y hormigón de limpieza en la cimentación de la vivienda"}},
          R{{"NUMPART", 2}, {"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d2},
            {"DESCTREB", "Encofrado de pilares"}}});
    // Normal and extra hours cost the same, so a line is worth (hn + he) × cost. CAPCOST is left
    // out on purpose of the imputation test, which expects it empty at first, while MASTERCOST and
    // PARTCOST are filled so that the test can see them kept.
    auto labour = [](int numpart, const QDate &d, const char *codi, const char *nombre, const char *cat, double hn, double he,
                     double cost) {
        return R{{"NUMPART", numpart}, {"NOBRA", kObra},   {"NUMPRE", "0001"},  {"TIPO", "A"},         {"DATA", d},
                 {"CODI", codi},       {"NOMBRE", nombre}, {"CODCATE", cat},     {"CANTHN", hn},        {"CANTHE", he},
                 {"PREUCOSTHN", cost}, {"PREUCOSTHE", cost}, {"PREUFACT", 30.0}, {"MASTERCOST", "01"}, {"PARTCOST", "0001"}};
    };
    // Report 1 adds up to 210 and report 2 to 8 × 15 = 120, so a total of 210 also tells which
    // report the window stands on. The two categories in report 1 give the history's summary its
    // two records.
    fill(root.general(), "PartePersonal.dbf",
         {labour(1, d1, "00001", "ANTONIO GARCÍA LÓPEZ", "001", 8, 0, 15), labour(1, d1, "00002", "LUIS PÉREZ MARTÍN", "002", 8, 1, 10),
          labour(2, d2, "00001", "ANTONIO GARCÍA LÓPEZ", "001", 8, 0, 15)});
    fill(root.general(), "Config.DBF",
         {R{{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Bravo"}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}}});
    fill(root.general(), "Profesiones.dbf",
         {R{{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE 1ª"}}, R{{"CODI", "002"}, {"DESCRIPCIO", "PEÓN ORDINARIO"}}});
}

void shot(TFrmMain &main, const char *name)
{
    main.resize(1366, 768);
    settle();
    bvtest::Screenshot(main, name);
}

// Each test gets a fresh program with its own tables, so what one imputes is not seen by the
// other. The tests then open a window through its menu action and reach it by its global form
// pointer.
class CostWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, prepare);
        // A fatal failure here keeps the test body from running, so the tests can use main()
        // without checking it again.
        ASSERT_TRUE(program->session.main);
        registerWorks(program->session);
        // A user's 1366x768 screen: the windows open as big as the main area leaves.
        program->main().resize(1366, 768);
        settle();
        // Set before any menu entry is triggered, because the windows open on the current works.
        program->session.general->ObraActual = kObra;
    }
    void TearDown() override
    {
        // The history test's hook holds a reference to a local variable. Clearing it here, even
        // after a failed assertion, keeps a later preview from writing to a variable that is gone.
        reports::VistaPreviaHook = nullptr;
        program.reset();
    }
    TDMGeneral &dm() { return *program->session.general; }

    // Declared before the program that is built on it, so it is destroyed after it.
    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(CostWindows, LabourImputationFromTheMenu)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("ControlCostesManodeObra")->isEnabled());
    ASSERT_TRUE(main.Acciones->Trigger("ControlCostesManodeObra"));
    settle();
    ASSERT_TRUE(FrmImputaCostePersonal);
    TFrmImputaCostePersonal &w = *FrmImputaCostePersonal;
    EXPECT_EQ(w.ObraEdt->text(), kObra);
    EXPECT_EQ(w.NombreObraLbl->text(), "Casa de campo");
    EXPECT_EQ(dm().PartesAux->recordCount(), 2);
    // Three labour lines are stored; only the two of the current report show.
    EXPECT_EQ(dm().PartesPersonalAux->recordCount(), 2);
    EXPECT_EQ(w.TotalParteLbl->text(), "210,00");   // 8 h × 15 + 9 h × 10
    shot(main, "TFrmImputaCostePersonal");

    // Cancel changes nothing, with either button.
    w.AntesDeElegir = [](TFrmImputaCostes &d) { d.Cancelar(); };
    // The hook drives the chapter dialog in the user's place, so it has to be set before the call.
    // It stays set, and therefore serves both calls here.
    w.ImputaLinea();
    w.ImputaParte();
    for (data::Dataset &l = *dm().PartesPersonalAux; !l.eof(); l.next())
        EXPECT_EQ(l["CAPCOST"].asString(), "");

    // The current line goes to "Estructura"; its item fields stay.
    w.AntesDeElegir = [](TFrmImputaCostes &d) {
        d.Arbol->setCurrentItem(d.BuscaNodo("02 - Estructura"));
        d.Aceptar();
    };
    // The loop above left the dataset past its last line, and ImputaLinea works on the current
    // one.
    dm().PartesPersonalAux->first();
    w.ImputaLinea();
    data::Dataset &l = *dm().PartesPersonalAux;
    EXPECT_EQ(l["NUMPRE"].asString(), "0001");
    EXPECT_EQ(l["CAPCOST"].asString(), "02");
    EXPECT_EQ(l["PARTCOST"].asString(), "0001");
    EXPECT_EQ(l["MASTERCOST"].asString(), "01");
    EXPECT_EQ(w.CapituloLbl->text(), " Estructura");
    w.AntesDeElegir = [](TFrmImputaCostes &d) {
        d.Arbol->setCurrentItem(d.BuscaNodo("03 - Albañilería"));
        d.Aceptar();
    };
    // The whole report is imputed, so the line already on "02" moves to "03" together with the one
    // that had no chapter.
    w.ImputaParte();
    for (l.first(); !l.eof(); l.next())
        EXPECT_EQ(l["CAPCOST"].asString(), "03");
    w.close();
    settle();
}

TEST_F(CostWindows, WorksHistoryFromTheMenuAndItsPrint)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Trigger("HistoricoObra"));
    settle();
    ASSERT_TRUE(FrmHistorico);
    TFrmHistorico &w = *FrmHistorico;
    EXPECT_EQ(w.Partes->recordCount(), 2);
    EXPECT_EQ(w.Resumen->recordCount(), 2);   // the first report's two categories
    EXPECT_EQ(w.TotalParteLbl->text(), "210,00");
    shot(main, "TFrmHistorico");

    int pages = 0;
    // The hook stands in for the preview and takes the page count. If it never ran, pages would
    // stay 0 and the check below would fail, with the prompts shown as its message.
    reports::VistaPreviaHook = [&](report::Report &r) { pages = r.prepared().pageCount(); };
    w.Imprimir();
    EXPECT_EQ(pages, 1) << answers.texts().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dm().CarpetaInformes + "/Historico.frf"));
    // The window's summary is still ranged on its report afterwards.
    EXPECT_EQ(w.Resumen->recordCount(), 2);
    w.close();
    settle();
}

} // namespace
