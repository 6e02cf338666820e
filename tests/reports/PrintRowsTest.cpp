// The rows of the prints windows make of their own subject (a warehouse document, the workers
// with their labour and advances) and of the stored work-report totals and summary rows.
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "reports/OfferReportRows.h"
#include "reports/PersonnelReportRows.h"
#include "reports/WarehouseDocumentRows.h"
#include "reports/WorkReportRows.h"

#include <gtest/gtest.h>

namespace {

using namespace reports;

// Each test writes rows straight into the tables of a fresh data root, calls the builder of one
// print and checks the rows it returns, so no page is drawn here. Raiz holds the root and a
// connection to its general database, and its fila functions do the writing. Rows go in before the
// builder runs, since the builder is handed only the connection and the options. The result is a
// set of tables looked up by name, where rowsOf(i) gives the indexes of the detail rows that hang
// from master row i.
struct Raiz {
    bvtest::TestDataRoot root;
    // A pointer, because the connection can be opened only once the constructor has prepared the
    // root. Declared after root, so it is destroyed before it.
    std::unique_ptr<data::Connection> c;

    Raiz()
    {
        // The general database has to be in place before the next line opens a connection on it.
        root.withIni().withGeneral();
        c = std::make_unique<data::Connection>(root.general());
    }
    // Writes to the general database. Tables of a works folder need the static overload with a
    // connection of their own.
    void fila(const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        fila(*c, tabla, campos);
    }
    // Appends one row and sets only the fields named in campos. Rows are stored in call order,
    // which the tests use to write them out of the order they expect back.
    static void fila(data::Connection &con, const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        data::Table t(con, QLatin1String(tabla));
        t.open();
        t.append();
        for (const auto &[f, v] : campos)
            t[QLatin1String(f)].setValue(v);
        // Ends the edit that append began; the row has to be stored before the local Table goes
        // away.
        t.post();
    }
};

// Stored totals of the reports a listing selects. Each row of TotalParte.dbf against the
// selection: listed only when its report is listed; amounts only when it is that report's own
// row (same number), else zeros.
TEST(PrintRows, StoredReportTotalsFollowTheSelectedReports)
{
    Raiz r;
    // enero falls inside the interval chosen below (1 to 31 January 2026) and marzo outside it.
    // The three reports share works and budget and differ in type, date and number.
    const QDate enero(2026, 1, 15), marzo(2026, 3, 2);
    r.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", enero}, {"NUMPART", 10}});
    r.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "P"}, {"DATA", enero}, {"NUMPART", 11}});
    r.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", marzo}, {"NUMPART", 12}});
    // The expected totals are written as sums to show their sources: sale 1+2+3+4 = 10 from
    // TOTALMOBRA, TOTMAT, TOTALMAUX and TOTALIND, cost 5+6+7+8 = 26 from the four TCOST fields.
    struct Caso {
        const char *tipo;
        QDate fecha;
        int numPart;
        bool listada;
        double venta, coste;   // TOTPARTPVP, TOTPARTCOST
    } casos[] = {
        {"A", enero, 10, true, 1 + 2 + 3 + 4, 5 + 6 + 7 + 8},   // its report's own row
        {"P", enero, 99, true, 0, 0},                            // same key, another report's number
        {"A", marzo, 12, false, 0, 0},                           // report outside the interval
        {"N", enero, 13, false, 0, 0},                           // no such report
    };
    // Every stored row gets the same eight amounts, so a zero in the result can come only from the
    // number check and not from the data.
    for (const Caso &k : casos)
        r.fila("TotalParte.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", k.tipo}, {"DATA", k.fecha},
                                  {"NUMPART", k.numPart}, {"TOTALMOBRA", 1.0}, {"TOTMAT", 2.0}, {"TOTALMAUX", 3.0},
                                  {"TOTALIND", 4.0}, {"TCOSTMOBRA", 5.0}, {"TCOSTMAT", 6.0}, {"TCOSTMAUX", 7.0},
                                  {"TCOSTIND", 8.0}});
    OpcionesPartes op;
    // The marzo row has the right number, 12, and must still drop out because its report lies
    // after hasta.
    op.desde = QDate(2026, 1, 1);
    op.hasta = QDate(2026, 1, 31);
    const InformePresupuesto inf = PreparaInformePartes(*r.c, op);
    const ReportTable &t = inf.tabla(QStringLiteral("TotalParte"));
    // Index of the next expected row. It moves only for listed cases, so the result must keep the
    // order of writing: number 10 in row 0, number 99 in row 1.
    int fila = 0;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.numPart);
        if (!k.listada)
            continue;
        // Stops the test before a value is read from a row that is not there.
        ASSERT_LT(fila, t.rowCount());
        EXPECT_EQ(t.value(fila, QStringLiteral("NUMPART")).toInt(), k.numPart);
        EXPECT_DOUBLE_EQ(t.value(fila, QStringLiteral("TOTPARTPVP")).toDouble(), k.venta);
        EXPECT_DOUBLE_EQ(t.value(fila, QStringLiteral("TOTPARTCOST")).toDouble(), k.coste);
        // The expected total doubles as the flag for the single parts: with a sale of 10 IMAUX is
        // the stored TOTALMAUX, 3, and with a sale of 0 it is 0. IINDCOST follows the cost in the
        // same way.
        EXPECT_DOUBLE_EQ(t.value(fila, QStringLiteral("IMAUX")).toDouble(), k.venta ? 3 : 0);
        EXPECT_DOUBLE_EQ(t.value(fila, QStringLiteral("IINDCOST")).toDouble(), k.coste ? 8 : 0);
        ++fila;
    }
    // Two cases are listed, so a third row would mean that the marzo or the N row slipped in.
    EXPECT_EQ(t.rowCount(), fila);
}

// Summary rows: quantity times each price, not rounded.
TEST(PrintRows, SummaryTotalsAreQuantityTimesPrice)
{
    Raiz r;
    // 2.5 x 3.3333 = 8.33325 would fail if it were rounded to cents (8.33). The other cases cover
    // a zero quantity and a negative one, whose totals keep the sign: -2 x 1.5 = -3.
    const struct {
        double cant, pcoste, pventa, totCost, totFact;
    } casos[] = {{2.5, 3.3333, 4, 8.33325, 10}, {0, 12, 15, 0, 0}, {-2, 1.5, 2, -3, -4}};
    for (const auto &k : casos)
        r.fila("Resumen.dbf", {{"TIPO", "M"}, {"CANT", k.cant}, {"PCOSTE", k.pcoste}, {"PVENTA", k.pventa}});
    const ReportTable t = TablaTotResumen(*r.c);
    ASSERT_EQ(t.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The tolerance takes up binary floating-point error but is far too small to let a rounded
        // total pass.
        EXPECT_NEAR(t.value(i, QStringLiteral("TOTCOST")).toDouble(), casos[i].totCost, 1e-9) << i;
        EXPECT_NEAR(t.value(i, QStringLiteral("TOTFACT")).toDouble(), casos[i].totFact, 1e-9) << i;
    }
    // The offers' print carries them too.
    EXPECT_EQ(PreparaInformeOfertas(*r.c, QString()).tabla(QStringLiteral("TotResumen")).rowCount(), 3);
}

// A warehouse document prints its own lines only, with the material's texts, the works and its
// card; an entry has no works card; a warehouse-only print leaves every price out.
TEST(PrintRows, AWarehouseDocumentPrintsItsOwnLines)
{
    Raiz r;
    // The folder of the works' own tables. The Obras.DBF row below points to it through UBICACION,
    // "Casa".
    const QString casa = r.root.addWorks(QStringLiteral("Casa"));
    r.fila("Obras.DBF", {{"NUMP", "001/2026"}, {"DENOM", "Casa de campo"}, {"UBICACION", "Casa"}});
    {
        // The inner block ends this connection before the builder has to read the same folder.
        data::Connection obra(casa);
        Raiz::fila(obra, "FITPRE.DBF", {{"NUMP", "001/2026"}, {"NUMERO", "0001"}, {"EMPLA", "Camino del Pozo 3"}});
    }
    r.fila("Materiales.dbf", {{"CODI", "CEM"}, {"DESCRIPCIO", "Cemento gris"}, {"UNIDAD", "SAC"}});
    r.fila("PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", "Áridos del Ebro"}});
    // Document 41 is of type 0 and names no works; document 42 is of type 1 and belongs to works
    // 001/2026.
    r.fila("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 41}, {"DATA", QDate(2026, 2, 1)}});
    r.fila("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 42}, {"DATA", QDate(2026, 2, 2)}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"}});
    // The same material as in document 42, so a builder that did not filter by document would
    // return three lines there instead of two.
    r.fila("DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 41}, {"CODART", "CEM"}, {"UD", 50.0}, {"PCOST", 6.0}});
    // The amount expected below comes from these figures: 4 x 10 = 40, less 15 per cent, is 34. It
    // is worked out on PCOST; PVP would give 44.2.
    r.fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 42}, {"CODART", "CEM"}, {"UD", 4.0}, {"PCOST", 10.0}, {"PORDESC", 15.0},
                                  {"PVP", 13.0}, {"CODIPRO", "00001"}});
    // XYZ has no row in Materiales.dbf.
    r.fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 42}, {"CODART", "XYZ"}, {"UD", 1.0}});

    OpcionesDocumentoAlmacen op;
    // Lets the builder reach the works folder: the EMPLA text checked below is stored only in the
    // FITPRE.DBF there.
    op.carpetaDatos = r.root.path();
    InformePresupuesto inf = PreparaInformeDocumentoAlmacen(*r.c, 42, op);
    const ReportTable &cab = inf.tabla(QStringLiteral("frCabExistencias"));
    ASSERT_EQ(cab.rowCount(), 1);
    EXPECT_EQ(cab.value(0, QStringLiteral("TIPODOCUMENTO")).toString(), QStringLiteral("SALIDA DE ALMACEN"));
    EXPECT_EQ(cab.value(0, QStringLiteral("DENOMIN")).toString(), QStringLiteral("Casa de campo"));
    const ReportTable &det = inf.tabla(QStringLiteral("frDetExistencias"));
    ASSERT_EQ(det.rowCount(), 2);
    // Both lines must also hang from the single header row, not just be present in the table.
    EXPECT_EQ(det.rowsOf(0).size(), 2);
    EXPECT_EQ(det.value(0, QStringLiteral("DESCMAT")).toString(), QStringLiteral("Cemento gris"));
    EXPECT_EQ(det.value(0, QStringLiteral("UNIDAD")).toString(), QStringLiteral("SAC"));
    EXPECT_EQ(det.value(0, QStringLiteral("NOMPROVEEDOR")).toString(), QStringLiteral("Áridos del Ebro"));
    EXPECT_EQ(det.value(0, QStringLiteral("TIPLIN")).toString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(det.value(0, QStringLiteral("IMPORTE")).toDouble(), 34);
    EXPECT_FALSE(det.value(1, QStringLiteral("DESCMAT")).isValid());   // an unknown material: no text
    EXPECT_EQ(inf.tabla(QStringLiteral("FrObras")).value(0, QStringLiteral("EMPLA")).toString(),
              QStringLiteral("Camino del Pozo 3"));

    // Left-out prices are expected as invalid values, not as zeros, while the quantity stays.
    op.sinPrecios = true;
    // This replaces the report that cab and det refer into, so from here on the tables are looked
    // up again.
    inf = PreparaInformeDocumentoAlmacen(*r.c, 42, op);
    for (const char *f : {"PCOST", "PVP", "PORDESC", "IMPORTE"})
        EXPECT_FALSE(inf.tabla(QStringLiteral("frDetExistencias")).value(0, QLatin1String(f)).isValid()) << f;
    EXPECT_DOUBLE_EQ(inf.tabla(QStringLiteral("frDetExistencias")).value(0, QStringLiteral("UD")).toDouble(), 4);

    // The entry: its line alone, no works card.
    inf = PreparaInformeDocumentoAlmacen(*r.c, 41, op);
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowCount(), 1);
    // Document 41 has no OBRA, so the works table comes back empty. op still leaves prices out,
    // which does not affect these counts.
    EXPECT_EQ(inf.tabla(QStringLiteral("FrObras")).rowCount(), 0);
    // No such document: nothing.
    inf = PreparaInformeDocumentoAlmacen(*r.c, 7, op);
    // An unknown number gives empty tables, not an exception.
    EXPECT_EQ(inf.tabla(QStringLiteral("frCabExistencias")).rowCount(), 0);
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowCount(), 0);
}

// Workers with their advances and labour lines below them, in code and date order; one worker
// when asked.
TEST(PrintRows, WorkersCarryTheirAdvancesAndLabourLines)
{
    Raiz r;
    // 001 has a GRUPO and 002 has none, so the category name must be the group for the first
    // (OFICIALES) and fall back to DESCCURTA for the second (PEÓN).
    r.fila("Profesiones.dbf", {{"CODI", "001"}, {"DESCCURTA", "OFICIAL 1ª"}, {"GRUPO", "OFICIALES"}});
    r.fila("Profesiones.dbf", {{"CODI", "002"}, {"DESCCURTA", "PEÓN"}});
    // Worker 00002 is written first, so only sorting by code can put 00001 in row 0.
    r.fila("Personal.dbf", {{"CODI", "00002"}, {"NOM", "María"}, {"LLIN1", "Lafuente"}, {"CATEPRO", "002"}});
    r.fila("Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"LLIN2", "Sanz"}, {"CATEPRO", "001"}});
    // The later advance is written first; the amounts, 50 and 100, tell the two apart after
    // sorting.
    r.fila("ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 20)}, {"IMPORTE", 50.0}});
    r.fila("ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 10)}, {"IMPORTE", 100.0}});
    r.fila("ANTICIP.dbf", {{"CODI", "00002"}, {"DATA", QDate(2026, 2, 11)}, {"IMPORTE", 70.0}});
    // Expected cost: 8 x 20 + 2 x 30 = 220. Expected sale: 10 x 25 = 250, on CANTFACT and
    // PREUFACT.
    r.fila("PartePersonal.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 3)}, {"NUMPART", 5}, {"CANTHN", 8.0}, {"CANTHE", 2.0},
                                 {"CANTFACT", 10.0}, {"PREUCOSTHN", 20.0}, {"PREUCOSTHE", 30.0}, {"PREUFACT", 25.0}});
    r.fila("PartePersonal.dbf", {{"CODI", "00002"}, {"DATA", QDate(2026, 2, 3)}, {"NUMPART", 5}, {"CANTHN", 8.0}});

    // Default options carry no worker code, which selects all workers.
    InformePresupuesto inf = PreparaInformePersonal(*r.c, {});
    const ReportTable &p = inf.tabla(QStringLiteral("FrPersonal"));
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.value(0, QStringLiteral("NOMCOMPLETO")).toString(), QStringLiteral("Jesús Pérez Sanz"));
    EXPECT_EQ(p.value(0, QStringLiteral("NOMCATEGORIA")).toString(), QStringLiteral("OFICIALES"));
    EXPECT_EQ(p.value(1, QStringLiteral("NOMCATEGORIA")).toString(), QStringLiteral("PEÓN"));
    const ReportTable &a = inf.tabla(QStringLiteral("frAnticipos"));
    // The size is asserted first because the next check takes element 0 of the list.
    ASSERT_EQ(a.rowsOf(0).size(), 2);
    EXPECT_DOUBLE_EQ(a.value(a.rowsOf(0)[0], QStringLiteral("IMPORTE")).toDouble(), 100);   // earlier date first
    EXPECT_EQ(a.rowsOf(1).size(), 1);
    const ReportTable &l = inf.tabla(QStringLiteral("frControlPersonal"));
    ASSERT_EQ(l.rowsOf(0).size(), 1);
    EXPECT_DOUBLE_EQ(l.value(l.rowsOf(0)[0], QStringLiteral("TOTLINCOST")).toDouble(), 220);
    EXPECT_DOUBLE_EQ(l.value(l.rowsOf(0)[0], QStringLiteral("TOTLINFACT")).toDouble(), 250);
    EXPECT_EQ(inf.tabla(QStringLiteral("frCategoriaProfesional")).rowCount(), 2);

    OpcionesPersonal uno;
    // Worker 00002 has one advance and one labour line, against three and two in the whole tables,
    // so the counts show that the detail tables are filtered as well.
    uno.codigo = QStringLiteral("00002");
    inf = PreparaInformePersonal(*r.c, uno);
    ASSERT_EQ(inf.tabla(QStringLiteral("FrPersonal")).rowCount(), 1);
    EXPECT_EQ(inf.tabla(QStringLiteral("frAnticipos")).rowCount(), 1);
    EXPECT_EQ(inf.tabla(QStringLiteral("frControlPersonal")).rowCount(), 1);
}

} // namespace
