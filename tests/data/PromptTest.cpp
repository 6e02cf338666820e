/*
 * Checks a prompt that takes its replies from a script, calling it through data::prompt() as
 * application code would. A PromptScope puts the local ScriptedPrompt behind that function, and
 * being declared after it, is destroyed first. Replies and the cancel point are set before the
 * calls that use them.
 */
#include "data/DataError.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ScriptedPrompt, AnswersFromTheQueueAndRecordsEveryMessage)
{
    data::ScriptedPrompt p;
    data::PromptScope scope(p);
    p.answer(data::Answer::Yes).answer(data::Answer::No);
    EXPECT_TRUE(data::prompt().confirm("¿ Desea eliminar la empresa ?"));
    EXPECT_FALSE(data::prompt().confirm("¿ Desea imprimir la factura ?"));
    data::prompt().error("No se puede eliminar la Empresa Principal");
    data::prompt().inform("Proceso realizado");
    data::prompt().warn("Cuidado");
    ASSERT_EQ(p.entries().size(), 5u);
    // Entries follow call order, questions included: 0 and 1 are the confirms, 2 to 4 the
    // messages.
    EXPECT_EQ(p.entries()[0].caption, QString("Confirmación"));
    EXPECT_EQ(p.entries()[2].caption, QString("Error"));
    EXPECT_EQ(p.entries()[3].caption, QString("Información"));
    EXPECT_EQ(p.entries()[4].caption, QString("Aviso"));
    EXPECT_EQ(p.texts()[1], QString("¿ Desea imprimir la factura ?"));
}

TEST(ScriptedPrompt, AnUnforeseenQuestionFailsLoudly)
{
    data::ScriptedPrompt p;
    data::PromptScope scope(p);
    // No answer was queued, so confirm throws instead of choosing one.
    EXPECT_THROW(data::prompt().confirm("¿ Borrar Registro ?"), data::DataError);
}

TEST(ScriptedPrompt, ProgressCancelsWhenScripted)
{
    data::ScriptedPrompt p;
    data::PromptScope scope(p);
    // With 2, the check after the first step passes and the one after the second throws.
    p.cancelProgressAfter(2);
    auto progress = data::prompt().beginProgress("Reindexación de Ficheros", 10);
    progress->step();
    EXPECT_NO_THROW(progress->checkCancelled());
    progress->step();
    try {
        progress->checkCancelled();
        FAIL() << "no cancel";
    } catch (const data::OperationCancelled &e) {
        EXPECT_EQ(e.message(), QString("Operación Cancelada por el usuario"));
    }
}
