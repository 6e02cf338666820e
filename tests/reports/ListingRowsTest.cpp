// The rows listings print, made before the report runs: work-report line amounts and report
// totals, statement balances per entry (the same whatever order the pages are read in),
// balance listings kept in memory, due dates by bank, the global position, warehouse lines,
// supplies and supplier offers.
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "reports/AccountReportRows.h"
#include "reports/InvoiceReportData.h"
#include "reports/ListingCalc.h"
#include "reports/OfferReportRows.h"
#include "reports/WorkReportRows.h"
#include "reports/WorksReportRows.h"
#include "xbase/Index.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using namespace reports;

// Each test builds its own root, so rows written by one test are not there for another. The root
// is declared before the connection because members are destroyed in reverse order: the connection
// goes first, while the folder it works on still belongs to a live root.
struct Raiz {
    bvtest::TestDataRoot root;
    std::unique_ptr<data::Connection> c;

    // The general folder has to be made before the connection is created on it, so the connection
    // is a pointer filled in here and not a plain member.
    Raiz()
    {
        root.withIni().withGeneral();
        c = std::make_unique<data::Connection>(root.general());
    }

    // Adds a row to the general data through the fixture's own connection, by way of the static
    // overload below.
    void fila(const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        fila(*c, tabla, campos);
    }
    // Appends one record and posts it, opening the table anew on each call. Fields that are not
    // listed stay as append() leaves them, and several tests depend on that for blank or missing
    // values. It is static and takes the connection so that rows can also go to the tables in a
    // works' own folder.
    static void fila(data::Connection &con, const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        data::Table t(con, QLatin1String(tabla));
        t.open();
        t.append();
        for (const auto &[f, v] : campos)
            t[QLatin1String(f)].setValue(v);
        t.post();
    }
};

// Reads one cell by table, row and field name. It hands back the QVariant itself, so a test can
// tell an empty cell (isValid() false) from a zero or an empty text.
QVariant v(const InformePresupuesto &inf, const char *tabla, int row, const char *campo)
{
    return inf.tabla(QLatin1String(tabla)).value(row, QLatin1String(campo));
}

// --- Line amounts --------------------------------------------------------------------------

TEST(ListingRows, LineAmountsOfTheWorkedExamples)
{
    // Labour: every hour at the normal-hour cost, and each kind at its own for the real cost.
    const ImportesLinea mo = LineaPersonal(8, 2, 10, 20, 30, 25, 0);
    // 8 normal and 2 extra hours: (8 + 2) x 20 = 200, while the real cost is 8 x 20 + 2 x 30 =
    // 220. The sale is 10 billed hours x 25 = 250. The margin is taken on the first cost, not the
    // real one: (250 - 200) / 200 = 25 %.
    EXPECT_DOUBLE_EQ(mo.totCost, 200);
    EXPECT_DOUBLE_EQ(mo.totCostReal, 220);
    EXPECT_DOUBLE_EQ(mo.totFact, 250);
    EXPECT_DOUBLE_EQ(mo.porBen.toDouble(), 25);
    // Subcontract: cost 100 less 10 %, sale 150, two units.
    const ImportesLinea ind = LineaIndustrial(2, 100, 10, 150, 0);
    // 100 less 10 % is 90, so two units cost 180 and sell at 300. The margin on cost is 120 / 180
    // = 66.666... %, hence the tolerance in its check.
    EXPECT_DOUBLE_EQ(ind.pCostNet, 90);
    EXPECT_DOUBLE_EQ(ind.totCost, 180);
    EXPECT_DOUBLE_EQ(ind.totFact, 300);
    EXPECT_NEAR(ind.porBen.toDouble(), 66.67, 0.005);
    // Materials with both discounts; a line without cost has no margin.
    const ImportesLinea mat = LineaMaterial(4, 10, 50, 20, 25);
    // Each price has its own discount: 10 less 50 % is 5 and 20 less 25 % is 15, which four units
    // turn into 20 and 60.
    EXPECT_DOUBLE_EQ(mat.pCostNet, 5);
    EXPECT_DOUBLE_EQ(mat.pvpNet, 15);
    EXPECT_DOUBLE_EQ(mat.totCost, 20);
    EXPECT_DOUBLE_EQ(mat.totFact, 60);
    // With cost 0 the margin would divide by zero, so the result is an invalid variant and not 0
    // %, which would read as a sale at cost.
    EXPECT_FALSE(LineaMaterial(4, 0, 0, 20, 0).porBen.isValid());
    // 3 x (10 less 15 %) = 3 x 8.5 = 25.5.
    EXPECT_DOUBLE_EQ(CosteSuministro(3, 10, 15), 25.5);
}

TEST(ListingRows, WarehouseKindsAndDateFilter)
{
    const QDate desde(2026, 1, 1), hasta(2026, 1, 31), fuera(2025, 6, 1);
    // One line to filter: its kind, whether its document was found, that document's date and the
    // expected answer. The dates decide only for the first two rows. Kind "9" passes even with a
    // date outside the interval, and a line whose document was not found passes with no date at
    // all.
    struct Caso {
        const char *tipo;
        bool hallado;
        QDate fecha;
        bool pasa;
    } casos[] = {
        {"0", true, QDate(2026, 1, 10), true}, {"1", true, fuera, false}, {"9", true, fuera, true}, {"1", false, QDate(), true},
    };
    for (const Caso &k : casos)
        EXPECT_EQ(LineaAlmacenEnFechas(QLatin1String(k.tipo), k.hallado, k.fecha, desde, hasta), k.pasa) << k.tipo;
    // Kind "1" is an exit from the warehouse, so its quantities count as negative. An empty kind
    // falls back to 1.
    EXPECT_EQ(FactorDocumentoAlmacen(QStringLiteral("1")), -1);
    EXPECT_EQ(FactorDocumentoAlmacen(QString()), 1);
    EXPECT_EQ(TextoDocumentoAlmacen(QStringLiteral("2")), QStringLiteral("DEVOLUCION DE OBRA"));
    EXPECT_EQ(TipoLineaAlmacen(QStringLiteral("9")), QStringLiteral("I"));
}

// --- Statements ----------------------------------------------------------------------------

TEST(ListingRows, StatementBalancesAreTheSameWhateverOrderThePagesAreRead)
{
    Raiz r;
    // This entry has a debit, a credit and a guarantee retention, so its plain and accounting
    // balances differ. RETIRPF holds the withholding as a percentage and IMPORTIRPF as an amount;
    // both are 15 here because the base is 100.
    r.fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 7}, {"DATAFAC", QDate(2026, 2, 1)}, {"DEBSAL", 50.0},
                          {"HABSAL", 20.0}, {"IMPORTRET", 5.0}, {"IMPORTE", 100.0}, {"IVA", 21.0}, {"RETIRPF", 15.0},
                          {"IMPORTIRPF", 15.0}});
    r.fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 8}, {"DATAFAC", QDate(2026, 3, 1)}, {"HABSAL", 10.0},
                          {"PAGAT", true}});
    // An entry of another supplier, large enough to show in either balance if the filter by
    // account let it through.
    r.fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00002"}, {"DATAFAC", QDate(2026, 2, 2)}, {"DEBSAL", 999.0}});
    // A due date reaches its entry through APUNT, which holds the entry's NUMAP. Entry 8 has none,
    // so its FECVENC must stay empty.
    r.fila("Vencimientos.dbf", {{"APUNT", 7}, {"TIPCUEN", "P"}, {"DATAVTO", QDate(2026, 4, 1)}});
    OpcionesExtracto op;
    op.tipCuen = QStringLiteral("P");
    op.codi = QStringLiteral("00001");
    // The opening balances come from the caller and are not worked out from earlier entries; both
    // running balances start at 100.
    op.saldoAnterior = 100;
    op.saldoAnteriorContable = 100;
    const InformePresupuesto inf = PreparaInformeExtracto(*r.c, op);
    const ReportTable &t = inf.tabla(QStringLiteral("FrSaldos"));
    ASSERT_EQ(t.rowCount(), 2);
    // Read the second page first, then the first one twice: the values are the rows' own.
    EXPECT_DOUBLE_EQ(t.value(1, QStringLiteral("SALDO")).toDouble(), 120);
    // Plain balance: 100 + 50 - 20 = 130, then 130 - 10 = 120. The accounting one also takes off
    // the retention: 100 + 50 - (20 + 5) = 125, then 125 - 10 = 115. Reading row 0 twice after row
    // 1 would give other figures if the balance were accumulated while reading.
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("SALDO")).toDouble(), 130);
        EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("SALDOCONTABLE")).toDouble(), 125);
    }
    EXPECT_DOUBLE_EQ(t.value(1, QStringLiteral("SALDOCONTABLE")).toDouble(), 115);
    // Positions count from 1, although the table's rows count from 0.
    EXPECT_EQ(t.value(0, QStringLiteral("POS")).toInt(), 1);
    // Base 100 plus 21 of VAT less 15 withheld is 106; the retention of 5 is not in it.
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("TOTALCONTA")).toDouble(), 106);
    // The accounting credit is the credit plus the retention: 20 + 5.
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("HABCONT")).toDouble(), 25);
    EXPECT_EQ(t.value(0, QStringLiteral("FECVENC")).toDate(), QDate(2026, 4, 1));
    EXPECT_EQ(t.value(1, QStringLiteral("PAGOCHK")).toString(), QStringLiteral("x"));
    EXPECT_FALSE(t.value(1, QStringLiteral("FECVENC")).isValid());
}

// The total the printed statement gives an entry is its invoice's, in whole cents, as the
// statement window shows it: the VAT of the base rounded as the invoice rounds it, the
// withholding off, the outlays in, the guarantee retention not taken off.
TEST(ListingRows, StatementTotalIsTheInvoicesToTheCent)
{
    // The worked totals: 100.50 at 21 % gives 21.105 of VAT, a tie that goes to the even cent,
    // 21.10, so 121.60. 91.14 gives 19.1394, rounded to 19.14, so 110.28. The third is 1000 + 210
    // - 150 + 10 = 1070, with its retention of 50 ignored.
    struct Caso {
        const char *nombre;
        double importe, iva, irpf, suplidos, retencion, total;
    } casos[] = {
        {"VAT of half a cent rounds to even", 100.50, 21, 0, 0, 0, 121.60},
        {"VAT rounding up", 91.14, 21, 0, 0, 0, 110.28},
        {"withholding, outlays and retention", 1000, 21, 150, 10, 50, 1070},
        {"no VAT", 1000, 0, 0, 0, 0, 1000},
    };
    Raiz r;
    int numap = 0;
    // Values in a braced list are evaluated from left to right, so ++numap has taken effect when
    // the date uses numap as its day. Each case therefore gets its own number and a later date
    // than the one before, which keeps the statement rows in the order of the cases.
    for (const Caso &k : casos)
        r.fila("Saldos.dbf", {{"TIPCUEN", "C"}, {"CODI", "00001"}, {"NUMAP", ++numap}, {"DATAFAC", QDate(2026, 2, numap)},
                              {"DEBSAL", k.total}, {"IMPORTE", k.importe}, {"IVA", k.iva}, {"IMPORTIRPF", k.irpf},
                              {"SUPLIDOS", k.suplidos}, {"IMPORTRET", k.retencion}});
    OpcionesExtracto op;
    op.tipCuen = QStringLiteral("C");
    op.codi = QStringLiteral("00001");
    const InformePresupuesto inf = PreparaInformeExtracto(*r.c, op);
    const ReportTable &t = inf.tabla(QStringLiteral("FrSaldos"));
    ASSERT_EQ(t.rowCount(), int(std::size(casos)));
    // The row number also serves as the case number, which holds because the dates rise in case
    // order.
    for (int i = 0; i < t.rowCount(); ++i)
        EXPECT_DOUBLE_EQ(t.value(i, QStringLiteral("TOTALCONTA")).toDouble(), casos[i].total) << casos[i].nombre;
}

// Three suppliers for the balance listings: one with entries on both sides of the start date and
// in two companies, one with no entries, and one whose entries cancel out.
struct Cuentas : Raiz {
    Cuentas()
    {
        fila("Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Áridos Pérez"}, {"FPAGO", "001"}, {"CATEG", "A"},
                               {"ENTIDAD", "2100"}});
        fila("Proveedor.DBF", {{"CODI", "00002"}, {"NOM", "Sin apuntes"}, {"FPAGO", "001"}, {"CATEG", "A"}});
        fila("Proveedor.DBF", {{"CODI", "00003"}, {"NOM", "Saldada"}, {"FPAGO", "002"}, {"CATEG", "B"}});
        // A debit last year, a credit with retention this year.
        fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMEMP", "001"}, {"DATAFAC", QDate(2025, 6, 1)}, {"DEBSAL", 100.0}});
        fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMEMP", "002"}, {"DATAFAC", QDate(2026, 2, 1)}, {"HABSAL", 40.0},
                            {"IMPORTRET", 5.0}});
        // These two entries carry no company, and 10 - 10 leaves a balance of 0. The account is
        // still calculated, but it is not printed.
        fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00003"}, {"DATAFAC", QDate(2026, 2, 1)}, {"DEBSAL", 10.0}});
        fila("Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00003"}, {"DATAFAC", QDate(2026, 3, 1)}, {"HABSAL", 10.0}});
    }
    // Covers all three suppliers from 1 January 2026, with no end date. The kind of account is
    // left at its default, and the tests need that default to select suppliers.
    OpcionesSaldos opciones() const
    {
        OpcionesSaldos op;
        op.desdeCodigo = QStringLiteral("00001");
        op.hastaCodigo = QStringLiteral("00003");
        op.desde = QDate(2026, 1, 1);
        return op;
    }
};

TEST(ListingRows, SupplierBalancesBeforeAndAfterTheStartDate)
{
    Cuentas k;
    // The bytes of the shared table are taken before anything is calculated, so that the end of
    // the test can compare the whole file with them.
    const QByteArray listSaldos = [&] {
        QFile f(QDir(k.root.general()).filePath(QStringLiteral("ListSaldos.dbf")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const std::vector<SaldoCuenta> s = CalculaSaldosCuentas(*k.c, k.opciones());
    // The supplier without entries gets no row.
    ASSERT_EQ(s.size(), 2u);
    // The 2025 debit of 100 falls before the start date and makes the opening balance. The 2026
    // credit then gives 100 - 40 = 60, or 100 - (40 + 5) = 55 with the retention. numEmp stays
    // empty because no company was asked for, even though the entries belong to two.
    EXPECT_EQ(s[0].codi, QStringLiteral("00001"));
    EXPECT_DOUBLE_EQ(s[0].saldoAnt, 100);
    EXPECT_DOUBLE_EQ(s[0].saldo, 60);
    EXPECT_DOUBLE_EQ(s[0].santCont.toDouble(), 100);
    EXPECT_DOUBLE_EQ(s[0].saldoCont.toDouble(), 55);
    EXPECT_TRUE(s[0].numEmp.isEmpty());

    // Printed: balance 0 left out; the extract from the start date runs from the account's
    // opening balances.
    const InformePresupuesto inf = PreparaInformeSaldos(*k.c, k.opciones(), s);
    // Supplier 00003 is in the calculated vector but has balance 0, so one row is left. Its BANC
    // comes from the supplier's ENTIDAD field.
    const ReportTable &lista = inf.tabla(QStringLiteral("frListaSaldos"));
    ASSERT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(lista.value(0, QStringLiteral("BANC")).toString(), QStringLiteral("2100"));
    // rowsOf(0) gives the entries that hang from the first account. Only the 2026 credit is there:
    // the 2025 debit is already inside the opening 100, so listing it too would count it twice.
    const ReportTable &apuntes = inf.tabla(QStringLiteral("FrSaldos"));
    ASSERT_EQ(apuntes.rowsOf(0).size(), 1);
    const int a = apuntes.rowsOf(0).first();
    EXPECT_DOUBLE_EQ(apuntes.value(a, QStringLiteral("SALDO")).toDouble(), 60);
    EXPECT_DOUBLE_EQ(apuntes.value(a, QStringLiteral("SALDOCONTABLE")).toDouble(), 55);

    // The shared work table of balance listings is not touched.
    QFile f(QDir(k.root.general()).filePath(QStringLiteral("ListSaldos.dbf")));
    // If the file could not be read here the comparison would mean nothing, so the test stops at
    // this point.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), listSaldos);
}

TEST(ListingRows, BalanceSelections)
{
    Cuentas k;
    // Each case changes one selection and gives the accounts expected and the balance of 00001.
    // Company "002" keeps only the credit of 40, so the balance is 0 - 40 = -40. In the cases that
    // leave 00001 out, the expected 0 means that the account is absent.
    struct Caso {
        const char *nombre;
        std::function<void(OpcionesSaldos &)> cambia;
        QStringList codigos;
        double saldo1;
    } casos[] = {
        // With a company only its entries count: supplier 00003's belong to none.
        {"una empresa", [](OpcionesSaldos &o) { o.numEmp = QStringLiteral("002"); }, {"00001"}, -40},
        {"forma de pago", [](OpcionesSaldos &o) { o.formaPago = QStringLiteral("002"); }, {"00003"}, 0},
        {"categoría", [](OpcionesSaldos &o) { o.categoria = QStringLiteral("A"); }, {"00001"}, 60},
        {"categoría sin proveedores", [](OpcionesSaldos &o) { o.categoria = QStringLiteral("Z"); }, {}, 0},
        {"rango de códigos", [](OpcionesSaldos &o) { o.hastaCodigo = QStringLiteral("00001"); }, {"00001"}, 60},
    };
    for (const Caso &c : casos) {
        // The options are built afresh for each case, so that one case's filter does not carry
        // over to the next.
        OpcionesSaldos op = k.opciones();
        c.cambia(op);
        QStringList got;
        double saldo1 = 0;
        for (const SaldoCuenta &s : CalculaSaldosCuentas(*k.c, op)) {
            got << s.codi;
            // saldo1 keeps its starting 0 when 00001 is not in the result.
            if (s.codi == QLatin1String("00001"))
                saldo1 = s.saldo;
        }
        EXPECT_EQ(got, c.codigos) << c.nombre;
        EXPECT_DOUBLE_EQ(saldo1, c.saldo1) << c.nombre;
    }
}

TEST(ListingRows, ClientBalancesHaveNoAccountingBalance)
{
    Raiz r;
    r.fila("Clientes.DBF", {{"CODI", "00009"}, {"NOM", "Promociones Sol"}, {"BANC", "0049"}});
    r.fila("Saldos.dbf", {{"TIPCUEN", "C"}, {"CODI", "00009"}, {"DATAFAC", QDate(2026, 5, 1)}, {"DEBSAL", 70.0}, {"IMPORTRET", 7.0}});
    // No code range is set, and client 00009 must still be listed.
    OpcionesSaldos op;
    op.tipCuen = QStringLiteral("C");
    op.desde = QDate(2026, 1, 1);
    const std::vector<SaldoCuenta> s = CalculaSaldosCuentas(*r.c, op);
    ASSERT_EQ(s.size(), 1u);
    // The retention of 7 leaves the client's balance at 70, and the accounting balance is an
    // invalid variant and not a repeated 70.
    EXPECT_DOUBLE_EQ(s[0].saldo, 70);
    EXPECT_FALSE(s[0].saldoCont.isValid());
    const InformePresupuesto inf = PreparaInformeSaldos(*r.c, op, s);
    // For clients the bank is read from their own BANC field; for suppliers it is ENTIDAD.
    EXPECT_EQ(v(inf, "frListaSaldos", 0, "BANC").toString(), QStringLiteral("0049"));
}

// --- Due dates -----------------------------------------------------------------------------

TEST(ListingRows, DueDatesByBankSupplierRangeAndPayment)
{
    Raiz r;
    r.fila("Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Uno"}});
    r.fila("Proveedor.DBF", {{"CODI", "00005"}, {"NOM", "Cinco"}});
    r.fila("Bancos.dbf", {{"BANC", "0001"}, {"NOMBANC", "Banco Primero"}});
    r.fila("Bancos.dbf", {{"BANC", "0002"}, {"NOMBANC", "Banco Segundo"}});
    // Adds a due date of 10.0, on a supplier's account unless another kind is given.
    auto vto = [&](const char *prov, const char *banc, QDate d, bool pagat, const char *tip = "P") {
        r.fila("Vencimientos.dbf", {{"TIPCUEN", tip}, {"CODIPRO", prov}, {"BANC", banc}, {"DATAVTO", d}, {"PAGAT", pagat},
                                    {"IMPORT", 10.0}});
    };
    // The higher bank is written first, so that the order checked below has to come from sorting
    // and not from the order of entry.
    vto("00001", "0002", QDate(2026, 2, 1), false);
    vto("00001", "0001", QDate(2026, 3, 1), false);
    // Paid already, so it is left out of the first listing and comes in once soloPendientes is
    // turned off.
    vto("00001", "0001", QDate(2026, 3, 2), true);
    vto("00005", "0001", QDate(2026, 3, 3), false);   // outside the supplier range
    vto("00009", "0001", QDate(2026, 3, 4), false);   // no supplier at all
    vto("00001", "0001", QDate(2026, 3, 5), false, "C");
    vto("00001", "", QDate(2030, 1, 1), false);        // far ahead, no bank

    OpcionesVencimientos op;
    op.desde = QDate(2026, 1, 1);
    op.desdeProveedor = QStringLiteral("00001");
    op.hastaProveedor = QStringLiteral("00004");
    op.desdeBanco = QStringLiteral("0001");
    op.hastaBanco = QStringLiteral("0002");
    // No end date: everything from the start on, every bank, bank then date order.
    InformePresupuesto inf = PreparaInformeVencimientos(*r.c, op);
    const ReportTable &t = inf.tabla(QStringLiteral("frVencimientos"));
    ASSERT_EQ(t.rowCount(), 3);
    // The due date without a bank is listed although the range starts at "0001", and its blank
    // code sorts before any other. That puts the latest date of all in the first row.
    EXPECT_EQ(t.value(0, QStringLiteral("DATAVTO")).toDate(), QDate(2030, 1, 1));
    EXPECT_EQ(t.value(1, QStringLiteral("BANC")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(t.value(2, QStringLiteral("NOMBANC")).toString(), QStringLiteral("Banco Segundo"));
    // An open end is printed as the date 31/12/9999, and COL2 is filled only when a single bank is
    // chosen.
    EXPECT_EQ(v(inf, "Cabecera", 0, "COL1").toString(), QStringLiteral("Vencimientos del 01/01/2026 al 31/12/9999"));
    EXPECT_FALSE(v(inf, "Cabecera", 0, "COL2").isValid());

    // One bank in both boxes: only it, named in the heading; paid ones too when asked.
    op.hastaBanco = QStringLiteral("0001");
    op.soloPendientes = false;
    inf = PreparaInformeVencimientos(*r.c, op);
    EXPECT_EQ(inf.tabla(QStringLiteral("frVencimientos")).rowCount(), 2);
    EXPECT_EQ(v(inf, "Cabecera", 0, "COL2").toString(), QStringLiteral("BANCO : Banco Primero"));
}

// --- Work reports --------------------------------------------------------------------------

struct Partes : Raiz {
    // Folder of the works' own tables, as addWorks() returns it. The constructor opens a second
    // connection on it.
    QString obra;
    // Registers works 001/2026 and gives it a folder. UBICACION must be the name passed to
    // addWorks(), because the works' folder is looked for under that name within the data folder.
    Partes()
    {
        obra = root.addWorks(QStringLiteral("Casa"));
        fila("Obras.DBF", {{"NUMP", "001/2026"}, {"DENOM", "Casa Rural"}, {"UBICACION", "Casa"}, {"ACTIVA", true}, {"TIPO", "A"}});
        // FITPRE and CODPRE belong to the works and not to the general data, so they are written
        // through a connection to the works' folder, which closes when the constructor ends.
        data::Connection w(obra);
        fila(w, "FITPRE.DBF", {{"NUMP", "001/2026"}, {"NUMERO", "0001"}, {"DENOM", "Casa Rural"}, {"NOM1", "Promotora Sur"},
                               {"NIF1", "B1234"}, {"TELEF1", "950000000"}, {"EMPLA", "Calle Mayor"}, {"TERM", "Níjar"}});
        // The row with SUBCAP "0000" is the root of budget 0001, and its text is what the reports
        // print as the budget's name.
        fila(w, "CODPRE.DBF", {{"NUMPRE", "0001"}, {"SUBCAP", "0000"}, {"DENOMPRE", "Reforma integral"}});
    }
    // Writes only the header of a work report. Its lines go in separately and are joined to it by
    // works, budget, kind and date, so a line must repeat those four values exactly; it does not
    // carry the report's number.
    void parte(int num, const char *numPre, QDate d, bool fact = false)
    {
        fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", num}, {"NUMPRE", numPre}, {"TIPO", "N"}, {"DATA", d}, {"FACT", fact}});
    }
};

TEST(ListingRows, WorkReportTotalsTextsAndBudgetNames)
{
    Partes p;
    const QDate d1(2026, 3, 2), d2(2026, 3, 3), d3(2026, 3, 4);
    // One report for each way of finding a budget's name: a budget that exists, the code "0000",
    // and a budget the works does not have. Only the first report is billed.
    p.parte(1, "0001", d1, true);
    p.parte(2, "0000", d2);
    p.parte(3, "0007", d3);
    p.fila("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"CANTHN", 8.0},
                                 {"CANTHE", 2.0}, {"CANTFACT", 10.0}, {"PREUCOSTHN", 20.0}, {"PREUCOSTHE", 30.0},
                                 {"PREUFACT", 25.0}, {"CODCATE", "OF1"}});
    p.fila("Profesiones.dbf", {{"CODI", "OF1"}, {"DESCCURTA", "Oficial 1ª"}});
    // In this table TIPO is the kind of material, "M" for materials and "X" for auxiliary means,
    // so the kind of the report goes in TIPPART.
    p.fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "N"}, {"DATA", d1}, {"TIPO", "M"},
                                 {"CANT", 2.0}, {"PREUCOST", 10.0}, {"PREUFACT", 15.0}});
    p.fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "N"}, {"DATA", d1}, {"TIPO", "X"},
                                 {"CANT", 1.0}, {"PREUCOST", 4.0}, {"PREUFACT", 5.0}});
    p.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"CODPROV", "00001"},
                                   {"CANT", 2.0}, {"PCOST", 100.0}, {"DTO", 10.0}, {"PFACT", 150.0}});
    // The description of the subcontracted work is in a table of its own, matched to the line by
    // the report's key and the supplier.
    p.fila("TrabajoInd.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"CODPROV", "00001"},
                              {"TRABAJO", "Fontanería"}});
    // Stored totals that differ from the lines (they were changed after billing).
    p.fila("TotalParte.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"NUMPART", 1},
                              {"TOTALMOBRA", 1.0}, {"TOTMAT", 2.0}, {"TOTALMAUX", 3.0}, {"TOTALIND", 4.0}, {"TCOSTIND", 9.0}});
    // The report's own client data is kept by works and date, with no budget, and d2 makes it
    // belong to report 2.
    p.fila("DataParte.dbf", {{"NOBRA", "001/2026"}, {"DATA", d2}, {"NOM1", "Cliente del parte"}});

    OpcionesPartes op;
    op.nobra = QStringLiteral("001/2026");
    op.carpetaDatos = p.root.path();
    InformePresupuesto inf = PreparaInformePartes(*p.c, op);
    const ReportTable &partes = inf.tabla(QStringLiteral("FrPartes"));
    ASSERT_EQ(partes.rowCount(), 3);
    // Order NOBRA;NUMPRE;TIPO;DATA: budget 0000 first.
    EXPECT_EQ(partes.value(0, QStringLiteral("NUMPART")).toInt(), 2);
    EXPECT_EQ(partes.value(1, QStringLiteral("NUMPART")).toInt(), 1);
    // Row of report 1 in the sorted table. The line tables use it as the parent row further down.
    const int r1 = 1;
    // Sales from the lines: labour 10 x 25 = 250, materials 2 x 15 = 30, auxiliary means 1 x 5 = 5
    // and subcontract 2 x 150 = 300, in all 585. The stored totals of 1, 2, 3 and 4 must not
    // appear here.
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTALMOBRA")).toDouble(), 250);
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTALMATERIALES")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTALMAUX")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTALIND")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTPARTE")).toDouble(), 585);
    // The billed total is filled only for billed reports; for the others it stays empty and is not
    // 0.
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTFACT")).toDouble(), 585);
    EXPECT_FALSE(partes.value(0, QStringLiteral("TOTFACT")).isValid());
    // Labour goes in at the normal-hour cost of 200, not at the real 220. The rest is 2 x 10 = 20
    // of materials, 4 of auxiliary means and 2 x 90 = 180 of subcontract: 404.
    EXPECT_DOUBLE_EQ(partes.value(r1, QStringLiteral("TOTCOSTPARTE")).toDouble(), 200 + 20 + 4 + 180);
    EXPECT_EQ(partes.value(r1, QStringLiteral("RUPTURA")).toString(), QStringLiteral("02/03/2026N1"));
    // Budget names: the root's text, the works name for "0000", none for a missing root.
    EXPECT_EQ(partes.value(r1, QStringLiteral("NOMPRESUP")).toString(), QStringLiteral("Reforma integral"));
    EXPECT_EQ(partes.value(0, QStringLiteral("NOMPRESUP")).toString(), QStringLiteral("Casa Rural"));
    EXPECT_EQ(partes.value(2, QStringLiteral("NOMPRESUP")).toString(), QStringLiteral("Presupuesto NO EXISTE"));
    // Client texts: the card's; a report with its own data keeps its own name only until the
    // card's client texts of its budget are copied over.
    EXPECT_EQ(partes.value(r1, QStringLiteral("NOMCLI1")).toString(), QStringLiteral("Promotora Sur"));
    EXPECT_EQ(partes.value(r1, QStringLiteral("TEL1CLI")).toString(), QStringLiteral("950000000"));
    EXPECT_EQ(partes.value(r1, QStringLiteral("POBOBRA")).toString(), QStringLiteral("Níjar"));
    EXPECT_EQ(inf.tabla(QStringLiteral("frDataParte")).rowsOf(0).size(), 1);

    // Lines below their report, each with its amounts.
    const ReportTable &mo = inf.tabla(QStringLiteral("FrPartesPersonal"));
    ASSERT_EQ(mo.rowsOf(r1).size(), 1);
    EXPECT_DOUBLE_EQ(mo.value(0, QStringLiteral("TOTLINCOST")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(mo.value(0, QStringLiteral("TOTLINCOSTREAL")).toDouble(), 220);
    EXPECT_EQ(mo.value(0, QStringLiteral("NOMCATEGORIA")).toString(), QStringLiteral("Oficial 1ª"));
    // The "X" line is listed in a table of its own, apart from the materials.
    EXPECT_EQ(inf.tabla(QStringLiteral("FrPartesMediosAuxiliares")).rowsOf(r1).size(), 1);
    EXPECT_EQ(inf.tabla(QStringLiteral("FrPartesIndustrial")).value(0, QStringLiteral("DESCTREB")).toString(),
              QStringLiteral("Fontanería"));

    // Stored totals print as they were stored.
    op.totalesGuardados = true;
    // With only report 1 selected, it moves from row 1 to row 0. The stored totals add up to 1 + 2
    // + 3 + 4 = 10, and the subcontract cost comes from TCOSTIND.
    op.numPartes = {1};
    inf = PreparaInformePartes(*p.c, op);
    EXPECT_DOUBLE_EQ(v(inf, "FrPartes", 0, "TOTPARTE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(v(inf, "FrPartes", 0, "TOTALCOSTIND").toDouble(), 9);
}

TEST(ListingRows, WorksNotRegisteredOrWithoutFolder)
{
    Raiz r;
    r.fila("Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Nave"}, {"UBICACION", "NoEsta"}});
    r.fila("Partes.dbf", {{"NOBRA", "002/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", QDate(2026, 1, 2)}});
    r.fila("Partes.dbf", {{"NOBRA", "009/2026"}, {"NUMPART", 2}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", QDate(2026, 1, 3)}});
    OpcionesPartes op;
    op.carpetaDatos = r.root.path();
    const InformePresupuesto inf = PreparaInformePartes(*r.c, op);
    // The works is registered but its folder does not exist, so the full path that was looked for
    // is printed in place of the budget's name.
    EXPECT_EQ(v(inf, "FrPartes", 0, "NOMPRESUP").toString(), QDir(r.root.path()).filePath(QStringLiteral("NoEsta")));
    // Works 009/2026 is not in the register, so there is no path to show and the name stays empty.
    EXPECT_FALSE(v(inf, "FrPartes", 1, "NOMPRESUP").isValid());
}

TEST(ListingRows, InvoiceListsItsWorkReportsWithTheirStoredTotals)
{
    Raiz r;
    r.fila("Config.DBF", {{"NUMERO", "001"}});
    r.fila("Facturas.dbf", {{"NUMEMP", "001"}, {"TIPFACT", "A"}, {"SERIE", "2026"}, {"NUMFAC", "000042"}});
    r.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 5}, {"DATA", QDate(2026, 3, 2)}, {"NUMEMP", "001"}, {"SERIE", "2026"},
                          {"NUMFACT", "000042"}});
    // Same company and invoice number but another series: it must not be listed, so the match has
    // to include the series.
    r.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 6}, {"DATA", QDate(2026, 3, 1)}, {"NUMEMP", "001"}, {"SERIE", "2025"},
                          {"NUMFACT", "000042"}});
    // Matched to the report by its number alone, as this row has no works or date. The auxiliary
    // total is not set, and the sum is 100 + 20 + 3 = 123.
    r.fila("TotalParte.dbf", {{"NUMPART", 5}, {"TOTALMOBRA", 100.0}, {"TOTMAT", 20.0}, {"TOTALIND", 3.0}});
    ClaveFactura k{QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000042"), QStringLiteral("A"), {}, {}};
    const InformePresupuesto inf = PreparaInformeFactura(*r.c, nullptr, k, {});
    const ReportTable &t = inf.tabla(QStringLiteral("frPartesdeFactura"));
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.value(0, QStringLiteral("NUMPART")).toInt(), 5);
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("TOTPARTE")).toDouble(), 123);
}

TEST(ListingRows, SuppliesCostTheNetUnitCost)
{
    Raiz r;
    r.fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 1, 5)}, {"CANT", 3.0}, {"PREUCOST", 10.0},
                                 {"DTO", 15.0}, {"PREUFACT", 12.0}});
    r.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 1, 5)}, {"CANT", 2.0}, {"PCOST", 100.0},
                                   {"DTO", 10.0}, {"PFACT", 150.0}});
    const InformePresupuesto inf = PreparaInformeSuministros(*r.c, QStringLiteral("001/2026"), {}, {});
    // 3 x (10 less 15 %) = 25.5. The discount lowers the cost only, so the sale is the full 3 x 12
    // = 36. The subcontract line costs 2 x (100 less 10 %) = 180.
    EXPECT_DOUBLE_EQ(v(inf, "frSuministros", 0, "TOTCOST").toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(v(inf, "frSuministros", 0, "TOTPVP").toDouble(), 36);
    EXPECT_DOUBLE_EQ(v(inf, "frSuministrosIndustriales", 0, "TOTCOST").toDouble(), 180);
}

// --- Global position -----------------------------------------------------------------------

struct Posicion : Partes {
    // Open to the tests, which change it between calls to calcula() to compare runs over the same
    // data.
    OpcionesPosicionGlobal op;
    // The figures to expect from these rows: labour 10 h x 20 = 200 of cost and 10 x 25 = 250 of
    // sale, and 2 x 10 = 20 of cost and 2 x 15 = 30 of sale for each material line.
    Posicion()
    {
        op.desde = QDate(2026, 1, 1);
        op.hasta = QDate(2026, 12, 31);
        // With 2 the report below counts although it is not billed; with 1 only billed reports do.
        op.tipoParte = 2;
        op.carpetaDatos = root.path();
        parte(1, "0001", QDate(2026, 3, 2));
        fila("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", QDate(2026, 3, 2)},
                                   {"CANTHN", 8.0}, {"CANTHE", 2.0}, {"CANTFACT", 10.0}, {"PREUCOSTHN", 20.0}, {"PREUFACT", 25.0}});
        auto mat = [&](const char *tipo, bool comp, int numap) {
            fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "N"}, {"DATA", QDate(2026, 3, 2)},
                                       {"TIPO", tipo}, {"CANT", 2.0}, {"PREUCOST", 10.0}, {"PREUFACT", 15.0}, {"COMP", comp},
                                       {"NUMAP", numap}});
        };
        mat("M", false, 0);
        mat("M", true, 44);   // bought, with its account entry: reaches the works through it
        mat("X", false, 0);
        // Direct costs of the works are entries of kind "X" under chapter 05. The second one has
        // the same key but a date outside the interval, and its 1000 would stand out in the total.
        fila("Saldos.dbf", {{"TIPCUEN", "X"}, {"OBRA", "001/2026"}, {"CAP", "05"}, {"SUBCAP", "001"}, {"DATAFAC", QDate(2026, 5, 1)},
                            {"IMPORTE", 70.0}});
        fila("Saldos.dbf", {{"TIPCUEN", "X"}, {"OBRA", "001/2026"}, {"CAP", "05"}, {"SUBCAP", "001"}, {"DATAFAC", QDate(2025, 5, 1)},
                            {"IMPORTE", 1000.0}});
    }
    // The result is empty when the run is cancelled. It can be dereferenced here because no
    // progress callback is passed that could stop the run.
    InformePresupuesto calcula() { return *PreparaInformePosicionGlobal(*c, op); }
};

TEST(ListingRows, GlobalPositionRowsPerWorksAndConcept)
{
    Posicion p;
    InformePresupuesto inf = p.calcula();
    const ReportTable &res = inf.tabla(QStringLiteral("frResumen"));
    ASSERT_EQ(res.rowCount(), 3);   // 01, 02, 04: no row 03 without auxiliary means
    EXPECT_EQ(res.value(1, QStringLiteral("SUBCAP")).toString(), QStringLiteral("02"));
    // Row 0 is the labour. Row 1, the materials, costs 20: the bought line would make it 40, and
    // the auxiliary one is not counted as material.
    EXPECT_DOUBLE_EQ(res.value(0, QStringLiteral("PCOSTE")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(res.value(0, QStringLiteral("PVENTA")).toDouble(), 250);
    EXPECT_DOUBLE_EQ(res.value(1, QStringLiteral("PCOSTE")).toDouble(), 20);
    EXPECT_EQ(res.value(0, QStringLiteral("DESC")).toString(), QStringLiteral("Casa Rural"));
    EXPECT_EQ(inf.tabla(QStringLiteral("Cabecera")).rowCount(), 1);
    // The cost of the whole report: 200 of labour + 20 of materials.
    EXPECT_DOUBLE_EQ(v(inf, "Cabecera", 0, "NUM1").toDouble(), 220);
    EXPECT_EQ(v(inf, "FrListaObras", 0, "Propiedad").toString(), QStringLiteral("Promotora Sur\r\nTel.: 950000000"));
    EXPECT_EQ(v(inf, "FrListaObras", 0, "FACTURACION").toString(), QStringLiteral("Presupuesto"));

    // With auxiliary means and direct costs: row 03 and the entry dated inside the interval.
    p.op.mediosAuxiliares = true;
    p.op.costeDirecto = true;
    inf = p.calcula();
    const ReportTable &res2 = inf.tabla(QStringLiteral("frResumen"));
    ASSERT_EQ(res2.rowCount(), 5);
    // Row 03 is now between materials and subcontract, with the "X" line at 2 x 10 = 20. Direct
    // costs come last, and their 70 stands both as cost and as sale.
    EXPECT_DOUBLE_EQ(res2.value(2, QStringLiteral("PCOSTE")).toDouble(), 20);
    EXPECT_EQ(res2.value(4, QStringLiteral("CAP")).toString(), QStringLiteral("05"));
    EXPECT_DOUBLE_EQ(res2.value(4, QStringLiteral("PCOSTE")).toDouble(), 70);
    EXPECT_DOUBLE_EQ(res2.value(4, QStringLiteral("PVENTA")).toDouble(), 70);

    // Only billed reports: nothing; and a cancelled run gives nothing at all.
    p.op.tipoParte = 1;
    p.op.costeDirecto = false;
    EXPECT_EQ(p.calcula().tabla(QStringLiteral("frResumen")).rowCount(), 0);
    // A callback that returns false cancels the run, and the result is then empty, which differs
    // from a finished report with no rows.
    EXPECT_FALSE(PreparaInformePosicionGlobal(*p.c, p.op, [](const QString &, int, int) { return false; }));
}

// The lines of the interval are read through the works-and-date tags: those of the interval's
// first and last days count; those of the day before or after, undated, deleted or of another
// works do not (the other works' own go to it). Without those tags (an older database) the
// tables are read whole and the figures are the same.
TEST(ListingRows, GlobalPositionTakesTheIntervalsLinesWithOrWithoutTheDateTags)
{
    Posicion p;
    p.fila("Obras.DBF", {{"NUMP", "002/2026"}, {"DENOM", "Nave"}, {"ACTIVA", true}});
    struct Linea {
        const char *obra;
        QDate dia;
        double horas;
        bool borrada;
    };
    // No two selections of these hours add up to the same figure, so a wrong total tells which
    // line was taken or lost. For instance, 40 hours too many means that the day before the
    // interval was read.
    const Linea lineas[] = {
        {"001/2026", QDate(2026, 1, 1), 1, false},     // first day: counts
        {"001/2026", QDate(2026, 12, 31), 2, false},   // last day: counts
        {"001/2026", QDate(2025, 12, 31), 40, false},  // the day before
        {"001/2026", QDate(2027, 1, 1), 80, false},    // the day after
        {"001/2026", QDate(), 160, false},             // undated
        {"001/2026", QDate(2026, 1, 1), 320, true},    // deleted
        {"002/2026", QDate(2026, 6, 1), 4, false},     // the other works'
    };
    for (const Linea &l : lineas) {
        // Only days inside the interval get a report header, so the lines outside it have none. 1
        // January gets two equal headers, one from the deleted line, and its one live hour must
        // still count once.
        for (const QDate &d : {QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 6, 1)})
            if (l.dia == d)
                p.fila("Partes.dbf", {{"NOBRA", l.obra}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d}});
        // Written out and not through fila(), because the undated line needs DATA left untouched
        // and the deleted one needs the table still on its record after post().
        data::Table t(*p.c, QStringLiteral("PartePersonal.dbf"));
        t.open();
        t.append();
        t["NOBRA"].setValue(QString::fromLatin1(l.obra));
        t["NUMPRE"].setValue(QStringLiteral("0001"));
        t["TIPO"].setValue(QStringLiteral("N"));
        if (l.dia.isValid())
            t["DATA"].setValue(l.dia);
        t["CANTHN"].setValue(l.horas);
        t["PREUCOSTHN"].setValue(10.0);
        t["CANTFACT"].setValue(l.horas);
        t["PREUFACT"].setValue(20.0);
        t.post();
        if (l.borrada)
            t.deleteRecord();
    }
    // Labour of each works (row "00"/"01"): cost and sale.
    auto manoDeObra = [&] {
        QMap<QString, std::pair<double, double>> out;
        const InformePresupuesto inf = p.calcula();
        const ReportTable &res = inf.tabla(QStringLiteral("frResumen"));
        for (int r = 0; r < res.rowCount(); ++r)
            if (res.value(r, QStringLiteral("SUBCAP")).toString() == QLatin1String("01"))
                out[res.value(r, QStringLiteral("NOBRA")).toString()] = {res.value(r, QStringLiteral("PCOSTE")).toDouble(),
                                                                         res.value(r, QStringLiteral("PVENTA")).toDouble()};
        return out;
    };
    // 001/2026: the report of 2 March (10 h at 20, sold 10 at 25) and 1 + 2 h at 10, sold at 20.
    const QMap<QString, std::pair<double, double>> esperado = {{"001/2026", {200 + 30, 250 + 60}}, {"002/2026", {40, 80}}};
    EXPECT_EQ(manoDeObra(), esperado);

    // The connection is closed before the index files are changed directly, so that no table is
    // open on the old tags meanwhile.
    p.c.reset();
    for (const char *tabla : {"Partes.dbf", "PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf"}) {
        xbase::IndexedTable t = xbase::openIndexed(QDir(p.root.general()).filePath(QLatin1String(tabla)).toStdString());
        // If a table did not have the tag to begin with, the second comparison would repeat the
        // first and prove nothing, so the test stops here.
        ASSERT_TRUE(t.index && t.index->hasTag("NOBRA")) << tabla;
        t.index->dropTag("NOBRA");
    }
    // calcula() works through this pointer, so a new connection has to be in place before the
    // figures are compared again.
    p.c = std::make_unique<data::Connection>(p.root.general());
    EXPECT_EQ(manoDeObra(), esperado);
}

// --- Warehouse and offers ------------------------------------------------------------------

TEST(ListingRows, WarehouseDocumentsAndLooseInventoryLines)
{
    Raiz r;
    r.fila("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 1}, {"DATA", QDate(2026, 2, 1)}, {"OBRA", "001/2026"}});
    r.fila("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 2}, {"DATA", QDate(2025, 2, 1)}});
    r.fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 1}, {"CODART", "A"}});
    r.fila("DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 2}, {"CODART", "A"}});
    // It shares number 2 with the old entry document but not its kind, so that document's date
    // must not rule it out.
    r.fila("DetExistencias.dbf", {{"TIPO", "9"}, {"NUM", 2}, {"CODART", "B"}});
    r.fila("DetExistencias.dbf", {{"TIPO", "9"}, {"NUM", 0}, {"CODART", "A"}});
    r.fila("Materiales.dbf", {{"CODI", "A"}, {"STOCK", 3.0}});
    const QDate desde(2026, 1, 1), hasta(2026, 12, 31);
    InformePresupuesto inf = PreparaInformeAlmacen(*r.c, desde, hasta, false);
    // Of the two documents only the exit is dated inside the interval, and it brings one line with
    // it.
    ASSERT_EQ(inf.tabla(QStringLiteral("frCabExistencias")).rowCount(), 1);
    EXPECT_EQ(v(inf, "frCabExistencias", 0, "FACTOR").toInt(), -1);
    EXPECT_EQ(v(inf, "frCabExistencias", 0, "TIPODOCUMENTO").toString(), QStringLiteral("SALIDA DE ALMACEN"));
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowsOf(0).size(), 1);
    // On their own: the exit, both inventory lines (one of an old document, one of none).
    inf = PreparaInformeAlmacen(*r.c, desde, hasta, false, true);
    // The line left out is the one of kind "0", whose document is from 2025.
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowCount(), 3);
    // Only articles with stock: B has no article row.
    inf = PreparaInformeAlmacen(*r.c, desde, hasta, true, true);
    // Article A has a stock of 3 and keeps its exit line and its inventory line, while the
    // inventory line of B drops out.
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowCount(), 2);
}

TEST(ListingRows, OffersBySupplierAndByMaterial)
{
    Raiz r;
    r.fila("Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Uno"}, {"DIRECCIO", "C/ A"}, {"CP", "04001"}, {"POBLACIO", "Almería"},
                             {"PROVINCIA", "Almería"}, {"TEL1", "950"}, {"EMAIL", "a@b.es"}});
    r.fila("Proveedor.DBF", {{"CODI", "00002"}, {"NOM", "Dos"}, {"FAX", "951"}});
    r.fila("Materiales.dbf", {{"CODI", "CEM"}, {"DESCRIPCIO", "Cemento"}, {"UNIDAD", "SAC"}, {"CODI2", "FAB-1"}});
    // The supplier's own price list for the material, kept apart from what was offered for the
    // works. Only supplier 00001 has one.
    r.fila("PRECPROV.dbf", {{"CODIPRO", "00001"}, {"CODMAT", "CEM"}, {"REFPRO", "R-9"}, {"PCOST", 12.5}, {"DTO", 10.0}, {"PVP", 20.0}});
    // The offers are written out of order on purpose: by supplier and then material they must come
    // out as 00001/ARE, 00001/CEM and 00002/CEM.
    r.fila("OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODPROV", "00002"}, {"CODMAT", "CEM"}, {"CANT", 0.0}, {"PCOST", 9.0}, {"PVP", 14.0}});
    r.fila("OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODPROV", "00001"}, {"CODMAT", "CEM"}, {"CANT", 3.0}, {"PCOST", 10.0}, {"PVP", 15.0}});
    r.fila("OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODPROV", "00001"}, {"CODMAT", "ARE"}, {"CANT", 1.0}, {"PCOST", 1.0}, {"PVP", 2.0}});
    const InformePresupuesto inf = PreparaInformeOfertas(*r.c, QStringLiteral("001/2026"));
    const ReportTable &porProv = inf.tabla(QStringLiteral("frOfertas"));
    ASSERT_EQ(porProv.rowCount(), 3);
    EXPECT_EQ(porProv.value(0, QStringLiteral("CODMAT")).toString(), QStringLiteral("ARE"));
    // Postal code and town share a line. The "Fax." label is printed even though this supplier has
    // no fax number.
    EXPECT_EQ(porProv.value(1, QStringLiteral("ProveedorMEMO")).toString(),
              QStringLiteral("Uno\r\nC/ A\r\n04001 Almería\r\nAlmería\r\n950 - Fax.\r\na@b.es"));
    EXPECT_EQ(porProv.value(1, QStringLiteral("REFPROV")).toString(), QStringLiteral("R-9"));
    // The list cost less its discount: 12.5 less 10 % = 11.25. The line total uses the price of
    // the offer and not that of the list: 3 x 15 = 45.
    EXPECT_DOUBLE_EQ(porProv.value(1, QStringLiteral("PCOSTPROV")).toDouble(), 11.25);
    EXPECT_DOUBLE_EQ(porProv.value(1, QStringLiteral("TOTLIN")).toDouble(), 45);
    EXPECT_EQ(porProv.value(1, QStringLiteral("REFFAB")).toString(), QStringLiteral("FAB-1"));
    // Quantity 0: both totals 0; no list price for that supplier: left empty.
    EXPECT_DOUBLE_EQ(porProv.value(2, QStringLiteral("TOTLIN")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(porProv.value(2, QStringLiteral("TOTLICOST")).toDouble(), 0);
    EXPECT_FALSE(porProv.value(2, QStringLiteral("REFPROV")).isValid());
    // By material: the cement offers of both suppliers together.
    const ReportTable &porMat = inf.tabla(QStringLiteral("FrCompataviva"));
    // Row 0 is the ARE offer. Within one material the order is by supplier code and not by price:
    // 00002 comes second although its cost of 9 is lower than the 10 of 00001.
    EXPECT_EQ(porMat.value(1, QStringLiteral("CODPROV")).toString(), QStringLiteral("00001"));
    EXPECT_EQ(porMat.value(2, QStringLiteral("CODPROV")).toString(), QStringLiteral("00002"));
}

} // namespace
