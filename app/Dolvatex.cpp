// Dolvatex: the error-file viewer. Lists the error files the main program leaves
// beside itself, shows, prints and deletes them.
#include "core/ErrorFile.h"
#include "errorviewer/ErrorFileList.h"
#include "errorviewer/ui/MainDolvatexes.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolvatex"));
    QApplication::setOrganizationName(QStringLiteral("Bravonetta"));
    widgets::SetUpProgram(app);

    // Questions and error boxes of the window go to the desktop.
    WindowPrompt prompt;
    data::setPrompt(&prompt);

    const QString ownFolder = QCoreApplication::applicationDirPath();
    errorviewer::TFrmMain window;
    window.FormCreate(errorviewer::viewerStartFolder(ownFolder, QFileInfo(ownFolder).isWritable(),
                                                     core::errorFileUserFolder()));
    window.show();
    // Smoke runs (tests, CI) ask the program to close itself after a while.
    const int quitAfter = qEnvironmentVariableIntValue("BV_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return app.exec();
}
