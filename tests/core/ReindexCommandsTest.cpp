// The reindex commands on a fresh data root: what each rebuilds, the progress callbacks they
// drive, a cancel that is reported as one, folders that are passed over, the works register's
// ACTIVA after the general rebuild, and the tables freed and taken back.

#include "StartUpFixture.h"
#include "works/WorksTestRoot.h"

#include "core/DatabaseRebuild.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmReindexa.h"
#include "xbase/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct Call {
    int position, total;
    QString name;
};

class Reindex : public startup_test::ProgramFolder {
protected:
    // The base class goes first, and the database and ini file are put in place before TDMGeneral
    // is created on the same folder.
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        dm = std::make_unique<TDMGeneral>(root);
    }
    // The hook is global and the tests set it to lambdas that refer to their own local variables,
    // so it must not outlive the test.
    void TearDown() override
    {
        ObraEnCursoHook = nullptr;
        dm.reset();
    }

    // Makes the folder and fills it with the works tables, but adds no row to the register; a test
    // does that itself if the command has to find the folder there. A nested path works as well.
    QString works(const QString &folder)
    {
        const QString path = root + folder;
        QDir().mkpath(path);
        RebuildObra(path, {}, false);
        return path;
    }

    // The command's own callback, recorded; Cancel is pressed before the call `cancelAt`.
    ReindexaCallback recording(int cancelAt = -1)
    {
        // One label is stored for each call, empty if there is no form, so `labels` and `calls`
        // share their indexes. The count for `cancelAt` starts at 1 and runs over the whole
        // command, not per folder. The click comes before ReindexaFileProgress, so the same call
        // already reports the cancel.
        return [this, cancelAt](int position, int total, const QString &name) {
            calls.push_back({position, total, name});
            labels << (FrmReindexa ? FrmReindexa->NomObraLbl->text() : QString());
            if (int(calls.size()) == cancelAt)
                FrmReindexa->CancelBtn->click();
            return ReindexaFileProgress(position, total, name);
        };
    }
    // Each rebuild opens with a call at position 0, so this counts the rebuilds begun, whether or
    // not they were finished.
    int starts() const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.position == 0;
        return n;
    }

    std::unique_ptr<TDMGeneral> dm;
    std::vector<Call> calls;
    QStringList labels;
};

TEST_F(Reindex, GeneralTablesRebuiltWithTheCallbackProtocolAndEveryWorksActive)
{
    workstest::addObra(*dm->Obras, "001/2026", "Casa", false, "Casa");
    dm->Obras->append();   // a works whose ACTIVA was never written
    dm->Obras->fieldByName("NUMP").setAsString("002/2026");
    dm->Obras->post();
    ASSERT_TRUE(dm->Obras->fieldByName("ACTIVA").isNull());
    // Opened on purpose: the command closes the tables and takes them back, except this dataset,
    // which must be found closed at the end.
    dm->FichaObras->open();
    // Stands on the second works, since a register merely reopened would be on its first row and
    // the check for the restored position would prove nothing.
    ASSERT_TRUE(dm->Obras->locate("NUMP", {"002/2026"}));

    // Queued before the command runs, because the command asks its question inside the call.
    answers.answer(data::Answer::Yes);
    ReindexarFicherosComunes(*dm, recording());
    // The register stands on the same works as before.
    EXPECT_EQ(dm->Obras->fieldByName("NUMP").asString(), "002/2026");

    // (0, Total, "") first, then one call per table numbered from 1.
    ASSERT_EQ(calls.size(), 79u);
    EXPECT_EQ(calls[0].position, 0);
    EXPECT_EQ(calls[0].total, 78);
    EXPECT_EQ(calls[0].name, QString());
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].position, int(i));
        EXPECT_EQ(calls[i].total, 78);
        EXPECT_FALSE(calls[i].name.isEmpty());
    }
    EXPECT_EQ(labels.last(), "Reindexación de Ficheros Comunes");
    // The form is gone and its global pointer cleared once the command returns.
    EXPECT_EQ(FrmReindexa, nullptr);

    EXPECT_EQ(answers.texts().last(), kReindexOkComunes);
    // Taken back, except the works card dataset; no works without ACTIVA; the false stays.
    EXPECT_TRUE(dm->Obras->active());
    EXPECT_TRUE(dm->Usuarios->active());
    EXPECT_FALSE(dm->FichaObras->active());
    QStringList activa;
    for (dm->Obras->first(); !dm->Obras->eof(); dm->Obras->next())
        activa << dm->Obras->fieldByName("NUMP").asString() + "=" + (dm->Obras->fieldByName("ACTIVA").isNull() ? "null"
                                                          : dm->Obras->fieldByName("ACTIVA").asBoolean() ? "T" : "F");
    EXPECT_EQ(activa, QStringList({"001/2026=F", "002/2026=T"}));
}

TEST_F(Reindex, CancelledGeneralRebuildSaysSoAndStillTakesEverythingBack)
{
    dm->Obras->append();
    dm->Obras->fieldByName("NUMP").setAsString("002/2026");
    dm->Obras->post();

    answers.answer(data::Answer::Yes);
    // The fourth call carries position 3, as the first one carries 0.
    ReindexarFicherosComunes(*dm, recording(4));

    EXPECT_EQ(calls.size(), 4u);   // stopped at the call that saw the cancel
    const QStringList texts = answers.texts();
    // The question, the notice of the cancel and the closing message, in that order.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], "Operación cancelada por el usuario");
    EXPECT_EQ(texts[2], kReindexCanceladoComunes);
    EXPECT_FALSE(texts.contains(kReindexOkComunes));
    EXPECT_TRUE(dm->Obras->active());
    dm->Obras->first();
    // The missing ACTIVA is filled in even though the rebuild was cut short.
    EXPECT_TRUE(dm->Obras->fieldByName("ACTIVA").asBoolean());
}

TEST_F(Reindex, EveryWorksFolderThatExistsIsRebuiltAndTheRestPassedOver)
{
    const auto hasCodpre = [](const QString &folder) {
        return !QDir(folder).entryList(QDir::Files).filter(QRegularExpression("^codpre\\.dbf$", QRegularExpression::CaseInsensitiveOption)).isEmpty();
    };
    works("Defs_Fox");
    const QString casa = works("Casa");
    works("2014_Piso");
    const QString anidada = works("Anidada/Casa");
    // Removes CODPRE from two folders as a marker: it must come back in Casa, which is rebuilt,
    // and stay away in Anidada/Casa, which is not. The name is compared without regard to case, as
    // in hasCodpre.
    for (const QString &f : {casa, anidada})
        for (const QString &file : QDir(f).entryList(QDir::Files))
            if (file.compare("codpre.dbf", Qt::CaseInsensitive) == 0)
                QFile::remove(f + "/" + file);
    // Only the first and last of these rows lead to a rebuild. In between are a folder that does
    // not exist, an empty location and a location that is a path and not a plain folder name.
    workstest::addObra(*dm->Obras, "001/2026", "Casa", true, "Casa");
    workstest::addObra(*dm->Obras, "002/2026", "Perdida", true, "Sin carpeta");
    workstest::addObra(*dm->Obras, "003/2026", "", true, "Sin ubicación");
    workstest::addObra(*dm->Obras, "004/2026", "Anidada/Casa", true, "Ruta");
    workstest::addObra(*dm->Obras, "005/2026", "2014_Piso", true, "Piso");

    answers.answer(data::Answer::Yes);
    ReindexarTodasLasObras(*dm, recording());

    // Defs_Fox, Casa and 2014_Piso, 19 tables each.
    EXPECT_EQ(starts(), 3);
    // Each rebuild makes 20 calls, the opening one and 19 tables, so labels 0, 20 and 40 belong to
    // the three opening calls. The number in the label is the row's place in the register, not a
    // count of rebuilds, which is why it jumps from 1 to 5.
    ASSERT_EQ(calls.size(), 3u * 20u);
    EXPECT_EQ(labels[0], "Defs_Fox");
    EXPECT_EQ(labels[20], "(1 de 5) 001/2026 - Casa");
    EXPECT_EQ(labels[40], "(5 de 5) 005/2026 - Piso");
    EXPECT_TRUE(hasCodpre(casa));
    // Nothing was made in the data root itself, nor through a path in the register.
    EXPECT_TRUE(QDir(root).entryList({"*.dbf", "*.DBF"}, QDir::Files).isEmpty());
    EXPECT_FALSE(hasCodpre(anidada));
    EXPECT_EQ(answers.texts().last(), kReindexOkObras);
    EXPECT_EQ(FrmReindexa, nullptr);
}

TEST_F(Reindex, ValuesTheNewLayoutCannotTakeAreShownAfterTheRebuild)
{
    // A works whose certification table keeps its net amount as text, one of them no number.
    const QString casa = works("Casa");
    // QDir matches name filters without regard to case by default, so this also finds TABCERT.DBF
    // and its companion files.
    for (const QString &file : QDir(casa).entryList({"tabcert.*"}, QDir::Files))
        QFile::remove(casa + "/" + file);
    const std::string path = QFile::encodeName(casa + "/TABCERT.DBF").toStdString();
    xbase::Table::create(path, "NOBRA,CHARACTER,8,0;NUMPRE,CHARACTER,4,0;NUMCERT,INTEGER,4,0;NETO,CHARACTER,14,0;", 0);
    {
        auto t = xbase::Table::open(path, {true, false, xbase::Codepage::Windows1252});
        // The first text converts and the other two do not, which makes the 2 in the message. The
        // fields left blank in these rows are not counted as lost.
        for (const char *neto : {"1500.25", "mil", "dos mil"}) {
            auto rec = t->blankRecord();
            t->setValue(rec.data(), "NETO", xbase::Value::fromString(neto));
            t->append(rec.data());
        }
    }
    workstest::addObra(*dm->Obras, "001/2026", "Casa", true, "Casa");

    answers.answer(data::Answer::Yes);
    ReindexarTodasLasObras(*dm, recording());
    const QStringList texts = answers.texts();
    ASSERT_GE(texts.size(), 2);
    // The notice about lost values comes after the closing message, so that one is next to last.
    EXPECT_EQ(texts[texts.size() - 2], kReindexOkObras);
    EXPECT_EQ(texts.last(), "La reconstrucción de las tablas no ha podido convertir 2 valor(es), que han quedado vacíos:\r\n"
                            "TABCERT.DBF: 2 valor(es) del campo NETO no se han podido convertir y han quedado vacíos");

    // A rebuild with nothing lost says nothing more.
    answers.clear();
    // Both records are emptied so that what follows reflects the second run alone; by then NETO
    // has its new type and nothing is left to convert.
    calls.clear();
    answers.answer(data::Answer::Yes);
    ReindexarTodasLasObras(*dm, recording());
    EXPECT_EQ(answers.texts().last(), kReindexOkObras);
}

TEST(RebuildNotice, LongListsAreCut)
{
    RebuildReport r;
    RebuildTableReport t;
    t.fileName = "CONCEPT.DBF";
    for (int i = 0; i < 25; ++i)
        t.lostValues.push_back({QString("F%1").arg(i), 1});
    r.tables.push_back(t);
    const QStringList lines = LostValuesNotice(r).split("\r\n");
    // One heading, 20 lines of detail and one closing line. With 25 fields that leaves the 5 named
    // in the last line.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.last(), "... y 5 línea(s) más");
    // An empty text stands for nothing to tell.
    EXPECT_TRUE(LostValuesNotice(RebuildReport{}).isEmpty());
}

TEST_F(Reindex, CancelInOneWorksNamesItAndTheNextWorksIsStillRebuilt)
{
    works("Casa");
    works("Otra");
    workstest::addObra(*dm->Obras, "001/2026", "Casa", true, "Casa");
    workstest::addObra(*dm->Obras, "002/2026", "Otra", true, "Otra");
    int afterScroll = 0;
    dm->Obras->afterScroll += [&](data::Dataset &) { ++afterScroll; };

    answers.answer(data::Answer::Yes);
    ReindexarTodasLasObras(*dm, recording(3));   // no Defs_Fox: Casa is the first rebuild

    // The cancel holds for one works: Casa stops at its third call and Otra still gets its full
    // 20, so the form's cancelled state must not carry over to the next rebuild.
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(calls.size(), 3u + 20u);
    const QStringList texts = answers.texts();
    EXPECT_EQ(texts[1], "Operación cancelada por el usuario");
    // The closing message lists the works that was cancelled, so the user can tell which one was
    // left half done.
    EXPECT_EQ(texts.last(), kReindexCanceladoObras + "\r\n001/2026 - Casa");
    EXPECT_FALSE(texts.contains(kReindexOkObras));
    // The register's after-scroll event was off for the loop and is back.
    EXPECT_EQ(afterScroll, 0);
    dm->Obras->first();
    EXPECT_GT(afterScroll, 0);
}

TEST_F(Reindex, WorksInCourseIsFreedRebuiltAndTakenBack)
{
    const QString casa = works("2014_Casa");
    data::Connection conn(casa);
    data::Table codpre(conn, "CODPRE.DBF", "Presup");
    codpre.open();
    // Combined with AND at each call, so a single call with the table open turns it false for
    // good. It would also stay true without any call, which the count of 20 below rules out.
    bool closedDuringRebuild = true;
    // The hook tells the command which datasets to close and reopen and which folder to rebuild.
    ObraEnCursoHook = [&]() -> std::optional<ObraEnCursoReindex> { return ObraEnCursoReindex{{&codpre}, casa}; };

    answers.answer(data::Answer::Yes);
    auto inner = recording();
    // Wraps the recording callback to look at the table while the rebuild is under way, and passes
    // on its answer so that a cancel would still work.
    ReindexarObraEnCurso(*dm, [&](int p, int t, const QString &n) {
        closedDuringRebuild = closedDuringRebuild && !codpre.active();
        return inner(p, t, n);
    });

    EXPECT_TRUE(closedDuringRebuild);
    EXPECT_TRUE(codpre.active());
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[0].total, 19);
    // No closing message: only the question.
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea reindexar la obra en curso ?"}));
    EXPECT_EQ(answers.entries()[0].caption, "Confirmaciòn");
}

TEST_F(Reindex, FailedRebuildStillTakesTheWorksTablesBack)
{
    const QString casa = works("Casa");
    data::Connection conn(casa);
    data::Table codpre(conn, "CODPRE.DBF", "Presup");
    codpre.open();
    ObraEnCursoHook = [&]() -> std::optional<ObraEnCursoReindex> {
        // The folder does not exist, so the rebuild throws. The tables named here must be reopened
        // and the form removed before the exception reaches the caller.
        return ObraEnCursoReindex{{&codpre}, root + "NoExiste"};
    };
    answers.answer(data::Answer::Yes);
    EXPECT_ANY_THROW(ReindexarObraEnCurso(*dm, recording()));
    EXPECT_TRUE(codpre.active());
    EXPECT_EQ(FrmReindexa, nullptr);
}

TEST_F(Reindex, RefusedOrWithoutWorksNothingIsRebuilt)
{
    // One refusal for each of the three commands.
    answers.answer(data::Answer::No).answer(data::Answer::No).answer(data::Answer::No);
    ReindexarFicherosComunes(*dm, recording());
    ReindexarTodasLasObras(*dm, recording());
    ReindexarObraEnCurso(*dm, recording());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dm->Obras->active());

    answers.clear();
    answers.answer(data::Answer::Yes);
    // No hook is set in this test, so there is no works in course: the question is still asked,
    // and after the yes the command says so and rebuilds nothing.
    ReindexarObraEnCurso(*dm, recording());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(answers.texts().last(), "No hay ninguna obra en curso");
}

} // namespace
