// The users window's rules: levels, the administrator-only fields, unique codes and names,
// passwords as hashes, the mail password in the secret store, deleting users. The window itself
// is driven in the running program (tests/app).

#include "UsersTestSupport.h"

#include "core/CodigoLibre.h"
#include "core/PasswordHash.h"
#include "data/DataError.h"
#include "core/UsersModule.h"

#include <QCoreApplication>
#include <QMap>
#include <unistd.h>
#include "core/ui/TFrmUsuariosPermisos.h"
#include "support/Processes.h"

using namespace core;

namespace {

struct UsersDb : GeneralDb {
    UsersDb()
    {
        addUser(QStringLiteral("ADM"), QStringLiteral("ADMINISTRADOR"), HashPassword(QStringLiteral("adm")), 3);
        addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2, /*imprimir*/ false);
        addUser(QStringLiteral("002"), QStringLiteral("LUIS"), QStringLiteral("l"), 3);
    }
};

data::Field &f(UsersModule &m, const char *name)
{
    return m.Usuarios->fieldByName(QLatin1String(name));
}

} // namespace

TEST(Users, AdministratorIsNeverDeleted)
{
    UsersDb db;
    db.loginAs(QStringLiteral("002"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("ADM")}));
    EXPECT_THROW(m.Borrar(), data::AbortError);
    EXPECT_THROW(m.Usuarios->deleteRecord(), data::AbortError);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("No se puede eliminar el usuario ADMINISTRADOR"));
    EXPECT_EQ(db.answers.entries()[0].caption, QStringLiteral("Error de Datos"));
    EXPECT_EQ(db.field(QStringLiteral("ADM"), QStringLiteral("NOMBRE")), QStringLiteral("ADMINISTRADOR"));

    // Another user goes with his rights and his mail password.
    db.addRight(QStringLiteral("001"), QStringLiteral("Ofertas..."), 0, false);
    db.addRight(QStringLiteral("002"), QStringLiteral("Ofertas..."), 0, false);
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("001")}));
    m.GuardaClaveCorreo(QStringLiteral("correo-secreto"));
    db.answers.clear();
    db.answers.answer(data::Answer::Yes);
    m.Borrar();
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("¿ Desea eliminar el Usuario ANA?"));
    EXPECT_EQ(db.field(QStringLiteral("001"), QStringLiteral("NOMBRE")), QStringLiteral("<no existe>"));
    EXPECT_EQ(db.rights(), QStringList{QStringLiteral("002|Ofertas...|0|F")});
    EXPECT_EQ(db.secrets.size(), 0u);
}

TEST(Users, ExpertSeesAndEditsOnlyHimself)
{
    UsersDb db;
    db.loginAs(QStringLiteral("001"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    EXPECT_EQ(m.NivelUsuario(), 2);
    EXPECT_EQ(m.Usuarios->recordCount(), 1);
    EXPECT_EQ(f(m, "CODIGO").asString(), QStringLiteral("001"));
    EXPECT_FALSE(m.PuedeCambiarTipo());

    EXPECT_THROW(m.Nuevo(), data::AbortError);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("No tiene Permisos para realizar esta operación."));

    // Neither the type, the print right, the secure access nor the reports folder.
    const char *guarded[] = {"TIPO", "LIMPRIMIR", "LSEGURO", "DIRINFORM"};
    for (const char *name : guarded) {
        SCOPED_TRACE(name);
        m.Usuarios->edit();
        data::Field &fld = f(m, name);
        if (fld.dataType() == data::FieldType::Boolean)
            fld.setAsBoolean(!fld.asBoolean());
        else if (fld.dataType() == data::FieldType::Integer)
            fld.setAsInteger(3);
        else
            fld.setAsString(QStringLiteral("/tmp/otros"));
        EXPECT_THROW(m.Usuarios->post(), data::AbortError);
        m.Usuarios->cancel();
    }
    EXPECT_EQ(db.field(QStringLiteral("001"), QStringLiteral("TIPO")), QStringLiteral("2"));
    EXPECT_EQ(db.field(QStringLiteral("001"), QStringLiteral("LIMPRIMIR")), QStringLiteral("False"));

    // His own phone and password he may change.
    m.Usuarios->edit();
    f(m, "TEL1").setAsString(QStringLiteral("600 000 000"));
    m.AsignaPassword(QStringLiteral(" nueva "));
    m.Guardar(nullptr);
    EXPECT_EQ(db.field(QStringLiteral("001"), QStringLiteral("TEL1")), QStringLiteral("600 000 000"));
    EXPECT_TRUE(VerifyPasswordHash(db.field(QStringLiteral("001"), QStringLiteral("PASSWORD")), QStringLiteral("nueva")));
    EXPECT_THROW(m.Inicializar(), data::AbortError);
}

TEST(Users, LookersMayNotEdit)
{
    UsersDb db;
    db.addUser(QStringLiteral("003"), QStringLiteral("EVA"), QStringLiteral("e"), 0);
    db.loginAs(QStringLiteral("003"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    EXPECT_THROW(m.Usuarios->edit(), data::AbortError);
    EXPECT_EQ(m.Usuarios->state(), data::DatasetState::Browse);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("No tiene Permisos para realizar esta operación."));
}

TEST(Users, CodesAndNamesAreUnique)
{
    UsersDb db;
    db.loginAs(QStringLiteral("ADM"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    EXPECT_EQ(m.NivelUsuario(), 3);

    // An existing code typed in a new row: no code, nothing moves.
    m.Nuevo();
    EXPECT_EQ(m.SalidaCodigo(QStringLiteral("001")), QStringLiteral("001"));
    EXPECT_EQ(m.Usuarios->state(), data::DatasetState::Insert);
    EXPECT_TRUE(f(m, "CODIGO").asString().isEmpty());
    f(m, "NOMBRE").setAsString(QStringLiteral("PACO"));
    EXPECT_THROW(m.Usuarios->post(), data::AbortError);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("El código de usuario no puede quedar en blanco"));

    // No code typed: the first free one.
    EXPECT_EQ(m.SalidaCodigo(QString()), QStringLiteral("003"));
    f(m, "NOMBRE").setAsString(QStringLiteral("ANA"));
    EXPECT_THROW(m.Usuarios->post(), data::AbortError);
    EXPECT_EQ(db.answers.texts().value(1), QStringLiteral("Ya existe un usuario con el nombre ANA"));
    f(m, "NOMBRE").setAsString(QStringLiteral("PACO"));
    f(m, "PASSWORD").setAsString(QStringLiteral("paco"));   // whatever reaches the field is hashed
    m.Usuarios->post();
    EXPECT_EQ(db.field(QStringLiteral("003"), QStringLiteral("NOMBRE")), QStringLiteral("PACO"));
    EXPECT_EQ(db.field(QStringLiteral("003"), QStringLiteral("TIPO")), QStringLiteral("0"));
    EXPECT_EQ(db.field(QStringLiteral("003"), QStringLiteral("LIMPRIMIR")), QStringLiteral("True"));
    EXPECT_TRUE(VerifyPasswordHash(db.field(QStringLiteral("003"), QStringLiteral("PASSWORD")), QStringLiteral("paco")));

    // A code that another user has by the save (another workstation stored it meanwhile):
    // the row is saved under the next free code, and the user is told.
    m.Nuevo();
    f(m, "CODIGO").setAsString(QStringLiteral("002"));
    f(m, "NOMBRE").setAsString(QStringLiteral("OTRO"));
    m.Usuarios->post();
    EXPECT_EQ(db.answers.texts().value(2), TextoCodigoCambiado(QStringLiteral("002"), QStringLiteral("004")));
    EXPECT_EQ(db.field(QStringLiteral("004"), QStringLiteral("NOMBRE")), QStringLiteral("OTRO"));
    EXPECT_EQ(db.field(QStringLiteral("002"), QStringLiteral("NOMBRE")), QStringLiteral("LUIS"));
    // ADM is never moved to another code: a second one is refused.
    m.Nuevo();
    f(m, "CODIGO").setAsString(QStringLiteral("ADM"));
    f(m, "NOMBRE").setAsString(QStringLiteral("OTRO ADMINISTRADOR"));
    EXPECT_THROW(m.Usuarios->post(), data::DataError);
    // Cancelling the new row leaves the rights of user ADM alone.
    db.addRight(QStringLiteral("ADM"), QStringLiteral("Ofertas..."), 0, false);
    m.Usuarios->cancel();
    EXPECT_EQ(db.rights().size(), 1);

    // An existing user's code does not change: his rights hang on it.
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("002")}));
    m.Usuarios->edit();
    m.SalidaCodigo(QStringLiteral("009"));
    EXPECT_EQ(f(m, "CODIGO").asString(), QStringLiteral("002"));
    f(m, "CODIGO").setAsString(QStringLiteral("009"));
    EXPECT_THROW(m.Usuarios->post(), data::AbortError);
    m.Usuarios->cancel();

    // ADM keeps its type.
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("ADM")}));
    EXPECT_FALSE(m.PuedeCambiarTipo());
    m.Usuarios->edit();
    f(m, "TIPO").setAsInteger(2);
    EXPECT_THROW(m.Usuarios->post(), data::AbortError);
    EXPECT_EQ(db.answers.texts().last(), QStringLiteral("No se puede modificar el tipo de usuario del usuario Administrador"));
    m.Usuarios->cancel();
}

// Several workstations adding users at once, each as the window does (a new row, the first
// free code, the name typed a moment later, the save): every user is stored, each under his
// own code.
TEST(Users, SeveralProcessesAddingUsersGetDistinctCodes)
{
    UsersDb db;
    const QString folder = db.dir.path();
    const QString hash = HashPassword(QStringLiteral("x"));   // once: the hash is slow on purpose
    constexpr int kProcesses = 4;
    constexpr int kEach = 10;
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::ScriptedPrompt quiet;
        data::PromptScope scope(quiet);
        data::Connection conn(folder);
        data::Table logged(conn, QStringLiteral("USR.dbf"));
        logged.setIndexFieldNames(QStringLiteral("CODIGO"));
        logged.open();
        if (!logged.locate(QStringLiteral("CODIGO"), {QStringLiteral("ADM")}))
            throw std::runtime_error("no ADM");
        UsersModule m(conn, logged);
        m.Open();
        for (int i = 0; i < kEach; ++i) {
            m.Nuevo();
            m.SalidaCodigo(QString());
            usleep(2000);
            m.Usuarios->fieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("PUESTO %1 USUARIO %2").arg(p).arg(i));
            m.Usuarios->fieldByName(QStringLiteral("PASSWORD")).setAsString(hash);
            m.Usuarios->post();
        }
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Table t(*db.conn, QStringLiteral("USR.dbf"));
    t.open();
    QMap<QString, int> seen;
    for (t.first(); !t.eof(); t.next())
        seen[t["CODIGO"].asString().trimmed()]++;
    EXPECT_EQ(t.recordCount(), 3 + kProcesses * kEach);
    EXPECT_EQ(seen.size(), t.recordCount()) << "repeated codes: " << QStringList(seen.keys()).join(' ').toStdString();
}

TEST(Users, EmptySystemStartsANewUserAtLevelNine)
{
    GeneralDb db;
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    EXPECT_EQ(m.NivelUsuario(), 9);
    EXPECT_EQ(m.Usuarios->state(), data::DatasetState::Insert);
    EXPECT_EQ(m.SalidaCodigo(QString()), QStringLiteral("001"));
    f(m, "NOMBRE").setAsString(QStringLiteral("PRIMERO"));
    m.Guardar(nullptr);
    EXPECT_EQ(db.field(QStringLiteral("001"), QStringLiteral("NOMBRE")), QStringLiteral("PRIMERO"));
}

TEST(Users, MailPasswordNeverInTheTable)
{
    UsersDb db;
    db.addUser(QStringLiteral("004"), QStringLiteral("OLGA"), QStringLiteral("o"), 2, true, QStringLiteral("vieja-clave"));
    db.loginAs(QStringLiteral("ADM"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();

    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("002")}));
    m.GuardaClaveCorreo(QStringLiteral("gm-secreta"));
    EXPECT_EQ(m.ClaveCorreo(), QStringLiteral("gm-secreta"));
    EXPECT_TRUE(db.field(QStringLiteral("002"), QStringLiteral("PASSGMAIL")).isEmpty());

    // A mail password an older version left in the table moves to the store on the next save.
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("004")}));
    m.Usuarios->edit();
    f(m, "TEL2").setAsString(QStringLiteral("1"));
    m.Usuarios->post();
    EXPECT_TRUE(db.field(QStringLiteral("004"), QStringLiteral("PASSGMAIL")).isEmpty());
    EXPECT_EQ(m.ClaveCorreo(), QStringLiteral("vieja-clave"));

    // Without a store nothing is saved and the user is told why.
    struct NoStore : platform::SecretBackend {
        void write(const QString &, const QString &) override
        {
            throw platform::SecretStoreError(QStringLiteral("No se puede guardar la contraseña: no hay ningún almacén"));
        }
        std::optional<QString> read(const QString &) override { return std::nullopt; }
        void remove(const QString &) override {}
    } none;
    platform::SecretStoreScope scope(none);
    EXPECT_THROW(m.GuardaClaveCorreo(QStringLiteral("x")), platform::SecretStoreError);
}

TEST(Users, SavingRightsAsksFirstAndOnlyForAdministrators)
{
    UsersDb db;
    db.loginAs(QStringLiteral("ADM"));
    UsersModule m(*db.conn, *db.usuarios);
    m.Open();
    ASSERT_TRUE(m.Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("001")}));
    RightsTree tree = m.ArbolPermisos(ClassicRightsMenu());
    tree.SetLevel(0, SinAcceso);
    db.answers.answer(data::Answer::No);
    m.Guardar(&tree);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("¿ Desea guardar los permisos del usuario ?"));
    EXPECT_TRUE(db.rights().isEmpty());
    db.answers.answer(data::Answer::Yes);
    m.Guardar(&tree);
    EXPECT_TRUE(db.rights().contains(QStringLiteral("001|&Archivo|0|F")));

    db.answers.answer(data::Answer::Yes);
    m.Inicializar();
    EXPECT_TRUE(db.rights().isEmpty());
}
