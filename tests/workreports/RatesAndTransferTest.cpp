// The labour rates of a works (read with the latest row of each category, written back,
// applied to the lines of reports not invoiced with their totals rebuilt) and the transfer of
// a works' reports to another works (moved or copied, checked whole before anything changes).

#include "WorkReportsFixture.h"

#include "core/PimbrelError.h"
#include "data/DataError.h"
#include "workreports/TarifasObra.h"
#include "workreports/TraspasoPartes.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using namespace workreports;

class Rates : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026");
        addWorks("002/2026");
        addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL 1ª"}, {"DESCCURTA", "OFICIAL"}, {"PCOST", 15.0},
                                   {"PFACT", 30.0}, {"PHEXT", 20.0}});
        addRow("Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEON"}, {"DESCCURTA", "PEON"}, {"PCOST", 10.0},
                                   {"PFACT", 20.0}, {"PHEXT", 14.0}});
        dm->ProfesionesAux->refresh();
        addWorker({"00001"});
        addWorker({"00002", "LUIS", "002", 10, 14, 20});
    }
    void invoice(int numPart)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NUMPART", {numPart}));
        t.edit();
        t["FACT"].setAsBoolean(true);
        t.post();
        dm->Partes->refresh();
    }
    double field(const char *table, const char *keyField, const QVariant &key, const char *f)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.locate(keyField, {key}) ? t[f].asFloat() : std::nan("");
    }
};

TEST_F(Rates, TheLaterRateOfACategoryIsShownAndApplyingRebuildsTotals)
{
    addRow("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 1, 1)}, {"CATPROF", "001"}, {"PCOST", 16.0}, {"PFACT", 31.0}});
    addRow("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 2, 1)}, {"CATPROF", "001"}, {"PCOST", 17.0}, {"PFACT", 33.0}});
    addRow("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0002"}, {"DATA", QDate(2026, 1, 5)}, {"CATPROF", "002"},
                           {"PCOST", 11.0}, {"PFACT", 21.0}});
    // Reports written at the old rates; the invoiced one keeps its prices, and so does a line of
    // a category the rates do not name.
    const int n = newReport("001/2026", QDate(2026, 3, 2));
    labourLine("00001", 8, 0, 8);
    const int fact = newReport("001/2026", QDate(2026, 3, 3));
    labourLine("00001", 8, 0, 8);
    invoice(fact);
    newReport("001/2026", QDate(2026, 3, 4));
    labourLine("00002", 8, 0, 8);
    const double peon = field("PartePersonal.dbf", "CODI", "00002", "PREUFACT");

    QVector<TarifaCategoria> filas = CargaTarifasObra(*dm, "001/2026");
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[0].catProf, "001");
    EXPECT_DOUBLE_EQ(filas[0].pFact, 33);
    EXPECT_EQ(filas[0].categoria, "OFICIAL 1ª");

    // Written back without a project: every rate of the works is replaced, the project's too.
    filas[0].pCost = 18;
    filas[0].pFact = 40;
    OpcionesTarifas o{"001/2026", false, {}, QDate(2026, 3, 1), QDate(2026, 12, 31), false, {}};
    GuardaTarifas(*dm, o, filas);
    EXPECT_EQ(count("Tarifas.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(CargaTarifasObra(*dm, "001/2026")[0].pFact, 40);

    filas.removeLast();   // no row for "002"
    const ResultadoAplicaTarifas r = AplicaTarifasPartes(*dm, o, filas, nullptr);
    EXPECT_EQ(r.lineas, 1);
    EXPECT_EQ(r.partes, 1);
    EXPECT_DOUBLE_EQ(total(n, "TOTALMOBRA"), 8 * 40);
    EXPECT_DOUBLE_EQ(total(n, "TCOSTMOBRA"), 8 * 18);
    EXPECT_NE(total(fact, "TOTALMOBRA"), 8 * 40);
    EXPECT_DOUBLE_EQ(field("PartePersonal.dbf", "CODI", "00002", "PREUFACT"), peon);

    // A cancel leaves every line as it was.
    filas[0].pFact = 50;
    answers.cancelProgressAfter(0);
    auto barra = answers.beginProgress("Tarifas", 0);
    EXPECT_THROW(AplicaTarifasPartes(*dm, o, filas, barra.get()), data::OperationCancelled);
    EXPECT_DOUBLE_EQ(total(n, "TOTALMOBRA"), 8 * 40);

    BorraTarifas(*dm, "001/2026");
    EXPECT_EQ(count("Tarifas.dbf", "NOBRA", "001/2026"), 0);
}

TEST_F(Rates, BadDestinationsAreRefusedBeforeAnythingMoves)
{
    const int n = newReport("001/2026", QDate(2026, 3, 2));
    labourLine("00001", 8, 0, 8);
    struct Caso {
        const char *destino;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"", "No se ha indicado la obra de destino"},
        {"999/2026", "No existe la obra 999/2026"},
        {"001/2026", "La obra de destino no puede ser la misma que la de origen"},
    };
    for (const Caso &c : casos) {
        try {
            TraspasaPartes(*dm, {"001/2026"}, c.destino, true, nullptr);
            ADD_FAILURE() << c.destino;
        } catch (const core::Error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.mensaje));
        }
    }
    // An invoiced report with lines stops the move before the first report goes.
    newReport("001/2026", QDate(2026, 3, 1));
    labourLine("00001", 4, 0, 4);
    invoice(n);
    EXPECT_THROW(TraspasaPartes(*dm, {"001/2026"}, "002/2026", true, nullptr), core::Error);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 2);
    // A report whose key the destination has is refused: the two would be one.
    newReport("002/2026", QDate(2026, 3, 1));
    EXPECT_THROW(TraspasaPartes(*dm, {"001/2026", true, QDate(2026, 3, 1), QDate(2026, 3, 1)}, "002/2026", true, nullptr),
                 core::Error);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);
}

TEST_F(Rates, MovingKeepsNumbersAndCopyingNumbersAfterTheHighest)
{
    const int a = newReport("001/2026", QDate(2026, 3, 1));
    labourLine("00001", 8, 0, 8);
    materialLine("000000000000000", 2, "M", 5, 9, "Tablero de encofrar");
    const int b = newReport("001/2026", QDate(2026, 3, 31), "0002", "P");
    labourLine("00001", 2, 0, 2);
    const int c = newReport("001/2026", QDate(2026, 4, 1));
    labourLine("00001", 1, 0, 1);
    invoice(a);   // copied as a new report that is not invoiced

    // Copy of March, "Hasta" included.
    const ResultadoTraspaso copia =
        TraspasaPartes(*dm, {"001/2026", true, QDate(2026, 3, 1), QDate(2026, 3, 31)}, "002/2026", false, nullptr);
    ASSERT_EQ(copia.nuevos.size(), 2);
    EXPECT_EQ(copia.nuevos[0], c + 1);
    EXPECT_EQ(copia.nuevos[1], c + 2);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 3);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "002/2026"), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", c + 1), 1);
    EXPECT_EQ(count("ParteMaterial.dbf", "NUMPARTE", c + 1), 1);
    {
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        ASSERT_TRUE(p.locate("NUMPART", {c + 1}));
        EXPECT_FALSE(p["FACT"].asBoolean());
        EXPECT_TRUE(p["NUMFACT"].asString().trimmed().isEmpty());
    }
    EXPECT_DOUBLE_EQ(total(c + 1, "TOTMAT"), 18);
    EXPECT_DOUBLE_EQ(total(c + 1, "TOTALMOBRA"), total(a, "TOTALMOBRA"));

    // Moving April: numbers stay, lines and totals follow.
    const ResultadoTraspaso mov =
        TraspasaPartes(*dm, {"001/2026", true, QDate(2026, 4, 1), QDate(2026, 4, 30)}, "002/2026", true, nullptr);
    EXPECT_EQ(mov.partes, 1);
    data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
    t.open();
    ASSERT_TRUE(t.locate("NUMPART", {c}));
    EXPECT_EQ(t["NOBRA"].asString().trimmed(), "002/2026");
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "002/2026"), 3);
    data::Table tp(*dm->BravonettaGeneral, "TotalParte.dbf");
    tp.open();
    ASSERT_TRUE(tp.locate("NUMPART", {c}));
    EXPECT_EQ(tp["NOBRA"].asString().trimmed(), "002/2026");
    EXPECT_EQ(count("Partes.dbf", "NUMPART", b), 1);
}

// A moved report takes along the warehouse exit that wrote its material line and the supplier
// invoice that pays for it, when everything either holds is moved; one that also holds a line
// of a report that stays refuses the move whole, naming that line.
TEST_F(Rates, MovingTakesItsWarehouseExitAndItsInvoiceAlongOrNothing)
{
    const int a = newReport("001/2026", QDate(2026, 3, 2));
    materialLine("000000000000000", 10, "M", 4.5, 6, "Cemento en sacos");
    const int b = newReport("001/2026", QDate(2026, 3, 20));
    materialLine("000000000000000", 2, "M", 3, 5, "Arena");
    auto enlaza = [&](int numPart, int numDoc, int numAp) {
        data::Table t(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NUMPARTE", {numPart}));
        t.edit();
        t["NUMDOC"].setAsInteger(numDoc);
        t["NUMAP"].setAsInteger(numAp);
        t.post();
    };
    addRow("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 3}, {"OBRA", "001/2026"}, {"DATA", QDate(2026, 3, 2)},
                                  {"NUMPRE", "0001"}, {"TIPPART", "A"}});
    addRow("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 3}, {"NOBRA", "001/2026"}, {"UD", 10.0}, {"NUMPRE", "0001"},
                                  {"TIPPART", "A"}, {"FECHA", QDate(2026, 3, 2)}});
    addRow("Saldos.dbf", {{"TIPCUEN", "P"}, {"NUMAP", 5}, {"OBRA", "001/2026"}, {"IMPORTE", 51.0},
                          {"CONCEPTO", "S/Fra. 12 - Cemento y arena"}, {"DATAFAC", QDate(2026, 3, 25)}});
    enlaza(a, 3, 5);
    enlaza(b, 0, 5);   // the invoice pays for both reports' lines
    auto obraDe = [&](const char *table, const char *key, int value, const char *campo) {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.locate(key, {value}) ? t[campo].asString().trimmed() : QStringLiteral("(no está)");
    };

    // The first report alone: the invoice also pays for the second, which stays.
    try {
        TraspasaPartes(*dm, {"001/2026", true, QDate(2026, 3, 1), QDate(2026, 3, 10)}, "002/2026", true, nullptr);
        ADD_FAILURE() << "moved";
    } catch (const core::Error &e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.startsWith("No se ha traspasado ningún parte.")) << m.toStdString();
        EXPECT_TRUE(m.contains("apunte nº 5 (S/Fra. 12 - Cemento y arena)")) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("Parte %1 del 20/03/2026: Arena").arg(b))) << m.toStdString();
    }
    EXPECT_EQ(obraDe("Partes.dbf", "NUMPART", a, "NOBRA"), "001/2026");
    EXPECT_EQ(obraDe("ParteMaterial.dbf", "NUMPARTE", a, "NOBRA"), "001/2026");
    EXPECT_EQ(obraDe("CabExistencias.dbf", "NUM", 3, "OBRA"), "001/2026");
    EXPECT_EQ(obraDe("Saldos.dbf", "NUMAP", 5, "OBRA"), "001/2026");

    // The exit also wrote a line of the second report: refused for it too.
    enlaza(b, 3, 5);
    try {
        TraspasaPartes(*dm, {"001/2026", true, QDate(2026, 3, 1), QDate(2026, 3, 10)}, "002/2026", true, nullptr);
        ADD_FAILURE() << "moved";
    } catch (const core::Error &e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains("El documento de almacén nº 3 del 02/03/2026")) << m.toStdString();
        EXPECT_TRUE(m.contains("apunte nº 5")) << m.toStdString();
    }
    EXPECT_EQ(obraDe("Partes.dbf", "NUMPART", a, "NOBRA"), "001/2026");

    // Both reports: the exit, header and line, and the invoice go with them; amounts stay.
    EXPECT_EQ(TraspasaPartes(*dm, {"001/2026"}, "002/2026", true, nullptr).partes, 2);
    EXPECT_EQ(obraDe("Partes.dbf", "NUMPART", b, "NOBRA"), "002/2026");
    EXPECT_EQ(obraDe("CabExistencias.dbf", "NUM", 3, "OBRA"), "002/2026");
    EXPECT_EQ(obraDe("DetExistencias.dbf", "NUM", 3, "NOBRA"), "002/2026");
    EXPECT_EQ(obraDe("Saldos.dbf", "NUMAP", 5, "OBRA"), "002/2026");
    EXPECT_DOUBLE_EQ(field("Saldos.dbf", "NUMAP", 5, "IMPORTE"), 51);
    EXPECT_DOUBLE_EQ(field("DetExistencias.dbf", "NUM", 3, "UD"), 10);
}

} // namespace
