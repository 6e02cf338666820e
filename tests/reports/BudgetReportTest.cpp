// The figures budget reports print: item prices with their rounding, position numbers, line
// totals, the summary lines and the amount in words (worked cases), and the rows a budget
// report prepares from a works folder: chapters with their totals and shares, the item bands
// below them, measurement and decomposition lines, the chapter range and the print options,
// all without writing to the works' tables.
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportCalc.h"
#include "reports/BudgetReportData.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"

#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QDirIterator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace reports;

namespace {

TEST(BudgetReportCalc, ItemPriceRoundsStepByStep)
{
    // An item's values read as price, cost price, two percentages and quantity. The percentages
    // are applied one after the other, not added, so 5 and 10 give a factor of 1.155.
    struct Case {
        const char *what;
        DatosPartida p;
        bool euros;
        DecimalesInforme dec;
        BandaPartida banda;
        double precio, total;
    };
    // The third row traced: 1.333 is rounded to 1.33 before it is multiplied, 1.33 x 3.333 =
    // 4.43289, and the amount is rounded to 4.43. An unrounded price would give 4.442889 and so
    // 4.44.
    const Case cases[] = {
        // Not in euros: 10.4 -> 10, x 1.10 = 11; 11 x 2.5 = 27.5 -> 28 (half to even).
        {"pesetas", {10.4, 0, 0, 10, 2.5}, false, {2, 2, 2}, BandaPartida::Partidas, 11, 28},
        // 10 x 1.05 = 10.5, x 1.10 = 11.55; x 2 = 23.10.
        {"euros", {10, 0, 5, 10, 2}, true, {2, 2, 2}, BandaPartida::Partidas, 11.55, 23.10},
        // The amount keeps the unit-price decimals even when totals have three.
        {"euros, totals of 3 decimals", {1.333, 0, 0, 0, 3.333}, true, {3, 2, 3}, BandaPartida::Partidas, 1.33, 4.43},
        // The deepest band rounds the quantity first in works not in euros: 2.6 -> 3, 3 x 7 = 21.
        {"pesetas, deepest band", {7, 0, 0, 0, 2.6}, false, {0, 0, 0}, BandaPartida::SubFinal, 7, 21},
    };
    for (const Case &c : cases) {
        // A new card for each case, with the currency flag as the one value set: it decides
        // between rounding to cents and rounding to whole units.
        DatosObraInforme obra;
        obra.enEuros = c.euros;
        const ImportePartida r = CalculaImportePartida(c.p, obra, c.dec, c.banda);
        EXPECT_DOUBLE_EQ(r.precio, c.precio) << c.what;
        EXPECT_NEAR(r.total, c.total, 1e-9) << c.what;
    }
    // The item of the "euros" row again: the execution amount has to agree with the total the band
    // prints, 11.55 x 2 = 23.10.
    EXPECT_NEAR(EjecucionPartida({10, 0, 5, 10, 2}, 2), 23.10, 1e-9);
}

TEST(BudgetReportCalc, PositionsLinesAndKinds)
{
    // Three digits at least: shorter numbers are padded with zeros and longer ones keep their
    // length, so 1234 is not cut. Positions sort correctly as text up to 999.
    EXPECT_EQ(NumeroPosicion(3), "003");
    EXPECT_EQ(NumeroPosicion(1234), "1234");
    // The child's number is padded in the same way and joined to the parent's position with a dot.
    EXPECT_EQ(PosicionHija(QStringLiteral("003.002.001"), 4), "003.002.001.004");
    // A dimension of 0 counts as 1 instead of cancelling the line: 5 x 1 x 1 x 1 = 5, and 2 x 1.5
    // x 1 x 3 = 9.
    EXPECT_DOUBLE_EQ(TotalLineaMedicion(5, 0, 0, 0), 5);
    EXPECT_DOUBLE_EQ(TotalLineaMedicion(2, 1.5, 0, 3), 9);
    // A factor of 0 is likewise left out of the product: 12.5 x 2 = 25, while a factor of 0.5
    // gives 12.5 x 0.5 x 2 = 12.5.
    EXPECT_DOUBLE_EQ(TotalLineaDescompuesto(12.5, 0, 2), 25);
    EXPECT_DOUBLE_EQ(TotalLineaDescompuesto(12.5, 0.5, 2), 12.5);
    // The type comes as text, so both a number with no caption of its own and a letter must give
    // an empty caption rather than fail.
    EXPECT_EQ(TipoMaterial(QStringLiteral("2")), "MAQUINARIA");
    EXPECT_EQ(TipoMaterial(QStringLiteral("4")), "PARTIDAS SIN DESCOMPONER");
    EXPECT_EQ(TipoMaterial(QStringLiteral("7")), "");
    EXPECT_EQ(TipoMaterial(QStringLiteral("X")), "");
    // A chapter's share of the budget, not of itself.
    EXPECT_DOUBLE_EQ(PorcentajeCapitulo(250, 1000), 25);
    // A budget that adds up to 0 gives a share of 0 instead of dividing by it.
    EXPECT_DOUBLE_EQ(PorcentajeCapitulo(250, 0), 0);
}

// A concept is given by its name and percentage and, in its last two fields, by whether it
// subtracts and whether it accumulates on the base.
TEST(BudgetReportCalc, SummaryLinesAddProfitThenEachConceptOnTheBase)
{
    // The profit and each percentage on the execution amount, as the certification bills them.
    const QList<ConceptoPresupuesto> iva = {{QStringLiteral("IVA"), 21, 0, false, false}};
    const QList<LineaResumen> l = ResumenPresupuesto(1000, 13, false, iva);
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].concepto, "IMPORTE EJECUCION MATERIAL");
    EXPECT_DOUBLE_EQ(l[0].importe, 1000);
    EXPECT_EQ(l[1].concepto, "13,00 % BENEFICIO INDUSTRIAL");
    EXPECT_NEAR(l[1].importe, 130, 1e-9);
    // The budget summary puts no percent sign after a concept's figure, unlike the profit line
    // above it; the certification summary does add one.
    EXPECT_EQ(l[2].concepto, "21,00 IVA");
    EXPECT_NEAR(l[2].importe, 210, 1e-9);
    // 1000 + 130 + 210. The concept is taken on 1000; on the amount with its profit, 1130, it
    // would be 237.30.
    EXPECT_NEAR(TotalResumen(l), 1340, 1e-9);

    // Profit already in the prices: no line; a discount subtracts; an accumulating concept
    // raises the base of the next ones.
    const QList<ConceptoPresupuesto> c = {{QStringLiteral("GASTOS GENERALES"), 10, 0, false, true},
                                          {QStringLiteral("DESCUENTO"), 5, 0, true, false},
                                          {QStringLiteral("IVA"), 21, 0, false, false}};
    // Traced: 10 % of 1000 is 100, which raises the base to 1100; 5 % of 1100 is 55, subtracted,
    // and as it does not accumulate the base stays at 1100; 21 % of that is 231. The 13 passed for
    // the profit goes unused because the flag after it is true.
    const QList<LineaResumen> m = ResumenPresupuesto(1000, 13, true, c);
    ASSERT_EQ(m.size(), 4);
    EXPECT_NEAR(m[1].importe, 100, 1e-9);
    EXPECT_NEAR(m[2].importe, -55, 1e-9);
    EXPECT_NEAR(m[3].importe, 231, 1e-9);
}

TEST(BudgetReportCalc, AmountInWords)
{
    // The decimals are read as hundredths after CON, so .50 is CINCUENTA and .30 is TREINTA; when
    // there are none the CON part is dropped.
    EXPECT_EQ(ImporteEnLetras(1234.50), "MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA");
    EXPECT_EQ(ImporteEnLetras(1234.00), "MIL DOSCIENTOS TREINTA Y CUATRO");
    EXPECT_EQ(ImporteEnLetras(1367.30), "MIL TRESCIENTOS SESENTA Y SIETE CON TREINTA");
}

// --- A works folder -------------------------------------------------------------------------

const QString kObra = QStringLiteral("001/2026");

// Members are initialised in the order they are declared: the root must exist before the works
// folder is added to it, and the folder before the connection is made on it. Destruction runs the
// other way, so the connection goes before the root.
struct Budget {
    bvtest::TestDataRoot root;
    QString folder = root.addWorks(QStringLiteral("Casa"));
    data::Connection conn{folder};

    // CODPRE holds the whole tree in one table: MASTER carries the CODIGO of the parent, and NIVEL
    // is 0 for the budget itself, 1 to 3 for the chapters used here and 9 for the items. E01 hangs
    // from "01", and "03.02.01" from "03.02".
    void row(const QString &cap, const QString &subcap, int nivel, double orden, const QString &codigo, const QString &master,
             const QString &denom, double cant = 0, double premob = 0, double medaux = 0, double benind = 0)
    {
        data::Table t(conn, QStringLiteral("CODPRE.DBF"));
        t.open();
        t.append();
        t[QStringLiteral("NOBRA")].setAsString(kObra);
        t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        t[QStringLiteral("CAP")].setAsString(cap);
        t[QStringLiteral("SUBCAP")].setAsString(subcap);
        t[QStringLiteral("NIVEL")].setAsInteger(nivel);
        t[QStringLiteral("ORDEN")].setAsFloat(orden);
        t[QStringLiteral("CODIGO")].setAsString(codigo);
        t[QStringLiteral("MASTER")].setAsString(master);
        t[QStringLiteral("DENOMPRE")].setAsString(denom);
        t[QStringLiteral("CANT")].setAsFloat(cant);
        t[QStringLiteral("PREMOB")].setAsFloat(premob);
        t[QStringLiteral("MEDAUX")].setAsFloat(medaux);
        t[QStringLiteral("BENIND")].setAsFloat(benind);
        t[QStringLiteral("UD")].setAsString(QStringLiteral("m3"));
        t.post();
    }
    // A measurement line is tied to its item by MASTER and SUBCAP, not by the item's CODIGO: "01"
    // with "0001" is E01. The works number goes into NPRE here, where CODPRE has it in NOBRA.
    void medicion(const QString &master, const QString &subcap, double orden, double cant, double d1, double d2, double d3)
    {
        data::Table t(conn, QStringLiteral("MEDIC.DBF"));
        t.open();
        t.append();
        t[QStringLiteral("NPRE")].setAsString(kObra);
        t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        t[QStringLiteral("MASTER")].setAsString(master);
        t[QStringLiteral("SUBCAP")].setAsString(subcap);
        t[QStringLiteral("ORDEN")].setAsFloat(orden);
        t[QStringLiteral("DESC")].setAsString(QStringLiteral("Zanja %1").arg(orden));
        t[QStringLiteral("CANT")].setAsFloat(cant);
        t[QStringLiteral("DIM1")].setAsFloat(d1);
        t[QStringLiteral("DIM2")].setAsFloat(d2);
        t[QStringLiteral("DIM3")].setAsFloat(d3);
        t.post();
    }
    // Tied to its item as a measurement line is. The resource code is made from the type, so this
    // fixture has "R0" and "R1".
    void descompuesto(const QString &master, const QString &subcap, double orden, const QString &tipo, double cant,
                      double factor, double precio)
    {
        data::Table t(conn, QStringLiteral("DESCOMP.DBF"));
        t.open();
        t.append();
        t[QStringLiteral("NPRE")].setAsString(kObra);
        t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        t[QStringLiteral("MASTER")].setAsString(master);
        t[QStringLiteral("SUBCAP")].setAsString(subcap);
        t[QStringLiteral("ORDEN")].setAsFloat(orden);
        t[QStringLiteral("TIPO")].setAsString(tipo);
        t[QStringLiteral("CODIGO")].setAsString(QStringLiteral("R") + tipo);
        t[QStringLiteral("CANT")].setAsFloat(cant);
        t[QStringLiteral("FACTOR")].setAsFloat(factor);
        t[QStringLiteral("PRECIO")].setAsFloat(precio);
        t.post();
    }

    // The figures are chosen so that the budget adds up to 1000: E01 is 10 x 1.05 x 1.10 = 11.55,
    // times 2 = 23.10; E02 is 10 x 5 = 50; E03 is 926.90; the items of chapter 03 cost nothing. A
    // chapter's share is then its total divided by ten.
    Budget()
    {
        {
            // The inner block destroys the card's and the concepts' tables before the rows of the
            // budget are written.
            data::Table f(conn, QStringLiteral("FITPRE.DBF"));
            f.open();
            f.append();
            f[QStringLiteral("NUMP")].setAsString(kObra);
            f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
            f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Casa de prueba"));
            f[QStringLiteral("ENEUROS")].setAsBoolean(true);
            f[QStringLiteral("BENIND")].setAsFloat(13);
            f[QStringLiteral("IMPO")].setAsFloat(1000);
            f.post();
            data::Table c(conn, QStringLiteral("CONCEPT.DBF"));
            c.open();
            c.append();
            // This table carries the works number cut to its first six characters, and the concept
            // must still be found for "001/2026"; with the full number here the test would not
            // cover that.
            c[QStringLiteral("OBRA")].setAsString(QStringLiteral("001/20"));
            c[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            c[QStringLiteral("ORDEN")].setAsInteger(1);
            c[QStringLiteral("DESCRIP")].setAsString(QStringLiteral("IVA"));
            c[QStringLiteral("PORCEN")].setAsFloat(21);
            c.post();
        }
        // The root of the tree: the first-level chapters name its CODIGO, "0001", as their MASTER.
        row(QStringLiteral("00"), QStringLiteral("0000"), 0, 0, QStringLiteral("0001"), QString(), QStringLiteral("PRESUPUESTO"));
        row(QStringLiteral("01"), QStringLiteral("0000"), 1, 1, QStringLiteral("01"), QStringLiteral("0001"),
            QStringLiteral("MOVIMIENTO DE TIERRAS"));
        row(QStringLiteral("01"), QStringLiteral("0001"), 9, 1, QStringLiteral("E01"), QStringLiteral("01"), QStringLiteral("Excavación"),
            2, 10, 5, 10);
        row(QStringLiteral("01"), QStringLiteral("0002"), 9, 2, QStringLiteral("E02"), QStringLiteral("01"), QStringLiteral("Relleno"),
            10, 5);
        row(QStringLiteral("02"), QStringLiteral("0000"), 1, 2, QStringLiteral("02"), QStringLiteral("0001"), QStringLiteral("ESTRUCTURA"));
        row(QStringLiteral("02"), QStringLiteral("0003"), 9, 1, QStringLiteral("E03"), QStringLiteral("02"), QStringLiteral("Forjado"),
            1, 926.90);
        row(QStringLiteral("03"), QStringLiteral("0000"), 1, 3, QStringLiteral("03"), QStringLiteral("0001"), QStringLiteral("INSTALACIONES"));
        // Sub-chapters repeat the CAP of their chapter and keep SUBCAP "0000", so NIVEL and MASTER
        // are what place them. 03.01 is left without items.
        row(QStringLiteral("03"), QStringLiteral("0000"), 2, 1, QStringLiteral("03.01"), QStringLiteral("03"), QStringLiteral("FONTANERÍA"));
        row(QStringLiteral("03"), QStringLiteral("0000"), 2, 2, QStringLiteral("03.02"), QStringLiteral("03"), QStringLiteral("ELECTRICIDAD"));
        row(QStringLiteral("03"), QStringLiteral("0000"), 3, 1, QStringLiteral("03.02.01"), QStringLiteral("03.02"),
            QStringLiteral("BAJA TENSIÓN"));
        // SUBCAP "0011" to "0014" and CODIGO "E11" to "E14", with a price of 0: they test the
        // numbering four levels deep without moving the total away from 1000.
        for (int i = 1; i <= 4; ++i)
            row(QStringLiteral("03"), QStringLiteral("001%1").arg(i), 9, i, QStringLiteral("E1%1").arg(i), QStringLiteral("03.02.01"),
                QStringLiteral("Punto de luz %1").arg(i), i, 0);
        // The two lines measure 2 and 1 x 2 x 3 = 6, while the item's CANT is 2. The item's amount
        // comes from CANT, 2 x 11.55 = 23.10, and the lines are just listed below it.
        medicion(QStringLiteral("01"), QStringLiteral("0001"), 1, 2, 0, 0, 0);
        medicion(QStringLiteral("01"), QStringLiteral("0001"), 2, 1, 2, 0, 3);
        // Type "0" is labour and "1" is material, which the print options test relies on. The
        // factor of 0 in the first line leaves it at 1 x 8 = 8.
        descompuesto(QStringLiteral("01"), QStringLiteral("0001"), 1, QStringLiteral("0"), 1, 0, 8);
        descompuesto(QStringLiteral("01"), QStringLiteral("0001"), 2, QStringLiteral("1"), 1, 1, 2);
    }

    // `n` more items in chapter 04, each with a measurement and a decomposition line; the lines
    // are appended in the reverse order of their items.
    void muchasPartidas(int n)
    {
        // The three tables stay open through both loops instead of being opened again for each
        // record, as row() does; row() itself adds the chapter through a Table of its own.
        data::Table t(conn, QStringLiteral("CODPRE.DBF")), m(conn, QStringLiteral("MEDIC.DBF")), d(conn, QStringLiteral("DESCOMP.DBF"));
        for (data::Table *x : {&t, &m, &d})
            x->open();
        row(QStringLiteral("04"), QStringLiteral("0000"), 1, 4, QStringLiteral("04"), QStringLiteral("0001"), QStringLiteral("ACABADOS"));
        for (int i = 1; i <= n; ++i) {
            t.append();
            t[QStringLiteral("NOBRA")].setAsString(kObra);
            t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            t[QStringLiteral("CAP")].setAsString(QStringLiteral("04"));
            // The number is padded to four digits, and the loop below builds the same text for the
            // lines: together with MASTER "04" it is their link to the item.
            t[QStringLiteral("SUBCAP")].setAsString(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            t[QStringLiteral("NIVEL")].setAsInteger(9);
            t[QStringLiteral("ORDEN")].setAsFloat(n - i);   // printed in the reverse order of the file
            t[QStringLiteral("CODIGO")].setAsString(QStringLiteral("A%1").arg(i));
            t[QStringLiteral("MASTER")].setAsString(QStringLiteral("04"));
            t[QStringLiteral("DENOMPRE")].setAsString(QStringLiteral("Alicatado %1 con azulejo cerámico de gres esmaltado").arg(i));
            // Quantities run from 1 to 7 and prices from 10 to 14, so neighbouring items differ
            // and one printed in another's place changes the text. Item 450 gets 450 % 7 + 1 = 3
            // at a price of 10.
            t[QStringLiteral("CANT")].setAsFloat(i % 7 + 1);
            t[QStringLiteral("PREMOB")].setAsFloat(10 + i % 5);
            t.post();
        }
        // Record k of these lines belongs to item n + 1 - k, so pairing lines and items by their
        // place in the file would give wrong results; the link fields have to be used.
        for (int i = n; i >= 1; --i) {
            m.append();
            m[QStringLiteral("NPRE")].setAsString(kObra);
            m[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            m[QStringLiteral("MASTER")].setAsString(QStringLiteral("04"));
            m[QStringLiteral("SUBCAP")].setAsString(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            m[QStringLiteral("ORDEN")].setAsFloat(1);
            m[QStringLiteral("DESC")].setAsString(QStringLiteral("Baño %1").arg(i));
            // The quantity cycles through 0, 1 and 2, so one line in three measures nothing.
            m[QStringLiteral("CANT")].setAsFloat(i % 3);
            m.post();
            d.append();
            d[QStringLiteral("NPRE")].setAsString(kObra);
            d[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            d[QStringLiteral("MASTER")].setAsString(QStringLiteral("04"));
            d[QStringLiteral("SUBCAP")].setAsString(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            d[QStringLiteral("ORDEN")].setAsFloat(1);
            d[QStringLiteral("TIPO")].setAsString(QString::number(i % 4));
            d[QStringLiteral("CODIGO")].setAsString(QStringLiteral("MO%1").arg(i % 4));
            d[QStringLiteral("CANT")].setAsFloat(1);
            d[QStringLiteral("PRECIO")].setAsFloat(3.5);
            d.post();
        }
    }

    // Maps the path of each file directly in the works folder to a hash of its contents. Comparing
    // two such maps shows a changed file and also one that was added or removed, since the paths
    // are the keys. Subfolders are not entered.
    QHash<QString, QByteArray> fingerprints() const
    {
        QHash<QString, QByteArray> out;
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            out.insert(f.fileName(), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        }
        return out;
    }
};

// The number of the budget is the one option set; the tests start again from here for each case so
// that no option is carried over from the one before.
OpcionesPresupuesto opciones()
{
    OpcionesPresupuesto o;
    o.numPre = QStringLiteral("0001");
    return o;
}

TEST(BudgetReportData, ChaptersItemsAndLinesOfABudget)
{
    Budget b;
    // Taken after the fixture has written its rows, so that a difference later can come from
    // preparing the report alone.
    const auto before = b.fingerprints();
    const InformePresupuesto r = PreparaInformePresupuesto(b.conn, opciones());
    EXPECT_EQ(b.fingerprints(), before) << "preparing a report writes nothing";

    const ReportTable &caps = r.tabla(QStringLiteral("frCapitulos"));
    ASSERT_EQ(caps.rowCount(), 3);
    // Chapter 01 is 23.10 + 50 = 73.10, and 7.31 % of 1000; chapter 03 holds items without a price
    // and so has neither total nor share, but it is still listed.
    const double totals[] = {73.10, 926.90, 0};
    const double shares[] = {7.31, 92.69, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(caps.value(i, QStringLiteral("POSCAP")).toString(), NumeroPosicion(i + 1));
        EXPECT_NEAR(caps.value(i, QStringLiteral("TOTCAP")).toDouble(), totals[i], 1e-9);
        EXPECT_NEAR(caps.value(i, QStringLiteral("PORCAP")).toDouble(), shares[i], 1e-9);
    }
    // Chapter 01 holds its items directly; chapter 03 has sub-chapters below it.
    EXPECT_FALSE(caps.value(0, QStringLiteral("SUPCAPS")).toBool());
    EXPECT_TRUE(caps.value(2, QStringLiteral("SUPCAPS")).toBool());

    const ReportTable &par = r.tabla(QStringLiteral("frPartidas"));
    // rowsOf gives the detail rows that belong to a row of the parent table, as row numbers of the
    // detail table itself. They can be passed to value() and, one level further down, to rowsOf
    // again.
    const QVector<int> cap1 = par.rowsOf(0);
    ASSERT_EQ(cap1.size(), 2);
    EXPECT_EQ(par.value(cap1[0], QStringLiteral("POS")).toString(), "001.001");
    EXPECT_NEAR(par.value(cap1[0], QStringLiteral("PRECIO")).toDouble(), 11.55, 1e-9);
    EXPECT_NEAR(par.value(cap1[0], QStringLiteral("TOTPARTIDA")).toDouble(), 23.10, 1e-9);

    // Chapter 3: its sub-chapters show no quantity and carry their branch total; the fourth item
    // of 003.002.001 is numbered after it.
    const QVector<int> cap3 = par.rowsOf(2);
    // The second level is printed by the same table as the items of other chapters, so
    // sub-chapters 03.01 and 03.02 are the two rows found here.
    ASSERT_EQ(cap3.size(), 2);
    EXPECT_EQ(par.value(cap3[1], QStringLiteral("POS")).toString(), "003.002");
    EXPECT_TRUE(par.value(cap3[1], QStringLiteral("CANT")).isNull());
    const ReportTable &sub = r.tabla(QStringLiteral("frSubPartidas"));
    ASSERT_EQ(sub.rowsOf(cap3[1]).size(), 1);
    // From here the path goes on through the third level, frSubPartidas, to the items at the
    // bottom, frSubFinal, with each row number serving as the parent of the next lookup.
    const int bt = sub.rowsOf(cap3[1])[0];
    EXPECT_EQ(sub.value(bt, QStringLiteral("POS")).toString(), "003.002.001");
    const ReportTable &fin = r.tabla(QStringLiteral("frSubFinal"));
    ASSERT_EQ(fin.rowsOf(bt).size(), 4);
    EXPECT_EQ(fin.value(fin.rowsOf(bt)[3], QStringLiteral("POS")).toString(), "003.002.001.004");
    // Two items in chapter 01, one in 02 and four in 03; the three sub-chapters are not counted.
    EXPECT_EQ(r.partidas, 7);

    // Lines of the first item: a blank dimension counts 1 and prints blank; a factor of 0 is
    // left out.
    const ReportTable &med = r.tabla(QStringLiteral("frMediciones"));
    ASSERT_EQ(med.rowsOf(cap1[0]).size(), 2);
    EXPECT_DOUBLE_EQ(med.value(med.rowsOf(cap1[0])[0], QStringLiteral("TOTLIN")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(med.value(med.rowsOf(cap1[0])[1], QStringLiteral("TOTLIN")).toDouble(), 6);
    EXPECT_TRUE(med.value(med.rowsOf(cap1[0])[1], QStringLiteral("DIM2")).isNull());
    const ReportTable &des = r.tabla(QStringLiteral("frDescompuestos"));
    ASSERT_EQ(des.rowsOf(cap1[0]).size(), 2);
    EXPECT_DOUBLE_EQ(des.value(des.rowsOf(cap1[0])[0], QStringLiteral("TOTLIN")).toDouble(), 8);

    // The summary: E, the card's profit, the concept on the execution amount (it does not
    // accumulate), and the words.
    EXPECT_NEAR(r.ejecucion, 1000, 1e-9);
    const ReportTable &res = r.tabla(QStringLiteral("DBResumenConceptos"));
    ASSERT_EQ(res.rowCount(), 3);
    EXPECT_EQ(res.value(1, QStringLiteral("CONCEPTO")).toString(), "13,00 % BENEFICIO INDUSTRIAL");
    EXPECT_NEAR(res.value(2, QStringLiteral("IMPORTE")).toDouble(), 210, 1e-9);
    // 1000 + 130 + 210 = 1340: the words are those of the total with profit and concept, not of
    // the execution amount.
    EXPECT_EQ(r.tabla(QStringLiteral("Cabecera")).value(0, QStringLiteral("COL3")).toString(),
              "MIL TRESCIENTOS CUARENTA");
    // The concepts' band for the firm's own templates: the same amount, and the total with it.
    const ReportTable &con = r.tabla(QStringLiteral("frConceptos"));
    ASSERT_EQ(con.rowCount(), 1);
    EXPECT_NEAR(con.value(0, QStringLiteral("TOTCONCEPT")).toDouble(), 210, 1e-9);
    EXPECT_NEAR(con.value(0, QStringLiteral("TOTPRESUP")).toDouble(), 1340, 1e-9);
    EXPECT_EQ(r.tabla(QStringLiteral("FrObras")).value(0, QStringLiteral("DENOM")).toString(), "Casa de prueba");
}

// A budget without a card of its own (an imported one, say) prints from the works' card
// "0000", yet its page headers name the budget printed.
TEST(BudgetReportData, HeaderNamesTheBudgetPrintedWhenItHasNoCard)
{
    Budget b;
    {
        data::Table f(b.conn, QStringLiteral("FITPRE.DBF"));
        f.open();
        f.first();
        f.edit();
        // The single card is renumbered, so that none is left for budget "0001"; the options still
        // ask for "0001".
        f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0000"));
        f.post();
    }
    const InformePresupuesto r = PreparaInformePresupuesto(b.conn, opciones());
    const ReportTable &obras = r.tabla(QStringLiteral("FrObras"));
    ASSERT_EQ(obras.rowCount(), 1);
    // The number comes from the budget asked for, and the name from the card that stands in for
    // it.
    EXPECT_EQ(obras.value(0, QStringLiteral("NUMERO")).toString(), "0001");
    EXPECT_EQ(obras.value(0, QStringLiteral("DENOM")).toString(), "Casa de prueba");
}

TEST(BudgetReportData, PrintOptionsRangeAndHide)
{
    Budget b;
    OpcionesPresupuesto o = opciones();
    // With both ends of the range on chapter 02, the execution amount below is that chapter's
    // 926.90 and not the 1000 of the whole budget.
    o.capInicial = o.capFinal = QStringLiteral("02");
    o.precios = false;
    o.medicion = false;
    InformePresupuesto r = PreparaInformePresupuesto(b.conn, o);
    ASSERT_EQ(r.tabla(QStringLiteral("frCapitulos")).rowCount(), 1);
    EXPECT_NEAR(r.ejecucion, 926.90, 1e-9);
    // Leaving out prices keeps the rows and hides the price fields, so the template still prints
    // its bands with blanks; leaving out measurements takes the rows themselves away.
    EXPECT_FALSE(r.tabla(QStringLiteral("frPartidas")).fieldVisible(QStringLiteral("PRECIO")));
    EXPECT_FALSE(r.tabla(QStringLiteral("frCapitulos")).fieldVisible(QStringLiteral("TOTCAP")));
    EXPECT_TRUE(r.tabla(QStringLiteral("frPartidas")).fieldVisible(QStringLiteral("CANT")));
    EXPECT_EQ(r.tabla(QStringLiteral("frMediciones")).rowCount(), 0);

    // Prices of materials only: the labour line of the decomposition is left out.
    o = opciones();
    o.manoObra = o.maquinaria = o.industriales = false;
    r = PreparaInformePresupuesto(b.conn, o);
    const ReportTable &des = r.tabla(QStringLiteral("frDescompuestos"));
    ASSERT_EQ(des.rowCount(), 1);
    EXPECT_EQ(des.value(0, QStringLiteral("TIPO")).toString(), "1");

    // A summary by chapters lists no items; a level limit keeps deeper chapters out.
    o = opciones();
    o.soloCapitulos = true;
    r = PreparaInformePresupuesto(b.conn, o);
    EXPECT_EQ(r.tabla(QStringLiteral("frPartidas")).rowCount(), 0);
    o = opciones();
    // Level 2 keeps both sub-chapters of chapter 03, the parent row 2, and drops 03.02.01, which
    // is on level 3.
    o.nivelMaximo = 2;
    r = PreparaInformePresupuesto(b.conn, o);
    EXPECT_EQ(r.tabla(QStringLiteral("frSubPartidas")).rowCount(), 0);
    EXPECT_EQ(r.tabla(QStringLiteral("frPartidas")).rowsOf(2).size(), 2);
}

// Measurement lines print their figures whole: units up to 9.999,99, dimensions up to
// 99.999,99 and partials up to 999.999,99 fit their columns, and no two columns of a line
// overlap.
TEST(BudgetReportData, MeasurementColumnsHoldTheirFigures)
{
    report::ReportTemplate plantilla;
    // The template is looked up by its file name. If it were not found, no band would be examined
    // and the count at the end would fail.
    for (const PlantillaServida &p : PlantillasServidas())
        if (p.fichero == QLatin1String("PresupuestoMediciones.frf"))
            plantilla = p.plantilla;
    // Fields are recognised by how an object's text ends. The dot and the bracket make the match
    // exact for the whole field name.
    const std::pair<const char *, const char *> widest[] = {
        {".CANT]", "9.999,99"}, {".DIM1]", "99.999,99"}, {".DIM2]", "99.999,99"}, {".DIM3]", "99.999,99"}, {".TOTLIN]", "999.999,99"}};
    int bands = 0;
    for (const report::Band &band : plantilla.bands) {
        if (!band.name.startsWith(QLatin1String("Mediciones")))
            continue;
        ++bands;
        QList<QRectF> columns;
        for (const report::ReportObject &o : band.objects) {
            columns.append(o.rect);
            for (const auto &[field, figure] : widest) {
                if (!o.text.endsWith(QLatin1String(field)))
                    continue;
                QFont font(o.font.family);
                font.setBold(o.font.bold);
                font.setItalic(o.font.italic);
                // Measured at 1000 pixels, where rounding to whole pixels hardly counts, and then
                // scaled: the advance divided by 1000 is the width in ems, times the point size,
                // times 25.4 / 72 for millimetres. An advance of 4000 at 9 points is 4 x 9 x 25.4
                // / 72 = 12.7 mm.
                font.setPixelSize(1000);
                const double mm = QFontMetricsF(font).horizontalAdvance(QLatin1String(figure)) / 1000 * o.font.pointSize * 25.4 / 72;
                EXPECT_LE(mm, o.rect.width()) << band.name.toStdString() << ' ' << o.text.toStdString();
            }
        }
        // The template's objects need not come from left to right; once sorted by their left edge,
        // comparing neighbours shows an overlap. The small tolerance lets two columns share an
        // edge.
        std::sort(columns.begin(), columns.end(), [](const QRectF &a, const QRectF &b) { return a.x() < b.x(); });
        for (qsizetype i = 1; i < columns.size(); ++i)
            EXPECT_LE(columns[i - 1].right(), columns[i].left() + 1e-9) << band.name.toStdString();
    }
    // Keeps the checks above from passing because no band had the expected name.
    EXPECT_EQ(bands, 4);
}

// A long budget's rows are made as the report reaches them, its first items' lines looked up
// through the index and the rest read at once: what it prints is what the same rows made
// before the report ran print, and nothing of the works is written.
TEST(BudgetReportData, RowsMadeAsTheReportReachesThemPrintTheSame)
{
    Budget b;
    b.muchasPartidas(450);
    const auto before = b.fingerprints();
    report::ReportTemplate plantilla;
    for (const PlantillaServida &p : PlantillasServidas())
        if (p.fichero == QLatin1String("PresupuestoMediciones.frf"))
            plantilla = p.plantilla;
    // Each run prepares its own data from the same works, so the second one does not find rows
    // already made by the first.
    const auto print = [&](bool madeFirst) {
        InformePresupuesto r = PreparaInformePresupuesto(b.conn, opciones());
        // Asking for the row count makes a table produce its rows before the report runs; the
        // counts themselves are not used.
        if (madeFirst)
            for (const auto &[name, table] : r.tablas)
                table.rowCount();
        // The report receives plain pointers to these datasets, which in turn work on the tables
        // of r. The order of the three declarations makes the report go first and the tables last.
        ReportTableDatasets datasets(r.tablas);
        report::Report rep;
        for (auto &ds : datasets.datasets())
            rep.addDataset(ds.get());
        rep.setTemplate(plantilla);
        // A fixed time, so that a date or hour in the printed text cannot make the two runs
        // differ.
        rep.setPreparationTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        EXPECT_TRUE(rep.prepare()) << rep.errorText().toStdString();
        return report::toPlainText(rep.prepared());
    };
    const QString lazily = print(false);
    EXPECT_EQ(lazily, print(true));
    // Item 450 has ORDEN 0 and prints first in its chapter, while its record is the last of the
    // items in the file.
    EXPECT_TRUE(lazily.contains(QStringLiteral("Alicatado 450 con azulejo")));
    EXPECT_TRUE(lazily.contains(QStringLiteral("Baño 1")));
    EXPECT_EQ(b.fingerprints(), before) << "printing a report writes nothing";
}

} // namespace
