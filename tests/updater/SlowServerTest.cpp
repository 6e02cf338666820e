// An update server that stalls or trickles never freezes the program: the update window goes
// on answering while its transfer waits, "Cancelar" stops it at once, and the limits end a
// transfer that a server keeps waiting, with the reason in Spanish in the log. Also: without a
// desktop secret store the update password stays usable, in a settings file only its owner
// reads.

#include "EsperaVentana.h"
#include "LoopbackServer.h"

#include "core/PimbrelFiles.h"
#include "core/SignedUpdate.h"
#include "data/Prompt.h"
#include "platform/SecretStore.h"
#include "updater/UpdateAccount.h"
#include "updater/UpdateTransfer.h"
#include "updater/ui/TFrmActualiza.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

namespace {

using test_support::espera;
using test_support::LoopbackServer;

class SlowServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.path() + QStringLiteral("/programa/");
        QDir().mkpath(program);
        core::SetUpdateDownloadFolder(dir.path() + QStringLiteral("/descargas/"));
    }
    void TearDown() override
    {
        core::SetUpdateDownloadFolder(QString());
        updater::UpdateTransfer::LimitesPorDefecto() = saved;
    }

    std::unique_ptr<TFrmActualiza> window(TFrmActualiza::Programa p, const QString &server)
    {
        auto w = std::make_unique<TFrmActualiza>(p, program);
        w->IdentificaPrograma = [] {
            TFrmActualiza::Identidad id;
            id.nombre = QStringLiteral("Bravonetta");
            id.versionMS = 1 << 16;
            return id;
        };
        w->LeeCuenta = [server] { return updater::CuentaActualizacion{server, QString(), QString()}; };
        return w;
    }

    // Event-loop turns the window's thread had while `w` was busy: each one is a moment the
    // program could answer the user.
    static int turnsWhileBusy(TFrmActualiza &w, int atLeast)
    {
        int turns = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] { turns += w.Ocupada() ? 1 : 0; });
        tick.start();
        while (w.Ocupada() && turns < atLeast)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return turns;
    }

    QTemporaryDir dir;
    QString program;
    data::ScriptedPrompt answers;
    data::PromptScope promptScope{answers};
    updater::Limites saved = updater::UpdateTransfer::LimitesPorDefecto();
};

// The main program's window against a server that takes the connection and never answers:
// the check waits on its own thread, the window keeps turning, "Cancelar" closes it at once.
TEST_F(SlowServer, AStalledServerLeavesTheWindowAnsweringAndCancelStopsAtOnce)
{
    LoopbackServer server(LoopbackServer::Kind::Stall, QString());
    ASSERT_TRUE(server.running()) << server.output().toStdString();
    for (const QString scheme : {"ftp", "http"}) {
        SCOPED_TRACE(scheme.toStdString());
        auto w = window(TFrmActualiza::Programa::Principal, QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(server.port()));
        w->Timer1Timer();
        ASSERT_TRUE(w->Ocupada());
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Iniciando Comprobación..."));
        EXPECT_GE(turnsWhileBusy(*w, 20), 20);
        // The timer's next ticks start nothing while the first check waits.
        w->Timer1Timer();
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Iniciando Comprobación..."));

        w->CancelBtn->click();
        EXPECT_TRUE(w->isHidden());
        ASSERT_TRUE(espera(*w, 10000));
        EXPECT_FALSE(w->ActualizarBtn->isEnabled());
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    }
    // A window closed while its check waits goes at once, its transfer with it.
    auto w = window(TFrmActualiza::Programa::Principal, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port()));
    w->Timer1Timer();
    ASSERT_TRUE(w->Ocupada());
    w.reset();
}

// The limits end what a server keeps waiting, and the log says why in Spanish: a server that
// never answers, one that sends two bytes a second. Meanwhile the updater program's window
// keeps turning.
TEST_F(SlowServer, TheLimitsEndAStalledOrTricklingTransferWithItsReason)
{
    updater::Limites &l = updater::UpdateTransfer::LimitesPorDefecto();
    l.conexionS = 2;
    l.velocidadMinima = 100;
    l.tiempoLentoS = 4;
    l.totalS = 10;
    LoopbackServer stall(LoopbackServer::Kind::Stall, QString());
    LoopbackServer trickle(LoopbackServer::Kind::Trickle, QString());
    ASSERT_TRUE(stall.running()) << stall.output().toStdString();
    ASSERT_TRUE(trickle.running()) << trickle.output().toStdString();
    QFile(program + QStringLiteral("Bravonetta")).open(QIODevice::WriteOnly);
    const struct {
        QString server;
        const char *reason;
    } cases[] = {
        {QStringLiteral("ftp://127.0.0.1:%1/").arg(stall.port()), "el servidor no responde (2 segundos de espera)"},
        {QStringLiteral("http://127.0.0.1:%1/").arg(trickle.port()),
         "la transferencia es demasiado lenta (menos de 100 bytes por segundo durante 4 segundos)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        auto w = window(TFrmActualiza::Programa::Actualizador, c.server);
        w->ComprobarBtnClick();
        ASSERT_TRUE(w->Ocupada());
        EXPECT_GT(turnsWhileBusy(*w, 10), 0);
        ASSERT_TRUE(espera(*w, 60000));
        const QString log = w->Memo1->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("No se puede descargar update.txt del servidor: ") + QString::fromUtf8(c.reason)))
            << log.toStdString();
        EXPECT_FALSE(w->Conectado());
        EXPECT_FALSE(w->ActualizarBtn->isEnabled());
    }
    // The updater program's "&Cerrar" while a transfer trickles: the window goes at once.
    auto w = window(TFrmActualiza::Programa::Actualizador, cases[1].server);
    w->ComprobarBtnClick();
    ASSERT_TRUE(w->Ocupada());
    w->CancelBtn->click();
    EXPECT_TRUE(w->isHidden());
    ASSERT_TRUE(espera(*w, 10000));
}

// A store that is not there: what a desktop without Secret Service or KWallet answers.
class NoSecretStore : public platform::SecretBackend {
public:
    void write(const QString &, const QString &) override { throw platform::SecretStoreError(QStringLiteral("sin almacén")); }
    std::optional<QString> read(const QString &) override { throw platform::SecretStoreError(QStringLiteral("sin almacén")); }
    void remove(const QString &) override { throw platform::SecretStoreError(QStringLiteral("sin almacén")); }
};

TEST_F(SlowServer, WithoutASecretStoreThePasswordWorksAndOnlyItsOwnerReadsIt)
{
    QStandardPaths::setTestModeEnabled(true);
    NoSecretStore none;
    platform::SecretStoreScope scope(none);
    const QString password = QStringLiteral("S3creto-del-servidor");
    QString file;
    {
        QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        s.clear();
        s.setValue(QStringLiteral("Actualizacion/Servidor"), QStringLiteral("ftp://127.0.0.1:1/"));
        s.setValue(QStringLiteral("Actualizacion/Usuario"), QStringLiteral("bravo"));
        s.setValue(QStringLiteral("Actualizacion/Clave"), password);
        s.sync();
        file = s.fileName();
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const updater::CuentaActualizacion cuenta = updater::LeeCuentaActualizacion();
    EXPECT_EQ(cuenta.clave, password);
    EXPECT_EQ(cuenta.aviso, updater::AvisoClaveEnFichero(file));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                          QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Later saves of the settings keep the file closed to others.
    {
        QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        s.setValue(QStringLiteral("Ventanas/Otra"), 1);
    }
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The check goes ahead with it and says where the password is kept.
    QFile(program + QStringLiteral("Bravonetta")).open(QIODevice::WriteOnly);
    TFrmActualiza w(TFrmActualiza::Programa::Actualizador, program);
    w.ComprobarBtnClick();
    ASSERT_TRUE(espera(w));
    const QString log = w.Memo1->toPlainText();
    EXPECT_TRUE(log.contains(updater::AvisoClaveEnFichero(file))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("No se puede descargar update.txt del servidor"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("almacén de contraseñas del escritorio en marcha (Secret Service")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(password));

    // Storing an account there keeps the password out of others' reach as well.
    QFile::remove(file);
    EXPECT_EQ(updater::GuardaCuentaActualizacion({QStringLiteral("ftp://servidor/"), QStringLiteral("bravo"), password}),
              updater::AvisoClaveEnFichero(file));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QSettings(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta")).clear();
}

// A user without a stored password on a desktop without a secret store: the account has no
// password (the server says whether it wants one), and the updater started with another data
// root still finds the main program beside itself.
TEST_F(SlowServer, WithoutAStoreOrAPasswordTheCheckStillAsksTheServer)
{
    QStandardPaths::setTestModeEnabled(true);
    NoSecretStore none;
    platform::SecretStoreScope scope(none);
    {
        QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        s.clear();
        s.setValue(QStringLiteral("Actualizacion/Servidor"), QStringLiteral("ftp://127.0.0.1:1/"));
        s.setValue(QStringLiteral("Actualizacion/Usuario"), QStringLiteral("bravo"));
        s.sync();
    }
    updater::CuentaActualizacion cuenta;
    ASSERT_NO_THROW(cuenta = updater::LeeCuentaActualizacion());
    EXPECT_EQ(cuenta.usuario, QStringLiteral("bravo"));
    EXPECT_TRUE(cuenta.clave.isEmpty());

    // The data root holds no program; the updater's own folder does.
    const QString datos = dir.path() + QStringLiteral("/datos/");
    QDir().mkpath(datos);
    QFile(program + QStringLiteral("Bravonetta")).open(QIODevice::WriteOnly);
    TFrmActualiza w(TFrmActualiza::Programa::Actualizador, datos);
    w.setCarpetaEjecutable(program);
    w.ComprobarBtn->click();   // as the user presses it
    ASSERT_TRUE(espera(w));
    const QString log = w.Memo1->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("No se puede descargar update.txt del servidor"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("No se puede leer la contraseña"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Unknown"))) << log.toStdString();
    QSettings(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta")).clear();
}

} // namespace
