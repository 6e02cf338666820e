// The issue of a certification: amounts to origin with industrial profit and closing
// concepts, the open certification prepared, firm invoices and proformas with their numbers,
// lines, client entries and marks; the refusals; an issue that fails half-way taken back;
// the invoice-data dialog's Cancel and edits; a typed number that exists; several processes
// issuing at once.

#include "EmisionSupport.h"

#include "certifications/CertificacionPresupuesto.h"
#include "data/DataError.h"
#include "data/WriteScope.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <sys/wait.h>
#include <unistd.h>

using namespace emision;
using certifications::ConceptoCierre;

namespace {

// Each case starts from a net of 10,000. Profit and plain concepts are taken on that net and
// added, so 13 % and 6 % give 1,300 + 600. An accumulated concept raises the base of the next one:
// 10 % gives 11,000, and 5 % of that is 550, hence 11,550 against 11,500 without accumulation.
TEST(EmisionImportes, TotalToOriginWithProfitAndConcepts)
{
    struct Caso {
        const char *nombre;
        double benInd;
        bool benPto;
        // The values of a concept are, in order, its percentage, its fixed amount, whether it is a
        // discount and whether it accumulates. A fixed amount counts only for a discount: 250 is
        // taken off, while 999 without the discount mark changes nothing.
        std::vector<ConceptoCierre> conceptos;
        double total;
    } casos[] = {
        {"beneficio 13 y concepto 6", 13, false, {{6, 0, false, false}}, 11900},
        {"10 acumulado y luego 5", 0, false, {{10, 0, false, true}, {5, 0, false, false}}, 11550},
        {"10 y 5 sin acumular", 0, false, {{10, 0, false, false}, {5, 0, false, false}}, 11500},
        {"beneficio en el precio (BENPTO)", 13, true, {}, 10000},
        {"descuento 5 por ciento", 0, false, {{5, 0, true, false}}, 9500},
        {"descuento de importe fijo", 0, false, {{0, 250, true, false}}, 9750},
        {"concepto sin porcentaje ni descuento", 0, false, {{0, 999, false, false}}, 10000},
    };
    for (const Caso &c : casos)
        EXPECT_DOUBLE_EQ(certifications::TotalConConceptos(10000, c.benInd, c.benPto, c.conceptos, true), c.total) << c.nombre;
}

TEST(EmisionImportes, VatOfTheWorksCardMappedToTheCompanyRates)
{
    // With company rates of 21 and 10, a card at 16 becomes 21 and one at 8 becomes 10, while 10
    // and 21 stay as they are. A card at 0 also maps to 21 here; making it exempt is the job of
    // PropuestaIva, tested next.
    const std::pair<double, double> casos[] = {{16, 21}, {8, 10}, {10, 10}, {0, 21}, {21, 21}};
    for (const auto &[ficha, factura] : casos)
        EXPECT_DOUBLE_EQ(certifications::IvaEmision(ficha, 21, 10), factura) << ficha;
}

// The VAT an issue proposes: what the user chose in the invoice-data dialog is kept as chosen;
// without a choice a card at 0 % (or marked exempt) proposes an exempt invoice, never one at
// the general rate, and any other card rate is mapped to the company's.
TEST(EmisionImportes, VatProposedFromTheChoiceOrTheWorksCard)
{
    // porIva and exenta are the dialog's choice, ivaFicha and exentaFicha the works card, and the
    // last two the expected proposal. A porIva of 0 with exenta false counts as no choice, so the
    // card decides. A chosen 5 stays 5, whereas a card rate goes through the mapping.
    struct Caso {
        const char *nombre;
        double porIva;
        bool exenta;
        double ivaFicha;
        bool exentaFicha;
        double iva;
        bool exentaPropuesta;
    } casos[] = {
        {"card at 0 %", 0, false, 0, false, 0, true},
        {"card marked exempt", 0, false, 21, true, 0, true},
        {"card at 16 %", 0, false, 16, false, 21, false},
        {"card at 8 %", 0, false, 8, false, 10, false},
        {"card at the reduced rate", 0, false, 10, false, 10, false},
        {"5 % chosen in the dialog", 5, false, 21, false, 5, false},
        {"21 % chosen over a card at 0 %", 21, false, 0, false, 21, false},
        {"exempt chosen in the dialog", 0, true, 21, false, 0, true},
    };
    for (const Caso &k : casos) {
        const certifications::IvaPropuesto p =
            certifications::PropuestaIva(k.porIva, k.exenta, k.ivaFicha, k.exentaFicha, 21, 10);
        EXPECT_DOUBLE_EQ(p.iva, k.iva) << k.nombre;
        EXPECT_EQ(p.exenta, k.exentaPropuesta) << k.nombre;
    }
}

class Emision : public Fixture {};

TEST_F(Emision, FirstAndSecondCertificationBilledFirm)
{
    ficha(13);
    concepto(1, 6);
    // With the 13 % profit and the 6 % concept above, the total to origin is 10,000 + 1,300 + 600
    // = 11,900, the amount expected in the certification, the invoice and the client entry.
    partida("0001", 100, 100);   // 10,000.00
    certifications::Preparacion p = certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    ASSERT_TRUE(p.preparada);
    EXPECT_EQ(p.numero, 1);
    EXPECT_EQ(p.cliente, "00007");
    data::Table &t = *obra().TabCert;
    // Preparing leaves the TabCert row in edit, not yet saved. The issue works on that pending
    // row, so nothing may cancel or move it between the two calls.
    EXPECT_TRUE(t.editing());
    EXPECT_DOUBLE_EQ(t.fieldByName("NETO").asFloat(), 10000);
    EXPECT_DOUBLE_EQ(t.fieldByName("IMPORT").asFloat(), 11900);
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTACUM").asFloat(), 11900);
    EXPECT_FALSE(t.fieldByName("EMIT").asBoolean());

    // Answers are queued before the call and used up in the order the questions come.
    prompt.answer(data::Answer::Yes).answer(data::Answer::Yes);   // issue, print
    certifications::ResultadoEmision r = emite(true);
    ASSERT_TRUE(r.emitida);
    EXPECT_EQ(r.serie, "2026");
    EXPECT_EQ(r.numero, "000001");
    // The print callback ran once, for the Yes to the second question.
    EXPECT_EQ(impresiones, 1);
    EXPECT_TRUE(prompt.texts().contains("¿ Desea Emitir la Factura de Certificacion ?"));
    EXPECT_TRUE(prompt.texts().contains("¿ Desea imprimir la factura ?"));
    EXPECT_EQ(factura("2026", "000001", "TIPFACT").toString(), "C");
    EXPECT_EQ(factura("2026", "000001", "NOBRA").toString(), kObra);
    // The invoice bills the certification as it stands: 10,000 with its 13 % profit and 6 %
    // closing concept, none of them a percentage of the invoice again.
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "IMPBRUT").toDouble(), 11900);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "BASIMP").toDouble(), 11900);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "PORIVA").toDouble(), 21);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "PORBENIND").toDouble(), 0);
    EXPECT_EQ(factura("2026", "000001", "NOMFACT").toString(), "Promociones del Sur S.L.");
    EXPECT_EQ(factura("2026", "000001", "DENOMPRE").toString(), "Reforma integral");
    EXPECT_TRUE(factura("2026", "000001", "LCK").toBool());
    EXPECT_EQ(lineas(), 0);   // a firm invoice gets no line
    // The client's entry: the invoice total, the certified 11,900 and its 21 % VAT.
    {
        data::Table s(*dm().BravonettaGeneral, "Saldos.dbf");
        s.open();
        ASSERT_EQ(s.recordCount(), 1);
        s.first();
        EXPECT_EQ(s.fieldByName("TIPCUEN").asString(), "C");
        EXPECT_EQ(s.fieldByName("CODI").asString(), "00007");
        EXPECT_EQ(s.fieldByName("NUMAP").asInteger(), 1);
        EXPECT_EQ(s.fieldByName("CONCEPTO").asString(), "N/Fra. 000001/2026 - Reforma integral");
        // The debit is the invoice with its VAT: 21 % of 11,900 is 2,499, so 14,399. The tolerance
        // allows for rounding to cents.
        EXPECT_NEAR(s.fieldByName("DEBSAL").asFloat(), 11900 + 2499, 0.005);
        EXPECT_DOUBLE_EQ(s.fieldByName("IVA").asFloat(), 21);
    }
    EXPECT_EQ(certificacion(1, "SERIEA").toString(), "2026");
    EXPECT_EQ(certificacion(1, "NUMFRAA").toString(), "000001");
    // A firm issue marks the whole certification with 100 here; the proforma test below expects 0
    // in the same field.
    EXPECT_DOUBLE_EQ(certificacion(1, "PORCA").toDouble(), 100);
    EXPECT_TRUE(certificacion(1, "EMIT").toBool());

    // Nothing more certified: nothing to issue.
    p = certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 4, 30));
    EXPECT_FALSE(p.preparada);
    EXPECT_FALSE(t.editing());

    // Certification 2: net 15,000 to origin.
    certifica("0001", 150);
    p = certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 4, 30));
    ASSERT_TRUE(p.preparada);
    EXPECT_EQ(p.numero, 2);
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTACUM").asFloat(), 17850);
    EXPECT_DOUBLE_EQ(t.fieldByName("IMPORT").asFloat(), 5950);
    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
    r = emite(true);
    ASSERT_TRUE(r.emitida);
    EXPECT_EQ(r.numero, "000002");
    // The No to the print question leaves the count at the one printing of the first invoice.
    EXPECT_EQ(impresiones, 1);
    EXPECT_DOUBLE_EQ(factura("2026", "000002", "IMPBRUT").toDouble(), 5950);
    EXPECT_EQ(apuntes(), 2);
    EXPECT_EQ(emitidas(), 2);
}

TEST_F(Emision, ASavedOpenCertificationIsReusedAndKeepsItsNumber)
{
    ficha(0);
    partida("0001", 10, 100);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // Saving without issuing leaves certification 1 in the table with EMIT unset, which is what
    // the next preparation looks for.
    obra().TabCert->post();   // "&Guardar"
    certifica("0001", 120);
    const certifications::Preparacion p = certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    EXPECT_EQ(p.numero, 1);
    // Edit rather than Insert: the saved row was opened again and recalculated, 120 at 10 giving
    // 1,200, instead of a second row being added.
    EXPECT_EQ(obra().TabCert->state(), data::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(obra().TabCert->fieldByName("TOTACUM").asFloat(), 1200);
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 1);
}

TEST_F(Emision, ThirdCertificationBillsItsAmountWithTheDiscountConceptInIt)
{
    ficha(0);
    concepto(1, 5, false, true);   // a 5 % discount
    // Two issued certifications written straight to the table, each total being its net less 5 %:
    // 10,000 gives 9,500 and 18,000 gives 17,100. Preparing the third must go on from the last of
    // them.
    enObra("TabCert.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NUMCERT", 1}, {"NETO", 10000.0}, {"TOTACUM", 9500.0},
                           {"EMIT", true}});
    enObra("TabCert.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NUMCERT", 2}, {"NETO", 18000.0}, {"TOTACUM", 17100.0},
                           {"EMIT", true}});
    partida("0001", 100, 250);   // 25,000 to origin
    const certifications::Preparacion p = certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 5, 31));
    ASSERT_TRUE(p.preparada);
    EXPECT_EQ(p.numero, 3);
    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
    const certifications::ResultadoEmision r = emite(true);
    ASSERT_TRUE(r.emitida);
    // 25,000 less 5 % to origin, less the 17,100 certified before: the discount is in it once.
    EXPECT_DOUBLE_EQ(factura(r.serie, r.numero, "IMPBRUT").toDouble(), 6650);
    EXPECT_DOUBLE_EQ(factura(r.serie, r.numero, "PORDTO").toDouble(), 0);
    EXPECT_DOUBLE_EQ(factura(r.serie, r.numero, "BASIMP").toDouble(), 6650);
}

TEST_F(Emision, ProformasAreNumberedInTheirOwnSeriesWithALineAndAnEntry)
{
    // The card's VAT is 16 so that both outcomes can be seen: the proforma bills 0 %, and the firm
    // invoice at the end of the test bills 21 %.
    ficha(0, false, 16);
    partida("0001", 100, 10);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    prompt.answer(data::Answer::Yes);   // no print question for a proforma
    certifications::ResultadoEmision r = emite(false);
    ASSERT_TRUE(r.emitida);
    EXPECT_EQ(prompt.texts().value(0), " ¿ Desea Emitir la Factura de Certificacion en PROFORMA ?");
    EXPECT_EQ(r.serie, "PROF");
    EXPECT_EQ(r.numero, "000001");
    EXPECT_EQ(factura("PROF", "000001", "TIPFACT").toString(), "P");
    EXPECT_DOUBLE_EQ(factura("PROF", "000001", "PORIVA").toDouble(), 0);
    {
        data::Table l(*dm().BravonettaGeneral, "DetFraCli.dbf");
        l.open();
        // Unlike a firm invoice, a proforma gets one detail line, with quantity 1 and the amount
        // certified as its price.
        ASSERT_EQ(l.recordCount(), 1);
        l.first();
        EXPECT_EQ(l.fieldByName("TEXT").asString(), "1ª Certificación a cuenta de las obras realizadas");
        EXPECT_DOUBLE_EQ(l.fieldByName("CANT").asFloat(), 1);
        EXPECT_DOUBLE_EQ(l.fieldByName("PVP").asFloat(), 1000);
        EXPECT_EQ(l.fieldByName("SERIE").asString(), "PROF");
    }
    EXPECT_EQ(apuntes(), 1);   // a proforma with a client gets its entry too
    EXPECT_EQ(certificacion(1, "SERIEB").toString(), "PROF");
    EXPECT_EQ(certificacion(1, "NUMFRAB").toString(), "000001");
    // Firm invoices are marked in SERIEA and NUMFRAA, proformas in SERIEB and NUMFRAB. The firm
    // pair has to stay empty here, as later checks tell the two kinds apart by it.
    EXPECT_EQ(certificacion(1, "SERIEA").toString(), "");
    EXPECT_DOUBLE_EQ(certificacion(1, "PORCA").toDouble(), 0);

    // From 10 to 20 units there is something new to certify; without the raise the preparation
    // would find nothing and the second proforma could not be issued.
    certifica("0001", 20);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 4, 30));
    prompt.answer(data::Answer::Yes);
    r = emite(false);
    EXPECT_EQ(r.numero, "000002");
    EXPECT_EQ(impresiones, 0);

    // A firm invoice of the works card's VAT 16 bills the company's general rate.
    certifica("0001", 30);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 5, 31));
    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
    r = emite(true);
    EXPECT_DOUBLE_EQ(factura(r.serie, r.numero, "PORIVA").toDouble(), 21);
}

TEST_F(Emision, AFailedWriteTakesBackEverythingTheIssueWrote)
{
    ficha(0);
    partida("0001", 100, 10);
    // The four steps in the order they are written: invoice, line, client entry and mark on the
    // certification. The later the step that fails, the more there is to take back. A proforma is
    // issued because a firm invoice writes no line and would not fail at that step.
    for (const char *fallo : {"factura", "linea", "apunte", "marca"}) {
        SCOPED_TRACE(fallo);
        // Prepared again on every pass, since a failed issue also drops the pending TabCert row,
        // as the last check of the loop requires.
        certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
        // The hook is called with the name of a step before that step is written, so throwing here
        // leaves the named write undone and the earlier ones to be taken back.
        certifications::AntesDeEscribirEmision = [fallo](const char *paso) {
            if (QLatin1String(paso) == QLatin1String(fallo))
                throw data::DataError(QStringLiteral("Saldos.dbf: Error 5035 - Registro bloqueado por otro usuario"));
        };
        prompt.answer(data::Answer::Yes);
        EXPECT_THROW(emite(false), data::DataError);
        EXPECT_EQ(facturas(), 0);
        EXPECT_EQ(lineas(), 0);
        EXPECT_EQ(apuntes(), 0);
        EXPECT_EQ(cuenta(*dm().BravonettaGeneral, "Vencimientos.dbf"), 0);
        EXPECT_EQ(emitidas(), 0);
        EXPECT_FALSE(obra().TabCert->editing());
    }
    // Nothing of the failed attempts stands in the way of the next issue.
    certifications::AntesDeEscribirEmision = nullptr;
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    prompt.answer(data::Answer::Yes);
    const certifications::ResultadoEmision r = emite(false);
    // The number is 000001 again: the four failed attempts did not use up any number of the
    // series.
    EXPECT_EQ(r.numero, "000001");
    EXPECT_EQ(emitidas(), 1);
    EXPECT_EQ(apuntes(), 1);
}

// A fault at each write of a proforma issue with its line, entry and due dates (the n-th write
// the write scope sees fails) leaves every table as it was; once no write fails, it issues.
TEST_F(Emision, AFaultAtAnyWriteLeavesEveryTableAsItWas)
{
    ficha(0);
    partida("0001", 100, 10);
    // A payment form with one due date at 30 days makes the issue write to Vencimientos as well,
    // which adds that table to the writes that can fail.
    enGeneral("FPAGO.dbf", {{"CODIGO", "030"}, {"DESC", "Recibo a 30 días"}, {"NUMVTOS", 1}, {"DIASINI", 30}});
    // Reads the rows of the five tables an issue touches, so that comparing two of these lists
    // shows a changed row as well as one added or lost.
    auto estado = [this] {
        QStringList todo;
        for (const char *t : {"Facturas.dbf", "DetFraCli.dbf", "Saldos.dbf", "Vencimientos.dbf"})
            todo << filasDe(*dm().BravonettaGeneral, t);
        todo << filasDe(*obra().DBObra, "TabCert.dbf");
        return todo;
    };
    const QStringList antes = estado();
    int fallos = 0;
    // Pass k makes the k-th write fail. If an issue takes n writes, passes 1 to n fail and are
    // checked, and pass n + 1 never reaches its failing write, issues the proforma and ends the
    // loop.
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
        int escrituras = 0;
        // Set after preparing, so only the writes of the issue are counted. Writes that restore a
        // row are neither counted nor stopped; otherwise the undo would fail too and the tables
        // could not return to their first state.
        auto previa = data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
            if (!restoring && ++escrituras == k)
                throw data::DataError(QStringLiteral("disco lleno"));
        });
        // The record of the last pass is dropped, so each pass starts with only its own answer.
        prompt.clear();
        prompt.answer(data::Answer::Yes);
        bool fallo = false;
        try {
            emite(false, [](certifications::DatosEmision &d) { d.formaPago = "030"; });
        } catch (const data::DataError &) {
            fallo = true;
        }
        // The probe refers to k and to the counter of this pass, so it must be taken out before
        // the pass ends, also when the loop is about to stop.
        data::WriteScope::setWriteProbe(previa);
        if (!fallo)
            break;
        ++fallos;
        EXPECT_EQ(estado(), antes);
        EXPECT_FALSE(obra().TabCert->editing());
        // Stops the test if the issue keeps failing whatever the pass, since the loop has no other
        // limit.
        ASSERT_LT(k, 40);
    }
    // Invoice, its rewrite with the voucher or due dates, line, entry, due date and mark.
    EXPECT_GE(fallos, 5);
    EXPECT_EQ(facturas(), 1);
    EXPECT_EQ(lineas(), 1);
    EXPECT_EQ(apuntes(), 1);
    EXPECT_EQ(emitidas(), 1);
}

// The mark fails and putting back the invoice fails as well: the user is told the issue is
// undone in part, with the table and row still standing; the error of the mark goes on.
TEST_F(Emision, AnUndoThatFailsIsToldAsUndoneInPart)
{
    ficha(0);
    partida("0001", 100, 10);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // The mark is the last step, so by then the invoice, the line and the entry are written and
    // all of them have to be undone.
    certifications::AntesDeEscribirEmision = [](const char *paso) {
        if (QLatin1String(paso) == QLatin1String("marca"))
            throw data::DataError(QStringLiteral("TabCert.dbf: Error 5035 - Registro bloqueado por otro usuario"));
    };
    // Only restoring writes on the invoice table fail. The first write of the invoice passes, and
    // so does the undo of the other tables.
    auto previa = data::WriteScope::setWriteProbe([](const QString &tabla, bool restoring) {
        if (restoring && tabla.contains("Facturas", Qt::CaseInsensitive))
            throw data::DataError(QStringLiteral("Facturas.dbf: Error 5035 - Registro bloqueado por otro usuario"));
    });
    prompt.answer(data::Answer::Yes);
    try {
        emite(false);
        ADD_FAILURE() << "issued";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("TabCert.dbf: Error 5035")) << e.what();
    }
    data::WriteScope::setWriteProbe(previa);
    ASSERT_FALSE(prompt.entries().empty());
    // The notice comes after the question about issuing, so it is the last entry of the prompt.
    const QString dicho = prompt.entries().back().text;
    EXPECT_TRUE(dicho.contains("«Emisión de la certificación»")) << dicho.toStdString();
    EXPECT_TRUE(dicho.contains("solo en parte")) << dicho.toStdString();
    EXPECT_TRUE(dicho.contains("Facturas")) << dicho.toStdString();
    // The entry and the line went back; the invoice is what stands.
    EXPECT_EQ(apuntes(), 0);
    EXPECT_EQ(emitidas(), 0);
}

TEST_F(Emision, CancelInTheInvoiceDataStopsAndItsEditsAreBilled)
{
    ficha(0);
    partida("0001", 100, 10);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // The last argument makes the invoice-data dialog answer Cancel. The dialog comes before the
    // question to the user, so no text is recorded, and the prepared row stays in edit for the
    // second issue below.
    certifications::ResultadoEmision r = emite(true, {}, false);
    EXPECT_FALSE(r.emitida);
    EXPECT_TRUE(prompt.texts().isEmpty());   // not even asked
    EXPECT_EQ(facturas(), 0);
    EXPECT_TRUE(obra().TabCert->editing());

    // Edits in the dialog: VAT, discount, amount on account, withholding and notes.
    certifications::DatosEmision d;
    d.numEmp = "001";
    d.firme = true;
    d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
    d.serie = "2026";
    // The number equals the proposed one, which is how the issue knows that the user did not type
    // a number of their own.
    d.numero = d.numeroPropuesto = "000001";
    d.cliente = "00007";
    certifications::InterfazEmision ui;
    // The dialog changes the data in place and returns true to go on; what it leaves there is what
    // gets billed.
    ui.datosFactura = [](certifications::DatosEmision &dd) {
        dd.porIva = 10;
        dd.porDescuento = 10;
        dd.importeACuenta = 100;
        dd.descACuenta = "Anticipo";
        dd.porIrpf = 15;
        dd.notas = "Según contrato";
        return true;
    };
    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
    r = certifications::EmiteCertificacion(dm(), obra(), "0001", d, ui);
    ASSERT_TRUE(r.emitida);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "PORIVA").toDouble(), 10);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "PORDTO").toDouble(), 10);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "IMPACTA").toDouble(), 100);
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "PORIRPF").toDouble(), 15);
    // 1,000 less 10 % is 900, and less the 100 on account is 800. The 15 % withholding is stored
    // but does not lower the base.
    EXPECT_DOUBLE_EQ(factura("2026", "000001", "BASIMP").toDouble(), 800);   // 1,000 less 10 % less 100
    EXPECT_EQ(factura("2026", "000001", "DESCACTA").toString(), "Anticipo");
    EXPECT_EQ(factura("2026", "000001", "NOTAS").toString(), "Según contrato");
}

TEST_F(Emision, RefusalsWriteNothing)
{
    ficha(0);
    partida("0001", 100, 10);
    // One preparation serves the three refusals below: none of them saves the pending row.
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // No date.
    EXPECT_FALSE(emite(true, [](certifications::DatosEmision &d) { d.fechaFactura = QDate(); }).emitida);
    EXPECT_EQ(prompt.texts().value(0), "La Fecha de la factura NO puede estar en blanco.");
    // A firm invoice left without VAT in the dialog.
    prompt.clear();
    certifications::DatosEmision d;
    d.numEmp = "001";
    d.firme = true;
    d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
    d.serie = "2026";
    certifications::InterfazEmision ui;
    // The dialog sets the VAT to 0 without marking the invoice as exempt. That combination is
    // refused for a firm invoice, while an invoice marked exempt is a case of its own.
    ui.datosFactura = [](certifications::DatosEmision &dd) {
        dd.porIva = 0;
        return true;
    };
    EXPECT_FALSE(certifications::EmiteCertificacion(dm(), obra(), "0001", d, ui).emitida);
    EXPECT_EQ(prompt.texts().value(0),
              "No se ha definido el tipo de IVA en la ficha de la Obra.\r\nNo se puede emitir la Certificación");
    // No to the question.
    prompt.clear();
    prompt.answer(data::Answer::No);
    EXPECT_FALSE(emite(true).emitida);
    EXPECT_EQ(facturas(), 0);
    EXPECT_EQ(apuntes(), 0);
    EXPECT_EQ(emitidas(), 0);
}

TEST_F(Emision, ATypedNumberThatExistsIsSaidAndTheNextOneOnlyTakenWhenConfirmed)
{
    ficha(0);
    partida("0001", 100, 10);
    enGeneral("Facturas.dbf", {{"NUMEMP", "001"}, {"SERIE", "2026"}, {"NUMFAC", "000015"}, {"TIPFACT", "C"}});
    // The invoice was written outside the module, so its auxiliary dataset is read again before
    // the number is checked.
    dm().FacturasAux->refresh();
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // Typed without zeros, as a user would. It has to match the stored 000015, so the number is
    // padded to six digits before it is looked up.
    auto teclea15 = [](certifications::DatosEmision &d) { d.numero = "15"; };

    prompt.answer(data::Answer::Yes).answer(data::Answer::No);   // issue; not with another number
    EXPECT_FALSE(emite(true, teclea15).emitida);
    // Text 0 is the question about issuing and text 1 the one about the number. The number offered
    // is the one after 000015.
    EXPECT_EQ(prompt.texts().value(1), "El Número de Factura YA Existe\r\n¿ Desea emitirla con el número 000016 ?");
    // Only the invoice planted above: the No wrote nothing. The row is still prepared too, as the
    // second attempt issues it without preparing again.
    EXPECT_EQ(facturas(), 1);

    prompt.clear();
    // Three answers this time: issue, accept 000016, do not print.
    prompt.answer(data::Answer::Yes).answer(data::Answer::Yes).answer(data::Answer::No);
    const certifications::ResultadoEmision r = emite(true, teclea15);
    ASSERT_TRUE(r.emitida);
    EXPECT_EQ(r.numero, "000016");
    EXPECT_EQ(certificacion(1, "NUMFRAA").toString(), "000016");
}

TEST_F(Emision, ATypedNumberSavedByAnotherWorkstationMeanwhileStopsTheIssue)
{
    ficha(0);
    partida("0001", 100, 10);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // Another workstation (a process of its own) saves invoice 000040 between the check and
    // the save.
    certifications::AntesDeEscribirEmision = [this](const char *paso) {
        if (QLatin1String(paso) != QLatin1String("factura"))
            return;
        const pid_t pid = fork();
        if (pid == 0) {
            // The child opens a connection of its own, so its file handles and locks are apart
            // from the parent's, as on another machine.
            data::Connection otra(root.general());
            escribe(otra, "Facturas.dbf", {{"NUMEMP", "001"}, {"SERIE", "2026"}, {"NUMFAC", "000040"}, {"TIPFACT", "C"}});
            // Leaves without running the parent's destructors or the rest of the test run, both of
            // which the child inherited as copies.
            _exit(0);
        }
        int status = 0;
        // Waiting for the child makes the order certain: invoice 000040 is saved before the parent
        // goes on to its own write.
        waitpid(pid, &status, 0);
    };
    prompt.answer(data::Answer::Yes);
    try {
        // A number the user typed may not be swapped for another without asking. With no moment
        // left to ask, the issue stops with an error, where a merely proposed number would move on
        // to the next free one.
        emite(true, [](certifications::DatosEmision &d) { d.numero = "000040"; });
        ADD_FAILURE() << "issued under another number";
    } catch (const data::DataError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "El Número de Factura YA Existe");
    }
    EXPECT_EQ(facturas(), 1);   // only the other workstation's
    EXPECT_EQ(apuntes(), 0);
    EXPECT_EQ(emitidas(), 0);
}

// Two workstations prepared certification 1 of one budget: the first issues it, the second is
// told and bills nothing; a save of the stale row is refused the same way.
TEST_F(Emision, ACertificationAnotherWorkstationIssuedMeanwhileIsNotBilledAgain)
{
    ficha(0);
    partida("0001", 100, 10);
    // Prepared first and left unsaved, so the other workstation cannot see this row and also
    // prepares certification 1.
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    ASSERT_TRUE(obra().TabCert->editing());
    {
        // The other workstation, with modules of its own on the same folders.
        Modulos otra(root.path(), folder);
        ASSERT_TRUE(certifications::PreparaCertificacion(*otra.obra, "0001", QDate(2026, 3, 31)).preparada);
        prompt.answer(data::Answer::Yes);
        certifications::DatosEmision d;
        d.numEmp = "001";
        d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
        d.cliente = "00007";
        // An empty interface has no dialog, so the data goes through as given here.
        ASSERT_TRUE(certifications::EmiteCertificacion(*otra.dm, *otra.obra, "0001", d, {}).emitida);
        // Drops what the other workstation was asked, so the entries checked below belong to this
        // one.
        prompt.clear();
    }
    // The same text is expected from a refused issue and from a refused save of the row.
    const QString tomada = "La certificación 1 del presupuesto 0001 la ha guardado o emitido otro puesto mientras se "
                           "preparaba aquí.\r\nNo se ha emitido nada: vuelva a elegir el presupuesto para ver la "
                           "certificación abierta.";
    // The row as this workstation prepared it before the other one issued.
    auto filaVieja = [this] {
        data::Table &t = *obra().TabCert;
        t.append();
        t.fieldByName("NOBRA").setAsString(kObra);
        t.fieldByName("NUMPRE").setAsString("0001");
        t.fieldByName("NUMCERT").setAsInteger(1);
        t.fieldByName("NETO").setAsFloat(1000);
        t.fieldByName("IMPORT").setAsFloat(1000);
        t.fieldByName("TOTACUM").setAsFloat(1000);
    };
    for (bool firme : {false, true}) {
        SCOPED_TRACE(firme);
        // The first pass uses the row really prepared before the other workstation issued; the
        // second finds it cancelled and builds it again.
        if (!obra().TabCert->editing())
            filaVieja();
        prompt.clear();
        prompt.answer(data::Answer::Yes).answer(data::Answer::No);
        EXPECT_FALSE(emite(firme).emitida);
        EXPECT_EQ(prompt.entries().back().text, tomada);
        EXPECT_FALSE(obra().TabCert->editing());
        // One invoice, one entry and one certification, all of them from the other workstation.
        EXPECT_EQ(facturas(), 1);
        EXPECT_EQ(apuntes(), 1);
        EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 1);
    }
    // "&Guardar" of the stale row.
    filaVieja();
    try {
        // The refusal belongs to saving the row itself, not only to the issue, so a plain post is
        // stopped as well. It leaves the row in edit, which is why it is cancelled below.
        obra().TabCert->post();
        ADD_FAILURE() << "saved twice";
    } catch (const data::DataError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), tomada);
    }
    obra().TabCert->cancel();
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 1);
    // The next preparation sees the other workstation's certification and goes on from it.
    certifica("0001", 20);
    // 20 units against the 10 the other workstation certified leave an amount to bill, and the
    // number follows the 1 it saved.
    EXPECT_EQ(certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 4, 30)).numero, 2);
}

// Each child process opens the data root on its own, as another workstation would, and
// issues the certifications of its own works: a firm invoice with the number proposed before
// the others saved theirs, then a proforma.
TEST(EmisionProcesos, SeveralWorkstationsIssuingAtOnceGetDistinctNumbers)
{
    bvtest::TestDataRoot root;
    root.withIni().withGeneral();
    constexpr int kProcesos = 3;
    // Everything the processes need is written before the first fork. Each works has its own NUMP,
    // from 100/2026 to 102/2026, and 10 units at 100, so the processes meet only in the general
    // tables.
    for (int p = 0; p < kProcesos; ++p) {
        const QString carpeta = QStringLiteral("Obra%1").arg(p);
        root.addWorks(carpeta);
        preparaRaiz(root, carpeta, QStringLiteral("%1/2026").arg(p + 100));
        data::Connection w(root.path() + '/' + carpeta);
        escribe(w, "FITPRE.DBF", {{"NUMP", QStringLiteral("%1/2026").arg(p + 100)}, {"NUMERO", "0001"}, {"IVA", 21.0}, {"CODICLI", "00007"}});
        escribe(w, "CODCERT.DBF", {{"NOBRA", QStringLiteral("%1/2026").arg(p + 100)}, {"NUMPRE", "0001"}, {"NIVEL", 9}, {"MASTER", "01"},
                                   {"CAP", "01"}, {"CODIGO", "P1"}, {"ORDEN", 1.0}, {"SUBCAP", "0001"}, {"PREMOB", 100.0},
                                   {"CANTCERT", 10.0}});
    }
    std::vector<pid_t> hijos;
    for (int p = 0; p < kProcesos; ++p) {
        // The connections opened in the loop above are already destroyed, so the child does not
        // inherit their open handles.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                // Each process answers its own questions; the scope puts this prompt in use while
                // the child runs.
                data::ScriptedPrompt prompt;
                data::PromptScope scope(prompt);
                Modulos m(root.path(), root.path() + QStringLiteral("/Obra%1").arg(p));
                for (int vez = 0; vez < 2; ++vez) {
                    // The second round raises the quantity from 10 to 20. Without it nothing new
                    // would be certified and the preparation would fail the child.
                    if (vez == 1) {
                        data::Table c(*m.obra->DBObra, "CODCERT.DBF");
                        c.open();
                        c.first();
                        c.edit();
                        c.fieldByName("CANTCERT").setAsFloat(20);
                        c.post();
                    }
                    if (!certifications::PreparaCertificacion(*m.obra, "0001", QDate(2026, 3, 31)).preparada)
                        throw data::DataError("nada que emitir");
                    certifications::DatosEmision d;
                    d.numEmp = "001";
                    // The first round issues a firm invoice and the second a proforma.
                    d.firme = vez == 0;
                    d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
                    d.cliente = "00007";
                    d.serie = "2026";
                    // Every process proposes 000001, so all but one find it taken. Being equal to
                    // the proposed number it is not a typed one, and the issue takes the next free
                    // number without stopping.
                    d.numero = d.numeroPropuesto = d.firme ? QStringLiteral("000001") : QString();
                    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
                    if (!certifications::EmiteCertificacion(*m.dm, *m.obra, "0001", d, {}).emitida)
                        throw data::DataError("no emitida");
                    prompt.clear();
                }
            } catch (const std::exception &e) {
                // A failed expectation in the child would be noted only in its copy of memory, so
                // the error goes to stderr and the exit code tells the parent.
                fprintf(stderr, "proceso %d: %s\n", p, e.what());
                rc = 1;
            }
            // Skips the destructors of what was inherited from the parent, root among them, which
            // the other processes are still using.
            _exit(rc);
        }
        hijos.push_back(pid);
    }
    for (pid_t pid : hijos) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    data::Connection g(root.general());
    data::Table f(g, "Facturas.dbf");
    f.open();
    QSet<QString> claves;
    for (f.first(); !f.eof(); f.next()) {
        // Company, series and number together identify an invoice, for example 0012026000001.
        const QString clave = f.fieldByName("NUMEMP").asString() + f.fieldByName("SERIE").asString() + f.fieldByName("NUMFAC").asString();
        EXPECT_FALSE(claves.contains(clave)) << clave.toStdString();
        claves.insert(clave);
    }
    EXPECT_EQ(f.recordCount(), 2 * kProcesos);
    // With three processes the firm series must hold 000001 to 000003 and the proforma series the
    // same, so the numbers are not only distinct but without gaps.
    for (int i = 1; i <= kProcesos; ++i) {
        EXPECT_TRUE(claves.contains(QStringLiteral("0012026%1").arg(i, 6, 10, QChar('0'))));
        EXPECT_TRUE(claves.contains(QStringLiteral("001PROF%1").arg(i, 6, 10, QChar('0'))));
    }
    data::Table s(g, "Saldos.dbf");
    s.open();
    // A set keeps each entry number once, so its size equals the number of entries only if no two
    // processes took the same one.
    QSet<int> apuntes;
    for (s.first(); !s.eof(); s.next())
        apuntes.insert(s.fieldByName("NUMAP").asInteger());
    EXPECT_EQ(s.recordCount(), 2 * kProcesos);
    EXPECT_EQ(apuntes.size(), 2 * kProcesos);
    // Every works has both its certifications marked with an invoice that exists.
    for (int p = 0; p < kProcesos; ++p) {
        data::Connection w(root.path() + QStringLiteral("/Obra%1").arg(p));
        data::Table t(w, "TabCert.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), 2);
        for (t.first(); !t.eof(); t.next()) {
            EXPECT_TRUE(t.fieldByName("EMIT").asBoolean());
            // An empty SERIEA means the certification was billed as a proforma, so its series and
            // number are read from the other pair. The key is built like the ones collected from
            // the invoices.
            const QString clave = "001" + (t.fieldByName("SERIEA").asString().isEmpty()
                                               ? t.fieldByName("SERIEB").asString() + t.fieldByName("NUMFRAB").asString()
                                               : t.fieldByName("SERIEA").asString() + t.fieldByName("NUMFRAA").asString());
            EXPECT_TRUE(claves.contains(clave)) << clave.toStdString();
        }
    }
}

// Several workstations issue on one budget over and over, each raising the quantity of an item
// of its own before preparing: every certification number is issued once, each issue has its
// one invoice, and what is billed adds up to what was certified.
TEST(EmisionProcesos, SeveralWorkstationsOnOneBudgetIssueEachCertificationOnce)
{
    bvtest::TestDataRoot root;
    root.withIni().withGeneral();
    const QString carpeta = root.addWorks(QStringLiteral("Casa"));
    preparaRaiz(root);
    // Six processes with eight rounds each make at most 48 issues, and fewer when one issue takes
    // in the raises of several processes.
    constexpr int kProcesos = 6, kVueltas = 8;
    {
        data::Connection w(carpeta);
        escribe(w, "FITPRE.DBF", {{"NUMP", kObra}, {"NUMERO", "0001"}, {"IVA", 21.0}, {"CODICLI", "00007"}});
        // One item per process, told apart by SUBCAP 0001 to 0006, so no process overwrites the
        // quantity of another. The quantities start at 0, so there is nothing to certify until one
        // is raised.
        for (int p = 0; p < kProcesos; ++p)
            escribe(w, "CODCERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NIVEL", 9}, {"MASTER", "01"}, {"CAP", "01"},
                                       {"CODIGO", QStringLiteral("P%1").arg(p)}, {"ORDEN", double(p + 1)},
                                       {"SUBCAP", QStringLiteral("%1").arg(p + 1, 4, 10, QChar('0'))}, {"PREMOB", 100.0},
                                       {"CANTCERT", 0.0}});
    }
    // The children cannot hand their counts back through memory, so each leaves them in a file of
    // its own in this folder.
    const QString cuentas = root.path() + "/cuentas";
    QDir().mkpath(cuentas);
    std::vector<pid_t> hijos;
    for (int p = 0; p < kProcesos; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int emitidas = 0, rechazadas = 0, ocupadas = 0, rc = 0;
            try {
                data::ScriptedPrompt prompt;
                data::PromptScope scope(prompt);
                Modulos m(root.path(), carpeta);
                const QString subcap = QStringLiteral("%1").arg(p + 1, 4, 10, QChar('0'));
                for (int vez = 1; vez <= kVueltas; ++vez) {
                    try {
                        data::Table c(*m.obra->DBObra, "CODCERT.DBF");
                        c.open();
                        if (!c.locate("SUBCAP", {subcap}))
                            throw data::DataError("sin partida");
                        c.edit();
                        // The quantity is the round number, set and not added. A round lost to a
                        // lock is made good by the next one: if round 5 fails, round 6 still
                        // brings the item to 6.
                        c.fieldByName("CANTCERT").setAsFloat(vez);
                        c.post();
                        // Nothing to prepare is normal here: another workstation may have issued
                        // after this item was raised, and so billed the raise already.
                        if (!certifications::PreparaCertificacion(*m.obra, "0001", QDate(2026, 3, 31)).preparada)
                            continue;
                        certifications::DatosEmision d;
                        d.numEmp = "001";
                        // Odd rounds issue proformas and even rounds firm invoices, so both series
                        // are used on the same budget.
                        d.firme = vez % 2 == 0;
                        d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
                        d.cliente = "00007";
                        d.serie = "2026";
                        // The proposal is read just before the issue, and another process may
                        // still take it in between.
                        d.numero = d.numeroPropuesto = d.firme ? certifications::NumeroFirmePropuesto(*m.dm, "001", "2026") : QString();
                        prompt.clear();
                        prompt.answer(data::Answer::Yes).answer(data::Answer::No);
                        // An issue that is not done counts as refused only when the last message
                        // names another workstation; any other reason is an error of the test.
                        if (certifications::EmiteCertificacion(*m.dm, *m.obra, "0001", d, {}).emitida)
                            ++emitidas;
                        else if (prompt.entries().back().text.contains("otro puesto"))
                            ++rechazadas;
                        else
                            throw data::DataError("no emitida: " + prompt.entries().back().text);
                    } catch (const data::DataError &e) {
                        // A lock held by another workstation, or a stale row saved by the next
                        // preparation: this workstation tries again on its next round.
                        const QString texto = QString::fromUtf8(e.what());
                        // Only a lock or a row taken by another workstation is expected. Anything
                        // else goes on to the outer handler and makes the child exit with 1.
                        if (!texto.contains("bloqueado") && !texto.contains("otro puesto"))
                            throw;
                        ++ocupadas;
                        // The error may leave the prepared row in edit. It is dropped so that the
                        // next round prepares from the saved tables.
                        if (m.obra->TabCert->editing())
                            m.obra->TabCert->cancel();
                    }
                }
            } catch (const std::exception &e) {
                fprintf(stderr, "proceso %d: %s\n", p, e.what());
                rc = 1;
            }
            QFile out(cuentas + QStringLiteral("/%1").arg(p));
            if (out.open(QIODevice::WriteOnly)) {
                out.write(QStringLiteral("%1 %2 %3").arg(emitidas).arg(rechazadas).arg(ocupadas).toLatin1());
                out.close();   // _exit flushes nothing
            }
            _exit(rc);
        }
        hijos.push_back(pid);
    }
    for (pid_t pid : hijos) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int emitidas = 0, rechazadas = 0, ocupadas = 0;
    for (int p = 0; p < kProcesos; ++p) {
        QFile in(cuentas + QStringLiteral("/%1").arg(p));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QStringList n = QString::fromLatin1(in.readAll()).split(' ');
        emitidas += n.value(0).toInt();
        rechazadas += n.value(1).toInt();
        ocupadas += n.value(2).toInt();
    }
    // The split between the three counts depends on how the processes happen to run, so it is
    // recorded and printed but only the issued ones are required to be above zero.
    RecordProperty("emitidas", emitidas);
    RecordProperty("rechazadas", rechazadas);
    RecordProperty("ocupadas", ocupadas);
    printf("emisiones: %d emitidas, %d rechazadas por otro puesto, %d con la tabla ocupada\n", emitidas, rechazadas, ocupadas);
    EXPECT_GT(emitidas, 0);

    // Certifications 1..n, each once, all issued but maybe a last one saved open.
    data::Connection w(carpeta);
    data::Table t(w, "TabCert.dbf");
    // The order by certification number lets the walk below compare each row with the number
    // expected next.
    t.setIndexFieldNames("NUMPRE;NUMCERT");
    t.open();
    QSet<QString> facturasCert;
    int esperado = 1, emitidasTabla = 0;
    double importes = 0, netoUltimo = 0;
    // The expected number also advances when an open row is skipped, so a gap or a repeated number
    // shows up at the first row it touches.
    for (t.first(); !t.eof(); t.next(), ++esperado) {
        EXPECT_EQ(t.fieldByName("NUMCERT").asInteger(), esperado);
        if (!t.fieldByName("EMIT").asBoolean()) {
            // A row saved but not issued may only be the last one, since a later preparation would
            // have reused it instead of starting a new number.
            EXPECT_EQ(t.position(), t.recordCount()) << "an open certification before an issued one";
            continue;
        }
        ++emitidasTabla;
        importes += t.fieldByName("IMPORT").asFloat();
        // NETO is to origin, so the value kept from the last issued row is all that was certified
        // on the budget.
        netoUltimo = t.fieldByName("NETO").asFloat();
        facturasCert.insert(t.fieldByName("SERIEA").asString().isEmpty()
                                ? "PROF" + t.fieldByName("NUMFRAB").asString()
                                : t.fieldByName("SERIEA").asString() + t.fieldByName("NUMFRAA").asString());
    }
    EXPECT_EQ(emitidasTabla, emitidas);
    // A set, so two certifications marked with the same invoice would make it smaller than the
    // number issued.
    EXPECT_EQ(facturasCert.size(), emitidas);
    // At most six items with 8 units at 100 each, which is 4,800. It can be less when the last
    // rounds of a process were lost to a lock or a refusal.
    EXPECT_LE(netoUltimo, 100.0 * kProcesos * kVueltas);

    // One invoice per issued certification, and the invoices bill what was certified.
    data::Connection g(root.general());
    data::Table f(g, "Facturas.dbf");
    f.open();
    double facturado = 0;
    QSet<QString> claves;
    for (f.first(); !f.eof(); f.next()) {
        const QString clave = f.fieldByName("SERIE").asString() + f.fieldByName("NUMFAC").asString();
        // Each invoice must belong to an issued certification. With the equal counts checked
        // below, this also means that no certification lacks its invoice.
        EXPECT_TRUE(facturasCert.contains(clave)) << clave.toStdString();
        EXPECT_FALSE(claves.contains(clave)) << clave.toStdString();
        claves.insert(clave);
        facturado += f.fieldByName("IMPBRUT").asFloat();
    }
    EXPECT_EQ(f.recordCount(), emitidas);
    // Each invoice bills the step from the previous net to the new one, so the steps add up to the
    // last net: nets of 100, 300 and 600 are billed as 100, 200 and 300. An amount billed twice or
    // left out would break the sum.
    EXPECT_NEAR(facturado, netoUltimo, 0.005);
    EXPECT_NEAR(importes, netoUltimo, 0.005);
}

} // namespace
