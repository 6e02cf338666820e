// The works card in the real program shows its person in charge by full name: the workers'
// calculated name reaches the card through the look-up on the general module's workers.
#include "RunningProgram.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBText.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmFichaObra.h"
#include "workreports/Personal.h"

#include <QApplication>
#include <gtest/gtest.h>

// The third and fourth cases check that a missing part adds no blank: "Ana", "García" and "" must
// give "Ana García", with nothing after it.
TEST(WorkerFullName, TrimmedPartsJoinedBySingleBlanks)
{
    struct Case {
        const char *nom, *llin1, *llin2, *expected;
    } cases[] = {
        {"Ana", "García", "López", "Ana García López"},
        {"  Ana  ", " García ", "López   ", "Ana García López"},
        {"Ana", "García", "", "Ana García"},
        {"", "García", "López", "García López"},
        {"", "", "", ""},
    };
    // The raw parts go into the failure message between bars, so that stray blanks in a failing
    // case can be seen.
    for (const Case &c : cases)
        EXPECT_EQ(workreports::NombreCompleto(QString::fromUtf8(c.nom), QString::fromUtf8(c.llin1), QString::fromUtf8(c.llin2)),
                  QString::fromUtf8(c.expected))
            << c.nom << "|" << c.llin1 << "|" << c.llin2;
}

TEST(WorkerFullName, TheWorksCardShowsItsPersonInCharge)
{
    data::ScriptedPrompt answers;
    // Queued before the program is built, so that the answer is ready whenever the start asks.
    answers.answer(data::Answer::No);   // no default VAT rates yet: not now
    RunningProgram program(answers);
    ASSERT_TRUE(program.session.main);
    data::Table &personal = *program.session.general->Personal;
    personal.append();
    personal.fieldByName("CODI").setAsString("00007");
    personal.fieldByName("NOM").setAsString("Ana");
    personal.fieldByName("LLIN1").setAsString("García");
    personal.fieldByName("LLIN2").setAsString("López");
    personal.post();

    // The worker is posted before the card opens, so the look-up finds the row from the start.
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    QApplication::processEvents();
    ASSERT_TRUE(FrmFichaObra);
    data::Table &ficha = *FrmFichaObra->DMObra->FitObra;
    ficha.edit();
    // The short code "7" is entered for the worker stored as "00007"; the name expected below can
    // only appear if the two are matched.
    ficha.fieldByName("RESPONS").setAsString("7");
    ficha.post();
    QApplication::processEvents();
    EXPECT_EQ(ficha.fieldByName("NOMRESPONSABLE").asString(), "Ana García López");
    EXPECT_EQ(FrmFichaObra->NomPersonal->text().trimmed(), "Ana García López");
}
