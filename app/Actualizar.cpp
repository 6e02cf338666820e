// Actualizar, the updater program: the online-update window alone. The main program starts
// it when the data root holds a newer program; the user checks with "Comprobar", downloads
// and installs. Closing the window ends the program.
//
// The program folder (where Bravonetta and dbfile.ini lie) is the folder of the executable;
// BV_DATA_ROOT names another data root (smoke runs), whose dbfile.ini is read, while the main
// program to update is still the one beside this one. Smoke runs set BV_QUIT_AFTER_MS.

#include "data/Prompt.h"
#include "updater/ui/TFrmActualiza.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowPrompt.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Actualizar"));
    QApplication::setOrganizationName(QStringLiteral("Bravonetta"));
    widgets::SetUpProgram(app);
    WindowPrompt prompt;
    data::setPrompt(&prompt);

    QString programFolder = qEnvironmentVariable("BV_DATA_ROOT");
    if (programFolder.isEmpty())
        programFolder = QCoreApplication::applicationDirPath();

    TFrmActualiza window(TFrmActualiza::Programa::Actualizador, programFolder);
    window.setCarpetaEjecutable(QCoreApplication::applicationDirPath());
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.show();
    // Smoke runs (tests, CI) ask the program to close itself after a while.
    const int quitAfter = qEnvironmentVariableIntValue("BV_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QDialog::close);
    return app.exec();
}
