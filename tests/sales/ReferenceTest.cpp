// Banks, payment methods and currencies: account checks, the code rule of payment methods,
// the euro row, delete questions.

#include "SalesFixture.h"
#include "core/PimbrelIdent.h"
#include "sales/ReferenceRules.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

// Checks the rules that the reference tables apply to typed data: control digits of bank accounts,
// codes of payment methods, the currency table and the questions before deleting. The first test
// calls the digit calculation on its own; the others work on the module's tables, where setting a
// field or deleting a row can itself move the cursor, ask a question or abort. Answers are queued
// before the action that asks, and the texts shown are read back afterwards.
TEST(AccountCheck, ControlDigits)
{
    struct Case {
        const char *entidad, *oficina, *cuenta, *digitos;
    };
    // The first digit covers bank and branch, the second the account. For 1234 5678 the weighted
    // sum is 231, a multiple of 11, which gives 0; for 1234567890 it is 280, remainder 5, and 11 -
    // 5 = 6: hence 06. A part that is too short or has a letter gives an empty result.
    const Case cases[] = {{"9876", "5432", "1098765432", "87"},
                          {"1234", "5678", "1234567890", "06"},
                          {"2100", "0418", "0200051332", "45"},
                          {"123", "5678", "1234567890", ""},
                          {"12a4", "5678", "1234567890", ""}};
    for (const Case &k : cases)
        EXPECT_EQ(DigitosControl(k.entidad, k.oficina, k.cuenta), QString(k.digitos)) << k.entidad;
}

class Reference : public sales_test::SalesModule {};

TEST_F(Reference, BankAccountCheckOfTheBanksWindow)
{
    data::Table &b = *dm->Bancos;
    b.append();
    b["BANC"].setAsString("0001");
    b["ENTITAT"].setAsString("1234");
    b["SUCUR"].setAsString("5678");
    b["NUMCCC"].setAsString("1234567890");
    b.post();
    // Empty D.C.: filled in with its leading zero.
    EXPECT_TRUE(VerificaCCCBanco(b));
    EXPECT_EQ(b["DC"].asString(), "06");
    // The row was already posted when the check filled in the digits, so they need a post of their
    // own.
    b.post();

    b.edit();
    b["ENTITAT"].setAsString("9876");
    b["SUCUR"].setAsString("5432");
    b["NUMCCC"].setAsString("1098765432");
    b["DC"].setAsString("86");
    // The account gives 87. Wrong digits are reported along with the right ones but left as typed,
    // unlike empty ones, which are filled in.
    EXPECT_FALSE(VerificaCCCBanco(b));
    EXPECT_EQ(answers.texts().value(0), "Dígito de control erróneo (87)");
    EXPECT_EQ(answers.entries().at(0).caption, "Error de Datos");
    EXPECT_EQ(b["DC"].asString(), "86");   // not changed
    b["DC"].setAsString("87");
    // Forgets the earlier message, so that the next check sees only new ones.
    answers.clear();
    EXPECT_TRUE(VerificaCCCBanco(b));
    EXPECT_TRUE(answers.texts().isEmpty());

    // A wrong IBAN check: the right code is shown.
    b["IBANPAIS"].setAsString("ES");
    b["IBANDC"].setAsString("00");
    // A wrong IBAN code only brings up a message: the check still returns true, whereas wrong
    // account digits make it fail.
    EXPECT_TRUE(VerificaCCCBanco(b));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().at(0).startsWith("Error en el código IBAN."));
    b.cancel();
}

TEST_F(Reference, PaymentMethodAccountAndIbanDigits)
{
    data::Table &f = *dm->FormaPago;
    f.append();
    f["CODIGO"].setAsString("001");
    f["BANC"].setAsString("9876");
    f["SUCUR"].setAsString("5432");
    f["DC"].setAsString("86");
    f["CCC"].setAsString("1098765432");
    f["IBANPAIS"].setAsString("ES");
    // The IBAN digits are calculated over the whole account, control digits included, so nothing
    // is completed while these are wrong. With 87 in place the same call succeeds.
    EXPECT_FALSE(CompletaIbanDC(f, kCuentaFormaPago));
    EXPECT_FALSE(VerificaCuenta(f, kCuentaFormaPago));
    EXPECT_EQ(answers.texts().value(0), "Número de Cuenta no válido.");
    f["DC"].setAsString("87");
    EXPECT_TRUE(CompletaIbanDC(f, kCuentaFormaPago));
    const QString dc = f["IBANDC"].asString();
    EXPECT_EQ(dc, core::IBANCheckDigits("ES", "9876", "5432", "87", "1098765432"));
    answers.clear();
    EXPECT_TRUE(VerificaCuenta(f, kCuentaFormaPago));
    EXPECT_TRUE(answers.texts().isEmpty());
    f.post();
}

TEST_F(Reference, TypedPaymentMethodCodeFindsOrStartsAMethod)
{
    addFormaPago("001", 1, 0, 0);
    addFormaPago("002", 2, 30, 30);
    data::Table &f = *dm->FormaPago;
    ASSERT_TRUE(f.locate("CODIGO", {"001"}));
    // Typing an existing code while editing another method moves there; nothing changes.
    f.edit();
    // Setting the field does the move: the edit ends and the cursor stands on method 002, with its
    // own two due dates.
    f["CODIGO"].setAsString("002");
    EXPECT_EQ(f.state(), data::DatasetState::Browse);
    EXPECT_EQ(f["CODIGO"].asString(), "002");
    EXPECT_EQ(f["NUMVTOS"].asInteger(), 2);
    // A new code over a stored method starts a new one.
    f.edit();
    f["CODIGO"].setAsString("003");
    EXPECT_EQ(f.state(), data::DatasetState::Insert);
    f["DESC"].setAsString("Nueva");
    f.post();
    // Method 002, which was being edited when 003 was typed, keeps its description, and there are
    // now three rows.
    ASSERT_TRUE(f.locate("CODIGO", {"002"}));
    EXPECT_EQ(f["DESC"].asString(), "Forma 002");
    EXPECT_EQ(f.recordCount(), 3);
    // Unsaved changes are asked about before the move; Cancel stays.
    f.edit();
    f["DESC"].setAsString("Cambiada");
    answers.answer(data::Answer::Cancel);
    // Cancel throws out of the assignment itself. The row stays in edit with the changed
    // description, until the cancel below drops it.
    EXPECT_THROW(f["CODIGO"].setAsString("001"), data::AbortError);
    EXPECT_EQ(f["DESC"].asString(), "Cambiada");
    f.cancel();
}

TEST_F(Reference, EuroRowAndDeleteQuestions)
{
    data::Table &m = *dm->Monedas;
    // The test adds no currency: the row is there once the module is open. Closing and opening the
    // table again must not add a second one.
    ASSERT_EQ(m.recordCount(), 1);
    m.first();
    EXPECT_EQ(m["CODDIV"].asString(), "EUR");
    EXPECT_EQ(m["SIGLA"].asString(), "€");
    m.close();
    m.open();
    EXPECT_EQ(m.recordCount(), 1);

    addFormaPago("001", 1, 0, 0);
    answers.answer(data::Answer::No);
    dm->FormaPago->first();
    // The question comes from the deletion itself, and No aborts it with an exception, as Cancel
    // does for the bank below.
    EXPECT_THROW(dm->FormaPago->deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la forma de Pago seleccionada ?");

    data::Table &b = *dm->Bancos;
    b.append();
    b["BANC"].setAsString("0001");
    b.post();
    answers.clear();
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(b.deleteRecord(), data::AbortError);
    // The row survived the cancelled attempt, so this second one has something to delete.
    answers.answer(data::Answer::Yes);
    b.deleteRecord();
    EXPECT_EQ(b.recordCount(), 0);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la el Banco Seleccionado ?");
}

} // namespace
