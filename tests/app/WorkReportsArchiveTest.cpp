// Deleting a works in the explorer of the running program takes its work reports into the
// works folder through the report rules, and bringing it back restores them: labour, material
// and subcontract lines, work texts, header cards and totals. A report whose number another
// report took meanwhile comes back under the next free number, with its lines.

#include "ShownProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/ModalScript.h"
#include "works/ui/TFrmBusca.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>

namespace {

const char *const kTablas[] = {"Partes.dbf",          "PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf",
                               "TrabajoInd.dbf",      "DataParte.dbf",     "TotalParte.dbf"};

int rows(TDMGeneral &dm, const char *table, const char *field, const QVariant &value)
{
    data::Table t(*dm.BravonettaGeneral, table);
    t.open();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        n += t[field].asString().trimmed() == value.toString();
    return n;
}

using apptest::addRow;

// The TotalParte.dbf row of report `numPart`; NaN when there is none.
double total(TDMGeneral &dm, int numPart, const char *field)
{
    data::Table t(*dm.BravonettaGeneral, "TotalParte.dbf");
    t.open();
    for (t.first(); !t.eof(); t.next())
        if (t["NUMPART"].asInteger() == numPart)
            return t[field].asFloat();
    return std::nan("");
}

TEST(WorkReportsInProgram, TheExplorerArchivesAndRestoresAWorksReports)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers);
    ASSERT_TRUE(program.session.main);
    answers.answer(data::Answer::No);   // no default VAT rates yet: not now
    settle();
    registerWorks(program.session);
    TDMGeneral &dm = *program.session.general;
    addRow(dm, "Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Piso"}, {"ACTIVA", true}});
    addRow(dm, "PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", "REFORMAS SL"}});
    addRow(dm, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "ANA"}, {"CATEPRO", "001"}, {"PCOSTH", 15}, {"PCOSTHEXT", 22},
                                {"PFACTHN", 30}, {"ENACTIVO", true}});
    addRow(dm, "Materiales.dbf", {{"CODI", "000000000000001"}, {"DESCRIPCIO", "LADRILLO"}, {"PCOSTE", 10}, {"PVP1", 20}});
    for (data::Dataset *d : dm.Datasets())
        if (d->active() && !d->editing())
            d->refresh();

    // Two reports of the works, each with a line of every kind, a work text and a header card.
    std::vector<int> numeros;
    for (const QDate &fecha : {QDate(2026, 3, 2), QDate(2026, 3, 3)}) {
        data::Dataset &p = *dm.Partes;
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString("0001");
        p["TIPO"].setAsString("A");
        p["DATA"].setAsDateTime(fecha);
        p.post();
        numeros.push_back(p["NUMPART"].asInteger());
        data::Dataset &l = *dm.PartesPersonal;
        l.append();
        l["CODI"].setAsString("00001");
        l["CANTHN"].setAsFloat(8);
        l["CANTFACT"].setAsFloat(8);
        l["PREUFACT"].setAsFloat(25);
        l.post();
        data::Dataset &m = *dm.ParteMaterial;
        m.append();
        m["TIPO"].setAsString("M");
        m["CODMAT"].setAsString("000000000000001");
        m["PREUCOST"].setAsFloat(10);
        m["PREUFACT"].setAsFloat(20);
        m["CANT"].setAsFloat(2);
        m.post();
        data::Dataset &ind = *dm.ParteIndustriales;
        ind.append();
        ind["CODPROV"].setAsString("00012");
        ind["CANT"].setAsFloat(2);
        ind["PFACT"].setAsFloat(150);
        ind["DTOVTA"].setAsFloat(10);
        ind.post();
        data::Dataset &t = *dm.TrabajoInd;
        t.append();
        t["CODPROV"].setAsString("00012");
        t["TRABAJO"].setAsString("Tabiquería");
        t.post();
        data::Dataset &c = *dm.DataParte;
        c.append();
        c["NOM1"].setAsString("CLIENTE");
        c.post();
    }
    const int primero = numeros.front();
    for (const char *t : kTablas)
        ASSERT_EQ(rows(dm, t, "NOBRA", "001/2026"), 2) << t;
    ASSERT_DOUBLE_EQ(total(dm, primero, "TOTALIND"), 270);

    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = qobject_cast<TFrmBusca *>(&w);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->Selecciona("Casa"));
        answers.answer(data::Answer::Yes);
        f->BorrarBtnClick();
        for (const char *t : kTablas)
            EXPECT_EQ(rows(dm, t, "NOBRA", "001/2026"), 0) << t;
        for (const char *t : {"Partes.dbf", "PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf",
                              "TrabajoInd.dbf", "DataParte.dbf"})
            EXPECT_TRUE(QFileInfo::exists(program.root.path() + "/~Casa/" + t)) << t;

        // Meanwhile a report of another works takes the first archived number.
        data::Dataset &p = *dm.Partes;
        p.append();
        p["NOBRA"].setAsString("002/2026");
        p["NUMPRE"].setAsString("0001");
        p["TIPO"].setAsString("A");
        p["DATA"].setAsDateTime(QDate(2026, 5, 5));
        p["NUMPART"].setAsInteger(primero);
        p.post();
        EXPECT_EQ(p["NUMPART"].asInteger(), primero);

        f->VerBorradosChk->click();
        ASSERT_TRUE(f->Selecciona("~Casa"));
        f->RecuperaBtnClick();
        EXPECT_TRUE(f->Selecciona("Casa"));
        for (const char *t : kTablas)
            EXPECT_EQ(rows(dm, t, "NOBRA", "001/2026"), 2) << t;
        EXPECT_FALSE(QFileInfo::exists(program.root.path() + "/Casa/Partes.dbf"));
        f->reject();
    });
    EXPECT_TRUE(program.main().Acciones->Trigger("ExplorarObras"));
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(answers.texts().contains("¿ Desea Eliminar la Obra Casa ?"));
    for (const auto &e : answers.entries())
        EXPECT_NE(e.kind, data::MessageKind::Error) << e.text.toStdString();

    // The first report came back under another number, its lines and totals with it; the
    // report that took its number kept it and got none of them.
    data::Table partes(*dm.BravonettaGeneral, "Partes.dbf");
    partes.setIndexFieldNames("NOBRA;DATA");
    partes.open();
    ASSERT_TRUE(partes.findKey({"001/2026", QDate(2026, 3, 2)}));
    const int nuevo = partes["NUMPART"].asInteger();
    EXPECT_NE(nuevo, primero);
    for (const auto &[t, campo] : {std::pair{"PartePersonal.dbf", "NUMPART"}, {"ParteMaterial.dbf", "NUMPARTE"},
                                   {"ParteIndustrial.dbf", "NUMPARTE"}, {"TrabajoInd.dbf", "NUMPARTE"},
                                   {"DataParte.dbf", "NUMPART"}, {"TotalParte.dbf", "NUMPART"}}) {
        EXPECT_EQ(rows(dm, t, campo, nuevo), 1) << t;
        if (t != std::string("TotalParte.dbf"))
            EXPECT_EQ(rows(dm, t, campo, primero), 0) << t;
    }
    ASSERT_TRUE(partes.findKey({"001/2026", QDate(2026, 3, 3)}));
    EXPECT_EQ(partes["NUMPART"].asInteger(), numeros.back());
    EXPECT_DOUBLE_EQ(total(dm, nuevo, "TOTALIND"), 270);
    EXPECT_DOUBLE_EQ(total(dm, nuevo, "TOTMAT"), 40);
    EXPECT_DOUBLE_EQ(total(dm, nuevo, "TOTALMOBRA"), 200);
    EXPECT_FALSE(total(dm, primero, "TOTALIND") > 0);   // the other works' report
    data::Table cabecera(*dm.BravonettaGeneral, "DataParte.dbf");
    cabecera.open();
    ASSERT_TRUE(cabecera.locate("NUMPART", {nuevo}));
    EXPECT_EQ(cabecera["NOM1"].asString().trimmed(), "CLIENTE");
}

} // namespace
