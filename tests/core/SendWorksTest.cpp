// Sending a works to support: what reaches the mail composer, and what is left behind.

#include "core/PimbrelError.h"
#include "core/SendWorks.h"
#include "data/Prompt.h"
#include "platform/ZipFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Runs core::SendWorks against a small works folder on disk, with a lambda in place of the mail
// composer and scripted answers in place of the user. SetUp builds the data root inside a
// temporary folder, request() describes the works in it, and the tests then compare the message
// handed over, the recorded prompts and the fate of the zip. The zip is made outside the fixture's
// folder, so its removal is checked separately. The last tests call the body and folder helpers
// directly.
class SendWorksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tmp.path() + "/Obras";
        QDir().mkpath(root + "/Reforma Calle Mayor");
        QFile f(root + "/Reforma Calle Mayor/Codpre.DBF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("datos");
    }
    core::SendWorksRequest request(const QString &comment = "Revisad el presupuesto")
    {
        // The second field is the folder name under root, which also names the zip; the third is
        // the title that ends up in the subject.
        return {root, "Reforma Calle Mayor", "Reforma de la calle Mayor", "Construcciones Pérez", comment};
    }

    QTemporaryDir tmp;
    QString root;
    // GoogleTest builds a new fixture for each test, so the entry indexes below count from zero.
    data::ScriptedPrompt answers;
};

TEST_F(SendWorksTest, MailsTheZippedFolderAndKeepsTheArchiveForTheMailProgram)
{
    answers.answer(data::Answer::Yes);
    data::PromptScope scope(answers);
    platform::MailMessage sent;
    bool archiveThere = false;
    // The size is read inside the callback, because the archive has to be complete at the moment
    // of the hand-off.
    ASSERT_TRUE(core::SendWorks(request(), [&](const platform::MailMessage &m) {
        sent = m;
        archiveThere = m.attachments.size() == 1 && QFileInfo(m.attachments[0]).size() > 0;
        return platform::MailResult::Sent;
    }));
    EXPECT_EQ(sent.to, core::kSupportAddress);
    EXPECT_EQ(sent.subject, "[Bravonetta] Envío Obra : Reforma de la calle Mayor");
    EXPECT_EQ(sent.body, "Cliente : Construcciones Pérez\nObra : " + root
                             + "/Reforma Calle Mayor\nComentarios : \nRevisad el presupuesto");
    EXPECT_TRUE(archiveThere);
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(QFileInfo(sent.attachments[0]).fileName(), "Reforma Calle Mayor.zip");
    EXPECT_TRUE(sent.attachments[0].startsWith(QDir::tempPath()));
    // The mail program reads the attachment when the user sends the message, after the hand-off.
    EXPECT_TRUE(QFileInfo::exists(sent.attachments[0]));
    platform::RemoveArchivesLeftForExit();
    EXPECT_FALSE(QFileInfo::exists(sent.attachments[0]));
    EXPECT_FALSE(QFileInfo::exists(root + "/Reforma Calle Mayor.zip"));   // nothing left in the data root
    ASSERT_EQ(answers.entries().size(), 2u);
    EXPECT_EQ(answers.entries()[0].caption, "Pregunta");
    EXPECT_EQ(answers.entries()[0].text, "¿ Desea proceder al envío de la obra?");
    EXPECT_EQ(answers.entries()[1].caption, "Aviso");
    EXPECT_EQ(answers.entries()[1].text, "Operación de envío realizada Correctamente");
}

TEST_F(SendWorksTest, ResultsOfTheComposer)
{
    const struct {
        platform::MailResult result;
        const char *caption;
        const char *text;
    } cases[] = {
        {platform::MailResult::Cancelled, "Cancelación", "Operación de envío cancelada por el usuario"},
        {platform::MailResult::Failed, "Error de Programa", "Error MAPI al enviar e-mail"},
    };
    for (const auto &c : cases) {
        // A new prompt for each case keeps the question at index 0 and the result at index 1.
        data::ScriptedPrompt p;
        p.answer(data::Answer::Yes);
        data::PromptScope scope(p);
        QString archive;
        core::SendWorks(request(), [&](const platform::MailMessage &m) {
            archive = m.attachments.value(0);
            return c.result;
        });
        ASSERT_EQ(p.entries().size(), 2u);
        EXPECT_EQ(p.entries()[1].kind, data::MessageKind::Error);
        EXPECT_EQ(p.entries()[1].caption, c.caption);
        EXPECT_EQ(p.entries()[1].text, c.text);
        // Unlike a sent message, a cancelled or failed one loses its archive before SendWorks
        // returns, with no exit cleanup needed.
        EXPECT_FALSE(QFileInfo::exists(archive));
    }
}

TEST_F(SendWorksTest, DeclinedSendsLeaveNothingAndAMissingMailProgramIsTold)
{
    answers.answer(data::Answer::No);
    data::PromptScope scope(answers);
    bool called = false;
    EXPECT_FALSE(core::SendWorks(request(), [&](const platform::MailMessage &) {
        called = true;
        return platform::MailResult::Sent;
    }));
    EXPECT_FALSE(called);

    // No mail program to start: said plainly, with the archive left where the user is told.
    answers.answer(data::Answer::Yes);
    QString archive;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    EXPECT_TRUE(core::SendWorks(request(), [&](const platform::MailMessage &m) -> platform::MailResult {
        archive = m.attachments.value(0);
        throw std::runtime_error("No se puede iniciar el programa de correo (xdg-email)");
    }));
    ASSERT_FALSE(archive.isEmpty());
    // Both runs share one prompt: the declined question, the accepted question, then the error at
    // index 2.
    ASSERT_EQ(answers.entries().size(), 3u);
    EXPECT_EQ(answers.entries()[2].kind, data::MessageKind::Error);
    EXPECT_TRUE(answers.entries()[2].text.startsWith("No se puede iniciar el programa de correo (xdg-email).")) << answers.entries()[2].text.toStdString();
    EXPECT_TRUE(answers.entries()[2].text.contains(archive));
    EXPECT_TRUE(QFileInfo::exists(archive));
    platform::RemoveArchivesLeftForExit();
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(SendWorksTest, LongCommentsAreCutAtTheEndOfTheBody)
{
    const QString body = core::SendWorksBody("Construcciones Pérez", root + "/Reforma Calle Mayor", QString(400, 'x'));
    EXPECT_EQ(body.size(), 255);
    EXPECT_TRUE(body.startsWith("Cliente : Construcciones Pérez\nObra : "));
    // The marker is 15 characters long with its newline, so the comment gets what is left of 255:
    // with the marker at index 89, 255 - 89 - 15 = 151 of the 400 x's survive.
    EXPECT_TRUE(body.endsWith("Comentarios : \n" + QString(255 - body.indexOf("Comentarios : \n") - 15, 'x')));
}

TEST_F(SendWorksTest, OnlyFoldersInsideTheDataRoot)
{
    // The outside folder really exists, so "../Fuera" is refused for its place and not for being
    // absent.
    QDir().mkpath(tmp.path() + "/Fuera");
    for (const char *bad : {"", "../Fuera", "/etc", ".", "No Existe"})
        EXPECT_THROW(core::WorksFolderOf(root, bad), core::Error) << bad;
    // Trailing blanks in the stored name are dropped before the path is built.
    EXPECT_EQ(core::WorksFolderOf(root, "Reforma Calle Mayor  "), root + "/Reforma Calle Mayor");
}

} // namespace
