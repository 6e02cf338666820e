// An invoice whose payment method gives no due dates is still issued (its number, lines and
// client entry stand), and what the issuer tells the user says why it has none: no payment
// method at all, the client's card without one, or a code the payment methods' table lacks. A
// proforma has no due dates to miss, and a method of no due dates is the firm's own choice.

#include "SalesFixture.h"
#include "core/Servicios.h"

#include <gtest/gtest.h>

namespace {

class InvoiceWithoutDueDates : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        SalesModule::SetUp();
        addFormaPago("030", 2, 30, 30);
        addFormaPago("000", 0, 0, 0);   // cash: no due dates, by choice
        cliente("00001", "030");
        cliente("00002", "");
        cliente("00003", "099");
    }

    void cliente(const QString &codi, const QString &fpago)
    {
        addClient(codi, "Cliente " + codi);
        data::Table t(*dm->BravonettaGeneral, "CLIENTES.dbf");
        t.open();
        ASSERT_TRUE(t.locate("CODI", {codi}));
        t.edit();
        t["FPAGO"].setValue(fpago);
        t.post();
        dm->ClientesAux->refresh();
    }

    int vencimientos(const QString &serie, const QString &numero)
    {
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        int n = 0;
        for (v.first(); !v.eof(); v.next())
            if (v["SERIE"].asString().trimmed() == serie && v["NUMFACT"].asString().trimmed() == numero.trimmed())
                ++n;
        return n;
    }
};

TEST_F(InvoiceWithoutDueDates, TheInvoiceIsIssuedAndTheUserToldWhyItHasNone)
{
    const auto &compone = core::servicios().ventas.componeFactura;
    ASSERT_TRUE(compone);
    const QString remedio =
        "\r\nPara generarlos, asigne una forma de pago a la factura con «Cambiar Datos de la Factura» en el control de facturas.";
    const struct {
        const char *tipo, *cliente, *formaPago;
        QString aviso;   // "%1": the invoice's number/series
        int vencimientos;
    } casos[] = {
        {"D", "00001", "030", "", 2},
        {"D", "00001", "000", "", 0},
        {"D", "00002", "",
         "La factura %1 se ha emitido sin forma de pago (el cliente 00002 no tiene forma de pago asignada), y no tiene "
         "vencimientos." + remedio,
         0},
        // The client has one, but the issuer left it out.
        {"C", "00001", "", "La factura %1 se ha emitido sin forma de pago, y no tiene vencimientos." + remedio, 0},
        {"A", "00003", "",
         "La factura %1 se ha emitido sin forma de pago (la forma de pago 099 del cliente 00003 no existe entre las formas "
         "de pago), y no tiene vencimientos." + remedio,
         0},
        {"D", "00001", "099",
         "La factura %1 se ha emitido con la forma de pago 099, que no existe entre las formas de pago, y no tiene "
         "vencimientos." + remedio,
         0},
        {"P", "00002", "", "", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.cliente + " [" + c.formaPago + "]");
        core::FacturaAComponer a;
        a.numEmp = "001";
        a.cliente = c.cliente;
        const QString serie = QString::fromLatin1(c.tipo) == "P" ? "PROF" : "2026";
        a.cabecera = [&](data::Dataset &f) {
            f["NUMEMP"].setAsString("001");
            f["SERIE"].setAsString(serie);
            f["TIPFACT"].setAsString(c.tipo);
            f["CLIENFAC"].setAsString(c.cliente);
            f["DATAFAC"].setAsDateTime(QDate(2026, 3, 31));
            f["IMPBRUT"].setAsFloat(1000);
            f["BASIMP"].setAsFloat(1000);
            f["PORIVA"].setAsFloat(21);
            f["FORMAPAGO"].setAsString(c.formaPago);
        };
        a.apunte = true;
        a.fechaApunte = QDate(2026, 3, 31);
        core::FacturaCompuesta hecho;
        compone(a, hecho);
        // Issued whatever it lacks: its row and its client's entry.
        ASSERT_TRUE(hecho.guardada);
        EXPECT_GT(hecho.apunte, 0);
        dm->FacturasAux->refresh();
        EXPECT_TRUE(dm->FacturasAux->locate("NUMEMP;SERIE;NUMFAC", {"001", serie, hecho.numero}));
        EXPECT_EQ(vencimientos(serie, hecho.numero), c.vencimientos);
        const QString esperado = c.aviso.isEmpty() ? QString() : c.aviso.arg(hecho.numero.trimmed() + "/" + serie);
        EXPECT_EQ(hecho.avisoVencimientos, esperado);
    }
}

} // namespace
