// Deleting a works in the explorer of the running program takes its work reports into the
// works folder through the report rules, and bringing it back restores them, subcontract lines
// and header cards included.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/ModalScript.h"
#include "works/ui/TFrmBusca.h"

#include <gtest/gtest.h>

#include <QCheckBox>

namespace {

int rows(TDMGeneral &dm, const char *table, const char *field, const QVariant &value)
{
    data::Table t(*dm.BravonettaGeneral, table);
    t.open();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        n += t[field].asString() == value.toString();
    return n;
}

TEST(WorkReportsInProgram, TheExplorerArchivesAndRestoresAWorksReports)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers);
    ASSERT_TRUE(program.session.main);
    registerWorks(program.session);
    TDMGeneral &dm = *program.session.general;
    {
        data::Table t(*dm.BravonettaGeneral, "PROVEEDOR.dbf");
        t.open();
        t.append();
        t["CODI"].setAsString("00012");
        t["NOM"].setAsString("REFORMAS SL");
        t.post();
        dm.ProveedoresAux->refresh();
    }
    dm.ObrasAux->refresh();
    dm.Partes->append();
    dm.Partes->fieldByName("NOBRA").setAsString("001/2026");
    dm.Partes->fieldByName("NUMPRE").setAsString("0001");
    dm.Partes->fieldByName("TIPO").setAsString("A");
    dm.Partes->fieldByName("DATA").setAsDateTime(QDate(2026, 3, 2));
    dm.Partes->post();
    const int numPart = dm.Partes->fieldByName("NUMPART").asInteger();
    data::Dataset &ind = *dm.ParteIndustriales;
    ind.append();
    ind["CODPROV"].setAsString("12");
    ind["CANT"].setAsFloat(2);
    ind["PFACT"].setAsFloat(150);
    ind["DTOVTA"].setAsFloat(10);
    ind.post();
    dm.DataParte->append();
    dm.DataParte->fieldByName("NOM1").setAsString("CLIENTE");
    dm.DataParte->post();
    ASSERT_EQ(rows(dm, "TotalParte.dbf", "NUMPART", numPart), 1);

    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto &f = dynamic_cast<TFrmBusca &>(w);
        ASSERT_TRUE(f.Selecciona("Casa"));
        answers.answer(data::Answer::Yes);
        f.BorrarBtnClick();
        for (const char *t : {"Partes.dbf", "ParteIndustrial.dbf", "DataParte.dbf", "TotalParte.dbf"})
            EXPECT_EQ(rows(dm, t, "NOBRA", "001/2026"), 0) << t;
        EXPECT_TRUE(QFileInfo::exists(program.root.path() + "/~Casa/ParteIndustrial.dbf"));
        f.VerBorradosChk->click();
        ASSERT_TRUE(f.Selecciona("~Casa"));
        f.RecuperaBtnClick();
        for (const char *t : {"Partes.dbf", "ParteIndustrial.dbf", "DataParte.dbf", "TotalParte.dbf"})
            EXPECT_EQ(rows(dm, t, "NOBRA", "001/2026"), 1) << t;
        EXPECT_FALSE(QFileInfo::exists(program.root.path() + "/Casa/Partes.dbf"));
        f.reject();
    });
    EXPECT_TRUE(program.main().Acciones->Trigger("ExplorarObras"));
    EXPECT_EQ(script.seen(), 1);
    // The totals were rebuilt from the restored lines.
    data::Table tot(*dm.BravonettaGeneral, "TotalParte.dbf");
    tot.open();
    ASSERT_TRUE(tot.locate("NOBRA", {"001/2026"}));
    EXPECT_DOUBLE_EQ(tot["TOTALIND"].asFloat(), 270);
    EXPECT_TRUE(answers.texts().contains("¿ Desea Eliminar la Obra Casa ?"));
}

} // namespace
