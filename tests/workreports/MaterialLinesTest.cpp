// Material and auxiliary-means lines: the card's price policies, stock, the free line, the
// totals by kind, the warehouse link and the lines that may not go.

#include "WorkReportsFixture.h"

#include "data/DataError.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using workreports::PrecioFichaActualizado;

TEST(CardPrices, AverageLastAndLowest)
{
    struct Case {
        int politica;
        double ficha, linea;
        bool conPrecio;
        double esperado;
    };
    const Case cases[] = {
        {0, 10, 12, true, 11},    // average
        {0, 10, 0, false, 10},    // a line without price leaves the card
        {1, 10, 12, true, 12},    // last
        {2, 20, 18, true, 18},    // lowest
        {2, 20, 25, true, 20},
        {1, 10, 0, false, 10},    // a price of 0 never replaces the card's
        {2, 10, 0, false, 10},
        {2, 0, 8, true, 0},       // the lowest keeps a stored 0
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(PrecioFichaActualizado(c.politica, c.ficha, c.linea, c.conPrecio), c.esperado)
            << c.politica << " " << c.ficha << " " << c.linea;
}

TEST(MaterialCodes, TypedNumbersArePaddedToFifteen)
{
    EXPECT_EQ(workreports::CodigoMaterialTecleado("123"), "000000000000123");
    EXPECT_EQ(workreports::CodigoMaterialTecleado("AB-12"), "AB-12");
    EXPECT_EQ(workreports::CodigoMaterialTecleado("99999999999"), "99999999999");   // past 32 bits: as typed
}

class Material : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa", {}, 0, 5);
        addMaterial("000000000000123", 10, 20, 100);
        numPart = newReport("001/2026", QDate(2026, 6, 16));
    }
    data::Dataset &line() { return *dm->ParteMaterial; }
    double card(const char *field) { return dm->MaterialesAux->lookup("CODI", {"000000000000123"}, field).toDouble(); }
    int numPart = 0;
};

TEST_F(Material, ACodeFillsTheLineFromTheCard)
{
    materialLine("123", 1);
    EXPECT_EQ(line()["CODMAT"].asString(), "000000000000123");
    EXPECT_EQ(line()["DESC"].asString(), "MATERIAL 000000000000123");
    EXPECT_DOUBLE_EQ(line()["PREUCOST"].asFloat(), 10);
    EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(line()["DTOVTA"].asFloat(), 5);   // the works' material discount
    line().append();
    EXPECT_THROW(line()["CODMAT"].setAsString("999"), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "El Material 000000000000999 NO existe.");
    line().cancel();
}

TEST_F(Material, CardPricesFollowTheLinesByThePolicy)
{
    config("ACTPREUS", true);
    config("ACTPREMAT", true);
    config("TIPACTPREU", 0);
    materialLine("123", 1, "M", 12, 20);
    EXPECT_DOUBLE_EQ(card("PCOSTE"), 11);
    config("TIPACTPREU", 2);
    materialLine("123", 1, "M", 11, 18);
    EXPECT_DOUBLE_EQ(card("PVP1"), 18);
    materialLine("123", 1, "M", 11, 25);
    EXPECT_DOUBLE_EQ(card("PVP1"), 18);
}

TEST_F(Material, StockMovesWithInsertEditAndDelete)
{
    config("STOCKPART", true);
    materialLine("123", 5);
    EXPECT_DOUBLE_EQ(stock("000000000000123"), 95);
    line().edit();
    line()["CANT"].setAsFloat(3);
    line().post();
    EXPECT_DOUBLE_EQ(stock("000000000000123"), 97);
    answers.answer(data::Answer::Yes);
    line().deleteRecord();
    EXPECT_DOUBLE_EQ(stock("000000000000123"), 100);
    // A line marked -1 moves no stock when it goes.
    materialLine("123", 4);
    {
        data::TagGuard<data::Dataset> noStock(line(), -1);
        line().deleteRecord();
    }
    EXPECT_DOUBLE_EQ(stock("000000000000123"), 96);
}

TEST_F(Material, TheFreeLineIsPricedFromItsCost)
{
    config("INCCOSVTA", 20);
    data::Dataset &l = line();
    l.append();
    l["TIPO"].setAsString("M");
    l["CODMAT"].setAsString("000000000000000");
    l["DESC"].setAsString("Tablero de encofrar");
    l["PREUCOST"].setAsFloat(50);
    l["CANT"].setAsFloat(1);
    l.post();
    EXPECT_DOUBLE_EQ(l["PREUFACT"].asFloat(), 60);
    EXPECT_TRUE(answers.texts().isEmpty());
}

// A line without a material of the catalogue is a free line by its text: with neither a
// material nor a description it is refused and nothing is written.
TEST_F(Material, ALineWithNeitherMaterialNorDescriptionIsRefused)
{
    struct Case {
        const char *codmat, *desc;
        bool guardada;
    };
    const Case cases[] = {{"", "", false},
                          {"000000000000000", "", false},
                          {"000000000000000", "   ", false},
                          {"000000000000000", "Tablero de encofrar", true},
                          {"", "Puntales", true}};
    int guardadas = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codmat) + "/" + c.desc);
        answers.clear();
        data::Dataset &l = line();
        l.append();
        l["TIPO"].setAsString("M");
        l["CODMAT"].setAsString(c.codmat);
        l["DESC"].setAsString(c.desc);
        l["CANT"].setAsFloat(2);
        l["PREUCOST"].setAsFloat(5);
        if (c.guardada) {
            l.post();
            ++guardadas;
            EXPECT_TRUE(answers.texts().isEmpty());
        } else {
            EXPECT_THROW(l.post(), data::AbortError);
            EXPECT_EQ(answers.texts(), QStringList{"El código del material no puede estar en blanco"});
            EXPECT_EQ(answers.entries().back().caption, "Error de Datos");
            l.cancel();
        }
        EXPECT_EQ(count("ParteMaterial.dbf"), guardadas);
    }
    EXPECT_DOUBLE_EQ(total(numPart, "TCOSTMAT"), 20);
}

// Net unit price and total are rounded to the company's decimals; a setting of 0 means the
// program's default (two), not whole units.
TEST_F(Material, TotalsRoundToTheCompanysDecimalsAndZeroMeansTheDefault)
{
    struct Case {
        int decPu, decTot;
        double cant, coste, total;
    };
    const Case cases[] = {
        {0, 0, 1, 1.44, 1.44},
        {1, 0, 1, 1.44, 1.4},
        {0, 1, 3, 1.44, 4.3},
        {3, 3, 1, 1.444, 1.444},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.decPu << "/" << c.decTot);
        config("REDDECPU", c.decPu);
        config("REDDECTOT", c.decTot);
        const int n = newReport("001/2026", QDate(2026, 7, 1).addDays(int(&c - cases)));
        materialLine("123", c.cant, "M", c.coste, 0);
        EXPECT_DOUBLE_EQ(total(n, "TCOSTMAT"), c.total);
    }
}

TEST_F(Material, TotalsByKindAfterEitherKindIsPosted)
{
    materialLine("123", 5, "M", 10, 20);   // 100
    materialLine("123", 1, "X", 10, 25);   // 25
    materialLine("123", 1, "Q", 5, 15);    // counted with the auxiliary means
    EXPECT_DOUBLE_EQ(total(numPart, "TOTMAT"), 95);     // 100 less the works' 5 %
    EXPECT_DOUBLE_EQ(total(numPart, "TCOSTMAT"), 50);
    EXPECT_DOUBLE_EQ(total(numPart, "TOTALMAUX"), 38);  // (25 + 15) less 5 %
    EXPECT_DOUBLE_EQ(total(numPart, "TCOSTMAUX"), 15);
}

TEST_F(Material, ALineTakesItsWarehouseLineWithIt)
{
    addRow("DetExistencias.dbf", {{"CODART", "000000000000123"}});
    addRow("DetExistencias.dbf", {{"CODART", "000000000000123"}});
    materialLine("123", 1);
    line().edit();
    line()["NUMDOC"].setAsInteger(7);
    line()["NUMRECMOV"].setAsInteger(2);
    line().post();
    data::TagGuard<data::Dataset> bulk(line(), 1);
    line().deleteRecord();
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_EQ(count("ParteMaterial.dbf"), 0);
}

// A report line that came from a warehouse line gives back, when it goes, the stock that kind
// moved: an exit's quantity; nothing for a works return sent straight to the supplier, which
// never went through the warehouse.
TEST_F(Material, AWarehouseLineGivesBackWhatItsKindMoved)
{
    struct Case {
        const char *tipo;
        double cant;
        double devuelto;
    };
    const Case cases[] = {{"1", 4, 4}, {"3", -4, 0}, {"2", -3, -3}};
    uint32_t recno = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tipo);
        addRow("DetExistencias.dbf", {{"CODART", "000000000000123"}, {"TIPO", c.tipo}});
        ++recno;
        materialLine("123", c.cant);
        line().edit();
        line()["NUMDOC"].setAsInteger(7);
        line()["NUMRECMOV"].setAsInteger(int(recno));
        line().post();
        const double before = stock("000000000000123");
        data::TagGuard<data::Dataset> bulk(line(), 1);
        line().deleteRecord();
        EXPECT_DOUBLE_EQ(stock("000000000000123"), before + c.devuelto);
        EXPECT_EQ(count("ParteMaterial.dbf"), 0);
    }
    EXPECT_EQ(count("DetExistencias.dbf"), 0);
}

// The warehouse line a report line came from cannot be deleted (another workstation holds
// it): the user is told and the report line, its stock and the warehouse line all stay.
TEST_F(Material, AWarehouseLineThatCannotGoKeepsTheReportLine)
{
    config("STOCKPART", true);
    addRow("DetExistencias.dbf", {{"CODART", "000000000000123"}});
    materialLine("123", 1);
    line().edit();
    line()["NUMDOC"].setAsInteger(7);
    line()["NUMRECMOV"].setAsInteger(1);
    line().post();
    const double before = stock("000000000000123");
    data::Connection otherStation(general());
    data::Table held(otherStation, "DetExistencias.dbf");
    held.open();
    held.first();
    held.edit();
    answers.clear();
    data::TagGuard<data::Dataset> bulk(line(), 1);
    EXPECT_THROW(line().deleteRecord(), data::AbortError);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries().front().kind, data::MessageKind::Error);
    EXPECT_TRUE(answers.texts().front().contains("bloqueado")) << answers.texts().front().toStdString();
    held.cancel();
    EXPECT_EQ(count("ParteMaterial.dbf"), 1);
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock("000000000000123"), before);
}

TEST_F(Material, CheckedAndInvoicedLinesStay)
{
    materialLine("123", 1);
    line().edit();
    line()["COMPFRA"].setAsBoolean(true);
    line().post();
    data::TagGuard<data::Dataset> bulk(line(), 1);
    EXPECT_THROW(line().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar la linea. \r\nEstá enlazada con una factura de compra de Proveedor");
    materialLine("123", 1);
    dm->Partes->edit();
    dm->Partes->fieldByName("FACT").setAsBoolean(true);
    dm->Partes->post();
    EXPECT_THROW(line().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar la linea. El parte está Facturado.");
    EXPECT_THROW(line().edit(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede modificar un parte Facturado");
    EXPECT_EQ(count("ParteMaterial.dbf"), 2);
}

} // namespace
