// A certification billed firm to a client without a payment method: the invoice, its entry and
// the certification's mark stand, and the user is told, after the issue question and before the
// print question, that the invoice has no due dates; with a payment method nothing is said.

#include "EmisionSupport.h"

using namespace emision;

namespace {

class EmisionSinVencimientos : public Fixture {};

TEST_F(EmisionSinVencimientos, TheInvoiceStandsAndTheUserIsToldItHasNoDueDates)
{
    enGeneral("FPAGO.dbf", {{"CODIGO", "030"}, {"DESC", "Recibo a 30 días"}, {"NUMVTOS", 1}, {"DIASINI", 30}});
    ficha(0);
    partida("0001", 100, 10);
    const QString aviso = "La factura 000001/2026 se ha emitido sin forma de pago (el cliente 00007 no tiene forma de pago "
                          "asignada), y no tiene vencimientos.\r\nPara generarlos, asigne una forma de pago a la factura con "
                          "«Cambiar Datos de la Factura» en el control de facturas.";
    const struct {
        const char *formaPago;
        QStringList dichos;
        int vencimientos;
    } casos[] = {
        {"", {"¿ Desea Emitir la Factura de Certificacion ?", aviso, "¿ Desea imprimir la factura ?"}, 0},
        {"030", {"¿ Desea Emitir la Factura de Certificacion ?", "¿ Desea imprimir la factura ?"}, 1},
    };
    int numero = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.formaPago);
        ++numero;
        const QString num = QString::number(numero).rightJustified(6, '0');
        // Each pass certifies ten units more, so that there is a certification to bill.
        if (numero > 1)
            certifica("0001", 10 * numero);
        ASSERT_TRUE(certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31)).preparada);
        prompt.clear();
        prompt.answer(data::Answer::Yes).answer(data::Answer::No);   // issue, no print
        const certifications::ResultadoEmision r =
            emite(true, [&](certifications::DatosEmision &d) { d.formaPago = QString::fromLatin1(c.formaPago); });
        ASSERT_TRUE(r.emitida);
        EXPECT_EQ(r.numero, num);
        EXPECT_EQ(prompt.texts(), c.dichos);
        EXPECT_EQ(factura("2026", num, "TIPFACT").toString(), "C");
        EXPECT_EQ(cuenta(*dm().BravonettaGeneral, "Saldos.dbf",
                         [&](data::Dataset &s) { return s.fieldByName("NUMFACT").asString() == num; }),
                  1);
        EXPECT_EQ(cuenta(*dm().BravonettaGeneral, "Vencimientos.dbf",
                         [&](data::Dataset &v) { return v.fieldByName("NUMFACT").asString() == num; }),
                  c.vencimientos);
        EXPECT_EQ(certificacion(numero, "NUMFRAA").toString(), num);
    }
}

} // namespace
