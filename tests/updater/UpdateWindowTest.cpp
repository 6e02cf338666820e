// The update window in the main program: the menu command opens it, and an install the
// user chose waits for the program's close in order; the window's look at 1366x768.

#include "EsperaVentana.h"
#include "LoopbackServer.h"
#include "core/StartUpFixture.h"
#include "support/UpdateSigning.h"

#include "core/SignedUpdate.h"
#include "core/ui/TFrmMain.h"
#include "platform/IniFile.h"
#include "updater/OnlineUpdate.h"
#include "updater/ui/TFrmActualiza.h"
#include "updater/ui/UpdaterWiring.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using test_support::espera;
using test_support::LoopbackServer;
using test_support::UpdateSigner;

class UpdateWindow : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ProgramFolder::SetUp();
        served = root + "servidor/";
        QDir().mkpath(served);
        core::SetUpdateDownloadFolder(root + "descargas");
        setup = "#!/bin/sh\nexit 0\n";
        QFile f(served + "setup.sh");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(setup);
        f.close();
        QFile list(served + "update.txt");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(signer.section("Bravonetta", "99.0.0.0", "01/12/2026", QString(), "setup.sh", setup).toUtf8());
    }
    void TearDown() override
    {
        core::SetUpdateDownloadFolder(QString());
        updater::OlvidaInstalacion();
    }

    // Points the window at the test's server and takes it through check and download.
    void checkAndDownload(TFrmActualiza &w, const LoopbackServer &server)
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
        w.LeeCuenta = [url] { return updater::CuentaActualizacion{url, QString(), QString()}; };
        // The test program stands for the main program, version 1.0.0.0.
        w.IdentificaPrograma = [] {
            TFrmActualiza::Identidad id;
            id.nombre = "Bravonetta";
            id.versionMS = 1 << 16;
            return id;
        };
        w.Timer1Timer();
        ASSERT_TRUE(espera(w));
        ASSERT_TRUE(w.ActualizarBtn->isEnabled()) << w.Memo1->toPlainText().toStdString();
        w.ActualizarBtnClick();
        ASSERT_TRUE(espera(w));
    }

    QString served;
    QByteArray setup;
    UpdateSigner signer;
    core::UpdateKeyScope key{signer.publicKey()};
};

TEST_F(UpdateWindow, MenuCommandOpensTheWindowAndTheInstallWaitsForTheCloseInOrder)
{
    withDatabase();
    withIni();
    LoopbackServer server(LoopbackServer::Kind::Http, served);
    ASSERT_TRUE(server.running()) << server.output().toStdString();
    auto dm = std::make_unique<TDMGeneral>(root);
    auto main = std::make_unique<TFrmMain>(*dm);
    QAction *command = main->Acciones->Find("ActualizacionOnLine");
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->isEnabled());
    updater::EnlazaVentanaPrincipal(*main, *dm);
    ASSERT_TRUE(command->isEnabled());

    // Opened and closed with "&Cancelar": nothing else happens.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(FrmActualiza);
        seen = FrmActualiza->isModal() && FrmActualiza->windowTitle() == "Actualización On Line";
        FrmActualiza->CancelBtn->click();
    });
    command->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(FrmActualiza, nullptr);

    // Install chosen, then the user keeps the program open at the close question: nothing
    // starts and the update stays pending for the next start.
    main->show();
    answers.answer(data::Answer::Yes);   // "¿ Desea proceder a realizar la actualización del programa ?"
    answers.answer(data::Answer::No);    // the close question of the main window
    QTimer::singleShot(0, [&] { checkAndDownload(*FrmActualiza, server); });
    command->trigger();
    EXPECT_EQ(answers.pendingAnswers(), 0u) << answers.texts().join('|').toStdString();
    EXPECT_FALSE(updater::InstalacionPedida());
    EXPECT_TRUE(main->isVisible());
    platform::IniFile code(root + "UpdateCode.ini");
    EXPECT_EQ(code.readString("Bravonetta", "Versio"), "99.0.0.0");

    // Install chosen and the close accepted: the window is gone and the installer waits
    // for the program's entry to start it.
    answers.answer(data::Answer::Yes);
    answers.answer(data::Answer::Yes);
    QTimer::singleShot(0, [&] { checkAndDownload(*FrmActualiza, server); });
    command->trigger();
    EXPECT_EQ(answers.pendingAnswers(), 0u) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(updater::InstalacionPedida());
    EXPECT_FALSE(main->isVisible());
    main.reset();
    dm.reset();
    QStringList started;
    EXPECT_EQ(updater::ArrancaInstalacionPedida([&](const QString &exe, const QStringList &, const QString &) { started << exe; }),
              QString());
    EXPECT_EQ(started, QStringList{core::UpdateDownloadFolder() + "setup.sh"});
    EXPECT_EQ(platform::IniFile(root + "UpdateCode.ini").readString("Bravonetta", "Versio"), QString());
}

TEST_F(UpdateWindow, FitsTheScreenAndSpeaksSpanish)
{
    LoopbackServer server(LoopbackServer::Kind::Http, served);
    ASSERT_TRUE(server.running()) << server.output().toStdString();
    QFile program(root + "Bravonetta");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    TFrmActualiza w(TFrmActualiza::Programa::Actualizador, root);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    w.LeeCuenta = [url] { return updater::CuentaActualizacion{url, QString(), QString()}; };
    w.show();
    w.ComprobarBtnClick();
    ASSERT_TRUE(espera(w));
    w.DetallesPnl->show();
    w.TotalBytesLbl->setText("1.234.567 Kb");
    QCoreApplication::processEvents();
    EXPECT_LE(w.frameGeometry().width(), 1366);
    EXPECT_LE(w.frameGeometry().height(), 768);
    EXPECT_EQ(w.ActualizarBtn->text(), "&Actualizar");
    EXPECT_EQ(w.CancelBtn->text(), "&Cerrar");
    EXPECT_EQ(w.ComprobarBtn->text(), "Comprobar");
    EXPECT_FALSE(w.ComprobarBtn->icon().isNull());
    EXPECT_TRUE(w.Memo1->toPlainText().contains("Existe una nueva actualización del programa."));
    const QString shots = qEnvironmentVariable("BV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(w.grab().save(shots + "/TFrmActualiza.png"));
    }
}

// What goes wrong with the server is said in Spanish, in the user's words: a server without the
// list of updates, a server that does not answer; nothing of the download library's English.
TEST_F(UpdateWindow, TransferFailuresAreToldInSpanish)
{
    LoopbackServer server(LoopbackServer::Kind::Http, served);
    ASSERT_TRUE(server.running()) << server.output().toStdString();
    ASSERT_TRUE(QFile::remove(served + "update.txt"));
    QFile program(root + "Bravonetta");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    const struct {
        const char *what;
        QString url;
        QString said;
    } cases[] = {
        {"no list", QStringLiteral("http://127.0.0.1:%1/").arg(server.port()),
         QStringLiteral("El servidor de actualizaciones no tiene la lista de actualizaciones (update.txt)")},
        {"nobody listening", QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("no se puede conectar con el servidor")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFrmActualiza w(TFrmActualiza::Programa::Actualizador, root);
        const QString url = c.url;
        w.LeeCuenta = [url] { return updater::CuentaActualizacion{url, QString(), QString()}; };
        w.show();
        w.ComprobarBtnClick();
        ASSERT_TRUE(espera(w));
        const QString log = w.Memo1->toPlainText();
        EXPECT_TRUE(log.contains(c.said)) << log.toStdString();
        for (const char *english : {"requested", "returned error", "Couldn't", "Failed", "refused"})
            EXPECT_FALSE(log.contains(QLatin1String(english), Qt::CaseInsensitive)) << log.toStdString();
        EXPECT_FALSE(w.ActualizarBtn->isEnabled());
    }
}

} // namespace
