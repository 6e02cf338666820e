// Every invoice one set of cents: the due dates split its amount in cents, its client entry
// books the same amounts with its retention and withholding, the due dates point at that entry
// from the issue on, and a paid tick marks only its own invoice's entry. Read from the tables
// the rules wrote, and from the rows its print is made of.

#include "SalesFixture.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "reports/InvoiceReportData.h"
#include "sales/DirectInvoice.h"
#include "sales/EntryDueDates.h"
#include "sales/InvoiceReceipts.h"
#include "sales/InvoiceRules.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

const QDate kHoy(2026, 3, 10);

Currency c(double v)
{
    return Currency::fromDouble(v);
}

class InvoiceCents : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        SalesModule::SetUp();
        addClient("00001", "Construcciones Ebro, S.L.", 0, "B50123456");
        addFormaPago("001", 1, 30, 30);
        addFormaPago("002", 2, 30, 30);
        addFormaPago("003", 3, 30, 30);
        CreaLineasFactura(*dm, lineas);
    }

    void linea(double cant, double pvp, const QString &tipLin = "I")
    {
        lineas.append();
        lineas["ORD"].setAsFloat(OrdenLineaNueva(lineas));
        lineas["TEXT"].setAsString("Partida");
        lineas["CANT"].setAsFloat(cant);
        lineas["PVP"].setAsFloat(pvp);
        lineas["TIPLIN"].setAsString(tipLin);
        lineas.post();
    }

    FacturaEmitida emite(const QString &formaPago, const Porcentajes &p, bool retIva = false, const QString &tipo = "D")
    {
        FacturaDirecta f;
        f.clave = NumeroPropuesto(*dm, "001", tipo, kHoy);
        f.tipFact = tipo;
        f.fecha = kHoy;
        f.cliente = "00001";
        f.formaPago = formaPago;
        f.p = p;
        f.retIva = retIva;
        return EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    }

    // The due dates of an invoice, in date order, as stored.
    struct Vto {
        Currency importe;
        int apunte = 0;
    };
    QList<Vto> vencimientos(const ClaveFactura &k)
    {
        data::Table t(*dm->BravonettaGeneral, "Vencimientos.dbf");
        t.open();
        t.setIndexFieldNames("NUMEMP;SERIE;NUMFACT;DATAVTO");
        t.setRange({k.numEmp, k.serie, k.numero});
        QList<Vto> out;
        for (t.first(); !t.eof(); t.next())
            out.push_back({t["IMPORT"].asCurrency(), t["APUNT"].asInteger()});
        return out;
    }
    static Currency suma(const QList<Vto> &v)
    {
        Currency s;
        for (const Vto &x : v)
            s += x.importe;
        return s;
    }

    // The invoice's client entry, as stored.
    struct Apunte {
        int numap = 0;
        Currency debe, importe, importeIva, importeIrpf, importeRet, suplidos;
        double iva = 0, retIrpf = 0, retGar = 0;
        bool pagado = false;
        // What the ledger counts as the entry's total (base with its VAT rate, less withholding
        // and retention, plus outlays), to the cent.
        Currency total() const
        {
            return RedondeaMoneda(importe * (iva / 100.0 + 1.0) - importeIrpf - importeRet + suplidos, 2);
        }
    };
    Apunte apunte(const ClaveFactura &k)
    {
        data::Table t(*dm->BravonettaGeneral, "Saldos.dbf");
        t.open();
        Apunte a;
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            if (t["NUMEMP"].asString() == k.numEmp && t["SERIE"].asString() == k.serie && t["NUMFACT"].asString() == k.numero) {
                ++n;
                a = {t["NUMAP"].asInteger(),   t["DEBSAL"].asCurrency(),     t["IMPORTE"].asCurrency(),
                     t["IMPORTEIVA"].asCurrency(), t["IMPORTIRPF"].asCurrency(), t["IMPORTRET"].asCurrency(),
                     t["SUPLIDOS"].asCurrency(), t["IVA"].asFloat(),         t["RETIRPF"].asFloat(),
                     t["RETGAR"].asFloat(),     t["PAGAT"].asBoolean()};
            }
        EXPECT_EQ(n, 1);
        return a;
    }

    // The rows the invoice's print is made of.
    reports::InformePresupuesto informe(const ClaveFactura &k, const QString &tipo = "D")
    {
        reports::ClaveFactura clave{k.numEmp, k.serie, k.numero, tipo, {}, {}};
        return reports::PreparaInformeFactura(*dm->BravonettaGeneral, nullptr, clave, {});
    }
    int filas(const char *tabla)
    {
        data::Table t(*dm->BravonettaGeneral, QLatin1String(tabla));
        t.open();
        return t.recordCount();
    }

    // The printed totals of the invoice (frTotalesFactura): concept and amount, in order.
    QList<QPair<QString, double>> impresos(const ClaveFactura &k)
    {
        const reports::InformePresupuesto inf = informe(k);
        const reports::ReportTable &t = inf.tabla(QStringLiteral("frTotalesFactura"));
        QList<QPair<QString, double>> out;
        for (int r = 0; r < t.rowCount(); ++r)
            out.push_back({t.value(r, "CONCEPTO").toString(), t.value(r, "IMPORTE").toDouble()});
        return out;
    }

    data::MemTable lineas{"MemDetFraCli"};
};

TEST_F(InvoiceCents, DueDatesSplitWhatTheClientPaysInCentsTheLastTakingTheRest)
{
    const struct {
        double total;
        const char *formaPago;
        QList<double> importes;
    } casos[] = {
        {1159.36, "003", {386.45, 386.45, 386.46}},
        {1424.17, "002", {712.08, 712.09}},
        {2284.79, "003", {761.59, 761.59, 761.61}},
        {-100.00, "003", {-33.33, -33.33, -33.34}},   // a rectifying amount the same way
    };
    for (const auto &k : casos) {
        lineas.emptyTable();
        linea(1, k.total);
        const FacturaEmitida e = emite(k.formaPago, {0, 0, 0, 0, 0});
        const QList<Vto> v = vencimientos(e.clave);
        QList<double> importes;
        for (const Vto &x : v)
            importes << x.importe.toDouble();
        EXPECT_EQ(importes, k.importes) << k.total;
        EXPECT_EQ(suma(v), c(k.total)) << k.total;

        // The receipts window says they match and "Recalculo" gives the same cents.
        const FacturaRecibos f = LeeFacturaRecibos(*dm, e.clave.numEmp, e.clave.serie, e.clave.numero);
        EXPECT_EQ(f.total, c(k.total));
    }
    // The entry's due-date dialog splits three payments with the same rule.
    EXPECT_EQ(ReparteEnCentimos(c(1159.36), 3), (QVector<Currency>{c(386.45), c(386.45), c(386.46)}));
}

TEST_F(InvoiceCents, SavingAgainRegeneratesTheDueDatesInCentsAndLinkedToTheEntry)
{
    linea(1, 1000);
    const FacturaEmitida e = emite("002", {0, 0, 0, 0, 0});
    // Saved again in place with another payment method: the due dates are made again.
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, e.clave, f, lineas));
    lineas.first();
    lineas.edit();
    lineas["PVP"].setAsFloat(1159.36);
    lineas.post();
    f.formaPago = "003";
    EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    const QList<Vto> v = vencimientos(e.clave);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(suma(v), c(1159.36));
    const Apunte a = apunte(e.clave);
    for (const Vto &x : v)
        EXPECT_EQ(x.apunte, a.numap);
}

TEST_F(InvoiceCents, OneSetOfCentsForPrintEntryAndDueDates)
{
    const struct {
        const char *what;
        double bruto, exento;
        Porcentajes p;
        bool retIva;
        double base, iva, retencion, irpf, total, aPagar;
    } casos[] = {
        // 1.000,00 at 21 % with 5 % retention: the client pays 1.160,00 now.
        {"retention", 1000, 0, {0, 0, 21, 5, 0}, false, 1000, 210, 50, 0, 1210, 1160},
        // IRPF 15 % on 1.000,05: 150,0075 is 150,01.
        {"withholding", 1000.05, 0, {0, 0, 21, 0, 15}, false, 1000.05, 210.01, 0, 150.01, 1060.05, 1060.05},
        // Discount 7,5 %, overheads 13 % and both retentions: 1.000 - 75 + 120,25 = 1.045,25.
        {"discount and overheads", 1000, 0, {7.5, 13, 21, 5, 15}, false, 1045.25, 219.50, 52.26, 156.79, 1107.96, 1055.70},
        // The retention taken off the base, and outlays beside it.
        {"retention off the base", 1000, 87.65, {0, 0, 21, 5, 0}, true, 950, 199.50, 50, 0, 1237.15, 1237.15},
    };
    for (const auto &k : casos) {
        lineas.emptyTable();
        linea(1, k.bruto);
        if (k.exento != 0)
            linea(1, k.exento, "S");
        const FacturaEmitida e = emite("002", k.p, k.retIva);
        // The window's figures at the issue.
        EXPECT_EQ(e.totales.base, c(k.base)) << k.what;
        EXPECT_EQ(e.totales.iva, c(k.iva)) << k.what;
        EXPECT_EQ(e.totales.irpf, c(k.irpf)) << k.what;
        EXPECT_EQ(e.totales.total, c(k.aPagar)) << k.what;

        // The stored invoice's calculated totals.
        dm->Facturas->refresh();
        ASSERT_TRUE(dm->Facturas->locate("NUMEMP;SERIE;NUMFAC", {e.clave.numEmp, e.clave.serie, e.clave.numero}));
        EXPECT_EQ((*dm->Facturas)["TOTFACTURA"].asCurrency(), c(k.total)) << k.what;
        EXPECT_EQ((*dm->Facturas)["TOTAPAGAR"].asCurrency(), c(k.aPagar)) << k.what;
        EXPECT_EQ((*dm->Facturas)["IMPIRPF"].asCurrency(), c(k.irpf)) << k.what;

        // The due dates ask what the client pays now.
        EXPECT_EQ(suma(vencimientos(e.clave)), c(k.aPagar)) << k.what;

        // The entry: base once, its retention and withholding filled, its total what is paid.
        const Apunte a = apunte(e.clave);
        EXPECT_EQ(a.importe, c(k.base)) << k.what;
        EXPECT_EQ(a.importeIva, c(k.iva)) << k.what;
        EXPECT_EQ(a.importeIrpf, c(k.irpf)) << k.what;
        EXPECT_EQ(a.retIrpf, k.p.irpf) << k.what;
        EXPECT_EQ(a.importeRet, k.retIva ? Currency() : c(k.retencion)) << k.what;
        EXPECT_EQ(a.retGar, k.retIva ? 0.0 : k.p.ret) << k.what;
        EXPECT_EQ(a.debe, c(k.total)) << k.what;
        EXPECT_EQ(a.total(), c(k.aPagar)) << k.what;

        // The printed steps add up, row by row, to the base and then to the total printed,
        // which is what the due dates ask.
        const QList<QPair<QString, double>> filas = impresos(e.clave);
        ASSERT_FALSE(filas.isEmpty()) << k.what;
        double acumulado = 0;
        bool base = false;
        for (const auto &[concepto, importe] : filas) {
            if (concepto == "BASE IMPONIBLE") {
                EXPECT_NEAR(acumulado, importe, 0.001) << k.what;
                EXPECT_NEAR(importe, k.base, 0.001) << k.what;
                base = true;
                acumulado = importe;
            } else if (concepto == "TOTAL FACTURA") {
                EXPECT_NEAR(acumulado, importe, 0.001) << k.what;
                EXPECT_NEAR(importe, k.aPagar, 0.001) << k.what;
            } else {
                acumulado += importe;
            }
        }
        EXPECT_TRUE(base) << k.what;
    }
}

TEST_F(InvoiceCents, ALineIsRoundedToCentsOnceForTheWindowTheSumAndThePrint)
{
    linea(12.5, 17.3456);   // 12,5 x 17,35 = 216,875: 216,88
    linea(3, 145.3333);     // 3 x 145,33 = 435,99
    lineas.first();
    EXPECT_EQ(lineas["TOTFACT"].asCurrency(), c(216.88));
    const SumasLineas s = SumaLineas(lineas, dm->DecPrecio);
    EXPECT_EQ(s.gravadas, c(216.88 + 435.99));
    const FacturaEmitida e = emite("001", {0, 0, 21, 0, 0});

    reports::ClaveFactura clave{e.clave.numEmp, e.clave.serie, e.clave.numero, "D", {}, {}};
    reports::OpcionesFactura op;
    op.decPrecio = dm->DecPrecio;
    const reports::InformePresupuesto inf = reports::PreparaInformeFactura(*dm->BravonettaGeneral, nullptr, clave, op);
    const reports::ReportTable &l = inf.tabla(QStringLiteral("frDetFraCli"));
    ASSERT_EQ(l.rowCount(), 2);
    EXPECT_DOUBLE_EQ(l.value(0, "TOTFACT").toDouble(), 216.88);
    EXPECT_DOUBLE_EQ(l.value(0, "PVP").toDouble(), 17.35);
    EXPECT_DOUBLE_EQ(l.value(1, "TOTFACT").toDouble(), 435.99);
    const reports::ReportTable &f = inf.tabla(QStringLiteral("frFacturas"));
    EXPECT_NEAR(f.value(0, "BRUTO").toDouble(), l.value(0, "TOTFACT").toDouble() + l.value(1, "TOTFACT").toDouble(), 0.0001);
}

TEST_F(InvoiceCents, APaidTickMarksOnlyItsOwnInvoicesEntry)
{
    // A supplier's direct works cost with no number of its own (NUMAP 0).
    {
        data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
        s.open();
        s.append();
        s["TIPCUEN"].setValue("X");
        s["CODI"].setValue("00009");
        s["NUMAP"].setAsInteger(0);
        s["DEBSAL"].setAsFloat(300);
        s["PAGAT"].setAsBoolean(false);
        s.post();
    }
    linea(1, 1000);
    const FacturaEmitida e = emite("002", {0, 0, 21, 0, 0});
    const Apunte a = apunte(e.clave);
    ASSERT_NE(a.numap, 0);
    // From the issue on, every due date points at the invoice's entry.
    for (const Vto &x : vencimientos(e.clave))
        EXPECT_EQ(x.apunte, a.numap);

    // An older due date still saying 0: ticked paid, it marks its own invoice's entry alone.
    {
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        for (v.first(); !v.eof(); v.next()) {
            v.edit();
            v["APUNT"].setAsInteger(0);
            v.post();
        }
    }
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::Yes);
    data::Dataset &va = *dm->VencimientosAux;
    va.refresh();
    ASSERT_TRUE(va.locate("NUMFACT", {e.clave.numero}));
    va.edit();
    va["PAGAT"].setAsBoolean(true);
    va.post();
    EXPECT_TRUE(apunte(e.clave).pagado);
    data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
    s.open();
    ASSERT_TRUE(s.locate("TIPCUEN", {"X"}));
    EXPECT_FALSE(s["PAGAT"].asBoolean());
}

TEST_F(InvoiceCents, AnAmountTooLargeForADueDateRefusesTheInvoiceNamingIt)
{
    linea(1, 4033293000.0);
    QString mensaje;
    try {
        emite("001", {0, 0, 0, 0, 0});
    } catch (const data::DataError &err) {
        mensaje = err.message();
    }
    EXPECT_EQ(mensaje, "El importe de un vencimiento de la factura 000001/2026 (4.033.293.000,00) es demasiado grande: "
                       "un vencimiento admite como mucho 999.999.999,99. La factura no se ha guardado.");
    data::Table f(*dm->BravonettaGeneral, "Facturas.dbf");
    f.open();
    EXPECT_EQ(f.recordCount(), 0);
}

// An amount the invoice's fields or its entry's cannot hold is refused before anything is
// written, in one Spanish message with the amount in figures and the largest that fits.
TEST_F(InvoiceCents, AnAmountTheInvoiceCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    // A price typed in the grid beyond what a stored line holds is refused as it is typed.
    {
        linea(2, 100);
        lineas.append();
        QString mensaje;
        try {
            lineas["PVP"].setAsString("150.000.000.000");
        } catch (const data::DataError &err) {
            mensaje = err.message();
        }
        EXPECT_EQ(mensaje, "El precio de la línea 2 (150.000.000.000,00) es demasiado grande: una línea de factura admite "
                           "como mucho 99.999.999.999,99. La línea no se ha guardado.");
        lineas["PVP"].setAsString("1.234,5");
        EXPECT_DOUBLE_EQ(lineas["PVP"].asFloat(), 1234.5);
        lineas.cancel();
        EXPECT_EQ(lineas.recordCount(), 1);
    }
    const struct {
        QList<double> precios;   // one line of quantity 1 each
        double iva;
        const char *mensaje;
    } casos[] = {
        {{60000000000.0, 60000000000.0}, 0,
         "El importe bruto de la factura 000001/2026 (120.000.000.000,00) es demasiado grande: una factura admite como "
         "mucho 99.999.999.999,99. La factura no se ha guardado."},
        {{90000000000.0}, 21,
         "El total de la factura 000001/2026 (108.900.000.000,00) es demasiado grande: una factura admite como mucho "
         "99.999.999.999,99. La factura no se ha guardado."},
        {{-6000000000.0, -6000000000.0}, 0,
         "El importe bruto de la factura 000001/2026 (-12.000.000.000,00) es demasiado grande: una factura admite como "
         "mucho -9.999.999.999,99. La factura no se ha guardado."},
    };
    for (const auto &k : casos) {
        lineas.emptyTable();
        for (double p : k.precios)
            linea(1, p);
        QString mensaje;
        try {
            emite("", {0, 0, k.iva, 0, 0});
        } catch (const data::DataError &err) {
            mensaje = err.message();
        }
        EXPECT_EQ(mensaje, k.mensaje);
        for (const char *t : {"Facturas.dbf", "DetFraCli.dbf", "Saldos.dbf", "Vencimientos.dbf"})
            EXPECT_EQ(filas(t), 0) << t << " " << k.mensaje;
    }
}

// What the program issues, it prints: thousands of millions in words, and a credit note's
// words and receipts keep its minus and its cents.
TEST_F(InvoiceCents, WhatIsIssuedPrintsItsAmountInWordsSignAndCentsIncluded)
{
    linea(1, 1210000000.0);
    const FacturaEmitida grande = emite("", {0, 0, 0, 0, 0});
    EXPECT_EQ(informe(grande.clave).tabla(QStringLiteral("Cabecera")).value(0, "COL3").toString(),
              "MIL DOSCIENTOS DIEZ MILLONES");

    lineas.emptyTable();
    linea(1, -1000.01);
    const FacturaEmitida abono = emite("003", {0, 0, 21, 0, 0}, false, "R");
    const reports::InformePresupuesto inf = informe(abono.clave, "R");
    const reports::ReportTable &cab = inf.tabla(QStringLiteral("Cabecera"));
    EXPECT_DOUBLE_EQ(cab.value(0, "NUM2").toDouble(), -1210.01);
    EXPECT_EQ(cab.value(0, "COL3").toString(), "MENOS MIL DOSCIENTOS DIEZ CON UN");
    const reports::ReportTable &recibos = inf.tabla(QStringLiteral("frVencimientosFactura"));
    ASSERT_EQ(recibos.rowCount(), 3);
    const char *palabras[] = {"MENOS CUATROCIENTOS TRES CON TREINTA Y TRES", "MENOS CUATROCIENTOS TRES CON TREINTA Y TRES",
                              "MENOS CUATROCIENTOS TRES CON TREINTA Y CINCO"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(recibos.value(r, "IMPLETRAS").toString(), palabras[r]) << recibos.value(r, "IMPORT").toDouble();
}

} // namespace
