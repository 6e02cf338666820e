// The program's start driven as main() drives it, offscreen: dbfile.ini and its defaults, the
// creation of a missing general database with consent, the structure check, the pending
// update, the warehouse-only switch, and the errors that end the start.

#include "StartUpFixture.h"

#include "core/StartUp.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStartUp.h"
#include "core/SignedUpdate.h"
#include "platform/IniFile.h"
#include "support/UpdateSigning.h"
#include "data/Repair.h"
#include "xbase/Index.h"
#include "xbase/Table.h"

#include <QFileInfo>
#include <QtEndian>
#include <QToolBar>
#include <functional>

namespace {

using startup_test::ProgramFolder;

// Runs StartUp on a temporary program folder with its outside effects replaced by recorders. A
// test prepares the folder, queues the prompt's answers, calls start() and then looks at the
// session, the texts shown and the counters. The counters and the list of started programs add up
// over several starts, so a test that loops has to reset those it checks.
class StartUpTest : public ProgramFolder {
protected:
    StartUpSession start(const QStringList &args = {})
    {
        StartUpOptions o;
        o.programFolder = root;
        o.arguments = args;
        o.prompt = &answers;
        // A fixed version instead of the compiled one, so the pending update cases compare against
        // a known 3.1.0.9.
        o.running = running;
        o.showWindows = false;
        // The path is only noted and nothing is launched; `started` shows what would have run.
        o.startProgram = [this](const QString &program, const QStringList &, const QString &) {
            started << program;
        };
        // Takes the place of the login window. A result of 1 lets the start go on, and the
        // cancelled login test sets 2 to end it.
        o.login = [this](TDMGeneral &) {
            ++logins;
            return loginResult;
        };
        // An empty object is enough here: the count tells whether the start got as far as making
        // the reports.
        o.createReports = [this](TDMGeneral &) -> std::unique_ptr<QObject> {
            ++reportsMade;
            return std::make_unique<QObject>();
        };
        return StartUp(o);
    }

    // Leaves the note of a pending update in the program folder, where the next start() looks for
    // it. Both values are written as given, so a test can also pass a malformed version or a path.
    void writeUpdateCode(const QString &versio, const QString &updater)
    {
        platform::IniFile f(root + "UpdateCode.ini");
        f.writeString("Bravonetta", "VERSIO", versio);
        f.writeString("Bravonetta", "Updater", updater);
        f.save();
    }

    // The 2,000 work reports fillReports wrote, each found again through the index.
    static void expectReportsFound(StartUpSession &s)
    {
        data::Dataset &partes = *s.general->Partes;
        // Choosing the NUMPART order makes findKey search the index. The record count alone would
        // not show that the keys lead to the right rows, so the first, an inner and the last
        // number are looked up and read back.
        partes.setIndexFieldNames("NUMPART");
        EXPECT_EQ(partes.recordCount(), 2000);
        for (int n : {1, 777, 2000}) {
            ASSERT_TRUE(partes.findKey({n})) << n;
            EXPECT_EQ(partes["NUMPART"].asInteger(), n);
        }
    }
    // Once rebuilt, the next start finds nothing to ask.
    void expectNothingAskedAtTheNextStart()
    {
        // The earlier question and notices are dropped so that what remains comes from this start.
        // A rebuild that had not reached the disk would be asked for again here. The previous
        // session should be closed by then, which is why callers end its block first.
        answers.clear();
        StartUpSession again = start();
        EXPECT_EQ(again.outcome, StartUpSession::Outcome::Running);
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    }

    platform::ProgramVersion running{3, 1, 0, 9};
    QStringList started;
    int logins = 0;
    int loginResult = 1;
    int reportsMade = 0;
};

TEST_F(StartUpTest, FreshMachineWithoutIniCreatesTheDatabaseAfterConsentAndRunsTheWholeSequence)
{
    // The answer is queued beforehand because the question is asked inside StartUp. Neither
    // withDatabase() nor withIni() is called, so the start finds an empty folder.
    answers.answer(data::Answer::Ok);
    StartUpSession s = start();
    ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, "Aviso");
    // A new database is created, and the user is told so (not that files are reindexed).
    EXPECT_EQ(answers.texts()[0], "Es necesario crear la base de datos en\r\n" + root + "General_fox\r\nANTES de iniciar "
                                  "la ejecución del programa.\r\n\r\nPulse 'Aceptar' para crearla\r\nPulse 'Cancelar' "
                                  "para salir.");
    EXPECT_TRUE(QFile::exists(root + "General_fox/Obras.DBF"));
    // New works have their template beside it, with every per-works table.
    EXPECT_EQ(QDir(root + "Defs_Fox").entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 19);

    TDMGeneral &dm = *s.general;
    EXPECT_EQ(dm.TituloPrograma, "Bravonetta");
    // The built-in defaults apply without the file, and they have logins on. The fixture's
    // withIni() writes "0" for them, which is why other tests have to turn them on by hand.
    EXPECT_TRUE(dm.LoginActivo);
    EXPECT_FALSE(dm.MultiEmpresa);
    EXPECT_EQ(dm.CarpetaObras, root);
    EXPECT_EQ(dm.CarpetaDatos, root);
    EXPECT_EQ(dm.CarpetaInformes, root + "Informes");
    EXPECT_EQ(dm.BravonettaGeneral->folder(), root + "General_fox");
    EXPECT_EQ(logins, 1);   // the login runs without the file too
    EXPECT_EQ(reportsMade, 1);
    EXPECT_TRUE(dm.Obras->active());
    ASSERT_TRUE(s.main);
    EXPECT_EQ(s.main->BarraEstado->PanelText(0), "Conn=LOCAL");
    EXPECT_EQ(s.main->BarraEstado->PanelText(1), root + "General_fox");
    EXPECT_EQ(s.splashTitle, "Bravonetta 3");
}

TEST_F(StartUpTest, RefusedCreationEndsWithoutTouchingTheFolder)
{
    answers.answer(data::Answer::Cancel);
    StartUpSession s = start();
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
    EXPECT_FALSE(s.general);
    EXPECT_FALSE(s.main);
    // The global pointer must not be left set when the start ends early, as no session holds a
    // data module for it to point to.
    EXPECT_EQ(DMGeneral, nullptr);
    EXPECT_FALSE(QDir(root + "General_fox").exists());
    EXPECT_EQ(reportsMade, 0);
    EXPECT_EQ(answers.entries().size(), 1u);
}

TEST_F(StartUpTest, IniKeysAreReadExactly)
{
    struct Case {
        const char *multi, *usr;
        int tipoConn;
        bool multiEmpresa, login, remote;
    };
    // The third case shows that "true" leaves logins off. In the last one "0 " and "1 " keep their
    // space, so neither equals the text looked for: several companies are on and logins are off.
    const Case cases[] = {
        {"0", "1", 0, false, true, false},
        {"00", "1", 0, true, true, false},    // only the text "0" means one company
        {"0", "true", 0, false, false, false}, // only the text "1" turns logins on
        {"0 ", "1 ", 2, true, false, true},   // values as they stand; TipoConn 2 is remote
    };
    withDatabase();
    for (const Case &c : cases) {
        // The edit runs after withIni() has set `usr` to "0" and before the file is written, so
        // the case's value is the one that stays.
        withIni([&](core::DbFileIni &i) {
            i.multi = c.multi;
            i.usr = c.usr;
            i.tipoConn = c.tipoConn;
            i.name = "Obras Test";
        });
        // The counter belongs to the fixture and would otherwise carry over from the case before.
        logins = 0;
        StartUpSession s = start();
        ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running) << c.multi << c.usr << answers.texts().join("|").toStdString();
        EXPECT_EQ(s.general->MultiEmpresa, c.multiEmpresa) << c.multi;
        EXPECT_EQ(s.general->LoginActivo, c.login) << c.usr;
        EXPECT_EQ(logins, c.login ? 1 : 0);
        EXPECT_EQ(s.general->ConexionRemota(), c.remote);
        EXPECT_EQ(s.general->TituloPrograma, "Obras Test");
        EXPECT_EQ(s.splashTitle, "Obras Test 3");
        EXPECT_EQ(s.main->BarraEstado->PanelText(0), c.remote ? "Conn=REMOTA" : "Conn=LOCAL");
        // The temporary folder: the system's when local, the general folder when remote.
        EXPECT_EQ(s.general->CarpetaTemporal.startsWith(root + "General_fox/"), c.remote);
    }
    // Checked once after the loop, since the answers are not cleared between cases: none of these
    // starts may have asked or told anything.
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(StartUpTest, MissingDatabaseFolderEndsTheProgramWithItsMessage)
{
    // A path written in dbfile.ini that does not exist is an error. This differs from a missing
    // folder at the default place with no file, which the start offers to create.
    withIni([&](core::DbFileIni &i) { i.path = root + "NoEsta"; });
    StartUpSession s = start();
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, "Error de Base de Datos");
    EXPECT_EQ(answers.texts()[0], "No se encuentra la ubicación de la base de datos " + root + "NoEsta");
    EXPECT_FALSE(s.general);
    EXPECT_EQ(reportsMade, 0);
    EXPECT_EQ(logins, 0);
}

TEST_F(StartUpTest, CheckSwitchRebuildsAMissingTableAfterConsent)
{
    withDatabase();
    withIni([](core::DbFileIni &i) { i.check = true; });

    // Everything matches: no question.
    {
        // The block closes this session, and with it the open tables, before their files are
        // removed below.
        StartUpSession s = start();
        EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    // The index goes with its table, so the check meets a table that is wholly absent and not an
    // index left on its own.
    QFile::remove(root + "General_fox/Obras.DBF");
    QFile::remove(root + "General_fox/Obras.cdx");

    // Refused: the program ends, nothing more is asked or opened.
    answers.answer(data::Answer::Cancel);
    {
        StartUpSession s = start();
        EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
        EXPECT_EQ(answers.entries().size(), 1u);
        EXPECT_FALSE(QFile::exists(root + "General_fox/Obras.DBF"));
    }

    // Clears the refusal and its question, so that the count of one below belongs to the second
    // start.
    answers.clear();
    answers.answer(data::Answer::Ok);
    StartUpSession s = start();
    ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running);
    EXPECT_EQ(answers.entries().size(), 1u);
    // An existing database is reindexed, and the message says so.
    EXPECT_TRUE(answers.texts()[0].startsWith("Es necesario proceder a la reindexación de los ficheros \r\nANTES"));
    EXPECT_TRUE(QFile::exists(root + "General_fox/Obras.DBF"));
    EXPECT_TRUE(s.general->Obras->active());
    EXPECT_EQ(QDir(root + "Defs_Fox").entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 19);
}

TEST_F(StartUpTest, ValuesTheStartUpRebuildCannotConvertAreShown)
{
    withDatabase();
    withIni([](core::DbFileIni &i) { i.check = true; });
    // The currencies in an older layout whose rate is text, one of them no number.
    for (const char *f : {"MONEDAS.dbf", "MONEDAS.cdx"})
        QFile::remove(root + "General_fox/" + f);
    const std::string path = QFile::encodeName(root + "General_fox/MONEDAS.dbf").toStdString();
    // An old layout made by hand: VALOR is a text field of 12 characters, and no index is created.
    // With the check on, this difference is what makes the start ask for a rebuild.
    xbase::Table::create(path, "CODDIV,CHARACTER,3,0;NOMBRE,CHARACTER,50,0;VALOR,CHARACTER,12,0;", 0);
    {
        auto t = xbase::Table::open(path, {true, false, xbase::Codepage::Windows1252});
        // The rate "1" converts to a number and the words do not, so the message must count
        // exactly 1 value and name its table and field.
        for (auto [cod, valor] : {std::pair{"EUR", "1"}, std::pair{"PTA", "ciento sesenta"}}) {
            auto rec = t->blankRecord();
            t->setValue(rec.data(), "CODDIV", xbase::Value::fromString(cod));
            t->setValue(rec.data(), "VALOR", xbase::Value::fromString(valor));
            t->append(rec.data());
        }
    }
    answers.answer(data::Answer::Ok);
    StartUpSession s = start();
    ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running);
    // `contains` on a string list compares whole entries, so one of the texts shown must match
    // this wording from beginning to end.
    EXPECT_TRUE(answers.texts().contains("La reconstrucción de las tablas no ha podido convertir 1 valor(es), que han quedado "
                                         "vacíos:\r\nMONEDAS.dbf: 1 valor(es) del campo VALOR no se han podido convertir y "
                                         "han quedado vacíos"))
        << answers.texts().join("|").toStdString();
}

TEST_F(StartUpTest, ErrorWhileOpeningStopsTheStartAtOnce)
{
    // Check off and a table missing: the open fails, its message shows, nothing follows.
    withDatabase();
    // Logins are turned on so that the count of 0 below means something: the start stopped before
    // reaching the login, not because it had none to ask for.
    withIni([](core::DbFileIni &i) { i.usr = "1"; });
    QFile::remove(root + "General_fox/USR.dbf");
    StartUpSession s = start();
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, "Error de Base de Datos");
    EXPECT_TRUE(answers.texts()[0].startsWith("Error de Base de datos\r\n"));
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(reportsMade, 0);
    EXPECT_EQ(DMGeneral, nullptr);
}

// Work reports written as the program writes them, with their index kept.
void fillReports(const QString &folder, int count)
{
    // Opening the table together with its index makes each append add its keys too. A plain table
    // would leave the index behind the rows, and the start would find it out of step before a test
    // had damaged it.
    xbase::IndexedTable t = xbase::openIndexed(QFile::encodeName(folder + "/Partes.dbf").toStdString());
    for (int n = 1; n <= count; ++n) {
        auto rec = t.table->blankRecord();
        // Spreads the reports over 37 works, padded to three digits: report 40 gives 40 % 37 = 3
        // and so "003/2026".
        t.table->setValue(rec.data(), "NOBRA", xbase::Value::fromString(QString("%1/2026").arg(n % 37, 3, 10, QChar('0')).toStdString()));
        t.table->setValue(rec.data(), "NUMPART", xbase::Value::fromInt(n));
        t.table->setValue(rec.data(), "NUMPRE", xbase::Value::fromString("0001"));
        t.table->setValue(rec.data(), "TIPO", xbase::Value::fromString("A"));
        // The remainders keep the date valid in any month, as the day stops at 28: report 35 gives
        // month 1 + 11 = 12 and day 1 + 7 = 8.
        t.table->setValue(rec.data(), "DATA", xbase::Value::fromYmd(2026, 1 + n % 12, 1 + n % 28));
        t.table->append(rec.data());
    }
}

// A damaged index of a general table at start: the user is asked, the index is made again
// from its table, what was rebuilt is told, and the program goes on with every row found by
// the rebuilt index. Refused, the program ends as before, with the engine's message, and the
// file stays as it was.
TEST_F(StartUpTest, ADamagedGeneralIndexIsRebuiltAtStartWhenTheUserAgrees)
{
    struct Case {
        const char *what;
        bool check;   // dbfile.ini's structure check: every key of every index is read
        std::function<void(const QString &cdx)> damage;
    };
    // ReadWrite leaves the rest of the file in place, where WriteOnly would empty it. An ASSERT
    // inside a lambda leaves only the lambda, so a failure here is recorded but the case goes on.
    const auto overwrite = [](const QString &path, qint64 at, qint64 length) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        f.write(QByteArray(int(length), char(0xA5)));
    };
    // The cases differ in when the damage is met: on opening, on walking a tag, or on reading its
    // inner pages. The last needs the full check, as the quick look does not go that deep. Its
    // offset is rounded down to a page start: a file of 5632 bytes has 11 pages of 512, 11 / 2
    // gives 5, and page 5 starts at 2560.
    const Case cases[] = {
        {"cortado tras la cabecera", false, [](const QString &cdx) { QFile::resize(cdx, 1024); }},
        {"directorio de etiquetas pisado", false, [&](const QString &cdx) { overwrite(cdx, 512, 1024); }},
        {"falta el fichero", false, [](const QString &cdx) { QFile::remove(cdx); }},
        // Read when the tag is walked, not when the table opens: the quick look reaches it.
        {"la raíz de una etiqueta pisada", false,
         [&](const QString &cdx) {
             uint32_t header = 0;
             {
                 // The inner block closes the table and its index before the same file is read and
                 // overwritten by hand. Only the offset of the tag's header is carried out of it.
                 xbase::IndexedTable t = xbase::openIndexed(QFile::encodeName(QFileInfo(cdx).path() + "/Partes.dbf").toStdString());
                 header = t.index->tag(t.index->tagDefs().back().name).cdx().headerOffset();
             }
             QFile f(cdx);
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             ASSERT_TRUE(f.seek(header));
             const QByteArray root = f.read(4);   // the tag's header starts with its root page
             f.close();
             // The four bytes are a little-endian offset in the file. Overwriting the 512 bytes
             // found there spoils the root page and leaves the tag's header readable, so the table
             // still opens.
             overwrite(cdx, qFromLittleEndian<quint32>(root.constData()), 512);
         }},
        {"una página de en medio pisada", true,
         [&](const QString &cdx) { overwrite(cdx, QFileInfo(cdx).size() / 512 / 2 * 512, 512); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from a new copy, since the one before left a rebuilt index. Removing
        // the folder takes the root itself away too, so it is made again before the database is
        // copied.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        withDatabase();
        withIni([&](core::DbFileIni &i) { i.check = c.check; });
        fillReports(root + "General_fox", 2000);
        const QString cdx = root + "General_fox/Partes.cdx";
        c.damage(cdx);
        // Keeps the damaged bytes for comparison after the refusal. A file that cannot be opened
        // gives an empty array, so for the removed index the later comparison expects that it has
        // not come back.
        const QByteArray before = [&] {
            QFile f(cdx);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // Refused: the start ends as it did, with the engine's message; nothing is touched.
        answers.clear();
        // After "No" the start shows two texts: the question, and then the engine's own error,
        // which is what ends it.
        answers.answer(data::Answer::No);
        {
            StartUpSession s = start();
            EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
            ASSERT_EQ(answers.entries().size(), 2u) << answers.texts().join("|").toStdString();
            EXPECT_TRUE(answers.texts()[0].startsWith("El índice de la tabla Partes.dbf está dañado:\r\n"))
                << answers.texts()[0].toStdString();
            EXPECT_TRUE(answers.texts()[0].endsWith("La tabla está bien y su índice se puede reconstruir a partir de "
                                                    "ella.\r\n¿ Desea reconstruirlo ahora ?"));
            EXPECT_TRUE(answers.texts()[1].startsWith("Error de Base de datos\r\n")) << answers.texts()[1].toStdString();
            QFile f(cdx);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
        }

        // Agreed: rebuilt, told, and the program runs on the rebuilt index.
        answers.clear();
        answers.answer(data::Answer::Yes);
        {
            // The session is closed at the end of this block, so the next start opens the rebuilt
            // files afresh.
            StartUpSession s = start();
            ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running) << answers.texts().join("|").toStdString();
            ASSERT_EQ(answers.entries().size(), 2u) << answers.texts().join("|").toStdString();
            EXPECT_EQ(answers.texts()[1],
                      data::repairText("Partes.dbf", "su índice estaba dañado y se ha reconstruido a partir de la tabla"));
            expectReportsFound(s);
        }
        expectNothingAskedAtTheNextStart();
    }
}

// Several general indexes damaged at once, at either end of a tag or where the table opens:
// one question names them all in the order the module opens its tables, with each engine
// message in that order; agreed, each is rebuilt and told in that order too.
TEST_F(StartUpTest, SeveralDamagedGeneralIndexesAreOfferedTogetherInTheModulesOrder)
{
    const auto overwrite = [](const QString &path, qint64 at) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        f.write(QByteArray(512, char(0xA5)));
    };
    // The page a tag's first or last key lies on, going down from its root.
    const auto endLeaf = [](const QString &dbf, bool last) -> qint64 {
        // Walks the index file by hand from the root to the leaf at one end of the tag and gives
        // its offset. It returns -1 when a read position cannot be reached or the tag has no
        // separate end pages. `tag` refers into `t`, so `t` has to stay open during the walk.
        xbase::IndexedTable t = xbase::openIndexed(QFile::encodeName(dbf).toStdString());
        const xbase::CdxTag &tag = t.index->tag(t.index->tagDefs().back().name).cdx();
        QFile f(QFileInfo(dbf).path() + '/' + QFileInfo(dbf).completeBaseName() + ".cdx");
        if (!f.open(QIODevice::ReadOnly) || !f.seek(tag.headerOffset()))
            return -1;
        // The tag's header begins with the offset of its root page, stored little-endian.
        quint32 page = qFromLittleEndian<quint32>(f.read(4).constData());
        // The limit on depth ends the walk even if the page pointers formed a loop.
        for (int depth = 0; depth < 8; ++depth) {
            if (!f.seek(page))
                return -1;
            const QByteArray node = f.read(512);
            // A page starts with two little-endian 16-bit numbers: its attributes and then its
            // count of keys.
            const auto attr = qFromLittleEndian<quint16>(node.constData());
            const auto count = qFromLittleEndian<quint16>(node.constData() + 2);
            // Bit 2 marks a leaf. At depth 0 the first and last keys share that page, so damaging
            // it could not tell one end from the other.
            if (attr & 2)
                return depth > 0 ? qint64(page) : -1;   // a root that is a leaf is no end page
            const int entry = last ? count - 1 : 0;
            // Entries start after 12 bytes, and each holds the key and 8 more bytes, the last 4
            // being the child page in big-endian order. With a key of 10 bytes, entry 2 starts at
            // 12 + 2 * 18 = 48 and its child is read at 48 + 14 = 62.
            page = qFromBigEndian<quint32>(node.constData() + 12 + entry * (tag.keyLength() + 8) + tag.keyLength() + 4);
        }
        return -1;
    };
    withDatabase();
    withIni();
    const QString general = root + "General_fox/";
    fillReports(general, 2000);
    // The leaf has to be found while the index is still sound, since endLeaf opens it. The two
    // checks make sure there is a real end page and that the opposite end lies on another one, so
    // that the case damages the end it names.
    const auto overwriteEnd = [&](bool last) {
        const qint64 leaf = endLeaf(general + "Partes.dbf", last);
        ASSERT_GT(leaf, 0) << "the tag is one page deep";
        ASSERT_NE(leaf, endLeaf(general + "Partes.dbf", !last));
        overwrite(general + "Partes.cdx", leaf);
    };

    struct Case {
        const char *what;
        std::function<void()> damage;
        QStringList tables;   // in the order of the module's tables
    };
    const Case cases[] = {
        {"the far end of a tag and a table that does not open",
         [&] {
             // Partes is damaged first but expected second: the order told must come from the
             // module's tables and not from the order of the damage.
             overwriteEnd(true);
             QFile::resize(general + "Obras.cdx", 1024);
         },
         {"Obras.DBF", "Partes.dbf"}},
        {"the near end of a tag and a tag directory",
         [&] {
             overwriteEnd(false);
             overwrite(general + "Materiales.cdx", 1024);
         },
         {"Materiales.dbf", "Partes.dbf"}},
    };
    // The folder is not copied anew between cases. The second one relies on the first start having
    // rebuilt Partes.cdx, which endLeaf must be able to open again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        answers.clear();
        answers.answer(data::Answer::Yes);
        {
            StartUpSession s = start();
            ASSERT_EQ(s.outcome, StartUpSession::Outcome::Running) << answers.texts().join("|").toStdString();
            // One question for the whole group and one notice for each table: two damaged indexes
            // give 3 entries.
            ASSERT_EQ(answers.entries().size(), size_t(1 + c.tables.size())) << answers.texts().join("|").toStdString();
            const QStringList question = answers.texts()[0].split("\r\n");
            EXPECT_EQ(question[0], QString("Los índices de las tablas %1 están dañados:").arg(c.tables.join(", ")));
            for (int i = 0; i < c.tables.size(); ++i) {
                const QString cdx = QFileInfo(c.tables[i]).completeBaseName() + ".cdx";
                EXPECT_TRUE(question.value(1 + i).contains(cdx, Qt::CaseInsensitive)) << question.value(1 + i).toStdString();
                EXPECT_EQ(answers.texts()[1 + i],
                          data::repairText(c.tables[i], "su índice estaba dañado y se ha reconstruido a partir de la tabla"));
            }
            expectReportsFound(s);
        }
        expectNothingAskedAtTheNextStart();
    }
}

TEST_F(StartUpTest, PendingUpdateComparesVersionsAsNumbersAndStartsOnlyACheckedInstaller)
{
    withDatabase();
    withIni();
    // The installer the online update downloaded, with its signed entry kept beside it.
    const QString downloads = root + "descargas/";
    core::SetUpdateDownloadFolder(downloads);
    // The download folder is a setting of the whole process. The destructor resets it even when an
    // ASSERT leaves the test, so later tests do not look in a deleted folder.
    struct Restore {
        ~Restore() { core::SetUpdateDownloadFolder(QString()); }
    } restore;
    test_support::UpdateSigner signer;
    // For the length of this test, signatures are checked against the key of the signer made here,
    // so the test can sign its own entry.
    core::UpdateKeyScope key(signer.publicKey());
    QDir().mkpath(downloads);
    QFile installer(downloads + "setup_bravonetta.bin");
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write("#!/bin/sh\n");
    // Closed so that the bytes are on disk when the start compares them with the hash in the
    // entry.
    installer.close();
    core::TUpdate entry;
    core::ParseVersionText("3.1.0.10", entry.VersionMS, entry.VersionLS);
    entry.Date = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    entry.Updater = "setup_bravonetta.bin";
    entry.Sha256 = test_support::UpdateSigner::sha256("#!/bin/sh\n");
    // Signed last, once the version, date, name and hash are filled in. A field changed after this
    // would no longer be what was signed.
    entry.Signature = signer.sign(entry, "Bravonetta");
    core::KeepVerifiedEntry(downloads + "setup_bravonetta.bin", "Bravonetta", entry);

    struct Case {
        const char *versio;
        const char *updater;
        int expect;   // 0 nothing, 1 installer started and end, 2 informed and go on, 3 refused, told, go on
    };
    const Case cases[] = {
        {"3.1.0.10", "setup_bravonetta.bin", 1},   // newer as numbers, though lower as text
        {"3.1.0.9", "setup_bravonetta.bin", 0},
        {"3.0.99.99", "setup_bravonetta.bin", 0},
        {"", "setup_bravonetta.bin", 0},
        {"4.x", "setup_bravonetta.bin", 0},
        {"4.0.0.0", "missing.bin", 2},
        {"4.0.0.0", "setup_bravonetta.bin", 3},    // not the version its signed entry gives
        {"3.1.0.10", "../descargas/setup_bravonetta.bin", 3},
        {"3.1.0.10", "/bin/sh", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.versio) + " " + c.updater);
        writeUpdateCode(c.versio, c.updater);
        answers.clear();
        started.clear();
        StartUpSession s = start();
        if (c.expect == 1) {
            EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended) << c.versio;
            ASSERT_EQ(answers.entries().size(), 1u);
            EXPECT_EQ(answers.entries()[0].caption, "Información de Versión");
            EXPECT_EQ(answers.texts()[0], core::kUpdateRunText);
            EXPECT_EQ(started, QStringList{downloads + "setup_bravonetta.bin"});
            EXPECT_FALSE(s.general);   // ended before the data modules
        } else if (c.expect == 2 || c.expect == 3) {
            EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running);
            // A refusal adds its warning before the general notice; a file that is not there gives
            // the notice alone. That is why the notice is read with back(), which fits both.
            ASSERT_EQ(answers.entries().size(), c.expect == 3 ? 2u : 1u);
            if (c.expect == 3) {
                EXPECT_EQ(answers.entries()[0].caption, "Aviso");
                EXPECT_TRUE(answers.texts()[0].endsWith("El instalador no se ejecutará.")) << answers.texts()[0].toStdString();
            }
            EXPECT_EQ(answers.entries().back().caption, "Información");
            EXPECT_EQ(answers.texts().back(), core::kUpdateInformText);
            EXPECT_TRUE(started.isEmpty());
        } else {
            EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running) << c.versio;
            EXPECT_TRUE(answers.texts().isEmpty()) << c.versio;
            EXPECT_TRUE(started.isEmpty());
        }
    }

    // An installer changed after its download is not started either.
    writeUpdateCode("3.1.0.10", "setup_bravonetta.bin");
    // One more line changes the file's hash while the signed entry kept beside it stays the same,
    // so the two no longer agree.
    ASSERT_TRUE(installer.open(QIODevice::Append));
    installer.write("rm -rf /\n");
    installer.close();
    answers.clear();
    started.clear();
    StartUpSession s = start();
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running);
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(answers.entries().size(), 2u);
    EXPECT_TRUE(answers.texts()[0].contains("no coincide")) << answers.texts()[0].toStdString();
}

TEST_F(StartUpTest, NewerProgramInTheDataRootStartsTheUpdater)
{
    withDatabase();
    withIni();
    // The file can stay empty, as its version is given apart by writeVersionFile below.
    QFile program(root + "Bravonetta");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    platform::ProgramVersion newer = platform::compiledVersion();
    newer.minor += 10;
    platform::writeVersionFile(root + "Bravonetta", newer);

    StartUpSession s = start();
    // Unlike a pending installer, which ends the start before the data modules, this one lets the
    // start finish and sets a flag asking the caller to close the program.
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running);
    EXPECT_TRUE(s.terminateRequested);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, "Información de Versión");
    EXPECT_TRUE(answers.texts()[0].startsWith("La versión del programa es inferior"));
    EXPECT_EQ(started, QStringList{root + "Actualizar"});

    // The same version: nothing.
    platform::writeVersionFile(root + "Bravonetta", platform::compiledVersion());
    // The text, the started updater and the question of the first start are dropped before the
    // second is judged.
    answers.clear();
    started.clear();
    StartUpSession again = start();
    EXPECT_FALSE(again.terminateRequested);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(StartUpTest, WarehouseOnlyOnlyWithUpperCaseAFirst)
{
    withDatabase();
    withIni();
    struct Case {
        QStringList args;
        bool solo;
    };
    // The switch counts only as the first argument and with its capital: "-A" followed by "x"
    // works, while "-a", or "x" before "-A", gives the full program.
    const Case cases[] = {
        {{"-A"}, true}, {{"-A", "x"}, true}, {{"-a"}, false}, {{"x", "-A"}, false}, {{}, false},
    };
    for (const Case &c : cases) {
        StartUpSession s = start(c.args);
        ASSERT_TRUE(s.main);
        TFrmMain &m = *s.main;
        EXPECT_EQ(m.SoloAlmacen, c.solo) << c.args.join(' ').toStdString();
        EXPECT_EQ(m.windowTitle().endsWith(" [Modulo Almacén]"), c.solo);
        // The windows are not shown in these tests, so isVisible() would be false for a toolbar in
        // either mode. isHidden() tells whether the bar itself was hidden.
        EXPECT_EQ(m.AlmacenBar->isHidden(), !c.solo);
        EXPECT_EQ(m.OpcionesBar->isHidden(), c.solo);
        EXPECT_EQ(m.MenuPartes->isHidden(), c.solo);
        EXPECT_EQ(m.Acciones->Find("EntradasdeAlmacn2")->isVisible(), !c.solo);
    }
}

TEST_F(StartUpTest, CancelledLoginEndsTheProgram)
{
    withDatabase();
    withIni([](core::DbFileIni &i) { i.usr = "1"; });
    // The login is reached and answers with something other than 1, so the start ends after one
    // call and without a main window.
    loginResult = 2;
    StartUpSession s = start();
    EXPECT_EQ(s.outcome, StartUpSession::Outcome::Ended);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(s.main);
}

} // namespace
