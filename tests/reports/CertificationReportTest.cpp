// Certification reports: the previous and real quantities of an item (every certification, or
// only real ones weighted by their percentage), the closing note, prices against the budget,
// the summary under the certification; a small works printed to origin, an earlier
// certification printed from the quantities up to it without rewriting the works' tables, and
// the shipped template to a PDF.
#include "support/TestDataRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/CertificationReportCalc.h"
#include "reports/CertificationReportData.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/ReportsUiWiring.h"
#include "works/TDMObra.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace reports;

TEST(CertificationReport, PreviousAndRealQuantities)
{
    const DecimalesInforme dec;   // 2, 2, 2
    // A certification is given by its number, percentage, execution amount to origin, own amount
    // and accumulated amount, and by whether it is issued and whether it is the closing one. The
    // amounts stay at 0 because quantities do not depend on them.
    const CertificacionImpresa firme1{1, 100, 0, 0, 0, true, false};
    const CertificacionImpresa proforma2{2, 0, 0, 0, 0, false, false};
    const CertificacionImpresa mitad1{1, 50, 0, 0, 0, true, false};
    const CertificacionImpresa firme2{2, 100, 0, 0, 0, true, false};
    // Pairs of certification number and quantity: 10 in the first and 5 in the second, 15 in
    // total.
    const QList<CantidadCertificacion> diezYCinco = {{1, 10}, {2, 5}};
    // "anterior" is what was certified before the last certification of the list, and "real" is
    // that plus its own. With the earlier one at 50 % and only real ones counted: 10 x 0.5 = 5
    // before, and 5 + 5 x 1 = 10. With "todas" the percentages are ignored, and an earlier
    // certification missing from the list counts too, giving 10 and 15. With an empty list the
    // stored quantity, 15, is taken as it is.
    const struct Caso {
        const char *name;
        QList<CertificacionImpresa> certs;
        QList<CantidadCertificacion> cant;
        double cantCert;
        bool todas;
        BandaCertificacion banda;
        double anterior, real;
    } casos[] = {
        {"proforma 2, only real ones", {firme1, proforma2}, diezYCinco, 15, false, BandaCertificacion::PartidasCert, 10, 10},
        {"proforma 2, every one", {firme1, proforma2}, diezYCinco, 15, true, BandaCertificacion::PartidasCert, 10, 15},
        {"first certification", {firme1}, diezYCinco, 15, true, BandaCertificacion::PartidasCert, 0, 10},
        {"first, only real ones", {firme1}, diezYCinco, 15, false, BandaCertificacion::SubPartidasCert, 0, 10},
        {"no certification rows", {}, diezYCinco, 15, false, BandaCertificacion::PartidasCert, 0, 15},
        {"earlier one at 50 %", {mitad1, firme2}, diezYCinco, 15, false, BandaCertificacion::CertFinal, 5, 10},
        {"an earlier one left out (not issued)", {firme2}, diezYCinco, 15, false, BandaCertificacion::PartidasCert, 0, 5},
        {"left out, every one counts", {firme2}, diezYCinco, 15, true, BandaCertificacion::PartidasCert, 10, 15},
        {"item band rounds each quantity", {firme1, firme2}, {{1, 1.005}, {2, 2.004}}, 3, true,
         BandaCertificacion::PartidasCert, 1.0, 3.0},
        {"lower bands add them as stored", {firme1, firme2}, {{1, 1.005}, {2, 2.004}}, 3, true,
         BandaCertificacion::SubPartidasCert, 1.005, 3.009},
        {"a later certification is not counted", {firme1}, {{1, 2}, {2, 7}}, 9, true, BandaCertificacion::CertFinal, 0, 2},
    };
    // In the rounding cases the item band takes 1.005 and 2.004 as 1.00 and 2.00 and adds up to
    // 3.00; the lower bands add first and reach 3.009.
    for (const Caso &c : casos) {
        const CantidadesCertificadas q = CalculaCantidadesCertificadas(c.certs, c.cant, c.cantCert, c.todas, c.banda, dec);
        EXPECT_NEAR(q.anterior, c.anterior, 1e-9) << c.name;
        EXPECT_NEAR(q.real, c.real, 1e-9) << c.name;
    }
}

TEST(CertificationReport, ClosingNoteAndPrices)
{
    // The closing certification gets the one-word note; the others get the text on payment on
    // account, whose line break is a carriage return and line feed.
    EXPECT_EQ(NotaFinalCertificacion(true), QStringLiteral("LIQUIDACION"));
    EXPECT_EQ(NotaFinalCertificacion(false),
              QStringLiteral("NOTA : \r\n   Esta certificación tiene carácter de entrega a cuenta, ya que se practicará la "
                             "correspondiente liquidación al finalizar las obras."));

    const DecimalesInforme dec;
    // In order: price, cost price, two percentages and a quantity, left at 0 because the
    // quantities are passed apart in the calls below.
    const DatosPartida p{100, 60, 10, 5, 0};   // 100 + 10 % = 110, + 5 % = 115.50
    // The quantities 4, 6 and 10 give three totals at 115.50: 462, 693 and 1155. The cost takes
    // the first percentage and not the second: 60 x 1.10 = 66, times 4 = 264. The share is 4 of
    // 10, 40 %.
    ImporteCertificado a = CalculaImporteCertificado(p, 4, 6, 10, true, 0, BandaCertificacion::PartidasCert, dec);
    EXPECT_DOUBLE_EQ(a.precio, 115.5);
    EXPECT_DOUBLE_EQ(a.total, 462);
    EXPECT_DOUBLE_EQ(a.totalCert, 693);
    EXPECT_DOUBLE_EQ(a.totalPresup, 1155);
    EXPECT_DOUBLE_EQ(a.coste, 264);
    EXPECT_NEAR(a.porcentaje, 40, 1e-9);
    // No budget quantity: no share, no division by zero.
    EXPECT_EQ(CalculaImporteCertificado(p, 4, 6, 0, true, 0, BandaCertificacion::PartidasCert, dec).porcentaje, 0);
    // A second currency worth 1 changes nothing.
    const ImporteCertificado v = CalculaImporteCertificado(p, 4, 6, 10, true, 1, BandaCertificacion::PartidasCert, dec);
    EXPECT_DOUBLE_EQ(v.precio, a.precio);
    EXPECT_DOUBLE_EQ(v.total, a.total);
    // Works not in euros: the lower bands price to whole units, the item band keeps cents.
    EXPECT_DOUBLE_EQ(CalculaImporteCertificado(p, 1, 1, 1, false, 0, BandaCertificacion::CertFinal, dec).precio, 116);
    // This differs from budgets, where the item band also rounds to whole units in works not in
    // euros.
    EXPECT_DOUBLE_EQ(CalculaImporteCertificado(p, 1, 1, 1, false, 0, BandaCertificacion::PartidasCert, dec).precio, 115.5);
}

TEST(CertificationReport, SummaryUnderTheCertification)
{
    const DecimalesInforme dec;
    DatosResumenCertificacion d;
    // The second certification, the one printed, has an execution amount of 15000 to origin.
    // Adding 13 % and 6 % of it, 1950 and 900, gives its accumulated 17850; less the 11900 of the
    // first, that leaves its own 5950.
    d.certificaciones = {{1, 100, 10000, 11900, 11900, true, false}, {2, 100, 15000, 5950, 17850, true, false}};
    d.benind = 13;
    d.conceptos = {{QStringLiteral("GASTOS GENERALES"), 6, 0, false, false}};
    const ResumenCertificacion r = CalculaResumenCertificacion(d, dec);
    EXPECT_DOUBLE_EQ(r.importe, 5950);   // the issued row's own amount
    EXPECT_EQ(r.importeLetras, QStringLiteral("CINCO MIL NOVECIENTOS CINCUENTA"));
    EXPECT_EQ(r.textoDeducir, QStringLiteral("A Deducir Certificado Anteriormente"));
    EXPECT_DOUBLE_EQ(r.deducir, 11900);
    // The deduction is the last of the five lines, and it is negative so that the lines can be
    // added up.
    ASSERT_EQ(r.lineas.size(), 5);
    EXPECT_EQ(r.lineas[0].concepto, QStringLiteral("IMPORTE EJECUCION MATERIAL"));
    EXPECT_DOUBLE_EQ(r.lineas[0].importe, 15000);
    EXPECT_EQ(r.lineas[1].concepto, QStringLiteral("13,00 % BENEFICIO INDUSTRIAL"));
    EXPECT_DOUBLE_EQ(r.lineas[1].importe, 1950);
    EXPECT_EQ(r.lineas[2].concepto, QStringLiteral("6,00 % GASTOS GENERALES"));
    EXPECT_DOUBLE_EQ(r.lineas[2].importe, 900);   // on the execution amount, not on it with the profit
    EXPECT_DOUBLE_EQ(r.lineas[4].importe, -11900);

    // A concept named with its own sign, as budgets imported name them, prints one sign.
    DatosResumenCertificacion importado = d;
    // Whether the name has a blank after its sign is respected: "% GASTOS GENERALES" and "%BAJA"
    // are both put after the figure just as they are.
    importado.conceptos = {{QStringLiteral("% GASTOS GENERALES"), 13, 0, false, false},
                           {QStringLiteral("%BAJA"), 5, 0, true, false}};
    const ResumenCertificacion ri = CalculaResumenCertificacion(importado, dec);
    ASSERT_GE(ri.lineas.size(), 4);
    EXPECT_EQ(ri.lineas[2].concepto, QStringLiteral("13,00 % GASTOS GENERALES"));
    EXPECT_EQ(ri.lineas[3].concepto, QStringLiteral("5,00 %BAJA"));

    // The first certification deducts nothing; an unissued one prints the chapters' amount.
    DatosResumenCertificacion uno;
    // Not issued and with an amount of 0, so the sum of the chapters is printed instead: 1234.50.
    // Without profit, concepts or deduction the execution line stands alone.
    uno.certificaciones = {{1, 100, 1234.5, 0, 0, false, false}};
    uno.sumaCapitulos = 1234.5;
    const ResumenCertificacion r1 = CalculaResumenCertificacion(uno, dec);
    EXPECT_DOUBLE_EQ(r1.importe, 1234.5);
    EXPECT_TRUE(r1.textoDeducir.isEmpty());
    EXPECT_EQ(r1.lineas.size(), 1);
    EXPECT_EQ(r1.importeLetras, QStringLiteral("MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA"));
    // Only real certifications: the amounts of those with a percentage.
    DatosResumenCertificacion reales = d;
    // With only real certifications, the execution line is no longer the 15000 of the last one but
    // the sum of the own amounts of those with a percentage above 0: the first is set to 0 here
    // and 5950 remains.
    reales.reales = true;
    reales.certificaciones[0].porca = 0;
    EXPECT_DOUBLE_EQ(CalculaResumenCertificacion(reales, dec).lineas[0].importe, 5950);
}

// A works with two chapters: C01 certified 10 then 5, C02 never, C03 4 in the second
// certification, and X01, an item of the certification the budget does not have.
struct ObraCertificada {
    // The root is declared before the folder added to it. The constructor writes one works into
    // the tables the report reads: budget, certification copy, quantities per certification, list
    // of certifications and card. Their figures have to agree with one another, because the tests
    // check values taken from more than one of them.
    bvtest::TestDataRoot root;
    QString folder;

    ObraCertificada()
    {
        // The settings and the general tables must be there for the tests that build a TDMGeneral
        // on this root.
        root.withIni().withGeneral();
        folder = root.addWorks(QStringLiteral("Casa"));
        data::Connection c(folder);
        struct Row {
            const char *cap, *subcap;
            int nivel;
            const char *master, *codigo, *denom;
            double orden, cant, premob, cantcert;
        };
        // Chapter 01 is budgeted at 20 x 100 + 10 x 50 = 2500 and certified at 15 x 100 = 1500;
        // chapter 02 is budgeted at 5 x 200 = 1000 and certified at 4 x 200 + 1 x 30 = 830. The
        // 2330 certified is the NETO given to certification 2 below.
        const Row rows[] = {{"00", "0000", 0, "", "0001", "Vivienda", 0, 0, 0, 0},
                            {"01", "0000", 1, "0001", "01", "MOVIMIENTO DE TIERRAS", 1, 0, 0, 0},
                            {"01", "0001", 9, "01", "C01", "Excavación en zanjas", 1, 20, 100, 15},
                            {"01", "0002", 9, "01", "C02", "Relleno de tierras", 2, 10, 50, 0},
                            {"02", "0000", 1, "0001", "02", "ESTRUCTURA", 2, 0, 0, 0},
                            {"02", "0003", 9, "02", "C03", "Forjado unidireccional", 1, 5, 200, 4},
                            {"02", "0004", 9, "02", "X01", "Refuerzo de viga", 2, 0, 30, 1}};
        data::Table pre(c, QStringLiteral("CODPRE.DBF"));
        pre.open();
        data::Table cer(c, QStringLiteral("CODCERT.DBF"));
        cer.open();
        for (const Row &r : rows) {
            // Each row goes into the budget and into the certification's copy of it, with the same
            // link fields, so that the report can pair them.
            for (data::Table *t : {&pre, &cer}) {
                // X01 is kept out of the budget, which makes it an item that only the
                // certification has.
                if (t == &pre && QLatin1String(r.codigo) == QLatin1String("X01"))
                    continue;
                t->append();
                (*t)[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
                (*t)[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
                (*t)[QStringLiteral("CAP")].setAsString(QLatin1String(r.cap));
                (*t)[QStringLiteral("SUBCAP")].setAsString(QLatin1String(r.subcap));
                (*t)[QStringLiteral("NIVEL")].setAsInteger(r.nivel);
                (*t)[QStringLiteral("MASTER")].setAsString(QLatin1String(r.master));
                (*t)[QStringLiteral("CODIGO")].setAsString(QLatin1String(r.codigo));
                (*t)[QStringLiteral("DENOMPRE")].setAsString(QString::fromUtf8(r.denom));
                (*t)[QStringLiteral("ORDEN")].setAsFloat(r.orden);
                (*t)[QStringLiteral("PREMOB")].setAsFloat(r.premob);
                (*t)[QStringLiteral("UD")].setAsString(QStringLiteral("m3"));
                // The budget stores the quantity planned and the copy stores the quantity
                // certified to date, in fields with different names.
                if (t == &pre)
                    (*t)[QStringLiteral("CANT")].setAsFloat(r.cant);
                else
                    (*t)[QStringLiteral("CANTCERT")].setAsFloat(r.cantcert);
                t->post();
            }
        }
        data::Table res(c, QStringLiteral("RESCERT.dbf"));
        res.open();
        // The quantities of an item here must add up to its CANTCERT above: 10 + 5 = 15 for C01, 4
        // for C03 and 1 for X01. A row names its item by MASTER and SUBCAP.
        for (auto [master, subcap, orden, num, cant] :
             {std::tuple{"01", "0001", 1.0, 1, 10.0}, std::tuple{"01", "0001", 1.0, 2, 5.0}, std::tuple{"02", "0003", 1.0, 2, 4.0},
              std::tuple{"02", "0004", 2.0, 2, 1.0}}) {
            res.append();
            res[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            res[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            res[QStringLiteral("MASTER")].setAsString(QLatin1String(master));
            res[QStringLiteral("SUBCAP")].setAsString(QLatin1String(subcap));
            res[QStringLiteral("NIVEL")].setAsInteger(9);
            res[QStringLiteral("ORDEN")].setAsFloat(orden);
            res[QStringLiteral("NUMCERT")].setAsInteger(num);
            res[QStringLiteral("CANT")].setAsFloat(cant);
            res.post();
        }
        data::Table tab(c, QStringLiteral("TABCERT.DBF"));
        tab.open();
        // For each certification: the execution amount to origin, its own amount, the accumulated
        // amount and whether it closes the works. 2330 - 1000 = 1330 is the second one's own
        // amount.
        for (auto [num, neto, imp, acum, liq] :
             {std::tuple{1, 1000.0, 1000.0, 1000.0, false}, std::tuple{2, 2330.0, 1330.0, 2330.0, true}}) {
            tab.append();
            tab[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            tab[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            tab[QStringLiteral("NUMCERT")].setAsInteger(num);
            tab[QStringLiteral("NETO")].setAsFloat(neto);
            tab[QStringLiteral("IMPORT")].setAsFloat(imp);
            tab[QStringLiteral("TOTACUM")].setAsFloat(acum);
            tab[QStringLiteral("PORCA")].setAsFloat(100);
            tab[QStringLiteral("EMIT")].setAsBoolean(true);
            tab[QStringLiteral("LIQ")].setAsBoolean(liq);
            // The month comes from the number: 28 March for the first and 28 April for the second,
            // dates that the chapter summary prints.
            tab[QStringLiteral("DATA")].setAsDateTime(QDate(2026, 2 + num, 28));
            tab.post();
        }
        data::Table f(c, QStringLiteral("FITPRE.DBF"));
        f.open();
        // The card sets no profit and there are no concepts, so the summary consists of the
        // execution amount and the deduction.
        f.append();
        f[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
        f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
        f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Vivienda en Chinchilla"));
        f[QStringLiteral("NOM1")].setAsString(QStringLiteral("Promociones Almansa, S.A."));
        f[QStringLiteral("ENEUROS")].setAsBoolean(true);
        f.post();
    }

    // Values of the row of `tabla` whose CODIGO is `codigo`.
    static int fila(const ReportTable &t, const char *codigo)
    {
        // The first row with that code is returned, and -1 when there is none; the tests read a
        // negative result as "not printed".
        for (int i = 0; i < t.rowCount(); ++i)
            if (t.value(i, QStringLiteral("CODIGO")).toString() == QLatin1String(codigo))
                return i;
        return -1;
    }

    // Reads the certified quantity through a connection of its own, so it shows what the tables
    // hold and not what the report worked out in memory.
    double cantCertGuardada(const char *codigo) const
    {
        data::Connection c(folder);
        data::Table t(c, QStringLiteral("CODCERT.DBF"));
        t.open();
        EXPECT_TRUE(t.locate(QStringLiteral("CODIGO"), {QLatin1String(codigo)}));
        return t[QStringLiteral("CANTCERT")].asFloat();
    }
};

TEST(CertificationReport, ASmallWorksPrintedToOriginAndAnEarlierCertificationInMemory)
{
    ObraCertificada o;
    data::Connection c(o.folder);
    OpcionesCertificacion op;
    op.numPre = QStringLiteral("0001");
    op.numero = 2;

    // The last certification: to origin and before it.
    InformeCertificacion inf = PreparaInformeCertificacion(c, op);
    // The stored quantities already run up to the last certification, so nothing has to be added
    // up again for this print.
    EXPECT_FALSE(inf.resumado);
    const ReportTable &caps = inf.tabla(QStringLiteral("frCapitulosCert"));
    ASSERT_EQ(caps.rowCount(), 2);
    // Certification chapters are numbered with two digits, where the budget report uses three.
    EXPECT_EQ(caps.value(0, QStringLiteral("POSCAP")).toString(), QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("TOTCAP")).toDouble(), 2500);
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("TOTCAPCERT")).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(caps.value(1, QStringLiteral("TOTCAPCERT")).toDouble(), 830);
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("IMPANTERIOR")).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("IMPACTUAL")).toDouble(), 500);
    const ReportTable &par = inf.tabla(QStringLiteral("frPartidasCertificacion"));
    const int c01 = ObraCertificada::fila(par, "C01");
    ASSERT_GE(c01, 0);
    // 10 before, 15 to origin, 5 in this certification. Of the 20 budgeted 5 are pending, and 15
    // of 20 is 75 %.
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("CANTCERTANT")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("CANTREAL")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("CANTACTUAL")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("CANTPRE")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("CANPEND")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(par.value(c01, QStringLiteral("TOTPARTIDA")).toDouble(), 1500);
    EXPECT_NEAR(par.value(c01, QStringLiteral("PORCERT")).toDouble(), 75, 1e-9);
    // Not certified: left out while every item is not asked for.
    EXPECT_LT(ObraCertificada::fila(par, "C02"), 0);
    // An item only in the certification.
    const int x01 = ObraCertificada::fila(par, "X01");
    // The certified 1 is set against a budget of 0: the pending quantity comes out negative, 0 - 1
    // = -1, and the percentage stays at 0 instead of dividing by 0.
    ASSERT_GE(x01, 0);
    EXPECT_TRUE(par.value(x01, QStringLiteral("EXTRA")).toBool());
    EXPECT_DOUBLE_EQ(par.value(x01, QStringLiteral("CANTPRE")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(par.value(x01, QStringLiteral("CANPEND")).toDouble(), -1);
    EXPECT_DOUBLE_EQ(par.value(x01, QStringLiteral("PORCERT")).toDouble(), 0);
    const ReportTable &tab = inf.tabla(QStringLiteral("frTabCert"));
    ASSERT_EQ(tab.rowCount(), 1);
    EXPECT_EQ(tab.value(0, QStringLiteral("NOTAFIN")).toString(), QStringLiteral("LIQUIDACION"));
    const ReportTable &cab = inf.tabla(QStringLiteral("Cabecera"));
    // NUM2 is this certification's own amount, 1330, and NUM1 the 1000 certified before it.
    EXPECT_DOUBLE_EQ(cab.value(0, QStringLiteral("NUM2")).toDouble(), 1330);
    EXPECT_DOUBLE_EQ(cab.value(0, QStringLiteral("NUM1")).toDouble(), 1000);

    // Every item of the budget.
    op.todasPartidas = true;
    // C02 has no certified quantity, so the option is what brings it in. It is switched off again
    // because the same options object is used further down.
    EXPECT_GE(ObraCertificada::fila(PreparaInformeCertificacion(c, op).tabla(QStringLiteral("frPartidasCertificacion")), "C02"), 0);
    op.todasPartidas = false;

    // The first certification: its own quantities, summed for the print only.
    op.numero = 1;
    // Printing an earlier certification cannot use the stored CANTCERT, which includes later ones;
    // the quantities up to number 1 are added up from RESCERT instead, and resumado tells so.
    InformeCertificacion primera = PreparaInformeCertificacion(c, op);
    EXPECT_TRUE(primera.resumado);
    const ReportTable &p1 = primera.tabla(QStringLiteral("frPartidasCertificacion"));
    const int a = ObraCertificada::fila(p1, "C01");
    ASSERT_GE(a, 0);
    EXPECT_DOUBLE_EQ(p1.value(a, QStringLiteral("CANTCERT")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(p1.value(a, QStringLiteral("CANTCERTANT")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(p1.value(a, QStringLiteral("CANTREAL")).toDouble(), 10);
    // C03 was first certified in number 2, so it has nothing to print here.
    EXPECT_LT(ObraCertificada::fila(p1, "C03"), 0);
    EXPECT_EQ(primera.tabla(QStringLiteral("frTabCert")).value(0, QStringLiteral("NOTAFIN")).toString().left(6),
              QStringLiteral("NOTA :"));
    // The chapter follows the same quantities: 10 x 100 = 1000, not the 1500 stored for both
    // certifications.
    EXPECT_DOUBLE_EQ(primera.tabla(QStringLiteral("frCapitulosCert")).value(0, QStringLiteral("TOTCAPCERT")).toDouble(), 1000);
    EXPECT_TRUE(primera.tabla(QStringLiteral("Cabecera")).value(0, QStringLiteral("COL1")).toString().isEmpty());
    // The works' stored quantities are those of every certification, as before the print.
    EXPECT_DOUBLE_EQ(o.cantCertGuardada("C01"), 15);
    EXPECT_DOUBLE_EQ(o.cantCertGuardada("C03"), 4);

    // Only the chosen certification's items: certification 2 alone.
    op.numero = 2;
    // With this option the report ignores what came before: C01 shows the 5 of certification 2 as
    // its whole quantity and nothing as previous.
    op.soloSeleccionada = true;
    InformeCertificacion sola = PreparaInformeCertificacion(c, op);
    const ReportTable &ps = sola.tabla(QStringLiteral("frPartidasCertificacion"));
    const int b = ObraCertificada::fila(ps, "C01");
    ASSERT_GE(b, 0);
    EXPECT_DOUBLE_EQ(ps.value(b, QStringLiteral("CANTREAL")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(ps.value(b, QStringLiteral("CANTCERTANT")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(o.cantCertGuardada("C01"), 15);
}

TEST(CertificationReport, TheShippedTemplatePrintsACertificationToPdf)
{
    ObraCertificada o;
    // Questions and messages go to the scripted prompt while the scope lives, so the test does not
    // wait for a user; their texts are added to the failure message below.
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    // Code reached from the report uses the general module through the DMGeneral pointer, so it is
    // set before the works module is created.
    auto dm = std::make_unique<TDMGeneral>(o.root.path(), reports::WireGeneral);
    DMGeneral = dm.get();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("certificacion.pdf"));
    int previews = 0;
    // The hook takes the place of the preview: it receives the prepared report and exports it. It
    // holds references to locals of this test, which is why it is cleared before they go.
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
        // With BV_KEEP_REPORTS set to a folder, a copy of the PDF is left there to look at, since
        // the temporary folder is removed with the test.
        const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
        if (!keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("certificacion.pdf")));
    };
    auto obra = std::make_unique<TDMObra>();
    obra->setObjectName(QStringLiteral("Casa"));
    // The tables are closed first, the module is then connected to the fixture's folder, and they
    // are opened again on it.
    obra->CloseTables();
    obra->Conecta(o.folder);
    obra->OpenTables();

    // Type 1 is that of the certification reports; the order of its two rows matters, as the first
    // one is run below.
    const QList<FilaCatalogo> filas = FilasCatalogo(1);
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[0].nombre, QStringLiteral("Certificaciones"));
    EXPECT_EQ(filas[1].nombre, QStringLiteral("Resumen por Capítulos"));
    OpcionesCertificacion op;
    op.numPre = QStringLiteral("0001");
    op.numero = 2;
    ASSERT_TRUE(EjecutaInformeCertificacion(filas[0], *obra, op, AccionInforme::VistaPrevia, nullptr))
        << answers.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(previews, 1);
    QProcess p;
    // The PDF is read back with the pdftotext program, which has to be on the path; "-" sends its
    // text to standard output. Runs of blanks are collapsed afterwards, so phrases match whatever
    // the spacing between columns.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // One text or more from each part of the page: heading, chapters, items, amounts, the sum in
    // words, the closing note and the signature.
    for (const char *want : {"CERTIFICACIÓN Nº 2", "MOVIMIENTO DE TIERRAS", "ESTRUCTURA", "Excavación en zanjas",
                             "Refuerzo de viga", "IMPORTE A ORIGEN", "1.500,00", "1.000,00",
                             "IMPORTE DE ESTA CERTIFICACIÓN", "1.330,00", "MIL TRESCIENTOS TREINTA", "LIQUIDACION",
                             "CONFORME LA PROPIEDAD", "Promociones Almansa"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want), Qt::CaseInsensitive)) << want << "\n" << text.toStdString();
    // C02 was not certified and the options do not ask for every item, so it must be missing.
    EXPECT_FALSE(text.contains(QStringLiteral("Relleno de tierras")));

    // The hook goes first, then the works module and then the general one; the pointer is cleared
    // last, so that it is valid while the works module is taken down.
    reports::VistaPreviaHook = nullptr;
    obra.reset();
    dm.reset();
    DMGeneral = nullptr;
}

// The text of a PDF, laid out as printed, blanks collapsed.
QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // The PDF's "fi" and "fl" ligatures read back as the two letters.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"))
        .simplified();
}

// The works of ObraCertificada with a third certification, issued: C02 4 m3 (200,00) and C03
// one more (200,00). Per chapter, budget / before / this one / to origin:
//   01 MOVIMIENTO DE TIERRAS  2.500,00   1.500,00   200,00   1.700,00   68,00 %
//   02 ESTRUCTURA             1.000,00     830,00   200,00   1.030,00  103,00 %
//   total                     3.500,00   2.330,00   400,00   2.730,00
// Certified before: nº 1 1.000,00 and nº 2 1.330,00, which is what is deducted.
void terceraCertificacion(const QString &folder)
{
    data::Connection c(folder);
    data::Table res(c, QStringLiteral("RESCERT.dbf"));
    res.open();
    // The rows name C02 and C03 by chapter and SUBCAP; the 1 for C03 is what this certification
    // adds, not its total.
    for (auto [master, subcap, orden, cant] : {std::tuple{"01", "0002", 2.0, 4.0}, std::tuple{"02", "0003", 1.0, 1.0}}) {
        res.append();
        res[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
        res[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        res[QStringLiteral("MASTER")].setAsString(QLatin1String(master));
        res[QStringLiteral("SUBCAP")].setAsString(QLatin1String(subcap));
        res[QStringLiteral("NIVEL")].setAsInteger(9);
        res[QStringLiteral("ORDEN")].setAsFloat(orden);
        res[QStringLiteral("NUMCERT")].setAsInteger(3);
        res[QStringLiteral("CANT")].setAsFloat(cant);
        res.post();
    }
    data::Table cert(c, QStringLiteral("CODCERT.DBF"));
    cert.open();
    // The copy keeps quantities to date, so C03 goes from 4 to 5 and C02 from 0 to 4. If this did
    // not match the sum of RESCERT, the print of the last certification and those of earlier ones
    // would not agree.
    for (auto [codigo, cant] : {std::pair{"C02", 4.0}, std::pair{"C03", 5.0}}) {
        EXPECT_TRUE(cert.locate(QStringLiteral("CODIGO"), {QLatin1String(codigo)}));
        cert.edit();
        cert[QStringLiteral("CANTCERT")].setAsFloat(cant);
        cert.post();
    }
    data::Table tab(c, QStringLiteral("TABCERT.DBF"));
    tab.open();
    // Certification 2 is no longer the closing one.
    EXPECT_TRUE(tab.locate(QStringLiteral("NUMCERT"), {2}));
    tab.edit();
    tab[QStringLiteral("LIQ")].setAsBoolean(false);
    // The change to certification 2 is posted before the record of the third is appended.
    tab.post();
    tab.append();
    tab[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
    tab[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
    tab[QStringLiteral("NUMCERT")].setAsInteger(3);
    // NETO is the amount to origin, 2330 + 400 = 2730, and IMPORT this certification's own 400,
    // that is 4 x 50 for C02 and 1 x 200 for C03.
    tab[QStringLiteral("NETO")].setAsFloat(2730);
    tab[QStringLiteral("IMPORT")].setAsFloat(400);
    tab[QStringLiteral("TOTACUM")].setAsFloat(2730);
    tab[QStringLiteral("PORCA")].setAsFloat(100);
    tab[QStringLiteral("EMIT")].setAsBoolean(true);
    tab[QStringLiteral("DATA")].setAsDateTime(QDate(2026, 5, 29));
    tab.post();
}

TEST(CertificationReport, TheChapterSummaryTemplatePrintsBeforeThisAndToOriginPerChapter)
{
    ObraCertificada o;
    terceraCertificacion(o.folder);
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    auto dm = std::make_unique<TDMGeneral>(o.root.path(), reports::WireGeneral);
    DMGeneral = dm.get();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("resumen.pdf"));
    QString titulo;
    // A copy left by an earlier run is removed, because the hook keeps a file only when none is
    // there yet.
    if (const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS"); !keep.isEmpty())
        QFile::remove(QDir(keep).filePath(QStringLiteral("resumen_capitulos_certificacion.pdf")));
    // Each preview writes the same PDF again, so the text has to be read back after each report
    // and before the next one.
    reports::VistaPreviaHook = [&](report::Report &r) {
        titulo = r.title();
        report::exportPdf(r.prepared(), pdf);
        const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
        // The first print, the last certification, is the one kept to look at.
        if (!keep.isEmpty() && !QFile::exists(QDir(keep).filePath(QStringLiteral("resumen_capitulos_certificacion.pdf"))))
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("resumen_capitulos_certificacion.pdf")));
    };
    auto obra = std::make_unique<TDMObra>();
    obra->setObjectName(QStringLiteral("Casa"));
    obra->CloseTables();
    obra->Conecta(o.folder);
    obra->OpenTables();

    // The catalogue row is found by company, type and caption, as the print menus find it.
    const std::optional<FilaCatalogo> fila = BuscaInforme(QStringLiteral("Resumen por Capítulos"), 1);
    ASSERT_TRUE(fila.has_value());
    EXPECT_FALSE(BuscaInforme(QStringLiteral("Resumen por Capítulos"), 0).has_value());
    OpcionesCertificacion op;
    op.numPre = QStringLiteral("0001");
    op.numero = 3;
    ASSERT_TRUE(EjecutaInformeCertificacion(*fila, *obra, op, AccionInforme::VistaPrevia, nullptr))
        << answers.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(titulo, QStringLiteral("Resumen por Capítulos"));
    QString text = textoPdf(pdf);
    // Cuts the text from the first marker up to, but not including, the second, and gives an empty
    // string if either is missing. It reads "text" by reference, so it works on the latest report
    // once that variable is assigned again.
    auto linea = [&](const QString &desde, const QString &hasta) {
        const int a = text.indexOf(desde);
        const int b = a < 0 ? -1 : text.indexOf(hasta, a + desde.size());
        return a < 0 || b < 0 ? QString() : text.mid(a, b - a).simplified();
    };
    EXPECT_TRUE(text.contains(QStringLiteral("CERTIFICACIÓN Nº 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RESUMEN POR CAPÍTULOS")));
    // Chapters only, each with its figures in column order; no item lines.
    EXPECT_EQ(linea(QStringLiteral("01 MOVIMIENTO DE TIERRAS"), QStringLiteral("02 ESTRUCTURA")).toStdString(),
              "01 MOVIMIENTO DE TIERRAS 2.500,00 1.500,00 200,00 1.700,00 68,00")
        << text.toStdString();
    // Above 100 %: C03 reaches its whole budget, 5 x 200 = 1000, and X01 adds 30 that were not
    // budgeted, 1030 of 1000.
    EXPECT_EQ(linea(QStringLiteral("02 ESTRUCTURA"), QStringLiteral("TOTAL EJECUCIÓN")).toStdString(),
              "02 ESTRUCTURA 1.000,00 830,00 200,00 1.030,00 103,00");
    // The totals are the sums of the two chapters: 1500 + 830 = 2330 before, 200 + 200 = 400 in
    // this one, 1700 + 1030 = 2730 to origin.
    EXPECT_EQ(linea(QStringLiteral("TOTAL EJECUCIÓN MATERIAL"), QStringLiteral("RESUMEN DE LA")).toStdString(),
              "TOTAL EJECUCIÓN MATERIAL 3.500,00 2.330,00 400,00 2.730,00");
    for (const char *item : {"Excavación", "Relleno", "Forjado", "Refuerzo"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(item))) << item;
    // The summary: to origin less what was certified before is this certification.
    EXPECT_EQ(linea(QStringLiteral("RESUMEN DE LA CERTIFICACIÓN Nº 3"), QStringLiteral("Asciende")).toStdString(),
              "RESUMEN DE LA CERTIFICACIÓN Nº 3 IMPORTE EJECUCION MATERIAL 2.730,00 "
              "A Deducir Certificado Anteriormente -2.330,00 IMPORTE DE ESTA CERTIFICACIÓN 400,00");
    EXPECT_TRUE(text.contains(QStringLiteral("cantidad de CUATROCIENTOS EUROS"), Qt::CaseInsensitive));
    // The certifications before this one, adding up to what is deducted.
    EXPECT_EQ(linea(QStringLiteral("CERTIFICACIONES ANTERIORES"), QStringLiteral("NOTA :")).toStdString(),
              "CERTIFICACIONES ANTERIORES Certificación Fecha Importe Nº 1 28/03/2026 1.000,00 "
              "Nº 2 28/04/2026 1.330,00 TOTAL CERTIFICADO ANTERIORMENTE 2.330,00");
    EXPECT_TRUE(text.contains(QStringLiteral("CONFORME LA PROPIEDAD")));

    // An earlier certification: its own figures, and only the one before it listed.
    op.numero = 2;
    // The options still hold the other values; changing the number alone moves the limit between
    // "before" and "this one". Chapter 01 now has 1000 before and 500 here, 1500 of 2500 or 60 %.
    ASSERT_TRUE(EjecutaInformeCertificacion(*fila, *obra, op, AccionInforme::VistaPrevia, nullptr));
    text = textoPdf(pdf);
    EXPECT_EQ(linea(QStringLiteral("01 MOVIMIENTO DE TIERRAS"), QStringLiteral("02 ESTRUCTURA")).toStdString(),
              "01 MOVIMIENTO DE TIERRAS 2.500,00 1.000,00 500,00 1.500,00 60,00")
        << text.toStdString();
    // Nothing of chapter 02 was certified in number 1, so the 830 falls entirely in this
    // certification. The unit added to C03 by the third is left out.
    EXPECT_EQ(linea(QStringLiteral("02 ESTRUCTURA"), QStringLiteral("TOTAL EJECUCIÓN")).toStdString(),
              "02 ESTRUCTURA 1.000,00 0,00 830,00 830,00 83,00");
    EXPECT_EQ(linea(QStringLiteral("CERTIFICACIONES ANTERIORES"), QStringLiteral("NOTA :")).toStdString(),
              "CERTIFICACIONES ANTERIORES Certificación Fecha Importe Nº 1 28/03/2026 1.000,00 "
              "TOTAL CERTIFICADO ANTERIORMENTE 1.000,00");
    // Printing it rewrote nothing: the stored quantities are those of all three.
    EXPECT_DOUBLE_EQ(o.cantCertGuardada("C02"), 4);
    EXPECT_DOUBLE_EQ(o.cantCertGuardada("C03"), 5);

    // The first certification has nothing before it: no list of earlier ones.
    op.numero = 1;
    // The 10 of C01 at 100 are the whole amount, 1000, and with nothing to deduct it is also what
    // this certification pays.
    ASSERT_TRUE(EjecutaInformeCertificacion(*fila, *obra, op, AccionInforme::VistaPrevia, nullptr));
    text = textoPdf(pdf);
    EXPECT_FALSE(text.contains(QStringLiteral("CERTIFICACIONES ANTERIORES"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IMPORTE DE ESTA CERTIFICACIÓN 1.000,00")));

    // The ordinary certification template has no RESUMCAP: it lists no earlier certifications.
    op.numero = 3;
    const std::optional<FilaCatalogo> normal = BuscaInforme(QStringLiteral("Certificaciones"), 1);
    ASSERT_TRUE(normal.has_value());
    ASSERT_TRUE(EjecutaInformeCertificacion(*normal, *obra, op, AccionInforme::VistaPrevia, nullptr));
    text = textoPdf(pdf);
    // C02 was certified in the third, so the template that lists items now prints it, unlike the
    // one for chapters.
    EXPECT_TRUE(text.contains(QStringLiteral("Relleno de tierras")));
    EXPECT_FALSE(text.contains(QStringLiteral("CERTIFICACIONES ANTERIORES")));

    // Cleared in the order used by the test above: the hook, the works module, the general module
    // and its pointer.
    reports::VistaPreviaHook = nullptr;
    obra.reset();
    dm.reset();
    DMGeneral = nullptr;
}

TEST(CertificationReport, OnlyASummaryByChaptersListsTheEarlierCertifications)
{
    ObraCertificada o;
    terceraCertificacion(o.folder);
    data::Connection c(o.folder);
    OpcionesCertificacion op;
    op.numPre = QStringLiteral("0001");
    op.numero = 3;
    // The data is prepared directly here, without a template, so the option has to be set by hand
    // to get the list; left at its default the table exists but is empty.
    EXPECT_EQ(PreparaInformeCertificacion(c, op).tabla(QStringLiteral("frResumCert")).rowCount(), 0);
    op.resumenCapitulos = true;
    const InformeCertificacion inf = PreparaInformeCertificacion(c, op);
    const ReportTable &ant = inf.tabla(QStringLiteral("frResumCert"));
    // Those before the one printed, in order of number; the third itself is not in the list.
    ASSERT_EQ(ant.rowCount(), 2);
    EXPECT_EQ(ant.value(0, QStringLiteral("NUMCERT")).toInt(), 1);
    EXPECT_EQ(ant.value(1, QStringLiteral("NUMCERT")).toInt(), 2);
    // Only issued certifications count: with the third unissued, the one printed is the second.
    {
        // The block ends the life of this table, with the change posted, before the report reads
        // the list of certifications again.
        data::Table tab(c, QStringLiteral("TABCERT.DBF"));
        tab.open();
        ASSERT_TRUE(tab.locate(QStringLiteral("NUMCERT"), {3}));
        tab.edit();
        tab[QStringLiteral("EMIT")].setAsBoolean(false);
        tab.post();
    }
    // The options still ask for number 3. As that one is no longer issued the print moves back to
    // number 2, and number 1 alone remains before it.
    const InformeCertificacion inf2 = PreparaInformeCertificacion(c, op);
    const ReportTable &ant2 = inf2.tabla(QStringLiteral("frResumCert"));
    ASSERT_EQ(ant2.rowCount(), 1);
    EXPECT_EQ(ant2.value(0, QStringLiteral("NUMCERT")).toInt(), 1);
}

TEST(CertificationReport, TheChapterBudgetIsTheBudgetsOwnWhateverTheCertificationCopyKept)
{
    // A budget made by hand: chapters under "00", items numbered 10, 20... The certification
    // copy was taken when chapter 01 held its first item alone, at an older price; since then
    // the items were renumbered, the price changed and chapter 02 got its item.
    bvtest::TestDataRoot root;
    root.withIni().withGeneral();
    const QString folder = root.addWorks(QStringLiteral("Casa"));
    data::Connection c(folder);
    // Appends one record to the named table from pairs of field and value, after filling in works
    // and budget where the table has those fields. A table is opened for each record and gone at
    // the end of the call.
    auto escribe = [&](const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> valores) {
        data::Table t(c, QLatin1String(tabla));
        t.open();
        t.append();
        // The works card names the works and budget in fields of its own.
        if (t.findField(QStringLiteral("NOBRA"))) {
            t[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        }
        for (const auto &[f, v] : valores)
            t[QLatin1String(f)].setValue(v);
        t.post();
    };
    using V = QVariant;
    // Chapter 01 adds up to 10 x 50 + 13 x 27 = 500 + 351 = 851 and chapter 02 to 23 x 150 = 3450.
    // Chapters name the root by its CAP, "00", where the other fixture uses its CODIGO, "0001".
    const struct {
        const char *cap, *subcap;
        int nivel;
        const char *master, *codigo;
        double orden, cant, premob;
    } presupuesto[] = {{"00", "0000", 0, "", "0001", 0, 1, 0},       {"01", "0000", 1, "00", "01", 10, 1, 851},
                       {"01", "0001", 9, "01", "A01", 1, 10, 50},    {"01", "0002", 9, "01", "A02", 2, 13, 27},
                       {"02", "0000", 1, "00", "02", 20, 1, 3450},   {"02", "0001", 9, "02", "B01", 1, 23, 150}};
    for (const auto &r : presupuesto)
        escribe("CODPRE.DBF", {{"CAP", V(r.cap)}, {"SUBCAP", V(r.subcap)}, {"NIVEL", r.nivel}, {"MASTER", V(r.master)},
                               {"CODIGO", V(r.codigo)}, {"DENOMPRE", V(r.codigo)}, {"ORDEN", r.orden}, {"CANT", r.cant},
                               {"PREMOB", r.premob}});
    // The copy differs from the budget on purpose: A01 has ORDEN 10 instead of 1 and a price of 40
    // instead of 50, and A02 and B01 are missing. Budget totals taken from here, or rows paired by
    // ORDEN, would come out wrong.
    const struct {
        const char *cap, *subcap;
        int nivel;
        const char *master, *codigo;
        double orden, premob, cantcert;
    } copia[] = {{"00", "0000", 0, "", "0001", 0, 0, 1},   {"01", "0000", 1, "00", "01", 10, 40, 1},
                 {"01", "0001", 9, "01", "A01", 10, 40, 4}, {"02", "0000", 1, "00", "02", 20, 0, 1}};
    for (const auto &r : copia)
        escribe("CODCERT.DBF", {{"CAP", V(r.cap)}, {"SUBCAP", V(r.subcap)}, {"NIVEL", r.nivel}, {"MASTER", V(r.master)},
                                {"CODIGO", V(r.codigo)}, {"DENOMPRE", V(r.codigo)}, {"ORDEN", r.orden},
                                {"PREMOB", r.premob}, {"CANTCERT", r.cantcert}});
    // The certified quantity carries the ORDEN of the copy, 10, and not the 1 that the item now
    // has in the budget.
    escribe("RESCERT.dbf", {{"MASTER", V("01")}, {"CAP", V("01")}, {"SUBCAP", V("0001")}, {"NIVEL", 9}, {"ORDEN", 10.0},
                            {"NUMCERT", 1}, {"CANT", 4.0}});
    // 4 x 40 = 160: the certification's amounts agree with the price in the copy.
    escribe("TABCERT.DBF", {{"NUMCERT", 1}, {"PORCA", 100.0}, {"EMIT", true}, {"IMPORT", 160.0}, {"NETO", 160.0}});
    escribe("FITPRE.DBF", {{"NUMP", V("001/2026")}, {"NUMERO", V("0001")}, {"ENEUROS", true}});

    OpcionesCertificacion op;
    op.numPre = QStringLiteral("0001");
    op.numero = 1;
    op.resumenCapitulos = true;
    const InformeCertificacion inf = PreparaInformeCertificacion(c, op);
    const ReportTable &caps = inf.tabla(QStringLiteral("frCapitulosCert"));
    ASSERT_EQ(caps.rowCount(), 2);
    // Both totals come from the items of the budget, including A02 and B01, of which the
    // certification knows nothing.
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("TOTCAP")).toDouble(), 851);
    EXPECT_DOUBLE_EQ(caps.value(1, QStringLiteral("TOTCAP")).toDouble(), 3450);
    // What is certified is priced as the certification holds it: 4 at 40.
    EXPECT_DOUBLE_EQ(caps.value(0, QStringLiteral("TOTORIGEN")).toDouble(), 160);
    // The certified amount at the old price is measured against the current budget: 160 of 851,
    // about 18.80 %. Chapter 02 has nothing certified and stays at 0.
    EXPECT_NEAR(caps.value(0, QStringLiteral("PORORIGEN")).toDouble(), 160.0 / 851 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(caps.value(1, QStringLiteral("PORORIGEN")).toDouble(), 0);
    // The shares are of the budget's total, 851 + 3450 = 4301: about 19.79 % and 80.21 %.
    EXPECT_NEAR(caps.value(0, QStringLiteral("PORCAP")).toDouble() + caps.value(1, QStringLiteral("PORCAP")).toDouble(), 100,
                1e-6);
}

} // namespace
