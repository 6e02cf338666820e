// The master user belongs to the installation: the program's start with --usuario-maestro lets
// only the machine's administrator set it, in the system-wide settings file; what a system
// user writes into his own settings opens nothing.

#include "StartUpFixture.h"
#include "UsersTestSupport.h"

#include "core/LoginRules.h"
#include "core/PasswordHash.h"
#include "core/PimbrelError.h"
#include "core/ui/TFrmMainStartUp.h"
#include "core/ui/TFrmUsuarioMaestro.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {

using core::MasterLogin;

class MasterUser : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        withDatabase();
        withIni();
        systemFile = root + "etc/Bravonetta/Bravonetta.conf";
    }
    void TearDown() override
    {
        MasterLogin::SetSystemFile({});
        QSettings own(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        own.remove(QStringLiteral("Identificacion"));
    }

    // The program started with --usuario-maestro; `dialog` answers the master user's dialog
    // when it shows.
    void startWithOption(const std::function<void(TFrmUsuarioMaestro &)> &dialog)
    {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *d = qobject_cast<TFrmUsuarioMaestro *>(QApplication::activeModalWidget());
            if (!d || d->property("visto").toBool())
                return;
            d->setProperty("visto", true);
            ++dialogs;
            QTimer::singleShot(0, d, [d, &dialog] { dialog(*d); });
        });
        poll.start();
        StartUpOptions o;
        o.programFolder = root;
        o.arguments = {QStringLiteral("--usuario-maestro")};
        o.prompt = &answers;
        o.showWindows = false;
        o.login = [](TDMGeneral &) { return 1; };
        StartUpSession s = StartUp(o);
        EXPECT_EQ(s.outcome, StartUpSession::Outcome::Running);
    }

    QString systemFile;
    int dialogs = 0;
};

TEST_F(MasterUser, NobodyButTheAdministratorSetsIt)
{
    // A second system user writes a master user into his own settings, as the installation's
    // used to be kept: it opens nothing.
    {
        QSettings own(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        MasterLogin::Write(own, QStringLiteral("INTRUSO"), QStringLiteral("clave-intrusa"));
    }
    MasterLogin::SetSystemFile(systemFile, false);
    EXPECT_FALSE(MasterLogin::FromSystem().Enabled());
    GeneralDb db;
    db.addUser(QStringLiteral("ADM"), QStringLiteral("ADMINISTRADOR"), core::HashPassword(QStringLiteral("olvidada")), 3);
    EXPECT_EQ(core::CompruebaUsuario(*db.usuarios, QStringLiteral("INTRUSO"), QStringLiteral("clave-intrusa"),
                                     MasterLogin::FromSystem())
                  .outcome,
              core::LoginOutcome::UnknownUser);

    // The option, started by him: told why not, no dialog, nothing written.
    startWithOption([](TFrmUsuarioMaestro &d) { d.reject(); });
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(answers.texts().contains(MasterLogin::SoloAdministrador())) << answers.texts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(systemFile));
    EXPECT_THROW(MasterLogin::WriteSystem(QStringLiteral("INTRUSO"), QStringLiteral("clave-intrusa")), core::Refusal);
    EXPECT_FALSE(QFile::exists(systemFile));
}

TEST_F(MasterUser, TheAdministratorSetsItForEveryUserOfTheMachine)
{
    MasterLogin::SetSystemFile(systemFile, true);
    startWithOption([](TFrmUsuarioMaestro &d) {
        d.NombreEdt->setText(QStringLiteral("Maestro Ribera"));
        d.ClaveEdt->setText(QStringLiteral("clave-maestra-2026"));
        d.RepiteEdt->setText(QStringLiteral("clave-maestra-2026"));
        d.AceptarBtn->click();
    });
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(systemFile));
    QFile f(systemFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("clave-maestra-2026"));
    EXPECT_TRUE(bytes.contains("argon2id"));
    // Read by every user, written by its owner only.
    EXPECT_EQ(QFile::permissions(systemFile) & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
    EXPECT_TRUE(QFile::permissions(systemFile) & QFileDevice::ReadOther);

    // Any system user of the machine then enters with it as the administrator ADM.
    MasterLogin::SetSystemFile(systemFile, false);
    GeneralDb db;
    db.addUser(QStringLiteral("ADM"), QStringLiteral("ADMINISTRADOR"), core::HashPassword(QStringLiteral("olvidada")), 2);
    const auto r = core::CompruebaUsuario(*db.usuarios, QStringLiteral("Maestro Ribera"), QStringLiteral("clave-maestra-2026"),
                                          MasterLogin::FromSystem());
    EXPECT_EQ(r.outcome, core::LoginOutcome::MasterAccepted);
    EXPECT_EQ(db.field(QStringLiteral("ADM"), QStringLiteral("TIPO")), QStringLiteral("3"));
}

} // namespace
