// Composing a new invoice through the sales service other subsystems call: the issuer's
// fields, the client's copied on, the number taken under the lock, the issuer's lines and the
// client's account entry; a typed number another workstation took refuses the invoice, and so
// does an invoice without a client, before anything is written.

#include "SalesFixture.h"
#include "core/Servicios.h"
#include "data/DataError.h"

#include <gtest/gtest.h>

namespace {

// Asks the sales service for a new invoice and checks what reaches the tables. factura() builds
// one request of 1000 at 21 % whose callbacks write the header and note the order of the writes; a
// test adjusts it, passes it to componeFactura and reads the outcome from FacturaCompuesta. Stored
// rows are looked up through FacturasAux and SaldosAux after a refresh, while a refused call is
// judged by unchanged row counts and by the state of Facturas.
class InvoiceCompose : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        SalesModule::SetUp();
        addClient("00001", "Construcciones Ebro, S.L.", 0, "B50123456");
    }

    // The service calls the callbacks after this function has returned, so the list behind pasos
    // has to outlive the compose call. Without a list the step hook stays unset.
    core::FacturaAComponer factura(const QString &numero, QStringList *pasos = nullptr)
    {
        core::FacturaAComponer a;
        a.numEmp = "001";
        a.cliente = "00001";
        // The number is captured by value: the argument is often a temporary that is gone by the
        // time the header is written.
        a.cabecera = [numero](data::Dataset &f) {
            f["NUMEMP"].setAsString("001");
            f["SERIE"].setAsString("2026");
            f["TIPFACT"].setAsString("C");
            f["NUMFAC"].setAsString(numero);
            f["CLIENFAC"].setAsString("00001");
            f["DATAFAC"].setAsDateTime(QDate(2026, 3, 31));
            f["IMPBRUT"].setAsFloat(1000);
            f["BASIMP"].setAsFloat(1000);
            f["PORIVA"].setAsFloat(21);
        };
        a.apunte = true;
        a.fechaApunte = QDate(2026, 3, 31);
        a.referenciaApunte = "Nave en Cuarte";
        if (pasos)
            a.antesDeEscribir = [pasos](const char *p) { *pasos << p; };
        return a;
    }

    int count(data::Dataset &ds)
    {
        // The rows are written through other datasets, so without the refresh the count could be
        // an old one.
        ds.refresh();
        return ds.recordCount();
    }
};

TEST_F(InvoiceCompose, ClientFieldsNumberLinesAndEntryInOneRoutine)
{
    const auto &compone = core::servicios().ventas.componeFactura;
    ASSERT_TRUE(compone);
    QStringList pasos;
    core::FacturaAComponer a = factura("", &pasos);
    QStringList lineas;
    // Receives the number and series the service settled on, which the request with its empty
    // number could not know.
    a.lineas = [&](const QString &numero, const QString &serie) { lineas << serie.trimmed() + "/" + numero.trimmed(); };
    core::FacturaCompuesta hecho;
    compone(a, hecho);

    EXPECT_TRUE(hecho.guardada);
    EXPECT_FALSE(hecho.numero.trimmed().isEmpty());
    EXPECT_EQ(hecho.serie.trimmed(), "2026");
    EXPECT_EQ(lineas, QStringList{"2026/" + hecho.numero.trimmed()});
    // The hook fires before the invoice and then before the entry, so the entry is written with
    // the invoice number already fixed.
    EXPECT_EQ(pasos, (QStringList{"factura", "apunte"}));

    data::Dataset &f = *dm->FacturasAux;
    f.refresh();
    ASSERT_TRUE(f.locate("NUMEMP;SERIE;NUMFAC", {"001", "2026", hecho.numero}));
    EXPECT_EQ(f["NOMFACT"].asString().trimmed(), "Construcciones Ebro, S.L.");
    EXPECT_EQ(f["NIFFACT"].asString().trimmed(), "B50123456");

    ASSERT_GT(hecho.apunte, 0);
    data::Dataset &s = *dm->SaldosAux;
    s.refresh();
    ASSERT_TRUE(s.locate("NUMAP", {hecho.apunte}));
    EXPECT_EQ(s["CODI"].asString().trimmed(), "00001");
    EXPECT_EQ(s["CONCEPTO"].asString().trimmed(),
              "N/Fra. " + hecho.numero + "/" + hecho.serie + " - Nave en Cuarte");
    // The debit is the total with VAT: 1000 + 21 % of 1000 = 1210.
    EXPECT_DOUBLE_EQ(s["DEBSAL"].asFloat(), 1210);
}

TEST_F(InvoiceCompose, ATypedNumberTakenMeanwhileRefusesTheInvoice)
{
    const auto &compone = core::servicios().ventas.componeFactura;
    ASSERT_TRUE(compone);
    core::FacturaCompuesta primera;
    compone(factura("000007"), primera);
    ASSERT_TRUE(primera.guardada);
    EXPECT_EQ(primera.numero.trimmed(), "000007");
    // Counted after the first invoice is stored, so equal counts later prove that the refused one
    // added neither invoice nor entry.
    const int facturas = count(*dm->FacturasAux);
    const int apuntes = count(*dm->SaldosAux);

    // Typed and confirmed by the user: not billed under another number.
    core::FacturaAComponer a = factura("7");
    // With the number fixed, "7" collides with the stored 000007: the short form counts as the
    // same number.
    a.numeroFijo = true;
    core::FacturaCompuesta hecho;
    try {
        compone(a, hecho);
        FAIL() << "the invoice was stored";
    } catch (const data::DataError &e) {
        EXPECT_EQ(e.message(), "El Número de Factura YA Existe");
    }
    EXPECT_FALSE(hecho.guardada);
    EXPECT_EQ(hecho.apunte, 0);
    // Drops the row the refused call may have left pending in Facturas before the tables are
    // counted and the next invoice is composed.
    dm->Facturas->cancel();
    EXPECT_EQ(count(*dm->FacturasAux), facturas);
    EXPECT_EQ(count(*dm->SaldosAux), apuntes);

    // Not typed: the next free number.
    core::FacturaCompuesta siguiente;
    // The same taken number without numeroFijo is a mere proposal, so the service moves on from
    // 000007 to 000008.
    compone(factura("000007"), siguiente);
    EXPECT_EQ(siguiente.numero.trimmed(), "000008");
}

// Whoever issues it (a certification, a direct invoice, the invoicing of work reports, a
// proforma): no invoice without a client, none for a code the clients' table does not hold.
TEST_F(InvoiceCompose, AnInvoiceWithoutAClientIsRefusedBeforeAnyWrite)
{
    const auto &compone = core::servicios().ventas.componeFactura;
    ASSERT_TRUE(compone);
    const int facturas = count(*dm->FacturasAux);
    const int apuntes = count(*dm->SaldosAux);
    const struct {
        const char *cliente, *texto;
    } casos[] = {
        {"", "No se ha asignado ningún cliente. Facturación Imposible"},
        {"  ", "No se ha asignado ningún cliente. Facturación Imposible"},
        {"00099", "El Cliente 00099 No Existe. Facturación Imposible"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cliente);
        QStringList pasos;
        core::FacturaAComponer a = factura("", &pasos);
        // The header callback would still write client 00001, so the refusal can come just from
        // this field of the request.
        a.cliente = c.cliente;
        bool cabecera = false;
        // Copied before the callback is replaced; the wrapper would otherwise end up calling
        // itself.
        const auto escribe = a.cabecera;
        a.cabecera = [&](data::Dataset &f) {
            cabecera = true;
            escribe(f);
        };
        core::FacturaCompuesta hecho;
        try {
            compone(a, hecho);
            FAIL() << "the invoice was stored";
        } catch (const data::DataError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.texto));
        }
        EXPECT_FALSE(cabecera);
        EXPECT_TRUE(pasos.isEmpty());
        EXPECT_FALSE(hecho.guardada);
        // The refusal comes before a row is appended, so no cancel is needed here, unlike after a
        // number already taken.
        EXPECT_NE(dm->Facturas->state(), data::DatasetState::Insert);
        EXPECT_EQ(count(*dm->FacturasAux), facturas);
        EXPECT_EQ(count(*dm->SaldosAux), apuntes);
    }
}

} // namespace
