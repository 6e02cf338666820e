// Login against the users table: names, passwords kept as hashes, the master login, and the
// dialog that drives it.

#include "UsersTestSupport.h"

#include "core/LoginRules.h"
#include "core/PasswordHash.h"
#include "core/ui/TFrmIdentificacion.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using core::CompruebaUsuario;
using core::LoginOutcome;
using core::MasterLogin;

namespace {

// The master login as an installation configures it (the same name and password as always).
MasterLogin master()
{
    return MasterLogin(QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX"));
}

// Gives the CODIGO of the row the users table stands on. A login shows as a move of that row, so
// the tests learn who is logged in by reading it before and after.
QString current(GeneralDb &db)
{
    return db.usuarios->fieldByName(QStringLiteral("CODIGO")).asString();
}

} // namespace

// The cases run in order on one database, so an accepted login can change what a later case finds.
// ANA's first accepted login turns her clear password into a hash, and the last case then logs in
// against that hash.
TEST(Login, NamesAndPasswordsAsTyped)
{
    GeneralDb db;
    // One user is stored with a clear password ending in a blank and the other with a hash, so
    // both stored forms go through the same check.
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("clave "), 2);
    db.addUser(QStringLiteral("002"), QStringLiteral("LUIS"), core::HashPassword(QStringLiteral("Secreto")), 2);

    struct Case {
        const char *name, *password;
        LoginOutcome outcome;
        // Empty when the login is accepted. For an unknown user it repeats the name exactly as
        // typed, "ana" and not "ANA".
        const char *message;
    } cases[] = {
        {"PEPE", "x", LoginOutcome::UnknownUser, "El Usuario PEPE NO Existe"},
        {"ana", "clave", LoginOutcome::UnknownUser, "El Usuario ana NO Existe"},
        {"quadrivex", "quadrivex", LoginOutcome::UnknownUser, "El Usuario quadrivex NO Existe"},
        {"LUIS", "secreto", LoginOutcome::WrongPassword, "La Clave de Acceso No Es Correcta"},
        {"LUIS", "Secreto2", LoginOutcome::WrongPassword, "La Clave de Acceso No Es Correcta"},
        {"LUIS", "  Secreto ", LoginOutcome::Accepted, ""},
        {"ANA", "CLAVE", LoginOutcome::WrongPassword, "La Clave de Acceso No Es Correcta"},
        // The stored trailing blank does not count.
        {"ANA", "clave", LoginOutcome::Accepted, ""},
        // Accepted again once the clear text was replaced by its hash.
        {"ANA", " clave", LoginOutcome::Accepted, ""},
    };
    for (const Case &c : cases) {
        // All cases share the same two checks, so the name and password tried are put into the
        // failure text.
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        const auto r = CompruebaUsuario(*db.usuarios, QString::fromUtf8(c.name), QString::fromUtf8(c.password), master());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }
    // The row was added with clear text and nothing else writes to it here, so a hash in the field
    // can only come from the accepted login.
    EXPECT_TRUE(core::IsPasswordHash(db.field(QStringLiteral("001"), QStringLiteral("PASSWORD"))));
}

// The table starts on 001. A wrong password for LUIS must leave it there, although his row had to
// be looked at; only the accepted login moves it to 002.
TEST(Login, RefusalKeepsTheCurrentUser)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 3);
    db.addUser(QStringLiteral("002"), QStringLiteral("LUIS"), QStringLiteral("l"), 2);
    db.loginAs(QStringLiteral("001"));
    EXPECT_FALSE(CompruebaUsuario(*db.usuarios, QStringLiteral("LUIS"), QStringLiteral("x"), master()).accepted());
    EXPECT_EQ(current(db), QStringLiteral("001"));
    EXPECT_TRUE(CompruebaUsuario(*db.usuarios, QStringLiteral("LUIS"), QStringLiteral("l"), master()).accepted());
    EXPECT_EQ(current(db), QStringLiteral("002"));
}

// The rows go in as 002 and then 001, so taking the first one added would give the wrong user. The
// password "dos" belongs to 002 and is still refused, because only the row with the lowest code is
// compared.
TEST(Login, TwoUsersWithOneNameTheFirstCodeCounts)
{
    GeneralDb db;
    db.addUser(QStringLiteral("002"), QStringLiteral("ANA"), QStringLiteral("dos"), 2);
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("uno"), 2);
    EXPECT_EQ(CompruebaUsuario(*db.usuarios, QStringLiteral("ANA"), QStringLiteral("dos"), master()).outcome,
              LoginOutcome::WrongPassword);
    EXPECT_TRUE(CompruebaUsuario(*db.usuarios, QStringLiteral("ANA"), QStringLiteral("uno"), master()).accepted());
    EXPECT_EQ(current(db), QStringLiteral("001"));
}

TEST(Login, StoredPasswordIsNotInTheFile)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("Zarzamora77"), 2);
    // The login is what replaces the clear text. Without an accepted one the search through the
    // file below would prove nothing, hence the ASSERT.
    ASSERT_TRUE(CompruebaUsuario(*db.usuarios, QStringLiteral("ANA"), QStringLiteral("Zarzamora77"), master()).accepted());
    // The table is closed before its file is read, so that the bytes are those left on disk and
    // not a state still held by the open table.
    db.usuarios->close();
    QFile f(db.conn->tablePath(QStringLiteral("USR.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The whole file is searched and not just the field, so a copy of the clear text left anywhere
    // in it would be found.
    EXPECT_FALSE(bytes.contains("Zarzamora77"));
    EXPECT_TRUE(bytes.contains("$argon2id$"));
}

// Each block has a database of its own. The first starts without users, so the ADM row must be
// created; the second already has an ADM of type 2, which must be raised to 3 and otherwise keep
// its password.
TEST(Login, MasterLoginCreatesOrPromotesAdm)
{
    {
        GeneralDb db;
        const auto r = CompruebaUsuario(*db.usuarios, QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX"), master());
        EXPECT_EQ(r.outcome, LoginOutcome::MasterAccepted);
        EXPECT_EQ(current(db), QStringLiteral("ADM"));
        // The fields below are read from the current row, which the check before has shown to be
        // ADM.
        data::Table &u = *db.usuarios;
        EXPECT_EQ(u[QStringLiteral("NOMBRE")].asString(), QStringLiteral("ADMINISTRADOR"));
        EXPECT_EQ(u[QStringLiteral("TIPO")].asInteger(), 3);
        EXPECT_TRUE(u[QStringLiteral("LIMPRIMIR")].asBoolean());
        EXPECT_TRUE(u[QStringLiteral("LSEGURO")].asBoolean());
        EXPECT_FALSE(u[QStringLiteral("ISOPERARIO")].asBoolean());
        EXPECT_TRUE(core::VerifyPasswordHash(u[QStringLiteral("PASSWORD")].asString(), QStringLiteral("QUADRIVEX")));
    }
    {
        GeneralDb db;
        db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
        db.addUser(QStringLiteral("ADM"), QStringLiteral("JEFE"), QStringLiteral("propia"), 2);
        // Starting on 001 makes the later move to ADM a result of the master login and not of the
        // order in which the rows were added.
        db.loginAs(QStringLiteral("001"));
        // Blanks or another case make it an ordinary name.
        EXPECT_EQ(CompruebaUsuario(*db.usuarios, QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX "), master()).outcome,
                  LoginOutcome::UnknownUser);
        EXPECT_EQ(CompruebaUsuario(*db.usuarios, QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX"), master()).outcome,
                  LoginOutcome::MasterAccepted);
        EXPECT_EQ(current(db), QStringLiteral("ADM"));
        EXPECT_EQ(db.field(QStringLiteral("ADM"), QStringLiteral("TIPO")), QStringLiteral("3"));
        // The password ADM already had stays as it was, still in clear text: the master login
        // neither replaces it with its own nor turns it into a hash.
        EXPECT_EQ(db.field(QStringLiteral("ADM"), QStringLiteral("PASSWORD")), QStringLiteral("propia"));
    }
}

TEST(Login, MasterLoginIsASetting)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    // Without the setting there is no master login.
    EXPECT_EQ(CompruebaUsuario(*db.usuarios, QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX"), MasterLogin()).outcome,
              LoginOutcome::UnknownUser);

    // A password written into the settings by hand is kept there as its hash from then on.
    const QString ini = db.dir.filePath(QStringLiteral("programa.ini"));
    {
        // The block ends the life of this object, which writes the values to the ini file. The
        // object made after it then reads them back as a later start would.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QLatin1String(MasterLogin::NameKey), QStringLiteral("QUADRIVEX"));
        s.setValue(QLatin1String(MasterLogin::PasswordKey), QStringLiteral("QUADRIVEX"));
    }
    QSettings s(ini, QSettings::IniFormat);
    // Loading also writes: the clear password found in the settings is replaced there by its hash,
    // which is why the next check reads the key again from the same object.
    const MasterLogin m = MasterLogin::FromSettings(s);
    EXPECT_TRUE(core::IsPasswordHash(s.value(QLatin1String(MasterLogin::PasswordKey)).toString()));
    EXPECT_TRUE(m.Matches(QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX")));
    // The first load started from clear text and this one starts from the stored hash. Both must
    // accept the same pair, or the master login would work only once.
    const MasterLogin again = MasterLogin::FromSettings(s);
    EXPECT_TRUE(again.Matches(QStringLiteral("QUADRIVEX"), QStringLiteral("QUADRIVEX")));
    EXPECT_FALSE(again.Matches(QStringLiteral("QUADRIVEX"), QStringLiteral("quadrivex")));
}

// The old PASSWORD field has room for 15 characters, fewer than a hash needs. The rebuild must
// widen it to 128 and keep the row, so that the first login can store the hash in place of the
// clear text.
TEST(Login, OlderTableIsWidenedKeepingItsUsers)
{
    QTemporaryDir dir;
    {
        // The connection and the table live only inside this block, so both are gone before the
        // rebuild works on the same file.
        data::Connection c(dir.path());
        c.createTable(QStringLiteral("USR.dbf"),
                      QStringLiteral("CODIGO,CHARACTER,3,0;NOMBRE,CHARACTER,45,0;PASSWORD,CHARACTER,15,0;"
                                     "TIPO,INTEGER,4,0;"));
        data::Table t(c, QStringLiteral("USR.dbf"));
        t.open();
        t.append();
        t[QStringLiteral("CODIGO")].setAsString(QStringLiteral("001"));
        t[QStringLiteral("NOMBRE")].setAsString(QStringLiteral("ANA"));
        t[QStringLiteral("PASSWORD")].setAsString(QStringLiteral("vieja"));
        t[QStringLiteral("TIPO")].setAsInteger(3);
        t.post();
    }
    RebuildDatabase(dir.path(), {}, false);
    data::Connection c(dir.path());
    data::Table u(c, QStringLiteral("USR.dbf"));
    u.setIndexFieldNames(QStringLiteral("CODIGO"));
    u.open();
    EXPECT_EQ(u[QStringLiteral("PASSWORD")].size(), 128);
    ASSERT_TRUE(CompruebaUsuario(u, QStringLiteral("ANA"), QStringLiteral("vieja"), MasterLogin()).accepted());
    // The accepted login left the table on ANA's row. The check succeeds only if the hash was
    // stored whole, since a cut one would no longer match.
    EXPECT_TRUE(core::VerifyPasswordHash(u[QStringLiteral("PASSWORD")].asString(), QStringLiteral("vieja")));
}

// --- The dialog ---------------------------------------------------------------------------------

TEST(LoginDialog, StaysOpenUntilAGoodLogin)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 3);
    TFrmIdentificacion dlg(*db.usuarios, master());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Identificación de Usuario"));
    // open() shows the dialog and returns at once, where exec() would wait, so the test can go on
    // and press the buttons itself.
    dlg.open();
    dlg.NomUsuari->setText(QStringLiteral("PEPE"));
    QTest::mouseClick(dlg.AceptarBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(db.answers.entries().size(), 1u);
    EXPECT_EQ(db.answers.entries()[0].caption, QStringLiteral("Error de Datos"));
    EXPECT_EQ(db.answers.entries()[0].text, QStringLiteral("El Usuario PEPE NO Existe"));

    dlg.NomUsuari->setText(QStringLiteral("ANA"));
    dlg.PassWord->setText(QStringLiteral("b"));
    QTest::mouseClick(dlg.AceptarBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    // The messages add up over the test: entry 0 is the unknown user and entry 1 is this one.
    // value() gives an empty text if there is no second message, so the check fails without
    // reading past the end.
    EXPECT_EQ(db.answers.texts().value(1), QStringLiteral("La Clave de Acceso No Es Correcta"));

    // Only the password is typed again; the name must still be in its box after the refusal for
    // this login to succeed.
    dlg.PassWord->setText(QStringLiteral("a"));
    QTest::mouseClick(dlg.AceptarBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(LoginDialog, CancelEndsWithTwoAndNoUsersNeedsNoDialog)
{
    GeneralDb db;
    // With no users in the table the answer is 1, the value of QDialog::Accepted. A modal dialog
    // here would wait for a click that never comes.
    EXPECT_EQ(IdentificaUsuario(*db.usuarios, master()), 1);
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 3);
    TFrmIdentificacion dlg(*db.usuarios, master());
    dlg.open();
    QTest::mouseClick(dlg.CancelarBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}
