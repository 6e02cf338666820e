// The client register: codes, the tax id guard, deleting, addresses, the VAT change, and the
// links the card hands to the desktop.

#include "SalesFixture.h"
#include "sales/ClientRules.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

// Stands in for the open client card: the rules ask it whether it is open and tell it to focus the
// name, and the tests count those calls.
class Clients : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        SalesModule::SetUp();
        // Reads cardOpen at each call, so a test can close the card halfway through.
        clientCardHooks().fichaAbierta = [this] { return cardOpen; };
        clientCardHooks().focoNombre = [this] { ++focusName; };
    }
    void TearDown() override
    {
        // The hooks are shared and capture this fixture, so they are emptied before it goes; a
        // later test would otherwise call into a destroyed object.
        clientCardHooks() = {};
        SalesModule::TearDown();
    }
    bool cardOpen = true;
    int focusName = 0;
};

TEST_F(Clients, NewClientCodePassesOverCodesWithLetters)
{
    data::Table &c = *dm->Clientes;
    c.append();
    EXPECT_EQ(c["CODI"].asString(), "00001");
    EXPECT_EQ(focusName, 1);
    c.cancel();
    {
        // Writes through a separate table, so the module's rules for new clients do not touch
        // these codes. The lock is held over the whole batch.
        data::Table t(*dm->BravonettaGeneral, "CLIENTES.dbf");
        t.open();
        t.lockTable();
        for (int i = 1; i <= 99; ++i) {
            t.append();
            t["CODI"].setAsString(QString("%1").arg(i, 5, 10, QChar('0')));
            t.post();
        }
        t.append();
        // Sorts after the numeric codes, so the search for the next one meets it first and has to
        // pass over it to reach 00099.
        t["CODI"].setAsString("ABC00");
        t.post();
        t.unlockTable();
    }
    // This cursor was open before the rows were written; the next code is looked up in it.
    dm->ClientesAux->refresh();
    c.append();
    EXPECT_EQ(c["CODI"].asString(), "00100");
    c.cancel();
    // Without the card, a new row gets no code.
    cardOpen = false;
    c.append();
    EXPECT_TRUE(c["CODI"].asString().isEmpty());
    c.cancel();
}

TEST_F(Clients, NoWholeNumberCodeEndsTheScanAtTheFirstRow)
{
    addClient("AAAAA", "Uno");
    addClient("BBBBB", "Dos");
    // Codes exist but none is a whole number, so numbering starts from 1.
    EXPECT_EQ(SiguienteCodigoCliente(*dm->ClientesAux), "00001");
}

TEST_F(Clients, TypedCodes)
{
    // With the card closed an append gives no code, so each case starts from an empty one.
    cardOpen = false;
    data::Table &c = *dm->Clientes;
    struct Case {
        const char *typed, *code, *cuenta;
    };
    // Codes are filled with zeros on the left to five characters, letters included, and the ledger
    // account is 43000 followed by that code: 12 becomes 00012 and 4300000012.
    const Case cases[] = {{"12", "00012", "4300000012"}, {"AB", "000AB", "43000000AB"}, {"7", "00007", "4300000007"}};
    for (const Case &k : cases) {
        c.append();
        c["CODI"].setAsString(k.typed);
        EXPECT_EQ(c["CODI"].asString(), k.code);
        EXPECT_EQ(c["CTACBLE"].asString(), k.cuenta);
        c["NOM"].setAsString(QString("Cliente ") + k.code);
        c.post();
    }
    // An empty code gives the next one, without the ledger account.
    c.append();
    c["CODI"].setAsString("");
    // One more than 00012, the highest numeric code, although 000AB sorts after it.
    EXPECT_EQ(c["CODI"].asString(), "00013");
    EXPECT_TRUE(c["CTACBLE"].asString().isEmpty());
    c.cancel();
}

TEST_F(Clients, TypingAnotherCodeOnAStoredClient)
{
    addClient("00003", "Tres");
    addClient("00007", "Siete");
    data::Table &c = *dm->Clientes;
    // Existing code, nothing changed: moves there.
    ASSERT_TRUE(c.locate("CODI", {"00003"}));
    c.edit();
    // The typed 7 is completed to 00007 before it is looked up. As that client exists, the edit
    // ends and the cursor moves there.
    c["CODI"].setAsString("7");
    EXPECT_EQ(c.state(), data::DatasetState::Browse);
    EXPECT_EQ(c["NOM"].asString(), "Siete");

    // With unsaved changes the user is asked first; No drops them and moves.
    ASSERT_TRUE(c.locate("CODI", {"00003"}));
    c.edit();
    c["NOM"].setAsString("Tres cambiado");
    // The answer has to be queued first, because assigning the code below is what asks the
    // question.
    answers.answer(data::Answer::No);
    c["CODI"].setAsString("7");
    EXPECT_EQ(answers.texts().value(0), "Clientes\n¿ Desea Guardar los cambios ?");
    EXPECT_EQ(c["NOM"].asString(), "Siete");
    ASSERT_TRUE(c.locate("CODI", {"00003"}));
    EXPECT_EQ(c["NOM"].asString(), "Tres");

    // Yes saves them before the move.
    c.edit();
    c["NOM"].setAsString("Tres guardado");
    answers.clear();
    answers.answer(data::Answer::Yes);
    c["CODI"].setAsString("7");
    ASSERT_TRUE(c.locate("CODI", {"00003"}));
    EXPECT_EQ(c["NOM"].asString(), "Tres guardado");

    // Cancel stays on the client with what was typed.
    c.edit();
    c["NOM"].setAsString("Sin guardar");
    answers.clear();
    answers.answer(data::Answer::Cancel);
    // Cancel is reported by an exception out of the assignment, which leaves both the edit and the
    // typed name in place.
    EXPECT_THROW(c["CODI"].setAsString("7"), data::AbortError);
    EXPECT_EQ(c.state(), data::DatasetState::Edit);
    EXPECT_EQ(c["NOM"].asString(), "Sin guardar");
    c.cancel();

    // A new code over a stored client starts a new client; the stored one keeps its code.
    c.edit();
    // No client has 00009, so the row under edit is not renamed: a new one is begun. That is why
    // three clients are counted at the end.
    c["CODI"].setAsString("9");
    EXPECT_EQ(c.state(), data::DatasetState::Insert);
    EXPECT_EQ(c["CTACBLE"].asString(), "4300000009");
    c["NOM"].setAsString("Nueve");
    c.post();
    EXPECT_TRUE(c.locate("CODI", {"00003"}));
    EXPECT_EQ(c.recordCount(), 3);
}

TEST_F(Clients, DuplicateTaxIdIsAskedAbout)
{
    addClient("00001", "Uno", 0, "B12345678");
    addClient("00002", "Dos", 0, "");
    data::Table &c = *dm->Clientes;
    ASSERT_TRUE(c.locate("CODI", {"00002"}));
    c.edit();
    answers.answer(data::Answer::Yes);
    // Yes keeps the duplicate and the edit goes on, still on client 00002.
    c["CIF"].setAsString("B12345678");
    EXPECT_EQ(answers.texts().value(0),
              "Este CIF ya está asignado a otro cliente - Uno(00001)\r\n¿ Desea dar de alta un nuevo cliente con el mismo CIF ?");
    EXPECT_EQ(c["CIF"].asString(), "B12345678");
    c.cancel();

    answers.clear();
    c.edit();
    answers.answer(data::Answer::No);
    // No drops the edit and moves to the client who already has the tax id, 00001. The checks that
    // follow start from there.
    c["CIF"].setAsString("B12345678");
    EXPECT_EQ(c.state(), data::DatasetState::Browse);
    EXPECT_EQ(c["CODI"].asString(), "00001");
    // The client's own CIF again asks nothing; clearing it neither.
    answers.clear();
    c.edit();
    c["CIF"].setAsString("B12345678");
    c["CIF"].setAsString("");
    EXPECT_TRUE(answers.texts().isEmpty());
    c.cancel();
    // The rules share this cursor, and the search for the next code reads it too, so it must be
    // back in code order after the tax id lookups.
    EXPECT_EQ(dm->ClientesAux->indexFieldNames(), "CODI");
}

TEST_F(Clients, DeletingAClient)
{
    addClient("00001", "Uno");
    addClient("00002", "Dos");
    // Writes the address through its own table, which lets a test choose the kind; the module's
    // cursor would fill in the current client and kind C.
    auto address = [&](const QString &codi, const QString &tipo) {
        data::Table t(*dm->BravonettaGeneral, "DIRECCIONES.dbf");
        t.open();
        t.append();
        t["CODI"].setValue(codi);
        t["TIPO"].setValue(tipo);
        t.post();
    };
    address("00002", "C");
    address("00002", "C");
    address("00002", "P");   // a supplier with the same code
    data::Table &s = *dm->Saldos;
    s.append();
    s["TIPCUEN"].setAsString("C");
    s["CODI"].setAsString("00001");
    s["NUMAP"].setAsInteger(1);
    s.post();

    data::Table &c = *dm->Clientes;
    ASSERT_TRUE(c.locate("CODI", {"00001"}));
    // No answer is queued: a client with entries is refused outright, before the question about
    // deleting.
    EXPECT_THROW(c.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "No se puede eliminar el Cliente. Tiene Saldos Asociados.");

    ASSERT_TRUE(c.locate("CODI", {"00002"}));
    answers.clear();
    answers.answer(data::Answer::Yes);
    c.deleteRecord();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar el Cliente Dos?");
    EXPECT_EQ(answers.texts().size(), 1);   // the addresses go without a question
    data::Table t(*dm->BravonettaGeneral, "DIRECCIONES.dbf");
    t.open();
    // Two of the three addresses go with the client. The one left has the same code but belongs to
    // a supplier, so deleting must match the kind as well.
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t["TIPO"].asString(), "P");
}

TEST_F(Clients, NewAddressBelongsToTheCurrentClient)
{
    addClient("00004", "Cuatro");
    data::Table &c = *dm->Clientes;
    // The new address takes its code from the client under this cursor, so the cursor must be
    // placed before the append.
    ASSERT_TRUE(c.locate("CODI", {"00004"}));
    data::Table &d = *dm->Direcciones;
    d.append();
    EXPECT_EQ(d["CODI"].asString(), "00004");
    EXPECT_EQ(d["TIPO"].asString(), "C");
    EXPECT_TRUE(d["MOSTRAR"].asBoolean());
    d.post();
    answers.answer(data::Answer::No);
    // Declining stops the deletion with an exception, as it does for clients.
    EXPECT_THROW(d.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la dirección del Contacto ?");
}

TEST_F(Clients, VatChangeTouchesOnlyTheExactOldRate)
{
    cardOpen = false;
    const double rates[] = {16, 16.5, 16, 21};
    int i = 0;
    for (double r : rates) {
        addClient(QString("%1").arg(++i, 5, 10, QChar('0')), "C");
        data::Table &c = *dm->Clientes;
        // Codes are given in ascending order, so the last row is the client just added.
        c.last();
        c.edit();
        c["IVADEF"].setAsFloat(r);
        c.post();
    }
    // Only the two clients at exactly 16 are changed and counted. The one at 16.5 would be caught
    // if the rate were compared rounded down.
    EXPECT_EQ(CambiaIvaClientes(*dm, 16, 21), 2);
    data::Table &c = *dm->Clientes;
    QList<double> after;
    for (c.first(); !c.eof(); c.next())
        after << c["IVADEF"].asFloat();
    EXPECT_EQ(after, (QList<double>{21, 16.5, 21, 21}));
}

TEST(ClientLinks, OnlyWebAndMailLinksReachTheDesktop)
{
    struct Case {
        const char *typed, *web, *mail;
    };
    const Case cases[] = {
        {"www.empresa.es", "http://www.empresa.es", ""},
        {"https://empresa.es/contacto", "https://empresa.es/contacto", ""},
        {"info@empresa.es", "", "mailto:info@empresa.es"},
        {"mailto:info@empresa.es", "", "mailto:info@empresa.es"},
        {"file:///etc/passwd", "", ""},
        {"javascript:alert(1)", "", ""},
        {"smb://servidor/datos", "", ""},
        {"   ", "", ""},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(EnlaceWeb(k.typed), QString(k.web)) << k.typed;
        EXPECT_EQ(EnlaceCorreo(k.typed), QString(k.mail)) << k.typed;
    }
}

TEST_F(Clients, LabelFromTheClientsData)
{
    addClient("00001", "Uno", 0, "B1");
    data::Table &c = *dm->Clientes;
    c.first();
    c.edit();
    c["DIRECCIO"].setAsString("Calle Mayor 1");
    c["CP"].setAsString("08001");
    c["POBLACIO"].setAsString("Barcelona");
    // The label is built from the row still being edited, so values not yet saved count. The third
    // line stays blank, and the postcode and town share one line.
    EXPECT_EQ(EtiquetaCliente(c), "Uno\r\nB1\r\n\r\nCalle Mayor 1\r\n08001 - Barcelona\r\n");
    c.cancel();
}

} // namespace
