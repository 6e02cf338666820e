// Report headers: the running number, one report per key, the deletion that takes the whole
// report with it (or nothing), the header card shared by the reports of a works and date.

#include "WorkReportsFixture.h"

#include "core/ServiciosPartes.h"
#include "data/DataError.h"
#include "data/WriteScope.h"
#include "support/TestDataRoot.h"
#include "support/Processes.h"

#include <QMap>
#include <gtest/gtest.h>

#include <tuple>

#include <unistd.h>

namespace {

using wr_test::WorkReports;

class Headers : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa");
        addWorks("002/2026", "Piso");
        addWorker({"00001"});
        addMaterial("000000000000001", 10, 12);
    }
    // A report with one line of every kind and its header card.
    int fullReport(const QDate &fecha, const QString &presup = "0001")
    {
        const int n = newReport("001/2026", fecha, presup);
        labourLine("00001", 8, 0, 8);
        materialLine("000000000000001", 2, "M");
        materialLine("000000000000001", 1, "X");
        data::Dataset &i = *dm->ParteIndustriales;
        i.append();
        i["CODPROV"].setValue("00009");
        i["CANT"].setAsFloat(1);
        i["PFACT"].setAsFloat(100);
        i.post();
        data::Dataset &t = *dm->TrabajoInd;
        t.append();
        t["TRABAJO"].setAsString("Fontanería");
        t.post();
        data::Dataset &c = *dm->DataParte;
        if (c.isEmpty()) {
            c.append();
            c["NOM1"].setAsString("CLIENTE");
            c.post();
        }
        return n;
    }
    int rowsOf(int n)
    {
        return count("Partes.dbf", "NUMPART", n) + count("PartePersonal.dbf", "NUMPART", n)
               + count("ParteMaterial.dbf", "NUMPARTE", n) + count("ParteIndustrial.dbf", "NUMPARTE", n)
               + count("TrabajoInd.dbf", "NUMPARTE", n) + count("TotalParte.dbf", "NUMPART", n);
    }
};

TEST_F(Headers, NumbersStartAtOneFollowTheHighestAndSkipTakenOnes)
{
    EXPECT_EQ(newReport("001/2026", QDate(2026, 3, 2)), 1);
    EXPECT_EQ(newReport("001/2026", QDate(2026, 3, 3)), 2);
    EXPECT_EQ(newReport("001/2026", QDate(2026, 3, 4)), 3);
    // Another workstation prepared its report as 3 before ours was stored: it is stored as 4.
    data::Dataset &p = *dm->Partes;
    p.append();
    p["NOBRA"].setAsString("002/2026");
    p["NUMPRE"].setAsString("0001");
    p["TIPO"].setAsString("A");
    p["DATA"].setAsDateTime(QDate(2026, 3, 4));
    p["NUMPART"].setAsInteger(3);
    p.post();
    EXPECT_EQ(p["NUMPART"].asInteger(), 4);
    EXPECT_EQ(count("Partes.dbf"), 4);
}

TEST_F(Headers, ANewReportOfAStoredKeyLandsOnTheStoredOne)
{
    const int n = newReport("001/2026", QDate(2026, 3, 2));
    newReport("001/2026", QDate(2026, 3, 3));
    EXPECT_EQ(newReport("001/2026", QDate(2026, 3, 2)), n);
    EXPECT_EQ(count("Partes.dbf"), 2);
    EXPECT_EQ(dm->Partes->fieldByName("DATA").asDate(), QDate(2026, 3, 2));
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(Headers, NumberZeroIsRefusedAndNothingIsStored)
{
    data::Dataset &p = *dm->Partes;
    newReport("001/2026", QDate(2026, 3, 2));
    p.edit();
    p["NUMPART"].setAsInteger(0);
    EXPECT_THROW(p.post(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"Error en el número del parte de obra (0)"});
    EXPECT_EQ(count("Partes.dbf", "NUMPART", 1), 1);
}

TEST_F(Headers, AnUnknownWorksIsRefused)
{
    data::Dataset &p = *dm->Partes;
    p.append();
    EXPECT_THROW(p["NOBRA"].setAsString("999/2026"), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"No existe la obra 999/2026"});
    p.cancel();
    // Bulk work does not check.
    data::TagGuard<data::Dataset> bulk(p, 1);
    p.append();
    EXPECT_NO_THROW(p["NOBRA"].setAsString("999/2026"));
    p.cancel();
}

TEST_F(Headers, DeletingAReportTakesEveryRowOfItAndGivesStockBack)
{
    config("STOCKPART", true);
    const int n = fullReport(QDate(2026, 3, 2));
    EXPECT_EQ(stock("000000000000001"), -3);
    EXPECT_GT(rowsOf(n), 6);
    EXPECT_EQ(count("DataParte.dbf"), 1);
    answers.answer(data::Answer::Yes);
    dm->Partes->deleteRecord();
    EXPECT_EQ(answers.texts().back(), "¿ Desea eliminar el parte de trabajo ?");
    EXPECT_EQ(rowsOf(n), 0);
    EXPECT_EQ(count("DataParte.dbf"), 0);
    EXPECT_EQ(stock("000000000000001"), 0);
}

TEST_F(Headers, TheHeaderCardGoesWithTheLastReportOfItsWorksAndDate)
{
    const int a = fullReport(QDate(2026, 3, 2), "0001");
    answers.answer(data::Answer::Yes);   // the worker is on the other report of the day
    fullReport(QDate(2026, 3, 2), "0002");
    answers.clear();
    ASSERT_EQ(count("DataParte.dbf"), 1);
    data::Dataset &p = *dm->Partes;
    data::TagGuard<data::Dataset> bulk(p, 1);
    ASSERT_TRUE(p.locate("NUMPART", {a}));
    p.deleteRecord();
    EXPECT_EQ(count("DataParte.dbf"), 1);
    ASSERT_TRUE(p.locate("NUMPART", {a + 1}));
    p.deleteRecord();
    EXPECT_EQ(count("DataParte.dbf"), 0);
    EXPECT_TRUE(answers.texts().isEmpty());   // bulk work asks nothing
}

// Every guard is checked before anything goes: a refused report keeps all its lines.
TEST_F(Headers, ARefusedDeletionDeletesNothing)
{
    struct Case {
        const char *field;
        const char *message;
    };
    const Case cases[] = {
        {"FACT", "No puede eliminarse un parte de obra facturado."},
        {"COMP", "No se puede borrar el parte. Tiene suministros comprobados."},
        {"COMPFRA", "No se puede eliminar la linea. \r\nEstá enlazada con una factura de compra de Proveedor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const int n = fullReport(QDate(2026, 4, 1).addDays(int(&c - cases)));
        const int before = rowsOf(n);
        data::Dataset &target = QString(c.field) == "FACT" ? static_cast<data::Dataset &>(*dm->PartesAux)
                                                            : static_cast<data::Dataset &>(*dm->ParteMaterialAux);
        target.refresh();
        ASSERT_TRUE(target.locate(QString(c.field) == "FACT" ? "NUMPART" : "NUMPARTE", {n}));
        target.edit();
        target[c.field].setAsBoolean(true);
        target.post();
        dm->Partes->refresh();
        ASSERT_TRUE(dm->Partes->locate("NUMPART", {n}));
        answers.clear();
        data::TagGuard<data::Dataset> bulk(*dm->Partes, 1);   // marks do not lift the guards
        EXPECT_THROW(dm->Partes->deleteRecord(), data::AbortError);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_EQ(rowsOf(n), before);
    }
}

// A row of the cascade that cannot be written halfway (here the subcontract lines, after the
// labour and material lines went and gave their stock back) puts every row back.
TEST_F(Headers, ADeletionThatFailsHalfwayPutsEveryRowBack)
{
    config("STOCKPART", true);
    const int n = fullReport(QDate(2026, 4, 1));
    const int before = rowsOf(n);
    const double stockBefore = stock("000000000000001");
    data::WriteScope::setWriteProbe([](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("ParteIndustrial.dbf", Qt::CaseInsensitive))
            throw data::DataError("ParteIndustrial.dbf: error de escritura");
    });
    answers.clear();
    {
        data::TagGuard<data::Dataset> bulk(*dm->Partes, 1);
        EXPECT_THROW(dm->Partes->deleteRecord(), data::DataError);
    }
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(rowsOf(n), before);
    EXPECT_EQ(count("DataParte.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock("000000000000001"), stockBefore);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    // Nothing is left half-done: the report goes whole once it can.
    dm->Partes->refresh();
    ASSERT_TRUE(dm->Partes->locate("NUMPART", {n}));
    data::TagGuard<data::Dataset> bulk(*dm->Partes, 1);
    dm->Partes->deleteRecord();
    EXPECT_EQ(rowsOf(n), 0);
}

TEST_F(Headers, StatusTellsWhichKindsOfLinesAReportHas)
{
    const int solo = newReport("001/2026", QDate(2026, 3, 2));
    data::Dataset &i = *dm->ParteIndustriales;
    i.append();
    i["CODPROV"].setValue("00009");
    i.post();
    const int dos = newReport("001/2026", QDate(2026, 3, 3));
    labourLine("00001", 8, 0, 8);
    materialLine("000000000000001", 1);
    const int nada = newReport("001/2026", QDate(2026, 3, 4));
    data::Dataset &aux = *dm->PartesAux;
    aux.refresh();
    for (auto [n, estat] : {std::pair{solo, "i"}, {dos, "om"}, {nada, ""}}) {
        ASSERT_TRUE(aux.locate("NUMPART", {n}));
        EXPECT_EQ(aux["ESTAT"].asString(), estat) << n;
    }
}

// The status is read for every report a grid paints, while the line views show other reports
// (the labour cost window ranges the labour lines on its current report): it follows the
// stored lines of each report, before and after they change, and leaves the line views
// where the window put them, their grids untold.
TEST_F(Headers, StatusFollowsTheStoredLinesWhateverTheLineViewsShow)
{
    const int soloMano = newReport("001/2026", QDate(2026, 3, 2));
    labourLine("00001", 8, 0, 8);
    const int todo = fullReport(QDate(2026, 3, 3));
    const int nada = newReport("001/2026", QDate(2026, 3, 4));
    const int reports[] = {soloMano, todo, nada};

    data::Table &personal = *dm->PartesPersonalAux, &material = *dm->ParteMaterialAux;
    data::Table &industrial = *dm->ParteIndustrialesAux;
    personal.setIndexFieldNames("NUMPART");
    personal.setRange({soloMano});
    material.setIndexFieldNames("NUMPARTE");
    material.setRange({nada});
    industrial.setFilter("CODPROV = 'ninguno'");
    industrial.setFiltered(true);
    int told = 0;
    for (data::Dataset *d : {&personal, &material, &industrial})
        QObject::connect(d, &data::Dataset::changed, [&](data::Dataset::Change) { ++told; });

    // What the stored rows say of a report, read apart from the module's datasets.
    auto stored = [&](int n) {
        QString e;
        if (count("PartePersonal.dbf", "NUMPART", n))
            e += 'o';
        if (count("ParteMaterial.dbf", "NUMPARTE", n))
            e += 'm';
        // Subcontract lines belong to a report by its key, not its number.
        data::Table cab(*dm->BravonettaGeneral, "Partes.dbf"), ind(*dm->BravonettaGeneral, "ParteIndustrial.dbf");
        cab.open();
        ind.open();
        if (cab.locate("NUMPART", {n})
            && ind.locate("NOBRA;NUMPRE;TIPO;DATA", {cab["NOBRA"].value(), cab["NUMPRE"].value(), cab["TIPO"].value(),
                                                      cab["DATA"].value()}))
            e += 'i';
        return e;
    };
    // Each report's status as a grid paints it: the row read where the cursor is not.
    auto painted = [&] {
        data::Dataset &aux = *dm->PartesAux;
        aux.refresh();
        QMap<int, QString> out;
        for (int r = 0; r < aux.recordCount(); ++r)
            aux.withRowAt(r, [&] { out[aux["NUMPART"].asInteger()] = aux["ESTAT"].asString(); });
        return out;
    };
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        const QMap<int, QString> estat = painted();
        for (int n : reports)
            EXPECT_EQ(estat.value(n, "?"), stored(n)) << n;
        EXPECT_EQ(personal.rangeLow(), QVariantList{soloMano});
        EXPECT_EQ(personal.recordCount(), count("PartePersonal.dbf", "NUMPART", soloMano));
        EXPECT_EQ(material.rangeLow(), QVariantList{nada});
        EXPECT_EQ(material.recordCount(), count("ParteMaterial.dbf", "NUMPARTE", nada));
        EXPECT_TRUE(industrial.filtered());
        EXPECT_EQ(told, 0);
    };
    check("as filed");
    EXPECT_EQ(stored(todo), "omi");

    // Another workstation deletes the full report's labour line and gives the empty one a
    // material line.
    {
        data::Table lineas(*dm->BravonettaGeneral, "PartePersonal.dbf");
        lineas.open();
        ASSERT_TRUE(lineas.locate("NUMPART", {todo}));
        lineas.deleteRecord();
        data::Table mat(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        mat.open();
        mat.append();
        mat["NUMPARTE"].setValue(nada);
        mat["NOBRA"].setAsString("001/2026");
        mat["CODMAT"].setAsString("000000000000001");
        mat.post();
    }
    check("after the lines changed");
    EXPECT_EQ(stored(todo), "mi");
    EXPECT_EQ(stored(nada), "m");
}

// The project list of a works is its budget roots, read from its folder as the budgets
// window reads them, by state, with the works as a whole last when asked.
TEST_F(Headers, TheWorksProjectList)
{
    const QString carpeta = QDir(dm->CarpetaObras).filePath("Casa");
    bvtest::copyFolder(bvtest::templateWorks(), carpeta);
    {
        data::Connection c(carpeta);
        data::Table t(c, "CODPRE.DBF");
        t.open();
        for (const auto &[numpre, nivel, nombre, estat] :
             {std::tuple{"0002", 0, "Reforma", ""}, {"0001", 0, "Obra nueva", "L"}, {"0001", 1, "Cimentación", ""}}) {
            t.append();
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString(numpre);
            t["NIVEL"].setAsInteger(nivel);
            t["DENOMPRE"].setAsString(nombre);
            t["ESTAT"].setAsString(estat);
            t.post();
        }
    }
    struct Case {
        const char *obra, *estados;
        bool conObra;
        QStringList lista;
    };
    const Case cases[] = {
        {"001/2026", "", true, {"0001 Obra nueva L", "0002 Reforma ", "0000 Obra 001/2026 "}},
        {"001/2026", " ", false, {"0002 Reforma "}},
        {"001/2026", "LA", false, {"0001 Obra nueva L"}},
        {"002/2026", "", true, {"0000 Obra 002/2026 "}},   // its folder is not there
    };
    for (const Case &c : cases) {
        QStringList lista;
        for (const ProyectoObra &p : serviciosPartes().proyectosObra(c.obra, c.estados, c.conObra))
            lista << p.numPre + " " + p.denomPre + " " + p.estado;
        EXPECT_EQ(lista, c.lista) << c.obra << " [" << c.estados << "]";
    }
}

// Each child process opens the folder on its own, as another workstation would, and creates
// reports, half of them on keys the others use too.
TEST_F(Headers, SeveralProcessesCreatingReportsGetOneReportPerKeyAndDistinctNumbers)
{
    dm.reset();
    constexpr int kProcesses = 4;
    constexpr int kEach = 12;
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::ScriptedPrompt quiet;
        data::PromptScope scope(quiet);
        TDMGeneral child(root, workreports::WireGeneral);
        for (int i = 0; i < kEach; ++i) {
            // Even rows: a key every process uses; odd rows: a key of its own.
            const QDate fecha = i % 2 == 0 ? QDate(2026, 1, 1).addDays(i) : QDate(2027, 1, 1).addDays(p * 100 + i);
            child.Partes->append();
            child.Partes->fieldByName("NOBRA").setAsString("001/2026");
            child.Partes->fieldByName("NUMPRE").setAsString("0001");
            child.Partes->fieldByName("TIPO").setAsString("A");
            child.Partes->fieldByName("DATA").setAsDateTime(fecha);
            child.Partes->post();
        }
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(general());
    data::Table t(conn, "Partes.dbf");
    t.open();
    QSet<QString> keys;
    QSet<int> numbers;
    for (t.first(); !t.eof(); t.next()) {
        const QString key = t["NOBRA"].asString() + t["NUMPRE"].asString() + t["TIPO"].asString() + t["DATA"].asString();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        EXPECT_FALSE(numbers.contains(t["NUMPART"].asInteger()));
        keys.insert(key);
        numbers.insert(t["NUMPART"].asInteger());
    }
    EXPECT_EQ(t.recordCount(), kEach / 2 + kProcesses * kEach / 2);
}

} // namespace
