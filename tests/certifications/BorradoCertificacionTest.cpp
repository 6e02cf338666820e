// Deleting the last certification: with its invoice, lines and client entry; the quantities
// entered for it rolled back; the company's lock on billed certifications; the right to
// delete invoices and the confirmation before an issued invoice goes.

#include "EmisionSupport.h"

#include "certifications/BorradoCertificacion.h"
#include "certifications/CertificacionReglas.h"
#include "core/UsersModule.h"
#include "data/DataError.h"
#include "data/WriteScope.h"

using namespace emision;

namespace {

// Scenes run the real preparation and issue, so a deletion meets the invoices, entries and rows
// that the rules themselves wrote. After escena there are two certifications, two invoices and two
// client entries.
class Borrado : public Fixture {
protected:
    // Item 0001 with 5 units in certification 1 and 3 in certification 2; item 0011 with 4 in
    // certification 2 only; a chapter row. Certification 1 issued with a firm invoice,
    // certification 2 issued as `firme` says.
    void escena(bool firme)
    {
        ficha(0);
        // The chapter gets a CANTCERT of 1 on purpose: the deletion has to leave it null, which a
        // row that started out empty could not show.
        enObra("CODCERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NIVEL", 1}, {"MASTER", "00"}, {"CAP", "01"},
                               {"CODIGO", "01"}, {"ORDEN", 10.0}, {"SUBCAP", "0000"}, {"CANTCERT", 1.0}});
        partida("0001", 100, 5);
        partida("0011", 10, 0);
        // Writes the part of an item that belongs to one certification. ORDEN comes from the
        // item's code, so "0011" gives 11.
        auto cantidad = [this](const QString &subcap, int n, double cant) {
            enObra("RESCERT.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", subcap},
                                   {"NIVEL", 9}, {"ORDEN", subcap.toDouble()}, {"NUMCERT", n}, {"CANT", cant}});
        };
        cantidad("0001", 1, 5);
        certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
        // A firm issue takes two answers, Yes and then No; the issue that is not firm, further
        // down, takes the Yes alone.
        prompt.answer(data::Answer::Yes).answer(data::Answer::No);
        ASSERT_TRUE(emite(true).emitida);
        cantidad("0001", 2, 3);
        cantidad("0011", 2, 4);
        // CANTCERT is the running total over the certifications, while RESCERT holds the share of
        // each: 5 + 3 = 8 for item 0001 and 0 + 4 = 4 for item 0011.
        certifica("0001", 8);
        certifica("0011", 4);
        enObra("MEDICERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", "0011"},
                                {"ORDEN", 11.0}, {"NUMCERT", 2}, {"CANT", 4.0}});
        certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 4, 30));
        prompt.clear();
        prompt.answer(data::Answer::Yes);
        if (firme)
            prompt.answer(data::Answer::No);
        ASSERT_TRUE(emite(firme).emitida);
        // Questions asked while issuing are dropped, so the first text a test reads is the
        // deletion's own.
        prompt.clear();
        ASSERT_EQ(facturas(), 2);
        ASSERT_EQ(apuntes(), 2);
    }
    // Returns the variant and not a number, because the tests tell a null (the chapter) from a
    // zero (an item with nothing left). The search is by SUBCAP alone, which is enough while the
    // scene has one budget with distinct codes.
    QVariant cantcert(const QString &subcap)
    {
        data::Table t(*obra().DBObra, "CODCERT.DBF");
        t.open();
        EXPECT_TRUE(t.locate("SUBCAP", {subcap}));
        return t.fieldByName("CANTCERT").value();
    }
    // The call grants both the roll-back of quantities and the right to delete invoices, so the
    // lock is the one thing left that can refuse. Counting invoices and certifications afterwards
    // shows that the refusal came before any of them was deleted.
    void compruebaBloqueo()
    {
        bloqueaCertificaciones();
        prompt.answer(data::Answer::Yes);
        EXPECT_FALSE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, true));
        EXPECT_EQ(prompt.entries().back().text, "La certificación ha sido facturada y no puede borrarse");
        EXPECT_EQ(prompt.entries().back().caption, "Error de datos");
        EXPECT_EQ(facturas(), 2);
        EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 2);
    }
    // The switch goes through the general module's own Configuracion dataset, so no refresh is
    // needed before the rules read it.
    void bloqueaCertificaciones()
    {
        data::Dataset &c = *dm().Configuracion;
        c.edit();
        c.fieldByName("BLPRECERT").setAsBoolean(true);
        c.post();
    }
};

TEST_F(Borrado, TheLastCertificationGoesWithItsInvoiceAndItsQuantities)
{
    // From this scene the deletion takes 3 off item 0001 (8 to 5) and 4 off item 0011 (4 to 0).
    // RESCERT goes from three rows to the one of certification 1, and MEDICERT loses its single
    // row.
    escena(true);
    prompt.answer(data::Answer::Yes).answer(data::Answer::Yes);   // delete; unlock and delete the invoice
    EXPECT_TRUE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, true));
    EXPECT_EQ(prompt.texts().value(0), "¿ Desea eliminar la última certificación emitida ?");
    EXPECT_EQ(prompt.texts().value(1), "La certificación está facturada (000002/2026).\r\nLa factura 000002/2026 ya se emitió e imprimió.\r\n"
              "¿ Desea desbloquear y eliminar la factura ?");
    // Certification 1 and its invoice stay.
    EXPECT_EQ(facturas(), 1);
    EXPECT_FALSE(factura("2026", "000001", "NUMFAC").isNull());
    EXPECT_TRUE(factura("2026", "000002", "NUMFAC").isNull());
    EXPECT_EQ(apuntes(), 1);
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 1);
    EXPECT_TRUE(certificacion(2, "NUMCERT").isNull());
    // Quantities back to certification 1.
    EXPECT_DOUBLE_EQ(cantcert("0001").toDouble(), 5);
    EXPECT_DOUBLE_EQ(cantcert("0011").toDouble(), 0);
    EXPECT_TRUE(cantcert("0000").isNull());   // the chapter has no quantities of its own
    EXPECT_EQ(cuenta(*obra().DBObra, "RESCERT.dbf"), 1);
    EXPECT_EQ(cuenta(*obra().DBObra, "MEDICERT.DBF"), 0);
    // The next preparation takes number 2 again.
    EXPECT_EQ(certifications::CertificacionAbierta(obra(), "0001"), 2);
}

// A fault at each write of the deletion (the invoice's unlock and delete with its lines, entry
// and due dates, the quantities, the row) leaves every table as it was; then it goes through.
TEST_F(Borrado, AFaultAtAnyWriteLeavesEveryTableAsItWas)
{
    escena(true);
    // A text copy of the rows of eight tables, four in the general database and four in the works
    // folder, because the deletion writes to both and a roll-back has to cover both.
    auto estado = [this] {
        QStringList todo;
        for (const char *t : {"Facturas.dbf", "DetFraCli.dbf", "Saldos.dbf", "Vencimientos.dbf"})
            todo << filasDe(*dm().BravonettaGeneral, t);
        for (const char *t : {"TabCert.dbf", "MEDICERT.DBF", "RESCERT.dbf", "CODCERT.DBF"})
            todo << filasDe(*obra().DBObra, t);
        return todo;
    };
    const QStringList antes = estado();
    int fallos = 0;
    // Round k makes the k-th write fail. The loop has no end condition of its own: it stops at the
    // first round in which k is larger than the number of writes, and that round is the deletion
    // that succeeds.
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        int escrituras = 0;
        auto previa = data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
            // Writes made while restoring are neither counted nor failed, so the roll-back can run
            // to its end.
            if (!restoring && ++escrituras == k)
                throw data::DataError(QStringLiteral("disco lleno"));
        });
        prompt.clear();
        // Every round asks the questions again, so the answers have to be queued again too.
        prompt.answer(data::Answer::Yes).answer(data::Answer::Yes);
        bool fallo = false;
        try {
            EXPECT_TRUE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, true));
        } catch (const data::DataError &) {
            fallo = true;
        }
        // The probe refers to this round's counter, so it must be gone before the round ends,
        // whether by the break or by the next k.
        data::WriteScope::setWriteProbe(previa);
        if (!fallo)
            break;
        ++fallos;
        EXPECT_EQ(estado(), antes);
        // Stops the test if the deletion never gets through, which would otherwise loop for ever.
        ASSERT_LT(k, 60);
    }
    // Guards against an empty pass: were the probe never reached, the first round would succeed
    // and nothing would have been compared.
    EXPECT_GE(fallos, 6);
    EXPECT_EQ(facturas(), 1);
    EXPECT_EQ(apuntes(), 1);
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 1);
    EXPECT_DOUBLE_EQ(cantcert("0001").toDouble(), 5);
}

TEST_F(Borrado, WithoutTheBoxTheQuantitiesStayForTheNextCertification)
{
    escena(false);
    prompt.answer(data::Answer::Yes).answer(data::Answer::Yes);
    // The fourth argument is the box that rolls quantities back, the fifth the right to delete
    // invoices.
    EXPECT_TRUE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", false, true));
    // An invoice that is not firm is numbered in the series PROF, apart from the year's, so it is
    // 000001 although certification 1 already has 000001 of 2026.
    EXPECT_TRUE(factura("PROF", "000001", "NUMFAC").isNull());
    EXPECT_EQ(lineas(), 0);
    // The total stays at 5 + 3 = 8 and all three RESCERT rows remain, ready to be certified again.
    EXPECT_DOUBLE_EQ(cantcert("0001").toDouble(), 8);
    EXPECT_EQ(cuenta(*obra().DBObra, "RESCERT.dbf"), 3);
}

TEST_F(Borrado, AnIssuedInvoiceNeedsTheRightAndTheUsersWord)
{
    escena(true);
    // No right: said, nothing deleted.
    prompt.answer(data::Answer::Yes);
    EXPECT_FALSE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, false));
    EXPECT_EQ(prompt.entries().back().text,
              "La certificación está facturada (000002/2026) y no tiene permiso para borrar facturas.");
    // The user says No to deleting the invoice: nothing deleted either.
    prompt.clear();
    // The Yes accepts deleting the certification, the No refuses deleting its invoice; the second
    // must undo the first as a whole, hence the checks on invoices, entries, certifications and
    // quantities.
    prompt.answer(data::Answer::Yes).answer(data::Answer::No);
    EXPECT_FALSE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, true));
    EXPECT_EQ(facturas(), 2);
    EXPECT_EQ(apuntes(), 2);
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 2);
    EXPECT_DOUBLE_EQ(cantcert("0001").toDouble(), 8);
    // No to the first question.
    prompt.clear();
    prompt.answer(data::Answer::No);
    EXPECT_FALSE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", true, true));
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 2);
}

TEST_F(Borrado, BilledCertificationsAreKeptWhenTheCompanyLocksThem)
{
    escena(true);
    compruebaBloqueo();
}

TEST_F(Borrado, ACertificationBilledAsProformaIsLockedAsWell)
{
    escena(false);
    compruebaBloqueo();
}

TEST_F(Borrado, AnOpenCertificationWithoutInvoiceIsDeletedEvenWhenLocked)
{
    ficha(0);
    partida("0001", 100, 5);
    certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
    // Nothing is issued in this test, so the prepared row is posted here to become a stored
    // certification.
    obra().TabCert->post();
    bloqueaCertificaciones();
    prompt.answer(data::Answer::Yes);
    // Succeeds without the right to delete invoices, since there is no invoice for the right or
    // the lock to protect.
    EXPECT_TRUE(certifications::BorraUltimaCertificacion(dm(), obra(), "0001", false, false));
    EXPECT_EQ(cuenta(*obra().DBObra, "TabCert.dbf"), 0);
}

TEST_F(Borrado, TheRightToDeleteInvoicesIsFullAccessToTheInvoiceRegister)
{
    EXPECT_TRUE(core::PuedeModificarFacturas(dm()));   // no users: everything allowed
    enGeneral("USR.dbf", {{"CODIGO", "002"}, {"NOMBRE", "Ana"}, {"TIPO", 1}});
    // The permission is tied to the menu entry's caption, ampersand and dots included. Level 2 is
    // not enough to change invoices; level 3, set below, is.
    enGeneral("ACCESOS.dbf", {{"CODIGO", "002"}, {"MENU", "C&ontrol de Facturas..."}, {"PERMISO", 2}, {"ACCESO", true}});
    // The user was written through another cursor, so the module's dataset is read again and
    // placed on the row before the rule is asked.
    dm().Usuarios->refresh();
    dm().Usuarios->first();
    EXPECT_FALSE(core::PuedeModificarFacturas(dm()));
    {
        // Only ACCESOS changes here, and the module is not refreshed: the rule has to see the new
        // level by itself.
        data::Table a(*dm().BravonettaGeneral, "ACCESOS.dbf");
        a.open();
        a.first();
        a.edit();
        a.fieldByName("PERMISO").setAsInteger(3);
        a.post();
    }
    EXPECT_TRUE(core::PuedeModificarFacturas(dm()));
}

} // namespace
